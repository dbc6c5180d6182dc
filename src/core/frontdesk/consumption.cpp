/*
 * Keeps the lines of a hand card's open bill: it opens the bill for one entry window, lets that
 * window add, re-count, gift, delete and return lines, places the window's lines (下单), and closes
 * the window. Each line carries XDFlg (0 while unplaced, 1 once placed) and XDDraft, the id of the
 * DraftLease of the window that wrote it, and othersDraft keeps a window off lines that another
 * window has not yet placed. open must come first, because the Header's draft id and lease scope
 * every later write, and close deletes the window's leftover lines before the lease is let go.
 * Every write runs in one transaction that first pins the bill open through holdOpenBill, so a
 * settlement at another desk either comes first or waits.
 */
#include "frontdesk/consumption.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/settings.h"
#include "frontdesk/draftlease.h"
#include "frontdesk/handcards.h"

#include <QDateTime>
#include <QMap>

namespace consumption {
namespace {

// Parameter names that many of the queries below share.
const QString kBill = QStringLiteral(":bill");
const QString kId = QStringLiteral(":id");
// The largest line quantity setQuantity accepts. Anything from 1 to this bound passes, and 0,
// negatives and larger values are refused.
constexpr qint64 kMaxQuantity = 99999999;

// A line as the rules read it.
struct Line {
    qint64 id = 0, itemId = 0, num = 0;
    QString bill, name, unit, category, attendant;
    Money price, cost, realPay, commission;
    // xdFlg is 0 on an unplaced line and nonzero once placed. itemFlag is 1 on a return line. mode
    // is the commission mode copied into itemtcb when the line was written.
    int rebate = 100, xdFlg = 0, itemFlag = 0, mode = 0;
    // tcxmid is the source line's ID on a return line, and returnLine sets it to -1 on a source
    // line once part of it is returned. draft is the XDDraft lease id of the writing window.
    qint64 tcxmid = 0, draft = 0;
};

// Reads one detail row by ID, or gives nullopt when the row is gone. Callers treat a missing line
// the same way as one in the wrong state.
std::optional<Line> readLine(Database &db, qint64 id) {
    Statement st = db.prepare(QStringLiteral("select ID,ConsumeItemID,Num,KHConsumeSN,ConItemName,Unit,ItemFLBH,"
                                             "XFFWBH,Price,Cost,RealPay,tcje,Rebate,XDFlg,ItemFlag,itemtcb,tcxmid,"
                                             "XDDraft from ConsumeDetail where ID=:id"));
    st.bind(kId, id);
    if (!st.next())
        return std::nullopt;
    Line l;
    l.id = st.integer(QStringLiteral("ID"));
    l.itemId = st.integer(QStringLiteral("ConsumeItemID"));
    l.num = st.integer(QStringLiteral("Num"));
    l.bill = st.text(QStringLiteral("KHConsumeSN"));
    l.name = st.text(QStringLiteral("ConItemName"));
    l.unit = st.text(QStringLiteral("Unit"));
    l.category = st.text(QStringLiteral("ItemFLBH"));
    l.attendant = st.text(QStringLiteral("XFFWBH"));
    l.price = st.money(QStringLiteral("Price"));
    l.cost = st.money(QStringLiteral("Cost"));
    l.realPay = st.money(QStringLiteral("RealPay"));
    l.commission = st.money(QStringLiteral("tcje"));
    l.rebate = static_cast<int>(st.integer(QStringLiteral("Rebate")));
    l.xdFlg = static_cast<int>(st.integer(QStringLiteral("XDFlg")));
    l.itemFlag = static_cast<int>(st.integer(QStringLiteral("ItemFlag")));
    l.mode = static_cast<int>(st.integer(QStringLiteral("itemtcb")));
    l.tcxmid = st.integer(QStringLiteral("tcxmid"));
    l.draft = st.integer(QStringLiteral("XDDraft"));
    return l;
}

// An item's current commission rule. When the item has no row, found stays false and mode stays 0,
// so callers keep the line's stored commission.
struct Rule {
    bool found = false;
    int mode = 0;
    qint64 value = 0; // tcjeb: hundredths of a percent (mode 1) or fen per unit (mode 2)
};

Rule ruleOf(Database &db, qint64 itemId) {
    Statement st = db.prepare(QStringLiteral("select tcfs,tcjeb from ConsumeItemInfo where ConsumeItemID=:id"));
    st.bind(kId, itemId);
    if (!st.next())
        return {};
    return {true, static_cast<int>(st.integer(QStringLiteral("tcfs"))), st.integer(QStringLiteral("tcjeb"))};
}

// True only for an existing item marked ItemKCBZ=1. An unknown item counts as untracked.
bool tracked(Database &db, qint64 itemId) {
    return db.scalar(QStringLiteral("select count(*) from ConsumeItemInfo where ItemKCBZ=1 and ConsumeItemID=:id"),
                     {{kId, itemId}})
               .toLongLong() > 0;
}

// Counts every line of the bill: placed or not, returns included, written by any window.
qint64 lineCount(Database &db, const QString &bill) {
    return db.scalar(QStringLiteral("select count(*) from ConsumeDetail where KHConsumeSN=:bill"), {{kBill, bill}})
        .toLongLong();
}

QString orderDescription(const Header &h) {
    return QStringLiteral("消费下单。账单号[") + h.bill + QStringLiteral("]，手牌号[") + h.card +
           QStringLiteral("]，房间号[") + h.room + QStringLiteral("]");
}

// A success whose value the caller reads as a signal, for example "1" from addLine, "2" from
// deleteLine or "empty" from placeOrder.
Outcome valueOutcome(const QString &value) {
    Outcome o = Outcome::success();
    o.value = value;
    return o;
}

const QString kOrderedAlready = QStringLiteral("该项目已下单，请刷新后重试!");
const QString kOtherDesk = QStringLiteral("该项目正在其他前台录入，不能修改!");
const QString kCardMoved = QStringLiteral("该手牌状态已改变，请刷新后重试!");

// Why a bill takes no more changes, in its settlement state's words.
QString closedText(int jzbz) {
    // JZBZ 2, 3 and 4 each get their own text. Every other state reaching this switch, 1 included,
    // reads as settled.
    switch (jzbz) {
    case 2:
        return QStringLiteral("该账单已挂账，不能再修改!");
    case 3:
        return QStringLiteral("该账单已退单，不能再修改!");
    case 4:
        return QStringLiteral("该账单已免单，不能再修改!");
    default:
        return QStringLiteral("该账单已结账，不能再修改!");
    }
}

// Inside a write's transaction, before the write: the bill is still open and, when card is given,
// still on that hand card. The update changes nothing, but on a server it holds the bill's row to
// the commit, so a settlement at another desk either came first (and this refuses) or waits for
// this write; in the file the transaction already holds the write lock.
Outcome holdOpenBill(Database &db, const QString &bill, const QString &card = {}) {
    // The update sets JZBZ to the value it already has, so db.changes() only tells whether the row
    // matched. 1 means the bill is open and, when card is given, still on that card.
    QString sql = QStringLiteral("update ConsumeMaster set JZBZ=0 where KHConsumeSN=:bill and JZBZ=0");
    Params params{{kBill, bill}};
    if (!card.isEmpty()) {
        sql += QStringLiteral(" and exists (select 1 from SPXX where SP_No=:card and SPXX.KHConsumeSN=:bill)");
        params.emplace_back(QStringLiteral(":card"), card);
    }
    db.exec(sql, params);
    if (db.changes() == 1)
        return Outcome::success();
    // Nothing matched, so the current state picks the refusal: no header row, a settled state, or
    // an open bill that the card no longer holds.
    const QVariant state =
        db.scalar(QStringLiteral("select JZBZ from ConsumeMaster where KHConsumeSN=:bill"), {{kBill, bill}});
    if (!state.isValid() || state.isNull())
        return Outcome::refuse(QStringLiteral("没有对应的单据号!"));
    if (state.toInt() != 0)
        return Outcome::refuse(closedText(state.toInt()));
    return Outcome::refuse(kCardMoved);
}

// An unplaced line that another window wrote (a desk entering it now, or one whose program is
// gone) is not this window's to change.
bool othersDraft(const Database &db, qint64 xdFlg, qint64 draft) {
    // A placed line (xdFlg nonzero) never counts as another window's. An unplaced line is another
    // window's unless its lease is owned here.
    return xdFlg == 0 && !DraftLease::ownedHere(db, draft);
}

} // namespace

// Reads the card first and refuses an unknown card or a card without a bill. Then, in one write
// transaction, it creates the header if it is missing, pins the bill open, clears what dead
// windows left and takes this window's lease.
Opened open(AppContext &ctx, const QString &card) {
    Database &db = ctx.database();
    Opened r;
    Header &h = r.header;
    {
        // Read to the end before the write transaction: a statement still open would keep the
        // file's read lock, and BEGIN IMMEDIATE then fails at once instead of waiting its turn.
        Statement st = db.prepare(QStringLiteral("select SP_No,SP_Name,SPXX.R_No,R_Name,SP_State,SP_SYSJ,KHConsumeSN "
                                                 "from SPXX inner join K_Room on SPXX.R_No=K_Room.R_No where "
                                                 "SP_No=:no"));
        st.bind(QStringLiteral(":no"), card.trimmed());
        if (!st.next()) {
            r.outcome = Outcome::refuse(QStringLiteral("未找到该手牌的相关信息!"));
            return r;
        }
        h.card = st.value(0).toString();
        h.cardType = st.value(1).toString();
        h.room = st.value(2).toString();
        h.roomName = st.value(3).toString();
        h.state = st.value(4).toInt();
        // SP_SYSJ is the opening time. When it cannot be parsed as "yyyy-MM-dd HH:mm:ss", the
        // clock's current time stands in.
        const QDateTime at = QDateTime::fromString(st.value(5).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        h.openedAt = at.isValid() ? dbDateTime(at) : ctx.clock->nowText();
        h.bill = st.value(6).toString().trimmed();
    }
    // The card holds no bill number, which means it was never opened.
    if (h.bill.isEmpty()) {
        r.outcome = Outcome::refuse(QStringLiteral("没有对应的单据号!"));
        return r;
    }
    // Declared outside the try so that the catch can release a lease that was taken before a later
    // step threw.
    std::shared_ptr<DraftLease> lease;
    try {
        Transaction tx(db);
        // The header is written only when absent, for example on a card opened but with no line
        // yet. JZDH is set to the bill's own number and JZBZ to 0, which is open.
        if (db.scalar(QStringLiteral("select count(*) from ConsumeMaster where KHConsumeSN=:bill"), {{kBill, h.bill}})
                .toLongLong() == 0)
            db.exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,CardID,UserID,XFSPH,XFRH,ConsumeTime,JZBZ,"
                                   "JZDH,JZDHBZ) values(:bill,'',:user,:card,:room,:at,0,:bill,0)"),
                    {{kBill, h.bill},
                     {QStringLiteral(":user"), ctx.operatorId},
                     {QStringLiteral(":card"), h.card},
                     {QStringLiteral(":room"), h.room},
                     {QStringLiteral(":at"), h.openedAt}});
        // No card condition here: the card was just read and names this bill. Returning leaves the
        // transaction without commit.
        const Outcome held = holdOpenBill(db, h.bill);
        if (!held) {
            r.outcome = held;
            return r;
        }
        // Lines never placed whose window is gone (a crash, or a program killed) are discarded;
        // those of a window still open, here or at another desk, stay.
        const RowSet drafts = db.query(QStringLiteral("select distinct XDDraft from ConsumeDetail where "
                                                      "KHConsumeSN=:bill and XDFlg=0"),
                                       {{kBill, h.bill}});
        // A draft whose lease DraftLease::held still reports is left alone, whether it is at this
        // desk or another. Only the unplaced lines of the others are deleted.
        for (const auto &row : drafts.rows) {
            const qint64 draft = row.at(0).toLongLong();
            if (DraftLease::held(db, draft))
                continue;
            db.exec(QStringLiteral("delete from ConsumeDetail where KHConsumeSN=:bill and XDFlg=0 and XDDraft=:d"),
                    {{kBill, h.bill}, {QStringLiteral(":d"), draft}});
        }
        // Windows that ended without closing leave their row behind.
        const RowSet open = db.query(QStringLiteral("select DraftID from XFDraft order by DraftID"));
        for (const auto &row : open.rows) {
            const qint64 draft = row.at(0).toLongLong();
            if (!DraftLease::held(db, draft))
                db.exec(QStringLiteral("delete from XFDraft where DraftID=:d"), {{QStringLiteral(":d"), draft}});
        }
        // The lease is taken inside the same transaction. If the commit throws, the catch releases
        // it and rethrows.
        lease = DraftLease::take(db, h.bill, ctx.operatorId, ctx.clock->nowText());
        tx.commit();
    } catch (...) {
        if (lease)
            lease->release(db);
        throw;
    }
    h.draft = lease->id();
    h.lease = std::move(lease);
    r.outcome = Outcome::success();
    return r;
}

