/*
 * Handles the member-card life cycle. search() fills the lookup lists for upgrade, loss and
 * return. findForExchange() and exchange() renumber a card in CardInfo, CardBill, JF_THSP and
 * ConsumeMaster. upgrade() changes the card type, changeLoss() moves a card between states 1 and
 * 2, and returnCard() sets state 3 and clears the balance. Every write is guarded by the state
 * read during the checks: when it changes no row, the card is read again to say why, falling back
 * to changedMessage(). State 3 counts as a returned card throughout.
 */
#include "members/cardlife.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/errorlog.h"
#include "members/cardtypes.h"

#include <optional>

namespace cardlife {
namespace {

// Names of the controls that refusals focus.
const QString kOldBox = QStringLiteral("fedtoldkh");
const QString kNewBox = QStringLiteral("fedtnewkh");
const QString kTypeList = QStringLiteral("ComboBolx");

// Inner joins: a card whose type row or customer row is missing never appears in any list.
const QString kColumns = QStringLiteral(
    "select CardInfo.CardID as CardID,CustomerInfo.CustomerName as CustomerName,CustomerInfo.CustomerID as ZJH,"
    "CardInfo.Balance as Balance,CardInfo.CurrentScore as CurrentScore,RebateInfo.TypeName as TypeName,"
    "CardInfo.CardState as CardState,CardInfo.CardType as CardType"
    " from CardInfo inner join RebateInfo on CardInfo.CardType=RebateInfo.CardType"
    " inner join CustomerInfo on CardInfo.CardCustID=CustomerInfo.CustID");

// Any field value not listed here searches by card number. Every branch binds ":v", which search()
// can combine with its own ":state".
SqlFilter condition(int field, const QString &value, bool exactCardId) {
    switch (field) {
    case ByName:
        return prefixFilter(QStringLiteral("CustomerInfo.CustomerName"), QStringLiteral(":v"), value);
    case ByIdNumber:
        return prefixFilter(QStringLiteral("CustomerInfo.CustomerID"), QStringLiteral(":v"), value);
    case ByTelephone:
        return likeFilter(QStringLiteral("CustomerInfo.Telephone"), QStringLiteral(":v"), value);
    case ByCardId:
    default:
        if (exactCardId)
            return {QStringLiteral("CardInfo.CardID=:v"), {{QStringLiteral(":v"), value}}};
        return prefixFilter(QStringLiteral("CardInfo.CardID"), QStringLiteral(":v"), value);
    }
}

// The card columns the checks compare against; type stays -1 only in a default-built value.
struct Stored {
    int state = 0;
    Money balance;
    qint64 score = 0;
    qint64 type = -1;
};

// CardID is the lookup key; no row gives nullopt, which callers treat as a missing card.
std::optional<Stored> stored(Database &db, const QString &cardId) {
    const RowSet r =
        db.query(QStringLiteral("select CardState,Balance,CurrentScore,CardType from CardInfo where CardID=:id"),
                 {{QStringLiteral(":id"), cardId}});
    if (r.isEmpty())
        return std::nullopt;
    return Stored{r.value(0, QStringLiteral("CardState")).toInt(), r.money(0, QStringLiteral("Balance")),
                  r.value(0, QStringLiteral("CurrentScore")).toLongLong(),
                  r.value(0, QStringLiteral("CardType")).toLongLong()};
}

bool cardExists(Database &db, const QString &cardId) {
    return stored(db, cardId).has_value();
}

Outcome returnedCard(const QString &focus) {
    return Outcome::refuse(QStringLiteral("已停用的会员卡号不能进行换卡操作!"), focus);
}

// Why the old card cannot be exchanged now, if it cannot.
std::optional<Outcome> notExchangeable(Database &db, const QString &oldCard) {
    const auto card = stored(db, oldCard);
    if (!card)
        return Outcome::refuse(QStringLiteral("原会员卡号不存在!"), kOldBox);
    if (card->state == 3)
        return returnedCard(kOldBox);
    return std::nullopt;
}

Outcome numberTaken() {
    return Outcome::refuse(QStringLiteral("该卡号已存在，请重新输入！"), kNewBox);
}

Outcome sameType() {
    return Outcome::refuse(QStringLiteral("新会员卡类型不能跟原类型相同!"), kTypeList);
}

} // namespace

QString changedMessage() {
    return QStringLiteral("该会员卡的状态已被改变,请重新查询!");
}

QStringList exchangeFieldCaptions() {
    return {QStringLiteral("原会员卡号"), QStringLiteral("会员姓名")};
}

QStringList upgradeFieldCaptions() {
    return {QStringLiteral("会员卡号"), QStringLiteral("会员姓名"), QStringLiteral("证件号码")};
}

// The three upgrade captions plus a fourth for the telephone search.
QStringList returnFieldCaptions() {
    return upgradeFieldCaptions() << QStringLiteral("联系电话");
}

// Upgrade lists cards in every state, returned ones included. Loss report lists state 1 and loss
// cancel lists state 2. Return lists every card not in state 3, matched on the exact card number.
RowSet search(Database &db, Purpose purpose, int field, const QString &value) {
    const SqlFilter f = condition(field, value, purpose == Purpose::Return);
    Params params = f.params;
    QString sql = kColumns + QStringLiteral(" where ") + f.sql;
    switch (purpose) {
    case Purpose::Upgrade:
        sql += QStringLiteral(" order by CustomerInfo.CustomerName,CardInfo.CardID");
        break;
    case Purpose::ReportLoss:
    case Purpose::CancelLoss:
        sql += QStringLiteral(" and CardInfo.CardState=:state order by CardInfo.CardState,CardInfo.CardID");
        params.emplace_back(QStringLiteral(":state"), purpose == Purpose::ReportLoss ? 1 : 2);
        break;
    case Purpose::Return:
        sql += QStringLiteral(" and CardInfo.CardState<>3 order by CardInfo.CardState,CardInfo.CardID");
        break;
    }
    return db.query(sql, params);
}

// Only name or card number is searched. When several cards match, the lowest card number is taken,
// and it is refused if returned even when other matches are not.
Lookup findForExchange(Database &db, int field, const QString &value) {
    const bool byName = field == ByName;
    if (value.isEmpty())
        return {
            Outcome::refuse(byName ? QStringLiteral("请输入会员姓名!") : QStringLiteral("请输入会员卡号!"), kOldBox),
            {}};
    const SqlFilter f = condition(byName ? ByName : ByCardId, value, false);
    const RowSet r =
        db.query(kColumns + QStringLiteral(" where ") + f.sql + QStringLiteral(" order by CardInfo.CardID"), f.params);
    if (r.isEmpty())
        return {Outcome::refuse(QStringLiteral("没有该会员卡信息!"), kOldBox), {}};
    Card c;
    c.cardId = r.value(0, QStringLiteral("CardID")).toString();
    c.customerName = r.value(0, QStringLiteral("CustomerName")).toString();
    c.typeName = r.value(0, QStringLiteral("TypeName")).toString();
    c.balance = r.money(0, QStringLiteral("Balance"));
    c.score = r.value(0, QStringLiteral("CurrentScore")).toLongLong();
    c.state = r.value(0, QStringLiteral("CardState")).toInt();
    if (c.state == 3)
        return {returnedCard(kOldBox), {}};
    return {Outcome::success(), c};
}

// Checks run in this order, each stopping at the first failure: old number given, old card
// exchangeable, new number given, new number free, then confirmation.
Outcome exchange(AppContext &ctx, const QString &oldCard, const QString &newCard, const Confirm &confirm) {
    Database &db = ctx.database();
    if (oldCard.isEmpty())
        return Outcome::refuse(QStringLiteral("请输入原会员卡号!"), kOldBox);
    if (auto why = notExchangeable(db, oldCard))
        return *why;
    if (newCard.isEmpty())
        return Outcome::refuse(QStringLiteral("请输入新会员卡号!"), kNewBox);
    if (cardExists(db, newCard))
        return numberTaken();
    if (!confirm(QStringLiteral("确认要进行换卡操作吗?")))
        return Outcome::declined();

    // CardID1 is the new number and CardID2 the old one in every statement below.
    const Params p{{QStringLiteral(":CardID1"), newCard}, {QStringLiteral(":CardID2"), oldCard}};
    try {
        Transaction tx(db);
        // The card first, guarded: a card returned or renamed meanwhile changes no row, and a number
        // another workstation took meanwhile clashes with the key.
        db.exec(
            QStringLiteral("Update CardInfo set CardState=1,CardID=:CardID1 where CardID=:CardID2 and CardState<>3"),
            p);
        if (db.changes() != 1) {
            // Rolled back before the re-read. A card that is now missing or returned gets its own
            // refusal; anything else gets changedMessage().
            tx.rollback();
            return notExchangeable(db, oldCard).value_or(Outcome::refuse(changedMessage(), kOldBox));
        }
        // The card's movements, JF_THSP rows and bills follow it to the new number inside the same
        // transaction.
        db.exec(QStringLiteral("Update CardBill set CardID=:CardID1 where CardID=:CardID2"), p);
        db.exec(QStringLiteral("Update JF_THSP set CardID=:CardID1 where CardID=:CardID2"), p);
        db.exec(QStringLiteral("Update ConsumeMaster set CardID=:CardID1 where CardID=:CardID2"), p);
        tx.commit();
    } catch (const DbError &e) {
        // Rolled back by now: the old number is still everywhere.
        if (e.kind() == DbError::Kind::Constraint && cardExists(db, newCard))
            return numberTaken();
        throw;
    }
    return Outcome::success(QStringLiteral("换卡操作完成!"));
}

// The checks come before the question; the write is one guarded statement with no transaction, and
// no log row is written.
Outcome upgrade(AppContext &ctx, const QString &cardId, qint64 typeKey, const Confirm &confirm) {
    Database &db = ctx.database();
    if (cardId.isEmpty())
        return Outcome::refuse(QStringLiteral("请先选择要升级的卡号!"));
    if (typeKey < 0)
        return Outcome::refuse(QStringLiteral("请选择新会员卡类型!"), kTypeList);
    if (const Outcome gone = cardtypes::require(db, typeKey, kTypeList); !gone.ok)
        return gone;
    const auto card = stored(db, cardId);
    if (!card)
        return Outcome::refuse(changedMessage());
    if (card->type == typeKey)
        return sameType();
    if (!confirm(QStringLiteral("确认要升级卡类型吗?")))
        return Outcome::declined();
    db.exec(QStringLiteral("Update CardInfo set CardType=:CardType where CardID=:CardID and CardType<>:CardType"
                           " and exists (select 1 from RebateInfo where RebateInfo.CardType=:CardType)"),
            {{QStringLiteral(":CardType"), typeKey}, {QStringLiteral(":CardID"), cardId}});
    // Exactly one row changed: the card existed, had another type, and the new type still existed.
    if (db.changes() == 1)
        return Outcome::success();
    // Something changed since the checks; say which.
    if (const Outcome gone = cardtypes::require(db, typeKey, kTypeList); !gone.ok)
        return gone;
    const auto now = stored(db, cardId);
    if (now && now->type == typeKey)
        return sameType();
    return Outcome::refuse(changedMessage());
}

// A report moves state 1 to 2 and a cancel moves 2 to 1. The was-state guard refuses a card that
// another workstation already moved.
Outcome changeLoss(AppContext &ctx, LossAction action, bool listEmpty, const QString &cardId, const Confirm &confirm) {
    Database &db = ctx.database();
    const bool report = action == LossAction::Report;
    if (listEmpty)
        return Outcome::refuse(report ? QStringLiteral("没有要挂失的卡号!") : QStringLiteral("没有要解挂的卡号!"));
    if (cardId.isEmpty())
        return Outcome::refuse(report ? QStringLiteral("请先选择要挂失的卡号!")
                                      : QStringLiteral("请先选择要解挂的卡号!"));
    const QString question = report ? QStringLiteral("确认要挂失卡号<%1>?") : QStringLiteral("确认要解挂卡号<%1>?");
    if (!confirm(question.arg(cardId)))
        return Outcome::declined();

    // OPSJ holds the day of the change, as a date-time at midnight.
    const QString today = ctx.clock->now().date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    // Not in a try block: a refusal returns with the transaction uncommitted, and a database error
    // propagates.
    Transaction tx(db);
    db.exec(
        QStringLiteral("Update CardInfo set CardState=:CardState,OPSJ=:OPSJ where CardID=:CardID and CardState=:was"),
        {{QStringLiteral(":CardState"), report ? 2 : 1},
         {QStringLiteral(":OPSJ"), today},
         {QStringLiteral(":CardID"), cardId},
         {QStringLiteral(":was"), report ? 1 : 2}});
    if (db.changes() != 1)
        return Outcome::refuse(changedMessage());
    // Logged inside the transaction, so the log row commits only together with the state change.
    ctx.WriteOpLog(kPurviewLoss, oplog::kSuccess,
                   report ? QStringLiteral("挂失成功.挂失卡号[%1]").arg(cardId)
                          : QStringLiteral("解挂完成.解挂的卡号[%1]").arg(cardId));
    tx.commit();
    return Outcome::success(report ? QStringLiteral("挂失成功!") : QStringLiteral("卡解挂成功!"));
}

// Only a positive balance needs confirmation and adds the balance and points to the log text; a
// zero or negative balance is returned without asking.
Outcome returnCard(AppContext &ctx, bool listEmpty, const QString &cardId, const Confirm &confirm) {
    Database &db = ctx.database();
    if (listEmpty)
        return Outcome::refuse(QStringLiteral("没有要退的会员卡号!"));
    if (cardId.isEmpty())
        return Outcome::refuse(QStringLiteral("请先选择要退的会员卡号!"));
    const auto card = stored(db, cardId);
    if (!card || card->state == 3)
        return Outcome::refuse(changedMessage());

    QString logText = QStringLiteral("客户退卡 退卡卡号[%1]").arg(cardId);
    if (card->balance > Money()) {
        if (!confirm(QStringLiteral("此用户卡的余额不为零,是否清退用户金额?")))
            return Outcome::declined();
        logText += QStringLiteral(" 卡余额:[%1]卡内积分[%2]").arg(card->balance.toPlainString()).arg(card->score);
    }
    try {
        Transaction tx(db);
        // Guarded on the balance read above too: the payout is exactly what the card held.
        db.exec(QStringLiteral("Update CardInfo set CardState=:CardState,Balance=:Balance,CurrentExpenditure=0,"
                               "TotalExpenditure=0 where CardID=:CardID and CardState<>3 and Balance=:was"),
                {{QStringLiteral(":CardState"), 3},
                 {QStringLiteral(":Balance"), QVariant::fromValue(Money())},
                 {QStringLiteral(":CardID"), cardId},
                 {QStringLiteral(":was"), QVariant::fromValue(card->balance)}});
        if (db.changes() != 1)
            return Outcome::refuse(changedMessage());
        // The movement records the balance that was read, which is exactly what the guarded update
        // cleared.
        db.exec(QStringLiteral("Insert into CardBill(CardID,OpTime,OpType,OpUser,Amount,Description) "
                               "Values(:CardID,:OpTime,:OpType,:OpUser,:Amount,:Description)"),
                {{QStringLiteral(":CardID"), cardId},
                 {QStringLiteral(":OpTime"), ctx.clock->nowText()},
                 {QStringLiteral(":OpType"), QStringLiteral("退卡")},
                 {QStringLiteral(":OpUser"), ctx.operatorId},
                 {QStringLiteral(":Amount"), QVariant::fromValue(card->balance)},
                 {QStringLiteral(":Description"), QStringLiteral("为客户办理退卡.卡号[%1]").arg(cardId)}});
        ctx.WriteOpLog(kPurviewReturn, oplog::kSuccess, logText);
        tx.commit();
    } catch (const DbError &e) {
        // Rolled back: the card keeps its state and balance. The operator is told instead of
        // being left with a window that seems to have done nothing.
        errorlog::write(QStringLiteral("退卡"), e);
        return Outcome::refuse(QStringLiteral("退卡失败!"), {}, Prompts::Icon::Error);
    }
    return Outcome::success(QStringLiteral("卡操作成功，退卡完成!"));
}

} // namespace cardlife
