/*
 * Turns stored result values into the text and workbook cells a grid column shows, and finds each
 * column's field in a result. text() formats a value by its column's kind. display() prefers the
 * column's own display function and otherwise falls back to text(). exported() gives typed cells
 * only where display() would show a plain stored number.
 */
#include "reports/gridcolumn.h"

#include "app/money.h"

namespace gridcell {

QString text(const GridColumn &c, const QVariant &v) {
    // A null or invalid value is empty text for every kind, so a money column shows no prefix
    // either.
    if (!v.isValid() || v.isNull())
        return {};
    switch (c.kind) {
    case GridColumn::Money:
        return c.prefix + Money::fromFen(v.toLongLong()).toString();
    case GridColumn::Integer:
        return QString::number(v.toLongLong());
    case GridColumn::Number:
        // Fifteen significant digits with 'g': 0.1 shows as "0.1", not a long binary expansion.
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

QString display(const GridColumn &c, const RowSet &rows, int row, int field) {
    if (c.display)
        return c.display(rows, row);
    return field < 0 ? QString() : text(c, rows.rows[row][field]);
}

QVariant exported(const GridColumn &c, const RowSet &rows, int row, int field) {
    // A column with a display function exports its text, so rate(), a Number column, writes the
    // report's ZL text as the grid shows it.
    if (c.kind != GridColumn::Text && !c.display && field >= 0) {
        const QVariant &v = rows.rows[row][field];
        if (v.isValid() && !v.isNull()) {
            if (c.kind == GridColumn::Money)
                return QVariant::fromValue(Money::fromFen(v.toLongLong()));
            if (c.kind == GridColumn::Integer)
                return QVariant::fromValue(v.toLongLong());
            return QVariant(v.toDouble());
        }
    }
    return display(c, rows, row, field);
}

QVector<int> fieldIndexes(const QVector<GridColumn> &columns, const QStringList &resultColumns) {
    QVector<int> out(columns.size(), -1);
    for (int c = 0; c < columns.size(); ++c) {
        if (columns[c].field.isEmpty())
            continue;
        for (int i = 0; i < resultColumns.size(); ++i) {
            // Ignores case, so the field "userid" finds the result column "UserID"; the first
            // match wins.
            if (resultColumns[i].compare(columns[c].field, Qt::CaseInsensitive) == 0) {
                out[c] = i;
                break;
            }
        }
    }
    return out;
}

} // namespace gridcell

namespace gridcolumns {
GridColumn rate() {
    return {QStringLiteral("折率(%)"), QStringLiteral("ZL"), GridColumn::Number, false,
            [](const RowSet &rs, int r) { return rs.value(r, QStringLiteral("ZL")).toString(); }};
}

QStringList summed(const QVector<GridColumn> &columns) {
    QStringList out;
    // Number columns are never summed, even when marked total.
    for (const GridColumn &c : columns)
        if (c.total && !c.field.isEmpty() && (c.kind == GridColumn::Money || c.kind == GridColumn::Integer))
            out << c.field;
    return out;
}
} // namespace gridcolumns
