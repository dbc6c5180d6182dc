/*
 * Tests stock lookup and intake for items and gifts on a fresh TestApp database. Items are seeded
 * with unit 瓶 and a tracked flag in ItemKCBZ, depot rows are written and read directly in
 * ItemDepot, and gifts go straight into ZKSP. lookupStockItem fills a StockItem and, on refusal, a
 * ClearKeys value. addItemStock and addGiftStock change quantities, while lookupGift and
 * checkGiftIntake only validate and report. Each outcome is judged by its message and focus field
 * name.
 */
#include "testsupport.h"

#include "app/database.h"
#include "catalogue/stock.h"

#include <QTest>

using namespace catalogue;

namespace {
// tracked is stored in ItemKCBZ as 1 or 0, and the lookup's not-tracked case depends on it.
qint64 addItem(Database &db, const QString &name, const QString &tm, bool tracked) {
    db.exec(QStringLiteral("insert into ConsumeItemInfo(Description,TM,Unit,UnitPrice,ItemKCBZ) "
                           "values(:d,:t,'瓶',5,:k)"),
            {{QStringLiteral(":d"), name}, {QStringLiteral(":t"), tm}, {QStringLiteral(":k"), tracked ? 1 : 0}});
    return db.lastInsertId();
}

// Mirrors one ItemDepot row: itemSL, itemLJSL, itemMC and itemTM. exists stays false when no row
// is found.
struct Depot {
    double sl = 0, ljsl = 0;
    QString mc, tm;
    bool exists = false;
};
// Returns a default Depot, with exists false, when the item has no ItemDepot row.
Depot depot(Database &db, qint64 id) {
    const RowSet r = db.query(QStringLiteral("select itemSL,itemLJSL,itemMC,itemTM from ItemDepot where itemid=:i"),
                              {{QStringLiteral(":i"), id}});
    if (r.isEmpty())
        return {};
    return {r.value(0, QStringLiteral("itemSL")).toDouble(), r.value(0, QStringLiteral("itemLJSL")).toDouble(),
            r.value(0, QStringLiteral("itemMC")).toString(), r.value(0, QStringLiteral("itemTM")).toString(), true};
}
} // namespace

class TestCatalogueStock : public QObject {
    Q_OBJECT
private slots:
    void lookup_data() {
        QTest::addColumn<QString>("tm");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("found");   // the name found, empty when refused
        QTest::addColumn<QString>("message"); // refusal
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("clear");
        QTest::newRow("both empty") << ""
                                    << ""
                                    << ""
                                    << "请输入商品名称!"
                                    << "fedtitemTM" << int(ClearKeys::None);
        QTest::newRow("by code") << "PJ"
                                 << ""
                                 << "啤酒"
                                 << ""
                                 << "" << 0;
        QTest::newRow("by name") << ""
                                 << "可乐"
                                 << "可乐"
                                 << ""
                                 << "" << 0;
        QTest::newRow("both, same item") << "PJ"
                                         << "啤酒"
                                         << "啤酒"
                                         << ""
                                         << "" << 0;
        // Code and name each match, but they name different items, so the lookup is refused with
        // ClearKeys::ShortCode.
        QTest::newRow("both, different items") << "PJ"
                                               << "可乐"
                                               << ""
                                               << "不存在该商品!"
                                               << "fedtitemTM" << int(ClearKeys::ShortCode);
        // A name must match in full. The prefix 可 finds nothing, focus moves to fedtitemMC and
        // nothing is cleared.
        QTest::newRow("name prefix is not enough") << ""
                                                   << "可"
                                                   << ""
                                                   << "不存在该商品!"
                                                   << "fedtitemMC" << int(ClearKeys::None);
        // 毛巾 has a depot row but ItemKCBZ 0, so it is refused with ClearKeys::Both.
        QTest::newRow("not tracked, has stock row") << "MJ"
                                                    << ""
                                                    << ""
                                                    << "该消费商品不是计算库存商品，不能进行入库操作!"
                                                    << "fedtitemTM" << int(ClearKeys::Both);
    }
    void lookup() {
        QFETCH(QString, tm);
        QFETCH(QString, name);
        QFETCH(QString, found);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(int, clear);
        TestApp app;
        const qint64 beer = addItem(app.db(), QStringLiteral("啤酒"), QStringLiteral("PJ"), true);
        addItem(app.db(), QStringLiteral("可乐"), QStringLiteral("KL"), true);
        const qint64 towel = addItem(app.db(), QStringLiteral("毛巾"), QStringLiteral("MJ"), false);
        // Beer has stock 6 and the towel 2. Cola has no depot row and is expected to report stock
        // 0.
        app.db().exec(QStringLiteral("insert into ItemDepot(itemid,itemSL) values(:b,6),(:t,2)"),
                      {{QStringLiteral(":b"), beer}, {QStringLiteral(":t"), towel}});
        StockItem item;
        ClearKeys keys = ClearKeys::None;
        const Outcome o = lookupStockItem(app.db(), tm, name, item, keys);
        QCOMPARE(o.ok, message.isEmpty());
        // item.found follows the outcome. Focus and keys are checked only on refusal; the clear
        // column is ignored on success.
        QCOMPARE(item.found, o.ok);
        if (!o.ok) {
            QCOMPARE(o.message, message);
            QCOMPARE(o.focus, focus);
            QCOMPARE(int(keys), clear);
            return;
        }
        QCOMPARE(item.name, found);
        QCOMPARE(item.unit, QStringLiteral("瓶"));
        QCOMPARE(item.stock, found == QStringLiteral("啤酒") ? 6.0 : 0.0);
    }

