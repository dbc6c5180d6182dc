#pragma once

#include "app/refusal.h"
#include "frontdesk/handcards.h"

#include <QString>

// The front-desk board's rules on the selected hand card: which pop-up items its state allows,
// what a double-click does, and the state checks each button makes once the card is found.
namespace board {

// Pop-up items a card's state enables (permissions decide separately whether they show).
struct PopupRules {
    bool open = false, consume = false, checkout = false, reserve = false;
    bool merge = false, split = false, clear = false;
    bool operator==(const PopupRules &) const = default;
};
PopupRules popupRules(int state);
// Nothing selected: merge and split stay usable (they open with no card), the rest do not.
PopupRules noSelectionRules();

// What a double-click or Enter on a card does, by the card's icon.
enum class Action { Open, Consume, Reserve };
Action actionFor(int state);

// The text each button shows when no card is selected.
QString nothingSelectedText(Action a);
inline const QString kCheckoutNothingSelected = QStringLiteral("请先选择一个正在消费的手牌!");
inline const QString kClearNothingSelected = QStringLiteral("请先选择一个状态为开单的手牌!");

// "消费": a consuming or opened card goes on; anything else "该手牌未处于消费状态!".
Outcome checkConsume(const handcards::Card &card);
// "结帐": a consuming card with a bill number goes on; without one "没有对应的单据号!"; any
// other state "该手牌未处于消费状态!".
Outcome checkCheckout(const handcards::Card &card);
// "预订": a free card goes on; a reserved one too, with value "reserved" (its reservation is
// shown); a busy one is refused with its state's text.
Outcome checkReserve(const handcards::Card &card);

// The bill-line grid's caption: "消费记录(<card>)" and two spaces, or "消费记录" and two spaces.
QString linesCaption(const QString &card);

} // namespace board
