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
const QString kTo = QStringLiteral(":to");

// The bills of a handover. No lower bound: a bill settled before midnight and not handed over is
// still the shift's. JJBBZ=0 is written out so that the index of the bills not yet handed over
// (ix_ConsumeMaster_Shift, partial on that term) serves the sums and the marks.
const QString kWhere = QStringLiteral("JZR_ID=:op and JJBBZ=0 and JZBZ>0 and JZSJ<=:to");

Params bound(const QString &operatorId, const QDateTime &upTo) {
    return {{kOp, operatorId}, {kTo, dbDateTime(upTo)}};
}

QDateTime wholeSeconds(const QDateTime &t) {
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
}

const QString kFailed = QStringLiteral("交班失败!");

} // namespace

Totals totals(Database &db, const QString &operatorId, const QDateTime &upTo) {
    const RowSet rows =
        db.query(QStringLiteral("select JZBZ,IsCanceled,sum(RealCash) as xjje,sum(ZLJE) as zlje,sum(XYKJE) as xykje,"
                                "sum(ZPJE) as zpje,sum(DJQJE) as djqje,sum(HYKJE) as hykje,sum(SJXFCJE) as sjxfje,"
                                "count(*) as n,max(JZSJ) as latest from ConsumeMaster where ") +
                     kWhere + QStringLiteral(" group by JZBZ,IsCanceled order by JZBZ,IsCanceled"),
                 bound(operatorId, upTo));
    Totals t;
    for (int i = 0; i < rows.size(); ++i) {
        t.bills += rows.value(i, QStringLiteral("n")).toLongLong();
        const QString latest = rows.value(i, QStringLiteral("latest")).toString();
        if (latest > t.latest)
            t.latest = latest;
        if (rows.value(i, QStringLiteral("IsCanceled")).toInt() != 0)
            continue; // reversed: the money went back, as the daily takings have it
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
    // Whole seconds: the time shown is the bound the bills are read by.
    s.at = wholeSeconds(ctx.clock->now());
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
        // Up to now: a bill settled while the window was open is in the drawer too, so it makes the
        // figures differ from the sheet rather than wait for the next handover.
        const QDateTime now = wholeSeconds(ctx.clock->now());
        const Params upToNow = bound(sheet.operatorId, now);
        // The bills are locked before they are summed (an update that changes nothing), so that
        // no other desk can reverse or hand over one of them between the sums and the marks.
        db.exec(QStringLiteral("update ConsumeMaster set JJBBZ=0 where ") + kWhere, upToNow);
        const qint64 locked = db.changes();
        const Totals t = totals(db, sheet.operatorId, now);
        // The figures shown are the figures written, and none of the bills is later than the
        // handover time recorded (the latest settlement time is part of the comparison).
        if (t != sheet.totals || t.bills != locked)
            return Outcome::refuse(kChanged);
        db.exec(QStringLiteral("update ConsumeMaster set JJBBZ=1 where ") + kWhere, upToNow);
        if (db.changes() != t.bills)
            return Outcome::refuse(kChanged);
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

QString pendingBills(const QString &param) {
    return QStringLiteral("exists (select 1 from ConsumeMaster where JZR_ID=%1 and JJBBZ=0 and JZBZ>0)").arg(param);
}

bool hasPendingBills(Database &db, const QString &operatorId) {
    return db.scalar(QStringLiteral("select case when ") + pendingBills(kOp) + QStringLiteral(" then 1 else 0 end"),
                     {{kOp, operatorId}})
               .toInt() == 1;
}

} // namespace handover
