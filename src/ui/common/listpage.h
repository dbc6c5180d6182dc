#pragma once

#include "app/database.h"

#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>

class AppContext;
class DataGrid;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QToolBar;
class QToolButton;

// The list building block: a toolbar of buttons declared by caption, objectName and visibility,
// an optional search row beside it, and the grid below. Every callback (the buttons, the search,
// a double-click or Enter on a row) runs through the guard, named by its caption.
class ListPage : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    struct Tool {
        QString caption;
        QString objectName;
        Action run = {};
        bool visible = true;
    };

    // The search row: an optional choice of field, the text and an optional button; Enter in the
    // text searches, and so does every change of it when asYouType is set.
    struct Search {
        QString label = {}; // shown before the text, its buddy
        QString fieldsName = {};
        QStringList fields = {};
        QString textName;
        QString buttonCaption = {};
        QString buttonName = {};
        bool asYouType = false;
        std::function<void(int field, const QString &text)> run;
    };

    explicit ListPage(AppContext &ctx, QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    QToolBar *toolBar() const { return m_toolBar; }
    QLineEdit *searchText() const { return m_searchText; }
    QComboBox *searchFields() const { return m_searchFields; }

    QToolButton *addTool(const Tool &tool);
    void setToolVisible(QToolButton *button, bool on);
    void setToolCaption(QToolButton *button, const QString &caption);
    void setSearch(const Search &search);
    void onActivated(Action fn); // double-click or Enter on a data row

    // Loads the rows through the guard and keeps the same row number, or the last row when the
    // list got shorter. False when the load failed (the rows are then left as they were).
    bool reload(const QString &what, const std::function<RowSet()> &load);
    // The current row's value of a result column; invalid without a current row.
    QVariant currentValue(const QString &field) const;
    bool hasCurrentRow() const;

private:
    void runGuarded(const QString &what, const Action &fn);

    AppContext &m_ctx;
    QHBoxLayout *m_top;
    QToolBar *m_toolBar;
    DataGrid *m_grid;
    QComboBox *m_searchFields = nullptr;
    QLineEdit *m_searchText = nullptr;
    Action m_activated;
};