// Every line of the bill in ID order, with an extra XDOther column: 1 for another window's
// unplaced line, else 0. rulesFor reads that column to lock such rows.
RowSet lines(Database &db, const QString &bill) {
    RowSet rs = db.query(QStringLiteral("select ID,ConsumeItemID,ConItemName,Unit,ItemFLBH,Price,Num,Cost,Rebate,"
                                        "RealPay,XFFWBH,XDFlg,PrintFlg,ItemFlag,SM1,tcxmid,itemtcb,tcje,XDDraft from "
                                        "ConsumeDetail where KHConsumeSN=:bill order by ID"),
                         {{kBill, bill}});
    const int xd = rs.column(QStringLiteral("XDFlg"));
    const int draft = rs.column(QStringLiteral("XDDraft"));
    rs.columns << QStringLiteral("XDOther");
    for (auto &row : rs.rows)
        row << QVariant::fromValue<qint64>(othersDraft(db, row.at(xd).toLongLong(), row.at(draft).toLongLong()) ? 1
                                                                                                                : 0);
    return rs;
}

// Marks gifts (rebate 0) and returns (itemFlag 1). For example, "可乐" with rebate 0 becomes
// "可乐(赠)".
QString itemText(const QString &name, int rebate, int itemFlag) {
    QString t = name;
    if (rebate == 0)
        t += QStringLiteral("(赠)");
    if (itemFlag == 1)
        t += QStringLiteral("(退)");
    return t;
}

