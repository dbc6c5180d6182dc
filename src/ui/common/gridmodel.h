#pragma once

#include "app/database.h"
#include "reports/gridcolumn.h"
#include "reports/reportquery.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>

#include <functional>
#include <optional>

// Rows of a RowSet shown through columns, with an optional "合 计" footer row, per-row colours and
// a filter on the loaded rows. The columns' fields are found in the result once per load (a debug
// build stops on a field the result lacks), and the footer totals are summed once per load.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject *parent = nullptr);

    void setColumns(QVector<GridColumn> columns);
    const QVector<GridColumn> &columns() const { return m_columns; }
    void setRows(RowSet rows);
    // A long result read through its query: a page at a time as the view scrolls, each page the
    // rows after the last one read (by the query's keys), the footer from the query's own totals
    // over every row. Export streams the rows from the query again.
    void setQuery(Database &db, ReportQuery query, int pageSize = 500);
    // The query behind the rows, or null when the rows were given whole.
    const ReportQuery *query() const { return m_query ? &*m_query : nullptr; }
    // Loads every remaining page (before print).
    void fetchAll();
    int totalRowCount() const { return m_query ? m_total : dataRowCount(); }
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    const RowSet &rowSet() const { return m_rows; }
    void setFooter(bool on);
    bool hasFooter() const { return m_footer; }
    void setRowColor(std::function<QColor(const RowSet &, int row)> fn);
    void setFilter(std::function<bool(const RowSet &, int row)> fn); // nullptr removes it
    // Cells that can be typed in: editable says which (by loaded row and column), commit writes a
    // typed value and says whether it was taken. Without them every cell is read-only. Commit may
    // load new rows.
    using Editable = std::function<bool(const RowSet &, int row, int column)>;
    using Commit = std::function<bool(int row, int column, const QVariant &value)>;
    void setEditing(Editable editable, Commit commit);

    int dataRowCount() const { return static_cast<int>(m_visible.size()); }
    int sourceRow(int viewRow) const; // -1 for the footer or out of range
    int viewRowOf(int sourceRow) const;
    QVariant field(int viewRow, const QString &name) const;
    QString displayText(int viewRow, int column) const; // the footer is row dataRowCount()
    QString footerText(int column) const;               // empty without a footer

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    void resolveFields();
    void rebuild();
    QString valueText(const GridColumn &c, const QVariant &v) const;
    QVector<GridColumn> m_columns;
    RowSet m_rows;
    QVector<int> m_fieldIndex; // per column: its result column, -1 before a load
    QVector<int> m_visible;
    QStringList m_totals; // per column: the footer text
    bool m_footer = false;
    std::function<QColor(const RowSet &, int)> m_color;
    std::function<bool(const RowSet &, int)> m_filter;
    Editable m_editable;
    Commit m_commit;
    Database *m_db = nullptr;
    std::optional<ReportQuery> m_query;
    reportquery::After m_after; // the key of the last row read
    bool m_end = true;          // the last page was read
    int m_total = 0;            // rows counted when the query was set
    int m_pageSize = 500;
    QHash<QString, QVariant> m_aggregate;
};
