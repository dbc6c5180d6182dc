/*
 * Tests the two stock intake windows: one for consumable items, found by short code or by name,
 * and one for gifts, found by name. In each window, Return in a key field looks the record up,
 * fills the read-only stock, name and unit fields and moves focus to the quantity. OK confirms the
 * quantity, adds it to the stock and clears the form for the next entry. Results are checked in
 * ItemDepot and ZKSP and through the recorded prompts.
 */
#include "testsupport.h"

#include "app/database.h"
#include "catalogue/uxf_addItemDepotSL.h"
#include "catalogue/uxf_addLPDepotSL.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {
// Inserts an item with a fixed unit. tracked sets ItemKCBZ, and an item with it unset is refused
// by the intake window.
void addItem(Database &db, const QString &name, const QString &tm, bool tracked) {
    db.exec(QStringLiteral("insert into ConsumeItemInfo(Description,TM,Unit,ItemKCBZ) values(:d,:t,'瓶',:k)"),
            {{QStringLiteral(":d"), name}, {QStringLiteral(":t"), tm}, {QStringLiteral(":k"), tracked ? 1 : 0}});
}
} // namespace

class TestUxfAddDepotSL : public QObject {
    Q_OBJECT
private slots:
    void itemIntakeByShortCode() {
        TestApp app;
        addItem(app.db(), QStringLiteral("啤酒"), QStringLiteral("PJ"), true);
        addItem(app.db(), QStringLiteral("毛巾"), QStringLiteral("MJ"), false);
        Tfrmxf_addItemDepotSL w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("商品入库"));
        auto *code = child<QLineEdit>(w, "fedtitemTM");
        auto *name = child<QLineEdit>(w, "fedtitemMC");
        auto *qty = child<QSpinBox>(w, "fedtSL");
        auto *ok = child<QPushButton>(w, "btnOk");

        // Enter in an empty short code asks for it.
        QTest::keyClick(code, Qt::Key_Return);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("请输入商品简称!"));

        // An item without stock keeping is refused and both keys are cleared.
        QTest::keyClicks(code, QStringLiteral("MJ"));
        name->setText(QStringLiteral("毛巾"));
        QTest::keyClick(code, Qt::Key_Return);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("该消费商品不是计算库存商品，不能进行入库操作!"));
        QVERIFY(code->text().isEmpty() && name->text().isEmpty());

        // Found: the stock, name and unit are shown and the quantity takes the focus.
        QTest::keyClicks(code, QStringLiteral("PJ"));
        QTest::keyClick(code, Qt::Key_Return);
        // No ItemDepot row exists yet for the item, so its stock shows 0.
        QCOMPARE(child<QLineEdit>(w, "fedtitemSL")->text(), QStringLiteral("0"));
        QCOMPARE(child<QLineEdit>(w, "fedtXFXM")->text(), QStringLiteral("啤酒"));
        QCOMPARE(child<QLineEdit>(w, "fedtUnit")->text(), QStringLiteral("瓶"));
        QCOMPARE(w.focusWidget(), qty);

        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("请输入商品入库数!"));
        qty->setValue(12);
        // The confirmation names the quantity. Answering No leaves ItemDepot empty.
        app.prompts.answers.enqueue(false);
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("确认该商品的入库数是<12>吗?"));
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from ItemDepot")).toInt(), 0);
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("商品入库完成!"));
        // After a save, the short code, quantity and name display are reset for the next intake.
        QVERIFY(code->text().isEmpty());
        QCOMPARE(qty->value(), 0);
        QCOMPARE(child<QLineEdit>(w, "fedtXFXM")->text(), QString());

        // A correction: -3 lowers both figures; the quantity shows red while negative.
        name->setText(QStringLiteral("啤酒"));
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(child<QLineEdit>(w, "fedtitemSL")->text(), QStringLiteral("12"));
        qty->setValue(-3);
        QVERIFY(qty->styleSheet().contains(QStringLiteral("red")));
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("商品入库完成!"));
        // The red style goes again once the form is reset after the save.
        QVERIFY(!qty->styleSheet().contains(QStringLiteral("red")));
        const RowSet r = app.db().query(QStringLiteral("select itemSL,itemLJSL,itemMC,itemTM from ItemDepot"));
        QCOMPARE(r.size(), 1);
        // Both the current stock and the running total drop by 3, from 12 to 9, and one row is
        // updated rather than a second one inserted.
        QCOMPARE(r.value(0, QStringLiteral("itemSL")).toDouble(), 9.0);
        QCOMPARE(r.value(0, QStringLiteral("itemLJSL")).toDouble(), 9.0);
        QCOMPARE(r.value(0, QStringLiteral("itemTM")).toString(), QStringLiteral("PJ"));

        // Nothing found on OK: the lookup's own message, then the request for an item.
        app.prompts.clear();
        // OK with an unknown code runs the lookup first, which reports the item missing and clears
        // the code. The window then refuses because no item is chosen.
        QTest::keyClicks(code, QStringLiteral("XX"));
        qty->setValue(1);
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(app.prompts.texts(),
                 (QStringList{QStringLiteral("不存在该商品!"), QStringLiteral("请先输入商品名称!")}));
        QVERIFY(code->text().isEmpty());
    }

    void giftIntakeByName() {
        TestApp app;
        // Two gifts share one name, each with stock 2 and total 2, so the two sums start at 2 + 2
        // + 2 + 2 = 8.
        for (const char *n : {"浴巾", "浴巾"})
            app.db().exec(QStringLiteral("insert into ZKSP(ItemName,jf_num,DefItemSL,THLJSL) values(:n,10,2,2)"),
                          {{QStringLiteral(":n"), QString::fromUtf8(n)}});
        Tfrmxf_addLPDepotSL w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("礼品入库"));
        auto *name = child<QLineEdit>(w, "fedtitemMC");
        auto *qty = child<QSpinBox>(w, "fedtSL");
        auto *ok = child<QPushButton>(w, "btnOk");
        // A prefix of the name is not found, and the name field is cleared.
        name->setText(QStringLiteral("浴"));
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("不存在该礼品!"));
        QVERIFY(name->text().isEmpty());
        name->setText(QStringLiteral("浴巾"));
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(child<QLineEdit>(w, "fedtitemSL")->text(), QStringLiteral("2"));
        QCOMPARE(w.focusWidget(), qty);
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("请输入礼品入库数!"));
        // Enter takes the typed quantity and moves on to OK; Enter there presses it.
        qty->selectAll();
        QTest::keyClicks(qty, QStringLiteral("5"));
        QTest::keyClick(qty, Qt::Key_Return);
        QCOMPARE(w.focusWidget(), ok);
        QTest::keyClick(ok, Qt::Key_Return);
        // Only the last two prompts are compared: the confirmation showing the typed 5, then the
        // success notice.
        QCOMPARE(app.prompts.texts().mid(app.prompts.shown.size() - 2),
                 (QStringList{QStringLiteral("确认该礼品的入库数是<5>吗?"), QStringLiteral("礼品入库完成!")}));
        // Both rows with that name received 5 in both columns: 8 + 4 × 5 = 28.
        QCOMPARE(app.db().scalar(QStringLiteral("select sum(DefItemSL)+sum(THLJSL) from ZKSP")).toDouble(), 28.0);
        QVERIFY(name->text().isEmpty());
    }
};

QTEST_MAIN(TestUxfAddDepotSL)
#include "tst_uxf_addDepotSL.moc"