QString orderedText(int xdFlg) {
    return xdFlg != 0 ? QStringLiteral("已下单") : QStringLiteral("未下单");
}

// Sums all of the bill's lines, placed or not. The negative amounts of return lines lower the
// totals.
Totals RefreshTotals(Database &db, const QString &bill) {
    Statement st =
        db.prepare(QStringLiteral("select sum(Cost),sum(RealPay) from ConsumeDetail where KHConsumeSN=:bill"));
    st.bind(kBill, bill);
    Totals t;
    if (st.next()) {
        t.cost = st.money(0);
        t.realPay = st.money(1);
    }
    return t;
}

// The "0000" entry for all categories is added only when at least one category exists, and
// itemMatches treats "0000" as no filter.
QList<Category> categories(Database &db) {
    QList<Category> out;
    Statement st = db.prepare(QStringLiteral("select FLH,FLM from ItemFL order by rowid"));
    while (st.next())
        out.append({st.value(0).toString(), st.value(1).toString()});
    if (!out.isEmpty())
        out.prepend({QStringLiteral("0000"), QStringLiteral("全部分类")});
    return out;
}

// The left join keeps items that have no category row. An item counts as a service only when its
// category's FLLB is 1.
QList<Item> items(Database &db) {
    QList<Item> out;
    Statement st =
        db.prepare(QStringLiteral("select ConsumeItemID,Description,TM,Unit,UnitPrice,ItemFL,ItemKCBZ,FLLB "
                                  "from ConsumeItemInfo left join ItemFL on ConsumeItemInfo.ItemFL=ItemFL.FLH "
                                  "order by ConsumeItemID"));
    while (st.next()) {
        Item i;
        i.id = st.integer(QStringLiteral("ConsumeItemID"));
        i.name = st.text(QStringLiteral("Description"));
        i.shortCode = st.text(QStringLiteral("TM"));
        i.unit = st.text(QStringLiteral("Unit"));
        i.price = st.money(QStringLiteral("UnitPrice"));
        i.category = st.text(QStringLiteral("ItemFL"));
        i.stockTracked = st.integer(QStringLiteral("ItemKCBZ")) == 1;
        i.service = st.integer(QStringLiteral("FLLB")) == 1;
        out.append(i);
    }
    return out;
}

