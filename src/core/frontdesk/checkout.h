#pragma once

#include "app/database.h"
#include "app/money.h"
#include "app/refusal.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class AppContext;

// Checkout: a hand card's bill settled together with every bill merged into it, by payment (cash,
// member card, voucher, cheque, credit card, mixed), on credit, free or cancelled.
//
// A settlement is one transaction: the kind's own writes (bill header, card debit, card movement,
// credit account, log row) and the group's tail (totals of every bill, hand cards freed, attendants
// released). Every write repeats the state it depends on (the bills still open, the card still in
// use and covering its amount, the hand cards still holding the bills), so two workstations can
// never both settle a group. Receipts are printed by the caller after the commit.
namespace checkout {

inline constexpr int kPurviewPay = 1003;
inline constexpr int kPurviewFree = 1008;
inline constexpr int kPurviewCancel = 1009;
inline constexpr int kPurviewCredit = 1012;

// ConsumeMaster.JZBZ.
enum Flag { Open = 0, Paid = 1, Credited = 2, Cancelled = 3, Free = 4, WithMain = 9 };

// The group of bills settled together, main bill first, then the others by bill number.
struct Group {
    QString mainBill, mainCard, room;
    QString openedAt;         // "yyyy-MM-dd HH:mm:ss"
    QStringList bills, cards; // same order
    Money consumption;        // sum of the placed lines' RealPay
    // Paying a credit account (KHGZXX.ID): the group was settled on credit before, so its hand
    // cards and attendants are already released; the payment stamps the account as paid.
    qint64 account = 0;
    Money charged; // the account's GZJE
    QString allCards() const { return cards.join(QLatin1Char(',')); }
};

// Refusals: "未找到该手牌的相关信息!" (the card holds no bill), "请确定该手牌已经开单!",
// "该账单已经结账!" (settled at another workstation meanwhile).
struct Opened {
    Outcome outcome;
    Group group;
};
Opened open(Database &db, const QString &handCard);
// The group behind an unpaid credit account, for payment: the bills settled under its bill, the
// consumption the current sum of their placed lines (a line a crash left unplaced in a credited
// bill was never sold; nothing can add one to a settled bill). Refusals: "没有找到该挂账记录!",
// "该挂账已经付款!".
Opened openAccount(Database &db, qint64 accountId);

// Every line of the group, bill by bill in group order, then by line. Columns as
// consumption::lines() plus KHConsumeSN.
RowSet lines(Database &db, const Group &g);

// A group is settled only when every line is placed (下单): a line still being entered at another
// desk, or left by a crash, would otherwise be settled unpaid or paid unsold. Refusal names each
// hand card and its items: "手牌A01有未下单的消费项目(可乐)，请先下单或删除!". Every settlement
// but an account's payment repeats it inside its transaction.
Outcome checkPlaced(Database &db, const Group &g);

// ---- Payment arithmetic (the payment window's figures) ----

enum class RoundingMode { None = 0, Truncate = 1, HalfEven = 2 }; // 不抹零, 取整, 四舍五入
enum class Kind { Cash = 0, Cheque = 1, CreditCard = 2 };         // 现金支付, 支票支付, 信用卡支付

// consumption x discount / 100, then rounded by the mode (to the fen with None).
Money payable(Money consumption, int discountPercent, RoundingMode mode);
// The consumption itself rounded by the mode: the locked amount of cheque and credit-card kinds.
Money rounded(Money amount, RoundingMode mode);

// A member card found by the lookup.
struct Card {
    QString cardId, name, customerId;
    qint64 custId = 0;
    Money balance;
    qint64 points = 0; // CurrentScore before payment
    int discount = 100;
};

// Looks a card up for payment. Refusals: "没有找到该会员卡相关记录!" (focus "fedtHYKH"),
// "该会员卡号已挂失!", "该会员卡已退卡!", "该会员卡已过期!". The password check is the caller's
// (VerifyCard) when card passwords are on; it comes between "not found" and the state checks.
struct Lookup {
    Outcome outcome;
    Card card;
    bool found = false; // the card exists (whatever its state): the password is asked then
};
Lookup findCard(Database &db, const QString &cardId);
// The card's share: the payable when the balance covers it, else what the card holds (never
// below 0).
Money cardShare(Money balance, Money payable);

struct Tenders {
    bool cash = true, voucher = false, card = false, cheque = false, creditCard = false;
    Money cashAmount, voucherAmount, cardAmount, chequeAmount, creditAmount;
    QString creditCardNo;
    Money total() const;
};

struct Figures {
    Money payable, tendered, change, maxVoucher;
    qint64 points = 0;
};
// card: the card found, if any; baseScore: the amount that earns one point (0 earns none).
Figures figures(Money consumption, RoundingMode mode, const std::optional<Card> &card, const Tenders &t,
                Money baseScore);
QString voucherNote(Money maxVoucher); // "注：最大可用代金券金额：￥..."

// The checks of 付款 in order, before anything is written; the focus names the window's control.
Outcome checkPayment(const Figures &f, const Tenders &t, bool cardFound);

// What the receipt and the caller need of a payment (TLHJZInfo).
struct Result {
    bool paid = false, printReceipt = true, invoice = false;
    QString bill;
    Money balanceBefore;
    QString cardId, memberName;
    bool usedCard = false, usedCash = false, usedVoucher = false, usedCheque = false, usedCreditCard = false;
    int discount = 100;
    qint64 pointsBefore = 0, points = 0;
    Money cardAmount, cashAmount, voucherAmount, chequeAmount, creditAmount;
    QString creditCardNo;
    Money consumption, payable, tendered, change;
};

struct Payment {
    Money consumption;
    RoundingMode mode = RoundingMode::None;
    Tenders tenders;
    std::optional<Card> card;
    bool printReceipt = true, invoice = false;
};

// 付款: checks, the lines all placed (checkPlaced), the question "确定要付款结账吗?", then the
// settlement. For a group of a credit
// account (Group::account) the same payment settles the credited bills (main 2 -> 1, the others
// stay 9) and marks the account paid (KHFKBZ 1, XFZL the bill's rate, SJFKJE GZJE at that rate,
// FKSJ now) in the same transaction, only while it is still unpaid ("该挂账已经付款!"). A bill of no consumption
// cannot be paid ("结账失败!": settle it free or cancelled). A card lost, returned or expired
// meanwhile, or no longer covering its share, is refused with its own message; any database
// error rolls everything back, is logged as a failure and refused with "结账失败!".
struct Settled {
    Outcome outcome;
    Result result;
};
Settled pay(AppContext &ctx, const Group &g, const Payment &p, const Confirm &confirm);

// 顾客挂账. cardId is the card verified through VerifyCard2, empty without one. The credit, free
// and cancel settlements refuse a group with unplaced lines (checkPlaced) before their question.
struct CreditInput {
    QString customerName, note;
    bool withCard = false;
    QString cardId;
};
Outcome credit(AppContext &ctx, const Group &g, const CreditInput &in, const Confirm &confirm);

// 顾客免单 / 顾客退单. supervisor: the operator the permission prompt verified, empty when none.
Outcome freeBill(AppContext &ctx, const Group &g, const QString &supervisor, const QString &note,
                 const Confirm &confirm);
Outcome cancelBill(AppContext &ctx, const Group &g, const QString &supervisor, const QString &note,
                   const Confirm &confirm);

// The checkout receipt's lines below the heading and rule (the page adds title, rule and
// closing text); the placed lines only.
QStringList receiptLines(const Group &g, const RowSet &lines, const Result &r);

// Card verification (VerifyCard / VerifyCard2): refusals "请输入卡号!" (focus "fedtKH"),
// "指定的卡号不正确,请重新输入!" (focus "fedtKH"), "您输入的密码不正确,请重新输入!" (focus "fedtMM").
// With inUseOnly (credit to a card) a lost, returned or expired card is refused after the password
// with the lookup's texts (focus "fedtKH").
Outcome verifyCard(Database &db, const QString &cardId, const QString &password, bool inUseOnly = false);

} // namespace checkout
