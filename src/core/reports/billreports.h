#pragma once

#include "app/database.h"
#include "app/money.h"
#include "reports/gridcolumn.h"
#include "reports/reportquery.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The bill reports of the back office: the daily takings, the bill query and its receipt reprint.
// Every statement joins a settling bill to the bills settled under it (JZDH) and leaves out bills
// whose settlement was reversed. Typed values are bound; prefix filters match the text literally.
// What a line received is its share of its group's payable (frontdesk/received), never an amount
// worked back from the stored rate; the rate is only shown.
namespace billreports {

// 0 "尚未结账", 1 "正常结账", 2 "顾客挂账", 3 "顾客退单", 4 "顾客免单", otherwise "未知状态".
QString stateText(int jzbz);

// " and (1=2 or col=0 or col=3)" for the settlement states ticked (JZBZ 0..4); empty when none is
// ticked, which lists every state. Only fixed digits go into the text.
QString stateCondition(const QString &column, const bool (&states)[5]);
// ReportQuery::shares for a line report's received amount (SSJE): each line's share of its group's
// payable. wholeGroups: the report lists every line of each group it lists.
ReportQuery::Shares receivedShares(bool wholeGroups);
// The columns of an item-line report: bill, item (itemField), time, price, quantity, cost, rate
// and received amount, then `more`, then operator and state (stateField).
QVector<GridColumn> itemLineColumns(const QString &itemField, const QString &stateField,
                                    const QVector<GridColumn> &more = {});

// ---- Daily takings (日营业额统计报表), all for the settling bills of one calendar day ----

// Item lines (returned lines left out): KHConsumeSN (the settling bill), ConsumeTime, ConItemName,
// XMMC (the name with "(赠)" for a free line), Rebate, Price, Num, Cost, RealPay, ZL (rate text),
// SSJE (the line's share of the payable, fen; a bill not yet settled has received nothing), userid,
// ItemFlag, JZBZ, JZBZMC (state text), LineID, GroupPaid. Unless includeOpen, open bills are left
// out. Ordered by bill, then line.
RowSet dailyLines(Database &db, const QDate &day, bool includeOpen);
ReportQuery dailyLinesQuery(const QDate &day, bool includeOpen); // the same, to page or stream
QVector<GridColumn> dailyLineColumns();
// Per item category: RQ (the day), FLH, FLM, num1, cost1. Lines whose category code matches no
// category are summed in one row with empty code and name. Unless includeOpen, open bills and
// bills charged to account are left out. Returned lines are counted. Ordered by category code.
RowSet dailyCategories(Database &db, const QDate &day, bool includeOpen);
// Per settlement state: RQ, JZBZ, JZBZMC, cost1. State 0 is the sum of the lines under open bills,
// states 1 to 8 the sum of the bills' charged amounts (SJXFCJE); merged bills (9) are left out.
RowSet dailyStates(Database &db, const QDate &day);

// ---- Bill query (消费账单查询) ----

// The chooser's items, by position, and the bill columns they search.
QStringList billSearchCaptions(); // "账单号", "房间编号", ..., "结账操作员"

struct BillFilter {
    int field = 0;  // index into billSearchCaptions()
    QString text;   // empty adds no condition
    QDate from, to; // both days included
    // 尚未结账, 正常结账, 顾客挂账, 顾客退单, 顾客免单; none ticked applies no state filter.
    bool states[5] = {false, false, false, false, false};
    int invoice = 0;  // 0 all, 1 invoiced (FPBZ=1), 2 not invoiced (FPBZ=0)
    int handover = 0; // 0 all, 1 handed over (JJBBZ=1), 2 not handed over (JJBBZ=0)
};
// Open bills opened in the period and settled (1 to 4 ... 8) bills settled in the period; merged
// and reversed bills never. Header columns as the grid shows them plus CustomerName, and computed:
// JZBZMC (state text), CZSJ2 (JZSJ for states 1 to 4, else ConsumeTime), SJJE (实际金额, the group's
// consumption as checkout stored it, received::consumptionSql; 0 while open), FPMC ("是"/"否"),
// JJBMC ("已交班"/"未交班").
// Ordered by bill number.
RowSet bills(Database &db, const BillFilter &f);
ReportQuery billsQuery(const BillFilter &f); // the same, to page or stream
// The bill list's columns, with its totals.
QVector<GridColumn> billColumns();

// The lines of every bill settled under bill (its own included), bill by bill then by line, with
// XMMC, the name as shown ("(赠)" then "(退)"). An empty bill number gives no rows.
RowSet billLines(Database &db, const QString &bill);

// The reprinted receipt's lines after the page's first rule, or empty when the bill has no lines
// (nothing is printed then). "本次消费金额:" is the group's consumption, the sum of the amounts
// printed above it, which for a settled group is the sum of the RealFeeTotal checkout stored on
// every bill of the group (the main bill's own RealFeeTotal is only its share).
QStringList reprintLines(Database &db, const QString &bill);

} // namespace billreports
