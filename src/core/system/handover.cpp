#include "system/handover.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/errorlog.h"
#include "app/passwords.h"
#include "frontdesk/checkout.h"

namespace handover {

namespace {

const QString kOp = QStringLiteral(":op");
const QString kFrom = QStringLiteral(":from");
const QString kTo = QStringLiteral(":to");

// The bills of a handover: a range on JZSJ (stored "yyyy-MM-dd HH:mm:ss") so the index serves it.
const QString kWhere = QStringLiteral("JZR_ID=:op and JJBBZ=0 and JZBZ>0 and JZSJ>=:from and JZSJ<=:to");

Params range(const QString &operatorId, const QDateTime &at) {
    return {{kOp, operatorId}, {kFrom, dbDateTime(QDateTime(at.date(), QTime(0, 0, 0)))}, {kTo, dbDateTime(at)}};
}

const QString kFailed = QStringLiteral("交班失败!");

} // namespace

Totals totals(Database &db, const QString &operatorId, const QDateTime &at) {
    const RowSet rows = db.query(
        QStringLiteral("select JZBZ,sum(RealCash) as xjje,sum(ZLJE) as zlje,sum(XYKJE) as xykje,sum(ZPJE) as zpje,"
                       "sum(DJQJE) as djqje,sum(HYKJE) as hykje,sum(SJXFCJE) as sjxfje,count(*) as n "
                       "from ConsumeMaster where ") +
            kWhere + QStringLiteral(" group by JZBZ order by JZBZ"),
        range(operatorId, at));
    Totals t;
    for (int i = 0; i < rows.size(); ++i) {
        t.bills += rows.value(i, QStringLiteral("n")).toLongLong();
        const Money amount = rows.money(i, QStringLiteral("sjxfje"));
        switch (rows.value(i, QStringLiteral("JZBZ")).toInt()) {
        case checkout::Paid:
            // The change is stored negative: cash taken less change given.
            t.cash = rows.money(i, QStringLiteral("xjje")) + rows.money(i, QStringLiteral("zlje"));
            t.creditCard = rows.money(i, QStringLiteral("xykje"));
            t.cheque = rows.money(i, QStringLiteral("zpje"));
            t.voucher = rows.money(i, QStringLiteral("djqje"));
            t.memberCard = rows.money(i, QStringLiteral("hykje"));
            break;
        case checkout::Credited:
            t.charged = amount;
            break;
        case checkout::Cancelled:
            t.cancelled = amount;
            break;
        case checkout::Free:
            t.free = amount;
            break;
        default: // bills settled under a main bill carry no amounts of their own
            break;
        }
    }
    return t;
}

Sheet open(AppContext &ctx) {
    Sheet s;
    // Whole seconds: the time shown is the bound the bills are read and marked by.
    const QDateTime now = ctx.clock->now();
    s.at = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    s.operatorId = ctx.operatorId;
    s.totals = totals(ctx.database(), s.operatorId, s.at);
    return s;
}

Outcome checkLeft(const Totals &t, Money left) {
    const Money up = paidUp(t, left);
    if (left < Money() || left > t.balance() || up < Money() || up > t.balance())
        return Outcome::refuse(QStringLiteral("下放金额应该大于等于零并且小于等于当班结余的金额!"),
                               QStringLiteral("fedtXFJE"));
    return Outcome::success();
}

Outcome hand(AppContext &ctx, const Sheet &sheet, Money left, const QString &password, const Confirm &confirm) {
    if (Outcome o = checkLeft(sheet.totals, left); !o)
        return o;
    Database &db = ctx.database();
    const RowSet user = db.query(QStringLiteral("select UserName,UserPwd from Users where UserID=:id"),
                                 {{QStringLiteral(":id"), sheet.operatorId}});
    if (user.isEmpty() || !passwords::verify(user.value(0, QStringLiteral("UserPwd")).toString(), password))
        return Outcome::refuse(QStringLiteral("营业员密码验证错误，请重新输入!"), QStringLiteral("edtYZ"));
    if (!confirm(QStringLiteral("确定要交班吗?")))
        return Outcome::declined();

    try {
        Transaction tx(db);
        // The figures shown are the figures written: a bill settled or handed over since the
        // window opened would make them differ.
        if (totals(db, sheet.operatorId, sheet.at) != sheet.totals)
            return Outcome::refuse(kFailed);
        db.exec(QStringLiteral("update ConsumeMaster set JJBBZ=1 where ") + kWhere, range(sheet.operatorId, sheet.at));
        if (db.changes() != sheet.totals.bills)
            return Outcome::refuse(kFailed);
        const Totals &t = sheet.totals;
        db.exec(QStringLiteral("insert into ygjbxx(jbuserid,jbusername,jb_cje,jb_qbye,jb_xjje,jb_gzje,jb_mdje,jb_kje,"
                               "jb_xykje,jb_zpje,jb_djqje,jb_qtje,jb_sjje,jb_xfje,jbsj) values(:jbuserid,:jbusername,"
                               ":jb_cje,:jb_qbye,:jb_xjje,:jb_gzje,:jb_mdje,:jb_kje,:jb_xykje,:jb_zpje,:jb_djqje,"
                               ":jb_qtje,:jb_sjje,:jb_xfje,:jbsj)"),
                {{QStringLiteral(":jbuserid"), sheet.operatorId},
                 {QStringLiteral(":jbusername"), user.value(0, QStringLiteral("UserName")).toString()},
                 {QStringLiteral(":jb_cje"), QVariant::fromValue(t.balance())},
                 {QStringLiteral(":jb_qbye"), QVariant::fromValue(Money())},
                 {QStringLiteral(":jb_xjje"), QVariant::fromValue(t.cash)},
                 {QStringLiteral(":jb_gzje"), QVariant::fromValue(t.charged)},
                 {QStringLiteral(":jb_mdje"), QVariant::fromValue(t.free)},
                 {QStringLiteral(":jb_kje"), QVariant::fromValue(t.memberCard)},
                 {QStringLiteral(":jb_xykje"), QVariant::fromValue(t.creditCard)},
                 {QStringLiteral(":jb_zpje"), QVariant::fromValue(t.cheque)},
                 {QStringLiteral(":jb_djqje"), QVariant::fromValue(t.voucher)},
                 {QStringLiteral(":jb_qtje"), QVariant::fromValue(Money())},
                 {QStringLiteral(":jb_sjje"), QVariant::fromValue(paidUp(t, left))},
                 {QStringLiteral(":jb_xfje"), QVariant::fromValue(left)},
                 {QStringLiteral(":jbsj"), dbDateTime(sheet.at)}});
        tx.commit();
    } catch (const DbError &e) {
        errorlog::write(QStringLiteral("交班"), e);
        return Outcome::refuse(kFailed);
    }
    return Outcome::success(QStringLiteral("交班完毕!"));
}

} // namespace handover
