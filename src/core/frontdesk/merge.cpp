#include "frontdesk/merge.h"

#include "app/appcontext.h"
#include "app/errorlog.h"

namespace merge {
namespace {

const QString kMainCombo = QStringLiteral("cmbZCZ");
const QString kNoMain = QStringLiteral("请选择一个主手牌!");
const QString kNo = QStringLiteral(":no");
const QString kMain = QStringLiteral(":m");
const QString kBill = QStringLiteral(":b");

bool sameCard(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A refusal inside the transaction: rolled back, shown as it is.
struct Refused {
    Outcome outcome;
};

} // namespace

QList<Entry> groupOf(Database &db, const QString &mainCard) {
    QList<Entry> out;
    if (mainCard.isEmpty())
        return out;
    Statement st = db.prepare(QStringLiteral(
        "select XFSPH,ConsumeTime,ConsumeMaster.KHConsumeSN as bill,case when "
        "ConsumeMaster.KHConsumeSN=SPXX.KHConsumeSN then 0 else 1 end as isMember from SPXX inner join ConsumeMaster "
        "on SPXX.KHConsumeSN=ConsumeMaster.JZDH where SP_State=1 and SP_No=:no and SPXX.KHConsumeSN<>'' and JZBZ=0 "
        "order by isMember,XFSPH"));
    st.bind(kNo, mainCard);
    while (st.next())
        out.append({st.text(QStringLiteral("XFSPH")), st.text(QStringLiteral("ConsumeTime")),
                    st.text(QStringLiteral("bill"))});
    return out;
}

Loaded load(Database &db, const QString &card, Mode mode) {
    Loaded r;
    r.main = card.trimmed();
    if (!r.main.isEmpty()) {
        // A card merged into another group opens on that group's main card.
        Statement st = db.prepare(QStringLiteral(
            "select XFSPH from ConsumeMaster where KHConsumeSN=(select JZDH from SPXX inner join ConsumeMaster on "
            "SPXX.KHConsumeSN=ConsumeMaster.KHConsumeSN where SP_No=:no and SPXX.KHConsumeSN<>'')"));
        st.bind(kNo, r.main);
        if (st.next())
            r.main = st.value(0).toString();
    }
    // Every consuming card whose bill is an open main bill.
    Statement st = db.prepare(QStringLiteral(
        "select SP_No,SP_SYSJ,SPXX.KHConsumeSN as bill from SPXX inner join ConsumeMaster on "
        "SPXX.KHConsumeSN=ConsumeMaster.KHConsumeSN where SP_State=1 and ConsumeMaster.JZDH=ConsumeMaster.KHConsumeSN "
        "and JZBZ=0 order by SP_No"));
    while (st.next()) {
        const Entry e{st.text(QStringLiteral("SP_No")), st.text(QStringLiteral("SP_SYSJ")),
                      st.text(QStringLiteral("bill"))};
        r.mainCards << e.card;
        if (sameCard(e.card, r.main))
            r.main = e.card;
        else if (mode == Mode::Merge)
            r.candidates << e;
    }
    r.group = groupOf(db, r.main);
    return r;
}

Outcome save(AppContext &ctx, Mode mode, const QString &mainCard, const QList<Entry> &group) {
    const bool merging = mode == Mode::Merge;
    if (mainCard.trimmed().isEmpty())
        return Outcome::refuse(kNoMain, kMainCombo);
    if (group.isEmpty())
        return Outcome::refuse(QStringLiteral("没有对应的手牌号!"));
    Database &db = ctx.database();
    const QString main = group.first().card;
    const QString m =
        db.scalar(QStringLiteral("select KHConsumeSN from SPXX where SP_No=:no"), {{kNo, main}}).toString().trimmed();
    const QString shown = group.first().bill;
    if (m.isEmpty() && shown.isEmpty())
        return Outcome::refuse(kNoMain, kMainCombo);
    // The main card settled or moved on since the window read it.
    if (!shown.isEmpty() && m != shown)
        return Outcome::refuse(kChanged.arg(main));
    const QString failed = merging ? QStringLiteral("并单管理保存失败!") : QStringLiteral("拆单管理保存失败!");
    try {
        Transaction tx(db);
        // The old group falls apart (settled bills keep the group they were settled in)...
        db.exec(QStringLiteral("update ConsumeMaster set JZDH=KHConsumeSN where JZDH=:m and JZBZ=0"), {{kMain, m}});
        // ...and every listed bill joins the main bill, bringing the bills merged under it. Only
        // open bills on cards still consuming move.
        Statement join = db.prepare(QStringLiteral(
            "update ConsumeMaster set JZDH=:m where JZDH=:b and JZBZ=0 and exists (select 1 from SPXX where "
            "SPXX.KHConsumeSN=ConsumeMaster.KHConsumeSN and SP_State=1)"));
        for (const Entry &e : group) {
            join.reset();
            join.bindAll({{kMain, m}, {kBill, e.bill}});
            join.exec();
        }
        // Every listed bill must now be an open bill of the group on its consuming card, and no
        // open bill may be left behind under a bill that joined.
        Statement landed = db.prepare(QStringLiteral(
            "select count(*) from ConsumeMaster inner join SPXX on SPXX.KHConsumeSN=ConsumeMaster.KHConsumeSN "
            "where ConsumeMaster.KHConsumeSN=:b and SP_No=:no and SP_State=1 and JZDH=:m and JZBZ=0"));
        Statement behind =
            db.prepare(QStringLiteral("select count(*) from ConsumeMaster where JZDH=:b and JZDH<>:m and JZBZ=0"));
        for (const Entry &e : group) {
            landed.reset();
            landed.bindAll({{kBill, e.bill}, {kNo, e.card}, {kMain, m}});
            behind.reset();
            behind.bindAll({{kBill, e.bill}, {kMain, m}});
            if (!landed.next() || landed.value(0).toLongLong() != 1 || !behind.next() ||
                behind.value(0).toLongLong() != 0)
                throw Refused{Outcome::refuse(kChanged.arg(e.card))};
        }
        tx.commit();
    } catch (const Refused &r) {
        return r.outcome;
    } catch (const DbError &e) {
        errorlog::write(failed, e);
        return Outcome::refuse(failed, {}, Prompts::Icon::Error);
    }
    return Outcome::success(merging ? QStringLiteral("并单管理保存成功!") : QStringLiteral("拆单管理保存成功!"));
}

} // namespace merge
