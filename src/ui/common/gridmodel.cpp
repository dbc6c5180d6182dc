#include "common/gridmodel.h"

#include "app/money.h"

#include <QBrush>
#include <QFont>

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

void GridModel::setColumns(QVector<GridColumn> columns) {
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

void GridModel::setRows(RowSet rows) {
    beginResetModel();
    m_rows = std::move(rows);
    rebuild();
    endResetModel();
}

void GridModel::setFooter(bool on) {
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
    rebuild();
    endResetModel();
}

void GridModel::rebuild() {
    m_visible.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        if (!m_filter || m_filter(m_rows, i))
            m_visible << i;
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

double GridModel::total(int column) const {
    double sum = 0;
    const GridColumn &c = m_columns[column];
    for (int r : m_visible)
        sum += m_rows.value(r, c.field).toDouble();
    return sum;
}

QString GridModel::displayText(int viewRow, int column) const {
    if (column < 0 || column >= m_columns.size())
        return {};
    const GridColumn &c = m_columns[column];
    if (viewRow == dataRowCount()) {
        if (!m_footer)
            return {};
        if (column == 0)
            return QStringLiteral("合 计");
        if (!c.total)
            return {};
        if (c.kind == GridColumn::Money) {
            qint64 fen = 0;
            for (int r : m_visible)
                fen += m_rows.value(r, c.field).toLongLong();
            return c.prefix + Money::fromFen(fen).toString();
        }
        return QString::number(total(column), 'g', 15);
    }
    const int src = sourceRow(viewRow);
    if (src < 0)
        return {};
    if (c.display)
        return c.display(m_rows, src);
    const QVariant v = m_rows.value(src, c.field);
    if (!v.isValid() || v.isNull())
        return {};
    switch (c.kind) {
    case GridColumn::Money:
        return c.prefix + Money::fromFen(v.toLongLong()).toString();
    case GridColumn::Integer:
        return QString::number(v.toLongLong());
    case GridColumn::Number:
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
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
    if (index.row() == dataRowCount())
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