// An empty or "0000" category matches any item. The code is a case-insensitive prefix of the short
// code, and an empty code matches everything. For example, "kl" matches "KL01".
bool itemMatches(const Item &item, const QString &flh, const QString &code) {
    if (!flh.isEmpty() && flh != QStringLiteral("0000") && item.category.compare(flh, Qt::CaseInsensitive) != 0)
        return false;
    return code.isEmpty() || item.shortCode.startsWith(code, Qt::CaseInsensitive);
}

// Returns -1 for an unknown item and 0 when the item has no ItemDepot row. Otherwise it gives
// itemSL cut to an int, so 2.7 becomes 2.
int StockOf(Database &db, qint64 itemId) {
    Statement st = db.prepare(QStringLiteral("select itemSL from ConsumeItemInfo left outer join ItemDepot on "
                                             "ConsumeItemInfo.ConsumeItemID=ItemDepot.itemid where ConsumeItemID=:id"));
    st.bind(kId, itemId);
    if (!st.next())
        return -1;
    const QVariant v = st.value(0);
    return v.isNull() ? 0 : static_cast<int>(v.toDouble());
}

// Adds delta to the attendant's gzcs and never lets it fall below 0. For example, gzcs 1 with
// delta -3 gives 0. An empty attendant or a zero delta writes nothing.
void AdjustAttendantLoad(Database &db, const QString &fwbh, qint64 delta) {
    if (fwbh.isEmpty() || delta == 0)
        return;
    db.exec(QStringLiteral("update fwyxx set gzcs=case when gzcs+:d<0 then 0 else gzcs+:d end where fwbh=:f"),
            {{QStringLiteral(":d"), delta}, {QStringLiteral(":f"), fwbh}});
}

// Acts only while stock keeping is on and only on a tracked item. No floor is applied here, so
// placeOrder checks for shortage before it calls this.
void DeductStock(Database &db, const SysSettings &settings, qint64 itemId, qint64 quantity) {
    if (!settings.stockKeeping || quantity == 0)
        return;
    db.exec(QStringLiteral("update ItemDepot set itemSL=itemSL-:n where itemid=:id and exists (select 1 from "
                           "ConsumeItemInfo where ItemKCBZ=1 and ConsumeItemID=:id)"),
            {{QStringLiteral(":n"), quantity}, {kId, itemId}});
}

// A check made before the write that addLine repeats inside its transaction. An unknown item is
// refused, and so is a tracked item with less than one unit in stock while stock keeping is on.
Outcome checkAdd(AppContext &ctx, qint64 itemId) {
    Database &db = ctx.database();
    const QVariant tracked =
        db.scalar(QStringLiteral("select ItemKCBZ from ConsumeItemInfo where ConsumeItemID=:id"), {{kId, itemId}});
    if (!tracked.isValid() || tracked.isNull())
        return Outcome::refuse(QStringLiteral("没有消费项目!"));
    if (ctx.settings.stockKeeping && tracked.toLongLong() == 1 && StockOf(db, itemId) < 1)
        return Outcome::refuse(QStringLiteral("库存不足，无法销售!"));
    return Outcome::success();
}

// The bill must still be open on h.card. The item is read inside the transaction, and a service
// item needs an attendant. The line is written as one unit at full price (Cost = RealPay = price,
// Rebate 100) under this window's draft id.
Outcome addLine(AppContext &ctx, const Header &h, qint64 itemId, const QString &attendant) {
    Database &db = ctx.database();
    // Every read inside the write transaction: none keeps the file's read lock across BEGIN.
    Transaction tx(db);
    const Outcome held = holdOpenBill(db, h.bill, h.card);
    if (!held)
        return held;
    QString name, unit, category;
    Money price;
    bool stockTracked = false, service = false;
    int mode = 0;
    qint64 rate = 0;
    {
        Statement st = db.prepare(QStringLiteral("select ConsumeItemID,Description,Unit,UnitPrice,ItemFL,ItemKCBZ,"
                                                 "tcfs,tcjeb,FLLB from ConsumeItemInfo left join ItemFL on "
                                                 "ConsumeItemInfo.ItemFL=ItemFL.FLH where ConsumeItemID=:id"));
        st.bind(kId, itemId);
        if (!st.next())
            return Outcome::refuse(QStringLiteral("没有消费项目!"));
        name = st.text(QStringLiteral("Description"));
        unit = st.text(QStringLiteral("Unit"));
        price = st.money(QStringLiteral("UnitPrice"));
        category = st.text(QStringLiteral("ItemFL"));
        stockTracked = st.integer(QStringLiteral("ItemKCBZ")) == 1;
        mode = static_cast<int>(st.integer(QStringLiteral("tcfs")));
        rate = st.integer(QStringLiteral("tcjeb"));
        service = st.integer(QStringLiteral("FLLB")) == 1;
    }
    if (ctx.settings.stockKeeping && stockTracked && StockOf(db, itemId) < 1)
        return Outcome::refuse(QStringLiteral("库存不足，无法销售!"));
    if (service && attendant.isEmpty())
        return Outcome::refuse(QStringLiteral("请选择服务员!"));
    // Mode 1 takes the rate in hundredths of a percent of the price: 30.00 at rate 1000 gives
    // 3.00. Mode 2 takes the rate as fen per unit, so rate 200 gives 2.00. Any other mode gives 0.
    Money commission;
    if (mode == 1)
        commission = price.scaled(rate, 10000);
    else if (mode == 2)
        commission = Money::fromFen(rate);
    db.exec(QStringLiteral("insert into ConsumeDetail(KHConsumeSN,ConsumeItemID,ConItemName,Price,Num,Cost,Rebate,"
                           "RealPay,Unit,ItemFLBH,XFFWBH,itemtcb,tcje,XDDraft) values(:bill,:item,:name,:price,1,"
                           ":price,100,:price,:unit,:fl,:att,:mode,:tcje,:draft)"),
            {{kBill, h.bill},
             {QStringLiteral(":item"), itemId},
             {QStringLiteral(":name"), name},
             {QStringLiteral(":price"), QVariant::fromValue(price)},
             {QStringLiteral(":unit"), unit},
             {QStringLiteral(":fl"), category},
             {QStringLiteral(":att"), service ? attendant : QString()},
             {QStringLiteral(":mode"), mode},
             {QStringLiteral(":tcje"), QVariant::fromValue(commission)},
             {QStringLiteral(":draft"), h.draft}});
    // The caller gets "1" when changeStateOfBill reports that the card moved from Opened to
    // Consuming.
    const bool consuming = handcards::changeStateOfBill(db, h.card, h.bill, handcards::Consuming, {handcards::Opened});
    tx.commit();
    return valueOutcome(consuming ? QStringLiteral("1") : QString());
}

