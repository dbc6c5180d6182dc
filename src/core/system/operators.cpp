/*
 * Manages operators in Users and their permission rows in UserPurviews: listing, lookup, adding,
 * changing, deleting and rewriting granted codes. Every write first runs its checks and returns a
 * refusal, often naming the box to focus. It then writes inside a Transaction and calls WriteOpLog
 * before commit, so the change and its log row are committed together. Delete and permission saves
 * repeat their checks inside the SQL itself and read db.changes() afterwards. That catches an
 * operator, bill or login that another workstation changed between the check and the write.
 */
#include "system/operators.h"

#include "app/appcontext.h"
#include "app/database.h"
#include "app/navigation.h"
#include "app/passwords.h"
#include "system/handover.h"

#include <algorithm>

namespace operators {
namespace {
// Every read uses this shared column list, so the password column is never selected.
const QString kFields = QStringLiteral("UserID,UserName,UserTele,UserType,UserBZ");

// Whitespace counts as empty, so an id or name of "  " is refused like "".
bool blank(const QString &s) {
    return s.trimmed().isEmpty();
}

// Case-insensitive, so "ADMIN" and "Admin" are both treated as the super administrator by add,
// modify, remove and savePermissions.
bool isAdmin(const QString &id) {
    return id.compare(kAdmin, Qt::CaseInsensitive) == 0;
}

// An exact UserID match. add uses it before the insert and again after a constraint error to
// choose its refusal; savePermissions uses it as its final existence check.
bool exists(Database &db, const QString &id) {
    return db.scalar(QStringLiteral("select count(*) from Users where UserID=:id"), {{QStringLiteral(":id"), id}})
               .toInt() > 0;
}

// Any ConsumeMaster row of this operator with JZBZ=0 (not yet settled) blocks deletion.
bool hasOpenBills(Database &db, const QString &id) {
    return db.scalar(QStringLiteral("select count(*) from ConsumeMaster where UserID=:id and JZBZ=0"),
                     {{QStringLiteral(":id"), id}})
               .toInt() > 0;
}

// Used both by the check before the question and after the guarded delete matched no row, so both
// paths show the same text.
QString openBillsRefusal(const QString &name) {
    return QStringLiteral("操作员<%1>开的账单还没有结账,不能删除该操作员!").arg(name);
}

// His takings would never be counted: a handover counts only the bills of its own operator.
const QString kNotHandedOver = QStringLiteral("该操作员还有未交班的账单，不能删除!");
const QString kLoggedIn = QStringLiteral("不能删除当前登录的操作员!");
const QString kAdminNoChange = QStringLiteral("超级管理员不能修改!");
const QString kAdminNoDelete = QStringLiteral("超级管理员不能被删除!");
const QString kAdminNoPermissions = QStringLiteral("超级管理员拥有最高权限，不用再设置权限.");
const QString kTaken = QStringLiteral("您输入的工号已被使用,请输入别的工号!");
const QString kMismatch = QStringLiteral("请确认操作员密码是否正确?");
const QString kNoName = QStringLiteral("请输入操作员姓名!");
const QString kGone = QStringLiteral("该操作员已不存在!");

// Placeholders ":c0,:c1,..." for an "in (...)" list, each bound to one code.
QString inList(const QList<int> &codes, Params &params) {
    // Appends to the caller's params, so bindings already there (":id") are kept. For codes {1001,
    // 2030} it returns ":c0,:c1" and binds :c0=1001, :c1=2030. An empty list would give "in ()",
    // which is why savePermissions skips the delete when nothing was shown.
    QStringList names;
    for (int i = 0; i < codes.size(); ++i) {
        const QString n = QStringLiteral(":c%1").arg(i);
        names << n;
        params.push_back({n, codes[i]});
    }
    return names.join(QLatin1Char(','));
}
} // namespace

RowSet list(Database &db) {
    // rowid keeps the order in which operators were inserted.
    return db.query(QStringLiteral("select %1 from Users order by rowid").arg(kFields));
}

RowSet listForPermissions(Database &db) {
    return db.query(QStringLiteral("select %1 from Users where UserID<>:admin order by rowid").arg(kFields),
                    {{QStringLiteral(":admin"), kAdmin}});
}

// Only the first row is read; no matching row gives nullopt.
std::optional<Operator> find(Database &db, const QString &id) {
    const RowSet r =
        db.query(QStringLiteral("select %1 from Users where UserID=:id").arg(kFields), {{QStringLiteral(":id"), id}});
    if (r.isEmpty())
        return std::nullopt;
    Operator op;
    op.id = r.value(0, QStringLiteral("UserID")).toString();
    op.name = r.value(0, QStringLiteral("UserName")).toString();
    // A stored type that is not a number reads as 0, an ordinary operator.
    op.type = r.value(0, QStringLiteral("UserType")).toInt();
    op.tele = r.value(0, QStringLiteral("UserTele")).toString();
    op.bz = r.value(0, QStringLiteral("UserBZ")).toString();
    return op;
}

QString typeText(int type) {
    // Every value except 1 is shown as 操作员, e.g. 0 or 2.
    return type == 1 ? QStringLiteral("管理员") : QStringLiteral("操作员");
}

QString unchangedMarker() {
    // Control characters cannot be typed into the box; masked, it shows as eight dots.
    return QStringLiteral("\x01\x02\x03\x04\x05\x06\x07\x08");
}

// Checks run in the order the header lists, and each stops at the first failure. The type is
// stored as 1 only for exactly 1, otherwise as 0. Only a hash of the password is stored.
Outcome add(AppContext &ctx, const Operator &op, const QString &password, const QString &confirmation) {
    Database &db = ctx.database();
    if (blank(op.id))
        return Outcome::refuse(QStringLiteral("请输入操作员工号!"), QStringLiteral("fedtID"));
    if (exists(db, op.id))
        return Outcome::refuse(kTaken, QStringLiteral("fedtID"));
    if (blank(op.name))
        return Outcome::refuse(kNoName, QStringLiteral("fedtXM"));
    // A new operator has no stored password to keep, so the unchanged marker is refused here just
    // like a mismatch.
    if (password != confirmation || password == unchangedMarker())
        return Outcome::refuse(kMismatch, QStringLiteral("fedtMM"));
    try {
        Transaction tx(db);
        db.exec(QStringLiteral("Insert Into Users(UserID,UserName,UserType,UserPwd,UserTele,UserBZ) "
                               "Values(:UserID,:UserName,:UserType,:UserPwd,:UserTele,:UserBZ)"),
                {{QStringLiteral(":UserID"), op.id},
                 {QStringLiteral(":UserName"), op.name},
                 {QStringLiteral(":UserType"), op.type == 1 ? 1 : 0},
                 {QStringLiteral(":UserPwd"), passwords::hash(password)},
                 {QStringLiteral(":UserTele"), op.tele},
                 {QStringLiteral(":UserBZ"), op.bz}});
        // The log row is written inside the transaction before commit; if the log write throws,
        // the insert is not committed either.
        ctx.WriteOpLog(kPurview, oplog::kSuccess, QStringLiteral("增加操作员成功.操作员工号:[%1]").arg(op.id));
        tx.commit();
    } catch (const DbError &e) {
        // The key is the guard: another workstation may have taken the id since the check.
        if (e.kind() == DbError::Kind::Constraint && exists(db, op.id))
            return Outcome::refuse(kTaken, QStringLiteral("fedtID"));
        // Any other error, including a constraint failure when the id still does not exist,
        // propagates to the caller.
        throw;
    }
    return Outcome::success(QStringLiteral("增加操作员成功!"));
}

// Admin is refused before any other check and without a focus box; there is no id-blank check,
// because the row is found by id.
Outcome modify(AppContext &ctx, const Operator &op, const QString &password, const QString &confirmation) {
    Database &db = ctx.database();
    if (isAdmin(op.id))
        return Outcome::refuse(kAdminNoChange);
    if (blank(op.name))
        return Outcome::refuse(kNoName, QStringLiteral("fedtXM"));
    if (password != confirmation)
        return Outcome::refuse(kMismatch, QStringLiteral("fedtMM"));
    // Given the equality checked above, the password is kept only when both boxes still hold the
    // marker.
    const bool keepPassword = password == unchangedMarker();
    Params params{{QStringLiteral(":UserName"), op.name}, {QStringLiteral(":UserType"), op.type == 1 ? 1 : 0},
                  {QStringLiteral(":UserTele"), op.tele}, {QStringLiteral(":UserBZ"), op.bz},
                  {QStringLiteral(":UserID"), op.id},     {QStringLiteral(":admin"), kAdmin}};
    // :UserPwd is bound only when the SQL below includes the UserPwd assignment through %1.
    if (!keepPassword)
        params.push_back({QStringLiteral(":UserPwd"), passwords::hash(password)});
    Transaction tx(db);
    // UserID<>:admin repeats the admin exclusion inside the statement itself.
    db.exec(QStringLiteral("Update Users set UserName=:UserName,UserType=:UserType,%1UserTele=:UserTele,"
                           "UserBZ=:UserBZ where UserID=:UserID and UserID<>:admin")
                .arg(keepPassword ? QString() : QStringLiteral("UserPwd=:UserPwd,")),
            params);
    if (db.changes() != 1)
        return Outcome::refuse(kGone); // deleted meanwhile; the transaction rolls back
    ctx.WriteOpLog(kPurview, oplog::kSuccess, QStringLiteral("修改操作员成功.操作员工号:[%1]").arg(op.id));
    tx.commit();
    return Outcome::success(QStringLiteral("修改操作员信息完成!"));
}

QString deleteQuestion(const QString &name) {
    return QStringLiteral("删除用户将会删除该用户所关连的所有项!\n是否删除操作员<%1>?").arg(name);
}

// Checks before the question, in order: admin, the logged-in operator (both case-insensitive),
// open bills, then settled bills not yet handed over. Declining the question writes nothing.
Outcome remove(AppContext &ctx, const QString &id, const QString &name, const Confirm &confirm) {
    Database &db = ctx.database();
    if (isAdmin(id))
        return Outcome::refuse(kAdminNoDelete, {}, Prompts::Icon::Error);
    if (id.compare(ctx.operatorId, Qt::CaseInsensitive) == 0)
        return Outcome::refuse(kLoggedIn, {}, Prompts::Icon::Error);
    if (hasOpenBills(db, id))
        return Outcome::refuse(openBillsRefusal(name), {}, Prompts::Icon::Error);
    if (handover::hasPendingBills(db, id))
        return Outcome::refuse(kNotHandedOver, {}, Prompts::Icon::Error);
    if (!confirm(deleteQuestion(name)))
        return Outcome::declined();
    // Built before the transaction so that the catch can log it.
    const QString failed = QStringLiteral("删除操作员失败.操作员姓名:[%1]").arg(name);
    try {
        // The statement below binds the same id under three names (:id, :id2, :id3), one for each
        // place it appears. The last name is handed to handover::pendingBills, which builds its
        // exists clause around it.
        Transaction tx(db);
        // The checks again, in the delete itself: a bill opened or settled, or a login from
        // another workstation since the question wins.
        db.exec(QStringLiteral("Delete from Users where UserID=:id and UserID<>:admin and UserID<>:me "
                               "and not exists (select 1 from ConsumeMaster where UserID=:id2 and JZBZ=0) and not ") +
                    handover::pendingBills(QStringLiteral(":id3")),
                {{QStringLiteral(":id"), id},
                 {QStringLiteral(":admin"), kAdmin},
                 {QStringLiteral(":me"), ctx.operatorId},
                 {QStringLiteral(":id2"), id},
                 {QStringLiteral(":id3"), id}});
        // No row deleted: the reason is read inside the transaction, before the rollback, in the
        // same order as the first checks. Open bills come first, then pending handover; otherwise
        // the operator is treated as gone.
        if (db.changes() != 1) {
            const bool open = hasOpenBills(db, id);
            const bool pending = handover::hasPendingBills(db, id);
            tx.rollback();
            if (open)
                return Outcome::refuse(openBillsRefusal(name), {}, Prompts::Icon::Error);
            if (pending)
                return Outcome::refuse(kNotHandedOver, {}, Prompts::Icon::Error);
            return Outcome::refuse(kGone, {}, Prompts::Icon::Error);
        }
        // Permission rows are removed only once the Users row was actually deleted, and in the
        // same transaction.
        db.exec(QStringLiteral("Delete from UserPurviews where UserID=:id"), {{QStringLiteral(":id"), id}});
        ctx.WriteOpLog(kPurview, oplog::kSuccess, QStringLiteral("删除操作员成功.操作员姓名:[%1]").arg(name));
        tx.commit();
    } catch (const DbError &e) {
        // Any other error is logged as a failure after the try block has ended, outside the
        // transaction, so the failure row is not undone with the delete.
        if (e.kind() == DbError::Kind::Busy)
            throw; // the one error path tells the operator to try again
        ctx.WriteOpLog(kPurview, oplog::kFailure, failed);
        return Outcome::refuse(QStringLiteral("删除操作员出错!"), {}, Prompts::Icon::Error);
    }
    return Outcome::success();
}

// Keeps the order and captions of navigation::frontDeskCodes().
QVector<Permission> frontPermissions() {
    QVector<Permission> out;
    for (const auto &c : navigation::frontDeskCodes())
        out.push_back({c.code, c.caption});
    return out;
}

QVector<Permission> backPermissions(bool cardPasswords) {
    // The fixed order of the back list; a back-office tile whose code is not listed here is never
    // offered.
    static const int order[] = {2001, 2002, 2003, 2004, 2005, 2007, 2008, 2009, 2010, 2011, 2012, 2013, 2014, 2015,
                                2016, 2017, 2018, 2019, 2020, 2021, 2022, 2023, 2040, 2024, 2025, 2026, 2027, 2028,
                                2029, 2030, 2031, 2032, 2034, 2035, 2041, 2042, 2036, 2037, 2038, 2043, 2044, 2039};
    QVector<Permission> out;
    const auto &tiles = navigation::backOfficeTiles();
    for (int code : order) {
        // These are the two card-password codes, left out while card passwords are off.
        if (!cardPasswords && (code == 2004 || code == 2009))
            continue;
        // The caption is taken from the back-office tile with the same code.
        const auto it = std::find_if(tiles.begin(), tiles.end(), [code](const auto &t) { return t.code == code; });
        out.push_back({code, it->caption});
    }
    return out;
}

int effectiveCode(int code) {
    // Maps 4060 to 2030, so a stored old backup right and the new one count as the same code;
    // every other code is returned unchanged.
    return code == kOldBackupCode ? kBackupCode : code;
}

Granted granted(Database &db, const QString &id) {
    Granted g;
    const RowSet r =
        db.query(QStringLiteral("select PurviewID,QHTBZ from UserPurviews where UserID=:id order by QHTBZ,PurviewID"),
                 {{QStringLiteral(":id"), id}});
    for (const auto &row : r.rows) {
        // After mapping, a stored 4060 and a stored 2030 fall on the same set entry.
        const int code = effectiveCode(row[0].toInt());
        const int side = row[1].toInt();
        // Rows whose QHTBZ is neither 1 nor 2 are ignored.
        if (side == 1)
            g.front.insert(code);
        else if (side == 2)
            g.back.insert(code);
    }
    return g;
}

Outcome savePermissions(AppContext &ctx, const QString &id, const QString &name, const QList<int> &shownFront,
                        const QList<int> &shownBack, const QList<int> &tickedFront, const QList<int> &tickedBack,
                        const Confirm &confirm) {
    Database &db = ctx.database();
    // Only an empty id is refused here; an id naming no operator is caught later by the insert and
    // the exists check.
    if (id.isEmpty())
        return Outcome::refuse(QStringLiteral("没有要授权的操作员!"), QStringLiteral("DBGridEh1"));
    if (isAdmin(id))
        return Outcome::refuse(kAdminNoPermissions, {}, Prompts::Icon::Error);
    if (!confirm(QStringLiteral("确认要给操作员<%1>授权吗?").arg(name)))
        return Outcome::declined();

    // The rows the window showed: its codes, and the older backup code where backup is shown.
    QList<int> shown = shownFront + shownBack;
    // Adding 4060 here makes unticking backup delete a stored 4060 row as well. If back shows
    // 2030, the delete covers both 2030 and 4060, and a tick writes 2030 only.
    if (shown.contains(kBackupCode))
        shown << kOldBackupCode;
    const QString failed = QStringLiteral("权限修改失败,操作员工号:<%1>").arg(ctx.operatorId);
    try {
        Transaction tx(db);
        if (!shown.isEmpty()) {
            Params params{{QStringLiteral(":id"), id}};
            // The :cN placeholders follow :id in the same params.
            const QString codes = inList(shown, params);
            db.exec(QStringLiteral("Delete from UserPurviews where UserID=:id and PurviewID in (%1)").arg(codes),
                    params);
        }
        // Each row only while the operator exists: one deleted meanwhile gets no orphan rows.
        const QString insert = QStringLiteral("Insert Into UserPurviews(UserID,PurviewID,QHTBZ) "
                                              "select UserID,:PurviewID,:QHTBZ from Users where UserID=:UserID");
        // Inserts one row per ticked code, last to first, and returns false at the first insert
        // that wrote no row, which means the Users row is gone.
        auto put = [&](const QList<int> &ticked, int side) {
            for (auto it = ticked.crbegin(); it != ticked.crend(); ++it) {
                db.exec(insert, {{QStringLiteral(":PurviewID"), *it},
                                 {QStringLiteral(":QHTBZ"), side},
                                 {QStringLiteral(":UserID"), id}});
                if (db.changes() != 1)
                    return false;
            }
            return true;
        };
        // The conditions short-circuit, so the back list is not written once the front list fails.
        // With nothing ticked, put() runs no query, so exists() is then the only check that the
        // operator is still there.
        if (!put(tickedFront, 1) || !put(tickedBack, 2) || !exists(db, id)) {
            tx.rollback();
            return Outcome::refuse(kGone);
        }
        // The log names the operator who made the change (ctx.operatorId), not the one whose
        // rights changed.
        ctx.WriteOpLog(kPermissionsPurview, oplog::kSuccess,
                       QStringLiteral("权限修改成功,操作员工号:<%1>").arg(ctx.operatorId));
        tx.commit();
    } catch (const DbError &e) {
        // Busy is passed up as in remove; other errors are logged as a failure outside the
        // transaction and refused.
        if (e.kind() == DbError::Kind::Busy)
            throw;
        ctx.WriteOpLog(kPermissionsPurview, oplog::kFailure, failed);
        return Outcome::refuse(QStringLiteral("用户授权操作失败!"));
    }
    return Outcome::success(QStringLiteral("用户授权操作成功,新权限将在下次登录时生效!"));
}

} // namespace operators
