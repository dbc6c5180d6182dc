/*
 * Maintains the card types in RebateInfo and the points parameters in SysParameters. A key below 0
 * means a new type, so save sends it to add; any other key goes to modify. Both check the name
 * first, then repeat that check inside the INSERT or UPDATE and accept only one changed row.
 * remove refuses while any card uses the type and repeats that test in the DELETE. Each successful
 * write logs inside its transaction and then commits. savePointsRules writes three parameters as
 * hundredths, then reloads ctx.settings from the database. pointsFor turns an amount into points.
 */
#include "members/cardtypes.h"

#include "app/appcontext.h"
#include "app/errorlog.h"
#include "app/settings.h"

#include <QStringList>

namespace cardtypes {
namespace {
const QString kName = QStringLiteral(":TypeName");

// The check is an exact name match; a type whose name differs only in surrounding spaces is a
// separate name.
bool nameTaken(Database &db, const QString &name) {
    return !db.query(QStringLiteral("select CardType from RebateInfo where TypeName=:TypeName"), {{kName, name}})
                .isEmpty();
}

Params values(const CardType &t) {
    return {{kName, t.name},
            {QStringLiteral(":TypeBZ"), t.remark},
            {QStringLiteral(":FeeTotal"), t.days},
            {QStringLiteral(":Rebate"), t.rebate}};
}

Outcome add(AppContext &ctx, const CardType &t) {
    Database &db = ctx.database();
    if (nameTaken(db, t.name))
        return Outcome::refuse(QStringLiteral("您输入的卡类型已经存在,请重新输入!"), QStringLiteral("fedtXM"),
                               Prompts::Icon::Question);
    Transaction tx(db);
    // The name is tested again in the write, so two desks cannot both add it.
    db.exec(QStringLiteral("Insert Into RebateInfo(TypeName,TypeBZ,FeeTotal,Rebate) "
                           "select :TypeName,:TypeBZ,cast(:FeeTotal as integer),cast(:Rebate as integer) "
                           "where not exists (select 1 from RebateInfo where TypeName=:TypeName)"),
            values(t));
    // The pre-check passed but the guarded insert added nothing, so another workstation inserted
    // this name in between. The same refusal is returned, and nothing is committed.
    if (db.changes() != 1)
        return Outcome::refuse(QStringLiteral("您输入的卡类型已经存在,请重新输入!"), QStringLiteral("fedtXM"),
                               Prompts::Icon::Question);
    ctx.WriteOpLog(kPurviewEdit, oplog::kSuccess,
                   QStringLiteral("新增卡类型成功.卡类型名[%1],卡折扣[%2]").arg(t.name).arg(t.rebate));
    tx.commit();
    return Outcome::success(QStringLiteral("增加卡类型成功!"));
}

Outcome modify(AppContext &ctx, const CardType &t, const QString &loadedName) {
    Database &db = ctx.database();
    // A name kept as loaded is not tested again, as the operator expects of an unchanged field.
    const bool renamed = t.name != loadedName;
    if (renamed && nameTaken(db, t.name))
        return Outcome::refuse(QStringLiteral("该卡类型已存在，请重新输入!"), QStringLiteral("fedtXM"));
    Transaction tx(db);
    Params p = values(t);
    p.emplace_back(QStringLiteral(":cid"), t.key);
    QString sql =
        QStringLiteral("Update RebateInfo set TypeName=:TypeName,TypeBZ=:TypeBZ,FeeTotal=:FeeTotal,Rebate=:Rebate "
                       "where CardType=:cid");
    // The duplicate test skips this type's own row, so renaming a type to its current name with
    // different letters elsewhere is not refused as taken by itself.
    if (renamed)
        sql += QStringLiteral(" and not exists (select 1 from RebateInfo where TypeName=:TypeName and CardType<>:cid)");
    db.exec(sql, p);
    // A failed update is explained by looking the key up again. If the key is gone, the type was
    // deleted; otherwise the guarded rename lost to a name taken meanwhile.
    if (db.changes() != 1) {
        if (!find(db, t.key))
            return Outcome::refuse(goneMessage(), QStringLiteral("fedtXM"));
        return Outcome::refuse(QStringLiteral("该卡类型已存在，请重新输入!"), QStringLiteral("fedtXM"));
    }
    ctx.WriteOpLog(kPurviewEdit, oplog::kSuccess,
                   QStringLiteral("修改卡类型成功.卡类型名[%1],卡折扣[%2]").arg(t.name).arg(t.rebate));
    tx.commit();
    return Outcome::success(QStringLiteral("修改卡类型成功!"));
}

// This is the most card numbers named in the refusal of remove. With 7 cards of the type, the
// first five by number are listed, followed by "等".
constexpr int kCardsNamed = 5;

} // namespace

QString goneMessage() {
    return QStringLiteral("该卡类型已被删除,请重新选择!");
}

RowSet list(Database &db) {
    return db.query(
        QStringLiteral("select CardType,TypeName,Rebate,FeeTotal,TypeBZ from RebateInfo order by CardType"));
}

std::optional<CardType> find(Database &db, qint64 key) {
    const RowSet r =
        db.query(QStringLiteral("select CardType,TypeName,Rebate,FeeTotal,TypeBZ from RebateInfo where CardType=:key"),
                 {{QStringLiteral(":key"), key}});
    if (r.isEmpty())
        return std::nullopt;
    CardType t;
    t.key = r.value(0, QStringLiteral("CardType")).toLongLong();
    t.name = r.value(0, QStringLiteral("TypeName")).toString();
    t.rebate = r.value(0, QStringLiteral("Rebate")).toInt();
    t.days = r.value(0, QStringLiteral("FeeTotal")).toInt();
    t.remark = r.value(0, QStringLiteral("TypeBZ")).toString();
    return t;
}

QVector<Choice> choices(Database &db) {
    QVector<Choice> out;
    const RowSet r = db.query(QStringLiteral("select CardType,TypeName from RebateInfo order by CardType"));
    for (int i = 0; i < r.size(); ++i)
        out.push_back(
            {r.value(i, QStringLiteral("CardType")).toLongLong(), r.value(i, QStringLiteral("TypeName")).toString()});
    return out;
}

// -1 from an empty type choice and a key deleted since the list was loaded both get the same gone
// refusal, focused where the caller asks.
Outcome require(Database &db, qint64 key, const QString &focusOn) {
    if (key < 0 || !find(db, key))
        return Outcome::refuse(goneMessage(), focusOn);
    return Outcome::success();
}

Outcome save(AppContext &ctx, const CardType &t, const QString &loadedName) {
    if (t.name.isEmpty())
        return Outcome::refuse(QStringLiteral("请输入卡类型名!"), QStringLiteral("fedtXM"));
    // The empty name is refused before either path, so add and modify never see it.
    return t.key < 0 ? add(ctx, t) : modify(ctx, t, loadedName);
}

Outcome remove(AppContext &ctx, qint64 key) {
    Database &db = ctx.database();
    const auto type = find(db, key);
    if (!type)
        return Outcome::refuse(goneMessage());
    const Params byKey{{QStringLiteral(":key"), key}};
    const qint64 used =
        db.scalar(QStringLiteral("select count(*) from CardInfo where CardType=:key"), byKey).toLongLong();
    if (used > 0) {
        QStringList numbers;
        Statement st = db.prepare(QStringLiteral("select CardID from CardInfo where CardType=:key order by CardID"));
        st.bind(QStringLiteral(":key"), key);
        // The count and this list are separate reads. The suffix compares the count with the
        // numbers actually collected.
        while (numbers.size() < kCardsNamed && st.next())
            numbers << st.value(0).toString();
        const QString listed =
            numbers.join(QLatin1Char(',')) + (used > numbers.size() ? QStringLiteral("等") : QString());
        return Outcome::refuse(
            QStringLiteral("卡类型<%1>还有%2张会员卡在使用(卡号:%3),不能删除!").arg(type->name).arg(used).arg(listed));
    }
    Transaction tx(db);
    // The cards are looked at again in the delete: a card issued meanwhile keeps its type.
    db.exec(QStringLiteral("delete from RebateInfo where CardType=:key and not exists "
                           "(select 1 from CardInfo where CardType=:key)"),
            byKey);
    // A failed delete is explained by looking again. If the type still exists, a card was issued
    // with it in between; otherwise another workstation deleted it.
    if (db.changes() != 1)
        return Outcome::refuse(find(db, key) ? QStringLiteral("卡类型<%1>已有会员卡在使用,不能删除!").arg(type->name)
                                             : goneMessage());
    ctx.WriteOpLog(kPurviewDelete, oplog::kSuccess, QStringLiteral("删除卡类型成功.卡类型名[%1]").arg(type->name));
    tx.commit();
    return Outcome::success();
}

PointsRules loadPointsRules(Database &db) {
    return settings::readPointsParameters(db);
}

Outcome savePointsRules(AppContext &ctx, const PointsRules &rules) {
    Database &db = ctx.database();
    // Every value is stored as hundredths text. A valveScore of 50 is written as "5000", and a
    // baseScore of 10.00 as its fen(), 1000.
    const std::pair<QString, qint64> rows[] = {{QStringLiteral("BaseScore"), rules.baseScore.fen()},
                                               {QStringLiteral("ScorePrice"), rules.scorePrice.fen()},
                                               {QStringLiteral("ValveScore"), qint64(rules.valveScore) * 100}};
    try {
        // Joins a transaction the caller has open; commits only its own.
        Transaction tx(db);
        // Each name is updated when its row exists and inserted otherwise, so a first save creates
        // the three rows.
        for (const auto &[name, hundredths] : rows) {
            const Params p{{QStringLiteral(":pName"), name}, {QStringLiteral(":pValue"), QString::number(hundredths)}};
            const bool exists = !db.query(QStringLiteral("select PName from SysParameters where PName=:pName"),
                                          {{QStringLiteral(":pName"), name}})
                                     .isEmpty();
            if (exists)
                db.exec(QStringLiteral("Update SysParameters set PValue=:pValue where PName=:pName"), p);
            else
                db.exec(QStringLiteral("Insert Into SysParameters(PName,PValue) Values(:pName,:pValue)"), p);
        }
        ctx.WriteOpLog(kPurviewPoints, oplog::kSuccess, QStringLiteral("修改积分规则成功"));
        tx.commit();
    } catch (const DbError &e) {
        // On failure ctx.settings is not reloaded, so the checkout keeps the rules it already had.
        // A failure of the failure log itself goes only to the error log.
        errorlog::write(QStringLiteral("修改积分规则"), e);
        try {
            ctx.WriteOpLog(kPurviewPoints, oplog::kFailure, QStringLiteral("修改积分规则失败"));
        } catch (const DbError &again) {
            errorlog::write(QStringLiteral("修改积分规则 (写操作日志)"), again);
        }
        return Outcome::refuse(QStringLiteral("修改积分规则失败!"), QStringLiteral("fedtBaseScore"),
                               Prompts::Icon::Error);
    }
    // Only what was committed is loaded into the settings the checkout reads.
    ctx.settings = settings::LoadSysSettings(db, ctx.appDir);
    return Outcome::success(QStringLiteral("修改积分规则成功!"));
}

qint64 pointsFor(Money amount, Money baseScore) {
    if (baseScore.fen() <= 0)
        return 0;
    // A base of zero or below yields 0 points, which avoids the division. An amount of 120.00 on a
    // base of 10.00 gives 12000 / 1000 = 12 points.
    return Money::divHalfEven(amount.fen(), baseScore.fen());
}

} // namespace cardtypes
