/*
 * Builds the front desk's bill and line reports: the SQL text with bound day ranges, the grid
 * columns that show them, and the columns computed in memory after the query. dailyLinesQuery and
 * billsQuery return ReportQuery values that carry keys, computed column names and a complete
 * callback, and they run through reportquery::all. The other reports run through reportrows::query
 * and then add their columns directly with addColumn. Day filters are half-open ranges on the
 * stored time, bound as :d1 and :d2. billLines and reprintLines read one settling bill's lines,
 * and reprintLines turns them into receipt text with the receipt line builders.
 */
#include "reports/billreports.h"

#include "frontdesk/consumption.h"
#include "frontdesk/received.h"
#include "printing/receipt.h"
#include "reports/cardqueries.h"
#include "reports/reportrows.h"

namespace billreports {
namespace {

// The same names appear literally in kDayOfA, in billsQuery's SQL and in the other SQL strings, so
// they must be kept in step.
const QString kDay = QStringLiteral(":d1");
const QString kNextDay = QStringLiteral(":d2");

// A calendar day of a stored time as a range on the column itself: from its midnight, up to but
// not including the next midnight.
Params dayParams(const QDate &day) {
    return {{kDay, cardqueries::dayStart(day)}, {kNextDay, cardqueries::dayAfter(day)}};
}

// Appends a column computed from each row's values. The columns fn reads are looked up once by
// the caller: a year of lines is millions of rows.
template <typename Fn> void addColumn(RowSet &rs, const QString &name, Fn fn) {
    // The name is appended before the values, so the new column's index is the old column count
    // and the indexes of existing columns stay valid. fn sees each row before its new value is
    // pushed.
    rs.columns << name;
    for (QVector<QVariant> &row : rs.rows)
        row.push_back(fn(row));
}

// The settling bills a and the bills b settled under them, with the lines of b.
const QString kGroupLines =
    QStringLiteral(" from (ConsumeMaster a inner join ConsumeMaster b on a.KHConsumeSN=b.JZDH) inner join "
                   "ConsumeDetail on ConsumeDetail.KHConsumeSN=b.KHConsumeSN");

// The day filter is on the settling bill a. Lines of a bill b therefore count on the day of the
// bill they were settled under, whatever b's own time is.
const QString kDayOfA = QStringLiteral(" and a.ConsumeTime>=:d1 and a.ConsumeTime<:d2");

} // namespace

// Codes 0 to 4 have names. Any other code, negative ones and 5 to 8 included, gives the
// unknown-state text.
QString stateText(int jzbz) {
    switch (jzbz) {
    case 0:
        return QStringLiteral("尚未结账");
    case 1:
        return QStringLiteral("正常结账");
    case 2:
        return QStringLiteral("顾客挂账");
    case 3:
        return QStringLiteral("顾客退单");
    case 4:
        return QStringLiteral("顾客免单");
    default:
        return QStringLiteral("未知状态");
    }
}

// Names SSJE, which dailyLinesQuery also lists among its computed columns, as the shares column.
// wholeGroups is passed on as given.
ReportQuery::Shares receivedShares(bool wholeGroups) {
    return {QStringLiteral("SSJE"), wholeGroups};
}

QVector<GridColumn> itemLineColumns(const QString &itemField, const QString &stateField,
                                    const QVector<GridColumn> &more) {
    // The caller's extra columns go after the received amount and before the operator and state
    // columns, so the state column is always last.
    QVector<GridColumn> out{
        {QStringLiteral("账单号"), QStringLiteral("KHConsumeSN")},
        {QStringLiteral("消费项目"), itemField},
        {QStringLiteral("消费时间"), QStringLiteral("ConsumeTime")},
        {QStringLiteral("单价"), QStringLiteral("Price"), GridColumn::Money},
        {QStringLiteral("数量"), QStringLiteral("Num"), GridColumn::Integer, true},
        {QStringLiteral("总价"), QStringLiteral("Cost"), GridColumn::Money, true},
        gridcolumns::rate(),
        {QStringLiteral("实收金额"), QStringLiteral("SSJE"), GridColumn::Money, true},
    };
    out += more;
    out << GridColumn{QStringLiteral("操作员"), QStringLiteral("userid")}
        << GridColumn{QStringLiteral("结账标志"), stateField};
    return out;
}

// Each chosen code adds " or column=i" after the always-false 1=2. States
// {true,false,true,false,false} on JZBZ give " and (1=2 or JZBZ=0 or JZBZ=2)". With no state
// chosen the result is empty, so no state filter applies at all rather than one that matches
// nothing.
QString stateCondition(const QString &column, const bool (&states)[5]) {
    QString out;
    for (int i = 0; i < 5; ++i)
        if (states[i])
            out += QStringLiteral(" or %1=%2").arg(column).arg(i);
    return out.isEmpty() ? out : QStringLiteral(" and (1=2") + out + QLatin1Char(')');
}

ReportQuery dailyLinesQuery(const QDate &day, bool includeOpen) {
    // Only lines with ItemFlag 0 are listed. With includeOpen false, bills of state 0 are dropped
    // as well.
    QStringList sql{QStringLiteral("select a.KHConsumeSN as KHConsumeSN,a.ConsumeTime as ConsumeTime,ConItemName,"
                                   "Rebate,Price,Num,Cost,RealPay,a.UserID as userid,ItemFlag,a.JZBZ as JZBZ,"
                                   "a.XFZL as XFZL,ConsumeDetail.ID as LineID,a.SJXFCJE as GroupPaid,"
                                   "b.KHConsumeSN as LineBill") +
                        kGroupLines,
                    QStringLiteral(" where a.IsCanceled=0 and ItemFlag=0") + kDayOfA};
    if (!includeOpen)
        sql << QStringLiteral(" and a.JZBZ<>0");
    ReportQuery q{sql.join(QLatin1Char('\n')), {}, dayParams(day)};
    // A group's lines together, by the bill each was written on.
    q.keys = {{QStringLiteral("KHConsumeSN")}, {QStringLiteral("LineBill")}, {QStringLiteral("LineID")}};
    // XMMC, ZL and JZBZMC are the columns that complete adds below, and these names must match
    // them.
    q.computed = {QStringLiteral("SSJE"), QStringLiteral("XMMC"), QStringLiteral("ZL"), QStringLiteral("JZBZMC")};
    // Returned lines are not listed, so their groups' other lines are read for the split.
    q.shares = receivedShares(false);
    q.complete = [](RowSet &rs) {
        const int name = rs.column(QStringLiteral("ConItemName")), rebate = rs.column(QStringLiteral("Rebate")),
                  xfzl = rs.column(QStringLiteral("XFZL")), jzbz = rs.column(QStringLiteral("JZBZ"));
        addColumn(rs, QStringLiteral("XMMC"), [&](const QVector<QVariant> &row) -> QVariant {
            // A Rebate of exactly 0 marks the line: item "X" with Rebate 0 shows as "X(赠)", and
            // any other Rebate leaves the name as it is.
            const QString text = row[name].toString();
            return row[rebate].toInt() == 0 ? text + QStringLiteral("(赠)") : text;
        });
        addColumn(rs, QStringLiteral("ZL"), [&](const QVector<QVariant> &row) -> QVariant {
            return received::rateText(row[xfzl].toDouble(), row[rebate].toInt());
        });
        addColumn(rs, QStringLiteral("JZBZMC"),
                  [&](const QVector<QVariant> &row) -> QVariant { return stateText(row[jzbz].toInt()); });
    };
    return q;
}

QVector<GridColumn> dailyLineColumns() {
    // The grid shows the computed name and state text, not ConItemName and JZBZ.
    return itemLineColumns(QStringLiteral("XMMC"), QStringLiteral("JZBZMC"));
}

RowSet dailyLines(Database &db, const QDate &day, bool includeOpen) {
    return reportquery::all(db, dailyLinesQuery(day, includeOpen));
}

RowSet dailyCategories(Database &db, const QDate &day, bool includeOpen) {
    // A line of no known category has a null code and name from the outer join: coalesced, the
    // lines of every unknown code fall into the one group with empty code and name.
    QStringList sql{QStringLiteral("select coalesce(FLH,'') as FLH,coalesce(FLM,'') as FLM,sum(Num) as num1,"
                                   "sum(Cost) as cost1 from ((ConsumeMaster a inner join ConsumeMaster b on "
                                   "a.KHConsumeSN=b.JZDH) inner join ConsumeDetail on "
                                   "ConsumeDetail.KHConsumeSN=b.KHConsumeSN) left join ItemFL on "
                                   "ConsumeDetail.ItemFLBH=ItemFL.FLH"),
                    QStringLiteral(" where a.IsCanceled=0") + kDayOfA};
    // Unlike dailyLines, includeOpen false here drops state 2 as well as state 0, and there is no
    // ItemFlag filter.
    if (!includeOpen)
        sql << QStringLiteral(" and a.JZBZ<>0 and a.JZBZ<>2");
    sql << QStringLiteral(" group by coalesce(FLH,''),coalesce(FLM,'')")
        << QStringLiteral(" order by coalesce(FLH,''),coalesce(FLM,'')");
    RowSet rs = reportrows::query(db, sql.join(QLatin1Char('\n')), dayParams(day), 1);
    const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
    // Every row gets the same date text, in yyyy-MM-dd form.
    addColumn(rs, QStringLiteral("RQ"), [&](const QVector<QVariant> &) -> QVariant { return date; });
    return rs;
}

RowSet dailyStates(Database &db, const QDate &day) {
    // The query has two halves. Open bills (state 0) are summed from their lines' RealPay across
    // the group, and settled states 1 to 8 from each settling bill's SJXFCJE, one row per state.
    // Both halves filter on the settling bill's time, and "order by 1" sorts by JZBZ.
    const QString sql =
        QStringLiteral("select a.JZBZ as JZBZ,sum(RealPay) as cost1") + kGroupLines +
        QStringLiteral(" where a.IsCanceled=0 and a.JZBZ=0") + kDayOfA +
        QStringLiteral(" group by a.JZBZ\nunion all\nselect a.JZBZ as JZBZ,sum(a.SJXFCJE) as cost1 from "
                       "ConsumeMaster a where a.IsCanceled=0 and a.JZBZ<9 and a.JZBZ>0") +
        kDayOfA + QStringLiteral(" group by a.JZBZ\norder by 1");
    RowSet rs = reportrows::query(db, sql, dayParams(day), 2);
    const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
    const int jzbz = rs.column(QStringLiteral("JZBZ"));
    addColumn(rs, QStringLiteral("RQ"), [&](const QVector<QVariant> &) -> QVariant { return date; });
    addColumn(rs, QStringLiteral("JZBZMC"),
              [&](const QVector<QVariant> &row) -> QVariant { return stateText(row[jzbz].toInt()); });
    return rs;
}

// A caption's position is the BillFilter field value that searches the matching kSearch entry, so
// both lists must keep the same order and length.
QStringList billSearchCaptions() {
    return {QStringLiteral("账单号"),   QStringLiteral("房间编号"),   QStringLiteral("手牌编号"),
            QStringLiteral("会员卡号"), QStringLiteral("会员姓名"),   QStringLiteral("信用卡号"),
            QStringLiteral("验证人"),   QStringLiteral("开单操作员"), QStringLiteral("结账操作员")};
}

namespace {
// The searched columns by chooser position; all but the credit card number are case-insensitive.
struct SearchColumn {
    const char *column;
    bool ci;
};
constexpr SearchColumn kSearch[] = {{"ConsumeMaster.KHConsumeSN", true},
                                    {"XFRH", true},
                                    {"XFSPH", true},
                                    {"ConsumeMaster.CardID", true},
                                    {"CustomerName", true},
                                    {"XYKH", false},
                                    {"YSRID", true},
                                    {"UserID", true},
                                    {"JZR_ID", true}};

// The left join keeps bills with no matching customer, whose CustomerName is then null. SJJE is
// the SQL that received::consumptionSql builds over each bill's KHConsumeSN.
const QString kBillColumns =
    QStringLiteral(
        "select ConsumeMaster.KHConsumeSN as KHConsumeSN,JZBZ,ConsumeTime,JZSJ,XFRH,XFSPH,SJXFCJE,XFZL,RealCash,HYKJE,"
        "ConsumeMaster.CardID as CardID,CustomerName,CurrJF,ZPJE,DJQJE,XYKJE,XYKH,ZLJE,FPBZ,YSRID,"
        "ConsumeMaster.UserID as UserID,JZR_ID,JJBBZ,RealFeeTotal,") +
    received::consumptionSql(QStringLiteral("ConsumeMaster.KHConsumeSN")) +
    QStringLiteral(" as SJJE from ConsumeMaster left join CustomerInfo on "
                   "ConsumeMaster.ConCustID=CustomerInfo.CustID");

// The filter lines, once per half of the union: each half binds its own names.
void addFilters(QStringList &sql, Params &params, const BillFilter &f, const QString &half) {
    // No text filter is added when the text is empty or field is outside the nine entries.
    // Case-insensitive columns go through prefixFilter and XYKH through likeFilter. Each returns
    // its SQL and the parameters it binds, and those parameters are appended.
    if (!f.text.isEmpty() && f.field >= 0 && f.field < int(std::size(kSearch))) {
        const SearchColumn &c = kSearch[f.field];
        const QString column = QString::fromLatin1(c.column);
        // Half "a" gives the name :sa, and half "b" gives :sb.
        const QString name = QStringLiteral(":s") + half;
        const SqlFilter filter = c.ci ? prefixFilter(column, name, f.text) : likeFilter(column, name, f.text);
        sql << QStringLiteral(" and ") + filter.sql;
        params.insert(params.end(), filter.params.begin(), filter.params.end());
    }
    if (const QString states = stateCondition(QStringLiteral("JZBZ"), f.states); !states.isEmpty())
        sql << states;
    // An invoice value of 1 keeps only bills with FPBZ=1, and 2 keeps only FPBZ=0. Any other value
    // filters nothing. handover works the same way on JJBBZ.
    if (f.invoice == 1)
        sql << QStringLiteral(" and FPBZ=1");
    else if (f.invoice == 2)
        sql << QStringLiteral(" and FPBZ=0");
    if (f.handover == 1)
        sql << QStringLiteral(" and JJBBZ=1");
    else if (f.handover == 2)
        sql << QStringLiteral(" and JJBBZ=0");
}
} // namespace

ReportQuery billsQuery(const BillFilter &f) {
    QStringList sql;
    // The range runs from the start of f.from up to the start of the day after f.to, so both end
    // days are included whole. Both halves bind the same :d1 and :d2.
    Params params{{kDay, cardqueries::dayStart(f.from)}, {kNextDay, cardqueries::dayAfter(f.to)}};
    // Open bills are chosen by opening time, and settled ones (states 1 to 8) by settling time
    // JZSJ.
    sql << kBillColumns + QStringLiteral(" where IsCanceled=0 and JZBZ=0 and ConsumeTime>=:d1 and ConsumeTime<:d2");
    addFilters(sql, params, f, QStringLiteral("a"));
    sql << QStringLiteral("union all ") + kBillColumns +
               QStringLiteral(" where IsCanceled=0 and JZBZ>0 and JZBZ<9 and JZSJ>=:d1 and JZSJ<:d2");
    addFilters(sql, params, f, QStringLiteral("b"));
    ReportQuery q{sql.join(QLatin1Char('\n')), {}, params};
    q.keys = {{QStringLiteral("KHConsumeSN")}}; // the halves are bills of different states
    q.computed = {QStringLiteral("JZBZMC"), QStringLiteral("CZSJ2"), QStringLiteral("FPMC"), QStringLiteral("JJBMC")};
    q.complete = [](RowSet &rs) {
        const int jzbz = rs.column(QStringLiteral("JZBZ")), jzsj = rs.column(QStringLiteral("JZSJ")),
                  opened = rs.column(QStringLiteral("ConsumeTime")), fpbz = rs.column(QStringLiteral("FPBZ")),
                  jjbbz = rs.column(QStringLiteral("JJBBZ"));
        addColumn(rs, QStringLiteral("JZBZMC"),
                  [&](const QVector<QVariant> &row) -> QVariant { return stateText(row[jzbz].toInt()); });
        addColumn(rs, QStringLiteral("CZSJ2"), [&](const QVector<QVariant> &row) -> QVariant {
            // States 1 to 4 show the settling time. Every other state, open bills and states 5 to
            // 8 included, shows the opening time.
            const int s = row[jzbz].toInt();
            return s >= 1 && s <= 4 ? row[jzsj] : row[opened];
        });
        addColumn(rs, QStringLiteral("FPMC"), [&](const QVector<QVariant> &row) -> QVariant {
            // Any non-zero FPBZ reads as yes, and below, any non-zero JJBBZ reads as handed over.
            return row[fpbz].toInt() != 0 ? QStringLiteral("是") : QStringLiteral("否");
        });
        addColumn(rs, QStringLiteral("JJBMC"), [&](const QVector<QVariant> &row) -> QVariant {
            return row[jjbbz].toInt() != 0 ? QStringLiteral("已交班") : QStringLiteral("未交班");
        });
    };
    return q;
}

QVector<GridColumn> billColumns() {
    const auto rate = [](const RowSet &rs, int r) {
        // The discount cell is drawn from the row's XFZL through received::rateText rather than
        // shown as the raw number.
        return received::rateText(rs.value(r, QStringLiteral("XFZL")).toDouble(), 100, 0);
    };
    return {
        {QStringLiteral("账单号"), QStringLiteral("KHConsumeSN")},
        {QStringLiteral("结账状态"), QStringLiteral("JZBZMC")},
        {QStringLiteral("操作时间"), QStringLiteral("CZSJ2")},
        {QStringLiteral("房间编号"), QStringLiteral("XFRH")},
        {QStringLiteral("手牌号"), QStringLiteral("XFSPH")},
        {QStringLiteral("实际金额"), QStringLiteral("SJJE"), GridColumn::Money, true},
        {QStringLiteral("折扣(%)"), QStringLiteral("XFZL"), GridColumn::Number, false, rate},
        {QStringLiteral("折后金额"), QStringLiteral("SJXFCJE"), GridColumn::Money, true},
        {QStringLiteral("现金支付"), QStringLiteral("RealCash"), GridColumn::Money, true},
        {QStringLiteral("会员卡支付"), QStringLiteral("HYKJE"), GridColumn::Money, true},
        {QStringLiteral("会员卡号"), QStringLiteral("CardID")},
        {QStringLiteral("会员姓名"), QStringLiteral("CustomerName")},
        {QStringLiteral("当前积分"), QStringLiteral("CurrJF"), GridColumn::Integer, true},
        {QStringLiteral("支票支付"), QStringLiteral("ZPJE"), GridColumn::Money, true},
        {QStringLiteral("代金券支付"), QStringLiteral("DJQJE"), GridColumn::Money, true},
        {QStringLiteral("信用卡支付"), QStringLiteral("XYKJE"), GridColumn::Money, true},
        {QStringLiteral("信用卡号"), QStringLiteral("XYKH")},
        {QStringLiteral("找零金额"), QStringLiteral("ZLJE"), GridColumn::Money, true},
        {QStringLiteral("开具发票"), QStringLiteral("FPMC")},
        {QStringLiteral("验证人"), QStringLiteral("YSRID")},
        {QStringLiteral("开单操作员"), QStringLiteral("UserID")},
        {QStringLiteral("结账操作员"), QStringLiteral("JZR_ID")},
        {QStringLiteral("交接班标志"), QStringLiteral("JJBMC")},
    };
}

RowSet bills(Database &db, const BillFilter &f) {
    return reportquery::all(db, billsQuery(f));
}

RowSet billLines(Database &db, const QString &bill) {
    // An empty bill gives a query that matches no rows but still has the full column list, XMMC
    // included, so a grid can show its headings.
    if (bill.isEmpty())
        return db.query(QStringLiteral("select ID,KHConsumeSN,ConItemName,Unit,Price,Num,Cost,Rebate,RealPay,SM1,"
                                       "ItemFlag,PrintFlg,ConItemName as XMMC from ConsumeDetail where 1=0"));
    // Reads the lines of every bill settled under the given one (JZDH equal to it), ordered by
    // bill and then by line ID.
    RowSet rs = reportrows::query(
        db,
        QStringLiteral("select ConsumeDetail.ID as ID,ConsumeDetail.KHConsumeSN as KHConsumeSN,ConItemName,Unit,Price,"
                       "Num,Cost,Rebate,RealPay,SM1,ItemFlag,PrintFlg from ConsumeDetail inner join ConsumeMaster on "
                       "ConsumeDetail.KHConsumeSN=ConsumeMaster.KHConsumeSN where ConsumeMaster.JZDH=:bill order by "
                       "ConsumeDetail.KHConsumeSN,ConsumeDetail.ID"),
        {{QStringLiteral(":bill"), bill}}, 1);
    const int name = rs.column(QStringLiteral("ConItemName")), rebate = rs.column(QStringLiteral("Rebate")),
              flag = rs.column(QStringLiteral("ItemFlag"));
    // The shown name comes from consumption::itemText with the line's name, Rebate and ItemFlag.
    addColumn(rs, QStringLiteral("XMMC"), [&](const QVector<QVariant> &row) -> QVariant {
        return consumption::itemText(row[name].toString(), row[rebate].toInt(), row[flag].toInt());
    });
    return rs;
}

QStringList reprintLines(Database &db, const QString &bill) {
    const RowSet lines = billLines(db, bill);
    // With no lines the head is never read, and the result is empty.
    if (lines.isEmpty())
        return {};
    const RowSet head = db.query(QStringLiteral("select XFSPH,XFRH,ConsumeTime from ConsumeMaster where "
                                                "KHConsumeSN=:bill"),
                                 {{QStringLiteral(":bill"), bill}});
    QStringList out;
    // Unlike orderTicketLines, table and room each take a line of their own, and no type names
    // follow them.
    out << QStringLiteral("餐桌号:") + head.value(0, QStringLiteral("XFSPH")).toString()
        << QStringLiteral("房间号:") + head.value(0, QStringLiteral("XFRH")).toString()
        << QStringLiteral("开单时间:") + head.value(0, QStringLiteral("ConsumeTime")).toString()
        << QStringLiteral("单据号:") + bill << receipt::kRule << receipt::kItemHeading;
    Money total;
    // The total is the sum of the lines' RealPay as read, not a stored bill total.
    for (int i = 0; i < lines.size(); ++i) {
        const Money amount = lines.money(i, QStringLiteral("RealPay"));
        total += amount;
        out << receipt::itemLines(lines.value(i, QStringLiteral("XMMC")).toString(),
                                  lines.money(i, QStringLiteral("Price")),
                                  lines.value(i, QStringLiteral("Num")).toLongLong(), amount);
    }
    // The closing text follows after one empty line.
    out << receipt::kRule << QStringLiteral("本次消费金额:") + total.toString() << QString();
    return out;
}

} // namespace billreports
