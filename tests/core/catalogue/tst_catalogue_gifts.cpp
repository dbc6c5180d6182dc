/*
 * Exercises the gift catalogue functions against a fresh TestApp database in each test: saveGift's
 * validation order and stored columns, loadGift's reading of dates, and the stock-guarded delete
 * together with giftList searching. Gifts are seeded straight into ZKSP through addGift, so each
 * test controls names and DefItemSL stock exactly. Each data-driven slot pairs a *_data table with
 * a test that fetches its columns by name, so the column names and types must match in both. A
 * refused save is recognised by a non-empty expected message plus the expected focus field name.
 */
#include "testsupport.h"

#include "app/database.h"
#include "catalogue/gifts.h"

#include <QTest>

using namespace catalogue;

namespace {
// Inserts a ZKSP row with jf_num 100 and the fixed range 2026-01-01 to 2026-12-31, which
// loadReadsDates expects back. Stock goes into DefItemSL, and the ID comes from lastInsertId, so
// it must be read right after this insert.
qint64 addGift(Database &db, const QString &name, double stock = 0) {
    db.exec(QStringLiteral("insert into ZKSP(ItemName,jf_num,DefItemSL,ksrq,jsrq) "
                           "values(:n,100,:s,'2026-01-01','2026-12-31')"),
            {{QStringLiteral(":n"), name}, {QStringLiteral(":s"), stock}});
    return db.lastInsertId();
}
} // namespace

