#pragma once

#include "app/database.h"
#include "app/refusal.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class AppContext;

// The hand cards (SPXX) as the front desk sees them, and the one place that changes a card's
// state. Every change is guarded in its own statement ("... where SP_State=0"), so when two
// workstations act on one card at once exactly one of them wins; the other learns why from a
// fresh read.
namespace handcards {

enum State { Free = 0, Consuming = 1, Opened = 2, Reserved = 3 };

// The icon a stored state shows: 0..3, anything else as free.
int iconOf(int state);
// "空闲", "消费", "开单", "预订" for the icon of the state.
QString stateName(int state);

struct Room {
    QString no;   // R_No
    QString name; // R_Name
};
// Every room, by number.
QList<Room> rooms(Database &db);

struct CardRow {
    QString no; // SP_No
    int state = 0;
};
// The board's hand-card list: all cards, or one room's, or one state's, by room then number.
// An empty room and a state below 0 mean no filter.
QList<CardRow> load(Database &db, const QString &room, int state);

struct Card {
    QString no, name, room, roomName; // roomName empty when the room is missing
    int state = 0;
    int guests = 0;   // SP_RCSL
    QString openedAt; // SP_SYSJ
    QString bill;     // KHConsumeSN (a reservation number in state 3)
    QString note;     // BZ
    bool roomFound = false;
};
std::optional<Card> find(Database &db, const QString &no);

// The checks every board button makes on the selected card, in order: nothing selected gives
// nothingSelected, a blank number "无法获取手牌编号!", an unknown one "没有查到该手牌的相关信息!".
// On success the card is in card.
struct Selection {
    Outcome outcome;
    Card card;
};
Selection select(Database &db, bool selected, const QString &number, const QString &nothingSelected);

// The text a card's state gives when it cannot be opened: 1 "该手牌已被占用!", 2 "该手牌已经开单!",
// 3 "该手牌已被预定!"; empty for a free card.
QString busyText(int state);

// Sets the state when the card is in one of the expected states; returns whether the row changed.
bool changeState(Database &db, const QString &no, int to, std::initializer_list<int> from);
// The same for a card that must also still hold the bill (checkout and consumption use this so a
// card that moved on to another bill is left alone).
bool changeStateOfBill(Database &db, const QString &no, const QString &bill, int to, std::initializer_list<int> from);

// "客户开单" and "预订" on a free card: claims it (free → opened) before the dialog opens. A card
// that is not free is refused with the board's text for its state ("该手牌已被占用!",
// "该手牌已经开单!"); a reserved card gives value "reserved" and no message (the reservation
// window takes over).
Outcome claimForOpening(Database &db, const QString &no);
// Gives a claimed card back (opened → free) when no bill was opened on it.
void releaseClaim(Database &db, const QString &no);

// Reservations: a card (as the window read it: state and what it holds) becomes reserved on the
// reservation number with its guests and remark; a reserved card is freed when its reservation is
// cancelled; a card left without a reservation is given back. Each returns whether the row changed.
bool reserveCard(Database &db, const QString &no, int fromState, const QString &holds, const QString &ydbh, int guests,
                 const QString &note);
bool cancelReservedCard(Database &db, const QString &no, const QString &ydbh);
bool releaseUnreserved(Database &db, const QString &no, int fromState, const QString &holds);

// "清理手牌": frees a card stuck in state 2. A bill that has no line, in a group of its own, is
// deleted with it; a card whose bill (or a bill merged into it) has lines is not freed.
// One transaction.
Outcome CancelKDCZ(AppContext &ctx, const QString &no);

// The board's bill-line grid for the selected card: its bill's lines when the card is consuming,
// else no rows. Columns: ID, ConItemName, Price, Unit, Num, Rebate, Cost, RealPay, ConsumeTime,
// XDFlg, PrintFlg, ItemFlag, KHConsumeSN.
RowSet boardLines(Database &db, const QString &bill);

// The reservation watch.
struct Overdue {
    QString room, card, ydbh;
    QDateTime deadline;
};
// Reservations on reserved cards whose time plus grace has passed at now, not yet kept.
QList<Overdue> overdueReservations(Database &db, const QDateTime &now);
// "是": the reservation is cleared (ydzt 3) and the card freed, together; false when the card
// moved on meanwhile (nothing changed).
bool clearReservation(Database &db, const Overdue &r);
// "否": kept (ydzt 2) and never offered again.
void keepReservation(Database &db, const Overdue &r);
QString overdueQuestion(const QString &card);

} // namespace handcards
