#pragma once

#include "app/database.h"
#include "app/money.h"
#include "app/refusal.h"

#include <QString>
#include <QStringList>

class AppContext;

// The later life of a member card: a new number (exchange), another type (upgrade), a loss report
// and its cancellation, and the return of the card with the payout of its balance.
//
// Card states and their texts are those of cardqueries::cardStateText. Every search binds the
// typed value; prefix searches match "%", "_" and "\" as themselves. Every write repeats the check
// that allowed it and succeeds only when exactly the expected row changed, so that a card changed
// at another workstation meanwhile is refused instead of overwritten.
namespace cardlife {

inline constexpr int kPurviewExchange = 2005; // not logged
inline constexpr int kPurviewLoss = 2007;
inline constexpr int kPurviewUpgrade = 2008; // not logged
inline constexpr int kPurviewReturn = 2010;

// Refusal of a write whose card was changed (state, balance, number) at another workstation
// after it was listed.
QString changedMessage();

// Search fields, in the order of the windows' field lists.
enum Field { ByCardId, ByName, ByIdNumber, ByTelephone };
QStringList exchangeFieldCaptions(); // "原会员卡号", "会员姓名"
QStringList upgradeFieldCaptions();  // "会员卡号", "会员姓名", "证件号码" (also the loss window's)
QStringList returnFieldCaptions();   // "会员卡号", "会员姓名", "证件号码", "联系电话"

// Which cards a window lists.
enum class Purpose {
    Upgrade,    // every state, by member name
    ReportLoss, // cards in use (1), by state
    CancelLoss, // lost cards (2), by state
    Return,     // every card not returned (3), by state; the card number must be typed whole
};
// Cards with their member (a card without one is not listed) and type. Columns: CardID,
// CustomerName, ZJH (the member's ID number), Balance (money), CurrentScore, TypeName, CardState,
// CardType. Ordered by member name (upgrade) or state, then card number.
RowSet search(Database &db, Purpose purpose, int field, const QString &value);

// ---- Exchange (换卡) -------------------------------------------------------------------------

struct Card {
    QString cardId, customerName, typeName;
    Money balance;
    qint64 score = 0;
    int state = 0;
};
struct Lookup {
    Outcome outcome = Outcome::success();
    Card card; // valid on success
};
// The exchange window's search: the first card (by number) whose number, or whose member's name,
// starts with the value. Refusals: "请输入会员卡号!" / "请输入会员姓名!" for an empty value,
// "没有该会员卡信息!", and "已停用的会员卡号不能进行换卡操作!" for a returned card; all focus
// "fedtoldkh". Lost and expired cards are found.
Lookup findForExchange(Database &db, int field, const QString &value);

// Gives the card oldCard the number newCard: its movements (CardBill), points exchanges (JF_THSP)
// and bills (ConsumeMaster) follow it, and the card is in use (state 1) again. Credit accounts keep
// the number they were given. The four renames are one transaction; a card returned or gone, or a
// number taken by another workstation meanwhile, is refused with the check's own text. Not logged.
Outcome exchange(AppContext &ctx, const QString &oldCard, const QString &newCard, const Confirm &confirm);

// ---- Upgrade (卡类型升级) ----------------------------------------------------------------------

// Gives the card the type typeKey (a key from cardtypes::choices; -1 when none is chosen), whatever
// the card's state. Refusals: "请先选择要升级的卡号!", "请选择新会员卡类型!",
// cardtypes::goneMessage() for a type deleted meanwhile, "新会员卡类型不能跟原类型相同!" (the three
// about the type focus "ComboBolx"). Success carries no message. Not logged.
Outcome upgrade(AppContext &ctx, const QString &cardId, qint64 typeKey, const Confirm &confirm);

// ---- Loss report (挂失/取消挂失) ----------------------------------------------------------------

enum class LossAction { Report, Cancel };
// Reports a card in use as lost (state 2), or a lost card as found again (state 1), stamping OPSJ
// with today. listEmpty says the window lists no card. Logged under 2007.
Outcome changeLoss(AppContext &ctx, LossAction action, bool listEmpty, const QString &cardId, const Confirm &confirm);

// ---- Return (退卡) ----------------------------------------------------------------------------

// Takes the card back: state 3, balance and both expenditures 0, one CardBill "退卡" row paying out
// the balance the card had (also a negative one: it is recorded as it stands), and the log row, in
// one transaction. A balance above 0 is paid out only after the question. A database failure rolls
// everything back, goes to the failure log and is refused with "退卡失败!".
Outcome returnCard(AppContext &ctx, bool listEmpty, const QString &cardId, const Confirm &confirm);

} // namespace cardlife
