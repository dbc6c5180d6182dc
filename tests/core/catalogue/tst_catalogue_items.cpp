/*
 * Drives the item catalogue through a fresh TestApp database in each test. It covers saveItem's
 * short-code uniqueness, validation order, commission fields and OpLog entries, the rollback when
 * a write is refused, itemList's category text and literal search, and the stock-guarded delete.
 * Tests that save call loginAs first, because saveItem takes the whole context and the log records
 * the user. Items are seeded straight into ConsumeItemInfo through addItem, and stock straight
 * into ItemDepot, so IDs and quantities are known. refuseWrites makes the named statement on a
 * table fail, which is how the database error paths are reached.
 */
#include "testsupport.h"

#include "app/database.h"
#include "catalogue/items.h"

#include <QTest>

using namespace catalogue;

namespace {
// Seeds ConsumeItemInfo with unit 个 and price 10. fl is the ItemFL category code and is empty by
// default; the returned ID comes from lastInsertId right after the insert.
qint64 addItem(Database &db, const QString &name, const QString &tm, const QString &fl = {}) {
    db.exec(QStringLiteral("insert into ConsumeItemInfo(Description,TM,ItemFL,Unit,UnitPrice) "
                           "values(:d,:t,:f,'个',10)"),
            {{QStringLiteral(":d"), name}, {QStringLiteral(":t"), tm}, {QStringLiteral(":f"), fl}});
    return db.lastInsertId();
}

// Fills only mode, name and short code; every other ItemInput field keeps its default.
ItemInput input(ItemMode mode, const QString &name, const QString &tm) {
    ItemInput in;
    in.mode = mode;
    in.name = name;
    in.shortCode = tm;
    return in;
}
} // namespace

