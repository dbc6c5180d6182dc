/*
 * Finds a card for the recharge window, adds money to it, and builds the receipt lines. lookup
 * fills the panel and refuses cards that are not in use. recharge checks again on its own, from
 * the card number up to the amount and the question. It then raises the balance only while
 * CardState is still 1, adds a CardBill row, reads the new balance and the holder, and writes the
 * log row, all in one transaction. Failures of the transaction, and writes lost because the state
 * changed, both leave a failure log row. The Receipt it fills is what receiptLines formats.
 */
#include "members/cardrecharge.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/errorlog.h"
#include "printing/receipt.h"

namespace cardrecharge {
namespace {
const QString kSearch = QStringLiteral("tsedtKH");
const QString kAmount = QStringLiteral("tsedtJE");

const QString kCardColumns = QStringLiteral(
    "select CardInfo.CardState as CardState,CardInfo.CardID as CardID,CustomerInfo.CustomerName as CustomerName,"
    "CustomerInfo.Sex as Sex,CardInfo.Balance as Balance,RebateInfo.TypeName as TypeName "
    "from (CardInfo inner join RebateInfo on CardInfo.CardType=RebateInfo.CardType) "
    "inner join CustomerInfo on CardInfo.CardCustID=CustomerInfo.CustID");

// An empty text means no specific message exists. Callers replace it with the generic invalid-card
// refusal, so a state such as 0 is refused as "无效的卡号!".
QString stateRefusal(int state) {
    switch (state) {
    case 2:
        return QStringLiteral("该会员卡号已挂失,不能进行充值操作!");
    case 3:
        return QStringLiteral("该会员已退卡,不能进行充值操作!");
    case 4:
        return QStringLiteral("该会员卡号已过期,不能进行充值操作!");
    default:
        return {};
    }
}

Outcome invalidCard() {
    return Outcome::refuse(QStringLiteral("无效的卡号!"), kSearch);
}

QString failureRow(const Request &r) {
    return QStringLiteral("充值失败.卡号[%1],充值金额:%2").arg(r.cardId, r.amountText);
}

// The failure row is written outside the failed transaction. A database error while writing it
// goes only to the error log, so recharge still returns its own refusal and nothing escapes the
// catch.
void logFailure(AppContext &ctx, const Request &r) {
    try {
        ctx.WriteOpLog(kPurview, oplog::kFailure, failureRow(r));
    } catch (const DbError &e) {
        errorlog::write(QStringLiteral("充值 (写操作日志)"), e);
    }
}
} // namespace

QStringList searchCaptions() {
    return {QStringLiteral("会员卡号"), QStringLiteral("会员姓名")};
}

Lookup lookup(Database &db, SearchBy by, const QString &text) {
    // Several cards of one name: the one in use comes first.
    const QString sql = by == ByName ? kCardColumns + QStringLiteral(" where CustomerInfo.CustomerName=:t order by "
                                                                     "case when CardInfo.CardState=1 then 0 else 1 "
                                                                     "end,CardInfo.CardID")
                                     : kCardColumns + QStringLiteral(" where CardInfo.CardID=:t");
    Statement st = db.prepare(sql);
    st.bind(QStringLiteral(":t"), text);
    if (!st.next())
        return {Outcome::refuse(QStringLiteral("不存在该会员卡信息!"), kSearch), std::nullopt};
    Card c;
    c.cardId = st.text(QStringLiteral("CardID"));
    c.customerName = st.text(QStringLiteral("CustomerName"));
    c.sex = st.text(QStringLiteral("Sex"));
    c.typeName = st.text(QStringLiteral("TypeName"));
    c.balance = st.money(QStringLiteral("Balance"));
    c.state = static_cast<int>(st.integer(QStringLiteral("CardState")));
    // Only state 1 succeeds. Any other state still returns the filled card, so the panel can show
    // what was found next to the refusal.
    if (c.state == 1)
        return {Outcome::success(), c};
    QString refusal = stateRefusal(c.state);
    if (refusal.isEmpty())
        refusal = QStringLiteral("无效的卡号!");
    return {Outcome::refuse(refusal, kSearch), c};
}

Outcome recharge(AppContext &ctx, const Request &r, const Confirm &confirm, Receipt *done) {
    Database &db = ctx.database();
    if (r.cardId.isEmpty())
        return Outcome::refuse(QStringLiteral("请输入卡号!"), kSearch);
    const Params byCard{{QStringLiteral(":id"), r.cardId}};
    const RowSet card = db.query(QStringLiteral("select CardInfo.CardState as CardState from CardInfo inner join "
                                                "CustomerInfo on CardInfo.CardCustID=CustomerInfo.CustID "
                                                "where CardInfo.CardID=:id"),
                                 byCard);
    if (card.isEmpty())
        return Outcome::refuse(QStringLiteral("不存在该卡号!"), kSearch);
    if (card.value(0, QStringLiteral("CardState")).toInt() != 1)
        return invalidCard();
    const std::optional<Money> amount = Money::parse(r.amountText);
    if (!amount)
        return Outcome::refuse(QStringLiteral("充值金额输入不正确!"), kAmount, Prompts::Icon::Error);
    if (amount->isZero())
        return Outcome::refuse(QStringLiteral("充值金额不能为零!"), kAmount);
    // A caller that passes an empty Confirm skips the question and goes straight to the write.
    if (confirm && !confirm(QStringLiteral("确认要进行充值操作吗?")))
        return Outcome::declined();

    const QDateTime at = ctx.clock->now();
    Money after;
    QString holder;
    bool changed = false;
    try {
        Transaction tx(db);
        // Only a card still in use takes the money, whatever happened since the check.
        db.exec(QStringLiteral("update CardInfo set Balance=Balance + :je where CardID=:id and CardState=1"),
                {{QStringLiteral(":je"), QVariant::fromValue(*amount)}, byCard[0]});
        // A result of 0 means the card stopped being in use after the check above. The movement,
        // the read-back and the log row are then skipped, and the transaction is left uncommitted.
        changed = db.changes() == 1;
        if (changed) {
            db.exec(QStringLiteral("insert into CardBill(CardID,OpTime,OpType,OpUser,Amount,Description,OtherBZ) "
                                   "values(:CardID,:OpTime,:OpType,:OpUser,:Amount,:Description,:OtherBZ)"),
                    {{QStringLiteral(":CardID"), r.cardId},
                     {QStringLiteral(":OpTime"), dbDateTime(at)},
                     {QStringLiteral(":OpType"), QStringLiteral("充值")},
                     {QStringLiteral(":OpUser"), ctx.operatorId},
                     {QStringLiteral(":Amount"), QVariant::fromValue(*amount)},
                     {QStringLiteral(":Description"), QStringLiteral("客户充值") + r.amountText + QStringLiteral("元")},
                     {QStringLiteral(":OtherBZ"), r.approver}});
            Statement st = db.prepare(QStringLiteral(
                "select CardInfo.Balance as Balance,coalesce(CustomerInfo.CustomerName,'') as CustomerName from "
                "CardInfo left join CustomerInfo on CardInfo.CardCustID=CustomerInfo.CustID where "
                "CardInfo.CardID=:id"));
            st.bind(QStringLiteral(":id"), r.cardId);
            // The card vanishing inside the transaction is turned into a DbError. It then takes
            // the same rollback, error-log and "充值失败!" path as a real database failure.
            if (!st.next())
                throw DbError(QStringLiteral("the card is gone"), DbError::Kind::Other);
            holder = st.text(QStringLiteral("CustomerName"));
            after = st.money(QStringLiteral("Balance"));
            ctx.WriteOpLog(kPurview, oplog::kSuccess,
                           QStringLiteral("充值成功.卡号[%1],充值金额:%2").arg(r.cardId, r.amountText));
            tx.commit();
        }
    } catch (const DbError &e) {
        // Rolled back: neither the balance nor the movement changed.
        errorlog::write(QStringLiteral("充值"), e);
        // This runs after the transaction's scope has ended, so the failure row is not rolled back
        // with the recharge.
        logFailure(ctx, r);
        return Outcome::refuse(QStringLiteral("充值失败!"), {}, Prompts::Icon::Error);
    }
    // The lost conditional write is logged as a failure but shown to the operator as an invalid
    // card, the same as a state refusal.
    if (!changed) {
        logFailure(ctx, r);
        return invalidCard();
    }
    if (done) {
        // The balance before is the one this recharge raised, so the receipt always adds up.
        *done = {r.cardId, holder, at, after - *amount, *amount, after, r.approver};
    }
    return Outcome::success(QStringLiteral("充值完成!"));
}

QStringList receiptLines(const Receipt &r) {
    // Labels get eight blanks before the amount, except the longer "本次充值金额:", which gets six.
    const QString blanks8(8, QLatin1Char(' '));
    return {
        receipt::pairedLine(QStringLiteral("卡号:") + r.cardId, QStringLiteral("  姓名:") + r.customerName),
        QStringLiteral("日期:") + r.at.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("  时间:") +
            r.at.toString(QStringLiteral("HH:mm")),
        QStringLiteral("充值前金额:") + blanks8 + r.before.toString() + QStringLiteral("元"),
        QString(),
        QStringLiteral("本次充值金额:") + QString(6, QLatin1Char(' ')) + r.amount.toString() + QStringLiteral("元"),
        QString(),
        QStringLiteral("充值后金额:") + blanks8 + r.after.toString() + QStringLiteral("元"),
        QString(),
        QStringLiteral("审核人员:") + (r.approver.isEmpty() ? QStringLiteral("______") : r.approver),
        QStringLiteral("持卡人签名:"),
    };
}

} // namespace cardrecharge
