/*
 * Presents a RowSet through a column list as a Qt table model, with the rows either given whole
 * through setRows or read a page at a time through setQuery and fetchMore. m_visible maps each
 * view row to a loaded row that passed the filter. When the footer is on, it is the extra row at
 * index dataRowCount(). Every load runs resolveFields and then rebuild inside a model reset, so
 * field indexes and footer texts are ready before views read again. fetchMore appends with a row
 * insert instead and leaves the footer texts as they were.
 */
#include "common/gridmodel.h"

#include "app/money.h"

#include <QBrush>
#include <QFont>

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

// The columns decide which fields are looked up and which totals are kept, so both are redone;
// while no rows are loaded, the indexes stay -1.
void GridModel::setColumns(QVector<GridColumn> columns) {
    beginResetModel();
    m_columns = std::move(columns);
    resolveFields();
    rebuild();
    endResetModel();
}

void GridModel::setRows(RowSet rows) {
    // Clearing the query makes canFetchMore false and makes rebuild sum the footer from the given
    // rows.
    beginResetModel();
    m_query.reset();
    m_db = nullptr;
    m_after.clear();
    m_end = true;
    m_aggregate.clear();
    m_rows = std::move(rows);
    resolveFields();
    rebuild();
    endResetModel();
}

void GridModel::setQuery(Database &db, ReportQuery query, int pageSize) {
    // Read before the model changes: a failure leaves the rows shown as they were.
    reportquery::Summary summary = reportquery::summarize(db, query, gridcolumns::summed(m_columns));
    // A page size of zero or less falls back to 500.
    const int size = pageSize > 0 ? pageSize : 500;
    RowSet first = reportquery::page(db, query, {}, size);
    beginResetModel();
    m_pageSize = size;
    m_after = reportquery::keyOf(query, first, first.size() - 1);
    // A short page is the last one: with a size of 500, a first page of 320 rows means there is
    // nothing more to fetch.
    m_end = first.size() < size;
    m_rows = std::move(first);
    m_db = &db;
    m_query = std::move(query);
    m_total = summary.rows;
    m_aggregate = std::move(summary.totals);
    resolveFields();
    rebuild();
    endResetModel();
}

bool GridModel::canFetchMore(const QModelIndex &parent) const {
    return !parent.isValid() && m_query && !m_end;
}

void GridModel::fetchMore(const QModelIndex &parent) {
    if (!canFetchMore(parent))
        return;
    RowSet more = reportquery::page(*m_db, *m_query, m_after, m_pageSize);
    // m_end is set even for an empty page, so canFetchMore turns false and the view stops asking
    // for more.
    m_end = more.size() < m_pageSize;
    if (more.isEmpty())
        return;
    m_after = reportquery::keyOf(*m_query, more, more.size() - 1);
    // Indexes are taken against the row count before the append: with 500 rows loaded, the fifth
    // row of the new page, if it passes the filter, is source row 504.
    QVector<int> added;
    for (int i = 0; i < more.size(); ++i)
        if (!m_filter || m_filter(more, i))
            added << m_rows.size() + i;
    // New rows are inserted at dataRowCount(), which is the footer's place, so the footer moves
    // below them.
    const int first = dataRowCount();
    if (!added.isEmpty())
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(added.size()) - 1);
    m_rows.rows += more.rows;
    m_visible += added;
    if (!added.isEmpty())
        endInsertRows();
}

void GridModel::fetchAll() {
    while (canFetchMore(QModelIndex())) {
        const int before = m_rows.size();
        fetchMore(QModelIndex());
        // Stops when a fetch added no loaded rows, so the loop cannot spin while the source keeps
        // reporting more.
        if (m_rows.size() == before)
            break;
    }
}

void GridModel::resolveFields() {
    m_fieldIndex.fill(-1, m_columns.size());
    if (m_rows.columns.isEmpty())
        return; // nothing loaded yet
    for (int c = 0; c < m_columns.size(); ++c) {
        m_fieldIndex[c] = m_rows.column(m_columns[c].field);
#ifndef NDEBUG
        if (m_fieldIndex[c] < 0 && !m_columns[c].field.isEmpty())
            qFatal("grid column %s: the result has no field %s", qPrintable(m_columns[c].title),
                   qPrintable(m_columns[c].field));
#endif
    }
}

void GridModel::setFooter(bool on) {
    // setFooter and setRowColor reset the model so that views ask again for the row count and the
    // colours; neither changes the loaded rows.
    beginResetModel();
    m_footer = on;
    endResetModel();
}

void GridModel::setRowColor(std::function<QColor(const RowSet &, int)> fn) {
    beginResetModel();
    m_color = std::move(fn);
    endResetModel();
}