// Only this window's unplaced lines can be re-counted. A missing or placed line gets the "already
// placed" refusal. Amounts are rebuilt from the line's price and rebate together with the item's
// current commission rule.
Outcome setQuantity(AppContext &ctx, qint64 lineId, qint64 num) {
    if (num < 1 || num > kMaxQuantity)
        return Outcome::refuse(QStringLiteral("请输入正确的数量!"));
    Database &db = ctx.database();
    Transaction tx(db);
    const auto line = readLine(db, lineId);
    if (!line || line->xdFlg != 0)
        return Outcome::refuse(kOrderedAlready);
    const Outcome held = holdOpenBill(db, line->bill);
    if (!held)
        return held;
    if (othersDraft(db, line->xdFlg, line->draft))
        return Outcome::refuse(kOtherDesk);
    // For example, price 12.00, num 3 and rebate 100 give Cost 36.00 and RealPay 36.00. A gift
    // line (rebate 0) keeps RealPay 0.
    const Money cost = line->price.times(num);
    const Money realPay = cost.percent(line->rebate);
    Money commission = line->commission;
    const Rule rule = ruleOf(db, line->itemId);
    // Mode 1 takes the new RealPay times value/10000. Mode 2 takes value fen per unit, so 150 × 3
    // gives 4.50. With no rule the stored commission stays.
    if (rule.mode == 1)
        commission = realPay.scaled(rule.value, 10000);
    else if (rule.mode == 2)
        commission = Money::fromFen(rule.value).times(num);
    // The where clause repeats the unplaced state and the draft. A placement that got in first
    // leaves no row changed, and the change is then refused.
    db.exec(QStringLiteral("update ConsumeDetail set Num=:num,Cost=:cost,RealPay=:pay,tcje=:tcje where ID=:id and "
                           "XDFlg=0 and XDDraft=:draft"),
            {{QStringLiteral(":num"), num},
             {QStringLiteral(":cost"), QVariant::fromValue(cost)},
             {QStringLiteral(":pay"), QVariant::fromValue(realPay)},
             {QStringLiteral(":tcje"), QVariant::fromValue(commission)},
             {kId, lineId},
             {QStringLiteral(":draft"), line->draft}});
    if (db.changes() != 1)
        return Outcome::refuse(kOrderedAlready);
    tx.commit();
    return Outcome::success();
}

// Switches a line between gift and full price. Return lines and source lines already returned
// (tcxmid -1) are refused. Placed lines may be toggled too, as long as the bill is open.
Outcome toggleGift(AppContext &ctx, qint64 lineId) {
    Database &db = ctx.database();
    Transaction tx(db);
    const auto line = readLine(db, lineId);
    if (!line || line->itemFlag != 0 || line->tcxmid == -1)
        return Outcome::refuse(QStringLiteral("该项目不能赠送!"));
    const Outcome held = holdOpenBill(db, line->bill);
    if (!held)
        return held;
    if (othersDraft(db, line->xdFlg, line->draft))
        return Outcome::refuse(kOtherDesk);
    // Any nonzero rebate counts as not a gift. A gift gets Rebate 0 and RealPay 0, and removing
    // the gift always restores Rebate 100 with RealPay equal to Cost.
    const bool gift = line->rebate != 0;
    // Every field read above is repeated in the where clause, so a line that another desk changed
    // in the meantime matches nothing and is refused.
    db.exec(QStringLiteral("update ConsumeDetail set Rebate=:rebate,RealPay=:pay where ID=:id and Rebate=:was and "
                           "ItemFlag=0 and tcxmid<>-1 and XDFlg=:xd and XDDraft=:draft"),
            {{QStringLiteral(":rebate"), gift ? 0 : 100},
             {QStringLiteral(":pay"), QVariant::fromValue(gift ? Money() : line->cost)},
             {QStringLiteral(":was"), line->rebate},
             {QStringLiteral(":xd"), line->xdFlg},
             {QStringLiteral(":draft"), line->draft},
             {kId, lineId}});
    if (db.changes() != 1)
        return Outcome::refuse(QStringLiteral("该项目已被修改，请刷新后重试!"));
    tx.commit();
    return Outcome::success();
}

