#pragma once

#include "app/money.h"
#include "app/refusal.h"

#include <QDateTime>
#include <QString>

class AppContext;
class Database;

// Shift handover: the operator's bills not yet handed over are totalled by kind of payment, then
// marked handed over and recorded in ygjbxx, in one transaction.
//
// A handover covers every bill the operator settled (JZR_ID, JZBZ>0) that no handover has taken
// yet (JJBBZ=0), up to the handover time, whatever the day: a night shift's bills of before
// midnight belong to the handover after it. Reversed bills (IsCanceled=1) are marked with the
// others but add nothing to the amounts, as the daily takings leave them out: the money went back.
namespace handover {

inline constexpr int kPurview = 1011;

// The figures moved after the sheet was read: the window reads them again and says so.
inline const QString kChanged = QStringLiteral("数据已变化，已重新计算，请核对后再交班。");

struct Totals {
    Money cash, creditCard, cheque, voucher, memberCard; // normally settled bills
    Money charged, free, cancelled;                      // credit, free and cancelled bills
    qint64 bills = 0; // every bill the handover marks: those above, those settled under them, reversed ones
    QString latest;   // the latest settlement time among them ("yyyy-MM-dd HH:mm:ss"), empty without bills

    Money balance() const { return cash + voucher; }                              // 当班结余
    Money income() const { return balance() + creditCard + memberCard + cheque; } // 实入总额
    Money turnover() const { return income() + cancelled + free + charged; }      // 营业总额
    bool operator==(const Totals &) const = default;
};

// The operator's totals for a handover at the given time.
Totals totals(Database &db, const QString &operatorId, const QDateTime &upTo);

// What the window shows: the handover time (now, whole seconds) and the totals up to it.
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
// success. The bills are totalled again up to the moment of the write: when they no longer add up
// to the sheet (a bill settled, reversed or handed over since it was read) nothing is written and
// the refusal is kChanged, for the window to read the sheet again. A database error writes
// nothing and is refused with "交班失败!".
Outcome hand(AppContext &ctx, const Sheet &sheet, Money left, const QString &password, const Confirm &confirm);

// Whether the operator has settled bills that no handover has taken yet ("exists (...)", the
// operator id bound as param), for a write to repeat the check.
QString pendingBills(const QString &param);
bool hasPendingBills(Database &db, const QString &operatorId);

} // namespace handover
