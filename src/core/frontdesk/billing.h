#pragma once

#include "app/database.h"
#include "app/refusal.h"

#include <QDate>
#include <QString>

class AppContext;

// Opening a bill on a hand card.
namespace billing {

inline constexpr int kOpenPurview = 1001;
inline constexpr int kNoteLength = 30; // SPXX.BZ

// The next bill number of the day: "yyyyMMdd" and a four-digit serial one past the highest of the
// day. None after 9999: the day's numbers are used up.
std::optional<QString> NextBillNo(Database &db, const QDate &day);

struct OpenRequest {
    QString card;
    int guests = 1;
    QString note;
    // The state the card must be in for the bill to be opened on it: Opened when the board has
    // claimed it for the dialog, Free for quick open, Reserved for a reserved guest's arrival.
    int expectedState = 2;
};

// Writes the bill header, the card (state 2, guests, time, note, bill) and the log row in one
// transaction. The card changes only if it is still in the expected state. Success carries the
// bill number in value. Refusals: "请先选择一个手牌!", the note too long (focus memKDBZ), a card
// another workstation took ("该手牌已被占用!" / "该手牌已经开单!" / "该手牌已被预定!"), the day's
// numbers used up, or a database failure ("开单失败!", logged "失败"); none leaves a header or a
// changed card behind.
Outcome openBill(AppContext &ctx, const OpenRequest &req);

// Quick open's checks on the typed number, in order: "请输入手牌编号!", "无此手牌号!", then the
// state's text. Success carries the trimmed number in value.
Outcome checkQuickOpen(AppContext &ctx, const QString &typed);

} // namespace billing
