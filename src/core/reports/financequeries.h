// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/database.h"
#include "app/money.h"
#include "reports/gridcolumn.h"
#include "reports/reportquery.h"

#include <QDate>
#include <QString>

// The financial report: every line of the bills opened in a period, under the bill that settled
// them, and the takings of each settlement day by means of payment.
namespace financequeries {

// 0 "尚未结账" ... 4 "顾客免单", any other value "未知状态".
QString settleText(int jzbz);

// Lines of bills opened from midnight of `from` to midnight after `to`, both included, not
// reversed; a merged bill's lines come under the number, time, operator and state of the bill
// that settled them. states[i] ticks JZBZ i (0..4); none ticked lists every state. Ordered by bill
// and line. Columns: KHConsumeSN, ConsumeTime, ItemText (name with "(赠)" / "(退)"), Rebate,
// Price, Num, Cost, RealPay, ZL (the combined rate as shown, "0.00"), SSJE (the line's share of its
// group's payable, fen), userid, ItemFlag, JZBZ, StateText, LineID, GroupPaid.
struct DetailFilter {
    QDate from, to;
    QString item, staff, billNo;
    bool states[5] = {false, true, false, false, false};
};
RowSet detail(Database &db, const DetailFilter &f);
ReportQuery detailQuery(const DetailFilter &f); // the same, to page or stream
// The columns the detail is shown and exported with. Each line's received amount is whole fen, and
// a group's lines add up to its payable, so the total is the sum of the printed lines.
QVector<GridColumn> detailColumns();

// Normally settled bills (JZBZ 1, not reversed) settled from midnight of `from` to midnight after
// `to`, both included, one row per settlement day in day order. Columns: sj1 (yyyy-MM-dd), je1,
// xj1 (cash net of change), zp1, djq1, hyk1, xyk1, all fen.
RowSet takings(Database &db, const QDate &from, const QDate &to, const QString &settler);

} // namespace financequeries
