/*
 * Checks and changes card and operator passwords, and resets card passwords to the initial one.
 * storedCardPassword and matches serve every card path: a card verifies either against the initial
 * password read from SysParameters at that moment, when CardPwd holds initialMarker(), or through
 * passwords::verify against a stored hash. Each change runs its checks in a fixed order (card, old
 * password, confirmation), hashes the new password, and updates only the exact hash it verified.
 * The change and its log row share one transaction, and commit() is reached only when exactly one
 * row changed.
 */
#include "members/cardpasswords.h"

#include "app/appcontext.h"
#include "app/database.h"
#include "app/passwords.h"

#include <optional>

namespace cardpasswords {
namespace {
const QString kCardNo = QStringLiteral("fedtNo");
const QString kOld = QStringLiteral("fedtOldMM");
const QString kConfirm = QStringLiteral("fedtOkMM");
const QString kResetNo = QStringLiteral("edtKH");

// std::nullopt means only that no CardInfo row has this number. A row that exists always yields a
// string, so the password checks after it can tell a missing card from a wrong password.
std::optional<QString> storedCardPassword(Database &db, const QString &cardId) {
    const RowSet r =
        db.query(QStringLiteral("select CardPwd from CardInfo where CardID=:id"), {{QStringLiteral(":id"), cardId}});
    if (r.isEmpty())
        return std::nullopt;
    return r.value(0, QStringLiteral("CardPwd")).toString();
}

// While the marker is stored, the typed text is compared as plain text with the initial password
// in force now. If the setting changes from A to B, a reset card then accepts B and no longer A.
bool matches(Database &db, const QString &stored, const QString &typed) {
    if (stored == initialMarker())
        return typed == initialPassword(db);
    return passwords::verify(stored, typed);
}
} // namespace

QString initialPasswordParameter() {
    return QStringLiteral("CardInitPwd");
}

QString initialPassword(Database &db) {
    const RowSet r = db.query(QStringLiteral("select PValue from SysParameters where PName=:name"),
                              {{QStringLiteral(":name"), initialPasswordParameter()}});
    // When SysParameters has no CardInitPwd row, the built-in default is used.
    return r.isEmpty() ? QStringLiteral("41307") : r.value(0, QStringLiteral("PValue")).toString();
}

QString initialMarker() {
    // A libsodium hash starts with "$": this can never be one.
    return QStringLiteral("!initial");
}

bool verifyCardPassword(Database &db, const QString &cardId, const QString &typed) {
    const auto stored = storedCardPassword(db, cardId);
    return stored && matches(db, *stored, typed);
}

Outcome changeCardPassword(AppContext &ctx, const QString &cardId, const QString &oldPassword,
                           const QString &newPassword, const QString &confirmation) {
    Database &db = ctx.database();
    if (cardId.isEmpty())
        return Outcome::refuse(QStringLiteral("请输入会员卡号!"), kCardNo);
    const auto stored = storedCardPassword(db, cardId);
    if (!stored)
        return Outcome::refuse(QStringLiteral("卡号不存在，请重新输入!"), kCardNo);
    // The same refusal is returned for a wrong old password and for a lost conditional write, so
    // the operator is sent back to the old-password field either way.
    const Outcome wrongOld = Outcome::refuse(QStringLiteral("该会员卡的原密码不正确,请重新输入!"), kOld);
    if (!matches(db, *stored, oldPassword))
        return wrongOld;
    if (newPassword != confirmation)
        return Outcome::refuse(QStringLiteral("请确认两次所输入的会员卡密码是否一致?"), kConfirm);
    const QString hashed = passwords::hash(newPassword);
    Transaction tx(db);
    // Written only over the password that was verified: one changed meanwhile is not overwritten.
    db.exec(QStringLiteral("Update CardInfo set CardPwd=:pwd where CardID=:id and CardPwd=:old"),
            {{QStringLiteral(":pwd"), hashed}, {QStringLiteral(":id"), cardId}, {QStringLiteral(":old"), *stored}});
    // The update matched zero rows, so another workstation changed the password after it was read.
    // The function returns before commit(), so neither the write nor the log row is committed.
    if (db.changes() != 1)
        return wrongOld;
    ctx.WriteOpLog(kPurviewCard, oplog::kSuccess, QStringLiteral("修改卡密码成功.卡号[%1]").arg(cardId));
    tx.commit();
    return Outcome::success(QStringLiteral("密码修改成功!"));
}

Outcome changeOperatorPassword(AppContext &ctx, const QString &oldPassword, const QString &newPassword,
                               const QString &confirmation) {
    Database &db = ctx.database();
    const Params byId{{QStringLiteral(":id"), ctx.operatorId}};
    const RowSet r = db.query(QStringLiteral("select UserPwd from Users where UserID=:id"), byId);
    const QString stored = r.isEmpty() ? QString() : r.value(0, QStringLiteral("UserPwd")).toString();
    const Outcome wrongOld = Outcome::refuse(QStringLiteral("你输入的原密码不正确,请重新输入!"), kOld);
    // A missing Users row for the logged-in operator is refused like a wrong password. The empty
    // stored string is never passed to verify.
    if (r.isEmpty() || !passwords::verify(stored, oldPassword))
        return wrongOld;
    if (newPassword != confirmation)
        return Outcome::refuse(QStringLiteral("请确认两次所输入的用户密码是否一致?"), kConfirm);
    const QString hashed = passwords::hash(newPassword);
    Transaction tx(db);
    db.exec(
        QStringLiteral("update Users set UserPwd=:pwd where UserID=:id and UserPwd=:old"),
        {{QStringLiteral(":pwd"), hashed}, {QStringLiteral(":id"), ctx.operatorId}, {QStringLiteral(":old"), stored}});
    if (db.changes() != 1)
        return wrongOld;
    ctx.WriteOpLog(kPurviewOperator, oplog::kSuccess,
                   QStringLiteral("修改用户密码成功.用户工号[%1]").arg(ctx.operatorId));
    tx.commit();
    return Outcome::success(QStringLiteral("用户密码修改成功!"));
}

Outcome resetCard(AppContext &ctx, const QString &cardId, const Confirm &confirm) {
    Database &db = ctx.database();
    const Outcome noCard = Outcome::refuse(QStringLiteral("没有该卡号!"), kResetNo);
    if (cardId.isEmpty())
        return Outcome::refuse(QStringLiteral("请输入卡号!"), kResetNo);
    if (!storedCardPassword(db, cardId))
        return noCard;
    // The existence check comes before the question, so no confirmation is asked for a number that
    // does not exist.
    if (!confirm(QStringLiteral("执行此操作将会导致卡原密码丢失。确认要初始化卡<%1>的密码吗?").arg(cardId)))
        return Outcome::declined();
    db.exec(QStringLiteral("Update CardInfo set CardPwd=:pwd where CardID=:id"),
            {{QStringLiteral(":pwd"), initialMarker()}, {QStringLiteral(":id"), cardId}});
    // Zero changed rows means the card was deleted between the check and the update.
    if (db.changes() != 1)
        return noCard;
    return Outcome::success(QStringLiteral("操作完成! 会员卡新密码为%1").arg(initialPassword(db)));
}

Outcome resetAllCards(AppContext &ctx, const Confirm &confirm) {
    Database &db = ctx.database();
    if (!confirm(QStringLiteral("执行此操作将会导致所有卡原密码丢失!确认要初始化卡密码吗?")))
        return Outcome::declined();
    // One statement for every card; a card already on the initial password is left as it is.
    db.exec(QStringLiteral("Update CardInfo set CardPwd=:pwd where CardPwd<>:pwd"),
            {{QStringLiteral(":pwd"), initialMarker()}});
    // The message shows the initial password as read after the update, which is the one the reset
    // cards now accept.
    return Outcome::success(QStringLiteral("卡密码初始化完成! 会员卡新密码为%1").arg(initialPassword(db)));
}

} // namespace cardpasswords
