/*
 * Reverses a settled main bill and every bill settled under it. bills() builds the search list,
 * member() and lines() fill the window's panels, load() reads one bill into a Bill, and question()
 * turns that into the confirmation text. reverse() runs load, then the question, then one
 * transaction that marks the bills reversed, refunds the member card, writes the card movement and
 * logs success. A refusal found inside the transaction is thrown as Refused so commit is skipped;
 * after any refusal or database failure past the question, the failure log row is written outside
 * the transaction.
 */
#include "frontdesk/reversal.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/errorlog.h"
#include "frontdesk/received.h"

namespace reversal {
namespace {

// Bound twice in the bill filters, as KHConsumeSN=:bill and JZDH=:bill, so only a main bill (one
// settled under its own number) matches.
const QString kBill = QStringLiteral(":bill");
const QString kNone = QStringLiteral("对不起,没有找到要冲账的单据!");

// Carries a refusal out of the try block; throwing it skips tx.commit(), so no write made before
// it is committed.
struct Refused {
    Outcome outcome;
};

// Joins each filter with " and " and adds its parameters after those already bound, so the date
// range and all four filters share one statement.
void append(QString &sql, Params &params, const SqlFilter &f) {
    sql += QStringLiteral(" and ") + f.sql;
    params.insert(params.end(), f.params.begin(), f.params.end());
}

} // namespace

RowSet bills(Database &db, const Query &q) {
    QString sql = QStringLiteral("select ConsumeMaster.*,CustomerName,") +
                  received::consumptionSql(QStringLiteral("ConsumeMaster.KHConsumeSN")) +
                  QStringLiteral(" as SJJE from ConsumeMaster left outer join CustomerInfo on "
                                 "ConsumeMaster.ConCustID=CustomerInfo.CustID where IsCanceled=0 and JZBZ=1 and "
                                 "ConsumeTime>=:from and ConsumeTime<:to");
    // Stored as "yyyy-MM-dd HH:mm:ss": the whole of the last day is before the next day's date.
    Params params{{QStringLiteral(":from"), q.from.toString(QStringLiteral("yyyy-MM-dd"))},
                  {QStringLiteral(":to"), q.to.addDays(1).toString(QStringLiteral("yyyy-MM-dd"))}};
    append(sql, params, prefixFilter(QStringLiteral("ConsumeMaster.CardID"), QStringLiteral("kh"), q.card));
    append(sql, params, prefixFilter(QStringLiteral("CustomerName"), QStringLiteral("xm"), q.name));
    append(sql, params, prefixFilter(QStringLiteral("JZR_ID"), QStringLiteral("gh"), q.operatorId));
    append(sql, params, prefixFilter(QStringLiteral("KHConsumeSN"), QStringLiteral("dj"), q.bill));
    // Rows are ordered by bill number first, so ConsumeTime only orders rows that share a number.
    sql += QStringLiteral(" order by KHConsumeSN,ConsumeTime desc");
    return db.query(sql, params);
}

// The statement is prepared and bound before the emptiness check; an empty card id (a walk-in
// bill) returns found=false without stepping it.
Member member(Database &db, const QString &cardId) {
    Member m;
    Statement st = db.prepare(
        QStringLiteral("select CardID,CustomerName,Balance,CurrentScore,TotalExpenditure from CardInfo left join "
                       "CustomerInfo on CardInfo.CardCustID=CustomerInfo.CustID where CardID=:card"));
    st.bind(QStringLiteral(":card"), cardId);
    if (cardId.isEmpty() || !st.next())
        return m;
    m.found = true;
    m.cardId = st.text(QStringLiteral("CardID"));
    m.name = st.text(QStringLiteral("CustomerName"));
    m.points = st.integer(QStringLiteral("CurrentScore"));
    m.balance = st.money(QStringLiteral("Balance"));
    m.spent = st.money(QStringLiteral("TotalExpenditure"));
    return m;
}

// JZDH=:bill gathers the lines of every bill settled under this one. The case expression puts the
// main bill's own lines first, then the other bills by number, each by line ID.
RowSet lines(Database &db, const QString &bill) {
    if (bill.isEmpty())
        return {};
    return db.query(QStringLiteral("select ConsumeDetail.KHConsumeSN,ID,ConItemName,Unit,Price,Num,Cost,Rebate,RealPay,"
                                   "XDFlg,PrintFlg,ItemFlag,SM1 from ConsumeDetail inner join ConsumeMaster on "
                                   "ConsumeDetail.KHConsumeSN=ConsumeMaster.KHConsumeSN where ConsumeMaster.JZDH=:bill "
                                   "order by case when ConsumeDetail.KHConsumeSN=:bill then 0 else 1 end,"
                                   "ConsumeDetail.KHConsumeSN,ID"),
                    {{kBill, bill}});
}

// A bill that is reversed, unsettled or settled under another bill's number fails the where clause
// and gets the same kNone refusal as an empty number.
Loaded load(Database &db, const QString &bill) {
    Loaded r;
    Statement st = db.prepare(QStringLiteral("select KHConsumeSN,CardID,SJXFCJE,RealCash,ZLJE,DJQJE,ZPJE,XYKJE,HYKJE,"
                                             "RealFeeTotal,CurrJF from ConsumeMaster where KHConsumeSN=:bill and "
                                             "JZDH=:bill and JZBZ=1 and IsCanceled=0"));
    st.bind(kBill, bill);
    if (bill.isEmpty() || !st.next()) {
        r.outcome = Outcome::refuse(kNone);
        return r;
    }
    Bill &b = r.bill;
    b.bill = st.text(QStringLiteral("KHConsumeSN"));
    b.cardId = st.text(QStringLiteral("CardID"));
    b.total = st.money(QStringLiteral("SJXFCJE"));
    b.cash = st.money(QStringLiteral("RealCash"));
    b.change = st.money(QStringLiteral("ZLJE"));
    b.voucher = st.money(QStringLiteral("DJQJE"));
    b.cheque = st.money(QStringLiteral("ZPJE"));
    b.creditCard = st.money(QStringLiteral("XYKJE"));
    b.card = st.money(QStringLiteral("HYKJE"));
    b.lines = st.money(QStringLiteral("RealFeeTotal"));
    b.points = st.integer(QStringLiteral("CurrJF"));
    r.outcome = Outcome::success();
    return r;
}

// The cash line shows RealCash plus ZLJE together; the member-card line tells the operator that
// this amount goes back to the card.
QString question(const Bill &b) {
    return QStringList{
        QStringLiteral("冲账单号：") + b.bill,
        QStringLiteral("冲账金额：[￥") + b.total.toString() + QStringLiteral("]"),
        QStringLiteral("　　其中：现　金[￥") + (b.cash + b.change).toString() + QStringLiteral("]"),
        QStringLiteral("　　　　　代金券[￥") + b.voucher.toString() + QStringLiteral("]"),
        QStringLiteral("　　　　　支　票[￥") + b.cheque.toString() + QStringLiteral("]"),
        QStringLiteral("　　　　　信用卡[￥") + b.creditCard.toString() + QStringLiteral("]"),
        QStringLiteral("　　　　　会员卡[￥") + b.card.toString() + QStringLiteral("](该金额将直接返到会员卡中)"),
        QStringLiteral("确定要冲销该消费记录吗？"),
    }
        .join(QLatin1Char('\n'));
}

// Order: load, then question, then writes. A failed load or a declined question returns before the
// transaction and writes no log row.
Outcome reverse(AppContext &ctx, const QString &bill, const Confirm &confirm) {
    Database &db = ctx.database();
    const Loaded loaded = load(db, bill);
    if (!loaded.outcome)
        return loaded.outcome;
    const Bill &b = loaded.bill;
    if (!confirm(question(b)))
        return Outcome::declined();
    const QString failed = QStringLiteral("冲账失败!");
    Outcome refused;
    try {
        Transaction tx(db);
        // Read once so both updates stamp the same CZSJ, the first 16 characters of the clock's
        // text.
        const QString now = ctx.clock->nowText();
        // The main bill first, and only while it is unreversed: nothing is refunded twice.
        db.exec(QStringLiteral("update ConsumeMaster set IsCanceled=1,CZSJ=:now where KHConsumeSN=:bill and "
                               "JZDH=:bill and JZBZ=1 and IsCanceled=0"),
                {{QStringLiteral(":now"), now.left(16)}, {kBill, b.bill}});
        // Zero rows means another workstation reversed or changed the bill after load(); throwing
        // keeps every write uncommitted.
        if (db.changes() != 1)
            throw Refused{Outcome::refuse(QStringLiteral("该账单已经冲账!"))};
        // The bills settled together with the main one; zero rows here is normal for a bill
        // settled alone.
        db.exec(QStringLiteral("update ConsumeMaster set IsCanceled=1,CZSJ=:now where JZDH=:bill and "
                               "KHConsumeSN<>:bill and IsCanceled=0"),
                {{QStringLiteral(":now"), now.left(16)}, {kBill, b.bill}});
        const Member m = member(db, b.cardId);
        if (m.found) {
            // With a base score of 0, :jf is 0 and the scores stay as they are. Otherwise each
            // score drops by CurrJF but not below 0: CurrentScore 120 with CurrJF 80 gives 40, and
            // CurrentScore 50 gives 0.
            const qint64 points = ctx.settings.baseScore.fen() != 0 ? b.points : 0;
            // The card the bill was paid with gets back what it paid; a returned card's money
            // has been paid out, so it gets nothing.
            db.exec(QStringLiteral("update CardInfo set Balance=Balance+:amount,"
                                   "TotalScore=case when TotalScore>:jf then TotalScore-:jf else 0 end,"
                                   "CurrentScore=case when CurrentScore>:jf then CurrentScore-:jf else 0 end,"
                                   "TotalExpenditure=TotalExpenditure-:amount where CardID=:card and CardState<>3"),
                    {{QStringLiteral(":amount"), QVariant::fromValue(b.card)},
                     {QStringLiteral(":jf"), points},
                     {QStringLiteral(":card"), b.cardId}});
            // The card was found a moment ago, so no row changed means it is returned (CardState
            // 3).
            if (db.changes() != 1)
                throw Refused{Outcome::refuse(QStringLiteral("该会员卡已退卡,不能冲账!"))};
        } else if (b.card.fen() != 0) {
            throw Refused{Outcome::refuse(QStringLiteral("没有找到该会员卡相关记录!"))};
        }
        // RealFeeTotal fills both bracketed figures of the description; the movement's Amount is
        // SJXFCJE and its CardID is empty when no member was found.
        const QString lines = b.lines.toPlainString();
        db.exec(QStringLiteral("Insert Into CardBill(CardID,OpType,OpUser,Amount,Description,KHConsumeSN) "
                               "Values(:CardID,:OpType,:OpUser,:Amount,:Description,:KHConsumeSN)"),
                {{QStringLiteral(":CardID"), m.found ? b.cardId : QString()},
                 {QStringLiteral(":OpType"), QStringLiteral("冲账")},
                 {QStringLiteral(":OpUser"), ctx.operatorId},
                 {QStringLiteral(":Amount"), QVariant::fromValue(b.total)},
                 {QStringLiteral(":Description"), QStringLiteral("冲销消费记录.实收总金额[") + lines +
                                                      QStringLiteral("].本次冲销金额[") + lines + QStringLiteral("]")},
                 {QStringLiteral(":KHConsumeSN"), b.bill}});
        // Written inside the transaction, so the success row commits or rolls back with the
        // reversal.
        ctx.WriteOpLog(kPurview, oplog::kSuccess,
                       QStringLiteral("冲销消费记录成功。冲账卡号：[") + m.cardId + QStringLiteral("]"));
        tx.commit();
        return Outcome::success();
    } catch (const Refused &r) {
        refused = r.outcome;
    } catch (const DbError &e) {
        errorlog::write(failed, e);
        refused = Outcome::refuse(failed, {}, Prompts::Icon::Error);
    }
    // By now the transaction is rolled back; a database error while logging is swallowed so the
    // refusal still reaches the operator.
    try {
        ctx.WriteOpLog(kPurview, oplog::kFailure,
                       QStringLiteral("冲销消费记录失败。冲账账单号：[") + b.bill + QStringLiteral("]"));
    } catch (const DbError &) {
        // the refusal is what the operator sees
    }
    return refused;
}

} // namespace reversal
