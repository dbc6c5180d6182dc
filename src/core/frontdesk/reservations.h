#pragma once

#include "app/database.h"
#include "app/refusal.h"
#include "frontdesk/handcards.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

class AppContext;

// Reservations of hand cards (ydxxb). A reserved card is in state 3 and holds the reservation
// number in SPXX.KHConsumeSN. Every change writes the reservation row and the card together, each
// guarded by the state the window read, so a reservation the board's watch cleared or a card
// another workstation took meanwhile refuses the change and nothing is written. Nothing is logged.
namespace reservations {

inline constexpr int kPurview = 1004;
inline constexpr int kNameLength = 30;  // ydr
inline constexpr int kNoteLength = 30;  // ydsm
inline constexpr int kPhoneLength = 18; // lxdh, lxsj
inline constexpr int kDefaultGrace = 15;
inline constexpr int kMinutesAhead = 5;

// ydxxb.ydzt.
enum Status { Booked = 0, Cancelled = 1, Kept = 2, Cleared = 3, Billed = 4 };

// The next reservation number of the day: "yyyyMMdd" and a three-digit sequence one past the
// highest of the day. None after 999: the day's numbers are used up.
std::optional<QString> nextNumber(Database &db, const QDate &day);

struct Reservation {
    QString number; // ydbh
    QString name, phone, mobile, note;
    QString date, time; // ydrq "yyyy-MM-dd", ydsj "HH:mm:ss" as stored
    int grace = kDefaultGrace;
    int status = Booked;
};

// What the window shows for a card. Refusal: "没有查到该手牌的相关信息!" (the card or its room is
// missing). A reserved card whose reservation cannot be found has missing set (the window says
// "没有对应的预订单号!" and offers a new reservation).
struct Opened {
    Outcome outcome;
    handcards::Card card;
    std::optional<Reservation> reservation;
    bool missing = false;
};
Opened open(Database &db, const QString &card);

struct Request {
    QString card;
    // The card as the window read it: the write happens only while it is still so (opened with no
    // bill when the board claimed it, reserved on this reservation when it is changed).
    int cardState = handcards::Opened;
    QString cardHolds;
    QString number; // empty for a new reservation
    QString name;
    int guests = 1;
    QDate date;
    QTime time;
    QString phone, mobile, note;
    int grace = kDefaultGrace;
};

// Each action first checks its own right (reserving, changing, cancelling: 1004; turning into a
// bill: 1001) and refuses with navigation::noPermissionText, writing nothing.

// 预订 / 修改: the checks in the window's order, each focusing its field ("请先选择一个手牌!",
// "请输入预订人!" fedtYDR, "预订人数不正确!" fedtGKRS, "预订时间应大于目前时间!" dpRQ,
// "预订时间至少在5分钟以后!" dpSJ, "延期时间必须大于等于零!" fedtYQSJ); then, in one transaction,
// the reservation row (new: the day's next number, state 0; changed: same number, state back to 0)
// and the card (state 3, guests, remark, the number). Refusals after the checks: the day's numbers
// used up, the card or reservation changed meanwhile, "预订失败!" on a database error. Success
// carries the reservation number in value.
Outcome reserve(AppContext &ctx, const Request &req);

// 取消预订: the reservation cancelled (state 1, who cancelled) and the card freed, together.
// Refusals: "请先选择一个手牌!", "还未预订，或预订已经取消!", declined, changed meanwhile.
Outcome cancel(AppContext &ctx, const QString &card, const QString &number, const Confirm &confirm);

// 开单消费 once confirmed: the reservation turned into a bill (state 4) and the bill opened on the
// reserved card (billing::openBill, one guest, no note), together. Success carries the bill number.
Outcome arrive(AppContext &ctx, const QString &card, const QString &number);

// Closing the window without a reservation: the card, if it is still as the window read it (the
// board's claim: opened with no bill; or reserved on a reservation that was missing), is free
// again. A card that moved on meanwhile is left as it is.
void release(Database &db, const QString &card, int state, const QString &holds);

// The status bar's countdown for the reservation at `at` with grace minutes, at now.
QString countdown(const QDateTime &at, int grace, const QDateTime &now);

inline const QString kChanged = QStringLiteral("该手牌或预订已被更改，请刷新后重试!");

} // namespace reservations
