/*
 * Reads and changes the front desk's hand-card rows in SPXX and the reservation rows tied to them.
 * Every change is one update whose where clause repeats the state the caller expects, and often
 * the bill or reservation number too. The function reports success only when exactly one row
 * changed, and callers learn why a claim failed from a fresh find. Reads turn null numbers into 0,
 * so a missing state shows as free. overdueReservations lists candidates that clearReservation or
 * keepReservation then settle one card at a time.
 */
#include "frontdesk/handcards.h"

#include "app/appcontext.h"
#include "app/clock.h"

#include <QStringList>

namespace handcards {
namespace {

const QString kNo = QStringLiteral(":no");

// The condition "the card is in one of these states". A stored value outside 0..3 shows as free
// and is treated as free.
QString stateGuard(std::initializer_list<int> from) {
    // Builds a where fragment from the allowed states; for example, {Free, Opened} gives
    // "(SP_State not in (1,2,3) or SP_State in (2))", so a stored 7 or -1 passes as free.
    QStringList known;
    bool free = false;
    for (int s : from) {
        if (s == Free)
            free = true;
        else
            known << QString::number(s);
    }
    QStringList parts;
    if (free)
        parts << QStringLiteral("SP_State not in (1,2,3)");
    if (!known.isEmpty())
        parts << QStringLiteral("SP_State in (%1)").arg(known.join(QLatin1Char(',')));
    // An empty list gives "1=0", which matches no row, so the update changes nothing and the
    // caller gets false.
    return parts.isEmpty() ? QStringLiteral("1=0") : QStringLiteral("(%1)").arg(parts.join(QStringLiteral(" or ")));
}

int intOf(const QVariant &v) {
    return v.isNull() ? 0 : v.toInt();
}

} // namespace

int iconOf(int state) {
    // Clamps to 0..3, for example 5 gives 0; stateName relies on this to index its four names.
    return state >= Free && state <= Reserved ? state : Free;
}

QString stateName(int state) {
    static const QString names[] = {QStringLiteral("空闲"), QStringLiteral("消费"), QStringLiteral("开单"),
                                    QStringLiteral("预订")};
    return names[iconOf(state)];
}

QList<Room> rooms(Database &db) {
    QList<Room> out;
    Statement st = db.prepare(QStringLiteral("select R_No,R_Name from K_Room order by R_No"));
    while (st.next())
        out.append({st.text(QStringLiteral("R_No")), st.text(QStringLiteral("R_Name"))});
    return out;
}

QList<CardRow> load(Database &db, const QString &room, int state) {
    // Only what the board draws; the (R_No, SP_No) index gives the order without sorting.
    QString sql = QStringLiteral("select SP_No,SP_State from SPXX where 1=1");
    if (!room.isEmpty())
        sql += QStringLiteral(" and R_No=:room");
    if (state >= 0)
        sql += QStringLiteral(" and SP_State=:state");
    sql += QStringLiteral(" order by R_No,SP_No");
    Statement st = db.prepare(sql);
    if (!room.isEmpty())
        st.bind(QStringLiteral(":room"), room);
    if (state >= 0)
        st.bind(QStringLiteral(":state"), state);
    QList<CardRow> out;
    // Only a capacity hint, since the list grows past it when more cards are read.
    out.reserve(room.isEmpty() ? 2048 : 64);
    while (st.next())
        out.append({st.value(0).toString(), intOf(st.value(1))});
    return out;
}

std::optional<Card> find(Database &db, const QString &no) {
    Statement st = db.prepare(QStringLiteral("select SP_No,SP_Name,SPXX.R_No,R_Name,SP_State,SP_RCSL,SP_SYSJ,"
                                             "KHConsumeSN,SPXX.BZ,K_Room.R_No as roomKey from SPXX left join K_Room "
                                             "on SPXX.R_No=K_Room.R_No where SP_No=:no"));
    st.bind(kNo, no);
    if (!st.next())
        return std::nullopt;
    Card c;
    c.no = st.value(0).toString();
    c.name = st.value(1).toString();
    c.room = st.value(2).toString();
    c.roomName = st.value(3).toString();
    c.state = intOf(st.value(4));
    c.guests = intOf(st.value(5));
    c.openedAt = st.value(6).toString();
    c.bill = st.value(7).toString();
    c.note = st.value(8).toString();
    // roomKey comes from the left-joined K_Room and is null when the card's R_No has no room row,
    // while room still holds the card's own R_No.
    c.roomFound = !st.value(9).isNull();
    return c;
}

Selection select(Database &db, bool selected, const QString &number, const QString &nothingSelected) {
    Selection s;
    if (!selected) {
        s.outcome = Outcome::refuse(nothingSelected);
        return s;
    }
    const QString no = number.trimmed();
    if (no.isEmpty()) {
        s.outcome = Outcome::refuse(QStringLiteral("无法获取手牌编号!"));
        return s;
    }
    const auto card = find(db, no);
    if (!card) {
        s.outcome = Outcome::refuse(QStringLiteral("没有查到该手牌的相关信息!"));
        return s;
    }
    s.card = *card;
    return s;
}

QString busyText(int state) {
    switch (state) {
    case Consuming:
        return QStringLiteral("该手牌已被占用!");
    case Opened:
        return QStringLiteral("该手牌已经开单!");
    case Reserved:
        return QStringLiteral("该手牌已被预定!");
    default:
        return {};
    }
}

// A result of 0 changed rows means the card is unknown or another workstation changed its state
// first.
bool changeState(Database &db, const QString &no, int to, std::initializer_list<int> from) {
    db.exec(QStringLiteral("update SPXX set SP_State=:to where SP_No=:no and ") + stateGuard(from),
            {{QStringLiteral(":to"), to}, {kNo, no}});
    return db.changes() == 1;
}

bool changeStateOfBill(Database &db, const QString &no, const QString &bill, int to, std::initializer_list<int> from) {
    db.exec(QStringLiteral("update SPXX set SP_State=:to where SP_No=:no and KHConsumeSN=:bill and ") +
                stateGuard(from),
            {{QStringLiteral(":to"), to}, {kNo, no}, {QStringLiteral(":bill"), bill}});
    return db.changes() == 1;
}

// The guarded update is the claim, and the card is read only after it fails, to explain the
// refusal.
Outcome claimForOpening(Database &db, const QString &no) {
    // A free card holds no bill; a number left behind by an old version is dropped with the claim.
    db.exec(QStringLiteral("update SPXX set SP_State=2,KHConsumeSN='' where SP_No=:no and SP_State not in (1,2,3)"),
            {{kNo, no}});
    if (db.changes() == 1)
        return Outcome::success();
    const auto card = find(db, no);
    if (!card)
        return Outcome::refuse(QStringLiteral("没有查到该手牌的相关信息!"));
    // State 1 gives the occupied text, state 3 gives value "reserved" with no message, and any
    // other state read here gives the opened text.
    if (card->state == Reserved) {
        Outcome o = Outcome::refuse(QString());
        o.value = QStringLiteral("reserved");
        return o;
    }
    return Outcome::refuse(busyText(card->state == Consuming ? Consuming : Opened));
}

void releaseClaim(Database &db, const QString &no) {
    // Only a claim that never got a bill: a card that holds a bill keeps it.
    db.exec(QStringLiteral("update SPXX set SP_State=0 where SP_No=:no and SP_State=2 and KHConsumeSN=''"),
            {{kNo, no}});
}

bool reserveCard(Database &db, const QString &no, int fromState, const QString &holds, const QString &ydbh, int guests,
                 const QString &note) {
    // Matches only while the card still has the state and KHConsumeSN the window read; for
    // example, a read of state 0 with '' fails once another desk has claimed it.
    db.exec(QStringLiteral("update SPXX set SP_RCSL=:guests,SP_State=3,BZ=:bz,KHConsumeSN=:ydbh where SP_No=:no and "
                           "SP_State=:from and KHConsumeSN=:holds"),
            {{QStringLiteral(":guests"), guests},
             {QStringLiteral(":bz"), note},
             {QStringLiteral(":ydbh"), ydbh},
             {kNo, no},
             {QStringLiteral(":from"), fromState},
             {QStringLiteral(":holds"), holds}});
    return db.changes() == 1;
}

bool cancelReservedCard(Database &db, const QString &no, const QString &ydbh) {
    // Besides freeing the card, the update resets the guest count to 1 and clears the reservation
    // number.
    db.exec(QStringLiteral("update SPXX set SP_RCSL=1,SP_State=0,KHConsumeSN='' where SP_No=:no and SP_State=3 and "
                           "KHConsumeSN=:ydbh"),
            {{kNo, no}, {QStringLiteral(":ydbh"), ydbh}});
    return db.changes() == 1;
}

bool releaseUnreserved(Database &db, const QString &no, int fromState, const QString &holds) {
    db.exec(QStringLiteral("update SPXX set SP_State=0,KHConsumeSN='' where SP_No=:no and SP_State=:from and "
                           "KHConsumeSN=:holds"),
            {{kNo, no}, {QStringLiteral(":from"), fromState}, {QStringLiteral(":holds"), holds}});
    return db.changes() == 1;
}

Outcome CancelKDCZ(AppContext &ctx, const QString &no) {
    Database &db = ctx.database();
    const auto card = find(db, no);
    if (!card)
        return Outcome::refuse(QStringLiteral("没有查到该手牌的相关信息!"));
    if (card->state != Opened)
        return Outcome::refuse(QStringLiteral("该手牌未处于开单状态!"));
    // The trimmed bill decides whether a bill exists, but the queries bind the stored, untrimmed
    // value.
    const QString bill = card->bill.trimmed();
    const Params p{{kNo, card->no}, {QStringLiteral(":bill"), card->bill}};
    Transaction tx(db);
    if (!bill.isEmpty()) {
        // Lines of the bill or of a bill merged into it: the guest has consumed, so the card stays.
        const bool hasLines =
            db.scalar(QStringLiteral("select count(*) from ConsumeDetail where KHConsumeSN in "
                                     "(select KHConsumeSN from ConsumeMaster where JZDH=:bill) or KHConsumeSN=:bill"),
                      {{QStringLiteral(":bill"), card->bill}})
                .toLongLong() > 0;
        if (hasLines)
            return Outcome::refuse(QStringLiteral("该手牌的账单已有消费记录，不能清理!"));
        const bool merged = db.scalar(QStringLiteral("select count(*) from ConsumeMaster where JZDH=:bill and "
                                                     "KHConsumeSN<>:bill"),
                                      {{QStringLiteral(":bill"), card->bill}})
                                .toLongLong() > 0;
        if (merged)
            return Outcome::refuse(QStringLiteral("该手牌的账单已合并了其他账单，不能清理!"));
        // Deletes only an unsettled master with no lines, repeating the line check inside the
        // statement.
        db.exec(QStringLiteral("delete from ConsumeMaster where KHConsumeSN=:bill and JZBZ=0 and not exists "
                               "(select 1 from ConsumeDetail where ConsumeDetail.KHConsumeSN=:bill)"),
                {{QStringLiteral(":bill"), card->bill}});
    }
    db.exec(QStringLiteral("update SPXX set SP_State=0,SP_RCSL=0,SP_SYSJ=:now,BZ='',KHConsumeSN='' "
                           "where SP_No=:no and SP_State=2 and KHConsumeSN=:bill"),
            {p[0], p[1], {QStringLiteral(":now"), ctx.clock->nowText()}});
    // The card must still be opened on the same bill; otherwise the rollback also undoes the
    // master deletion above.
    if (db.changes() != 1) {
        tx.rollback();
        return Outcome::refuse(QStringLiteral("该手牌状态已改变，请刷新后重试!"));
    }
    tx.commit();
    return Outcome::success();
}

RowSet boardLines(Database &db, const QString &bill) {
    // The inner join hides lines whose bill has no ConsumeMaster row; rows come in
    // ConsumeDetail.ID order.
    return db.query(QStringLiteral("select ConsumeDetail.ID,ConItemName,Price,Unit,Num,Rebate,Cost,RealPay,"
                                   "ConsumeTime,XDFlg,PrintFlg,ItemFlag,ConsumeDetail.KHConsumeSN from ConsumeDetail "
                                   "inner join ConsumeMaster on ConsumeDetail.KHConsumeSN=ConsumeMaster.KHConsumeSN "
                                   "where ConsumeMaster.KHConsumeSN=:bill order by ConsumeDetail.ID"),
                    {{QStringLiteral(":bill"), bill}});
}

QList<Overdue> overdueReservations(Database &db, const QDateTime &now) {
    QList<Overdue> out;
    Statement st = db.prepare(QStringLiteral("select R_No,SP_No,ydbh,ydrq,ydsj,yqsj from SPXX inner join ydxxb on "
                                             "SPXX.KHConsumeSN=ydxxb.ydbh where SP_State=3 and KHConsumeSN<>'' and "
                                             "ydzt<>2 order by SP_No"));
    while (st.next()) {
        const QString date = st.text(QStringLiteral("ydrq")).trimmed();
        const QString time = st.text(QStringLiteral("ydsj")).trimmed();
        QDateTime at;
        // Tries the formats in order, accepting times with or without seconds and with one- or
        // two-digit hours; the first valid parse wins.
        for (const char *fmt : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd H:mm:ss", "yyyy-MM-dd H:mm"}) {
            at = QDateTime::fromString(date + QLatin1Char(' ') + time, QString::fromLatin1(fmt));
            if (at.isValid())
                break;
        }
        if (!at.isValid())
            continue; // a reservation whose time cannot be read is never cleared by guesswork
        // yqsj is the grace in minutes, so a value of 30 adds 1800 seconds.
        const QDateTime deadline = at.addSecs(st.integer(QStringLiteral("yqsj")) * 60);
        // The comparison is strict, so a reservation exactly at its deadline is not yet overdue.
        if (now > deadline)
            out.append({st.text(QStringLiteral("R_No")), st.text(QStringLiteral("SP_No")),
                        st.text(QStringLiteral("ydbh")), deadline});
    }
    return out;
}

bool clearReservation(Database &db, const Overdue &r) {
    Transaction tx(db);
    db.exec(QStringLiteral("update SPXX set KHConsumeSN='',SP_State=0 where SP_No=:no and SP_State=3 and "
                           "KHConsumeSN=:ydbh"),
            {{kNo, r.card}, {QStringLiteral(":ydbh"), r.ydbh}});
    // Returns before the reservation row is touched, so ydzt stays as it was when the card no
    // longer matches.
    if (db.changes() != 1)
        return false; // the guest arrived or the card moved on meanwhile
    // Marking ydzt 3 and freeing the card commit together.
    db.exec(QStringLiteral("update ydxxb set ydzt=3 where ydbh=:ydbh"), {{QStringLiteral(":ydbh"), r.ydbh}});
    tx.commit();
    return true;
}

void keepReservation(Database &db, const Overdue &r) {
    db.exec(QStringLiteral("update ydxxb set ydzt=2 where ydbh=:ydbh"), {{QStringLiteral(":ydbh"), r.ydbh}});
}

QString overdueQuestion(const QString &card) {
    // The card number leads the prompt, and the note explains that "是" clears the reservation and
    // "否" keeps it.
    return card + QStringLiteral("号手牌预定时间已过，是否进行清理?\n注：点击\"是\"自动清理，\"否\"将保留");
}

} // namespace handcards
