#pragma once

#include "app/money.h"
#include "app/refusal.h"

#include <QDateTime>
#include <QString>

class AppContext;
class Database;

// Shift handover: the operator's bills settled on the handover day and not yet handed over are
// totalled by kind of payment, then marked handed over and recorded in ygjbxx, in one transaction.
//
// The bills counted are those of the operator (JZR_ID) with JJBBZ=0, a settlement mark (JZBZ>0)
// and a settlement time from the start of the handover day up to the handover time, which is fixed
// when the window opens. The mark uses exactly that range, so a bill settled after the window
// opened waits for the next handover, and the row written holds the figures shown.
namespace handover {

inline constexpr int kPurview = 1011;

struct Totals {
    Money cash, creditCard, cheque, voucher, memberCard; // normally settled bills
    Money charged, free, cancelled;                      // credit, free and cancelled bills
    qint64 bills = 0;                                    // bills the totals cover

    Money balance() const { return cash + voucher; }                              // 当班结余
    Money income() const { return balance() + creditCard + memberCard + cheque; } // 实入总额
    Money turnover() const { return income() + cancelled + free + charged; }      // 营业总额
    bool operator==(const Totals &) const = default;
};

// The operator's totals for a handover at the given time.
Totals totals(Database &db, const QString &operatorId, const QDateTime &at);

// What the window shows when it opens: the handover time (now) and the totals up to it.
struct Sheet {
    QDateTime at;
    QString operatorId;
    Totals totals;
};
Sheet open(AppContext &ctx);

// 上交金额: the shift balance less the amount left for the next shift.
inline Money paidUp(const Totals &t, Money left) {
    return t.balance() - left;
}

// The amount left must lie between 0 and the shift balance. Refusal
// "下放金额应该大于等于零并且小于等于当班结余的金额!" (focus "fedtXFJE").
Outcome checkLeft(const Totals &t, Money left);

// 交班: the amount check, the password ("营业员密码验证错误，请重新输入!", focus "edtYZ"), the
// question "确定要交班吗?", then the marks and the ygjbxx row in one transaction; "交班完毕!" on
// success. When the bills no longer add up to the sheet (settled or handed over meanwhile), or on a
// database error, nothing is written and the refusal is "交班失败!".
Outcome hand(AppContext &ctx, const Sheet &sheet, Money left, const QString &password, const Confirm &confirm);

} // namespace handover
