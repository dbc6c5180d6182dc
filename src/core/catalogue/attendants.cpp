/*
 * Reads and writes attendant rows in fwyxx, turning front-desk input into refusals, inserts,
 * updates and deletes, with each change logged through the context's operation log. find loads one
 * row by number into an Attendant, and add uses it to reject a number that is already taken.
 * values maps the six editable fields to the named parameters that the insert and the update
 * share. Only remove wraps its statement and log row in a Transaction, so a failure there is
 * logged separately and comes back as an error refusal.
 */
#include "catalogue/attendants.h"

#include "app/appcontext.h"

namespace attendants {
namespace {
// This leaves out ID and zt, which list returns; find fills its Attendant only from these columns.
const QString kSelectOne = QStringLiteral("select fwbh,fwy,xb,fwyjb,zjhm,BZ,gzcs from fwyxx where fwbh=:fwbh");

bool blank(const QString &s) {
    return s.trimmed().isEmpty();
}

// gzcs is not in the map, so neither add nor modify ever writes the busy count.
Params values(const Attendant &a) {
    return {{QStringLiteral(":fwbh"), a.fwbh},   {QStringLiteral(":fwy"), a.fwy},   {QStringLiteral(":xb"), a.xb},
            {QStringLiteral(":fwyjb"), a.fwyjb}, {QStringLiteral(":zjhm"), a.zjhm}, {QStringLiteral(":BZ"), a.bz}};
}
} // namespace

RowSet list(Database &db) {
    return db.query(QStringLiteral("select ID,fwbh,fwy,xb,fwyjb,zjhm,BZ,gzcs,zt from fwyxx order by ID"));
}

std::optional<Attendant> find(Database &db, const QString &fwbh) {
    const RowSet r = db.query(kSelectOne, {{QStringLiteral(":fwbh"), fwbh}});
    if (r.isEmpty())
        return std::nullopt;
    Attendant a;
    a.fwbh = r.value(0, QStringLiteral("fwbh")).toString();
    a.fwy = r.value(0, QStringLiteral("fwy")).toString();
    a.xb = r.value(0, QStringLiteral("xb")).toString();
    a.fwyjb = r.value(0, QStringLiteral("fwyjb")).toString();
    a.zjhm = r.value(0, QStringLiteral("zjhm")).toString();
    a.bz = r.value(0, QStringLiteral("BZ")).toString();
    a.gzcs = r.value(0, QStringLiteral("gzcs")).toInt();
    return a;
}

// Any positive count reads as busy; zero or a negative count reads as idle.
QString stateText(int gzcs) {
    return gzcs > 0 ? QStringLiteral("正忙") : QStringLiteral("空闲");
}

bool numberMatches(const QString &fwbh, const QString &typed) {
    return fwbh.startsWith(typed, Qt::CaseInsensitive);
}

// The checks run in order (blank number, number taken, blank name) and the first failure stops the
// rest. Blank means empty after trimming, so a number of only spaces is refused.
Outcome add(AppContext &ctx, const Attendant &a) {
    if (blank(a.fwbh))
        return Outcome::refuse(QStringLiteral("请输入服务员编号!"), QStringLiteral("fedtID"));
    if (find(ctx.database(), a.fwbh))
        return Outcome::refuse(QStringLiteral("您输入的服务员编号已被使用,请输入别的编号!"), QStringLiteral("fedtID"));
    if (blank(a.fwy))
        return Outcome::refuse(QStringLiteral("请输入服务员姓名!"), QStringLiteral("fedtXM"));
    ctx.database().exec(QStringLiteral("Insert Into fwyxx(fwbh,fwy,xb,fwyjb,zjhm,BZ) "
                                       "Values(:fwbh,:fwy,:xb,:fwyjb,:zjhm,:BZ)"),
                        values(a));
    ctx.WriteOpLog(kPurview, oplog::kSuccess, QStringLiteral("增加服务员成功.服务员编号:[%1]").arg(a.fwbh));
    return Outcome::success(QStringLiteral("增加服务员成功!"));
}

// fwbh only selects the row; the number itself is never changed here.
Outcome modify(AppContext &ctx, const Attendant &a) {
    if (blank(a.fwy))
        return Outcome::refuse(QStringLiteral("请输入服务员姓名!"), QStringLiteral("fedtXM"));
    ctx.database().exec(
        QStringLiteral("Update fwyxx set fwy=:fwy,xb=:xb,fwyjb=:fwyjb,zjhm=:zjhm,BZ=:BZ where fwbh=:fwbh"), values(a));
    ctx.WriteOpLog(kPurview, oplog::kSuccess, QStringLiteral("修改服务员成功.服务员工号:[%1]").arg(a.fwbh));
    return Outcome::success(QStringLiteral("修改服务员信息完成!"));
}

Outcome remove(AppContext &ctx, const QString &fwbh, const QString &name) {
    Database &db = ctx.database();
    // A transaction the caller has open is joined, never committed on its behalf.
    try {
        Transaction tx(db);
        db.exec(QStringLiteral("Delete from fwyxx where fwbh=:fwbh"), {{QStringLiteral(":fwbh"), fwbh}});
        ctx.WriteOpLog(kPurview, oplog::kSuccess, QStringLiteral("删除服务员成功.服务员姓名:[%1]").arg(name));
        tx.commit();
    } catch (const DbError &) {
        // This runs after tx has left scope uncommitted, so the failure row is written outside
        // that transaction.
        ctx.WriteOpLog(kPurview, oplog::kFailure, QStringLiteral("删除服务员失败.服务员姓名:[%1]").arg(name));
        return Outcome::refuse(QStringLiteral("删除服务员出错!"), {}, Prompts::Icon::Error);
    }
    return Outcome::success();
}

} // namespace attendants