// The card check comes first. The line must then belong to the header's bill (compared
// case-insensitively), be unplaced and be this window's.
Outcome deleteLine(AppContext &ctx, const Header &h, qint64 lineId) {
    Database &db = ctx.database();
    Transaction tx(db);
    const Outcome held = holdOpenBill(db, h.bill, h.card);
    if (!held)
        return held;
    const auto line = readLine(db, lineId);
    if (!line || line->bill.compare(h.bill, Qt::CaseInsensitive) != 0 || line->xdFlg != 0)
        return Outcome::refuse(kOrderedAlready);
    if (othersDraft(db, line->xdFlg, line->draft))
        return Outcome::refuse(kOtherDesk);
    db.exec(QStringLiteral("delete from ConsumeDetail where ID=:id and XDFlg=0 and XDDraft=:draft"),
            {{kId, lineId}, {QStringLiteral(":draft"), line->draft}});
    if (db.changes() != 1)
        return Outcome::refuse(kOrderedAlready);
    bool opened = false;
    // Once the bill has no lines left, the card goes back from Consuming to Opened, and the caller
    // gets "2" when that happened.
    if (lineCount(db, h.bill) == 0)
        opened = handcards::changeStateOfBill(db, h.card, h.bill, handcards::Opened, {handcards::Consuming});
    tx.commit();
    return valueOutcome(opened ? QStringLiteral("2") : QString());
}

// Only a line that already has an attendant, which means a service line, can be switched. Other
// lines match nothing and get the "already placed" text. Attendant counts are untouched, because
// placement counts whoever is on the line at that moment.
Outcome changeAttendant(AppContext &ctx, qint64 lineId, const QString &fwbh) {
    Database &db = ctx.database();
    Transaction tx(db);
    const auto line = readLine(db, lineId);
    if (!line || line->xdFlg != 0)
        return Outcome::refuse(kOrderedAlready);
    const Outcome held = holdOpenBill(db, line->bill);
    if (!held)
        return held;
    if (othersDraft(db, line->xdFlg, line->draft))
        return Outcome::refuse(kOtherDesk);
    db.exec(QStringLiteral("update ConsumeDetail set XFFWBH=:f where ID=:id and XDFlg=0 and XFFWBH<>'' and "
                           "XDDraft=:draft"),
            {{QStringLiteral(":f"), fwbh}, {kId, lineId}, {QStringLiteral(":draft"), line->draft}});
    if (db.changes() != 1)
        return Outcome::refuse(kOrderedAlready);
    tx.commit();
    return Outcome::success();
}

// Maps one row of lines() to the actions the window allows. An out-of-range row gives the
// defaults. Gift lines always get the caption that undoes the gift.
LineRules rulesFor(const RowSet &rows, int row) {
    LineRules r;
    if (row < 0 || row >= rows.size())
        return r;
    const auto intAt = [&](const char *name) { return rows.value(row, QString::fromLatin1(name)).toLongLong(); };
    if (intAt("Rebate") == 0)
        r.giftCaption = QStringLiteral("取消赠送");
    // Another window's unplaced line is shown, never changed here.
    if (intAt("XDOther") != 0)
        return r;
    // Unplaced lines may be re-counted, deleted or re-assigned, and placed lines may be returned.
    // A return line allows neither a gift nor a return, a returned source line (tcxmid -1) allows
    // no gift, and a gift line allows no return.
    const bool ordered = intAt("XDFlg") != 0;
    r.quantityEditable = !ordered;
    r.canReturn = ordered;
    r.canDelete = !ordered;
    r.canChangeAttendant = !ordered;
    if (intAt("ItemFlag") != 0) {
        r.canGift = false;
        r.canReturn = false;
    } else {
        r.canGift = intAt("tcxmid") != -1;
        if (intAt("Rebate") == 0)
            r.canReturn = false;
    }
    return r;
}

// The quantity still returnable: the line's Num plus the negative Nums of its return lines. For
// example, 5 + (-2) = 3. With no returns the sum is null and reads as 0.
qint64 returnable(Database &db, qint64 lineId) {
    const qint64 returned =
        db.scalar(QStringLiteral("select sum(Num) from ConsumeDetail where tcxmid=:id"), {{kId, lineId}}).toLongLong();
    const qint64 num =
        db.scalar(QStringLiteral("select Num from ConsumeDetail where ID=:id"), {{kId, lineId}}).toLongLong();
    return returned + num;
}

// The checks run in order. A quantity over the returnable amount is refused first (returnable 3
// with qty 4), then a quantity of 0 or less, then an empty reason. The focus names the control to
// fix.
Outcome checkReturn(qint64 returnableQty, qint64 qty, const QString &reason) {
    const QString num = QStringLiteral("fedtNum");
    if (returnableQty < qty)
        return Outcome::refuse(QStringLiteral("退消数量应小于等于可退数量!"), num);
    if (qty <= 0)
        return Outcome::refuse(QStringLiteral("请输入退消数量!"), num);
    if (reason.trimmed().isEmpty())
        return Outcome::refuse(QStringLiteral("原因不能为空!"), QStringLiteral("edtReason"));
    return Outcome::success();
}

