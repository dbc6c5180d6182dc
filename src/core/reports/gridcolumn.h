#pragma once

#include "app/database.h"

#include <QString>
#include <QVariant>

#include <functional>

// One column of a result grid: its title, the result column it shows and how. The grid, its
// printout and the workbook export all turn a row into text through the functions below, so the
// three show the same thing.
struct GridColumn {
    enum Kind { Text, Money, Integer, Number };
    QString title;
    QString field;
    Kind kind = Text;
    bool total = false; // summed in the footer row
    // Optional display text computed from the row (state words, "是"/"否", ...).
    std::function<QString(const RowSet &, int row)> display = {};
    QString prefix = {}; // shown before money values, e.g. "￥"
};
// Money columns hold integer fen and show "0.00"; Integer and Number columns show the number.

namespace gridcolumns {
// The discount rate as the report computed its text in field ZL ("87.95"), right-aligned like
// the amounts beside it.
GridColumn rate();
// The fields a grid sums in its total row: money and whole-number columns marked for it.
QStringList summed(const QVector<GridColumn> &columns);
} // namespace gridcolumns

namespace gridcell {
// A stored value as its column shows it; empty for null.
QString text(const GridColumn &column, const QVariant &value);
// Row row of rows as its column shows it; field is the column's index in rows (-1: none).
QString display(const GridColumn &column, const RowSet &rows, int row, int field);
// The workbook cell of the same: money as a Money (written as yuan with two decimals), whole
// numbers and numbers as numbers, everything else as the grid's text.
QVariant exported(const GridColumn &column, const RowSet &rows, int row, int field);
// Where each column's field is in columns (-1 when absent or empty).
QVector<int> fieldIndexes(const QVector<GridColumn> &columns, const QStringList &resultColumns);
} // namespace gridcell
