// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/database.h"
#include "app/refusal.h"
#include "reports/gridcolumn.h"
#include "reports/reportquery.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The sales, stock, reversed-bill, reservation and shift handover queries of the back office.
// Every typed value is bound and matched literally as a prefix; dates are compared as the stored
// texts, so each range keeps its own bounds (which end is open is said per query).
namespace salesqueries {

struct Result {
    Outcome outcome = Outcome::success();
    RowSet rows;
};

// The settlement mark of a listed bill: 0 "尚未结账" ... 4 "顾客免单", otherwise empty.
QString settleText(int jzbz);
// The card number column of the sales list: a bill paid without a member card (checkout leaves
// its card number empty; older data may hold "现金消费") shows "散客消费".
QString salesCardText(const QString &cardId, int jzbz);

// Bills of the sales list: not reversed, not settled under another bill, opened after midnight of
// `from` (exclusive) and before midnight after `to`. Newest first. Columns: KHConsumeSN, userid,
// JZDH, ConsumeTime, CardID, CustomerName, TypeName, SJXFCJE (fen), JZBZ.
struct SalesFilter {
    QString cardId, name, staff, cardType;
    QDate from, to;
};
RowSet salesBills(Database &db, const SalesFilter &f);
ReportQuery salesBillsQuery(const SalesFilter &f); // the same, to page or stream
// The sales list's columns, with its total.
QVector<GridColumn> salesColumns();

// Quantity and amount sold per item name on bills not reversed, opened from midnight of `from`
// (inclusive) to before midnight after `to`, by the staff number prefix. Columns: ConItemName,
// sl1, je1 (fen); ordered by item name. Read from the day summaries, which it brings up to date.
RowSet itemSales(Database &db, const QString &staff, const QDate &from, const QDate &to);

// The sales chart's bars from the rows of itemSales: the `top` items that sold the most (by
// quantity, the bars' value; ties by amount, then by name), most first, and when more items sold,
// one "其他" bar last holding the quantity of all the others, so the bars add up to the list.
struct ChartBar {
    QString name;
    qint64 quantity = 0;
};
QVector<ChartBar> chartBars(const RowSet &items, int top);

// Items with their stock (stock columns null for an item without a stock row). byShortName picks
// TM instead of Description. Columns: ConsumeItemID, Description, TM, Unit, itemLJSL, itemSL.
RowSet itemStock(Database &db, bool byShortName, const QString &text);
// Exchange gifts: ItemName, THLJSL, YDH (exchanged = THLJSL - DefItemSL), DefItemSL.
RowSet giftStock(Database &db, const QString &text);

// Reversed bills (reversal time CZSJ between the from-day and midnight after the to-day, both
// ends included). The chooser's condition is always applied; "实收金额大于" needs a money amount
// and refuses anything else with "输入格式不正确!" (error icon, no rows).
enum ReversalField { ByCard, ByName, ByAmountAbove, ByOperator };
QStringList reversalFieldCaptions();
struct ReversalFilter {
    int field = ByCard;
    QString value, billNo;
    QDate from, to;
};
Result reversedBills(Database &db, const ReversalFilter &f);
// The same as a query to page or stream; a refusal leaves q as it was.
Outcome reversedBillsQuery(const ReversalFilter &f, ReportQuery &q);

// Reservations dated from the from-day to the day after the to-day, both included (the date is
// stored as a date-only text).
struct ReservationFilter {
    QString number, name, phone, mobile, bookedBy, handledBy;
    QDate from, to;
};
RowSet reservations(Database &db, const ReservationFilter &f);

// Shift handovers between two instants, both included, ordered by time.
struct HandoverFilter {
    QString staffId, staffName;
    QDateTime from, to;
};
RowSet handovers(Database &db, const HandoverFilter &f);

} // namespace salesqueries
