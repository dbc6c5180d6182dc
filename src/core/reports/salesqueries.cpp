// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/salesqueries.h"

#include "reports/billreports.h"
#include "reports/cardqueries.h"
#include "reports/daysummary.h"

#include "app/clock.h"

#include <algorithm>

namespace salesqueries {
namespace {

// A statement held as lines, base first, each condition on its own line.
class Sql {
public:
    explicit Sql(const QString &base) { m_lines << base; }
    void add(const QString &line) { m_lines << line; }
    void add(const QString &line, const QString &name, const QVariant &value) {
        m_lines << line;
        m_params.emplace_back(name, value);
    }
    // " and <prefix filter>" on a case-insensitive column (through its index) or, with nocase
    // false, on a plain text column by LIKE alone.
    void prefix(const QString &column, const QString &name, const QString &text, bool nocase = true) {
        const SqlFilter f = nocase ? prefixFilter(column, name, text) : likeFilter(column, name, text);
        m_lines << QStringLiteral(" and ") + f.sql;
        m_params.insert(m_params.end(), f.params.begin(), f.params.end());
    }
    // A prefix condition added even when the text is empty: then it still keeps out rows whose
    // column is null (an outer join that found nothing), as `like '%'` does.
    void alwaysPrefix(const QString &column, const QString &name, const QString &text, bool nocase = true) {
        if (text.isEmpty())
            m_lines << QStringLiteral(" and %1 is not null").arg(column);
        else
            prefix(column, name, text, nocase);
    }
    RowSet run(Database &db) const { return db.query(m_lines.join(QLatin1Char('\n')), m_params); }
    // The statement so far, to be paged or streamed in the order of the keys.
    ReportQuery query(QVector<ReportQuery::Key> keys) const {
        ReportQuery q{m_lines.join(QLatin1Char('\n')), {}, m_params};
        q.keys = std::move(keys);
        return q;
    }

private:
    QStringList m_lines;
    Params m_params;
};

QString day(const QDate &d) {
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

QString settleText(int jzbz) {
    // The list leaves a state it does not know blank, where the other reports say "未知状态".
    return jzbz >= 0 && jzbz <= 4 ? billreports::stateText(jzbz) : QString();
}

// A blank card number counts only after trimming, so an id of spaces with state 1 also shows as
// the walk-in text, while a blank id in any other state stays blank.
QString salesCardText(const QString &cardId, int jzbz) {
    if (cardId == QStringLiteral("现金消费") || (cardId.trimmed().isEmpty() && jzbz == 1))
        return QStringLiteral("散客消费");
    return cardId;
}

// The card and state columns show text computed from the row, so a row set fed to this grid must
// select both CardID and JZBZ under those exact names.
QVector<GridColumn> salesColumns() {
    return {
        {QStringLiteral("员工工号"), QStringLiteral("userid")},
        {QStringLiteral("账单号"), QStringLiteral("JZDH")},
        {QStringLiteral("消费时间"), QStringLiteral("ConsumeTime")},
        {QStringLiteral("会员卡号"), QStringLiteral("CardID"), GridColumn::Text, false,
         [](const RowSet &rs, int r) {
             // The card cell reads JZBZ as well, so the walk-in text depends on the settle state
             // of the same row.
             return salesqueries::salesCardText(rs.value(r, QStringLiteral("CardID")).toString(),
                                                rs.value(r, QStringLiteral("JZBZ")).toInt());
         }},
        {QStringLiteral("会员姓名"), QStringLiteral("CustomerName")},
        {QStringLiteral("会员卡类型"), QStringLiteral("TypeName")},
        {QStringLiteral("实际消费金额"), QStringLiteral("SJXFCJE"), GridColumn::Money, true},
        {QStringLiteral("结账状态"), QStringLiteral("JZBZ"), GridColumn::Text, false,
         [](const RowSet &rs, int r) { return salesqueries::settleText(rs.value(r, QStringLiteral("JZBZ")).toInt()); }},
    };
}

// The keys name the select's aliases, ConsumeTime and KHConsumeSN. KHConsumeSN is selected though
// no grid column shows it, because it is the unique last key that keeps pages from skipping or
// repeating bills.
ReportQuery salesBillsQuery(const SalesFilter &f) {
    Sql sql(QStringLiteral(
        "select m.KHConsumeSN as KHConsumeSN,m.UserID as userid,m.JZDH as JZDH,m.ConsumeTime as ConsumeTime,"
        "m.CardID as CardID,c.CustomerName as CustomerName,klx.TypeName as TypeName,m.SJXFCJE as SJXFCJE,"
        "m.JZBZ as JZBZ from (ConsumeMaster m left join CustomerInfo c on m.ConCustID=c.CustID) left outer join "
        "(select CardID,TypeName from CardInfo inner join RebateInfo on CardInfo.CardType=RebateInfo.CardType) klx "
        "on m.CardID=klx.CardID where m.IsCanceled=0 and m.JZBZ<>9"));
    // The start is exclusive: a bill opened exactly at midnight of the from-day is not listed.
    sql.add(QStringLiteral(" and m.ConsumeTime > :d1"), QStringLiteral(":d1"), cardqueries::dayStart(f.from));
    // The end is exclusive at the midnight after the to-day, so every bill opened on the to-day
    // itself is listed.
    sql.add(QStringLiteral(" and m.ConsumeTime < :d2"), QStringLiteral(":d2"), cardqueries::dayAfter(f.to));
    // Each filter is added only when its text is given, so an empty filter leaves every bill in
    // and binds no parameter.
    if (!f.cardId.isEmpty())
        sql.prefix(QStringLiteral("m.CardID"), QStringLiteral(":kh"), f.cardId);
    if (!f.name.isEmpty())
        sql.prefix(QStringLiteral("c.CustomerName"), QStringLiteral(":xm"), f.name);
    if (!f.cardType.isEmpty())
        sql.prefix(QStringLiteral("klx.TypeName"), QStringLiteral(":lx"), f.cardType);
    if (!f.staff.isEmpty())
        sql.prefix(QStringLiteral("m.UserID"), QStringLiteral(":yg"), f.staff);
    // The opening time is within the range, never NULL here.
    return sql.query({{QStringLiteral("ConsumeTime"), true}, {QStringLiteral("KHConsumeSN"), true}});
}

// Reads the whole result at once in the keys' order, newest bill first; for long ranges the query
// itself can be paged instead.
RowSet salesBills(Database &db, const SalesFilter &f) {
    return reportquery::all(db, salesBillsQuery(f));
}

RowSet itemSales(Database &db, const QString &staff, const QDate &from, const QDate &to) {
    // Whole days from..to: summed from the kept day totals, brought up to date first.
    daysummary::refresh(db, from, to);
    Sql sql(QStringLiteral("select ConItemName,sum(Num) as sl1,sum(RealPay) as je1 from RptItemDay where 1=1"));
    // With no staff given this still drops day rows whose UserID is null, so the result matches a
    // filter of like '%'.
    sql.alwaysPrefix(QStringLiteral("UserID"), QStringLiteral(":yg"), staff);
    // Both day ends are inclusive, compared through the same dayKey form the kept totals are
    // stored under.
    sql.add(QStringLiteral(" and Day >= :d1"), QStringLiteral(":d1"), daysummary::dayKey(from));
    sql.add(QStringLiteral(" and Day <= :d2"), QStringLiteral(":d2"), daysummary::dayKey(to));
    // Grouping by item name alone merges every staff member and day in the range into one row per
    // item.
    sql.add(QStringLiteral(" group by ConItemName order by ConItemName"));
    return sql.run(db);
}

// Builds chart bars ranked by quantity sold; ties go to the higher amount, then to the name in
// ascending order, so equal items always come out in the same order.
QVector<ChartBar> chartBars(const RowSet &items, int top) {
    struct Item {
        QString name;
        qint64 quantity, amount;
    };
    QVector<Item> sold;
    const int name = items.column(QStringLiteral("ConItemName")), quantity = items.column(QStringLiteral("sl1")),
              amount = items.column(QStringLiteral("je1"));
    for (const auto &row : items.rows)
        sold.append({row.value(name).toString(), row.value(quantity).toLongLong(), row.value(amount).toLongLong()});
    std::stable_sort(sold.begin(), sold.end(), [](const Item &a, const Item &b) {
        if (a.quantity != b.quantity)
            return a.quantity > b.quantity;
        if (a.amount != b.amount)
            return a.amount > b.amount;
        return a.name < b.name;
    });
    QVector<ChartBar> bars;
    // A negative top shows no bars, and the "其他" bar then sums everything. For example, 12 items
    // with top 10 give 10 bars plus one "其他" bar holding the last 2 items' quantities; 8 items
    // with top 10 give 8 bars and no rest.
    const int shown = sold.size() > top ? std::max(top, 0) : static_cast<int>(sold.size());
    for (int i = 0; i < shown; ++i)
        bars.append({sold[i].name, sold[i].quantity});
    if (shown < sold.size()) {
        qint64 rest = 0;
        for (int i = shown; i < sold.size(); ++i)
            rest += sold[i].quantity;
        bars.append({QStringLiteral("其他"), rest});
    }
    return bars;
}

RowSet itemStock(Database &db, bool byShortName, const QString &text) {
    // The outer join keeps items that have no ItemDepot row; their stock columns come back null.
    Sql sql(QStringLiteral("select ConsumeItemInfo.ConsumeItemID as ConsumeItemID,Description,TM,Unit,itemLJSL,itemSL "
                           "from ConsumeItemInfo left outer join ItemDepot on "
                           "ConsumeItemInfo.ConsumeItemID=ItemDepot.itemid where 1=1"));
    // The chosen column, TM or Description, is filtered even when the text is empty; what that
    // then matches is up to prefixFilter.
    sql.prefix(byShortName ? QStringLiteral("TM") : QStringLiteral("Description"), QStringLiteral(":v"), text);
    sql.add(QStringLiteral(" order by ConsumeItemInfo.ConsumeItemID"));
    return sql.run(db);
}

RowSet giftStock(Database &db, const QString &text) {
    // YDH is derived in the statement as THLJSL minus DefItemSL, one value per gift row.
    Sql sql(QStringLiteral("select ID,ItemName,THLJSL,THLJSL-DefItemSL as YDH,DefItemSL from ZKSP where 1=1"));
    sql.prefix(QStringLiteral("ItemName"), QStringLiteral(":v"), text);
    sql.add(QStringLiteral(" order by ID"));
    return sql.run(db);
}

QStringList reversalFieldCaptions() {
    return {QStringLiteral("会员卡号"), QStringLiteral("会员姓名"), QStringLiteral("实收金额大于"),
            QStringLiteral("操作员")};
}

// Only canceled bills are read. On a refusal q is left untouched and no statement is built, so a
// caller must check the outcome before using q.
Outcome reversedBillsQuery(const ReversalFilter &f, ReportQuery &q) {
    Sql sql(QStringLiteral(
        "select ConsumeMaster.KHConsumeSN as KHConsumeSN,ConsumeMaster.CardID as CardID,CustomerName,"
        "ConsumeMaster.CustomerID as CustomerID,ConsumeTime,SJXFCJE,RealFeeTotal,CurrJF,UserName,CZSJ,JZDH "
        "from (ConsumeMaster left join CustomerInfo on ConsumeMaster.ConCustID=CustomerInfo.CustID) left join Users "
        "on ConsumeMaster.UserID=Users.UserID where IsCanceled=1 and JZBZ<>9"));
    switch (f.field) {
    case ByName:
        sql.alwaysPrefix(QStringLiteral("CustomerName"), QStringLiteral(":v"), f.value);
        break;
    case ByAmountAbove: {
        // The amount is trimmed before parsing. Any text Money::parse rejects refuses the search
        // and points the prompt at fedtValue.
        const std::optional<Money> above = Money::parse(f.value.trimmed());
        if (!above)
            return Outcome::refuse(QStringLiteral("输入格式不正确!"), QStringLiteral("fedtValue"),
                                   Prompts::Icon::Error);
        // The comparison is strict, so a bill whose paid amount equals the given amount is not
        // listed.
        sql.add(QStringLiteral(" and SJXFCJE > :je"), QStringLiteral(":je"), QVariant::fromValue(*above));
        break;
    }
    case ByOperator:
        sql.alwaysPrefix(QStringLiteral("UserName"), QStringLiteral(":v"), f.value, false);
        break;
    case ByCard:
    // Any field value not handled above searches by card number.
    default:
        sql.alwaysPrefix(QStringLiteral("ConsumeMaster.CardID"), QStringLiteral(":v"), f.value);
        break;
    }
    // CZSJ is written as "yyyy-MM-dd HH:mm": the from-day as a bare date sorts before every time
    // of that day, and midnight after the to-day with seconds sorts after "... 00:00", so both
    // ends are included whether or not the stored time carries seconds.
    sql.add(QStringLiteral(" and CZSJ >= :d1"), QStringLiteral(":d1"), day(f.from));
    // Placeholder :d2 is bound to the moment after the to-day, under the CZSJ text rule given
    // above.
    sql.add(QStringLiteral(" and CZSJ <= :d2"), QStringLiteral(":d2"), cardqueries::dayAfter(f.to));
    if (!f.billNo.isEmpty())
        sql.prefix(QStringLiteral("ConsumeMaster.KHConsumeSN"), QStringLiteral(":dh"), f.billNo);
    // Both keys ascend, so the earliest reversal comes first, and KHConsumeSN settles ties between
    // equal CZSJ values.
    q = sql.query({{QStringLiteral("CZSJ")}, {QStringLiteral("KHConsumeSN")}}); // CZSJ is within the range
    return Outcome::success();
}

// When the filter is refused, the rows stay empty and only the outcome tells the caller why.
Result reversedBills(Database &db, const ReversalFilter &f) {
    Result r;
    ReportQuery q;
    r.outcome = reversedBillsQuery(f, q);
    if (r.outcome.ok)
        r.rows = reportquery::all(db, q);
    return r;
}

RowSet reservations(Database &db, const ReservationFilter &f) {
    // Unlike the other bases, this base has no where clause; the next line opens it with a
    // parenthesis that the to-day condition closes.
    Sql sql(QStringLiteral("select ID,ydbh,ydr,ydrq,ydsj,yqsj,ydzt,lxdh,lxsj,fjbh,spbh,czyid,czyid2,ydsm from ydxxb"));
    // ydrq is a date-only text: the day after the to-day is itself included, as its midnight is.
    sql.add(QStringLiteral(" where (ydrq >= :d1"), QStringLiteral(":d1"), day(f.from));
    sql.add(QStringLiteral(" and ydrq <= :d2)"), QStringLiteral(":d2"), day(f.to.addDays(1)));
    if (!f.number.isEmpty())
        sql.prefix(QStringLiteral("ydbh"), QStringLiteral(":bh"), f.number);
    if (!f.name.isEmpty())
        sql.prefix(QStringLiteral("ydr"), QStringLiteral(":r"), f.name, false);
    if (!f.phone.isEmpty())
        sql.prefix(QStringLiteral("lxdh"), QStringLiteral(":dh"), f.phone, false);
    if (!f.mobile.isEmpty())
        sql.prefix(QStringLiteral("lxsj"), QStringLiteral(":sj"), f.mobile, false);
    if (!f.bookedBy.isEmpty())
        sql.prefix(QStringLiteral("czyid"), QStringLiteral(":c1"), f.bookedBy);
    if (!f.handledBy.isEmpty())
        sql.prefix(QStringLiteral("czyid2"), QStringLiteral(":c2"), f.handledBy);
    // ID is the last sort term, so reservations on the same date and time keep a fixed order
    // between runs.
    sql.add(QStringLiteral(" order by ydrq,ydsj,ID"));
    return sql.run(db);
}

RowSet handovers(Database &db, const HandoverFilter &f) {
    Sql sql(QStringLiteral("select ID,jbuserid,jbusername,jbsj,jb_cje,jb_sjje,jb_xfje,jb_xjje,jb_gzje,jb_mdje,jb_kje,"
                           "jb_xykje,jb_zpje,jb_djqje from ygjbxx"));
    // jbsj is stored in the same "yyyy-MM-dd HH:mm:ss" text the ends are given in.
    sql.add(QStringLiteral(" where jbsj >= :d1"), QStringLiteral(":d1"), dbDateTime(f.from));
    // Both ends are inclusive to the second, so a handover stamped exactly at either end is
    // listed.
    sql.add(QStringLiteral(" and jbsj <= :d2"), QStringLiteral(":d2"), dbDateTime(f.to));
    if (!f.staffId.isEmpty())
        sql.prefix(QStringLiteral("jbuserid"), QStringLiteral(":bh"), f.staffId);
    if (!f.staffName.isEmpty())
        sql.prefix(QStringLiteral("jbusername"), QStringLiteral(":xm"), f.staffName, false);
    // Ordering by time and then ID keeps handovers that share a time in a fixed order.
    sql.add(QStringLiteral(" order by jbsj,ID"));
    return sql.run(db);
}

} // namespace salesqueries
