/*
 * Intake support for items, stored in ItemDepot, and gifts, stored in ZKSP. The window calls
 * lookupStockItem to get the item's key and current stock, then addItemStock. For gifts,
 * lookupGift shows the current stock and checkGiftIntake runs before addGiftStock. Lookups reset
 * their output arguments first and refuse with a focus name.
 */
#include "catalogue/stock.h"

namespace catalogue {

Outcome lookupStockItem(Database &db, const QString &shortCode, const QString &name, StockItem &out, ClearKeys &clear) {
    // Resetting first means a refusal never leaves the previous item's values in out.
    out = StockItem{};
    clear = ClearKeys::None;
    if (shortCode.isEmpty() && name.isEmpty())
        return Outcome::refuse(QStringLiteral("请输入商品名称!"), QStringLiteral("fedtitemTM"));
    QString sql = QStringLiteral("select ConsumeItemID,itemSL,Unit,Description,ItemKCBZ from ConsumeItemInfo "
                                 "left outer join ItemDepot on ConsumeItemInfo.ConsumeItemID=ItemDepot.itemid "
                                 "where 1=1");
    Params params;
    if (!shortCode.isEmpty()) {
        sql += QStringLiteral(" and TM=:tm");
        params.push_back({QStringLiteral(":tm"), shortCode});
    }
    if (!name.isEmpty()) {
        sql += QStringLiteral(" and Description=:name");
        params.push_back({QStringLiteral(":name"), name});
    }
    // When several items match, row 0, the lowest key, is the one used.
    sql += QStringLiteral(" order by ConsumeItemID");
    const RowSet r = db.query(sql, params);
    if (r.isEmpty()) {
        // A miss with a short code typed clears the short code and focuses it. A miss on the name
        // alone clears nothing and focuses the name.
        clear = shortCode.isEmpty() ? ClearKeys::None : ClearKeys::ShortCode;
        return Outcome::refuse(QStringLiteral("不存在该商品!"),
                               shortCode.isEmpty() ? QStringLiteral("fedtitemMC") : QStringLiteral("fedtitemTM"));
    }
    // A found item that is not stock-tracked clears both edits.
    if (r.value(0, QStringLiteral("ItemKCBZ")).toInt() != 1) {
        clear = ClearKeys::Both;
        return Outcome::refuse(QStringLiteral("该消费商品不是计算库存商品，不能进行入库操作!"),
                               QStringLiteral("fedtitemTM"));
    }
    out.found = true;
    out.id = r.value(0, QStringLiteral("ConsumeItemID")).toLongLong();
    // With no ItemDepot row the NULL itemSL converts to 0.
    out.stock = r.value(0, QStringLiteral("itemSL")).toDouble();
    out.unit = r.value(0, QStringLiteral("Unit")).toString();
    out.name = r.value(0, QStringLiteral("Description")).toString();
    return Outcome::success();
}

void addItemStock(Database &db, qint64 id, int qty) {
    const Params key{{QStringLiteral(":itemid"), id}};
    // The update is the check: when it changed the row there was one; only then is a row inserted.
    Transaction tx(db);
    // Example: an existing row with itemSL 10 and qty 5 becomes 15, and itemLJSL grows by 5 too.
    db.exec(QStringLiteral("Update ItemDepot Set itemSL=itemSL + :itemSL,itemLJSL=itemLJSL + :itemLJSL "
                           "where itemid=:itemid"),
            {{QStringLiteral(":itemSL"), qty}, {QStringLiteral(":itemLJSL"), qty}, {QStringLiteral(":itemid"), id}});
    // No existing row means this is the first intake: the item's current name and code are copied
    // into a new row with itemSL and itemLJSL both equal to qty.
    if (db.changes() == 1) {
        tx.commit();
        return;
    }
    const RowSet item =
        db.query(QStringLiteral("select Description,TM from ConsumeItemInfo where ConsumeItemID=:itemid"), key);
    db.exec(QStringLiteral("Insert Into ItemDepot(itemid,itemMC,itemTM,itemSL,itemLJSL) "
                           "Values(:itemid,:itemMC,:itemTM,:itemSL,:itemLJSL)"),
            {{QStringLiteral(":itemid"), id},
             {QStringLiteral(":itemMC"), item.value(0, QStringLiteral("Description")).toString()},
             {QStringLiteral(":itemTM"), item.value(0, QStringLiteral("TM")).toString()},
             {QStringLiteral(":itemSL"), qty},
             {QStringLiteral(":itemLJSL"), qty}});
    tx.commit();
}

Outcome lookupGift(Database &db, const QString &name, double &stock) {
    stock = 0;
    if (name.isEmpty())
        return Outcome::refuse(QStringLiteral("请输入礼品名称!"), QStringLiteral("fedtitemMC"));
    // Among gifts sharing a name, the one with the lowest ID supplies the stock shown.
    const RowSet r = db.query(QStringLiteral("select DefItemSL from ZKSP where ItemName=:n order by ID"),
                              {{QStringLiteral(":n"), name}});
    if (r.isEmpty())
        return Outcome::refuse(QStringLiteral("不存在该礼品!"), QStringLiteral("fedtitemMC"));
    stock = r.value(0, QStringLiteral("DefItemSL")).toDouble();
    return Outcome::success();
}

Outcome checkGiftIntake(Database &db, const QString &name, int qty) {
    if (name.isEmpty())
        return Outcome::refuse(QStringLiteral("请输入礼品名称!"), QStringLiteral("fedtitemMC"));
    if (db.scalar(QStringLiteral("select count(*) from ZKSP where ItemName=:n"), {{QStringLiteral(":n"), name}})
            .toInt() == 0)
        return Outcome::refuse(QStringLiteral("没有该礼品!"), QStringLiteral("fedtitemMC"));
    // Only zero is refused, so a negative quantity passes these checks.
    if (qty == 0)
        return Outcome::refuse(QStringLiteral("请输入礼品入库数!"), QStringLiteral("fedtSL"));
    return Outcome::success();
}

void addGiftStock(Database &db, const QString &name, int qty) {
    // This runs without a transaction, updates every row of that name, and matching none goes
    // unreported.
    db.exec(QStringLiteral("Update ZKSP Set DefItemSL=DefItemSL + :itemSL,THLJSL=THLJSL + :THLJSL "
                           "where ItemName=:ItemName"),
            {{QStringLiteral(":itemSL"), qty}, {QStringLiteral(":THLJSL"), qty}, {QStringLiteral(":ItemName"), name}});
}

} // namespace catalogue
