// How a bill's lines look wherever they are listed (the board, the consumption window).
#pragma once

#include "common/gridmodel.h"

#include <QColor>

namespace billlines {

// The item column: the name with "(赠)" and "(退)" as the line is.
GridColumn itemColumn(const QString &title);
// "下单标识": "已下单" / "未下单".
GridColumn orderedColumn();
// The settled lines of a group (credit accounts, reversal): name, unit, price, quantity,
// receivable, discount, the paid amount under paidTitle, ordered and the return note; totals
// under quantity, receivable and paid.
QList<GridColumn> settledColumns(const QString &paidTitle);
// Green for a gift, blue for a return line, red until printed; a later rule wins.
QColor rowColor(const RowSet &rs, int row);

} // namespace billlines
