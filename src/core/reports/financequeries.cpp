// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/financequeries.h"
#include "frontdesk/received.h"
#include "reports/billreports.h"
#include "reports/cardqueries.h"
#include "reports/daysummary.h"

#include "reports/reportrows.h"

#include <QStringList>

namespace financequeries {
namespace {
void addFilter(QStringList &lines, Params &params, const SqlFilter &f) {
    lines << QStringLiteral(" and ") + f.sql;
    params.insert(params.end(), f.params.begin(), f.params.end());
}
} // namespace

QString settleText(int jzbz) {
    return billreports::stateText(jzbz);
}

namespace {
// Adds ItemText, ZL and StateText to every row (the columns looked up once, not per row: an export
// runs this over every line of the report). SSJE, the line's share, is there already.
void completeDetail(RowSet &rs) {
    const int item = rs.column(QStringLiteral("ConItemName"));
    const int rebateAt = rs.column(QStringLiteral("Rebate"));
    const int rateAt = rs.column(QStringLiteral("XFZL"));
    const int flagAt = rs.column(QStringLiteral("ItemFlag"));
    const int stateAt = rs.column(QStringLiteral("JZBZ"));
    rs.columns << QStringLiteral("ItemText") << QStringLiteral("ZL") << QStringLiteral("StateText");
    for (QVector<QVariant> &row : rs.rows) {
        const int rebate = row[rebateAt].toInt();
        QString name = row[item].toString();
        if (rebate == 0)
            name += QStringLiteral("(赠)");
        if (row[flagAt].toInt() == 1)
            name += QStringLiteral("(退)");
        const QString state = settleText(row[stateAt].toInt());
        row << name << received::rateText(row[rateAt].toDouble(), rebate) << state;
    }
}
} // namespace

namespace {
// The detail of bills opened from `lo` to `hi`, both included (stored opening texts).
ReportQuery detailBetween(const DetailFilter &f, const QString &lo, const QString &hi) {
    QStringList lines{QStringLiteral(
        "select a.KHConsumeSN as KHConsumeSN,a.ConsumeTime as ConsumeTime,ConItemName,Rebate,Price,Num,Cost,RealPay,"
        "a.UserID as userid,ItemFlag,a.JZBZ as JZBZ,a.XFZL as XFZL,ConsumeDetail.ID as LineID,a.SJXFCJE as GroupPaid,"
        "b.KHConsumeSN as LineBill "
        "from (ConsumeMaster a inner join ConsumeMaster b "
        "on a.KHConsumeSN=b.JZDH) inner join ConsumeDetail on ConsumeDetail.KHConsumeSN=b.KHConsumeSN "
        "where a.IsCanceled=0")};
    Params params;
    lines << QStringLiteral(" and (a.ConsumeTime >= :d1 and a.ConsumeTime <= :d2)");
    params.emplace_back(QStringLiteral(":d1"), lo);
    params.emplace_back(QStringLiteral(":d2"), hi);
    if (!f.item.isEmpty())
        addFilter(lines, params, likeFilter(QStringLiteral("ConItemName"), QStringLiteral(":xm"), f.item));
    if (!f.staff.isEmpty())
        addFilter(lines, params, prefixFilter(QStringLiteral("a.UserID"), QStringLiteral(":yg"), f.staff));
    if (!f.billNo.isEmpty())
        addFilter(lines, params, prefixFilter(QStringLiteral("a.KHConsumeSN"), QStringLiteral(":dh"), f.billNo));
    if (const QString states = billreports::stateCondition(QStringLiteral("a.JZBZ"), f.states); !states.isEmpty())
        lines << states;
    ReportQuery q{lines.join(QLatin1Char('\n')), {}, params};
    // As the bills were opened (the opening time is within the range, never NULL here).
    q.keys = {{QStringLiteral("ConsumeTime")},
              {QStringLiteral("KHConsumeSN")},
              {QStringLiteral("LineBill")},
              {QStringLiteral("LineID")}};
    q.computed = {QStringLiteral("SSJE"), QStringLiteral("ItemText"), QStringLiteral("ZL"),
                  QStringLiteral("StateText")};
    // The item is the only condition on the lines themselves: without it every line of a group is
    // listed with it.
    q.shares = billreports::receivedShares(f.item.isEmpty());
    q.complete = [](RowSet &rs) { completeDetail(rs); };
    return q;
}

// The count and sums of the detail from the day summaries: the whole days from..to, then the bills
// opened exactly at midnight after the to-day, which the report's inclusive end takes in. The
// summaries know the operator and the state, not the item or the bill number.
std::optional<reportquery::Summary> keptSummary(Database &db, const DetailFilter &f, const QStringList &fields) {
    static const QHash<QString, QString> kept{{QStringLiteral("Num"), QStringLiteral("Num")},
                                              {QStringLiteral("Cost"), QStringLiteral("Cost")},
                                              {QStringLiteral("SSJE"), QStringLiteral("Paid")}};
    QStringList parts{QStringLiteral("coalesce(sum(LineCnt),0)")};
    for (const QString &field : fields) {
        const QString column = kept.value(field);
        if (column.isEmpty())
            return std::nullopt;
        parts << QStringLiteral("coalesce(sum(%1),0)").arg(column); // our own column names
    }
    daysummary::refresh(db, f.from, f.to);
    QStringList lines{QStringLiteral("select ") + parts.join(QLatin1Char(',')) +
                      QStringLiteral(" from RptLineDay where Day >= :a and Day <= :b")};
    Params params{{QStringLiteral(":a"), daysummary::dayKey(f.from)}, {QStringLiteral(":b"), daysummary::dayKey(f.to)}};
    if (!f.staff.isEmpty())
        addFilter(lines, params, prefixFilter(QStringLiteral("UserID"), QStringLiteral(":yg"), f.staff));
    if (const QString states = billreports::stateCondition(QStringLiteral("JZBZ"), f.states); !states.isEmpty())
        lines << states;
    const QVector<QVariant> sums = db.query(lines.join(QLatin1Char('\n')), params).rows.value(0);
    const QString edge = cardqueries::dayAfter(f.to);
    const reportquery::Summary atMidnight = reportquery::summarize(db, detailBetween(f, edge, edge), fields);
    reportquery::Summary out;
    out.rows = static_cast<int>(sums.value(0).toLongLong()) + atMidnight.rows;
    for (int i = 0; i < fields.size(); ++i)
        out.totals.insert(fields[i], QVariant::fromValue<qint64>(sums.value(i + 1).toLongLong() +
                                                                 atMidnight.totals.value(fields[i]).toLongLong()));
    return out;
}
} // namespace

ReportQuery detailQuery(const DetailFilter &f) {
    // Both ends included: a bill opened at midnight after the to-day is in the report.
    ReportQuery q = detailBetween(f, cardqueries::dayStart(f.from), cardqueries::dayAfter(f.to));
    if (f.item.isEmpty() && f.billNo.isEmpty() && f.from.isValid() && f.to.isValid() && f.from <= f.to)
        q.summary = [f](Database &db, const QStringList &fields) { return keptSummary(db, f, fields); };
    return q;
}

QVector<GridColumn> detailColumns() {
    return billreports::itemLineColumns(QStringLiteral("ItemText"), QStringLiteral("StateText"));
}

RowSet detail(Database &db, const DetailFilter &f) {
    return reportquery::all(db, detailQuery(f));
}

RowSet takings(Database &db, const QDate &from, const QDate &to, const QString &settler) {
    QStringList lines{QStringLiteral(
        "select substr(JZSJ,1,10) as sj1,sum(SJXFCJE) as je1,sum(RealCash+ZLJE) as xj1,sum(ZPJE) as zp1,"
        "sum(DJQJE) as djq1,sum(HYKJE) as hyk1,sum(XYKJE) as xyk1 from ConsumeMaster where IsCanceled=0 and JZBZ=1")};
    Params params;
    lines << QStringLiteral(" and JZSJ >= :d3 and JZSJ <= :d4");
    params.emplace_back(QStringLiteral(":d3"), cardqueries::dayStart(from));
    params.emplace_back(QStringLiteral(":d4"), cardqueries::dayAfter(to));
    if (!settler.isEmpty())
        addFilter(lines, params, prefixFilter(QStringLiteral("JZR_ID"), QStringLiteral(":czy"), settler));
    lines << QStringLiteral(" group by substr(JZSJ,1,10) order by substr(JZSJ,1,10)");
    return db.query(lines.join(QLatin1Char('\n')), params);
}

} // namespace financequeries
