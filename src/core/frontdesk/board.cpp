/*
 * Turns a hand card's state into what the front-desk board allows: the pop-up items, the
 * double-click or Enter action, the text shown when nothing is selected, and the state check each
 * button makes.
 */
#include "frontdesk/board.h"

#include "frontdesk/billing.h"

namespace board {

PopupRules popupRules(int state) {
    PopupRules r;
    switch (state) {
    case handcards::Consuming:
        r.consume = r.checkout = r.merge = r.split = true;
        break;
    case handcards::Opened:
        r.consume = r.clear = true;
        break;
    case handcards::Reserved:
        r.reserve = true;
        break;
    default: // free, and any state the board does not know
        r.open = r.reserve = true;
        break;
    }
    return r;
}

PopupRules noSelectionRules() {
    PopupRules r;
    r.merge = r.split = true;
    return r;
}

// Switches on the state's icon, not the raw state. Every state drawn with the consuming or opened
// icon consumes, the reserved icon reserves, and anything else opens.
Action actionFor(int state) {
    switch (handcards::iconOf(state)) {
    case handcards::Consuming:
    case handcards::Opened:
        return Action::Consume;
    case handcards::Reserved:
        return Action::Reserve;
    default:
        return Action::Open;
    }
}

// Open and Reserve both fall through to the free-card text.
QString nothingSelectedText(Action a) {
    switch (a) {
    case Action::Consume:
        return QStringLiteral("请先选择一个已经开单的手牌!");
    case Action::Open:
    case Action::Reserve:
        break;
    }
    return QStringLiteral("请先选择一个空闲的手牌!");
}

Outcome checkConsume(const handcards::Card &card) {
    if (card.state == handcards::Consuming || card.state == handcards::Opened)
        return Outcome::success();
    return Outcome::refuse(QStringLiteral("该手牌未处于消费状态!"));
}

Outcome checkCheckout(const handcards::Card &card) {
    if (card.state != handcards::Consuming)
        return Outcome::refuse(QStringLiteral("该手牌未处于消费状态!"));
    if (card.bill.trimmed().isEmpty())
        return Outcome::refuse(QStringLiteral("没有对应的单据号!"));
    return Outcome::success();
}

// A free card, and any state not listed, succeeds with an empty value. Callers tell a reserved
// card apart only by the value "reserved".
Outcome checkReserve(const handcards::Card &card) {
    if (card.state == handcards::Reserved) {
        Outcome o = Outcome::success();
        o.value = QStringLiteral("reserved");
        return o;
    }
    if (card.state == handcards::Consuming || card.state == handcards::Opened)
        return Outcome::refuse(handcards::busyText(card.state));
    return Outcome::success();
}

// An empty card drops the parentheses but keeps the two trailing spaces.
QString linesCaption(const QString &card) {
    if (card.isEmpty())
        return QStringLiteral("消费记录  ");
    return QStringLiteral("消费记录(") + card + QStringLiteral(")  ");
}

} // namespace board
