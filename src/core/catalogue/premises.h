#pragma once

#include "app/database.h"
#include "app/refusal.h"

#include <QString>
#include <QStringList>

#include <functional>

// Rooms (K_Room) and hand cards (SPXX) as the settings windows maintain them.
//
// Every write takes a Confirm: it is asked the Yes/No question once the input has passed the
// checks that come before it, and the write goes ahead only on Yes. A declined question gives a
// refusal with an empty message (nothing to show). Database errors give the operation's own
// failure text; no statement here runs in a transaction, each stands alone.
namespace premises {

using Confirm = ::Confirm;

struct Room {
    QString no;   // R_No
    QString name; // R_Name
    QString bz;   // BZ
};

struct HandCard {
    QString no;   // SP_No
    QString name; // SP_Name
    QString room; // R_No, as picked from the list (not trimmed)
    QString bz;   // BZ
};

// Rows in table order, with the columns the lists show.
RowSet loadRooms(Database &db);     // R_No, R_Name, BZ
RowSet loadHandCards(Database &db); // SP_No, SP_Name, R_No, BZ, SP_State
QStringList roomNumbers(Database &db);

Outcome addRoom(Database &db, Room room, const Confirm &confirm);
Outcome modifyRoom(Database &db, Room room, const Confirm &confirm);
// adding: the window is in the middle of an add.
Outcome deleteRoom(Database &db, bool adding, const QString &no, const Confirm &confirm);

Outcome addHandCard(Database &db, HandCard card, const Confirm &confirm);
Outcome modifyHandCard(Database &db, HandCard card, const Confirm &confirm);
Outcome deleteHandCard(Database &db, bool adding, const QString &no, const Confirm &confirm);

} // namespace premises
