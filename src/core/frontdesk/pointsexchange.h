#pragma once

#include "app/database.h"
#include "app/money.h"
#include "app/refusal.h"

#include <QDate>
#include <QString>

#include <optional>

class AppContext;

// Points exchange (积分兑换): a member spends the spendable points of a card (CardInfo.CurrentScore)
// on gifts (ZKSP), one JF_THSP row per exchange; an exchange of today is taken back one unit at a
// time. Gift stock is kept only while "是否启用库存" is on.
//
// The points and the stock are tested in the writes that spend them, so two workstations can never
// both spend the same points or the last gift; points never go below zero.
namespace pointsexchange {

inline constexpr int kPurviewExchange = 1014;
inline constexpr int kPurviewCancel = 2070;

// The card panel of the window.
struct Card {
    QString cardId, customerName, typeName;
    Money balance, totalExpenditure;
    qint64 score = 0;
    int state = 0;
};

// Loads the card typed (blanks around it removed). Refusals, all focusing "tsedtKH" and leaving no
// card: "该会员卡号不存在!", and for a lost, returned or expired card "该卡已挂失!", "该卡已退!",
// "该卡已过期!".
struct Lookup {
    Outcome outcome = Outcome::success();
    std::optional<Card> card;
};
Lookup loadCard(Database &db, const QString &typed);

// "正在使用" for a card in use; empty otherwise (the panel then keeps what it showed).
QString stateText(int state);

// Gifts that `points` can buy one unit of and that are valid on `today`, by key. Columns: ID,
// ItemName, jf_num, DefItemSL, ksrq, jsrq.
RowSet gifts(Database &db, qint64 points, const QDate &today);

// The card's exchanges made on `today`, in the order they were made. Columns: ID, ThItemName,
// ThItemSL, jf_num, dwjf, THRQ.
RowSet exchangesToday(Database &db, const QString &cardId, const QDate &today);

// The gift row the operator picked, as the grid shows it.
struct Gift {
    qint64 id = -1;
    QString name;
    qint64 points = 0; // per unit
    double stock = 0;
};

// The checks before the quantity is asked (兑换→): no card on the panel "请先选择会员卡号!", an
// empty gift list "没有可兑换的商品!", panel points that are not a whole number "卡内积分格式不正确!"
// (error icon), and with stock keeping on a gift without stock "库存数量不足，无法兑换!". On success
// value holds the panel's points. Whether the quantity is asked follows ctx.settings.stockKeeping.
Outcome checkExchange(AppContext &ctx, const QString &cardId, bool giftListEmpty, const QString &pointsText,
                      const Gift &gift);

// Exchanges `quantity` units of the gift (1 without stock keeping). Refused before any write when
// the panel's points do not cover them ("该会员卡的积分不够,不能进行兑换操作!") or, with stock keeping
// on, the gift's stock does not ("库存数量不足!"); the same two refusals come from the writes when
// the points or the stock went meanwhile, and a card lost, returned or expired meanwhile is refused
// with its state's text. The points, the stock, the exchange row and the log row (1014) are one
// transaction; on success value holds the points left on the card. A database failure rolls back,
// logs the failure row and is refused with "积分商品结转操作失败!" (error icon).
Outcome exchange(AppContext &ctx, const QString &cardId, const QString &pointsText, const Gift &gift, int quantity);

// Takes back one unit of the exchange `exchangeId` (←取消): its points return to its card and, with
// stock keeping on, one unit to every gift of its name; the row goes when no unit is left; logged
// under 2070. An empty list does nothing (declined); no card on the panel "请先选择会员卡号。". Only an
// exchange of today with a unit left is taken back, checked in the write. Success carries
// "成功取消商品<name>积分兑换!" with value the card's points now; anything else rolls back and is refused
// with "取消商品积分兑换操作失败!" (error icon), not logged.
Outcome cancelOne(AppContext &ctx, const QString &cardId, bool listEmpty, qint64 exchangeId);

} // namespace pointsexchange
