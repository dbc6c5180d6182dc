#pragma once

#include "app/database.h"
#include "reports/gridcolumn.h"
#include "reports/reportquery.h"

#include <QDate>
#include <QString>

// The attendants' commissions as consumption entry stored them on the bill lines (XFFWBH, tcje,
// itemtcb), over the settling bills of a period and the bills settled under them. Only lines with
// an attendant count. Bills whose settlement was reversed are left out of every view: their
// consumption was given back, so no commission is earned on it.
namespace commission {

// 0 "不提成", 1 "按金额比", 2 "按数量", otherwise empty.
QString methodText(int itemtcb);

struct LineFilter {
    QDate from, to; // from the from-day's midnight up to and including the midnight after the to-day
    QString item, operatorId, bill, attendant; // literal prefixes; empty adds no condition
    // 尚未结账, 正常结账, 顾客挂账, 顾客退单, 顾客免单; none ticked lists every state.
    bool states[5] = {false, true, false, false, false};
    int method = 2; // 0 金额比 (itemtcb 1), 1 数量 (itemtcb 2), 2 全部
};
// KHConsumeSN (the settling bill), ConsumeTime, ConItemName, XMMC (with "(赠)" then "(退)"),
// Rebate, Price, Num, Cost, RealPay, ZL (rate text), SSJE (the line's share of its group's payable,
// fen), XFFWBH, itemtcb, TCFS (method text), tcje, userid, ItemFlag, JZBZ, JZBZMC, LineID,
// GroupPaid. Ordered by the settling bill's opening time, then bill and line.
RowSet lines(Database &db, const LineFilter &f);
ReportQuery linesQuery(const LineFilter &f); // the same, to page or stream
QVector<GridColumn> lineColumns();

// Per attendant, settled bills (state above 0), from the from-day's midnight up to but not
// including the midnight after the to-day; attendant is a literal prefix. XFFWBH, fwy (empty for a
// number that matches no attendant), je1 (sum of RealPay), tcje. Ordered by attendant number.
RowSet perAttendant(Database &db, const QDate &from, const QDate &to, const QString &attendant);

// Per day of the settling bill, settled bills, from the from-day's midnight up to and including
// the midnight after the to-day; attendant (trimmed) must match exactly. sj1 ("yyyy-MM-dd"), je1,
// tcje. Ordered by day.
RowSet perDay(Database &db, const QDate &from, const QDate &to, const QString &attendant);

} // namespace commission
