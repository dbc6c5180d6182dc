/*
 * Issues a member card. issue() checks the request in the window's order, then opens a transaction
 * in which write() inserts the "开户" card movement, marks an existing member or inserts a new one,
 * and inserts the card, copying its type from RebateInfo. A refusal found while writing comes back
 * as an optional, so the transaction ends uncommitted before the failure log row is written. On
 * success, the log row and the initial password read happen inside the same transaction before
 * commit.
 */
#include "members/cardissue.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/errorlog.h"
#include "app/money.h"
#include "members/cardpasswords.h"
#include "members/cardtypes.h"
#include "members/members.h"

#include <optional>

namespace cardissue {
namespace {
// Names of the window's controls; each refusal carries one so the window can focus it.
const QString kType = QStringLiteral("fcomboType");
const QString kCard = QStringLiteral("fedtKH");
const QString kAmount = QStringLiteral("fedtJE");
const QString kPoints = QStringLiteral("tedtZSJF");
const QString kName = QStringLiteral("tsedtXM");
const QString kMemberChoice = QStringLiteral("RadioGroup1");

bool cardExists(Database &db, const QString &cardId) {
    return !db.query(QStringLiteral("select CardID from CardInfo where CardID=:id"), {{QStringLiteral(":id"), cardId}})
                .isEmpty();
}

// Focuses the radio group that chooses between a new and an existing member, so the operator picks
// again.
Outcome memberGone() {
    return Outcome::refuse(QStringLiteral("该会员资料已被删除,请重新选取!"), kMemberChoice);
}

// The rows of one issue, inside the caller's transaction. A refusal found while writing is
// returned (the caller rolls back); a database failure propagates.
std::optional<Outcome> write(AppContext &ctx, const Request &r, Money amount, qint64 points, qint64 &custId) {
    Database &db = ctx.database();
    // The movement is written first with the amount as typed, and with the points text untrimmed
    // after its description.
    db.exec(QStringLiteral("insert into CardBill(CardID,OpTime,OpType,OpUser,Amount,Description) "
                           "values(:CardID,:OpTime,:OpType,:OpUser,:Amount,:Description)"),
            {{QStringLiteral(":CardID"), r.cardId},
             {QStringLiteral(":OpTime"), ctx.clock->nowText()},
             {QStringLiteral(":OpType"), QStringLiteral("开户")},
             {QStringLiteral(":OpUser"), ctx.operatorId},
             {QStringLiteral(":Amount"), QVariant::fromValue(amount)},
             {QStringLiteral(":Description"), QStringLiteral("开户时赠送积分") + r.pointsText}});

    // The where clause also skips members with CustLX 2, so such a member is refused exactly like
    // one deleted meanwhile.
    if (r.existingMember) {
        db.exec(QStringLiteral("update CustomerInfo set FSBZ=1 where CustID=:CustID and CustLX<>2"),
                {{QStringLiteral(":CustID"), r.custId}});
        if (db.changes() != 1)
            return memberGone();
        // Reported back to issue(), which returns it in the outcome's value.
        custId = r.custId;
    } else {
        // The key comes from the insert itself: two members of one name never get each other's card.
        custId = db.insert(QStringLiteral("insert into CustomerInfo(CustomerID,CustomerName,Sex,Mobile,Addr,BirthDay,"
                                          "E_Mail,ZP,OPBZ,CustLX,FSBZ) values(:CustomerID,:CustomerName,:Sex,:Mobile,"
                                          ":Addr,:BirthDay,:E_Mail,:ZP,'',0,1)"),
                           {{QStringLiteral(":CustomerID"), members::idNumberToStore(r.idNumber)},
                            {QStringLiteral(":CustomerName"), r.name},
                            {QStringLiteral(":Sex"), r.sex},
                            {QStringLiteral(":Mobile"), r.mobile},
                            {QStringLiteral(":Addr"), r.addr},
                            {QStringLiteral(":BirthDay"), r.birthDay},
                            {QStringLiteral(":E_Mail"), r.eMail},
                            {QStringLiteral(":ZP"), r.photo.isEmpty() ? QVariant() : QVariant(r.photo)}},
                           QStringLiteral("CustID"));
    }

    // The type is looked at again in the write: a type deleted meanwhile gets no card. The card
    // number's key refuses a number another workstation took since the check.
    const QString insertCard = QStringLiteral(
        "insert into CardInfo(CardID,CardType,CardPwd,CustomerID,CardCustID,CardState,Balance,CurrentScore,"
        "TotalScore,KJE,CurrentExpenditure,TotalExpenditure,BKRY,ZSCORE) "
        "select :CardID,CardType,:CardPwd,:CustomerID,cast(:CardCustID as bigint),1,cast(:Balance as bigint),"
        "cast(:Points as bigint),cast(:Points as bigint),cast(:Balance as bigint),0,0,:BKRY,cast(:Points as bigint) "
        "from RebateInfo where CardType=:CardType");
    // The insert selects from RebateInfo, so a type deleted since cardtypes::require gives zero
    // rows, not an error. The amount fills Balance and KJE, and the points fill CurrentScore,
    // TotalScore and ZSCORE.
    try {
        db.exec(insertCard, {{QStringLiteral(":CardID"), r.cardId},
                             {QStringLiteral(":CardType"), r.cardType},
                             {QStringLiteral(":CardPwd"), cardpasswords::initialMarker()},
                             {QStringLiteral(":CustomerID"), members::idNumberToStore(r.idNumber)},
                             {QStringLiteral(":CardCustID"), custId},
                             {QStringLiteral(":Balance"), QVariant::fromValue(amount)},
                             {QStringLiteral(":Points"), points},
                             {QStringLiteral(":BKRY"), r.handledBy}});
    } catch (const DbError &e) {
        // The failed statement undid itself; the number is looked up to tell a key clash from
        // any other refusal.
        if (e.kind() == DbError::Kind::Constraint && cardExists(db, r.cardId))
            return Outcome::refuse(duplicateMessage(), kCard);
        throw;
    }
    // Reached only when the type row is gone; nothing is committed, because issue() does not
    // commit on a refusal.
    if (db.changes() != 1)
        return Outcome::refuse(cardtypes::goneMessage(), kType);
    return std::nullopt;
}

// Swallows a database error while logging and sends it to the error log, so issue()'s refusal or
// rethrow still happens.
void logFailure(AppContext &ctx, const Request &r) {
    try {
        ctx.WriteOpLog(kPurview, oplog::kFailure,
                       QStringLiteral("发卡失败.客户姓名[%1],卡号[%2]").arg(r.name, r.cardId));
    } catch (const DbError &e) {
        errorlog::write(QStringLiteral("发卡 (写操作日志)"), e);
    }
}
} // namespace

// Shared by the pre-check in issue() and the key clash in write(), so both look the same to the
// window.
QString duplicateMessage() {
    return QStringLiteral("卡号已经存在,请重新输入!");
}

Outcome issue(AppContext &ctx, const Request &r) {
    Database &db = ctx.database();
    if (r.cardType < 0)
        return Outcome::refuse(QStringLiteral("请先选择一个卡类型!"), kType);
    if (r.cardId.isEmpty())
        return Outcome::refuse(QStringLiteral("请输入会员卡号!"), kCard);
    // Checked before the amount and points, so a taken number is reported even when the other
    // fields are also wrong.
    if (cardExists(db, r.cardId))
        return Outcome::refuse(duplicateMessage(), kCard);
    const std::optional<Money> amount = Money::parse(r.amountText);
    if (!amount)
        return Outcome::refuse(QStringLiteral("金额输入不对，请确认!"), kAmount, Prompts::Icon::Error);
    bool pointsOk = false;
    // Trimmed first, so " 12" is accepted while "1.5" or an empty text is refused; negative values
    // pass.
    const qint64 points = r.pointsText.trimmed().toInt(&pointsOk);
    if (!pointsOk)
        return Outcome::refuse(QStringLiteral("赠送积分输入不正确!"), kPoints);
    if (r.name.trimmed().isEmpty())
        return Outcome::refuse(QStringLiteral("请输入客户姓名!"), kName);
    if (const Outcome type = cardtypes::require(db, r.cardType, kType); !type)
        return type;
    // An existing member without a positive key cannot be marked, so it is treated as deleted.
    if (r.existingMember && r.custId <= 0)
        return memberGone();

    qint64 custId = 0;
    std::optional<Outcome> refused;
    QString password;
    try {
        Transaction tx(db);
        refused = write(ctx, r, *amount, points, custId);
        if (!refused) {
            ctx.WriteOpLog(kPurview, oplog::kSuccess,
                           QStringLiteral("发卡成功.客户姓名[%1],卡号[%2]").arg(r.name, r.cardId));
            // Read inside the transaction, after the card row is written and before commit, so the
            // message shows the password in force.
            password = cardpasswords::initialPassword(db);
            tx.commit();
        }
    } catch (const DbError &) {
        // Rolled back by now: neither card, nor movement, nor new member remains.
        logFailure(ctx, r);
        throw;
    }
    // The transaction ended uncommitted when the try block closed, so the failure row is written
    // on its own.
    if (refused) {
        logFailure(ctx, r);
        return *refused;
    }
    Outcome o = Outcome::success(QStringLiteral("发卡成功! 卡初始密码是") + password);
    // Holds the new member's generated key, or the existing member's key, as text.
    o.value = QString::number(custId);
    return o;
}

} // namespace cardissue
