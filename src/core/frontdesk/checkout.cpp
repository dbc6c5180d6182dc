/*
 * Settles a front-desk bill group: a main bill and the bills tied to it through JZDH. The group is
 * settled by payment, credit, free settlement or cancellation. open or openAccount loads a Group
 * snapshot of the bills, hand cards and placed consumption, and figures and checkPayment work out
 * and check the tenders. pay, credit, freeBill and cancelBill each run their writes through
 * runSettlement in one transaction. There the kind's body flags the main header, settleGroup
 * totals and flags every bill, frees the cards and releases attendants, and the snapshot is
 * compared again. The guarded header and account updates require exactly one changed row, which is
 * how a settlement made meanwhile at another workstation is caught.
 */
#include "frontdesk/checkout.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/errorlog.h"
#include "frontdesk/consumption.h"
#include "members/cardpasswords.h"
#include "members/cardtypes.h"
#include "printing/receipt.h"

#include <QDateTime>
#include <QMap>

namespace checkout {
namespace {

const QString kBill = QStringLiteral(":bill");
const QString kMain = QStringLiteral(":main");
const QString kCard = QStringLiteral(":card");
// The refusal for any sign that the group differs from the snapshot the window holds: other bills,
// other consumption, or a guarded update that matched no row.
const QString kChanged = QStringLiteral("账单已被修改，请重新结账!");

// None, and any value not listed, keeps amounts to the fen. The other two modes go to whole yuan
// by truncation or half-even rounding.
Money::Rounding roundingOf(RoundingMode mode) {
    switch (mode) {
    case RoundingMode::Truncate:
        return Money::Rounding::TruncateYuan;
    case RoundingMode::HalfEven:
        return Money::Rounding::HalfEvenYuan;
    case RoundingMode::None:
        break;
    }
    return Money::Rounding::Fen;
}

// Card states 2, 3 and 4 each have their own refusal text. Any other state returns an empty
// string, which findCard takes as a usable card.
QString stateRefusal(int state) {
    switch (state) {
    case 2:
        return QStringLiteral("该会员卡号已挂失!");
    case 3:
        return QStringLiteral("该会员卡已退卡!");
    case 4:
        return QStringLiteral("该会员卡已过期!");
    default:
        return {};
    }
}

// A refusal that ends a settlement inside its transaction: rolled back, shown as it is.
struct Refused {
    // Thrown from the body or settleGroup and caught in runSettlement, so the transaction is left
    // uncommitted and the outcome reaches the operator unchanged.
    Outcome outcome;
};

// What the group owes: its placed lines only. A line not placed (still being entered, or left by a
// crash) has no attendant counted and no stock taken, so it is not sold.
Money groupConsumption(Database &db, const QString &main) {
    // Sums RealPay over the placed lines of every bill whose JZDH is the main bill, the main bill
    // included. When no row comes back, the result is a zero Money.
    Statement st = db.prepare(QStringLiteral(
        "select sum(RealPay) from ConsumeDetail where XDFlg<>0 and KHConsumeSN in (select KHConsumeSN from "
        "ConsumeMaster where JZDH=:main)"));
    st.bind(kMain, main);
    return st.next() ? st.money(0) : Money();
}

// The group's bills and hand cards, main first.
void readMembers(Database &db, const QString &main, QStringList &bills, QStringList &cards) {
    // The CASE puts the main bill first and the rest in bill-number order. This keeps bills and
    // cards index-aligned and in Group's order, which checkUnchanged compares element by element.
    Statement st = db.prepare(QStringLiteral("select KHConsumeSN,XFSPH from ConsumeMaster where JZDH=:main order by "
                                             "case when KHConsumeSN=:main then 0 else 1 end,KHConsumeSN"));
    st.bind(kMain, main);
    while (st.next()) {
        bills << st.text(QStringLiteral("KHConsumeSN"));
        cards << st.text(QStringLiteral("XFSPH"));
    }
}

// The group as the window showed it must still be the group: same bills, same consumption.
void checkUnchanged(Database &db, const Group &g) {
    QStringList bills, cards;
    readMembers(db, g.mainBill, bills, cards);
    // The lists are compared in order, so a bill added, removed or reordered refuses. Consumption
    // must equal the snapshot's exactly.
    if (bills != g.bills || groupConsumption(db, g.mainBill) != g.consumption)
        throw Refused{Outcome::refuse(kChanged)};
}

// What the kind's body passes to settleGroup: the flag the main bill now carries, the rate written
// on every bill, and the payable/consumption pair that scales each bill's total into its share.
struct Tail {
    int flag = Paid;
    double rate = 100;          // XFZL
    Money payable, consumption; // the group's discounted share is payable / consumption of each bill
};

// Totals of every bill, the flags, the hand cards freed and the attendants released.
void settleGroup(AppContext &ctx, const Group &g, const Tail &t) {
    Database &db = ctx.database();
    const QString now = ctx.clock->nowText();
    Statement sums = db.prepare(QStringLiteral(
        "select sum(Cost) as zqje,sum(RealPay) as zhje from ConsumeDetail where KHConsumeSN=:bill and XDFlg<>0"));
    Statement upd = db.prepare(QStringLiteral(
        "update ConsumeMaster set FeeTotal=:fee,XFZL=:rate,RealFeeTotal=:real,ZDZHJE=:zd,JZSJ=:now,JZR_ID=:op,"
        "JZBZ=:flag where KHConsumeSN=:bill and JZDH=:main and JZBZ=:expect"));
    Statement freeCard =
        db.prepare(QStringLiteral("update SPXX set KHConsumeSN='',SP_State=0 where SP_No=:card and KHConsumeSN=:bill"));
    for (int i = 0; i < g.bills.size(); ++i) {
        const QString &b = g.bills.at(i);
        const bool isMain = b == g.mainBill;
        sums.reset();
        sums.bind(kBill, b);
        Money fee, real;
        if (sums.next()) {
            fee = sums.money(QStringLiteral("zqje"));
            real = sums.money(QStringLiteral("zhje"));
        }
        // Each bill's share keeps the group's ratio. With consumption 200.00 and payable 180.00, a
        // bill whose placed lines total 50.00 gets ZDZHJE 45.00 (5000 × 18000 / 20000 fen). With
        // zero consumption or no discount, the share is the bill's own total.
        const Money zd = t.consumption.fen() > 0 && t.payable != t.consumption
                             ? real.scaled(t.payable.fen(), t.consumption.fen())
                             : real;
        upd.reset();
        // The main bill keeps the flag its body already wrote, so that same flag is expected.
        // Every other bill becomes WithMain and must still be Open, or WithMain when the group was
        // credited earlier and is now paid from its account.
        upd.bindAll({{QStringLiteral(":fee"), QVariant::fromValue(fee)},
                     {QStringLiteral(":rate"), t.rate},
                     {QStringLiteral(":real"), QVariant::fromValue(real)},
                     {QStringLiteral(":zd"), QVariant::fromValue(zd)},
                     {QStringLiteral(":now"), now},
                     {QStringLiteral(":op"), ctx.operatorId},
                     {QStringLiteral(":flag"), isMain ? t.flag : WithMain},
                     {kBill, b},
                     {kMain, g.mainBill},
                     {QStringLiteral(":expect"), isMain ? t.flag : (g.account ? WithMain : Open)}});
        upd.exec();
        // No row matched: the bill left the group, or its flag changed since the snapshot, so the
        // whole settlement is refused.
        if (db.changes() != 1)
            throw Refused{Outcome::refuse(kChanged)};
        if (g.account)
            continue; // hand cards were freed when the group went on credit
        // Matching on the bill as well as the card number leaves a card that now holds another
        // bill untouched. Zero changed rows here is not a refusal.
        freeCard.reset();
        freeCard.bindAll({{kCard, g.cards.at(i)}, {kBill, b}});
        freeCard.exec(); // a card cleared meanwhile holds no bill of the group any more
    }
    if (g.account)
        return; // and its attendants released then
    // The group's ordered quantities come off their attendants.
    QMap<QString, qint64> load;
    {
        // Only lines with XDFlg 1 count, and their quantities are summed per attendant number
        // across the whole group.
        Statement st = db.prepare(QStringLiteral(
            "select XFFWBH,sum(Num) as jjbz from ConsumeDetail inner join ConsumeMaster on "
            "ConsumeDetail.KHConsumeSN=ConsumeMaster.KHConsumeSN where XDFlg=1 and ConsumeMaster.JZDH=:main "
            "group by XFFWBH order by XFFWBH"));
        st.bind(kMain, g.mainBill);
        while (st.next())
            load[st.text(QStringLiteral("XFFWBH"))] += st.integer(QStringLiteral("jjbz"));
    }
    // Each attendant's summed quantity is taken off once, negated. Lines with no attendant number
    // are skipped.
    for (auto it = load.cbegin(); it != load.cend(); ++it)
        if (!it.key().isEmpty())
            consumption::AdjustAttendantLoad(db, it.key(), -it.value());
}

// Runs one settlement: body does the kind's writes; the tail and the log row follow; one
// transaction. A refusal or a database error rolls everything back.
Outcome runSettlement(AppContext &ctx, int purview, const QString &description, const QString &failed,
                      const std::function<Tail()> &body, const Group &g) {
    Database &db = ctx.database();
    Outcome refused;
    try {
        // The transaction lives only inside the try block. Leaving the block by a throw ends it
        // without commit, so the failure log row below is written outside the rolled-back work.
        Transaction tx(db);
        const Tail t = body();
        // settleGroup must follow body: it expects the main bill to already carry t.flag, which
        // only body writes, so the reverse order would match no row.
        settleGroup(ctx, g, t);
        // Every bill of the group is written (so locked) by now: a line another desk adds or
        // places meanwhile is either seen here or refused by the bill's new state.
        checkUnchanged(db, g);
        if (!g.account) {
            const Outcome placed = checkPlaced(db, g);
            if (!placed)
                throw Refused{placed};
        }
        // The success row is part of the same transaction and exists only if the settlement
        // commits.
        ctx.WriteOpLog(purview, oplog::kSuccess, description);
        tx.commit();
        return Outcome::success();
    } catch (const Refused &r) {
        refused = r.outcome;
    } catch (const DbError &e) {
        errorlog::write(failed, e);
        // A database error goes to the error log under the kind's failure text, and the operator
        // sees that text with an error icon.
        refused = Outcome::refuse(failed, {}, Prompts::Icon::Error);
    }
    // Written after the rollback so that it persists. A second database error here is dropped.
    try {
        ctx.WriteOpLog(purview, oplog::kFailure, description);
    } catch (const DbError &) {
        // the refusal is what the operator sees
    }
    return refused;
}

// Appends a CardBill row of type 消费 for the bill. cardId holds either a member card number or a
// label such as 现金消费 or 顾客挂账 when no card pays.
void insertCardBill(Database &db, const QString &cardId, const QString &user, Money amount, const QString &description,
                    const QString &bill) {
    db.exec(QStringLiteral("Insert Into CardBill(CardID,OpType,OpUser,Amount,Description,KHConsumeSN) "
                           "Values(:CardID,:OpType,:OpUser,:Amount,:Description,:KHConsumeSN)"),
            {{QStringLiteral(":CardID"), cardId},
             {QStringLiteral(":OpType"), QStringLiteral("消费")},
             {QStringLiteral(":OpUser"), user},
             {QStringLiteral(":Amount"), QVariant::fromValue(amount)},
             {QStringLiteral(":Description"), description},
             {QStringLiteral(":KHConsumeSN"), bill}});
}

// The header of a credit, free or cancelled main bill.
void markMain(Database &db, const Group &g, int flag, const QString &note, const QString &supervisor) {
    // Matches only the main bill itself, whose own number is its JZDH, and only while JZBZ is 0.
    // SJXFCJE takes the whole consumption and XFZL is fixed at 100, since credit, free and cancel
    // apply no discount.
    db.exec(QStringLiteral("update ConsumeMaster set SJXFCJE=:total,JZSM=:note,JZBZ=:flag,YSRID=:sup,XFZL=100,"
                           "JJBBZ=0 where KHConsumeSN=:bill and JZDH=:bill and JZBZ=0"),
            {{QStringLiteral(":total"), QVariant::fromValue(g.consumption)},
             {QStringLiteral(":note"), note},
             {QStringLiteral(":flag"), flag},
             {QStringLiteral(":sup"), supervisor},
             {kBill, g.mainBill}});
    // No row: the main bill's flag is no longer 0, as after another workstation settled it first.
    if (db.changes() != 1)
        throw Refused{Outcome::refuse(QStringLiteral("该账单已经结账!"))};
}

const QString kAccountPaid = QStringLiteral("该挂账已经付款!");

// The account paid: only while it is unpaid, so two workstations never both pay it. The amount paid
// is the charged amount at the bill's rate (payable / consumption), exact to the fen.
void stampAccount(AppContext &ctx, const Group &g, Money payable, Money consumption, double rate) {
    Database &db = ctx.database();
    // Paid amount example: charged 300.00, with payable 270.00 on consumption 300.00, gives SJFKJE
    // 270.00 (30000 × 27000 / 30000 fen). Only pay calls this, and only after consumption was
    // checked to be above zero.
    db.exec(QStringLiteral("update KHGZXX set KHFKBZ=1,XFZL=:rate,SJFKJE=:paid,FKSJ=:now where ID=:id and "
                           "KHXFSN=:bill and KHFKBZ=0"),
            {{QStringLiteral(":rate"), rate},
             {QStringLiteral(":paid"), QVariant::fromValue(g.charged.scaled(payable.fen(), consumption.fen()))},
             {QStringLiteral(":now"), ctx.clock->nowText()},
             {QStringLiteral(":id"), g.account},
             {kBill, g.mainBill}});
    if (db.changes() != 1)
        throw Refused{Outcome::refuse(kAccountPaid)};
}

// The ConCustID used for a payment without a card: the smallest CustID with CustLX 2, or 0 when
// there is none.
qint64 noCardMember(Database &db) {
    const QVariant v = db.scalar(QStringLiteral("select min(CustID) from CustomerInfo where CustLX=2"));
    return v.isNull() ? 0 : v.toLongLong();
}

// Shared by freeBill and cancelBill; free picks the texts, purview and flag. The checks run in
// order: a bill chosen, a supervisor verified, a note given, every line placed, then the
// operator's confirmation. Nothing is written before all of them pass.
Outcome supervisedSettlement(AppContext &ctx, const Group &g, const QString &supervisor, const QString &note,
                             const Confirm &confirm, bool free) {
    if (g.mainBill.isEmpty())
        return Outcome::refuse(QStringLiteral("请先选择一个账单号!"));
    if (supervisor.isEmpty())
        return Outcome::refuse(QStringLiteral("主管尚未验证!"), QStringLiteral("btnYZ"));
    if (note.trimmed().isEmpty())
        return Outcome::refuse(free ? QStringLiteral("免单说明不能为空!") : QStringLiteral("退单说明不能为空!"),
                               QStringLiteral("edtMDSM"));
    // Checked before asking, so the operator is not asked to confirm a bill that cannot settle.
    // runSettlement checks it again once the group is locked.
    if (const Outcome placed = checkPlaced(ctx.database(), g); !placed)
        return placed;
    if (!confirm(free ? QStringLiteral("确定要免费结账吗?") : QStringLiteral("确定要退单吗?")))
        return Outcome::declined();
    const QString description =
        (free ? QStringLiteral("顾客免费结账。开单时间：[") : QStringLiteral("顾客退单。开单时间：[")) + g.openedAt +
        QStringLiteral("]，主管验证[") + supervisor +
        (free ? QStringLiteral("]，免单说明：[") : QStringLiteral("]，退单说明：[")) + note + QStringLiteral("]");
    const int flag = free ? Free : Cancelled;
    return runSettlement(
        ctx, free ? kPurviewFree : kPurviewCancel, description,
        free ? QStringLiteral("免单操作失败!") : QStringLiteral("退单操作失败!"),
        [&] {
            Database &db = ctx.database();
            markMain(db, g, flag, note, supervisor);
            insertCardBill(db, free ? QStringLiteral("顾客免单") : QStringLiteral("顾客退单"), ctx.operatorId,
                           g.consumption, description, g.mainBill);
            // payable equals consumption, so settleGroup writes each bill's own total as its
            // share, at rate 100.
            return Tail{flag, 100, g.consumption, g.consumption};
        },
        g);
}

} // namespace

// The subquery goes from the hand card to its current bill, then to that bill's JZDH. The row read
// is therefore the group's main bill even for a secondary card, so mainCard and room come from the
// main bill.
Opened open(Database &db, const QString &handCard) {
    Opened r;
    Statement st = db.prepare(QStringLiteral(
        "select XFSPH,XFRH,KHConsumeSN,ConsumeTime,JZBZ from ConsumeMaster where KHConsumeSN=(select "
        "ConsumeMaster.JZDH from SPXX inner join ConsumeMaster on SPXX.KHConsumeSN=ConsumeMaster.KHConsumeSN "
        "where SP_No=:card and SPXX.KHConsumeSN<>'')"));
    st.bind(kCard, handCard);
    if (!st.next()) {
        r.outcome = Outcome::refuse(QStringLiteral("未找到该手牌的相关信息!"));
        return r;
    }
    Group &g = r.group;
    g.mainCard = st.text(QStringLiteral("XFSPH"));
    g.room = st.text(QStringLiteral("XFRH"));
    g.mainBill = st.text(QStringLiteral("KHConsumeSN")).trimmed();
    // ConsumeTime is cut to its first 19 characters and parsed. A value that does not parse falls
    // back to the current time instead of leaving openedAt empty.
    const QDateTime opened =
        QDateTime::fromString(st.text(QStringLiteral("ConsumeTime")).left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    g.openedAt = dbDateTime(opened.isValid() ? opened : QDateTime::currentDateTime());
    const int flag = static_cast<int>(st.integer(QStringLiteral("JZBZ")));
    if (g.mainBill.isEmpty()) {
        r.outcome = Outcome::refuse(QStringLiteral("请确定该手牌已经开单!"));
        return r;
    }
    // Only an open group is settled from a card. A credited group is reached through openAccount,
    // whose payment expects the Credited flag.
    if (flag != Open) {
        r.outcome = Outcome::refuse(QStringLiteral("该账单已经结账!"));
        return r;
    }
    // This snapshot is what checkUnchanged and pay compare against later, so the caller must hand
    // back the same Group.
    readMembers(db, g.mainBill, g.bills, g.cards);
    g.consumption = groupConsumption(db, g.mainBill);
    r.outcome = Outcome::success();
    return r;
}

Opened openAccount(Database &db, qint64 accountId) {
    Opened r;
    // The left join still returns the account row when no bill header matches its KHXFSN.
    Statement st = db.prepare(
        QStringLiteral("select KHXFSN,GZJE,KHFKBZ,XFSPH,XFRH,ConsumeTime from KHGZXX left join ConsumeMaster on "
                       "KHGZXX.KHXFSN=ConsumeMaster.KHConsumeSN where ID=:id"));
    st.bind(QStringLiteral(":id"), accountId);
    if (!st.next()) {
        r.outcome = Outcome::refuse(QStringLiteral("没有找到该挂账记录!"));
        return r;
    }
    // A paid account is refused before anything else is read.
    if (st.integer(QStringLiteral("KHFKBZ")) != 0) {
        r.outcome = Outcome::refuse(kAccountPaid);
        return r;
    }
    Group &g = r.group;
    g.account = accountId;
    // The amount recorded when the bill went on credit. stampAccount scales it by the payment's
    // rate.
    g.charged = st.money(QStringLiteral("GZJE"));
    g.mainBill = st.text(QStringLiteral("KHXFSN")).trimmed();
    g.mainCard = st.text(QStringLiteral("XFSPH"));
    g.room = st.text(QStringLiteral("XFRH"));
    // Taken as raw text, not parsed and reformatted as open does.
    g.openedAt = st.text(QStringLiteral("ConsumeTime")).left(19);
    readMembers(db, g.mainBill, g.bills, g.cards);
    g.consumption = groupConsumption(db, g.mainBill);
    r.outcome = Outcome::success();
    return r;
}

// All of the group's lines, placed or not, with the main bill first, then ordered by bill and line
// ID. receiptLines skips the unplaced ones itself.
RowSet lines(Database &db, const Group &g) {
    return db.query(
        QStringLiteral("select ConsumeDetail.KHConsumeSN,ID,ConsumeItemID,ConItemName,Unit,ItemFLBH,Price,Num,Cost,"
                       "Rebate,RealPay,XFFWBH,XDFlg,PrintFlg,ItemFlag,SM1,tcxmid,itemtcb,tcje from ConsumeDetail "
                       "inner join ConsumeMaster on ConsumeDetail.KHConsumeSN=ConsumeMaster.KHConsumeSN where "
                       "ConsumeMaster.JZDH=:main order by case when ConsumeDetail.KHConsumeSN=:main then 0 else 1 "
                       "end,ConsumeDetail.KHConsumeSN,ID"),
        {{kMain, g.mainBill}});
}

// Looks for unplaced lines (XDFlg 0) across the whole group; none means success. The ordering
// keeps each bill's rows together, so each card's rows can be grouped in one pass.
Outcome checkPlaced(Database &db, const Group &g) {
    Statement st = db.prepare(QStringLiteral(
        "select ConsumeMaster.XFSPH,ConItemName from ConsumeDetail inner join ConsumeMaster on "
        "ConsumeDetail.KHConsumeSN=ConsumeMaster.KHConsumeSN where ConsumeMaster.JZDH=:main and XDFlg=0 order by "
        "case when ConsumeMaster.KHConsumeSN=:main then 0 else 1 end,ConsumeMaster.KHConsumeSN,ConsumeDetail.ID"));
    st.bind(kMain, g.mainBill);
    // Hand cards in group order, each with its items once, in the order they were entered.
    QStringList cards;
    QList<QStringList> items;
    while (st.next()) {
        const QString card = st.text(QStringLiteral("XFSPH"));
        const QString item = st.text(QStringLiteral("ConItemName"));
        // A new card entry starts whenever the card differs from the previous row's, which depends
        // on the ordering above.
        if (cards.isEmpty() || cards.last() != card) {
            cards << card;
            items.append(QStringList());
        }
        // An item entered twice is named once.
        if (!items.last().contains(item))
            items.last() << item;
    }
    if (cards.isEmpty())
        return Outcome::success();
    // For cards A and B the message reads 手牌A有未下单的消费项目(x、y)，手牌B有未下单的消费项目(z)，请先下单或删除!
    QStringList parts;
    for (qsizetype i = 0; i < cards.size(); ++i)
        parts << QStringLiteral("手牌") + cards.at(i) + QStringLiteral("有未下单的消费项目(") +
                     items.at(i).join(QStringLiteral("、")) + QLatin1Char(')');
    return Outcome::refuse(parts.join(QStringLiteral("，")) + QStringLiteral("，请先下单或删除!"));
}

// A discountPercent of 100 leaves consumption whole, and figures passes 100 when no card is used.
Money payable(Money consumption, int discountPercent, RoundingMode mode) {
    return consumption.percent(discountPercent, roundingOf(mode));
}

Money rounded(Money amount, RoundingMode mode) {
    return amount.rounded(roundingOf(mode));
}

// The inner join with RebateInfo means a card whose type has no RebateInfo row is reported as not
// found. A found card in a refused state still fills card and sets found, with only outcome
// refusing; verifyCard relies on this.
Lookup findCard(Database &db, const QString &cardId) {
    Lookup r;
    Statement st = db.prepare(QStringLiteral(
        "select CardInfo.CardID,CardInfo.CustomerID,CardCustID,CardState,Balance,CurrentScore,CustomerName,Rebate "
        "from (CardInfo inner join RebateInfo on CardInfo.CardType=RebateInfo.CardType) left join CustomerInfo on "
        "CardInfo.CardCustID=CustomerInfo.CustID where CardID=:card"));
    st.bind(kCard, cardId);
    if (!st.next()) {
        r.outcome = Outcome::refuse(QStringLiteral("没有找到该会员卡相关记录!"), QStringLiteral("fedtHYKH"));
        return r;
    }
    r.found = true;
    Card &c = r.card;
    c.cardId = st.text(QStringLiteral("CardID"));
    c.name = st.text(QStringLiteral("CustomerName"));
    c.customerId = st.text(QStringLiteral("CustomerID"));
    c.custId = st.integer(QStringLiteral("CardCustID"));
    c.balance = st.money(QStringLiteral("Balance"));
    c.points = st.integer(QStringLiteral("CurrentScore"));
    c.discount = static_cast<int>(st.integer(QStringLiteral("Rebate")));
    const QString refusal = stateRefusal(static_cast<int>(st.integer(QStringLiteral("CardState"))));
    r.outcome = refusal.isEmpty() ? Outcome::success() : Outcome::refuse(refusal, QStringLiteral("fedtHYKH"));
    return r;
}

// The part of the payable a card can cover. A balance of 30.00 on a payable of 50.00 gives 30.00,
// a balance of 80.00 gives 50.00, and a negative balance gives nothing.
Money cardShare(Money balance, Money payable) {
    if (balance >= payable)
        return payable;
    return balance.isNegative() ? Money() : balance;
}

// Only ticked tenders count, so an amount typed into an unticked one is ignored.
Money Tenders::total() const {
    Money t;
    if (card)
        t += cardAmount;
    if (cash)
        t += cashAmount;
    if (voucher)
        t += voucherAmount;
    if (cheque)
        t += chequeAmount;
    if (creditCard)
        t += creditAmount;
    return t;
}

Figures figures(Money consumption, RoundingMode mode, const std::optional<Card> &card, const Tenders &t,
                Money baseScore) {
    Figures f;
    // The card's discount applies only when a card is passed; without one the rate is 100.
    f.payable = payable(consumption, card ? card->discount : 100, mode);
    f.tendered = t.total();
    // Change is never negative. Tendering short leaves it at zero, and checkPayment refuses that
    // case.
    f.change = f.tendered > f.payable ? f.tendered - f.payable : Money();
    f.points = card ? cardtypes::pointsFor(f.payable, baseScore) : 0;
    // Vouchers may cover only what the card tender leaves. A payable of 100.00 with 40.00 on the
    // card allows 60.00 in vouchers.
    f.maxVoucher = f.payable - (t.card ? t.cardAmount : Money());
    return f;
}

QString voucherNote(Money maxVoucher) {
    return QStringLiteral("注：最大可用代金券金额：￥") + maxVoucher.toString();
}

// Checks in this order, each refusal naming the field to focus: a total large enough, a card found
// when the card tender is ticked, each ticked amount above zero, vouchers within maxVoucher, then
// a credit card number.
Outcome checkPayment(const Figures &f, const Tenders &t, bool cardFound) {
    if (f.tendered < f.payable)
        return Outcome::refuse(QStringLiteral("支付金额不足!"), QStringLiteral("chkXJ"));
    if (t.card && !cardFound)
        return Outcome::refuse(QStringLiteral("请输入会员卡号!"), QStringLiteral("fedtHYKH"));
    if (t.cash && t.cashAmount.fen() <= 0)
        return Outcome::refuse(QStringLiteral("请正确输入现金支付金额!"), QStringLiteral("fedtXJ"));
    if (t.voucher && t.voucherAmount.fen() <= 0)
        return Outcome::refuse(QStringLiteral("请正确输入代金券支付金额!"), QStringLiteral("fedtDJQ"));
    if (t.voucher && t.voucherAmount > f.maxVoucher)
        return Outcome::refuse(QStringLiteral("您输入的代金券金额超出了最大限制!"), QStringLiteral("fedtDJQ"));
    if (t.cheque && t.chequeAmount.fen() <= 0)
        return Outcome::refuse(QStringLiteral("请正确输入支票支付金额!"), QStringLiteral("fedtZP"));
    if (t.creditCard && t.creditAmount.fen() <= 0)
        return Outcome::refuse(QStringLiteral("请正确输入信用卡支付金额!"), QStringLiteral("fedtXYK"));
    if (t.creditCard && t.creditCardNo.trimmed().isEmpty())
        return Outcome::refuse(QStringLiteral("请输入信用卡号!"), QStringLiteral("fedtXYKH"));
    return Outcome::success();
}

Settled pay(AppContext &ctx, const Group &g, const Payment &p, const Confirm &confirm) {
    Settled r;
    // The card counts only when its tender is ticked and a card was looked up. Otherwise figures
    // sees no card, so neither its discount nor its points apply.
    const bool withCard = p.tenders.card && p.card.has_value();
    const Figures f =
        figures(p.consumption, p.mode, withCard ? p.card : std::nullopt, p.tenders, ctx.settings.baseScore);
    r.outcome = checkPayment(f, p.tenders, withCard);
    if (!r.outcome)
        return r;
    if (!g.account) {
        r.outcome = checkPlaced(ctx.database(), g);
        if (!r.outcome)
            return r;
    }
    if (!confirm(QStringLiteral("确定要付款结账吗?"))) {
        r.outcome = Outcome::declined();
        return r;
    }
    const Tenders &t = p.tenders;
    const Money cardAmount = withCard ? t.cardAmount : Money();
    const Money cash = t.cash ? t.cashAmount : Money();
    const Money voucher = t.voucher ? t.voucherAmount : Money();
    const Money cheque = t.cheque ? t.chequeAmount : Money();
    const Money creditAmount = t.creditCard ? t.creditAmount : Money();
    const QString tail = QStringLiteral("]元，代金券：[") + voucher.toString() + QStringLiteral("]元，支票：[") +
                         cheque.toString() + QStringLiteral("]元，信用卡：[") + creditAmount.toString() +
                         QStringLiteral("]元，找零:[") + f.change.toString() + QStringLiteral("]元");
    const QString description = withCard
                                    ? QStringLiteral("客户持卡消费。卡内支付：[") + cardAmount.toString() +
                                          QStringLiteral("]元，现金：[") + cash.toString() + tail +
                                          QStringLiteral("，积分：[") + QString::number(f.points) + QStringLiteral("]")
                                    : QStringLiteral("客户现金消费。现金：[") + cash.toString() + tail;
    // A bill of no consumption has no rate: it is settled free or cancelled.
    if (p.consumption.fen() <= 0 || p.consumption != g.consumption) {
        r.outcome = p.consumption.fen() <= 0 ? Outcome::refuse(QStringLiteral("结账失败!"), {}, Prompts::Icon::Error)
                                             : Outcome::refuse(kChanged);
        return r;
    }
    // Set inside the body after the debit, and read only once the settlement has committed.
    Money balanceAfter;
    r.outcome = runSettlement(
        ctx, kPurviewPay, description, QStringLiteral("结账失败!"),
        [&] {
            Database &db = ctx.database();
            // The payable as a percentage of consumption: 180.00 on 200.00 gives 90. Consumption
            // is above zero here, as checked above.
            const double rate = static_cast<double>(f.payable.fen()) * 100.0 / static_cast<double>(p.consumption.fen());
            // Moves the main header to JZBZ 1 from Open, or from Credited when paying an account;
            // a header in any other state matches no row. KYE starts at 0 and is set below only
            // when a card pays. ZLJE stores the change negated.
            db.exec(
                QStringLiteral("update ConsumeMaster set SJXFCJE=:SJXFCJE,RealCash=:RealCash,CurrJF=:CurrJF,ZPJE=:ZPJE,"
                               "DJQJE=:DJQJE,XYKJE=:XYKJE,XYKH=:XYKH,XFZL=:XFZL,ZLJE=:ZLJE,JZBZ=1,CardID=:CardID,"
                               "CustomerID=:CustomerID,ConCustID=:ConCustID,KYE=0,HYKJE=:HYKJE,JJBBZ=0,FPBZ=:FPBZ "
                               "where KHConsumeSN=:bill and JZDH=:bill and JZBZ=:was"),
                {{QStringLiteral(":SJXFCJE"), QVariant::fromValue(f.payable)},
                 {QStringLiteral(":was"), g.account ? Credited : Open},
                 {QStringLiteral(":RealCash"), QVariant::fromValue(cash)},
                 {QStringLiteral(":CurrJF"), withCard ? f.points : 0},
                 {QStringLiteral(":ZPJE"), QVariant::fromValue(cheque)},
                 {QStringLiteral(":DJQJE"), QVariant::fromValue(voucher)},
                 {QStringLiteral(":XYKJE"), QVariant::fromValue(creditAmount)},
                 {QStringLiteral(":XYKH"), t.creditCard ? t.creditCardNo : QString()},
                 {QStringLiteral(":XFZL"), rate},
                 {QStringLiteral(":ZLJE"), QVariant::fromValue(-f.change)},
                 {QStringLiteral(":CardID"), withCard ? p.card->cardId : QString()},
                 {QStringLiteral(":CustomerID"), withCard ? p.card->customerId : QStringLiteral("888888")},
                 {QStringLiteral(":ConCustID"), withCard ? p.card->custId : noCardMember(db)},
                 {QStringLiteral(":HYKJE"), QVariant::fromValue(cardAmount)},
                 {QStringLiteral(":FPBZ"), p.invoice ? 1 : 0},
                 {kBill, g.mainBill}});
            // No row: another workstation settled the bill, or paid the account, first.
            if (db.changes() != 1)
                throw Refused{Outcome::refuse(g.account ? kAccountPaid : QStringLiteral("该账单已经结账!"))};
            if (g.account)
                stampAccount(ctx, g, f.payable, p.consumption, rate);
            if (withCard) {
                // Debited relatively, only while the card is in use and covers its share.
                db.exec(QStringLiteral("update CardInfo set Balance=Balance-:amount,TotalScore=TotalScore+:jf,"
                                       "CurrentScore=CurrentScore+:jf,TotalExpenditure=TotalExpenditure+:amount "
                                       "where CardID=:card and CardState=1 and Balance>=:amount"),
                        {{QStringLiteral(":amount"), QVariant::fromValue(cardAmount)},
                         {QStringLiteral(":jf"), f.points},
                         {kCard, p.card->cardId}});
                // The conditional debit matched nothing, so the card is read again. If it is still
                // usable, the cause is its balance; otherwise its state's refusal is shown.
                if (db.changes() != 1) {
                    const Lookup now = findCard(db, p.card->cardId);
                    throw Refused{now.outcome ? Outcome::refuse(QStringLiteral("会员卡余额不足,请重新查询该卡!"),
                                                                QStringLiteral("fedtHYKH"))
                                              : now.outcome};
                }
                // What the card holds after this bill, read inside the transaction.
                balanceAfter =
                    Money::fromFen(db.scalar(QStringLiteral("select Balance from CardInfo where CardID=:card"),
                                             {{kCard, p.card->cardId}})
                                       .toLongLong());
                // KYE, written as 0 above, now takes the balance left on the card.
                db.exec(QStringLiteral("update ConsumeMaster set KYE=:kye where KHConsumeSN=:bill"),
                        {{QStringLiteral(":kye"), QVariant::fromValue(balanceAfter)}, {kBill, g.mainBill}});
            }
            // The amount recorded is the payable, not the tendered sum. A payment without a card
            // records the label 现金消费 instead of a card number.
            insertCardBill(db, withCard ? p.card->cardId : QStringLiteral("现金消费"), ctx.operatorId, f.payable,
                           description, g.mainBill);
            // Passing the payable and consumption lets settleGroup spread the discount over every
            // bill of the group.
            return Tail{Paid, rate, f.payable, p.consumption};
        },
        g);
    if (!r.outcome)
        return r;
    Result &res = r.result;
    res.paid = true;
    res.printReceipt = p.printReceipt;
    res.invoice = p.invoice;
    res.bill = g.mainBill;
    if (withCard) {
        // Rebuilt from the balance read after the debit: 70.00 left after a 30.00 card payment
        // gives 100.00.
        res.balanceBefore = balanceAfter + cardAmount;
        res.cardId = p.card->cardId;
        res.memberName = p.card->name;
        res.discount = p.card->discount;
        res.pointsBefore = p.card->points;
        res.points = f.points;
    }
    res.usedCard = withCard;
    res.usedCash = t.cash;
    res.usedVoucher = t.voucher;
    res.usedCheque = t.cheque;
    res.usedCreditCard = t.creditCard;
    res.cardAmount = cardAmount;
    res.cashAmount = cash;
    res.voucherAmount = voucher;
    res.chequeAmount = cheque;
    res.creditAmount = creditAmount;
    res.creditCardNo = t.creditCard ? t.creditCardNo : QString();
    res.consumption = p.consumption;
    res.payable = f.payable;
    res.tendered = f.tendered;
    res.change = f.change;
    return r;
}

// Checks before confirmation: a bill, a customer name, a note, a card number when crediting to a
// card, and every line placed. The card itself is looked up only inside the transaction.
Outcome credit(AppContext &ctx, const Group &g, const CreditInput &in, const Confirm &confirm) {
    if (g.mainBill.isEmpty())
        return Outcome::refuse(QStringLiteral("请先选择一个账单号!"));
    if (in.customerName.trimmed().isEmpty())
        return Outcome::refuse(QStringLiteral("请输入顾客姓名!"), QStringLiteral("edtGKXM"));
    if (in.note.trimmed().isEmpty())
        return Outcome::refuse(QStringLiteral("挂账说明不能为空!"), QStringLiteral("edtGZSM"));
    if (in.withCard && in.cardId.isEmpty())
        return Outcome::refuse(QStringLiteral("请输入会员卡号!"), QStringLiteral("btnQry"));
    if (const Outcome placed = checkPlaced(ctx.database(), g); !placed)
        return placed;
    if (!confirm(QStringLiteral("确定要挂账吗?")))
        return Outcome::declined();
    QString description = QStringLiteral("顾客挂账。开单时间：[") + g.openedAt + QStringLiteral("]，顾客姓名[") +
                          in.customerName + QStringLiteral("]，挂账说明：[") + in.note + QStringLiteral("]");
    if (in.withCard)
        description += QStringLiteral("，会员卡号：[") + in.cardId + QStringLiteral("]");
    return runSettlement(
        ctx, kPurviewCredit, description, QStringLiteral("挂账操作失败!"),
        [&] {
            Database &db = ctx.database();
            // A card that is missing, or in a refused state, refuses the credit and rolls it back.
            if (in.withCard) {
                const Lookup card = findCard(db, in.cardId);
                if (!card.outcome)
                    throw Refused{card.outcome};
            }
            // With account still 0, settleGroup flags the other bills WithMain and frees the cards
            // and attendants now. This is why a later payment from the account skips those steps.
            markMain(db, g, Credited, in.note, QString());
            // The account row starts unpaid, with KHFKBZ 0 and the whole consumption as GZJE.
            // openAccount and stampAccount find it again by its ID.
            db.exec(QStringLiteral("Insert Into KHGZXX(KHXFSN,GZKH,GZJE,GZSM,KHFKBZ,GZSJ,CZYID,KHLX,CustKH) "
                                   "Values(:KHXFSN,:GZKH,:GZJE,:GZSM,0,:GZSJ,:CZYID,:KHLX,:CustKH)"),
                    {{QStringLiteral(":KHXFSN"), g.mainBill},
                     {QStringLiteral(":GZKH"), in.customerName},
                     {QStringLiteral(":GZJE"), QVariant::fromValue(g.consumption)},
                     {QStringLiteral(":GZSM"), in.note},
                     {QStringLiteral(":GZSJ"), ctx.clock->nowText()},
                     {QStringLiteral(":CZYID"), ctx.operatorId},
                     {QStringLiteral(":KHLX"), in.withCard ? 1 : 0},
                     {QStringLiteral(":CustKH"), in.withCard ? in.cardId : QString()}});
            insertCardBill(db, QStringLiteral("顾客挂账"), ctx.operatorId, g.consumption, description, g.mainBill);
            return Tail{Credited, 100, g.consumption, g.consumption};
        },
        g);
}

Outcome freeBill(AppContext &ctx, const Group &g, const QString &supervisor, const QString &note,
                 const Confirm &confirm) {
    return supervisedSettlement(ctx, g, supervisor, note, confirm, true);
}

Outcome cancelBill(AppContext &ctx, const Group &g, const QString &supervisor, const QString &note,
                   const Confirm &confirm) {
    return supervisedSettlement(ctx, g, supervisor, note, confirm, false);
}

// Builds the receipt from the group header, the placed lines and the result. Payment blocks follow
// a fixed order (credit card, voucher, cheque, cash, member card), and each appears only when that
// tender was used.
QStringList receiptLines(const Group &g, const RowSet &rows, const Result &r) {
    QStringList out;
    out << receipt::pairedLine(QStringLiteral("餐桌号:") + g.mainCard, QStringLiteral("  房间号:") + g.room)
        << QStringLiteral("开单时间:") + g.openedAt << QStringLiteral("单据号:") + g.mainBill << receipt::kRule
        << receipt::kItemHeading;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.value(i, QStringLiteral("XDFlg")).toInt() == 0)
            continue; // not sold
        const QString name = consumption::itemText(rows.value(i, QStringLiteral("ConItemName")).toString(),
                                                   rows.value(i, QStringLiteral("Rebate")).toInt(),
                                                   rows.value(i, QStringLiteral("ItemFlag")).toInt());
        out << receipt::itemLines(name, rows.money(i, QStringLiteral("Price")),
                                  rows.value(i, QStringLiteral("Num")).toLongLong(),
                                  rows.money(i, QStringLiteral("RealPay")));
    }
    out << receipt::kRule << QStringLiteral("合    计:") + r.consumption.toString()
        << QStringLiteral("折 扣(%):") + QString::number(r.discount)
        << QStringLiteral("应付金额:") + r.payable.toString();
    const QString kind = QStringLiteral("支付方式:");
    const QString amount = QStringLiteral("支付金额:");
    if (r.usedCreditCard)
        out << kind + QStringLiteral("信用卡") << amount + r.creditAmount.toString()
            << QStringLiteral("信用卡号:") + r.creditCardNo;
    if (r.usedVoucher)
        out << kind + QStringLiteral("代金券") << amount + r.voucherAmount.toString();
    if (r.usedCheque)
        out << kind + QStringLiteral("支票") << amount + r.chequeAmount.toString();
    if (r.usedCash)
        out << kind + QStringLiteral("现金") << amount + r.cashAmount.toString();
    // The balance printed is what the card holds after paying: balanceBefore minus the card
    // amount.
    if (r.usedCard)
        out << kind + QStringLiteral("会员卡") << amount + r.cardAmount.toString()
            << QStringLiteral("会员卡号:") + r.cardId << QStringLiteral("会员姓名:") + r.memberName
            << QStringLiteral("卡内余额:") + (r.balanceBefore - r.cardAmount).toString()
            << QStringLiteral("本次积分:") + QString::number(r.points);
    out << receipt::kRule << QStringLiteral("实际支付:") + r.tendered.toString()
        << QStringLiteral("找零金额:") + r.change.toString();
    return out;
}

// Checks in order: an id given, the card found, the password right, and the card's state only when
// inUseOnly is set. With inUseOnly false, a card in a refused state can still pass.
Outcome verifyCard(Database &db, const QString &cardId, const QString &password, bool inUseOnly) {
    if (cardId.isEmpty())
        return Outcome::refuse(QStringLiteral("请输入卡号!"), QStringLiteral("fedtKH"));
    const Lookup card = findCard(db, cardId);
    if (!card.found)
        return Outcome::refuse(QStringLiteral("指定的卡号不正确,请重新输入!"), QStringLiteral("fedtKH"));
    if (!cardpasswords::verifyCardPassword(db, cardId, password))
        return Outcome::refuse(QStringLiteral("您输入的密码不正确,请重新输入!"), QStringLiteral("fedtMM"));
    if (inUseOnly && !card.outcome)
        return Outcome::refuse(card.outcome.message, QStringLiteral("fedtKH"));
    return Outcome::success();
}

} // namespace checkout
