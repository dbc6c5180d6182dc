#pragma once

#include "app/database.h"
#include "app/money.h"
#include "app/refusal.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class AppContext;
class DraftLease;
struct SysSettings;

// Consumption entry: the lines of an open bill, from adding them to placing the order.
//
// Lines are rows of ConsumeDetail from the moment they are added; unordered ones (XDFlg 0) carry
// the draft of the window that wrote it (XDDraft, see DraftLease). A window changes, places and
// discards only its own; a window that opens discards the unplaced lines whose program is gone.
// Every write runs in one transaction that first holds the bill open (JZBZ 0, and where the
// window's hand card matters, still on it) and refuses with the state's text otherwise
// ("该账单已结账，不能再修改!"); attendant counts and stock follow only rows the write changed.
namespace consumption {

inline constexpr int kPurview = 1002;

struct Header {
    QString card, cardType, room, roomName, bill;
    QString openedAt;                  // "yyyy-MM-dd HH:mm:ss"
    int state = 0;                     // the card's state when the window opened
    qint64 draft = 0;                  // this window's draft: its unplaced lines carry it
    std::shared_ptr<DraftLease> lease; // held while the window is open; close() lets it go
};

// Reads the card and its room, recreates a missing bill header, discards lines left unordered by
// a window whose program is gone (a crash before closing) and registers this window's draft.
// Refusals: "未找到该手牌的相关信息!", "没有对应的单据号!", a bill no longer open.
struct Opened {
    Outcome outcome;
    Header header;
};
Opened open(AppContext &ctx, const QString &card);

// The bill's lines in the order they were added. Columns: ID, ConsumeItemID, ConItemName, Unit,
// ItemFLBH, Price, Num, Cost, Rebate, RealPay, XFFWBH, XDFlg, PrintFlg, ItemFlag, SM1, tcxmid,
// itemtcb, tcje, XDDraft, and XDOther: 1 on an unplaced line of another window (another desk's,
// or left by a program that is gone), which this connection may not change.
RowSet lines(Database &db, const QString &bill);

// Line texts as the grids show them.
QString itemText(const QString &name, int rebate, int itemFlag); // + "(赠)" / "(退)"
QString orderedText(int xdFlg);                                  // "已下单" / "未下单"

struct Totals {
    Money cost, realPay;
};
Totals RefreshTotals(Database &db, const QString &bill);

// Categories for the pick list: "全部分类"/"0000" first, then every category, when any exist.
struct Category {
    QString flh, name;
};
QList<Category> categories(Database &db);

struct Item {
    qint64 id = 0;
    QString name, shortCode, unit, category;
    Money price;
    bool service = false;      // its category's FLLB is 1: needs an attendant
    bool stockTracked = false; // ItemKCBZ
};
QList<Item> items(Database &db);
// The item list's filter: category "0000" (or empty) is every category; the short code is a
// prefix ignoring letter case.
bool itemMatches(const Item &item, const QString &flh, const QString &code);

// -1 when the item does not exist, else its stock as a whole number (0 without a stock row).
int StockOf(Database &db, qint64 itemId);
// Busy count change of an attendant, never below 0, in one statement; no row, nothing.
void AdjustAttendantLoad(Database &db, const QString &fwbh, qint64 delta);
// Takes quantity off the item's stock when stock keeping is on and the item is tracked.
void DeductStock(Database &db, const SysSettings &settings, qint64 itemId, qint64 quantity);

// The checks before an item is added, in order, so that the attendant is asked for only when the
// item can be sold: "没有消费项目!", "库存不足，无法销售!".
Outcome checkAdd(AppContext &ctx, qint64 itemId);

// Adds one unit of the item with its attendant (empty for goods). Refusals: "没有消费项目!",
// "库存不足，无法销售!". The card goes to consuming (1) with the bill's first line: success's
// value is the card's state to show ("1"), empty when it did not change.
Outcome addLine(AppContext &ctx, const Header &h, qint64 itemId, const QString &attendant);

// The quantity of an unordered line; Cost, RealPay and the commission follow. Refuses a quantity
// below 1, a line that was ordered meanwhile and another window's line ("该项目正在其他前台录入，
// 不能修改!"); the same for the gift toggle, the delete and the attendant below.
Outcome setQuantity(AppContext &ctx, qint64 lineId, qint64 num);
// Gift toggle on a line that is not a return line and had no return.
Outcome toggleGift(AppContext &ctx, qint64 lineId);
// Deletes an unordered line; when the bill has no line left the card goes back to opened (value
// "2").
Outcome deleteLine(AppContext &ctx, const Header &h, qint64 lineId);
// The attendant of an unordered line.
Outcome changeAttendant(AppContext &ctx, qint64 lineId, const QString &fwbh);

// What the buttons allow on a line (nothing on another window's unplaced line).
struct LineRules {
    bool quantityEditable = false, canReturn = false, canDelete = false, canChangeAttendant = false;
    bool canGift = false;
    QString giftCaption = QStringLiteral("赠送"); // "取消赠送" on a gift line
};
LineRules rulesFor(const RowSet &rows, int row); // row -1: empty grid

// How many units of an ordered line can still be returned.
qint64 returnable(Database &db, qint64 lineId);
// The return dialog's checks, in order: "退消数量应小于等于可退数量!" and "请输入退消数量!" (focus
// fedtNum), "原因不能为空!" (focus edtReason).
Outcome checkReturn(qint64 returnableQty, qint64 qty, const QString &reason);
// Returns qty units of an ordered line in one transaction: the source line is marked, the return
// line written, the attendant's count lowered and the stock given back. Refusals: a bill no
// longer open, the checks above against the count in the database, and "退单失败!" on a database
// error (nothing written).
Outcome returnLine(AppContext &ctx, qint64 lineId, qint64 qty, const QString &reason);

// One printed ticket line and the whole ticket, as the order leaves them.
struct TicketLine {
    QString name; // with "(赠)"/"(退)"
    Money price;
    qint64 num = 0;
    Money realPay;
};
struct Ticket {
    QList<TicketLine> lines;
    Money total;
};

// Places this window's unplaced lines in one transaction: the stock check
// ("商品<name>库存不足,不能完成消费操作!"), the lines marked ordered, the attendants' counts and
// the stock for exactly those lines, and the log row "成功". A bill no longer open is refused with
// nothing written. A database failure rolls everything back, logs "失败" and is refused with
// "下单失败!". A bill without lines gives success with value "empty". On success the ticket holds
// every placed line of the bill for printing after the commit.
struct Order {
    Outcome outcome;
    Ticket ticket;
};
Order placeOrder(AppContext &ctx, const Header &h);

// Every close: this window's unordered lines are discarded (those of another desk stay), its
// draft is let go and the card's state follows what is left (1 with lines or with a bill merged
// into this one, else 2). Returns the state.
int close(AppContext &ctx, const Header &h);

} // namespace consumption
