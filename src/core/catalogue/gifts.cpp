/*
 * Lists, loads, validates and saves the point-exchange gifts in ZKSP, and decides whether a gift
 * may be deleted. Dates are written as yyyy-MM-dd text and read back from their first ten
 * characters, so a stored value with a time after the date still parses. saveGift checks the name,
 * its uniqueness, the points and the date order in that order. It then either inserts a gift with
 * zero stock or updates only the name, points and dates, returning the new or kept ID in the
 * Outcome's value. checkDeleteGift is the test that goes with deleteGift, which removes the row
 * unconditionally.
 */
#include "catalogue/gifts.h"

#include "app/settings.h"

namespace catalogue {

namespace {
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// Text that does not parse yields an invalid QDate.
QDate dateOf(const QString &stored) {
    return QDate::fromString(stored.left(10), kDateFormat);
}
} // namespace

// With filter off the prefix is ignored and every gift is listed; both forms sort by ID.
RowSet giftList(Database &db, bool filter, const QString &prefix) {
    QString sql = QStringLiteral("select * from ZKSP");
    Params params;
    if (filter) {
        const SqlFilter f = prefixFilter(QStringLiteral("ItemName"), QStringLiteral(":p"), prefix);
        sql += QStringLiteral(" where ") + f.sql;
        params = f.params;
    }
    sql += QStringLiteral(" order by ID");
    return db.query(sql, params);
}

// The caller's id is kept as given; a missing row gives nullopt.
std::optional<GiftRecord> loadGift(Database &db, qint64 id) {
    Statement st = db.prepare(QStringLiteral("select * from ZKSP where ID=:id"));
    st.bind(QStringLiteral(":id"), id);
    if (!st.next())
        return std::nullopt;
    GiftRecord g;
    g.id = id;
    g.name = st.text(QStringLiteral("ItemName"));
    g.points = st.integer(QStringLiteral("jf_num"));
    g.first = dateOf(st.text(QStringLiteral("ksrq")));
    g.last = dateOf(st.text(QStringLiteral("jsrq")));
    g.stock = st.real(QStringLiteral("DefItemSL"));
    return g;
}

Outcome saveGift(Database &db, const GiftInput &in) {
    if (in.name.trimmed().isEmpty())
        return Outcome::refuse(QStringLiteral("请输入礼品名称!"), QStringLiteral("fedtDescription"));
    // A gift keeps its own name without a check; its own row never counts as a clash.
    if (!in.modify || in.name != in.loadedName) {
        // When adding, -1 is bound in place of an ID. For example, renaming gift 7 to a name that
        // gift 3 holds counts 1 and is refused.
        const int n = db.scalar(QStringLiteral("select count(*) from ZKSP where ItemName=:n and ID<>:id"),
                                {{QStringLiteral(":n"), in.name}, {QStringLiteral(":id"), in.modify ? in.id : -1}})
                          .toInt();
        if (n > 0)
            return Outcome::refuse(QStringLiteral("该礼品已存在，请重新输入!"), QStringLiteral("fedtDescription"));
    }
    // Zero or negative points are refused.
    if (in.points <= 0)
        return Outcome::refuse(QStringLiteral("兑换积分不能为零,请输入积分数!"), QStringLiteral("fedtjf_num"));
    // Equal dates pass, giving a one-day window.
    if (in.last < in.first)
        return Outcome::refuse(QStringLiteral("兑换商品有效起始日期不能大于结束日期!"), QStringLiteral("dpjsrq"));

    const QString first = in.first.toString(kDateFormat);
    const QString last = in.last.toString(kDateFormat);
    Outcome ok = Outcome::success();
    if (!in.modify) {
        // A new gift starts with ConsumeItemID, DefItemSL and THLJSL at 0 and an empty unit; the
        // generated ID is read back through the "ID" column.
        const qint64 id = db.insert(
            QStringLiteral("Insert Into ZKSP(ConsumeItemID,ItemName,ItemDW,jf_num,DefItemSL,THLJSL,ksrq,jsrq) "
                           "Values(:ConsumeItemID,:ItemName,:ItemDW,:jf_num,:DefItemSL,:THLJSL,:ksrq,:jsrq)"),
            {{QStringLiteral(":ConsumeItemID"), 0},
             {QStringLiteral(":ItemName"), in.name},
             {QStringLiteral(":ItemDW"), QString(QLatin1String(""))},
             {QStringLiteral(":jf_num"), in.points},
             {QStringLiteral(":DefItemSL"), 0},
             {QStringLiteral(":THLJSL"), 0},
             {QStringLiteral(":ksrq"), first},
             {QStringLiteral(":jsrq"), last}},
            QStringLiteral("ID"));
        ok.value = QString::number(id);
        return ok;
    }
    try {
        // Stock and the other columns set at insert are left untouched by a change.
        db.exec(QStringLiteral("Update ZKSP set ItemName=:ItemName,jf_num=:jf_num,ksrq=:ksrq,jsrq=:jsrq where ID=:ID"),
                {{QStringLiteral(":ItemName"), in.name},
                 {QStringLiteral(":jf_num"), in.points},
                 {QStringLiteral(":ksrq"), first},
                 {QStringLiteral(":jsrq"), last},
                 {QStringLiteral(":ID"), in.id}});
    } catch (const DbError &) {
        // A failed change is not reported; the dialog stays open.
        return Outcome::refuse({});
    }
    ok.value = QString::number(in.id);
    return ok;
}

Outcome checkDeleteGift(const SysSettings &settings, Database &db, qint64 id) {
    // With stock keeping off, any gift passes this check; with it on, only a stock above zero
    // refuses.
    if (settings.stockKeeping) {
        const double stock =
            db.scalar(QStringLiteral("select DefItemSL from ZKSP where ID=:id"), {{QStringLiteral(":id"), id}})
                .toDouble();
        if (stock > 0)
            return Outcome::refuse(QStringLiteral("该礼品有库存，不能删除!"));
    }
    return Outcome::success();
}

// No stock check is made here; that check lives in checkDeleteGift.
void deleteGift(Database &db, qint64 id) {
    db.exec(QStringLiteral("delete from ZKSP where ID=:id"), {{QStringLiteral(":id"), id}});
}

} // namespace catalogue
