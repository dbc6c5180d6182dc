// The operation log viewer's rules: the list of OpLog rows and clearing a range of days.
#include "system/oplogview.h"

#include "app/appcontext.h"
#include "app/navigation.h"

#include <QHash>

namespace oplogview {
namespace {
// A left join: the rows of an operator deleted since are history too, and stay listed.
const QString kFrom = QStringLiteral(" from OpLog left join Users on OpLog.UserID=Users.UserID");

QString dayText(const QDate &d) {
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QHash<int, QString> buildCaptions() {
    QHash<int, QString> out;
    for (const auto &c : navigation::frontDeskCodes())
        out.insert(c.code, c.caption);
    for (const auto &t : navigation::backOfficeTiles())
        out.insert(t.code, t.caption);
    // The log names some actions differently from their permission.
    out.insert(1006, QStringLiteral("客户拆单"));
    out.insert(1009, QStringLiteral("客户免退单"));
    out.insert(1012, QStringLiteral("挂账付款"));
    out.insert(2007, QStringLiteral("卡挂失/解挂处理"));
    out.insert(2010, QStringLiteral("退卡处理"));
    out.insert(4050, QStringLiteral("权限管理"));
    out.insert(4060, QStringLiteral("数据备份与恢复"));
    out.insert(9010, QStringLiteral("系统登录"));
    out.insert(9090, QStringLiteral("退出系统"));
    // Logged under these by other actions (card type deletion uses 2030): no module is named.
    out.remove(2030);
    out.remove(2043);
    out.remove(2044);
    return out;
}
} // namespace

ReportQuery listQuery() {
    // Without the operator's row the name is the operator id the log stored.
    ReportQuery q{QStringLiteral("select OpLog.OpTime as OpTime,case when Users.UserID is null then OpLog.UserID "
                                 "else Users.UserName end as UserName,OpLog.Result as Result,OpLog.Description as "
                                 "Description,OpLog.ID as ID,OpLog.PurviewID as PurviewID,OpLog.UserID as UserID") +
                      kFrom,
                  {},
                  {}};
    // The time is filled by the database, but a row written with none still has its place.
    q.keys = {{QStringLiteral("OpTime"), true, true}, {QStringLiteral("ID"), true}};
    return q;
}

RowSet list(Database &db) {
    return reportquery::all(db, listQuery());
}

QString moduleCaption(int purviewId) {
    static const QHash<int, QString> captions = buildCaptions();
    return captions.value(purviewId);
}

QString clearQuestion() {
    return QStringLiteral("确认要删除操作日志吗?");
}

Outcome clear(AppContext &ctx, const QDate &from, const QDate &to, const Confirm &confirm) {
    if (!from.isValid() || !to.isValid())
        return Outcome::refuse(QStringLiteral("请选择要删除的日期范围!"));
    if (!confirm(clearQuestion()))
        return Outcome::declined();
    Database &db = ctx.database();
    const QString range = QStringLiteral("%1至%2").arg(dayText(from), dayText(to));
    QString error;
    try {
        Transaction tx(db);
        // OpTime is stored as "yyyy-MM-dd HH:mm:ss": a day is every text from "yyyy-MM-dd" up to
        // the next day's, so both end days are removed whole.
        db.exec(QStringLiteral("delete from OpLog where OpTime>=:from and OpTime<:until"),
                {{QStringLiteral(":from"), dayText(from)}, {QStringLiteral(":until"), dayText(to.addDays(1))}});
        const int removed = db.changes();
        ctx.WriteOpLog(kPurview, oplog::kSuccess,
                       QStringLiteral("清除操作日志成功.日期[%1],共%2条").arg(range).arg(removed));
        tx.commit();
        return Outcome::success();
    } catch (const DbError &e) {
        error = e.text();
    }
    try {
        ctx.WriteOpLog(kPurview, oplog::kFailure, QStringLiteral("清除操作日志失败.日期[%1]").arg(range));
    } catch (const DbError &) {
        // The log itself cannot be written: the refusal below still says what went wrong.
    }
    return Outcome::refuse(QStringLiteral("清除操作日志失败!\n") + error, {}, Prompts::Icon::Error);
}

} // namespace oplogview