void GridModel::setFilter(std::function<bool(const RowSet &, int)> fn) {
    beginResetModel();
    m_filter = std::move(fn);
    // A new filter changes which rows are visible and what the footer sums, so rebuild runs again.
    rebuild();
    endResetModel();
}

// There is no reset here; flags() reads the new callbacks the next time a view asks.
void GridModel::setEditing(Editable editable, Commit commit) {
    m_editable = std::move(editable);
    m_commit = std::move(commit);
}

void GridModel::rebuild() {
    m_visible.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        if (!m_filter || m_filter(m_rows, i))
            m_visible << i;

    // The footer's sums, once per load: money exactly in fen, counts as integers.
    m_totals.clear();
    for (int c = 0; c < m_columns.size(); ++c) {
        const GridColumn &col = m_columns[c];
        const int f = m_fieldIndex.value(c, -1);
        // Column 0 of the footer always holds the caption, even when that column has a total.
        if (c == 0) {
            m_totals << QStringLiteral("合 计");
            continue;
        }
        if (!col.total || f < 0) {
            m_totals << QString();
            continue;
        }
        if (m_query) { // paged: the aggregate over every row, not the sum of the loaded ones
            // A field that is absent from the aggregate counts as 0.
            m_totals << valueText(col, m_aggregate.value(col.field, 0));
            continue;
        }
        // Only rows that passed the filter are summed, so the footer matches what is shown.
        switch (col.kind) {
        case GridColumn::Money: {
            Money sum;
            for (int r : m_visible)
                sum += Money::fromFen(m_rows.rows[r][f].toLongLong());
            m_totals << col.prefix + sum.toString();
            break;
        }
        case GridColumn::Integer: {
            qint64 sum = 0;
            for (int r : m_visible)
                sum += m_rows.rows[r][f].toLongLong();
            m_totals << QString::number(sum);
            break;
        }
        default: {
            double sum = 0;
            for (int r : m_visible)
                sum += m_rows.rows[r][f].toDouble();
            // Other kinds are summed as double and shown with up to 15 significant digits.
            m_totals << QString::number(sum, 'g', 15);
            break;
        }
        }
    }
}

int GridModel::sourceRow(int viewRow) const {
    return viewRow >= 0 && viewRow < m_visible.size() ? m_visible[viewRow] : -1;
}

int GridModel::viewRowOf(int source) const {
    return static_cast<int>(m_visible.indexOf(source));
}

QVariant GridModel::field(int viewRow, const QString &name) const {
    return m_rows.value(sourceRow(viewRow), name);
}

QString GridModel::footerText(int column) const {
    return m_footer ? m_totals.value(column) : QString();
}

QString GridModel::valueText(const GridColumn &c, const QVariant &v) const {
    return gridcell::text(c, v);
}

QString GridModel::displayText(int viewRow, int column) const {
    if (column < 0 || column >= m_columns.size())
        return {};
    if (viewRow == dataRowCount())
        return footerText(column);
    const int src = sourceRow(viewRow);
    if (src < 0)
        return {};
    return gridcell::display(m_columns[column], m_rows, src, m_fieldIndex.value(column, -1));
}

int GridModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
    return dataRowCount() + (m_footer ? 1 : 0);
}

int GridModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant GridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return {};
    const bool footer = index.row() == dataRowCount();
    const GridColumn &c = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return displayText(index.row(), index.column());
    case Qt::EditRole: {
        const int f = m_fieldIndex.value(index.column(), -1);
        const int src = sourceRow(index.row());
        // The edit role gives the raw field value, and nothing for the footer or for a column
        // without a field.
        return footer || f < 0 || src < 0 ? QVariant() : m_rows.rows[src][f];
    }
    case Qt::TextAlignmentRole:
        if (footer && index.column() == 0)
            return int(Qt::AlignCenter);
        return c.kind == GridColumn::Text ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                          : int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole:
        if (footer) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::BackgroundRole:
        if (footer)
            return QBrush(QColor(0xEE, 0xF2, 0xF7));
        return {};
    case Qt::ForegroundRole:
        // The colour callback gets the loaded row, not the view row; an invalid colour keeps the
        // default text colour.
        if (!footer && m_color) {
            const QColor col = m_color(m_rows, sourceRow(index.row()));
            if (col.isValid())
                return QBrush(col);
        }
        return {};
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns[section].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const {
    // The footer is enabled but neither selectable nor editable.
    if (index.row() == dataRowCount())
        return Qt::ItemIsEnabled;
    const int src = sourceRow(index.row());
    // A cell is editable only when both callbacks are set and editable says yes for its loaded
    // row.
    if (m_editable && m_commit && src >= 0 && m_editable(m_rows, src, index.column()))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    // Because this goes through flags(), the footer, read-only cells and a model without commit
    // all refuse the write.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // The write may reload the rows: nothing of this model is used after it.
    return m_commit(sourceRow(index.row()), index.column(), value);
}
