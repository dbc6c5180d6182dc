/*
 * Validates and applies add, modify and delete requests for the categories in ItemFL, returning an
 * Outcome for the tab to show. Each write trims the code, runs its checks, asks confirm, then
 * hands its statement to execOutcome along with the success and failure texts. A database error
 * during the checks becomes that operation's failure refusal instead of propagating.
 */
#include "catalogue/categories.h"

namespace categories {
namespace {

// Only add names this control, for the refusals about the code field.
const QString kCode = QStringLiteral("edtFLH");

// True when any row holds exactly this code; a DbError propagates to the caller's catch.
bool exists(Database &db, const QString &code) {
    return !db.query(QStringLiteral("select FLH from ItemFL where FLH=:FLH"), {{QStringLiteral(":FLH"), code}})
                .isEmpty();
}

} // namespace

RowSet load(Database &db) {
    return db.query(QStringLiteral("select FLH,FLM,FLLB from ItemFL order by rowid"));
}

// The name is trimmed like the code, and the service flag is stored as 1 or 0. For example, code "
// A1 " is checked and saved as "A1".
Outcome add(Database &db, Category category, const Confirm &confirm) {
    const QString code = category.code.trimmed();
    if (code.isEmpty())
        return Outcome::refuse(QStringLiteral("请填写分类编号!"), kCode);
    try {
        if (exists(db, code))
            return Outcome::refuse(QStringLiteral("该分类号已经存在!"), kCode);
    } catch (const DbError &) {
        return Outcome::refuse(QStringLiteral("增加分类失败!"));
    }
    if (!confirm(QStringLiteral("确认要增加分类吗?")))
        return Outcome::declined();
    return execOutcome(db, QStringLiteral("insert into ItemFL(FLH,FLM,FLLB) values(:FLH,:FLM,:FLLB)"),
                       {{QStringLiteral(":FLH"), code},
                        {QStringLiteral(":FLM"), category.name.trimmed()},
                        {QStringLiteral(":FLLB"), category.service ? 1 : 0}},
                       QStringLiteral("增加分类成功!"), QStringLiteral("增加分类失败!"));
}

Outcome modify(Database &db, Category category, const Confirm &confirm) {
    const QString code = category.code.trimmed();
    if (code.isEmpty())
        return Outcome::refuse(QStringLiteral("请选择要修改的分类编号!"));
    try {
        if (!exists(db, code))
            return Outcome::refuse(QStringLiteral("该分类号不存在!"));
    } catch (const DbError &) {
        return Outcome::refuse(QStringLiteral("修改分类信息失败!"));
    }
    if (!confirm(QStringLiteral("确认要修改该分类名吗?")))
        return Outcome::declined();
    return execOutcome(db, QStringLiteral("update ItemFL set FLM=:FLM,FLLB=:FLLB where FLH=:FLH"),
                       {{QStringLiteral(":FLM"), category.name.trimmed()},
                        {QStringLiteral(":FLLB"), category.service ? 1 : 0},
                        {QStringLiteral(":FLH"), code}},
                       QStringLiteral("修改分类信息成功!"), QStringLiteral("修改分类信息失败!"));
}

// The adding state is refused before the code is even looked at.
Outcome remove(Database &db, bool adding, const QString &rawCode, const Confirm &confirm) {
    const QString code = rawCode.trimmed();
    if (adding)
        return Outcome::refuse(QStringLiteral("正在增加分类，不可执行删除操作!"));
    if (code.isEmpty())
        return Outcome::refuse(QStringLiteral("请选择要删除的分类!"));
    // Here confirmation comes before the database checks, so a user may confirm and still be
    // refused.
    if (!confirm(QStringLiteral("确认要删除该分类吗?")))
        return Outcome::declined();
    try {
        if (!exists(db, code))
            return Outcome::refuse(QStringLiteral("该分类号不存在!"));
        // Even one ConsumeItemInfo row whose ItemFL equals this code blocks the delete.
        if (db.scalar(QStringLiteral("select count(*) as snum from ConsumeItemInfo where ItemFL=:FLH"),
                      {{QStringLiteral(":FLH"), code}})
                .toInt() > 0)
            return Outcome::refuse(QStringLiteral("该分类下已经设置了商品，不能删除!"));
    } catch (const DbError &) {
        return Outcome::refuse(QStringLiteral("分类删除失败!"));
    }
    return execOutcome(db, QStringLiteral("delete from ItemFL where FLH=:FLH"), {{QStringLiteral(":FLH"), code}},
                       QStringLiteral("分类删除成功!"), QStringLiteral("分类删除失败!"));
}

} // namespace categories
