/*
 * Builds the commission reports from bill lines. A settling bill is joined to each bill settled
 * under it, and then to that bill's detail lines. linesQuery turns a LineFilter into SQL text with
 * named parameters, adding optional conditions through addPrefix. It also attaches sort keys,
 * computed column names, the received-share split and a callback that adds the text columns once
 * the rows are read. lines runs that query in full, while perAttendant and perDay each build and
 * run one grouped statement directly.
 */
#include "reports/commission.h"

#include "frontdesk/consumption.h"
#include "frontdesk/received.h"
#include "reports/billreports.h"
#include "reports/cardqueries.h"
#include "reports/reportrows.h"

namespace commission {
namespace {

// Appends a column computed from each row's values; the columns fn reads are looked up once.
template <typename Fn> void addColumn(RowSet &rs, const QString &name, Fn fn) {
    // Each call adds one name to the columns and one value to the end of every row, so any index
    // looked up before the call still points at the same value afterwards.
    rs.columns << name;
    for (QVector<QVariant> &row : rs.rows)
        row.push_back(fn(row));
}

// Alias a is the settling bill and b is each bill whose JZDH names a. The detail lines come from
// b, while the time, state and operator come from a.
const QString kGroupLines =
    QStringLiteral(" from (ConsumeMaster a inner join ConsumeMaster b on a.KHConsumeSN=b.JZDH) inner join "
                   "ConsumeDetail on ConsumeDetail.KHConsumeSN=b.KHConsumeSN");

// This only appends " and …" and the filter's parameters, so the statement must already have its
// where clause.
void addPrefix(QStringList &sql, Params &params, const SqlFilter &f) {
    sql << QStringLiteral(" and ") + f.sql;
    params.insert(params.end(), f.params.begin(), f.params.end());
}

} // namespace

QString methodText(int itemtcb) {
    switch (itemtcb) {
    case 0:
        return QStringLiteral("不提成");
    case 1:
        return QStringLiteral("按金额比");
    case 2:
        return QStringLiteral("按数量");
    default:
        return {};
    }
}

ReportQuery linesQuery(const LineFilter &f) {
    QStringList sql{QStringLiteral("select a.KHConsumeSN as KHConsumeSN,a.ConsumeTime as ConsumeTime,ConItemName,"
                                   "Rebate,Price,Num,Cost,RealPay,XFFWBH,tcje,itemtcb,a.UserID as userid,ItemFlag,"
                                   "a.JZBZ as JZBZ,a.XFZL as XFZL,ConsumeDetail.ID as LineID,a.SJXFCJE as GroupPaid,"
                                   "b.KHConsumeSN as LineBill") +
                        kGroupLines,
                    QStringLiteral(" where a.IsCanceled=0 and XFFWBH<>'' and (a.ConsumeTime>=:d1 and "
                                   "a.ConsumeTime<=:d2)")};
    Params params{{QStringLiteral(":d1"), cardqueries::dayStart(f.from)},
                  {QStringLiteral(":d2"), cardqueries::dayAfter(f.to)}};
    // Each optional condition is added only when its field is non-empty, so an empty LineFilter
    // field leaves that column unrestricted.
    if (!f.item.isEmpty())
        addPrefix(sql, params, likeFilter(QStringLiteral("ConItemName"), QStringLiteral(":xm"), f.item));
    if (!f.operatorId.isEmpty())
        addPrefix(sql, params, prefixFilter(QStringLiteral("a.UserID"), QStringLiteral(":czy"), f.operatorId));
    if (!f.bill.isEmpty())
        addPrefix(sql, params, prefixFilter(QStringLiteral("a.KHConsumeSN"), QStringLiteral(":dh"), f.bill));
    // The state condition is appended exactly as returned, and an empty result adds nothing.
    if (const QString states = billreports::stateCondition(QStringLiteral("a.JZBZ"), f.states); !states.isEmpty())
        sql << states;
    if (!f.attendant.isEmpty())
        addPrefix(sql, params, likeFilter(QStringLiteral("XFFWBH"), QStringLiteral(":fw"), f.attendant));
    // Method 0 keeps itemtcb 1 and method 1 keeps itemtcb 2. Any other value, not only the default
    // 2, adds no condition.
    if (f.method == 0)
        sql << QStringLiteral(" and itemtcb=1");
    else if (f.method == 1)
        sql << QStringLiteral(" and itemtcb=2");
    // As the bills were opened: the index on the opening time gives that order, so the first page
    // of a long period needs no sort of every line.
    ReportQuery q{sql.join(QLatin1Char('\n')), {}, params};
    // After the opening time, the bill, settling bill and line ID break ties, so lines with equal
    // times still come in one fixed order from page to page.
    q.keys = {{QStringLiteral("ConsumeTime")},
              {QStringLiteral("KHConsumeSN")},
              {QStringLiteral("LineBill")},
              {QStringLiteral("LineID")}};
    q.computed = {QStringLiteral("SSJE"), QStringLiteral("XMMC"), QStringLiteral("ZL"), QStringLiteral("TCFS"),
                  QStringLiteral("JZBZMC")};
    // Only the lines with an attendant are listed: the others of their groups are read for the split.
    q.shares = billreports::receivedShares(false);
    q.complete = [](RowSet &rs) {
        // All indexes are resolved once, before the first addColumn, and the lambdas below capture
        // them by reference.
        const int name = rs.column(QStringLiteral("ConItemName")), rebate = rs.column(QStringLiteral("Rebate")),
                  flag = rs.column(QStringLiteral("ItemFlag")), xfzl = rs.column(QStringLiteral("XFZL")),
                  tcb = rs.column(QStringLiteral("itemtcb")), jzbz = rs.column(QStringLiteral("JZBZ"));
        addColumn(rs, QStringLiteral("XMMC"), [&](const QVector<QVariant> &row) -> QVariant {
            return consumption::itemText(row[name].toString(), row[rebate].toInt(), row[flag].toInt());
        });
        addColumn(rs, QStringLiteral("ZL"), [&](const QVector<QVariant> &row) -> QVariant {
            return received::rateText(row[xfzl].toDouble(), row[rebate].toInt());
        });
        addColumn(rs, QStringLiteral("TCFS"),
                  [&](const QVector<QVariant> &row) -> QVariant { return methodText(row[tcb].toInt()); });
        addColumn(rs, QStringLiteral("JZBZMC"),
                  [&](const QVector<QVariant> &row) -> QVariant { return billreports::stateText(row[jzbz].toInt()); });
    };
    return q;
}

QVector<GridColumn> lineColumns() {
    return billreports::itemLineColumns(
        QStringLiteral("XMMC"), QStringLiteral("JZBZMC"),
        {{QStringLiteral("服务员编号"), QStringLiteral("XFFWBH")},
         {QStringLiteral("提成方式"), QStringLiteral("TCFS")},
         {QStringLiteral("提成金额"), QStringLiteral("tcje"), GridColumn::Money, true}});
}

// This reads every row of linesQuery at once, with the same shares and completion a paged read
// gets.
RowSet lines(Database &db, const LineFilter &f) {
    return reportquery::all(db, linesQuery(f));
}

RowSet perAttendant(Database &db, const QDate &from, const QDate &to, const QString &attendant) {
    // The settling bills of the period lead (cross join keeps the embedded engine's joins in the
    // written order): left to itself it walks every line ever ordered through the attendant
    // index, to spare the sort of the grouping.
    QStringList sql{QStringLiteral("select XFFWBH,coalesce(fwy,'') as fwy,sum(RealPay) as je1,sum(tcje) as tcje from "
                                   "ConsumeMaster a cross join ConsumeMaster b cross join ConsumeDetail left join "
                                   "fwyxx on ConsumeDetail.XFFWBH=fwyxx.fwbh"),
                    QStringLiteral(" where a.KHConsumeSN=b.JZDH and ConsumeDetail.KHConsumeSN=b.KHConsumeSN and "
                                   "XFFWBH<>'' and a.JZBZ>0 and a.IsCanceled=0 and a.ConsumeTime>=:d1 and "
                                   "a.ConsumeTime<:d2")};
    Params params{{QStringLiteral(":d1"), cardqueries::dayStart(from)},
                  {QStringLiteral(":d2"), cardqueries::dayAfter(to)}};
    if (!attendant.isEmpty())
        addPrefix(sql, params, likeFilter(QStringLiteral("XFFWBH"), QStringLiteral(":fw"), attendant));
    // Grouping also by the name means an attendant number without a fwyxx row gives one row named
    // ''. A number with two differently named fwyxx rows gives one row per name.
    sql << QStringLiteral(" group by XFFWBH,coalesce(fwy,'') order by XFFWBH");
    return db.query(sql.join(QLatin1Char('\n')), params);
}

RowSet perDay(Database &db, const QDate &from, const QDate &to, const QString &attendant) {
    // sj1 is the first ten characters of the settling bill's stored time, so the grouping follows
    // the text and not a parsed date.
    QStringList sql{QStringLiteral("select substr(a.ConsumeTime,1,10) as sj1,sum(RealPay) as je1,sum(tcje) as tcje") +
                        kGroupLines,
                    QStringLiteral(" where XFFWBH<>'' and a.JZBZ>0 and a.IsCanceled=0 and a.ConsumeTime>=:d1 and "
                                   "a.ConsumeTime<=:d2")};
    Params params{{QStringLiteral(":d1"), cardqueries::dayStart(from)},
                  {QStringLiteral(":d2"), cardqueries::dayAfter(to)}};
    // Unlike the other filters, this is an exact match on the trimmed number, and a blank or
    // whitespace-only attendant adds no condition.
    const QString number = attendant.trimmed();
    if (!number.isEmpty()) {
        sql << QStringLiteral(" and XFFWBH=:fw");
        params.emplace_back(QStringLiteral(":fw"), number);
    }
    // The grouping and the ordering use the same substring, so each day appears once, in text
    // order.
    sql << QStringLiteral(" group by substr(a.ConsumeTime,1,10) order by substr(a.ConsumeTime,1,10)");
    return db.query(sql.join(QLatin1Char('\n')), params);
}

} // namespace commission
