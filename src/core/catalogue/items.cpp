/*
 * Catalogue operations for consumption items: the list query with its optional prefix filter, the
 * category text and pick list, loading one item, and saving and deleting it. saveItem checks the
 * name, then short-code uniqueness, then the commission rule, and only then writes the row and its
 * success log entry inside one transaction. On any DbError in that write it logs a failure as a
 * separate write and returns an error refusal instead of throwing. checkDeleteItem is the check
 * that goes before deleteItem.
 */
#include "catalogue/items.h"

#include "app/appcontext.h"
#include "app/settings.h"

namespace catalogue {

namespace {
// Both joins are left joins, so every item appears: one with no matching category gets a NULL FLM,
// and one with no ItemDepot row gets a NULL itemSL.
const QString kListSql = QStringLiteral(
    "select ConsumeItemInfo.*,itemSL,FLM from (ConsumeItemInfo left join ItemFL on ConsumeItemInfo.ItemFL=ItemFL.FLH) "
    "left outer join ItemDepot on ConsumeItemInfo.ConsumeItemID=ItemDepot.itemid");
// The operation code written to the log for add and modify alike, on success and on failure.
constexpr int kItemSaveCode = 2028;
} // namespace

RowSet itemList(Database &db, ItemSearch field, const QString &text) {
    QString sql = kListSql;
    Params params;
    // With ItemSearch::All the text is ignored. Name filters on Description and ShortCode on TM,
    // and the filter's SQL and parameters come from prefixFilter.
    if (field != ItemSearch::All) {
        const SqlFilter f =
            prefixFilter(field == ItemSearch::Name ? QStringLiteral("Description") : QStringLiteral("TM"),
                         QStringLiteral(":p"), text);
        sql += QStringLiteral(" where ") + f.sql;
        params = f.params;
    }
    sql += QStringLiteral(" order by ConsumeItemInfo.ConsumeItemID");
    return db.query(sql, params);
}

QString itemCategoryText(const RowSet &rows, int row) {
    const QString name = rows.value(row, QStringLiteral("FLM")).toString();
    // A blank FLM falls back to the item's ItemFL code. That includes a NULL FLM from a failed
    // join, which converts to an empty string, and a name of spaces only.
    return name.trimmed().isEmpty() ? rows.value(row, QStringLiteral("ItemFL")).toString() : name;
}

QVector<CategoryChoice> itemCategoryChoices(Database &db) {
    // Index 0 of the pick list is always the uncategorised entry with an empty code. Categories
    // follow in rowid order, and one counts as a service category only when FLLB is exactly 1.
    QVector<CategoryChoice> out{{QString(), QStringLiteral("未分类"), false}};
    Statement st = db.prepare(QStringLiteral("select FLH,FLM,FLLB from ItemFL order by rowid"));
    while (st.next())
        out.push_back(
            {st.text(QStringLiteral("FLH")), st.text(QStringLiteral("FLM")), st.integer(QStringLiteral("FLLB")) == 1});
    return out;
}

std::optional<ItemRecord> loadItem(Database &db, qint64 id) {
    Statement st = db.prepare(QStringLiteral("select * from ConsumeItemInfo where ConsumeItemID=:id"));
    st.bind(QStringLiteral(":id"), id);
    // An unknown key gives nullopt rather than a default record.
    if (!st.next())
        return std::nullopt;
    ItemRecord r;
    r.id = id;
    r.category = st.text(QStringLiteral("ItemFL"));
    r.name = st.text(QStringLiteral("Description"));
    r.unit = st.text(QStringLiteral("Unit"));
    r.shortCode = st.text(QStringLiteral("TM"));
    r.price = st.money(QStringLiteral("UnitPrice"));
    // Any ItemKCBZ value other than 1, NULL included, reads as not stock-tracked.
    r.stockTracked = st.integer(QStringLiteral("ItemKCBZ")) == 1;
    r.rule = static_cast<int>(st.integer(QStringLiteral("tcfs")));
    r.ruleValue = st.money(QStringLiteral("tcjeb"));
    return r;
}

Outcome saveItem(AppContext &ctx, const ItemInput &in) {
    Database &db = ctx.database();
    const bool add = in.mode == ItemMode::Add;
    if (in.name.trimmed().isEmpty())
        return Outcome::refuse(QStringLiteral("请输入商品名称!"), QStringLiteral("fedtXM"));

    // Short codes are unique when given. In Modify any change of the code is checked, an emptied
    // one included, so an item cannot join another that already has no code. The item's own row
    // never counts against it (a change of letter case only).
    const QString code = in.shortCode.trimmed();
    // The code is compared after trimming. Example: loaded "A1", typed " A1 " gives no check,
    // while loaded "A1", typed "" checks the empty code against the other items.
    const bool check = add ? !code.isEmpty() : code != in.loadedShortCode;
    if (check) {
        const int n = db.scalar(QStringLiteral("select count(*) from ConsumeItemInfo where TM=:tm and "
                                               "ConsumeItemID<>:id"),
                                {{QStringLiteral(":tm"), code}, {QStringLiteral(":id"), add ? -1 : in.id}})
                          .toInt();
        if (n > 0)
            return Outcome::refuse(QStringLiteral("该商品条码已经存在,请确认!"), QStringLiteral("fedtTM"));
    }

    int rule = 0;
    Money value;
    if (in.commission) {
        // Rule 0 is not accepted while commission is ticked. With commission unticked the rule
        // stays 0 and a default Money is stored, whatever values were typed.
        if (in.chosenRule != 1 && in.chosenRule != 2)
            return Outcome::refuse(QStringLiteral("请选择一个提成方式。"), QStringLiteral("radiotcjeb1"));
        rule = in.chosenRule;
        // Only the value belonging to the chosen rule is kept: the percent for rule 1, the
        // per-unit amount for rule 2.
        value = rule == 1 ? in.percent : in.perUnit;
    }

    const QString what = add ? QStringLiteral("新增商品") : QStringLiteral("修改商品");
    const QString suffix = QStringLiteral(".商品名称[") + in.name + QStringLiteral("]");
    qint64 key = in.id;
    try {
        Transaction tx(db);
        Params p{{QStringLiteral(":ItemFL"), in.category},
                 {QStringLiteral(":Unit"), in.unit},
                 {QStringLiteral(":TM"), add ? code : in.shortCode},
                 {QStringLiteral(":UnitPrice"), QVariant::fromValue(in.price)},
                 {QStringLiteral(":ItemKCBZ"), in.stockTracked ? 1 : 0},
                 {QStringLiteral(":tcfs"), rule},
                 {QStringLiteral(":tcjeb"), QVariant::fromValue(value)}};
        if (add) {
            p.push_back({QStringLiteral(":Description"), in.name});
            // For a new item, key becomes the value insert returns for ConsumeItemID. For Modify
            // it stays in.id.
            key =
                db.insert(QStringLiteral("Insert into ConsumeItemInfo(ItemFL,Description,Unit,TM,UnitPrice,ItemKCBZ,"
                                         "tcfs,tcjeb) Values(:ItemFL,:Description,:Unit,:TM,:UnitPrice,:ItemKCBZ,:tcfs,"
                                         ":tcjeb)"),
                          p, QStringLiteral("ConsumeItemID"));
        } else {
            // The update binds the name and key under its own names and reuses the shared
            // parameters for the other columns.
            p.push_back({QStringLiteral(":desc"), in.name});
            p.push_back({QStringLiteral(":ciid"), in.id});
            db.exec(QStringLiteral("Update ConsumeItemInfo set ItemFL=:ItemFL,Description=:desc,Unit=:Unit,TM=:TM,"
                                   "UnitPrice=:UnitPrice,ItemKCBZ=:ItemKCBZ,tcfs=:tcfs,tcjeb=:tcjeb "
                                   "where ConsumeItemID=:ciid"),
                    p);
        }
        // The success entry is written before commit, so it belongs to the same transaction. A
        // failing commit lands in the catch below, which logs a failure instead.
        ctx.WriteOpLog(kItemSaveCode, oplog::kSuccess, what + QStringLiteral("成功") + suffix);
        tx.commit();
    } catch (const DbError &) {
        // The transaction has rolled back by now; the failure is logged on its own.
        try {
            // A DbError from the failure log is swallowed, so the operator still gets the refusal
            // below.
            ctx.WriteOpLog(kItemSaveCode, oplog::kFailure, what + QStringLiteral("失败") + suffix);
        } catch (const DbError &) {
        }
        return Outcome::refuse(what + QStringLiteral("失败!"), {}, Prompts::Icon::Error);
    }
    Outcome ok = Outcome::success(what + QStringLiteral("完成!"));
    // The key goes back as decimal text.
    ok.value = QString::number(key);
    return ok;
}

Outcome checkDeleteItem(const SysSettings &settings, Database &db, qint64 id) {
    // With stock keeping off, the stock is not looked at. An item with no ItemDepot row reads a
    // NULL here, which converts to 0 and so allows the delete.
    if (settings.stockKeeping) {
        const double stock =
            db.scalar(QStringLiteral("select itemSL from ItemDepot where itemid=:id"), {{QStringLiteral(":id"), id}})
                .toDouble();
        if (stock > 0)
            return Outcome::refuse(QStringLiteral("该商品有库存，不能删除!"));
    }
    return Outcome::success();
}

void deleteItem(Database &db, qint64 id) {
    // The stock row is deleted before the item, and both deletes commit together.
    Transaction tx(db);
    db.exec(QStringLiteral("Delete from ItemDepot where itemid=:id"), {{QStringLiteral(":id"), id}});
    db.exec(QStringLiteral("Delete from ConsumeItemInfo where ConsumeItemID=:id"), {{QStringLiteral(":id"), id}});
    tx.commit();
}

} // namespace catalogue
