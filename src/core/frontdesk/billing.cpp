/*
 * Opens bills on hand cards. NextBillNo derives the day's next bill number, and checkQuickOpen
 * validates a typed card number for quick opening and returns the stored number. openBill inserts
 * the ConsumeMaster row, retrying when another workstation took the number, then marks the card
 * busy with a guarded update. The success log entry goes into the same transaction. If the card
 * guard fails, everything rolls back and the refusal gives the card's current busy text.
 */
#include "frontdesk/billing.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "frontdesk/handcards.h"

namespace billing {
namespace {

// Focus name for the note edit, returned when the note is too long.
const QString kCardMemo = QStringLiteral("memKDBZ");

QString openDescription(const QString &card, const QString &room, const QString &note) {
    return QStringLiteral("客户开单。手牌号[") + card + QStringLiteral("]，房间号[") + room +
           QStringLiteral("]，开单备注[") + note + QStringLiteral("]");
}

} // namespace

// Numbers are the eight-digit date followed by four digits. The range from d up to d+"9999Z" takes
// in every such number of that day and none of another day.
std::optional<QString> NextBillNo(Database &db, const QDate &day) {
    const QString d = day.toString(QStringLiteral("yyyyMMdd"));
    // A range on the key rather than like: the index answers it on both engines.
    const QVariant sn = db.scalar(QStringLiteral("select max(KHConsumeSN) from ConsumeMaster where KHConsumeSN>=:lo "
                                                 "and KHConsumeSN<:hi"),
                                  {{QStringLiteral(":lo"), d}, {QStringLiteral(":hi"), d + QStringLiteral("9999Z")}});
    const QString last = sn.toString();
    // No bill yet that day gives serial 0001.
    if (last.isEmpty())
        return d + QStringLiteral("0001");
    // The four digits after the date. Example: the last number ending 0042 gives 43, which is
    // padded to 0043. Once 9999 is used, nullopt is returned.
    const int serial = last.mid(8, 4).toInt() + 1;
    if (serial > 9999)
        return std::nullopt;
    return d + QStringLiteral("%1").arg(serial, 4, 10, QLatin1Char('0'));
}

Outcome checkQuickOpen(AppContext &ctx, const QString &typed) {
    const QString no = typed.trimmed();
    if (no.isEmpty())
        return Outcome::refuse(QStringLiteral("请输入手牌编号!"));
    // Permission is checked after the empty-input refusal and before the card lookup.
    if (!ctx.HasPermission(kOpenPurview))
        return Outcome::refuse(QStringLiteral("您没有开单的权限!"));
    const auto card = handcards::find(ctx.database(), no);
    if (!card)
        return Outcome::refuse(QStringLiteral("无此手牌号!"));
    // An empty busyText means the card is free; otherwise that text is the refusal.
    const QString busy = handcards::busyText(card->state);
    if (!busy.isEmpty())
        return Outcome::refuse(busy);
    Outcome ok = Outcome::success();
    // The value is the card number as stored, not as typed.
    ok.value = card->no;
    return ok;
}

Outcome openBill(AppContext &ctx, const OpenRequest &req) {
    const QString no = req.card.trimmed();
    if (no.isEmpty())
        return Outcome::refuse(QStringLiteral("请先选择一个手牌!"));
    // The length is counted in QString characters.
    if (req.note.size() > kNoteLength)
        return Outcome::refuse(QStringLiteral("开单备注不能超过%1个字!").arg(kNoteLength), kCardMemo);
    if (req.guests < 1)
        return Outcome::refuse(QStringLiteral("请输入顾客人数!"), QStringLiteral("fedtGKRS"));
    Database &db = ctx.database();
    const auto card = handcards::find(db, no);
    // A card whose room was not found is refused just like an unknown card.
    if (!card || !card->roomFound)
        return Outcome::refuse(QStringLiteral("没有查到该手牌的相关信息!"));
    // The time text is read once and written to both the bill and the card. The bill's date comes
    // from clock->now() on each attempt.
    const QString now = ctx.clock->nowText();
    const QString description = openDescription(card->no, card->room, req.note);
    // An expected Free state accepts any state outside 1, 2 and 3. Any other expected state must
    // match exactly, and Opened also requires the card to hold no bill number.
    const QString guard = req.expectedState == handcards::Free ? QStringLiteral("SP_State not in (1,2,3)")
                                                               : QStringLiteral("SP_State=%1").arg(req.expectedState);
    try {
        Transaction tx(db);
        // The bill number is the highest of the day plus one; another workstation taking the same
        // number between the read and the insert makes the key refuse it, and the next read sees it.
        QString bill;
        // A constraint error retries with a freshly read number. Attempts 0 to 5 allow six
        // inserts; the sixth collision, or any other error, goes to the outer handler.
        for (int attempt = 0;; ++attempt) {
            const auto next = NextBillNo(db, ctx.clock->now().date());
            if (!next)
                return Outcome::refuse(QStringLiteral("今日单据号已用完(9999张)，无法再开单!"));
            bill = *next;
            Transaction insert(db);
            try {
                db.exec(
                    QStringLiteral("insert into ConsumeMaster(KHConsumeSN,CardID,UserID,XFSPH,XFRH,ConsumeTime,JZBZ,"
                                   "JZDH,JZDHBZ) values(:sn,'',:user,:card,:room,:now,0,:sn,0)"),
                    {{QStringLiteral(":sn"), bill},
                     {QStringLiteral(":user"), ctx.operatorId},
                     {QStringLiteral(":card"), card->no},
                     {QStringLiteral(":room"), card->room},
                     {QStringLiteral(":now"), now}});
                insert.commit();
                break;
            } catch (const DbError &e) {
                // Only the inner insert is undone; the outer transaction stays open for the next
                // attempt.
                insert.rollback();
                if (e.kind() != DbError::Kind::Constraint || attempt >= 5)
                    throw;
            }
        }
        // A card on which the bill is opened stays attached to one bill: the guard fails when
        // another workstation opened, reserved or used the card since it was read.
        db.exec(QStringLiteral("update SPXX set SP_RCSL=:guests,SP_State=2,SP_SYSJ=:now,BZ=:bz,KHConsumeSN=:sn where "
                               "SP_No=:card and ") +
                    guard +
                    (req.expectedState == handcards::Opened ? QStringLiteral(" and KHConsumeSN=''") : QString()),
                {{QStringLiteral(":guests"), req.guests},
                 {QStringLiteral(":now"), now},
                 {QStringLiteral(":bz"), req.note},
                 {QStringLiteral(":sn"), bill},
                 {QStringLiteral(":card"), card->no}});
        // A failed guard rolls back the bill row as well. The card is read again after the
        // rollback to choose the message, falling back to "该手牌已被占用!".
        if (db.changes() != 1) {
            tx.rollback();
            const auto again = handcards::find(db, no);
            const QString busy = again ? handcards::busyText(again->state) : QString();
            return Outcome::refuse(busy.isEmpty() ? QStringLiteral("该手牌已被占用!") : busy);
        }
        ctx.WriteOpLog(kOpenPurview, oplog::kSuccess, description);
        tx.commit();
        Outcome ok = Outcome::success();
        // The value is the new bill number.
        ok.value = bill;
        return ok;
    } catch (const DbError &) {
        try {
            // The failure entry is a separate write, and its own DbError is swallowed.
            ctx.WriteOpLog(kOpenPurview, oplog::kFailure, description);
        } catch (const DbError &) {
            // the failure itself is what the operator is told about
        }
        return Outcome::refuse(QStringLiteral("开单失败!"), {}, Prompts::Icon::Error);
    }
}

} // namespace billing
