#pragma once

#include "app/money.h"
#include "app/refusal.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class AppContext;
class Database;

// Card recharge: stored value added to a card in use, with its card movement ("充值"), in one
// transaction logged under 2003, and the receipt the holder may take.
namespace cardrecharge {

inline constexpr int kPurview = 2003;

// The card panel of the recharge window.
struct Card {
    QString cardId, customerName, sex, typeName;
    Money balance;
    int state = 0;
};

enum SearchBy { ByCardId, ByName };
QStringList searchCaptions(); // "会员卡号", "会员姓名", by SearchBy

// Enter in the search box: the card with exactly that number, or the card of the member with
// exactly that name (a card in use first, then by number). Refused, with the focus on the search
// box "tsedtKH", when there is none ("不存在该会员卡信息!", card empty) or the card found is lost,
// returned or expired (its own message; card holds what was found).
struct Lookup {
    Outcome outcome;
    std::optional<Card> card;
};
Lookup lookup(Database &db, SearchBy by, const QString &text);

// What the receipt prints of one recharge.
struct Receipt {
    QString cardId, customerName;
    QDateTime at;
    Money before, amount, after;
    QString approver;
};

struct Request {
    QString cardId;     // of the panel
    QString amountText; // as typed; also the text of the movement and the log row
    QString approver;   // 审核人员, stored in CardBill.OtherBZ
};

// 确认(&S). Refusals: no card on the panel ("请输入卡号!"), a card gone ("不存在该卡号!") or not in
// use ("无效的卡号!"), all focusing "tsedtKH"; an amount that is not money (error icon) or is 0,
// focusing "tsedtJE". Then the question; No gives Outcome::declined(). A negative amount is
// accepted and lowers the balance.
//
// The balance is raised only while the card is still in use, in one transaction with the
// movement and the log row; the new balance is read in it. Success ("充值完成!") fills done. A
// database failure is rolled back, logged and refused with "充值失败!" (error icon).
Outcome recharge(AppContext &ctx, const Request &r, const Confirm &confirm, Receipt *done = nullptr);

// The receipt's lines below its rule: the card and name pair, date and time, the balance before,
// the amount and the balance after (each followed by an empty line), the approver ("______" when
// none was typed) and the signature line. The page adds the heading, the rule and the closing
// text.
QStringList receiptLines(const Receipt &r);

} // namespace cardrecharge
