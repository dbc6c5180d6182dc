#pragma once

#include "app/database.h"
#include "app/money.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// What the lines of a settled group received. Checkout stores what was received (the payable,
// SJXFCJE of the group's main bill) and what each line came to (RealPay); the bill's rate (XFZL,
// payable x 100 / consumption) is kept as a real number and is only ever shown. Money is never
// worked back from that rate: a line's received amount is its share of the payable, split here,
// so every report and window shows the same amount for the same line, and a group's lines add up
// to exactly what it paid.
namespace received {

// Splits payable over lines in proportion to their amounts, in fen: each line gets the whole fen
// of its exact share, rounded down, and the fen left over go one each to the lines with the
// largest remainders, ties to the earlier line. Give the lines in a fixed order (by line id), so
// the same group always splits the same way. Returned lines (negative amounts) get negative
// shares, free lines (0) get nothing. When the amounts sum to 0 but the payable does not, the
// payable is split evenly. The shares always sum to the payable; no lines, no shares.
QVector<Money> split(Money payable, const QVector<Money> &amounts);

// One line of a group: its id and its amount (RealPay).
struct Line {
    qint64 id = 0;
    Money amount;
};
// The lines of the groups named by their main bills (every bill settled under each), each
// group's lines by id. Groups without lines are absent.
QHash<QString, QVector<Line>> groupLines(Database &db, const QStringList &mainBills);
// The share of each line of the group (by line id), its lines given by id.
QHash<qint64, Money> shares(Money payable, const QVector<Line> &lines);

// A group's consumption, the amount before its rate (实际金额): the sum of what checkout stored
// on each bill of the group (RealFeeTotal, the bill's lines). As an expression for a select list;
// mainBill names the column holding the group's main bill number. 0 for a bill not yet settled.
QString consumptionSql(const QString &mainBill);

// A stored rate as shown, for display only: rate x rebate / 100 (a line's rebate combined with
// the bill's rate) with `decimals` decimals, an exact half to the even digit. The stored rate
// counts to four decimals of a percent; a rate that is not a finite number shows as 0.
QString rateText(double rate, int rebate = 100, int decimals = 2);

} // namespace received
