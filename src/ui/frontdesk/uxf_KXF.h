// Consumption entry: the window where a hand card's open bill gets its lines and its order.
#pragma once

#include "common/windowbase.h"
#include "frontdesk/consumption.h"

#include <QList>
#include <QString>

#include <functional>

class DataGrid;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "当前消费": the items on the left, the bill's lines on the right. Lines are written as they are
// added; "下单" places them, and closing discards those not placed. Lines another desk is entering
// on the same bill are shown and left alone.
class Tfrmxf_KXF : public WindowBase {
    Q_OBJECT
public:
    Tfrmxf_KXF(AppContext &ctx, const consumption::Header &header, QWidget *parent = nullptr);
    ~Tfrmxf_KXF() override;

    const consumption::Header &header() const { return m_header; }
    // The card's state as the last close left it (the opening state before any close).
    int finalState() const { return m_state; }
    DataGrid *itemGrid() const { return m_itemGrid; }
    DataGrid *lineGrid() const { return m_lineGrid; }

    void addItem();         // "增加(&A)>>"
    void returnLine();      // "退下单项目"
    void toggleGift();      // "赠送" / "取消赠送"
    void deleteLine();      // "删除"
    void changeAttendant(); // "修改服务员"
    void placeOrder();      // "下单(&F3)"

    void done(int result) override;

protected:
    void firstLoad() override;

private:
    class QuantityEditor;

    void loadItems();
    void applyItemFilter(bool fromCategory);
    void loadLines(qint64 selectLine = 0); // 0 keeps the current line, -1 goes to the last
    void applyRules();
    qint64 currentLineId() const;
    int currentLineRow() const; // in the loaded rows, -1 when none
    bool commitQuantity(int row, const QVariant &value);
    int printTicket(const consumption::Ticket &ticket);
    // Runs a core write under the guard and shows its outcome; true when it succeeded.
    bool run(const QString &what, const std::function<Outcome()> &op, Outcome *result = nullptr);

    consumption::Header m_header;
    int m_state;
    QList<consumption::Item> m_items;
    RowSet m_lines;

    QLineEdit *m_tm;
    QComboBox *m_category;
    DataGrid *m_itemGrid;
    DataGrid *m_lineGrid;
    QuantityEditor *m_quantity;
    QPushButton *m_add, *m_return, *m_gift, *m_delete, *m_ok, *m_cancel;
    QAction *m_modiAttendant;
    QCheckBox *m_print;
};

// Opens the consumption window for the card, modally; returns the card's state when it closed
// (the board repaints the card with it), or -1 when the window did not open (the refusal was shown).
int ShowConsumption(AppContext &ctx, const QString &card, QWidget *parent);
