/*
 * Maintains rooms and hand cards. Every write trims its input, validates it, checks existence,
 * asks Confirm and only then writes. Two helpers make a write that loses a race with another
 * workstation report the same refusal as the check would have. guardedWrite serves deletes whose
 * WHERE clause repeats the check, and guardedInsert serves inserts guarded by key uniqueness.
 * Modifications go through execOutcome without such a guard.
 */
#include "catalogue/premises.h"

#include <functional>

namespace premises {
namespace {

// Focus names returned with refusals, telling the window which edit to move to.
const QString kRoomNo = QStringLiteral("edtR_No");
const QString kRoomName = QStringLiteral("edtR_Name");
const QString kCardNo = QStringLiteral("edtSP_No");
const QString kCardRoom = QStringLiteral("cmbRoom");

// An exact match on R_No. Callers pass the number already trimmed.
bool roomExists(Database &db, const QString &no) {
    return !db.query(QStringLiteral("select R_No from K_Room where R_No=:no"), {{QStringLiteral(":no"), no}}).isEmpty();
}

bool cardExists(Database &db, const QString &no) {
    return !db.query(QStringLiteral("select SP_No from SPXX where SP_No=:no"), {{QStringLiteral(":no"), no}}).isEmpty();
}

// Runs a guarded write: done when exactly one row changed. When none did, the guard in the
// statement held (another workstation got there first), and reread picks the exact refusal.
Outcome guardedWrite(Database &db, const QString &sql, const Params &params, const QString &done, const QString &failed,
                     const std::function<Outcome()> &reread) {
    try {
        db.exec(sql, params);
        // Only exactly one changed row counts as done. Zero rows, or any other count, goes to
        // reread.
        if (db.changes() == 1)
            return Outcome::success(done);
        const Outcome why = reread();
        // When reread finds nothing to refuse, the operation's failure text is given, so a
        // changed-nothing write never reports success.
        return why.ok ? Outcome::refuse(failed) : why;
    } catch (const DbError &e) {
        // Only Busy escapes to the caller; every other DbError becomes the failure text.
        if (e.kind() == DbError::Kind::Busy)
            throw; // the one error path tells the operator to try again
        return Outcome::refuse(failed);
    }
}

// An insert whose key another workstation may have taken since the check: the key's uniqueness is
// the guard, and its refusal is the same text as the check's.
Outcome guardedInsert(Database &db, const QString &sql, const Params &params, const QString &done,
                      const QString &failed, const QString &taken, const QString &focus,
                      const std::function<bool()> &keyExists) {
    try {
        db.exec(sql, params);
        return Outcome::success(done);
    } catch (const DbError &e) {
        // A constraint error maps to the "taken" text only when keyExists confirms that the key is
        // present now. Other constraint errors fall through to the failure text. A DbError thrown
        // by keyExists itself propagates out of this handler.
        if (e.kind() == DbError::Kind::Constraint && keyExists())
            return Outcome::refuse(taken, focus);
        if (e.kind() == DbError::Kind::Busy)
            throw;
        return Outcome::refuse(failed);
    }
}
} // namespace

// Rows come in rowid order, so the list shows table order.
RowSet loadRooms(Database &db) {
    return db.query(QStringLiteral("select R_No,R_Name,BZ from K_Room order by rowid"));
}

RowSet loadHandCards(Database &db) {
    return db.query(QStringLiteral("select SP_No,SP_Name,R_No,BZ,SP_State from SPXX order by rowid"));
}

// The numbers follow loadRooms' order, so index i here matches row i there.
QStringList roomNumbers(Database &db) {
    const RowSet rows = loadRooms(db);
    QStringList out;
    for (int i = 0; i < rows.size(); ++i)
        out << rows.value(i, QStringLiteral("R_No")).toString();
    return out;
}

Outcome addRoom(Database &db, Room room, const Confirm &confirm) {
    // Trimming comes before the checks, so fields of spaces only count as empty and the values
    // stored carry no surrounding spaces.
    room.no = room.no.trimmed();
    room.name = room.name.trimmed();
    room.bz = room.bz.trimmed();
    if (room.no.isEmpty())
        return Outcome::refuse(QStringLiteral("请填写房间编号!"), kRoomNo);
    if (room.name.isEmpty())
        return Outcome::refuse(QStringLiteral("请填写房间名称!"), kRoomName);
    try {
        // Unlike the write below, a Busy error during this check is not rethrown; it gives the add
        // failure text.
        if (roomExists(db, room.no))
            return Outcome::refuse(QStringLiteral("该房间号已经存在!"), kRoomNo);
    } catch (const DbError &) {
        return Outcome::refuse(QStringLiteral("增加房间失败!"));
    }
    // The question is asked only once every check has passed. No is reported as declined, not as a
    // failure.
    if (!confirm(QStringLiteral("确认要增加房间吗?")))
        return Outcome::declined();
    // room is captured by reference, which holds because guardedInsert calls the lambda before it
    // returns.
    return guardedInsert(
        db, QStringLiteral("insert into K_Room(R_No,R_Name,BZ) values(:R_No,:R_Name,:BZ)"),
        {{QStringLiteral(":R_No"), room.no}, {QStringLiteral(":R_Name"), room.name}, {QStringLiteral(":BZ"), room.bz}},
        QStringLiteral("增加房间成功!"), QStringLiteral("增加房间失败!"), QStringLiteral("该房间号已经存在!"), kRoomNo,
        [&db, &room] { return roomExists(db, room.no); });
}

Outcome modifyRoom(Database &db, Room room, const Confirm &confirm) {
    room.no = room.no.trimmed();
    room.name = room.name.trimmed();
    room.bz = room.bz.trimmed();
    // R_No selects the row and cannot be changed here; only the name and BZ are updated.
    if (room.no.isEmpty())
        return Outcome::refuse(QStringLiteral("请选择要修改的房间编号!"));
    if (room.name.isEmpty())
        return Outcome::refuse(QStringLiteral("请填写房间名称!"), kRoomName);
    try {
        if (!roomExists(db, room.no))
            return Outcome::refuse(QStringLiteral("该房间号不存在!"));
    } catch (const DbError &) {
        return Outcome::refuse(QStringLiteral("修改房间信息失败!"));
    }
    if (!confirm(QStringLiteral("确认要修改房间信息吗?")))
        return Outcome::declined();
    return execOutcome(
        db, QStringLiteral("update K_Room set R_Name=:R_Name,BZ=:BZ where R_No=:R_No"),
        {{QStringLiteral(":R_Name"), room.name}, {QStringLiteral(":BZ"), room.bz}, {QStringLiteral(":R_No"), room.no}},
        QStringLiteral("修改房间信息成功!"), QStringLiteral("修改房间信息失败!"));
}

// Unlike add and modify, deleting asks for confirmation before the database checks, and the adding
// flag refuses before anything else.
Outcome deleteRoom(Database &db, bool adding, const QString &number, const Confirm &confirm) {
    const QString no = number.trimmed();
    if (adding)
        return Outcome::refuse(QStringLiteral("正在增加房间，不可执行删除操作!"));
    if (no.isEmpty())
        return Outcome::refuse(QStringLiteral("请选择要删除的房间!"));
    if (!confirm(QStringLiteral("确认要删除该房间吗?")))
        return Outcome::declined();
    try {
        // The room must exist and no SPXX row may reference it. A DbError in either check gives
        // the delete failure text.
        if (!roomExists(db, no))
            return Outcome::refuse(QStringLiteral("该房间号不存在!"));
        // Any hand card keeps its room, whatever the card's state.
        if (db.scalar(QStringLiteral("select count(*) as snum from SPXX where R_No=:no"), {{QStringLiteral(":no"), no}})
                .toInt() > 0)
            return Outcome::refuse(QStringLiteral("该房间有手牌，不能删除!"));
    } catch (const DbError &) {
        return Outcome::refuse(QStringLiteral("房间删除失败!"));
    }
    // The room may have gained a hand card since the check: the delete repeats it.
    return guardedWrite(
        db, QStringLiteral("delete from K_Room where R_No=:no and not exists (select 1 from SPXX where R_No=:no2)"),
        {{QStringLiteral(":no"), no}, {QStringLiteral(":no2"), no}}, QStringLiteral("房间删除成功!"),
        QStringLiteral("房间删除失败!"), [&db, no]() {
            // When the guarded delete changed nothing, a missing room is reported as such;
            // otherwise the hand-card guard must have held.
            if (!roomExists(db, no))
                return Outcome::refuse(QStringLiteral("该房间号不存在!"));
            return Outcome::refuse(QStringLiteral("该房间有手牌，不能删除!"));
        });
}

// Only the card number and room are required; the name may be empty. The room is checked for
// emptiness only, and is neither trimmed nor checked against K_Room.
Outcome addHandCard(Database &db, HandCard card, const Confirm &confirm) {
    card.no = card.no.trimmed();
    card.name = card.name.trimmed();
    card.bz = card.bz.trimmed();
    if (card.no.isEmpty())
        return Outcome::refuse(QStringLiteral("请输入手牌编号!"), kCardNo);
    if (card.room.isEmpty())
        return Outcome::refuse(QStringLiteral("请选择一个房间!"), kCardRoom);
    try {
        // A DbError here gives the add failure text and is not rethrown, Busy included.
        if (cardExists(db, card.no))
            return Outcome::refuse(QStringLiteral("该手牌号已经存在!"), kCardNo);
    } catch (const DbError &) {
        return Outcome::refuse(QStringLiteral("增加手牌失败!"));
    }
    if (!confirm(QStringLiteral("确认要增加该手牌吗?")))
        return Outcome::declined();
    // SP_State is left to the column's default: a new card is free.
    return guardedInsert(db,
                         QStringLiteral("insert into SPXX(R_No,SP_No,SP_Name,SP_RCSL,BZ) "
                                        "values(:R_No,:SP_No,:SP_Name,:SP_RCSL,:BZ)"),
                         {{QStringLiteral(":R_No"), card.room},
                          {QStringLiteral(":SP_No"), card.no},
                          {QStringLiteral(":SP_Name"), card.name},
                          {QStringLiteral(":SP_RCSL"), 1},
                          {QStringLiteral(":BZ"), card.bz}},
                         QStringLiteral("增加手牌成功!"), QStringLiteral("增加手牌失败!"),
                         QStringLiteral("该手牌号已经存在!"), kCardNo,
                         [&db, &card] { return cardExists(db, card.no); });
}

Outcome modifyHandCard(Database &db, HandCard card, const Confirm &confirm) {
    card.no = card.no.trimmed();
    card.name = card.name.trimmed();
    card.bz = card.bz.trimmed();
    if (card.no.isEmpty())
        return Outcome::refuse(QStringLiteral("请选择要修改的房间编号!"));
    if (card.room.isEmpty())
        return Outcome::refuse(QStringLiteral("请选择一个房间!"), kCardRoom);
    try {
        // The card must still exist before the question is asked.
        if (!cardExists(db, card.no))
            return Outcome::refuse(QStringLiteral("该手牌号不存在!"));
    } catch (const DbError &) {
        return Outcome::refuse(QStringLiteral("修改手牌信息失败!"));
    }
    // After Yes, the update resets SP_RCSL to 1 unless the card is in state 1 or 2 and holds a
    // bill number. Example: a state-2 card with a non-empty KHConsumeSN and SP_RCSL 3 keeps 3,
    // while a state-0 card goes back to 1.
    if (!confirm(QStringLiteral("确认要修改该手牌信息吗?")))
        return Outcome::declined();
    // A busy card can be changed too; a card with an open bill keeps that bill's guest count.
    return execOutcome(db,
                       QStringLiteral("update SPXX set R_No=:R_No,SP_Name=:SP_Name,SP_RCSL=case when SP_State in "
                                      "(1,2) and KHConsumeSN<>'' then SP_RCSL else :SP_RCSL end,BZ=:BZ "
                                      "where SP_No=:SP_No"),
                       {{QStringLiteral(":R_No"), card.room},
                        {QStringLiteral(":SP_Name"), card.name},
                        {QStringLiteral(":SP_RCSL"), 1},
                        {QStringLiteral(":BZ"), card.bz},
                        {QStringLiteral(":SP_No"), card.no}},
                       QStringLiteral("修改手牌信息成功!"), QStringLiteral("修改手牌信息失败!"));
}

// Like deleteRoom, this refuses while adding and asks the question before the database checks.
Outcome deleteHandCard(Database &db, bool adding, const QString &number, const Confirm &confirm) {
    const QString no = number.trimmed();
    if (adding)
        return Outcome::refuse(QStringLiteral("正在增加手牌，不可执行删除操作!"));
    if (no.isEmpty())
        return Outcome::refuse(QStringLiteral("请选择要删除的手牌!"));
    if (!confirm(QStringLiteral("确认要删除该手牌吗?")))
        return Outcome::declined();
    try {
        if (!cardExists(db, no))
            return Outcome::refuse(QStringLiteral("该手牌号不存在!"));
        // Any SP_State other than 0 refuses the delete.
        if (db.scalar(QStringLiteral("select SP_State from SPXX where SP_No=:no"), {{QStringLiteral(":no"), no}})
                .toInt() != 0)
            return Outcome::refuse(QStringLiteral("该手牌目前为非空闲状态，不能删除!"));
    } catch (const DbError &) {
        return Outcome::refuse(QStringLiteral("手牌删除失败!"));
    }
    // Another desk may have opened a bill on the card since the check: only a free card goes.
    return guardedWrite(db, QStringLiteral("delete from SPXX where SP_No=:no and SP_State=0"),
                        {{QStringLiteral(":no"), no}}, QStringLiteral("手牌删除成功!"), QStringLiteral("手牌删除失败!"),
                        [&db, no]() {
                            // Same reread as for rooms: a card that vanished is reported as
                            // missing; otherwise its state made the guard hold.
                            if (!cardExists(db, no))
                                return Outcome::refuse(QStringLiteral("该手牌号不存在!"));
                            return Outcome::refuse(QStringLiteral("该手牌目前为非空闲状态，不能删除!"));
                        });
}

} // namespace premises
