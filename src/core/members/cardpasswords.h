#pragma once

#include "app/refusal.h"

#include <QString>

class AppContext;
class Database;

// Card passwords (CardInfo.CardPwd) and the operator's own password (Users.UserPwd).
//
// A password is stored as a libsodium hash. A card whose password was reset (or never changed
// since issue) stores the marker initialMarker() instead: the initial password is then in force,
// whatever the setting says at the time it is typed. So a reset of every card is one UPDATE.
namespace cardpasswords {

inline constexpr int kPurviewCard = 2004;     // a card's password changed
inline constexpr int kPurviewOperator = 2042; // the operator's own password changed

// The name of the SysParameters row that holds the initial card password as plain text (not
// times 100 like the points rules); without the row the initial password is "41307".
QString initialPasswordParameter();
QString initialPassword(Database &db);

// What CardPwd holds while the initial password is in force. Never a valid password hash.
QString initialMarker();

// Whether typed is the password of the card. A card that does not exist never verifies; a
// card with the marker verifies against the initial password in force now.
bool verifyCardPassword(Database &db, const QString &cardId, const QString &typed);

// The card password dialog's 确定 ("VIPMM"). Refusals focus "fedtNo", "fedtOldMM" or "fedtOkMM".
// The card's state is not looked at. Logged under 2004.
Outcome changeCardPassword(AppContext &ctx, const QString &cardId, const QString &oldPassword,
                           const QString &newPassword, const QString &confirmation);

// The operator's own password ("YHMM"), for the logged-in operator. Logged under 2042.
Outcome changeOperatorPassword(AppContext &ctx, const QString &oldPassword, const QString &newPassword,
                               const QString &confirmation);

// Puts the initial password in force on one card, after the question. Refusals focus "edtKH".
// Not logged.
Outcome resetCard(AppContext &ctx, const QString &cardId, const Confirm &confirm);

// Puts the initial password in force on every card, whatever its state, in one statement.
Outcome resetAllCards(AppContext &ctx, const Confirm &confirm);

} // namespace cardpasswords
