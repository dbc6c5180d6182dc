#pragma once

#include "app/database.h"
#include "app/refusal.h"
#include "common/gridmodel.h"

#include <QVector>
#include <QWidget>

#include <functional>

class AppContext;
class DataGrid;
class ListPage;
class QGridLayout;
class QLineEdit;
class QPushButton;

// The settings pattern shared by rooms, hand cards and item categories: a list above, an edit
// group below with "增加(&A)", "修改(&M)", "删除(&D)" and "保存(&S)".
//
// Browsing: the edits are disabled and show the current row. Adding: every edit, the key
// included, is enabled. Modifying: the key stays disabled, the others are enabled. Moving to a row
// or clicking a cell goes back to browsing; an empty list starts an add. After an add the list is
// reloaded on its last row, after a change on the same row number, after a delete on the same row
// number or the last row when the list is now shorter.
//
// The owner lays out its edits in editLayout(), binds them to result columns, and supplies the
// load query and the core writes. The list is a ListPage; loads and writes run through the guard.
class MasterEdit : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Browsing, Adding, Modifying };
    using Confirm = std::function<bool(const QString &question)>;
    using Load = std::function<RowSet()>;
    // adding: true for an add, false for a change (save) or while an add is under way (remove).
    using Write = std::function<Outcome(bool adding, const Confirm &confirm)>;

    MasterEdit(AppContext &ctx, QVector<GridColumn> columns, QWidget *parent = nullptr);

    DataGrid *grid() const;
    ListPage *page() const { return m_page; }
    QGridLayout *editLayout() const { return m_edits; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *modifyButton() const { return m_modify; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *saveButton() const { return m_save; }

    // The key edit, enabled only while adding. Bind it first; then the others in Enter order.
    void bindKey(QLineEdit *edit, const QString &field);
    // A QLineEdit, QComboBox (row value picked by text) or QCheckBox (ticked when the value is 1).
    void bindEdit(QWidget *edit, const QString &field);
    // Where "修改(&M)" leaves the focus (a line edit there has its text selected).
    void setModifyFocus(QWidget *w) { m_modifyFocus = w; }
    void setHandlers(Load load, Write save, Write remove);

    Mode mode() const { return m_mode; }
    // Loads the rows and goes to the given row number (clamped to the last row).
    void reload(int row = 0);
    // Restricts the loaded rows (nullptr shows them all) and goes to the first row.
    void setFilter(std::function<bool(const RowSet &, int row)> fn);

    void startAdd();      // "增加(&A)"
    void startModify();   // "修改(&M)"
    void save();          // "保存(&S)"
    void removeCurrent(); // "删除(&D)"

private:
    struct Binding {
        QWidget *edit;
        QString field;
    };
    void showRow(int viewRow);
    void setMode(Mode m);
    void updateEnterOrder();
    // Runs a write through the guard and shows its outcome. True when the write was done.
    bool write(const QString &what, const Write &fn, bool adding);

    AppContext &m_ctx;
    ListPage *m_page;
    DataGrid *m_grid;
    QGridLayout *m_edits;
    QPushButton *m_add;
    QPushButton *m_modify;
    QPushButton *m_delete;
    QPushButton *m_save;
    QVector<Binding> m_bindings; // the key first
    QWidget *m_modifyFocus = nullptr;
    QObject *m_enterOrder = nullptr;
    Load m_load;
    Write m_saveFn;
    Write m_removeFn;
    Mode m_mode = Mode::Browsing;
};
