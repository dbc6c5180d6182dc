/*
 * Books hand cards ahead of time: nextNumber issues day-prefixed numbers, open reads a card and
 * the reservation its bill names, and reserve, cancel and arrive change an ydxxb row and the card
 * together inside inTransaction. Each ydxxb write applies only to a row whose ydzt is 0 or 2.
 * expectOneRow turns zero matching rows into a kChanged refusal, so a reservation changed at
 * another station is reported and not overwritten. A body may refuse by returning a non-ok Outcome
 * or by throwing Refused, and both end without a commit. countdown formats the time left before
 * the reservation and its grace period.
 */
#include "frontdesk/reservations.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/errorlog.h"
#include "app/navigation.h"
#include "frontdesk/billing.h"

namespace reservations {
namespace {

const QString kNo = QStringLiteral(":no");
const QString kYdbh = QStringLiteral(":ydbh");
const QString kNoCard = QStringLiteral("请先选择一个手牌!");

// A refusal inside the transaction: rolled back, shown as it is.
struct Refused {
    // The Outcome carried from a throw inside the body to the catch in inTransaction.
    Outcome outcome;
};

// Throws instead of returning, so a failed check can end the body from any depth.
void expectOneRow(Database &db) {
    if (db.changes() != 1)
        throw Refused{Outcome::refuse(kChanged)};
}

// Runs the writes in one transaction; a refusal or a database error rolls them back.
Outcome inTransaction(Database &db, const QString &failed, const std::function<Outcome()> &body) {
    try {
        Transaction tx(db);
        Outcome o = body();
        if (!o.ok) {
            tx.rollback();
            return o;
        }
        tx.commit();
        return o;
    } catch (const Refused &r) {
        return r.outcome;
    } catch (const DbError &e) {
        // The failure text serves both as the error log title and as the refusal shown with the
        // error icon.
        errorlog::write(failed, e);
        return Outcome::refuse(failed, {}, Prompts::Icon::Error);
    }
}

} // namespace

// Numbers are yyyyMMdd followed by three digits, so each day allows at most 999. nextNumber only
// reads; uniqueness rests on the insert made in the same transaction.
std::optional<QString> nextNumber(Database &db, const QDate &day) {
    const QString d = day.toString(QStringLiteral("yyyyMMdd"));
    // The numbers that start with the day, as a range on the key: from the day up to the next
    // prefix (the last digit raised by one), so the index answers it on both engines.
    QString next = d;
    // When the day ends in 9, the bound gets ':' as its last character, which still sorts just
    // after '9'.
    next[next.size() - 1] = QChar(next.back().unicode() + 1);
    const QString last = db.scalar(QStringLiteral("select max(ydbh) from ydxxb where ydbh>=:lo and ydbh<:hi"),
                                   {{QStringLiteral(":lo"), d}, {QStringLiteral(":hi"), next}})
                             .toString();
    if (last.isEmpty())
        return d + QStringLiteral("001");
    // Reads the three digits after the eight-digit day: a last number ending in 042 gives 43,
    // written as "043".
    const int seq = last.mid(8, 3).toInt() + 1;
    if (seq > 999)
        return std::nullopt;
    return d + QStringLiteral("%1").arg(seq, 3, 10, QLatin1Char('0'));
}

Opened open(Database &db, const QString &no) {
    Opened r;
    const auto card = handcards::find(db, no);
    // A card that is missing or has no room is refused, and no card is returned.
    if (!card || !card->roomFound) {
        r.outcome = Outcome::refuse(QStringLiteral("没有查到该手牌的相关信息!"));
        return r;
    }
    r.card = *card;
    r.outcome = Outcome::success();
    // A card that is not reserved returns with no reservation and missing left false.
    if (card->state != handcards::Reserved)
        return r;
    const QString number = card->bill.trimmed();
    if (!number.isEmpty()) {
        // With several rows under one number, the one with the highest ID is read.
        Statement st = db.prepare(QStringLiteral("select ydbh,ydr,ydrq,ydsj,yqsj,ydzt,lxdh,lxsj,ydsm from ydxxb "
                                                 "where ydbh=:ydbh order by ID desc"));
        st.bind(kYdbh, number);
        if (st.next()) {
            Reservation res;
            res.number = st.text(QStringLiteral("ydbh"));
            res.name = st.text(QStringLiteral("ydr"));
            res.date = st.text(QStringLiteral("ydrq")).trimmed();
            res.time = st.text(QStringLiteral("ydsj")).trimmed();
            res.grace = static_cast<int>(st.integer(QStringLiteral("yqsj")));
            res.status = static_cast<int>(st.integer(QStringLiteral("ydzt")));
            res.phone = st.text(QStringLiteral("lxdh"));
            res.mobile = st.text(QStringLiteral("lxsj"));
            res.note = st.text(QStringLiteral("ydsm"));
            r.reservation = res;
            return r;
        }
    }
    // A reserved card whose bill number is blank or names no ydxxb row is flagged so the caller
    // can tell it apart from an unreserved card.
    r.missing = true;
    return r;
}

// The checks run in order before any read of the card; each refusal after the card check names the
// field to focus.
Outcome reserve(AppContext &ctx, const Request &req) {
    if (Outcome p = navigation::permit(ctx, kPurview); !p)
        return p;
    const QString no = req.card.trimmed();
    if (no.isEmpty())
        return Outcome::refuse(kNoCard);
    const QString name = req.name.trimmed();
    if (name.isEmpty())
        return Outcome::refuse(QStringLiteral("请输入预订人!"), QStringLiteral("fedtYDR"));
    if (req.guests <= 0)
        return Outcome::refuse(QStringLiteral("预订人数不正确!"), QStringLiteral("fedtGKRS"));
    const QDateTime now = ctx.clock->now();
    const QDateTime at(req.date, req.time);
    // An invalid date or time refuses the same way as a past one.
    if (!at.isValid() || at < now)
        return Outcome::refuse(QStringLiteral("预订时间应大于目前时间!"), QStringLiteral("dpRQ"));
    // Whole minutes are truncated, so 299 seconds counts as 4 minutes.
    if (now.secsTo(at) / 60 < kMinutesAhead)
        return Outcome::refuse(QStringLiteral("预订时间至少在5分钟以后!"), QStringLiteral("dpSJ"));
    if (req.grace < 0)
        return Outcome::refuse(QStringLiteral("延期时间必须大于等于零!"), QStringLiteral("fedtYQSJ"));

    Database &db = ctx.database();
    const auto card = handcards::find(db, no);
    if (!card)
        return Outcome::refuse(QStringLiteral("没有查到该手牌的相关信息!"));
    return inTransaction(db, QStringLiteral("预订失败!"), [&] {
        QString number = req.number;
        Params row{{QStringLiteral(":ydr"), name},
                   {QStringLiteral(":ydrq"), req.date.toString(QStringLiteral("yyyy-MM-dd"))},
                   {QStringLiteral(":ydsj"), req.time.toString(QStringLiteral("HH:mm:ss"))},
                   {QStringLiteral(":ydzt"), int(Booked)},
                   {QStringLiteral(":fjbh"), card->room},
                   {QStringLiteral(":spbh"), card->no},
                   {QStringLiteral(":czyid"), ctx.operatorId},
                   {QStringLiteral(":lxdh"), req.phone.trimmed()},
                   {QStringLiteral(":lxsj"), req.mobile.trimmed()},
                   {QStringLiteral(":ydsm"), req.note.trimmed()},
                   {QStringLiteral(":yqsj"), req.grace}};
        // An empty req.number inserts a new reservation under a fresh number; a given number
        // updates the existing row.
        if (number.isEmpty()) {
            const auto next = nextNumber(db, now.date());
            if (!next)
                return Outcome::refuse(QStringLiteral("今日预订单号已用完(999个)，无法再预订!"));
            number = *next;
            // :ydbh joins the parameters only here because the number is known only after
            // nextNumber.
            row.emplace_back(kYdbh, number);
            db.exec(QStringLiteral("insert into ydxxb(ydbh,ydr,ydrq,ydsj,ydzt,fjbh,spbh,czyid,lxdh,lxsj,ydsm,yqsj) "
                                   "values(:ydbh,:ydr,:ydrq,:ydsj,:ydzt,:fjbh,:spbh,:czyid,:lxdh,:lxsj,:ydsm,:yqsj)"),
                    row);
        } else {
            // A reservation the board cleared, or that was cancelled or taken up meanwhile, stays so.
            row.emplace_back(kYdbh, number);
            db.exec(QStringLiteral("update ydxxb set ydr=:ydr,ydrq=:ydrq,ydsj=:ydsj,ydzt=:ydzt,fjbh=:fjbh,spbh=:spbh,"
                                   "czyid=:czyid,lxdh=:lxdh,lxsj=:lxsj,ydsm=:ydsm,yqsj=:yqsj where ydbh=:ydbh and "
                                   "ydzt in (0,2)"),
                    row);
            expectOneRow(db);
        }
        // If the card no longer accepts the reservation, the throw undoes the ydxxb insert or
        // update as well.
        if (!handcards::reserveCard(db, card->no, req.cardState, req.cardHolds, number, req.guests, req.note.trimmed()))
            throw Refused{Outcome::refuse(kChanged)};
        Outcome ok = Outcome::success();
        ok.value = number;
        return ok;
    });
}

// The confirmation is asked before any write; declining changes nothing.
Outcome cancel(AppContext &ctx, const QString &card, const QString &number, const Confirm &confirm) {
    if (Outcome p = navigation::permit(ctx, kPurview); !p)
        return p;
    if (card.trimmed().isEmpty())
        return Outcome::refuse(kNoCard);
    if (number.isEmpty())
        return Outcome::refuse(QStringLiteral("还未预订，或预订已经取消!"));
    if (!confirm(QStringLiteral("确定要取消预订吗?")))
        return Outcome::declined();
    Database &db = ctx.database();
    return inTransaction(db, QStringLiteral("取消预订失败!"), [&] {
        // ydzt 1 marks the reservation cancelled, and czyid2 records who cancelled it.
        db.exec(QStringLiteral("update ydxxb set ydzt=1,czyid2=:op where ydbh=:ydbh and ydzt in (0,2)"),
                {{QStringLiteral(":op"), ctx.operatorId}, {kYdbh, number}});
        expectOneRow(db);
        if (!handcards::cancelReservedCard(db, card.trimmed(), number))
            throw Refused{Outcome::refuse(kChanged)};
        return Outcome::success();
    });
}

Outcome arrive(AppContext &ctx, const QString &card, const QString &number) {
    // Turning a reservation into a bill opens a bill: the opening right, not the reserving one.
    if (Outcome p = navigation::permit(ctx, billing::kOpenPurview); !p)
        return p;
    Database &db = ctx.database();
    return inTransaction(db, QStringLiteral("开单失败!"), [&] {
        // ydzt 4 marks the reservation as taken up; the guard keeps a cancelled reservation from
        // being opened.
        db.exec(QStringLiteral("update ydxxb set ydzt=4,czyid2=:op where ydbh=:ydbh and ydzt in (0,2)"),
                {{QStringLiteral(":op"), ctx.operatorId}, {kYdbh, number}});
        expectOneRow(db);
        // The card must still be reserved for this reservation; opening then changes it only from
        // the reserved state.
        if (db.scalar(QStringLiteral("select count(*) from SPXX where SP_No=:no and SP_State=3 and KHConsumeSN=:ydbh"),
                      {{kNo, card}, {kYdbh, number}})
                .toLongLong() != 1)
            return Outcome::refuse(kChanged);
        // A non-ok result from openBill is returned through inTransaction, which then undoes the
        // ydzt change.
        return billing::openBill(ctx, {card, 1, {}, handcards::Reserved});
    });
}

void release(Database &db, const QString &card, int state, const QString &holds) {
    handcards::releaseUnreserved(db, card, state, holds);
}

// Before the reserved time, it shows the minutes left and the full grace. After it, the minutes
// elapsed come out of the grace, floored at 0: a 10:00 reservation with 15 minutes of grace shows
// 8 at 10:07.
QString countdown(const QDateTime &at, int grace, const QDateTime &now) {
    if (now < at)
        return QStringLiteral(" 预订剩余时间:%1分钟。延期时间剩余：%2分钟").arg(now.secsTo(at) / 60).arg(grace);
    const qint64 left = grace - at.secsTo(now) / 60;
    return QStringLiteral(" 预订剩余时间:已过期。延期时间剩余：%1分钟").arg(left > 0 ? left : 0);
}

} // namespace reservations