// Only a placed line that is neither a return nor a gift can be returned. The return is written as
// a new placed, printed line with ItemFlag 1 and a negative quantity that points at its source.
// Any database error is refused with "退单失败!" and nothing is committed.
Outcome returnLine(AppContext &ctx, qint64 lineId, qint64 qty, const QString &reason) {
    Database &db = ctx.database();
    try {
        Transaction tx(db);
        const auto line = readLine(db, lineId);
        if (!line || line->xdFlg == 0 || line->itemFlag != 0 || line->rebate == 0)
            return Outcome::refuse(QStringLiteral("该项目不能退单!"));
        const Outcome held = holdOpenBill(db, line->bill);
        if (!held)
            return held;
        const Outcome check = checkReturn(returnable(db, lineId), qty, reason);
        if (!check)
            return check;
        // The source line as it was read: ordered, not a gift, not a return.
        db.exec(QStringLiteral("update ConsumeDetail set tcxmid=-1 where ID=:id and ItemFlag=0 and XDFlg=1 and "
                               "Rebate<>0"),
                {{kId, lineId}});
        if (db.changes() != 1)
            return Outcome::refuse(QStringLiteral("该项目不能退单!"));
        // Cost is the price times -qty, and RealPay applies the source's rebate. With price 12.00
        // and qty 1 this gives -12.00.
        const Money cost = line->price.times(-qty);
        const Money realPay = cost.percent(line->rebate);
        Money commission;
        // The commission shrinks in proportion. In mode 1 it follows RealPay: 3.60 × -1200/3600
        // gives -1.20. In mode 2 it follows the quantity: 4.50 × -1/3 gives -1.50. A zero RealPay
        // or zero Num, or mode 0, leaves 0.
        if (line->mode == 1 && !line->realPay.isZero())
            commission = line->commission.scaled(realPay.fen(), line->realPay.fen());
        else if (line->mode == 2 && line->num != 0)
            commission = line->commission.scaled(-qty, line->num);
        db.exec(QStringLiteral("insert into ConsumeDetail(KHConsumeSN,ConsumeItemID,ItemFLBH,ConItemName,Unit,Price,"
                               "tcxmid,SM1,PrintFlg,XDFlg,Num,ItemFlag,Cost,Rebate,RealPay,XFFWBH,itemtcb,tcje) "
                               "values(:bill,:item,:fl,:name,:unit,:price,:src,:sm,1,1,:num,1,:cost,:rebate,:pay,:att,"
                               ":mode,:tcje)"),
                {{kBill, line->bill},
                 {QStringLiteral(":item"), line->itemId},
                 {QStringLiteral(":fl"), line->category},
                 {QStringLiteral(":name"), line->name},
                 {QStringLiteral(":unit"), line->unit},
                 {QStringLiteral(":price"), QVariant::fromValue(line->price)},
                 {QStringLiteral(":src"), lineId},
                 {QStringLiteral(":sm"), QStringLiteral("退单原因：") + reason},
                 {QStringLiteral(":num"), -qty},
                 {QStringLiteral(":cost"), QVariant::fromValue(cost)},
                 {QStringLiteral(":rebate"), line->rebate},
                 {QStringLiteral(":pay"), QVariant::fromValue(realPay)},
                 {QStringLiteral(":att"), line->attendant},
                 {QStringLiteral(":mode"), line->mode},
                 {QStringLiteral(":tcje"), QVariant::fromValue(commission)}});
        // Counts and stock follow only the lines written above.
        AdjustAttendantLoad(db, line->attendant, -qty);
        // Stock comes back by qty only for a tracked item while stock keeping is on. The
        // attendant's count drops by qty, floored at 0.
        if (ctx.settings.stockKeeping && tracked(db, line->itemId))
            db.exec(QStringLiteral("update ItemDepot set itemSL=itemSL+:n where itemid=:id"),
                    {{QStringLiteral(":n"), qty}, {kId, line->itemId}});
        tx.commit();
        return Outcome::success();
    } catch (const DbError &) {
        return Outcome::refuse(QStringLiteral("退单失败!"), {}, Prompts::Icon::Error);
    }
}

