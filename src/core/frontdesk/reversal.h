#pragma once

#include "app/database.h"
#include "app/money.h"
#include "app/refusal.h"

#include <QDate>
#include <QString>

class AppContext;

// Reversing a settled bill entered in error (冲账): the bill and every bill settled with it are
// marked reversed, the member card it was paid with gets its card amount back and loses the
// points the bill earned, a "冲账" card movement and a log row are written; one transaction.
namespace reversal {

inline constexpr int kPurview = 1013;

struct Query {
    QString card, name, operatorId, bill; // prefixes, matched literally; empty matches all
    QDate from, to;                       // opened on or after from and before the day after to
};

// Settled main bills not yet reversed, by bill number. Columns of ConsumeMaster plus CustomerName
// and SJJE (实际金额, the amount before the discount: the group's consumption as checkout stored it,
// received::consumptionSql, as the bill query shows it).
RowSet bills(Database &db, const Query &q);

// The member panel of a bill's card; found is false for a walk-in guest.
struct Member {
    bool found = false;
    QString cardId, name;
    qint64 points = 0;
    Money balance, spent; // CurrentScore, Balance, TotalExpenditure
};
Member member(Database &db, const QString &cardId);

// The lines of every bill settled under the bill (no bill: none).
RowSet lines(Database &db, const QString &bill);

// The bill as the question and the reversal need it.
struct Bill {
    QString bill, cardId;
    Money total, cash, change, voucher, cheque, creditCard, card, lines; // SJXFCJE .. HYKJE, RealFeeTotal
    qint64 points = 0;                                                   // CurrJF
};
// Refusal "对不起,没有找到要冲账的单据!" when no settled, unreversed main bill has the number.
struct Loaded {
    Outcome outcome;
    Bill bill;
};
Loaded load(Database &db, const QString &bill);

// The question asked before reversing (lines joined by line breaks).
QString question(const Bill &b);

// 冲账. Refusals: "对不起,没有找到要冲账的单据!" (none selected), "该账单已经冲账!" (reversed
// meanwhile: nothing is refunded twice), "该会员卡已退卡,不能冲账!" (the card was returned: its
// money is gone), "冲账失败!" (a database error, rolled back). Points are taken back only when the
// base score is not 0, and never below 0. A refusal or failure after the question writes the failure
// log row "冲销消费记录失败。冲账账单号：[...]".
Outcome reverse(AppContext &ctx, const QString &bill, const Confirm &confirm);

} // namespace reversal