    void intakeAddsToStockAndTotal_data() {
        QTest::addColumn<QList<int>>("intakes");
        QTest::addColumn<double>("stock");
        QTest::addColumn<double>("total");
        QTest::newRow("first intake creates the row") << QList<int>{10} << 10.0 << 10.0;
        QTest::newRow("second intake adds") << QList<int>{10, 5} << 15.0 << 15.0;
        // Each intake is added to both itemSL and itemLJSL, so a negative one lowers both: 10 then
        // -3 gives 7 and 7.
        QTest::newRow("negative correction lowers both") << QList<int>{10, -3} << 7.0 << 7.0;
        QTest::newRow("negative first intake") << QList<int>{-3} << -3.0 << -3.0;
    }
    void intakeAddsToStockAndTotal() {
        QFETCH(QList<int>, intakes);
        QFETCH(double, stock);
        QFETCH(double, total);
        TestApp app;
        const qint64 id = addItem(app.db(), QStringLiteral("啤酒"), QStringLiteral("PJ"), true);
        for (int i = 0; i < intakes.size(); ++i) {
            addItemStock(app.db(), id, intakes[i]);
            // The row keeps the name and code the item had at its first intake.
            app.db().exec(QStringLiteral("update ConsumeItemInfo set Description='扎啤',TM='ZP'"));
        }
        const Depot d = depot(app.db(), id);
        QVERIFY(d.exists);
        QCOMPARE(d.sl, stock);
        QCOMPARE(d.ljsl, total);
        QCOMPARE(d.mc, QStringLiteral("啤酒"));
        QCOMPARE(d.tm, QStringLiteral("PJ"));
        // A single depot row shows that later intakes update the existing row and do not insert a
        // new one.
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from ItemDepot")).toInt(), 1);
    }

    void giftIntake() {
        TestApp app;
        // Two gifts share the name 浴巾, and every gift starts with DefItemSL and THLJSL at 1.
        for (const char *n : {"浴巾", "浴巾", "拖鞋"})
            app.db().exec(QStringLiteral("insert into ZKSP(ItemName,jf_num,DefItemSL,THLJSL) values(:n,10,1,1)"),
                          {{QStringLiteral(":n"), QString::fromUtf8(n)}});
        // stock starts at -1 so the test can see that the successful lookup writes it.
        double stock = -1;
        // Gift lookup needs the full name: the prefix 浴 is refused, and an empty name gets its own
        // prompt.
        QCOMPARE(lookupGift(app.db(), QStringLiteral("浴"), stock).message, QStringLiteral("不存在该礼品!"));
        QCOMPARE(lookupGift(app.db(), QString(), stock).message, QStringLiteral("请输入礼品名称!"));
        QVERIFY(lookupGift(app.db(), QStringLiteral("浴巾"), stock).ok);
        QCOMPARE(stock, 1.0);

        QCOMPARE(checkGiftIntake(app.db(), QString(), 5).message, QStringLiteral("请输入礼品名称!"));
        QCOMPARE(checkGiftIntake(app.db(), QStringLiteral("毛巾"), 5).message, QStringLiteral("没有该礼品!"));
        // Quantity zero is refused with focus on fedtSL, but -1 passes, so zero is the only
        // quantity blocked.
        const Outcome zero = checkGiftIntake(app.db(), QStringLiteral("浴巾"), 0);
        QCOMPARE(zero.message, QStringLiteral("请输入礼品入库数!"));
        QCOMPARE(zero.focus, QStringLiteral("fedtSL"));
        QVERIFY(checkGiftIntake(app.db(), QStringLiteral("浴巾"), -1).ok);

        // Every gift of the name takes the intake; others are untouched.
        addGiftStock(app.db(), QStringLiteral("浴巾"), 4);
        // Each 浴巾 row goes 1 + 4 - 2 = 3 in both DefItemSL and THLJSL, while 拖鞋 stays at 1.
        addGiftStock(app.db(), QStringLiteral("浴巾"), -2);
        const RowSet r = app.db().query(QStringLiteral("select ItemName,DefItemSL,THLJSL from ZKSP order by ID"));
        QCOMPARE(r.value(0, QStringLiteral("DefItemSL")).toDouble(), 3.0);
        QCOMPARE(r.value(0, QStringLiteral("THLJSL")).toDouble(), 3.0);
        QCOMPARE(r.value(1, QStringLiteral("DefItemSL")).toDouble(), 3.0);
        QCOMPARE(r.value(2, QStringLiteral("DefItemSL")).toDouble(), 1.0);
    }
};

QTEST_GUILESS_MAIN(TestCatalogueStock)
#include "tst_catalogue_stock.moc"