// Places this window's unplaced lines in one transaction and returns the ticket of every placed
// line of the bill. When the bill has lines but none of them are this window's unplaced ones, it
// still succeeds, logs the placement and returns the ticket.
Order placeOrder(AppContext &ctx, const Header &h) {
    Database &db = ctx.database();
    Order r;
    const QString description = orderDescription(h);
    const Params own{{kBill, h.bill}, {QStringLiteral(":draft"), h.draft}};
    try {
        Transaction tx(db);
        const Outcome held = holdOpenBill(db, h.bill, h.card);
        if (!held) {
            r.outcome = held;
            return r;
        }
        // The signal "empty" is given only when the bill has no lines at all, whichever window
        // wrote them.
        if (lineCount(db, h.bill) == 0) {
            r.outcome = valueOutcome(QStringLiteral("empty"));
            return r;
        }
        // This window's lines only: another desk places its own.
        if (ctx.settings.stockKeeping) {
            // Sums this window's unplaced tracked lines per item and compares each sum with
            // ItemDepot. For example, 3 ordered against itemSL 2 is refused with the item's name,
            // before anything is written.
            const RowSet shortage = db.query(
                QStringLiteral("select itemMC,itemSL,SL from (select ConsumeDetail.ConsumeItemID as conitemid,sum(Num) "
                               "as SL from ConsumeDetail inner join ConsumeItemInfo on "
                               "ConsumeDetail.ConsumeItemID=ConsumeItemInfo.ConsumeItemID where XDFlg<>1 and "
                               "ItemKCBZ=1 and KHConsumeSN=:bill and XDDraft=:draft group by "
                               "ConsumeDetail.ConsumeItemID) xfsl inner join ItemDepot on "
                               "xfsl.conitemid=ItemDepot.itemid order by xfsl.conitemid"),
                own);
            for (int i = 0; i < shortage.size(); ++i)
                if (shortage.value(i, QStringLiteral("itemSL")).toDouble() <
                    shortage.value(i, QStringLiteral("SL")).toDouble()) {
                    r.outcome = Outcome::refuse(QStringLiteral("商品<") +
                                                shortage.value(i, QStringLiteral("itemMC")).toString() +
                                                QStringLiteral(">库存不足,不能完成消费操作!"));
                    return r;
                }
        }
        // Tallies are taken from the very rows the update below marks. Lines without an attendant
        // add to no count.
        QMap<QString, qint64> perAttendant;
        QMap<qint64, qint64> perItem;
        int unordered = 0;
        {
            Statement st = db.prepare(QStringLiteral("select XFFWBH,ConsumeItemID,Num from ConsumeDetail where "
                                                     "KHConsumeSN=:bill and XDFlg=0 and XDDraft=:draft order by ID"));
            st.bindAll(own);
            while (st.next()) {
                ++unordered;
                const qint64 num = st.integer(QStringLiteral("Num"));
                const QString att = st.text(QStringLiteral("XFFWBH"));
                if (!att.isEmpty())
                    perAttendant[att] += num;
                perItem[st.integer(QStringLiteral("ConsumeItemID"))] += num;
            }
        }
        db.exec(QStringLiteral("update ConsumeDetail set XDFlg=1,PrintFlg=1 where KHConsumeSN=:bill and XDFlg=0 and "
                               "XDDraft=:draft"),
                own);
        // A count that differs from the tally means lines were added or removed between the read
        // and the update. The whole placement is rolled back and has to be redone.
        if (db.changes() != unordered) {
            tx.rollback();
            r.outcome = Outcome::refuse(QStringLiteral("账单已被修改，请重新下单!"));
            return r;
        }
        // Counts and stock follow exactly the lines the update above placed.
        for (auto it = perAttendant.cbegin(); it != perAttendant.cend(); ++it)
            AdjustAttendantLoad(db, it.key(), it.value());
        for (auto it = perItem.cbegin(); it != perItem.cend(); ++it)
            DeductStock(db, ctx.settings, it.key(), it.value());
        ctx.WriteOpLog(kPurview, oplog::kSuccess, description);
        // The ticket: every placed line of the bill, as committed.
        Statement st = db.prepare(QStringLiteral("select ConItemName,Rebate,ItemFlag,Price,Num,RealPay from "
                                                 "ConsumeDetail where KHConsumeSN=:bill and XDFlg=1 order by ID"));
        st.bind(kBill, h.bill);
        while (st.next()) {
            TicketLine l;
            l.name =
                itemText(st.text(QStringLiteral("ConItemName")), static_cast<int>(st.integer(QStringLiteral("Rebate"))),
                         static_cast<int>(st.integer(QStringLiteral("ItemFlag"))));
            l.price = st.money(QStringLiteral("Price"));
            l.num = st.integer(QStringLiteral("Num"));
            l.realPay = st.money(QStringLiteral("RealPay"));
            // The total adds every placed line's RealPay, including the negative amounts of
            // returns and the zeros of gifts.
            r.ticket.total += l.realPay;
            r.ticket.lines.append(l);
        }
        tx.commit();
    } catch (const DbError &) {
        // The ticket is cleared so that nothing half-built reaches the caller. The failure log is
        // tried outside the transaction's scope, and an error while writing it is swallowed.
        r.ticket = {};
        try {
            ctx.WriteOpLog(kPurview, oplog::kFailure, description);
        } catch (const DbError &) {
            // the refusal below is what the operator sees
        }
        r.outcome = Outcome::refuse(QStringLiteral("下单失败!"), {}, Prompts::Icon::Error);
        return r;
    }
    r.outcome = Outcome::success();
    return r;
}

// Ends the window. While the bill is still open, its unplaced lines go, then its XFDraft row, and
// the card's state is set. The lease is released last, after the commit. Returns the state the
// card should now show.
int close(AppContext &ctx, const Header &h) {
    Database &db = ctx.database();
    Transaction tx(db);
    // Only this window's unplaced lines go: another desk may be entering lines of the same bill.
    // A bill settled meanwhile keeps its lines as they were settled.
    if (holdOpenBill(db, h.bill).ok)
        db.exec(QStringLiteral("delete from ConsumeDetail where XDFlg=0 and KHConsumeSN=:bill and XDDraft=:draft"),
                {{kBill, h.bill}, {QStringLiteral(":draft"), h.draft}});
    if (h.draft != 0)
        db.exec(QStringLiteral("delete from XFDraft where DraftID=:draft"), {{QStringLiteral(":draft"), h.draft}});
    int state = handcards::Consuming;
    // The card goes back to Opened only when no line remains and fewer than two headers carry this
    // bill in JZDH. The bill's own header counts once, so a second one means another bill is
    // merged into it.
    if (lineCount(db, h.bill) == 0 &&
        db.scalar(QStringLiteral("select count(*) from ConsumeMaster where JZDH=:bill"), {{kBill, h.bill}})
                .toLongLong() < 2)
        state = handcards::Opened;
    // Only a card still in Consuming or Opened is changed. Otherwise its current state is read
    // back, and Free is shown when the card is gone.
    if (!handcards::changeStateOfBill(db, h.card, h.bill, state, {handcards::Consuming, handcards::Opened})) {
        // The card moved on meanwhile (settled elsewhere): show what it is now.
        const auto card = handcards::find(db, h.card);
        state = card ? card->state : handcards::Free;
    }
    tx.commit();
    // Let go only once the lines are gone, so no other window sees them without a writer.
    if (h.lease)
        h.lease->release(db);
    return state;
}

} // namespace consumption
