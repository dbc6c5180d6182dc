// Prepared SMS texts with their titles.
#include "sms/smstemplates.h"

namespace smstemplates {
namespace {
// list and find share this table and these columns, and each appends order by ID, so rows come in
// the order they were added.
const QString kSelect = QStringLiteral("select ID,dxfl,dxrl from yddxb");

// The checks of both saves, in the order the boxes stand.
Outcome check(const QString &title, const QString &text) {
    // Title and text are both judged after trimming, so a box holding only spaces is refused. The
    // title alone is stored trimmed.
    if (title.trimmed().isEmpty())
        return Outcome::refuse(QStringLiteral("请输入短信标题!"), QStringLiteral("edtdxfl"));
    if (text.trimmed().isEmpty())
        return Outcome::refuse(QStringLiteral("请输入短信内容!"), QStringLiteral("memodxrl"));
    return Outcome::success();
}
} // namespace

RowSet list(Database &db) {
    return db.query(kSelect + QStringLiteral(" order by ID"));
}

RowSet find(Database &db, const QString &titlePart) {
    SqlFilter f = likeFilter(QStringLiteral("dxfl"), QStringLiteral(":title"), titlePart);
    // Anywhere in the title, not only at its start.
    for (auto &p : f.params)
        p.second = QStringLiteral("%") + p.second.toString();
    return db.query(kSelect + QStringLiteral(" where ") + f.sql + QStringLiteral(" order by ID"), f.params);
}

Outcome add(Database &db, const QString &title, const QString &text) {
    if (Outcome o = check(title, text); !o)
        return o;
    // The text is stored exactly as typed, surrounding spaces included.
    db.exec(QStringLiteral("Insert Into yddxb(dxfl,dxrl) Values(:dxfl,:dxrl)"),
            {{QStringLiteral(":dxfl"), title.trimmed()}, {QStringLiteral(":dxrl"), text}});
    return Outcome::success(QStringLiteral("增加短信完成!"));
}

Outcome change(Database &db, qint64 id, const QString &title, const QString &text) {
    if (Outcome o = check(title, text); !o)
        return o;
    db.exec(QStringLiteral("update yddxb set dxfl=:dxfl,dxrl=:dxrl where ID=:ID"),
            {{QStringLiteral(":dxfl"), title.trimmed()}, {QStringLiteral(":dxrl"), text}, {QStringLiteral(":ID"), id}});
    // Any count other than 1 means no row had that ID, for instance because another workstation
    // deleted it. The refusal then says the change was not saved.
    if (db.changes() != 1)
        return Outcome::refuse(QStringLiteral("该短信已被删除，修改未保存!"));
    return Outcome::success(QStringLiteral("修改短信完成!"));
}

QString removeQuestion() {
    return QStringLiteral("确认要删除选择的短信内容吗?");
}

Outcome remove(Database &db, qint64 id, const Confirm &confirm) {
    // Declining leaves the table untouched and returns a declined outcome rather than a refusal.
    if (!confirm(removeQuestion()))
        return Outcome::declined();
    // The change count is not checked, so deleting an ID that is already gone still reports
    // success.
    db.exec(QStringLiteral("delete from yddxb where ID=:ID"), {{QStringLiteral(":ID"), id}});
    return Outcome::success();
}

} // namespace smstemplates