class TestCatalogueItems : public QObject {
    Q_OBJECT
private slots:
    void shortCodeUniqueness_data() {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("loaded"); // the edited item's code (Modify)
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("other"); // another item's code
        QTest::addColumn<bool>("accepted");
        QTest::newRow("add: new code") << false << ""
                                       << "A1"
                                       << "B1" << true;
        // Add trims the typed code before comparing, so " B1 " collides with B1.
        QTest::newRow("add: taken code, spaces trimmed") << false << ""
                                                         << " B1 "
                                                         << "B1" << false;
        // Matching ignores case, so b1 collides with B1.
        QTest::newRow("add: taken code, other case") << false << ""
                                                     << "b1"
                                                     << "B1" << false;
        // On add, an empty code is allowed even when another item already has an empty code.
        QTest::newRow("add: empty next to empty") << false << ""
                                                  << ""
                                                  << "" << true;
        QTest::newRow("modify: keeps own code") << true << "A1"
                                                << "A1"
                                                << "B1" << true;
        // Modify compares the typed code against the item's own loaded code without regard to
        // case, so a1 does not clash with A1.
        QTest::newRow("modify: own code in other case") << true << "A1"
                                                        << "a1"
                                                        << "B1" << true;
        QTest::newRow("modify: takes other's code") << true << "A1"
                                                    << "B1"
                                                    << "B1" << false;
        // Changing a code to empty clashes with another item's empty code. Keeping a code that was
        // already empty does not clash, as the last row shows.
        QTest::newRow("modify: empties while another is empty") << true << "A1"
                                                                << ""
                                                                << "" << false;
        QTest::newRow("modify: empties while none is empty") << true << "A1"
                                                             << ""
                                                             << "B1" << true;
        QTest::newRow("modify: keeps empty beside empty") << true << ""
                                                          << ""
                                                          << "" << true;
    }
    void shortCodeUniqueness() {
        QFETCH(bool, modify);
        QFETCH(QString, loaded);
        QFETCH(QString, typed);
        QFETCH(QString, other);
        QFETCH(bool, accepted);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        addItem(app.db(), QStringLiteral("其他"), other);
        // Each row edits an item named 搓澡. On modify it is seeded with the loaded code, and
        // loadedShortCode must equal that stored code for the own-code exemption to apply.
        ItemInput in = input(modify ? ItemMode::Modify : ItemMode::Add, QStringLiteral("搓澡"), typed);
        if (modify) {
            in.id = addItem(app.db(), QStringLiteral("搓澡"), loaded);
            in.loadedShortCode = loaded;
        }
        // Counting rows before the save lets the test show that add inserts exactly one row and
        // modify inserts none.
        const int before = app.db().scalar(QStringLiteral("select count(*) from ConsumeItemInfo")).toInt();
        const Outcome o = saveItem(*app.ctx, in);
        QCOMPARE(o.ok, accepted);
        if (!accepted) {
            QCOMPARE(o.message, QStringLiteral("该商品条码已经存在,请确认!"));
            QCOMPARE(o.focus, QStringLiteral("fedtTM"));
            // A refused save writes no OpLog row, and on modify the stored TM keeps its loaded
            // value.
            QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from OpLog")).toInt(), 0);
            if (modify)
                QCOMPARE(app.db()
                             .scalar(QStringLiteral("select TM from ConsumeItemInfo where ConsumeItemID=:id"),
                                     {{QStringLiteral(":id"), in.id}})
                             .toString(),
                         loaded);
            return;
        }
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from ConsumeItemInfo")).toInt(),
                 before + (modify ? 0 : 1));
        // Add stores the code trimmed, Modify as typed.
        QCOMPARE(app.db()
                     .scalar(QStringLiteral("select TM from ConsumeItemInfo where ConsumeItemID=:id"),
                             {{QStringLiteral(":id"), o.value.toLongLong()}})
                     .toString(),
                 modify ? typed : typed.trimmed());
    }

    void validationOrderAndCommission_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("tcfs");
        QTest::addColumn<qint64>("tcjeb"); // hundredths
        QTest::newRow("blank name first") << "  " << true << 0 << "请输入商品名称!"
                                          << "fedtXM" << 0 << qint64(0);
        // With commission unticked, rule 0 and value 0 are stored even though rule 1 was chosen.
        QTest::newRow("no commission") << "足疗" << false << 1 << ""
                                       << "" << 0 << qint64(0);
        // Rule 1 stores the percent field (1250 hundredths) and rule 2 the perUnit field (325
        // hundredths); the other value is dropped.
        QTest::newRow("by amount") << "足疗" << true << 1 << ""
                                   << "" << 1 << qint64(1250);
        QTest::newRow("per unit") << "足疗" << true << 2 << ""
                                  << "" << 2 << qint64(325);
        // A ticked commission with no rule chosen is refused, and focus goes to radiotcjeb1.
        QTest::newRow("ticked, no rule") << "足疗" << true << 0 << "请选择一个提成方式。"
                                         << "radiotcjeb1" << 0 << qint64(0);
    }
    void validationOrderAndCommission() {
        QFETCH(QString, name);
        QFETCH(bool, ticked);
        QFETCH(int, rule);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(int, tcfs);
        QFETCH(qint64, tcjeb);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        // Category 01 exists so that the saved item's category can be read back.
        app.db().exec(QStringLiteral("insert into ItemFL(FLH,FLM,FLLB) values('01','服务',1)"));
        ItemInput in = input(ItemMode::Add, name, QStringLiteral("ZL"));
        addItem(app.db(), QStringLiteral("旧"), QStringLiteral("ZL")); // a taken code, checked after the name
        // A blank name keeps the taken code ZL, while the other rows switch to ZL2. Getting the
        // name message therefore shows that the name is checked before the short code.
        in.shortCode = name.trimmed().isEmpty() ? QStringLiteral("ZL") : QStringLiteral("ZL2");
        in.category = QStringLiteral("01");
        // Money is given in hundredths; 8846 must be read back unchanged as the price.
        in.price = Money::fromFen(8846);
        in.stockTracked = true;
        in.commission = ticked;
        in.chosenRule = rule;
        in.percent = Money::fromFen(1250);
        in.perUnit = Money::fromFen(325);
        const Outcome o = saveItem(*app.ctx, in);
        if (!message.isEmpty()) {
            QVERIFY(!o.ok);
            QCOMPARE(o.message, message);
            QCOMPARE(o.focus, focus);
            // After a refusal only the seeded 旧 row is left.
            QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from ConsumeItemInfo")).toInt(), 1);
            return;
        }
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("新增商品完成!"));
        // loadItem exposes the stored commission as rule and ruleValue.
        const auto rec = loadItem(app.db(), o.value.toLongLong());
        QVERIFY(rec);
        QCOMPARE(rec->rule, tcfs);
        QCOMPARE(rec->ruleValue.fen(), tcjeb);
        QCOMPARE(rec->price, Money::fromFen(8846));
        QCOMPARE(rec->category, QStringLiteral("01"));
        QVERIFY(rec->stockTracked);
        // A successful add writes exactly one OpLog row. It holds the logged-in user, PurviewID
        // 2028, the success result and a description that names the item.
        const RowSet log = app.db().query(QStringLiteral("select UserID,PurviewID,Result,Description from OpLog"));
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.value(0, QStringLiteral("UserID")).toString(), QStringLiteral("admin"));
        QCOMPARE(log.value(0, QStringLiteral("PurviewID")).toInt(), 2028);
        QCOMPARE(log.value(0, QStringLiteral("Result")).toString(), QStringLiteral("成功"));
        QCOMPARE(log.value(0, QStringLiteral("Description")).toString(), QStringLiteral("新增商品成功.商品名称[足疗]"));
    }

    // First a modify that succeeds and is logged, then the same modify with the ConsumeItemInfo
    // update refused.
    void modifyLogsAndDatabaseErrorRollsBack() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const qint64 id = addItem(app.db(), QStringLiteral("茶"), QStringLiteral("C"));
        ItemInput in = input(ItemMode::Modify, QStringLiteral("红茶"), QStringLiteral("C"));
        in.id = id;
        in.loadedShortCode = QStringLiteral("C");
        // The code stays C and loadedShortCode is C, so the uniqueness check passes on this
        // modify.
        QVERIFY(saveItem(*app.ctx, in).ok);
        QCOMPARE(loadItem(app.db(), id)->name, QStringLiteral("红茶"));
        QCOMPARE(app.db().scalar(QStringLiteral("select Description from OpLog")).toString(),
                 QStringLiteral("修改商品成功.商品名称[红茶]"));

        // A failing statement: nothing of the save stays, the failure is logged and reported.
        app.refuseWrites(QStringLiteral("ConsumeItemInfo"), QStringLiteral("update"), QStringLiteral("locked"));
        in.name = QStringLiteral("绿茶");
        const Outcome o = saveItem(*app.ctx, in);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("修改商品失败!"));
        // The failure comes back with an Error icon, and no transaction is left open.
        QCOMPARE(o.icon, Prompts::Icon::Error);
        QVERIFY(!app.db().inTransaction());
        // The name is still the one from the first save. The failure row follows the success row
        // in OpLog and names the attempted name, so this log entry outlives the rolled-back
        // update.
        QCOMPARE(loadItem(app.db(), id)->name, QStringLiteral("红茶"));
        const RowSet log = app.db().query(QStringLiteral("select Result,Description from OpLog order by ID"));
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.value(1, QStringLiteral("Result")).toString(), QStringLiteral("失败"));
        QCOMPARE(log.value(1, QStringLiteral("Description")).toString(), QStringLiteral("修改商品失败.商品名称[绿茶]"));
    }

    void listShowsCategoryNameOrCode() {
        TestApp app;
        // Category 02 has a blank name, so its code is shown instead.
        app.db().exec(QStringLiteral("insert into ItemFL(FLH,FLM,FLLB) values('01','饮料',0),('02','  ',0)"));
        addItem(app.db(), QStringLiteral("可乐"), QStringLiteral("KL"), QStringLiteral("01"));
        addItem(app.db(), QStringLiteral("雪碧"), QStringLiteral("XB"), QStringLiteral("02"));
        // Code 99 has no ItemFL row and still comes back as its code. An item with no category
        // yields an empty string.
        addItem(app.db(), QStringLiteral("果汁"), QStringLiteral("GZ"), QStringLiteral("99"));
        addItem(app.db(), QStringLiteral("矿泉水"), QStringLiteral("KQS"));
        // Stock is given only for itemid 1, the first item in a fresh database. The other items
        // come back with a null itemSL, so items without a depot row still appear in the list.
        app.db().exec(QStringLiteral("insert into ItemDepot(itemid,itemSL) values(1,7)"));
        const RowSet rows = itemList(app.db());
        // Rows are expected in insertion order.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(itemCategoryText(rows, 0), QStringLiteral("饮料"));
        QCOMPARE(itemCategoryText(rows, 1), QStringLiteral("02"));
        QCOMPARE(itemCategoryText(rows, 2), QStringLiteral("99"));
        QCOMPARE(itemCategoryText(rows, 3), QString());
        QCOMPARE(rows.value(0, QStringLiteral("itemSL")).toDouble(), 7.0);
        QVERIFY(rows.value(1, QStringLiteral("itemSL")).isNull());
    }

    void searchMatchesTypedTextLiterally_data() {
        QTest::addColumn<int>("field"); // 1 name, 2 short code
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        // The search is a prefix match, and rows come back in insertion order.
        QTest::newRow("name prefix") << 1 << "可" << QStringList{"可乐", "可%可"};
        // Typed % and _ count as plain characters. So 可% does not match 可乐, and A_ does not match
        // AB1.
        QTest::newRow("percent is literal") << 1 << "可%" << QStringList{"可%可"};
        QTest::newRow("underscore is literal") << 2 << "A_" << QStringList{"可乐"};
        // A quote and a backslash are passed as data and find the items whose codes start with
        // them.
        QTest::newRow("quote is data") << 2 << "O'" << QStringList{"奥'尼"};
        QTest::newRow("backslash is data") << 2 << "\\" << QStringList{"反斜"};
        QTest::newRow("no match") << 1 << "茶" << QStringList{};
    }
    void searchMatchesTypedTextLiterally() {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        TestApp app;
        addItem(app.db(), QStringLiteral("可乐"), QStringLiteral("A_1"));
        addItem(app.db(), QStringLiteral("可%可"), QStringLiteral("AB1"));
        addItem(app.db(), QStringLiteral("奥'尼"), QStringLiteral("O'N"));
        addItem(app.db(), QStringLiteral("反斜"), QStringLiteral("\\X"));
        const RowSet rows = itemList(app.db(), field == 1 ? ItemSearch::Name : ItemSearch::ShortCode, typed);
        QStringList got;
        for (int i = 0; i < rows.size(); ++i)
            got << rows.value(i, QStringLiteral("Description")).toString();
        QCOMPARE(got, names);
    }

    void deleteGuardFollowsStockSwitch_data() {
        QTest::addColumn<bool>("stockKeeping");
        QTest::addColumn<int>("stock"); // -1: no stock row
        QTest::addColumn<bool>("allowed");
        // Only a positive stock with stockKeeping on blocks a delete. Zero stock, no depot row, a
        // negative quantity or the switch turned off all allow it.
        QTest::newRow("on, stock 5") << true << 5 << false;
        QTest::newRow("on, stock 0") << true << 0 << true;
        QTest::newRow("on, no row") << true << -1 << true;
        QTest::newRow("on, negative") << true << -2 << true;
        QTest::newRow("off, stock 5") << false << 5 << true;
    }
    void deleteGuardFollowsStockSwitch() {
        QFETCH(bool, stockKeeping);
        QFETCH(int, stock);
        QFETCH(bool, allowed);
        TestApp app;
        app.ctx->settings.stockKeeping = stockKeeping;
        const qint64 id = addItem(app.db(), QStringLiteral("啤酒"), QStringLiteral("PJ"));
        const qint64 other = addItem(app.db(), QStringLiteral("红酒"), QStringLiteral("HJ"));
        // The other item's depot row, with stock 3, checks that the guard and the delete look only
        // at this item's row.
        app.db().exec(QStringLiteral("insert into ItemDepot(itemid,itemSL) values(:o,3)"),
                      {{QStringLiteral(":o"), other}});
        if (stock >= 0)
            app.db().exec(QStringLiteral("insert into ItemDepot(itemid,itemSL) values(:i,:s)"),
                          {{QStringLiteral(":i"), id}, {QStringLiteral(":s"), stock}});
        const Outcome o = checkDeleteItem(app.ctx->settings, app.db(), id);
        QCOMPARE(o.ok, allowed);
        if (!allowed) {
            QCOMPARE(o.message, QStringLiteral("该商品有库存，不能删除!"));
            return;
        }
        // deleteItem removes the item and its ItemDepot row and leaves the other item and its row
        // in place.
        deleteItem(app.db(), id);
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from ConsumeItemInfo")).toInt(), 1);
        QCOMPARE(
            app.db()
                .scalar(QStringLiteral("select count(*) from ItemDepot where itemid=:i"), {{QStringLiteral(":i"), id}})
                .toInt(),
            0);
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from ItemDepot")).toInt(), 1);
    }

    void deleteIsAllOrNothing() {
        TestApp app;
        const qint64 id = addItem(app.db(), QStringLiteral("啤酒"), QStringLiteral("PJ"));
        app.db().exec(QStringLiteral("insert into ItemDepot(itemid,itemSL) values(:i,0)"),
                      {{QStringLiteral(":i"), id}});
        // The ConsumeItemInfo delete is refused, and a zero-stock depot row exists that deleteItem
        // would also remove.
        app.refuseWrites(QStringLiteral("ConsumeItemInfo"), QStringLiteral("delete"), QStringLiteral("in use"));
        // deleteItem throws DbError and closes its transaction. The ItemDepot row is still there
        // afterwards, so neither deletion stays.
        QVERIFY_THROWS_EXCEPTION(DbError, deleteItem(app.db(), id));
        QVERIFY(!app.db().inTransaction());
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from ItemDepot")).toInt(), 1);
    }

    void categoryChoicesStartUncategorised() {
        TestApp app;
        app.db().exec(QStringLiteral("insert into ItemFL(FLH,FLM,FLLB) values('02','足浴',1),('01','饮料',0)"));
        // The first choice is a placeholder with an empty code and no service flag. Then come the
        // ItemFL rows, with 02, inserted first, ahead of 01; service is taken from FLLB 1.
        const auto c = itemCategoryChoices(app.db());
        QCOMPARE(c.size(), 3);
        QCOMPARE(c[0].name, QStringLiteral("未分类"));
        QVERIFY(c[0].code.isEmpty() && !c[0].service);
        QCOMPARE(c[1].code, QStringLiteral("02"));
        QVERIFY(c[1].service);
        QVERIFY(!c[2].service);
    }
};

QTEST_GUILESS_MAIN(TestCatalogueItems)
#include "tst_catalogue_items.moc"
