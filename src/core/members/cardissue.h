#pragma once

#include "app/refusal.h"

#include <QByteArray>
#include <QString>

class AppContext;

// Card issue: a new stored-value card for a new member or one already registered, with its
// first card movement ("开户"), all written in one transaction and logged under 2002. The card
// starts in use, with the initial card password in force.
namespace cardissue {

inline constexpr int kPurview = 2002;

// The refusal for a card number already taken (also when another workstation took it between
// the check and the write); the window then empties the number box.
QString duplicateMessage();

struct Request {
    // The member: an existing one by its key, or a new one from the fields below.
    bool existingMember = false;
    qint64 custId = 0; // of the existing member
    QString name, sex, birthDay /* "yyyy-MM-dd" */, mobile, addr, eMail;
    QString idNumber; // stored on the card (and a new member) with the check character upper-case
    QByteArray photo; // a new member's photo as stored (a bitmap); empty is none

    // The card. The type is carried by key; -1 when the list has no selection.
    QString cardId;
    qint64 cardType = -1;
    QString amountText; // 充值金额 as typed
    QString pointsText; // 赠送积分 as typed
    QString handledBy;  // 办卡人员
};

// The 确定(&S) of the issue window. Refusals, in this order, focus the window's controls:
// no type ("fcomboType"), no card number and a number taken ("fedtKH"), an amount that is not
// money (error icon, "fedtJE"), points that are not a whole number ("tedtZSJF"), a blank name
// ("tsedtXM"), a type deleted meanwhile ("fcomboType"), an existing member deleted meanwhile.
// Amount and points may be 0 or negative. Names and texts are stored as typed.
//
// Success carries "发卡成功! 卡初始密码是" and the initial password in force, and the member's
// CustID in value. A database failure rolls everything back, writes the failure log row, and
// propagates; a number taken by another workstation at the same moment is refused like any taken
// number.
Outcome issue(AppContext &ctx, const Request &r);

} // namespace cardissue
