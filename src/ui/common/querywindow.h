#pragma once

#include <QDialog>
#include <QStringList>

class AppContext;
class DataGrid;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;

// The query window pattern: a filter group "查询条件" with "查询(&Q)", a read-only result grid
// with an optional "合 计" row, and "导出(&E)", "打印(&P)", "退出(&C)". A derived window adds its
// filters to filterLayout(), sets the grid's columns and implements runQuery().
class QueryWindow : public QDialog {
    Q_OBJECT
public:
    // exportName is the historic file name ("hycxkye_data.xls"); the workbook is written as .xlsx.
    QueryWindow(AppContext &ctx, const QString &caption, const QStringList &titleLines, const QString &exportName,
                QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    QGroupBox *filterGroup() const { return m_filters; }
    QGridLayout *filterLayout() const { return m_filterLayout; }
    QStringList titleLines() const { return m_titles; }
    QString exportPath() const; // in the application folder

    void query();      // "查询(&Q)"
    void exportData(); // "导出(&E)"
    void print();      // "打印(&P)"

protected:
    // Replaces the grid's rows from the filters.
    virtual void runQuery() = 0;
    // Called once before the first query when the window is shown (default dates, hidden panels).
    virtual void prepareFirstShow() {}
    void showEvent(QShowEvent *e) override;

    // Enter in the edit runs the query.
    void runsQueryOnEnter(QLineEdit *edit);
    // Enter in a card number edit runs the query, then selects its text and keeps the focus there,
    // so that the next card swiped replaces it.
    void cardEditRunsQuery(QLineEdit *edit);
    // A from/to pair of date pickers "dp1" and "dp2", set to today - daysBack and today when shown.
    void addDateRange(int row, int column, int daysBack);
    QDate fromDate() const;
    QDate toDate() const;

    AppContext &m_ctx;

private:
    QStringList m_titles;
    QString m_exportName;
    QGroupBox *m_filters;
    QGridLayout *m_filterLayout;
    DataGrid *m_grid;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    int m_daysBack = 0;
    bool m_shown = false;
};