class TestCatalogueGifts : public QObject {
    Q_OBJECT
private slots:
    void saveRules_data() {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("loaded"); // Modify: the gift's name before
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("points");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QString>("focus");
        // Every date hangs off one day d; d.addDays(-1) gives a range whose end comes before its
        // start.
        const QDate d(2026, 12, 1);
        QTest::newRow("add") << false << ""
                             << "毛巾" << 500 << d << d.addDays(365) << ""
                             << "";
        QTest::newRow("add: single day") << false << ""
                                         << "毛巾" << 1 << d << d << ""
                                         << "";
        // The blank name also carries zero points and an inverted range, so getting the name
        // message shows that the name check runs first.
        QTest::newRow("add: blank name") << false << ""
                                         << " " << 0 << d << d.addDays(-1) << "请输入礼品名称!"
                                         << "fedtDescription";
        QTest::newRow("add: existing name") << false << ""
                                            << "浴巾" << 0 << d << d << "该礼品已存在，请重新输入!"
                                            << "fedtDescription";
        // SOAP is seeded in upper case, so the clash with soap shows that the duplicate check
        // ignores case.
        QTest::newRow("add: existing name other case") << false << ""
                                                       << "soap" << 10 << d << d << "该礼品已存在，请重新输入!"
                                                       << "fedtDescription";
        // This row has zero points and an inverted range, and the points message wins, so points
        // are checked before dates.
        QTest::newRow("add: zero points") << false << ""
                                          << "毛巾" << 0 << d << d.addDays(-1) << "兑换积分不能为零,请输入积分数!"
                                          << "fedtjf_num";
        QTest::newRow("add: last before first")
            << false << ""
            << "毛巾" << 10 << d << d.addDays(-1) << "兑换商品有效起始日期不能大于结束日期!"
            << "dpjsrq";
        // In Modify rows the edited gift is seeded under loaded with stock 4. Keeping its own name
        // must not count as a duplicate, even when only the case changes, as in Slipper to
        // SLIPPER.
        QTest::newRow("modify: own name") << true << "拖鞋"
                                          << "拖鞋" << 20 << d << d << ""
                                          << "";
        QTest::newRow("modify: own name other case") << true << "Slipper"
                                                     << "SLIPPER" << 20 << d << d << ""
                                                     << "";
        // Taking another gift's name is refused with the same message as on add.
        QTest::newRow("modify: other gift's name") << true << "拖鞋"
                                                   << "浴巾" << 20 << d << d << "该礼品已存在，请重新输入!"
                                                   << "fedtDescription";
        QTest::newRow("modify: new name") << true << "拖鞋"
                                          << "凉鞋" << 20 << d << d << ""
                                          << "";
    }
    void saveRules() {
        QFETCH(bool, modify);
        QFETCH(QString, loaded);
        QFETCH(QString, name);
        QFETCH(int, points);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestApp app;
        // Every row starts with these two gifts, whose names the duplicate cases collide with.
        addGift(app.db(), QStringLiteral("浴巾"));
        addGift(app.db(), QStringLiteral("SOAP"));
        GiftInput in;
        in.modify = modify;
        if (modify) {
            // The edited row gets stock 4, so the DefItemSL check below can show that a modify
            // leaves stock alone.
            in.id = addGift(app.db(), loaded, 4);
            in.loadedName = loaded;
        }
        in.name = name;
        in.points = points;
        in.first = first;
        in.last = last;
        // On success o.value carries the saved row's ID, which is used for the read-back.
        const Outcome o = saveGift(app.db(), in);
        if (!message.isEmpty()) {
            QVERIFY(!o.ok);
            QCOMPARE(o.message, message);
            QCOMPARE(o.focus, focus);
            return;
        }
        QVERIFY2(o.ok, qPrintable(o.message));
        const RowSet r = app.db().query(
            QStringLiteral(
                "select ItemName,ItemDW,ConsumeItemID,jf_num,DefItemSL,THLJSL,ksrq,jsrq from ZKSP where ID=:id"),
            {{QStringLiteral(":id"), o.value.toLongLong()}});
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.value(0, QStringLiteral("ItemName")).toString(), name);
        QCOMPARE(r.value(0, QStringLiteral("jf_num")).toInt(), points);
        // Dates are stored as yyyy-MM-dd text, so they are compared as strings.
        QCOMPARE(r.value(0, QStringLiteral("ksrq")).toString(), first.toString(QStringLiteral("yyyy-MM-dd")));
        QCOMPARE(r.value(0, QStringLiteral("jsrq")).toString(), last.toString(QStringLiteral("yyyy-MM-dd")));
        // A new gift starts without stock; a changed one keeps its stock.
        QCOMPARE(r.value(0, QStringLiteral("DefItemSL")).toDouble(), modify ? 4.0 : 0.0);
        QCOMPARE(r.value(0, QStringLiteral("ConsumeItemID")).toInt(), 0);
        QCOMPARE(r.value(0, QStringLiteral("ItemDW")).toString(), QString());
        // Three rows means the two seeded gifts plus one more: the added gift or the modified one.
        // A modify therefore updates in place and does not insert.
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from ZKSP")).toInt(), 3);
    }

    // Reads back the dates and points that addGift stored. An ID with no row yields an empty
    // result; in a fresh database id + 1 is such an ID.
    void loadReadsDates() {
        TestApp app;
        const qint64 id = addGift(app.db(), QStringLiteral("浴巾"), 2);
        const auto g = loadGift(app.db(), id);
        QVERIFY(g);
        QCOMPARE(g->first, QDate(2026, 1, 1));
        QCOMPARE(g->last, QDate(2026, 12, 31));
        QCOMPARE(g->points, 100);
        QVERIFY(!loadGift(app.db(), id + 1));
    }

    void deleteGuardAndSearch_data() {
        QTest::addColumn<bool>("stockKeeping");
        QTest::addColumn<double>("stock");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("on, stock") << true << 2.0 << false;
        QTest::newRow("on, none") << true << 0.0 << true;
        QTest::newRow("off, stock") << false << 2.0 << true;
    }
    void deleteGuardAndSearch() {
        QFETCH(bool, stockKeeping);
        QFETCH(double, stock);
        QFETCH(bool, allowed);
        TestApp app;
        // The stock switch lives in the context settings and is handed to checkDeleteGift, so it
        // must be set before the check.
        app.ctx->settings.stockKeeping = stockKeeping;
        // Two gifts of one name: deleting removes only the chosen row.
        const qint64 a = addGift(app.db(), QStringLiteral("浴_巾"), stock);
        addGift(app.db(), QStringLiteral("浴_巾"), 0);
        addGift(app.db(), QStringLiteral("浴袍"), 0);
        // The underscore is matched literally. As a LIKE wildcard, 浴_ would also match 浴袍 and give
        // 3 rows.
        QCOMPARE(giftList(app.db(), true, QStringLiteral("浴_")).size(), 2);
        QCOMPARE(giftList(app.db(), true, QStringLiteral("浴")).size(), 3);
        // Only the first row has stock. With stockKeeping on and stock 2 the delete is refused;
        // stock 0, or the switch off, lets it through.
        const Outcome o = checkDeleteGift(app.ctx->settings, app.db(), a);
        QCOMPARE(o.ok, allowed);
        if (!allowed) {
            QCOMPARE(o.message, QStringLiteral("该礼品有库存，不能删除!"));
            return;
        }
        deleteGift(app.db(), a);
        // The default giftList returns every remaining gift: the second row of the shared name and
        // 浴袍.
        QCOMPARE(giftList(app.db()).size(), 2);
        QCOMPARE(app.db()
                     .scalar(QStringLiteral("select count(*) from ZKSP where ID=:id"), {{QStringLiteral(":id"), a}})
                     .toInt(),
                 0);
    }
};

QTEST_GUILESS_MAIN(TestCatalogueGifts)
#include "tst_catalogue_gifts.moc"
