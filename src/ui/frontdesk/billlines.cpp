/*
 * Builds the grid columns and the row colour used wherever a bill's lines are listed. Each column
 * reads named fields from one RowSet row, and the item and ordered columns format their text
 * through the consumption helpers.
 */
#include "frontdesk/billlines.h"

#include "frontdesk/consumption.h"

namespace billlines {

GridColumn itemColumn(const QString &title) {
    // The text is made from three fields of the same row: ConItemName, Rebate and ItemFlag.
    return {title, QStringLiteral("ConItemName"), GridColumn::Text, false, [](const RowSet &rs, int r) {
                return consumption::itemText(rs.value(r, QStringLiteral("ConItemName")).toString(),
                                             rs.value(r, QStringLiteral("Rebate")).toInt(),
                                             rs.value(r, QStringLiteral("ItemFlag")).toInt());
            }};
}

GridColumn orderedColumn() {
    return {QStringLiteral("下单标识"), QStringLiteral("XDFlg"), GridColumn::Text, false, [](const RowSet &rs, int r) {
                return consumption::orderedText(rs.value(r, QStringLiteral("XDFlg")).toInt());
            }};
}

QList<GridColumn> settledColumns(const QString &paidTitle) {
    return {
        itemColumn(QStringLiteral("消费项目名称")),
        {QStringLiteral("单 位"), QStringLiteral("Unit")},
        {QStringLiteral("单 价"), QStringLiteral("Price"), GridColumn::Money},
        {QStringLiteral("数 量"), QStringLiteral("Num"), GridColumn::Integer, true},
        {QStringLiteral("应收金额"), QStringLiteral("Cost"), GridColumn::Money, true},
        {QStringLiteral("折扣(%)"), QStringLiteral("Rebate"), GridColumn::Integer},
        {paidTitle, QStringLiteral("RealPay"), GridColumn::Money, true},
        orderedColumn(),
        {QStringLiteral("退菜说明"), QStringLiteral("SM1")},
    };
}

// Starts from an invalid QColor, so a line that matches no rule has no colour of its own. The
// checks run in order and each overwrites the last: a line with Rebate 0 and PrintFlg 0 comes out
// red, not green.
QColor rowColor(const RowSet &rs, int r) {
    QColor c;
    if (rs.value(r, QStringLiteral("Rebate")).toInt() == 0)
        c = QColor(0x00, 0x80, 0x00);
    if (rs.value(r, QStringLiteral("ItemFlag")).toInt() == 1)
        c = QColor(0x00, 0x00, 0xFF);
    if (rs.value(r, QStringLiteral("PrintFlg")).toInt() == 0)
        c = QColor(0xFF, 0x00, 0x00);
    return c;
}

} // namespace billlines
