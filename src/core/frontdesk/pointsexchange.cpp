/*
 * Serves the points exchange desk: loadCard reads a card and refuses the states that may not spend
 * points, gifts and exchangesToday fill the two lists, checkExchange gates asking for a quantity,
 * exchange spends points and stock, and cancelOne gives back one unit of an exchange made today.
 * Spending and giving back happen through conditional updates inside one Transaction, and
 * Database::changes() tells whether each condition held. When exchange's writes change nothing,
 * whyNotExchanged reads the card and gift again to choose the refusal shown. The refused card
 * states (2, 3, 4) appear both in stateRefusal and in the update's SQL, so the two lists must
 * agree.
 */
#include "frontdesk/pointsexchange.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/errorlog.h"

namespace pointsexchange {
namespace {

const QString kCardBox = QStringLiteral("tsedtKH");
const QString kDay = QStringLiteral("yyyy-MM-dd");

// The lower bound of a day's timestamps; with the next day's value it makes the half-open range
// [day, next day) used for "today".
QString startOf(const QDate &d) {
    return d.toString(kDay) + QStringLiteral(" 00:00:00");
}

// The refusal of a card that may not spend points, by its state; empty for the others.
QString stateRefusal(int state) {
    // Only 2, 3 and 4 are refused; 1 and any other value yield an empty string and let the card
    // pass.
    switch (state) {
    case 2:
        return QStringLiteral("该卡已挂失!");
    case 3:
        return QStringLiteral("该卡已退!");
    case 4:
        return QStringLiteral("该卡已过期!");
    default:
        return {};
    }
}

Outcome notEnoughPoints() {
    return Outcome::refuse(QStringLiteral("该会员卡的积分不够,不能进行兑换操作!"));
}

Outcome notEnoughStock() {
    return Outcome::refuse(QStringLiteral("库存数量不足!"));
}

QString exchangeRow(const QString &result, const Gift &gift) {
    // The two-string arg fills %1 and %2 in one pass; the later arg(points) fills the remaining
    // %3.
    return QStringLiteral("积分商品结转%1。兑换商品：[%2]兑换积分:[%3]").arg(result, gift.name).arg(gift.points);
}

void logExchangeFailure(AppContext &ctx, const Gift &gift) {
    // A failure while logging is caught and written to the error log, so it cannot replace the
    // refusal the caller is about to return.
    try {
        ctx.WriteOpLog(kPurviewExchange, oplog::kFailure, exchangeRow(QStringLiteral("失败"), gift));
    } catch (const DbError &e) {
        errorlog::write(QStringLiteral("积分兑换 (写操作日志)"), e);
    }
}

// Trims and accepts only an integer: " 120 " gives 120, while "12.5", "" or "abc" give nullopt.
std::optional<qint64> wholeNumber(const QString &text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Why the writes of an exchange changed nothing: the card's state, its points, or the stock.
Outcome whyNotExchanged(AppContext &ctx, const QString &cardId, qint64 points, const Gift &gift, int quantity) {
    // Called after the writes changed nothing, so it reads the card and gift as they are now and
    // tests them in the same order as the update conditions: missing card, refused state, points,
    // then stock. Example: points 450 against a CurrentScore of 400 gives notEnoughPoints. When
    // every test passes, the generic failure with the error icon is returned.
    Database &db = ctx.database();
    const RowSet card = db.query(QStringLiteral("select CardState,CurrentScore from CardInfo where CardID=:id"),
                                 {{QStringLiteral(":id"), cardId}});
    if (card.isEmpty())
        return Outcome::refuse(QStringLiteral("该会员卡号不存在!"), kCardBox);
    const QString state = stateRefusal(card.value(0, QStringLiteral("CardState")).toInt());
    if (!state.isEmpty())
        return Outcome::refuse(state, kCardBox);
    if (card.value(0, QStringLiteral("CurrentScore")).toLongLong() < points)
        return notEnoughPoints();
    if (ctx.settings.stockKeeping) {
        const RowSet g =
            db.query(QStringLiteral("select DefItemSL from ZKSP where ID=:id"), {{QStringLiteral(":id"), gift.id}});
        // A missing gift row counts as no stock.
        if (g.isEmpty() || g.value(0, QStringLiteral("DefItemSL")).toDouble() < quantity)
            return notEnoughStock();
    }
    return Outcome::refuse(QStringLiteral("积分商品结转操作失败!"), {}, Prompts::Icon::Error);
}

} // namespace

Lookup loadCard(Database &db, const QString &typed) {
    const QString number = typed.trimmed();
    // The inner join on RebateInfo makes a card whose type has no RebateInfo row look like an
    // unknown number. The left join with coalesce gives a card without a customer an empty name.
    const RowSet r = db.query(
        QStringLiteral("select CardInfo.CardID as CardID,CardInfo.CardState as CardState,CardInfo.Balance as Balance,"
                       "CardInfo.CurrentScore as CurrentScore,coalesce(CustomerInfo.CustomerName,'') as CustomerName,"
                       "RebateInfo.TypeName as TypeName,CardInfo.TotalExpenditure as TotalExpenditure"
                       " from (CardInfo inner join RebateInfo on CardInfo.CardType=RebateInfo.CardType)"
                       " left join CustomerInfo on CardInfo.CardCustID=CustomerInfo.CustID where CardInfo.CardID=:id"),
        {{QStringLiteral(":id"), number}});
    if (r.isEmpty())
        return {Outcome::refuse(QStringLiteral("该会员卡号不存在!"), kCardBox), std::nullopt};
    Card c;
    c.cardId = r.value(0, QStringLiteral("CardID")).toString();
    c.state = r.value(0, QStringLiteral("CardState")).toInt();
    c.balance = r.money(0, QStringLiteral("Balance"));
    c.score = r.value(0, QStringLiteral("CurrentScore")).toLongLong();
    c.customerName = r.value(0, QStringLiteral("CustomerName")).toString();
    c.typeName = r.value(0, QStringLiteral("TypeName")).toString();
    c.totalExpenditure = r.money(0, QStringLiteral("TotalExpenditure"));
    // A card that exists but is lost, returned or expired still gets no Card in the result, only
    // the refusal.
    const QString refusal = stateRefusal(c.state);
    if (!refusal.isEmpty())
        return {Outcome::refuse(refusal, kCardBox), std::nullopt};
    return {Outcome::success(), c};
}

QString stateText(int state) {
    // Only state 1 has a text; the empty string for any other state means the panel keeps what it
    // showed.
    return state == 1 ? QStringLiteral("正在使用") : QString();
}

// jf_num<=points keeps gifts whose single unit is affordable; ksrq and jsrq bound an inclusive
// validity window compared against the yyyy-MM-dd text of today.
RowSet gifts(Database &db, qint64 points, const QDate &today) {
    const QString day = today.toString(kDay);
    return db.query(QStringLiteral("select ID,ItemName,jf_num,DefItemSL,ksrq,jsrq from ZKSP"
                                   " where jf_num<=:jf_num and ksrq<=:today and jsrq>=:today order by ID"),
                    {{QStringLiteral(":jf_num"), points}, {QStringLiteral(":today"), day}});
}

// Half-open range from today's midnight to tomorrow's, ordered by time and then ID for rows with
// the same stamp.
RowSet exchangesToday(Database &db, const QString &cardId, const QDate &today) {
    return db.query(QStringLiteral("select ID,ThItemName,ThItemSL,jf_num,dwjf,THRQ from JF_THSP"
                                   " where CardID=:id and THRQ>=:day and THRQ<:next order by THRQ,ID"),
                    {{QStringLiteral(":id"), cardId},
                     {QStringLiteral(":day"), startOf(today)},
                     {QStringLiteral(":next"), startOf(today.addDays(1))}});
}

// The checks run in order and the first failure is returned. On success value carries the parsed
// points in normal form, so " 0120 " becomes "120".
Outcome checkExchange(AppContext &ctx, const QString &cardId, bool giftListEmpty, const QString &pointsText,
                      const Gift &gift) {
    if (cardId.isEmpty())
        return Outcome::refuse(QStringLiteral("请先选择会员卡号!"));
    if (giftListEmpty)
        return Outcome::refuse(QStringLiteral("没有可兑换的商品!"));
    const auto points = wholeNumber(pointsText);
    if (!points)
        return Outcome::refuse(QStringLiteral("卡内积分格式不正确!"), {}, Prompts::Icon::Error);
    // Only gift.stock as shown on the grid is checked here; the stored stock is checked again by
    // the write in exchange.
    if (ctx.settings.stockKeeping && gift.stock <= 0)
        return Outcome::refuse(QStringLiteral("库存数量不足，无法兑换!"));
    Outcome ok = Outcome::success();
    ok.value = QString::number(*points);
    return ok;
}

Outcome exchange(AppContext &ctx, const QString &cardId, const QString &pointsText, const Gift &gift, int quantity) {
    // Without stock keeping the quantity passed in is ignored and one unit is exchanged.
    const bool stock = ctx.settings.stockKeeping;
    if (!stock)
        quantity = 1;
    // false for giftListEmpty because a gift is already picked; the card, points format and stock
    // checks are shared with checkExchange.
    if (const Outcome check = checkExchange(ctx, cardId, false, pointsText, gift); !check.ok)
        return check;
    if (quantity < 1)
        return Outcome::refuse(QStringLiteral("请输入兑换商品数量!"));
    // Cannot fall back to 0 here: checkExchange has already parsed the same text.
    const qint64 shown = wholeNumber(pointsText).value_or(0);
    // Example: 150 points a unit times 3 units is 450; panel points of 400 are refused before any
    // write.
    const qint64 points = gift.points * quantity;
    if (shown < points)
        return notEnoughPoints();
    if (stock && gift.stock < quantity)
        return notEnoughStock();

    Database &db = ctx.database();
    const Params byCard{{QStringLiteral(":CardID"), cardId}};
    qint64 left = 0;
    bool spent = false;
    try {
        Transaction tx(db);
        // Only points still on a card that may spend them are taken; never below zero.
        db.exec(QStringLiteral("Update CardInfo set CurrentScore=CurrentScore - :jf where CardID=:CardID"
                               " and CurrentScore>=:jf and CardState not in (2,3,4)"),
                {{QStringLiteral(":jf"), points}, byCard[0]});
        // One changed row means the card existed, had a permitted state and enough points. Zero
        // means one of these did not hold, and nothing else in the block runs except the failure
        // path below.
        spent = db.changes() == 1;
        if (spent && stock) {
            // The stock is decremented only after the card's points were taken; a failed stock
            // condition sets spent to false, so nothing after it runs and commit is not called.
            db.exec(QStringLiteral("Update ZKSP set DefItemSL=DefItemSL - :sl where ID=:ID and DefItemSL>=:sl"),
                    {{QStringLiteral(":sl"), quantity}, {QStringLiteral(":ID"), gift.id}});
            spent = db.changes() == 1;
        }
        if (spent) {
            // Read after the card's own update, so the points left are those this exchange left.
            left = db.scalar(QStringLiteral("select CurrentScore from CardInfo where CardID=:CardID"), byCard)
                       .toLongLong();
            // jf_num stores the total and dwjf the per-unit points, which cancelOne uses to return
            // one unit at a time; KSYJF stores the points left after this exchange.
            db.exec(QStringLiteral("Insert Into JF_THSP(ThItemName,jf_num,ThItemDW,CardID,THRQ,dwjf,OpUserID,ThItemSL,"
                                   "KSYJF) Values(:ThItemName,:jf_num,:ThItemDW,:CardID,:THRQ,:dwjf,:OpUserID,"
                                   ":ThItemSL,:KSYJF)"),
                    {{QStringLiteral(":ThItemName"), gift.name},
                     {QStringLiteral(":jf_num"), points},
                     {QStringLiteral(":ThItemDW"), QString(QLatin1String(""))},
                     byCard[0],
                     {QStringLiteral(":THRQ"), dbDateTime(ctx.clock->now())},
                     {QStringLiteral(":dwjf"), gift.points},
                     {QStringLiteral(":OpUserID"), ctx.operatorId},
                     {QStringLiteral(":ThItemSL"), quantity},
                     {QStringLiteral(":KSYJF"), left}});
            // The success log is written inside the transaction before commit, so a DbError from
            // it reaches the catch below and the exchange is refused.
            ctx.WriteOpLog(kPurviewExchange, oplog::kSuccess, exchangeRow(QStringLiteral("成功"), gift));
            tx.commit();
        }
    } catch (const DbError &e) {
        // Rolled back: neither the points nor the stock moved.
        errorlog::write(QStringLiteral("积分兑换"), e);
        logExchangeFailure(ctx, gift);
        return Outcome::refuse(QStringLiteral("积分商品结转操作失败!"), {}, Prompts::Icon::Error);
    }
    // Reached when a write condition failed: the failure is logged, then the reason is found by
    // reading again.
    if (!spent) {
        logExchangeFailure(ctx, gift);
        return whyNotExchanged(ctx, cardId, points, gift, quantity);
    }
    Outcome ok = Outcome::success();
    // value is the card's points as read inside the transaction after the update.
    ok.value = QString::number(left);
    return ok;
}

// An empty list returns declined without a message, before the card check.
Outcome cancelOne(AppContext &ctx, const QString &cardId, bool listEmpty, qint64 exchangeId) {
    if (listEmpty)
        return Outcome::declined();
    if (cardId.isEmpty())
        return Outcome::refuse(QStringLiteral("请先选择会员卡号。"));
    // Every failure inside the transaction returns this one refusal and writes no operation log
    // row.
    const Outcome failed = Outcome::refuse(QStringLiteral("取消商品积分兑换操作失败!"), {}, Prompts::Icon::Error);
    Database &db = ctx.database();
    // "Today" comes from the application clock, so the day range matches the one exchangesToday
    // uses.
    const QDate today = ctx.clock->now().date();
    const Params byId{{QStringLiteral(":ID"), exchangeId}};
    QString name;
    qint64 points = 0;
    try {
        Transaction tx(db);
        const RowSet row =
            db.query(QStringLiteral("select ThItemName,jf_num,dwjf,CardID from JF_THSP where ID=:ID"), byId);
        if (row.isEmpty())
            return failed;
        name = row.value(0, QStringLiteral("ThItemName")).toString();
        // Example: a row with jf_num 450, dwjf 150 and ThItemSL 3 becomes 300 and 2; before (450)
        // is the total written in the log.
        const qint64 unit = row.value(0, QStringLiteral("dwjf")).toLongLong();
        const qint64 before = row.value(0, QStringLiteral("jf_num")).toLongLong();
        // Points go back to the card stored on the exchange row, not to the card on the panel.
        const QString rowCard = row.value(0, QStringLiteral("CardID")).toString();
        // Only a unit that was exchanged today comes back.
        db.exec(
            QStringLiteral("Update JF_THSP set jf_num=jf_num - dwjf,ThItemSL=ThItemSL - 1 where ID=:ID"
                           " and ThItemSL>=1 and THRQ>=:day and THRQ<:next"),
            {byId[0], {QStringLiteral(":day"), startOf(today)}, {QStringLiteral(":next"), startOf(today.addDays(1))}});
        // Zero changes means the exchange was not made today or has no unit left.
        if (db.changes() != 1)
            return failed;
        // When the last unit is taken back, the row is deleted so it leaves today's list.
        if (db.scalar(QStringLiteral("select ThItemSL from JF_THSP where ID=:ID"), byId).toDouble() < 1)
            db.exec(QStringLiteral("delete from JF_THSP where ID=:ID"), byId);
        // Matched by name, so every ZKSP row with this name gains one unit.
        if (ctx.settings.stockKeeping)
            db.exec(QStringLiteral("Update ZKSP set DefItemSL=DefItemSL + :sl where ItemName=:ItemName"),
                    {{QStringLiteral(":sl"), 1}, {QStringLiteral(":ItemName"), name}});
        // Unlike the spending update, this has no state condition: points go back even to a lost,
        // returned or expired card.
        db.exec(QStringLiteral("Update CardInfo set CurrentScore=CurrentScore + :jf where CardID=:CardID"),
                {{QStringLiteral(":jf"), unit}, {QStringLiteral(":CardID"), rowCard}});
        if (db.changes() != 1)
            return failed;
        points = db.scalar(QStringLiteral("select CurrentScore from CardInfo where CardID=:CardID"),
                           {{QStringLiteral(":CardID"), rowCard}})
                     .toLongLong();
        // Logged before commit, so a log failure undoes the cancel through the catch.
        ctx.WriteOpLog(kPurviewCancel, oplog::kSuccess,
                       QStringLiteral("取消商品积分兑换成功。被兑换商品：[%1]兑换积分:[%2]").arg(name).arg(before));
        tx.commit();
    } catch (const DbError &e) {
        errorlog::write(QStringLiteral("取消积分兑换"), e);
        return failed;
    }
    Outcome ok = Outcome::success(QStringLiteral("成功取消商品<%1>积分兑换!").arg(name));
    ok.value = QString::number(points);
    return ok;
}

} // namespace pointsexchange
