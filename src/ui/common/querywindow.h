// The query window pattern: filters over one or more result grids, with export and print.
#pragma once

#include "common/windowbase.h"

#include <QStringList>
#include <QVector>

#include <functional>

class DataGrid;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The query window pattern: a filter group "查询条件" with "查询(&Q)", read-only result grids with
// an optional "合 计" row, and "导出(&E)", "打印(&P)", "退出(&C)". A derived window adds its filters
// to filterLayout(), sets the grids' columns and implements runQuery(). The first grid is made by
// the constructor; more grids each go on their own tab, with their own print title and workbook,
// and export and print act on the grid of the current tab.
class QueryWindow : public WindowBase {
    Q_OBJECT
public:
    // exportName is the historic file name ("hycxkye_data.xls"); the workbook is written as .xlsx.
    QueryWindow(AppContext &ctx, const QString &caption, const QStringList &titleLines, const QString &exportName,
                QWidget *parent = nullptr);
    // The cache and heap a long result filled go back when the window closes.
    ~QueryWindow() override;

    // Adds a grid on a tab of its own; the first grid's tab is captioned after the window.
    DataGrid *addGrid(const QString &tabCaption, const QString &objectName, const QStringList &titleLines,
                      const QString &exportName);
    // The export question of grid index; with quietWhenEmpty an empty grid exports nothing and
    // says nothing, instead of "没有可导出项!".
    void setExportQuestion(int index, const QString &question, bool quietWhenEmpty = false);
    DataGrid *grid() const; // the grid of the current tab
    DataGrid *grid(int index) const { return m_pages[index].grid; }
    int gridCount() const { return static_cast<int>(m_pages.size()); }
    QTabWidget *gridTabs() const { return m_tabs; }
    QGroupBox *filterGroup() const { return m_filters; }
    QGridLayout *filterLayout() const { return m_filterLayout; }
    QStringList titleLines() const; // of the current grid
    QString exportPath() const;     // of the current grid, in the application folder

    // "查询(&Q)": runs the query with the wait cursor and "正在查询，请稍候..." (lblBusy) shown
    // until it returns.
    void query();
    virtual void exportData(); // "导出(&E)"
    virtual void print();      // "打印(&P)"

protected:
    // Replaces the grids' rows from the filters.
    virtual void runQuery() = 0;
    // Runs a query of the window (one tab's own button) as "查询(&Q)" does: under guard, with the
    // wait cursor and the status text shown until it returns; a failure clears the results.
    void guardedQuery(const std::function<void()> &fn);
    // Brings the day sums of from..to up to date (reports/daysummary) before a report that reads
    // them, with a progress dialog that can stop it when many days must be summed again. False
    // when the person stopped it: the report is not run then, the results are cleared and
    // "查询已取消。" is said.
    bool summariseDays(const QDate &from, const QDate &to);
    // Empties every result the window shows (grids, their footers; a derived window adds its
    // charts and figures), so that a cancelled or failed query never leaves the last query's
    // figures under the new filters.
    virtual void clearResults();
    // Called once before the first query when the window is shown (default dates, hidden panels).
    virtual void prepareFirstShow() {}
    void firstLoad() override;

    // Enter in the edit runs the query.
    void runsQueryOnEnter(QLineEdit *edit);
    // Enter in a card number edit runs the query, then selects its text and keeps the focus there,
    // so that the next card swiped replaces it.
    void cardEditRunsQuery(QLineEdit *edit);
    // A from/to pair of date pickers "dp1" and "dp2", set to today - daysBack and today when shown.
    void addDateRange(int row, int column, int daysBack);
    QDate fromDate() const;
    QDate toDate() const;

private:
    struct Page {
        DataGrid *grid;
        QStringList titles;
        QString exportName;
        QString question = QStringLiteral("确认要导出数据吗？");
        bool quietWhenEmpty = false;
    };
    const Page &current() const;
    void runShowingBusy(const std::function<void()> &fn);

    QGroupBox *m_filters;
    QGridLayout *m_filterLayout;
    QTabWidget *m_tabs;
    QLabel *m_busy = nullptr;
    QVector<Page> m_pages;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    int m_daysBack = 0;
};
