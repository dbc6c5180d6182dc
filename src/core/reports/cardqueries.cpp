/*
 * Builds the card and member queries as statements with bound parameters. Each public function
 * starts an Sql object from a fixed select and appends one condition line per filter value. Prefix
 * searches go through prefixFilter or likeFilter, and the function then either runs the statement
 * at once or returns it as a ReportQuery keyed by CardID for a paging grid. The card balance
 * search goes through balanceWhere, which can return a refusal while still leaving a condition
 * that selects nothing, so the query and the outcome never disagree. Date ranges compare against
 * the text bounds from dayStart and dayAfter.
 */
#include "reports/cardqueries.h"

#include <cmath>

namespace cardqueries {
namespace {

// A statement held as lines, base first, each condition on its own line.
class Sql {
public:
    explicit Sql(const QString &base) { m_lines << base; }
    void add(const QString &line) { m_lines << line; }
    // The placeholder name must appear in line. Parameters are kept in the order they were added,
    // next to the line that uses them.
    void add(const QString &line, const QString &name, const QVariant &value) {
        m_lines << line;
        m_params.emplace_back(name, value);
    }
    // " and <prefix filter>": the typed text as a literal prefix, letter case ignored. Keys and
    // names (CI_TEXT) are searched through their index; the others (no index to use) by LIKE alone.
    void prefix(const QString &keyword, const QString &column, const QString &name, const QString &text,
                bool nocase = true) {
        // With nocase true the search uses prefixFilter (case ignored); with false it uses
        // likeFilter. keyword is kWhere or kAnd, so the first condition after a base without a
        // where clause must be added with kWhere.
        const SqlFilter f = nocase ? prefixFilter(column, name, text) : likeFilter(column, name, text);
        m_lines << QStringLiteral(" %1 %2").arg(keyword, f.sql);
        m_params.insert(m_params.end(), f.params.begin(), f.params.end());
    }
    // Lines are joined with newlines, and every parameter collected so far is passed along with
    // the text.
    RowSet run(Database &db) const { return db.query(m_lines.join(QLatin1Char('\n')), m_params); }
    // The second member of ReportQuery is left empty. The keys come from the caller, and every
    // caller in this file passes CardID.
    ReportQuery query(QVector<ReportQuery::Key> keys) const {
        ReportQuery q{m_lines.join(QLatin1Char('\n')), {}, m_params};
        q.keys = std::move(keys);
        return q;
    }

private:
    QStringList m_lines;
    Params m_params;
};

// These are the keywords handed to prefix. Which one applies depends on whether a where clause is
// already open.
const QString kAnd = QStringLiteral("and");
const QString kWhere = QStringLiteral("where");

// Every CardInfo column but the password, with the member's name. A filter on the member's name
// starts from the member table (an inner join: a card without a member has no name to match).
QString balanceFrom(bool fromMembers) {
    // RebateInfo is inner joined in both forms, so a card whose CardType has no RebateInfo row
    // never appears in the balance list.
    return QStringLiteral(" from ") +
           (fromMembers
                ? QStringLiteral("CustomerInfo inner join CardInfo on CardInfo.CardCustID=CustomerInfo.CustID")
                : QStringLiteral("CardInfo left join CustomerInfo on CardInfo.CardCustID=CustomerInfo.CustID")) +
           QStringLiteral(" inner join RebateInfo on CardInfo.CardType=RebateInfo.CardType");
}

QString balanceBase(bool fromMembers) {
    // Every column is named with an explicit alias, so the rows carry the same column names
    // whichever join order balanceFrom chooses.
    return QStringLiteral(
               "select CardInfo.CardID as CardID,CustomerName,CardInfo.CustomerID as CustomerID,TypeName,"
               "CardInfo.CardState as CardState,CardInfo.Balance as Balance,CardInfo.CurrentScore as CurrentScore,"
               "CardInfo.TotalExpenditure as TotalExpenditure,CardInfo.CardType as CardType,"
               "CardInfo.CardCustID as CardCustID,CardInfo.TotalScore as TotalScore,CardInfo.ZSCORE as ZSCORE,"
               "CardInfo.KJE as KJE,CardInfo.CurrentExpenditure as CurrentExpenditure,CardInfo.BKRY as BKRY,"
               "CardInfo.CreateTime as CreateTime") +
           balanceFrom(fromMembers);
}

// out is written even when parsing fails, so only the return value tells success. "12.5" fails
// because it is not whole.
bool wholeNumber(const QString &s, qlonglong &out) {
    bool ok = false;
    out = s.toLongLong(&ok);
    return ok;
}

bool decimalNumber(const QString &s, double &out) {
    bool ok = false;
    out = s.toDouble(&ok);
    // isfinite rejects infinite and not-a-number results of the parse, so such text is refused
    // like any other non-number.
    return ok && std::isfinite(out);
}

} // namespace

QString cardStateText(int state) {
    switch (state) {
    case 1:
        return QStringLiteral("正在使用");
    case 2:
        return QStringLiteral("已挂失");
    case 3:
        return QStringLiteral("已退卡");
    case 4:
        return QStringLiteral("已过期");
    default:
        return {};
    }
}

// The tests run in this order on substrings. "已挂失" gives 2 through "挂失", and "已退卡" gives 3 through
// "退卡". Text matching none gives 0.
int cardStateFromWords(const QString &text) {
    if (text.contains(QStringLiteral("正在使用")))
        return 1;
    if (text.contains(QStringLiteral("挂失")))
        return 2;
    if (text.contains(QStringLiteral("退卡")))
        return 3;
    if (text.contains(QStringLiteral("已过期")))
        return 4;
    return 0;
}

// Positions must follow the BalanceField enum: 0 is ByCardId and 7 is ByExpenditure.
QStringList balanceFieldCaptions() {
    return {QStringLiteral("会员卡号"), QStringLiteral("会员姓名"), QStringLiteral("证件号码"),
            QStringLiteral("卡类型"),   QStringLiteral("卡状态"),   QStringLiteral("卡内积分"),
            QStringLiteral("卡内余额"), QStringLiteral("累计消费")};
}

// BalanceFilter::op indexes this list, and the chosen text is written into the statement itself.
QStringList comparisonOperators() {
    return {QStringLiteral(">"),  QStringLiteral("<"),  QStringLiteral("="),
            QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("<>")};
}

QString dayStart(const QDate &d) {
    // For a day D this gives "D 00:00:00", with D in yyyy-MM-dd form.
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

QString dayAfter(const QDate &d) {
    // This is midnight at the start of the following day. The statements compare it with "<=", so
    // a stamp at exactly that midnight is included too.
    return dayStart(d.addDays(1));
}

namespace {
// Adds the filter's condition to sql; a value that is not a number of the field's kind gives the
// refusal and a condition that selects nothing.
Outcome balanceWhere(Sql &sql, const BalanceFilter &f) {
    const QString v = f.value;
    switch (f.field) {
    case ByName:
        sql.prefix(kWhere, QStringLiteral("CustomerName"), QStringLiteral(":v"), v);
        break;
    case ByIdNumber:
        sql.prefix(kWhere, QStringLiteral("CardInfo.CustomerID"), QStringLiteral(":v"), v);
        break;
    case ByType:
        sql.prefix(kWhere, QStringLiteral("TypeName"), QStringLiteral(":v"), v);
        break;
    case ByState:
        // Words that match no state bind 0, which lists only cards whose CardState is 0.
        sql.add(QStringLiteral(" where CardInfo.CardState = :state"), QStringLiteral(":state"), cardStateFromWords(v));
        break;
    case ByScore:
    case ByBalance:
    case ByExpenditure: {
        // The operator comes from the fixed list, never from typed text.
        const QStringList ops = comparisonOperators();
        // An op outside the list falls back to ">".
        const QString op = ops.value(f.op, ops.first());
        QVariant bound;
        if (f.field == ByBalance) {
            qlonglong n = 0;
            // Balance takes a whole number of yuan strictly between minus and plus 10^12,
            // converted by Money::fromYuan. "12.5" is refused.
            if (wholeNumber(f.value2, n) && n > -1'000'000'000'000LL && n < 1'000'000'000'000LL)
                bound = QVariant::fromValue(Money::fromYuan(n));
        } else if (f.field == ByExpenditure) {
            // Expenditure accepts whatever Money::parse accepts. Score takes any finite double.
            if (const auto m = Money::parse(f.value2))
                bound = QVariant::fromValue(*m);
        } else {
            double d = 0;
            if (decimalNumber(f.value2, d))
                bound = d;
        }
        // Without a usable value the statement still gets a valid where clause that matches
        // nothing. The refusal names the field fedtValue2.
        if (!bound.isValid()) {
            sql.add(QStringLiteral(" where 1=0"));
            return Outcome::refuse(QStringLiteral("输入格式不正确!"), QStringLiteral("fedtValue2"),
                                   Prompts::Icon::Error);
        }
        const QString column = f.field == ByScore     ? QStringLiteral("CardInfo.CurrentScore")
                               : f.field == ByBalance ? QStringLiteral("CardInfo.Balance")
                                                      : QStringLiteral("CardInfo.TotalExpenditure");
        sql.add(QStringLiteral(" where %1 %2 :n").arg(column, op), QStringLiteral(":n"), bound);
        break;
    }
    // ByCardId and any field index outside the enum search by card number.
    case ByCardId:
    default:
        sql.prefix(kWhere, QStringLiteral("CardInfo.CardID"), QStringLiteral(":v"), v);
        break;
    }
    return Outcome::success();
}

bool fromMembers(const BalanceFilter &f) {
    // Only a non-empty name search starts from the member table. Every other search starts from
    // CardInfo with a left join, so cards without a member still appear.
    return f.field == ByName && !f.value.isEmpty();
}
} // namespace

// q is assigned even on a refusal. The outcome is what tells the caller to show the message.
Outcome cardBalanceQuery(const BalanceFilter &f, ReportQuery &q) {
    Sql sql(balanceBase(fromMembers(f)));
    const Outcome o = balanceWhere(sql, f);
    q = sql.query({{QStringLiteral("CardID")}});
    return o;
}

Result cardBalance(Database &db, const BalanceFilter &f) {
    ReportQuery q;
    Result r;
    r.outcome = cardBalanceQuery(f, q);
    // Rows are fetched on a refusal too. The query then selects nothing, so rows come back empty.
    r.rows = reportquery::all(db, q);
    return r;
}

namespace {
// This is declared ahead so that membersQuery can use it before its definition below.
void memberWhere(Sql &sql, const MemberFilter &f);
// The inner join leaves out both members without a card and cards without a member.
const QString kMembersFrom =
    QStringLiteral(" from CustomerInfo inner join CardInfo on CustomerInfo.CustID=CardInfo.CardCustID");
} // namespace

ReportQuery membersQuery(const MemberFilter &f) {
    Sql sql(QStringLiteral("select CardID,CustomerName,CustomerInfo.CustomerID as "
                           "CustomerID,BirthDay,Sex,Telephone,Mobile,Fax,E_Mail,Company,"
                           "Business,Addr,KHAH,PostalCode,BZ,CustID") +
            kMembersFrom);
    memberWhere(sql, f);
    return sql.query({{QStringLiteral("CardID")}});
}

RowSet members(Database &db, const MemberFilter &f) {
    return reportquery::all(db, membersQuery(f));
}

namespace {
void memberWhere(Sql &sql, const MemberFilter &f) {
    // The card-number filter is always the where clause, which is why every later filter is added
    // with kAnd.
    sql.prefix(kWhere, QStringLiteral("CardID"), QStringLiteral(":kh"), f.cardId);
    if (!f.name.isEmpty())
        sql.prefix(kAnd, QStringLiteral("CustomerName"), QStringLiteral(":xm"), f.name);
    if (!f.hobby.isEmpty())
        sql.prefix(kAnd, QStringLiteral("KHAH"), QStringLiteral(":ah"), f.hobby, false);
    if (!f.address.isEmpty())
        sql.prefix(kAnd, QStringLiteral("Addr"), QStringLiteral(":dz"), f.address, false);
}
} // namespace

Result recharges(Database &db, const RechargeFilter &f) {
    Result r;
    // The amount text is trimmed first. Text that is empty after trimming applies no amount filter
    // and is not refused.
    const QString amountText = f.amount.trimmed();
    const std::optional<Money> amount = Money::parse(amountText);
    // The refusal returns before any statement runs, so rows stay empty.
    if (!amountText.isEmpty() && !amount) {
        r.outcome = Outcome::refuse(QStringLiteral("金额格式不正确!"), QStringLiteral("fedtJE"), Prompts::Icon::Error);
        return r;
    }
    Sql sql(QStringLiteral(
        "select CardBill.CardID as cid,CustomerName,Telephone,OpTime,Amount,UserName,OtherBZ from ((CardBill "
        "inner join CardInfo on CardBill.CardID=CardInfo.CardID) inner join Users on CardBill.OpUser=Users.UserID) "
        "left join CustomerInfo on CardInfo.CardCustID=CustomerInfo.CustID where (OpType='充值' or OpType='开户')"));
    sql.prefix(kAnd, QStringLiteral("CardBill.CardID"), QStringLiteral(":kh"), f.cardId);
    // With a card number typed, the card's few rows come through the card index; a bare date
    // column here would lead the planner to walk years of movements by date instead (3 s on three
    // busy years against under a millisecond), so the dates are then compared as an expression.
    const QString opTime = f.cardId.isEmpty() ? QStringLiteral("OpTime") : QStringLiteral("coalesce(OpTime,'')");
    sql.add(QStringLiteral(" and %1 >= :d1").arg(opTime), QStringLiteral(":d1"), dayStart(f.from));
    sql.add(QStringLiteral(" and %1 <= :d2").arg(opTime), QStringLiteral(":d2"), dayAfter(f.to));
    if (!f.operatorName.isEmpty())
        sql.prefix(kAnd, QStringLiteral("UserName"), QStringLiteral(":czy"), f.operatorName, false);
    if (!f.name.isEmpty())
        sql.prefix(kAnd, QStringLiteral("CustomerName"), QStringLiteral(":xm"), f.name);
    // "0" parses to zero and adds no condition, so it lists every amount.
    if (amount && !amount->isZero())
        sql.add(QStringLiteral(" and Amount = :je"), QStringLiteral(":je"), QVariant::fromValue(*amount));
    r.rows = sql.run(db);
    return r;
}

QStringList issueStateCaptions() {
    return {QStringLiteral("所有"), QStringLiteral("正在使用"), QStringLiteral("已挂失"), QStringLiteral("已退卡"),
            QStringLiteral("已过期")};
}

RowSet issuedCards(Database &db, const IssueFilter &f) {
    Sql sql(QStringLiteral(
        "select CardID,CustomerName,TypeName,CardInfo.CreateTime as CreateTime,ZSCORE,KJE,BKRY,"
        "CustomerInfo.CustomerID as CustomerID,1 as SL "
        "from (CardInfo inner join RebateInfo on CardInfo.CardType=RebateInfo.CardType) left join CustomerInfo on "
        "CardInfo.CardCustID=CustomerInfo.CustID"));
    sql.prefix(kWhere, QStringLiteral("CardID"), QStringLiteral(":kh"), f.cardId);
    // The issued-card range compares CardInfo.CreateTime and uses the same day bounds as the other
    // queries.
    sql.add(QStringLiteral(" and CardInfo.CreateTime >= :d1"), QStringLiteral(":d1"), dayStart(f.from));
    sql.add(QStringLiteral(" and CardInfo.CreateTime <= :d2"), QStringLiteral(":d2"), dayAfter(f.to));
    if (!f.typeName.isEmpty())
        sql.prefix(kAnd, QStringLiteral("TypeName"), QStringLiteral(":lx"), f.typeName);
    if (!f.name.isEmpty())
        sql.prefix(kAnd, QStringLiteral("CustomerName"), QStringLiteral(":xm"), f.name);
    if (!f.issuer.isEmpty())
        sql.prefix(kAnd, QStringLiteral("BKRY"), QStringLiteral(":bk"), f.issuer, false);
    // The captions after "所有" follow card states 1 to 4, so the index is bound directly as
    // CardState.
    if (f.state > 0)
        sql.add(QStringLiteral(" and CardState = :zt"), QStringLiteral(":zt"), f.state);
    // Rows come back in order of card creation time.
    sql.add(QStringLiteral(" order by CardInfo.CreateTime"));
    return sql.run(db);
}

RowSet giftExchanges(Database &db, const ExchangeFilter &f) {
    // The kcust subquery pairs cards with their members, so exchanges on a card without a member
    // are dropped.
    Sql sql(QStringLiteral(
        "select JF_THSP.ID as ID,JF_THSP.CardID as "
        "CardID,CustomerName,THRQ,ThItemName,ThItemDW,ThItemSL,dwjf,jf_num,KSYJF,OpUserID,"
        "UserName from (JF_THSP inner join Users on JF_THSP.OpUserID=Users.UserID) inner join (select CustomerName,"
        "CardID from CardInfo inner join CustomerInfo on CardInfo.CardCustID=CustomerInfo.CustID) kcust on "
        "JF_THSP.CardID=kcust.CardID"));
    // The parenthesis opened here closes on the next line, so the two date lines must stay
    // together. The later optional filters all join with kAnd.
    sql.add(QStringLiteral(" where (THRQ >= :d1"), QStringLiteral(":d1"), dayStart(f.from));
    sql.add(QStringLiteral(" and THRQ <= :d2)"), QStringLiteral(":d2"), dayAfter(f.to));
    if (!f.cardId.isEmpty())
        sql.prefix(kAnd, QStringLiteral("JF_THSP.CardID"), QStringLiteral(":kh"), f.cardId);
    if (!f.giftName.isEmpty())
        sql.prefix(kAnd, QStringLiteral("ThItemName"), QStringLiteral(":lp"), f.giftName);
    if (!f.operatorName.isEmpty())
        sql.prefix(kAnd, QStringLiteral("UserName"), QStringLiteral(":czy"), f.operatorName, false);
    if (!f.name.isEmpty())
        sql.prefix(kAnd, QStringLiteral("CustomerName"), QStringLiteral(":xm"), f.name);
    return sql.run(db);
}

} // namespace cardqueries
