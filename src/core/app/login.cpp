/*
 * Checks operators against the Users table and works out what they may do. findUser reads one row
 * by UserID, and passwords::verify compares the typed password with the stored hash. confirm,
 * checkUser and checkUser2 build on these two and answer with an Outcome that either succeeds or
 * carries a message and the control to focus. Only confirm changes state: it writes the operator,
 * his access mask and his permissions into the AppContext and logs the login. The account "admin"
 * is treated apart: it is listed first, given mask 3 and spared the permission lookup.
 */
#include "app/login.h"

#include "app/database.h"
#include "app/passwords.h"
#include "system/operators.h"

namespace login {
namespace {
const QString kAdmin = QStringLiteral("admin");

struct UserRow {
    QString id, name, pwd;
    int type = 0;
};

bool findUser(Database &db, const QString &account, UserRow &out) {
    Statement st =
        db.prepare(QStringLiteral("select UserID,UserName,UserType,UserPwd from Users where UserID=:UserID"));
    st.bind(QStringLiteral(":UserID"), account);
    if (!st.next())
        return false;
    // The query selects id, name, type, password, while UserRow orders its fields id, name,
    // password, type; hence the indices 0, 1, 3, 2.
    out = {st.value(0).toString(), st.value(1).toString(), st.value(3).toString(),
           static_cast<int>(st.value(2).toLongLong())};
    return true;
}

bool passwordMatches(Database &db, const QString &account, const QString &password) {
    UserRow u;
    return findUser(db, account, u) && passwords::verify(u.pwd, password);
}
} // namespace

QStringList accountList(Database &db) {
    // admin heads the list even when no row names it, and a row with exactly that id is skipped
    // below, so it appears once.
    QStringList list{kAdmin};
    Statement st = db.prepare(QStringLiteral("select UserID from Users order by rowid"));
    while (st.next()) {
        const QString id = st.value(0).toString();
        if (id != kAdmin)
            list << id;
    }
    return list;
}

int accessMask(Database &db, const QString &userId) {
    if (userId == kAdmin)
        return 3;
    // distinct counts each flag value once: rows with QHTBZ 1, 1 and 2 give 1 + 2 = 3. No rows
    // give 0, which navigation::decide turns into no access.
    Statement st = db.prepare(QStringLiteral("select distinct QHTBZ from UserPurviews where UserID=:id"));
    st.bind(QStringLiteral(":id"), userId);
    int mask = 0;
    while (st.next())
        mask += static_cast<int>(st.value(0).toLongLong());
    return mask;
}

Outcome confirm(AppContext &ctx, const QString &account, const QString &password) {
    using Icon = Prompts::Icon;
    // The checks run in order: empty account, unknown account, wrong password. Each refusal
    // focuses the control the operator must correct.
    if (account.isEmpty())
        return Outcome::refuse(QStringLiteral("请输入或选择要登录的操作员!"), QStringLiteral("comboUserID"),
                               Icon::Error);
    UserRow u;
    if (!findUser(ctx.database(), account, u))
        return Outcome::refuse(QStringLiteral("帐号输入有误，请重新输入!"), QStringLiteral("comboUserID"), Icon::Error);
    if (!passwords::verify(u.pwd, password))
        return Outcome::refuse(QStringLiteral("密码不正确,请重新输入!"), QStringLiteral("fedtKL"), Icon::Error);
    // The stored id, not the text as typed: "ADMIN" logs in as admin.
    ctx.operatorId = u.id;
    ctx.operatorName = u.name;
    ctx.user = {u.id, u.name, u.type, accessMask(ctx.database(), u.id)};
    // Every login (the first, after a handover, after a restore) brings its own rights: from here
    // on every gate answers for this operator, also in a window built for the one before.
    ctx.LoadPermissions();
    ctx.WriteOpLog(9010, oplog::kSuccess, QStringLiteral("登录成功,进入系统."));
    return Outcome::success();
}

Outcome checkUser(Database &db, const QString &id, bool idEnabled, const QString &password) {
    if (id.isEmpty() && idEnabled)
        return Outcome::refuse(QStringLiteral("请输入员工工号!"), QStringLiteral("fedtUserID"));
    // An unknown id fails here just like a wrong password, so both get the same message. When
    // idEnabled is false, an empty id is not refused first and goes straight to the lookup.
    if (passwordMatches(db, id, password))
        return Outcome::success();
    return Outcome::refuse(id == kAdmin ? QStringLiteral("超级管理员密码不正确，请重新输入!")
                                        : QStringLiteral("员工密码不正确，请重新输入!"),
                           QStringLiteral("fedtUserMM"));
}

Outcome checkUser2(Database &db, const QString &id, bool idEnabled, const QString &password, int code) {
    if (id.isEmpty() && idEnabled)
        return Outcome::refuse(QStringLiteral("请输入员工工号!"), QStringLiteral("fedtUserID"));
    UserRow u;
    bool ok = findUser(db, id, u) && passwords::verify(u.pwd, password);
    // The comparison uses the stored id, so the admin exemption follows the row that was found,
    // not the spelling that was typed.
    if (ok && u.id != kAdmin) {
        // Backup and restore is also held as the older code 4060.
        const int older = code == operators::kBackupCode ? operators::kOldBackupCode : code;
        ok = db.scalar(
                   QStringLiteral("select count(*) from UserPurviews where UserID=:id and PurviewID in (:code,:older)"),
                   {{QStringLiteral(":id"), u.id}, {QStringLiteral(":code"), code}, {QStringLiteral(":older"), older}})
                 .toInt() > 0;
    }
    if (ok) {
        Outcome o = Outcome::success();
        o.value = u.id; // the verified operator, as stored
        return o;
    }
    return Outcome::refuse(id == kAdmin ? QStringLiteral("超级管理员密码不正确，请重新输入!")
                                        : QStringLiteral("员工密码不正确或者没有足够的权限，请重新输入!"),
                           QStringLiteral("fedtUserID"));
}

} // namespace login
