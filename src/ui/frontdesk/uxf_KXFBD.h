// Merging bills: "消费并单管理", and the group window it shares with splitting.
#pragma once

#include "frontdesk/merge.h"

#include <QDialog>

class AppContext;
class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The window of a bill group: the main hand card (cmbZCZ), the group (lvZCZ, main first) and the
// other list (lvCZ: cards that can join when merging, cards taken out when splitting).
class BillGroupWindow : public QDialog {
    Q_OBJECT
public:
    BillGroupWindow(AppContext &ctx, merge::Mode mode, QWidget *parent = nullptr);

    // Loads for a hand card (may be empty): the drop-down, the lists and the card's group.
    void load(const QString &card);
    // Moves the selected item of the other list into the group (merge ">>", split "<<").
    void moveIn();
    // Moves the selected group member, never the main card, out (merge "<<", split ">>").
    void moveOut();
    // 保存; true when saved.
    bool save();

    bool changed() const { return m_changed; }
    QString mainCard() const;
    QStringList groupCards() const;
    QStringList otherCards() const;

    // Closing (取消, Esc, the title bar) with unsaved changes asks first.
    void reject() override;

private:
    void mainChosen();
    void loadGroup(const QString &main);
    bool mayClose();
    static QTreeWidgetItem *item(const merge::Entry &e);

    AppContext &m_ctx;
    merge::Mode m_mode;
    QComboBox *m_main;
    QTreeWidget *m_group, *m_other;
    QPushButton *m_add, *m_remove, *m_ok, *m_cancel;
    bool m_changed = false;
};

class TfrmKXFBD : public BillGroupWindow {
    Q_OBJECT
public:
    explicit TfrmKXFBD(AppContext &ctx, QWidget *parent = nullptr);
};

// The board's 合并账单: the merge window for the card (empty when none is selected), modal.
int ShowMergeWindow(AppContext &ctx, const QString &card, QWidget *parent);
