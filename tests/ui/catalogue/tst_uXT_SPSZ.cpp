/*
 * Tests the goods settings window, whose tab widget holds pages for categories, consumable items
 * and exchange gifts. Each page's tool buttons open a modal item or gift dialog, and a
 * ModalHookGuard callback scripts that dialog. The callback's checks sit in an immediately invoked
 * void lambda because QCOMPARE and QVERIFY return from their enclosing function on failure, while
 * the outer lambda must still return the dialog result. Once the dialog closes, the tests read the
 * page grids, the recorded prompts and the ConsumeItemInfo, ItemDepot and OpLog tables.
 */
#include "testsupport.h"

#include "app/database.h"
#include "app/tileregistry.h"
#include "catalogue/uXT_SPSZ.h"
#include "common/datagrid.h"
#include "common/modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {
// Lists the display text of one column for every data row, in grid order.
QStringList column(DataGrid *grid, int col) {
    QStringList out;
    for (int r = 0; r < grid->gridModel()->dataRowCount(); ++r)
        out << grid->gridModel()->displayText(r, col);
    return out;
}

} // namespace

class TestUXT_SPSZ : public QObject {
    Q_OBJECT
private slots:
    void itemDialogSavesThroughTheWindow() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        // There are two categories: 01 with FLLB 0 and 02 with FLLB 1. The dialog's category list
        // puts an unclassified entry first, so 02 sits at index 2.
        app.db().exec(QStringLiteral("insert into ItemFL(FLH,FLM,FLLB) values('01','饮料',0),('02','足疗',1)"));
        TfrmXT_SPSZ w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("商品设置"));
        auto *tabs = child<QTabWidget>(w, "PageControl1");
        QCOMPARE(tabs->tabText(0), QStringLiteral("商品分类设置"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("消费商品设置"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("兑换礼品设置"));
        tabs->setCurrentIndex(1);
        QVERIFY(child<QToolButton>(w, "tbtnSPRK")->isHidden()); // stock keeping is off
        auto *grid = child<DataGrid>(w, "DBGridEh1");
        ModalHookGuard hook;

        // Add: ticking the commission box without a rule is refused and the dialog stays open.
        int attempts = 0;
        hook.set([&](QDialog &d) {
            [&] {
                QCOMPARE(d.windowTitle(), QStringLiteral("新增商品"));
                auto *cmb = child<QComboBox>(d, "cmbFLM");
                QCOMPARE(cmb->itemText(0), QStringLiteral("未分类"));
                // The commission box stays disabled until a service category is chosen. Picking
                // index 2 ticks the service flag and enables the box.
                QVERIFY(!child<QCheckBox>(d, "chkTCSZ")->isEnabled());
                child<QLineEdit>(d, "fedtXM")->setText(QStringLiteral("足底按摩"));
                child<QLineEdit>(d, "fedtDW")->setText(QStringLiteral("次"));
                // The short code is typed with spaces around it and later read back as ZDAM, so
                // the save trims it.
                QTest::keyClicks(child<QLineEdit>(d, "fedtTM"), QStringLiteral(" ZDAM "));
                child<QDoubleSpinBox>(d, "fedtDJ")->setValue(68.5);
                cmb->setCurrentIndex(2); // a service category
                QVERIFY(child<QCheckBox>(d, "chkFLLB")->isChecked());
                QVERIFY(child<QCheckBox>(d, "chkTCSZ")->isEnabled());
                child<QCheckBox>(d, "chkTCSZ")->setChecked(true);
                QTest::mouseClick(child<QPushButton>(d, "btnOk"), Qt::LeftButton);
                ++attempts;
                // Ticking the box without choosing a rule is refused. Focus goes to the first
                // rule's radio button, and the dialog stays Rejected so the script can carry on.
                QCOMPARE(app.prompts.lastText(), QStringLiteral("请选择一个提成方式。"));
                QCOMPARE(d.focusWidget(), child<QRadioButton>(d, "radiotcjeb1"));
                QCOMPARE(d.result(), int(QDialog::Rejected));
                child<QDoubleSpinBox>(d, "fedttcjeb1")->setValue(30);
                // Switching to the second rule clears the amount typed for the first, so only one
                // rule's amount is kept.
                QTest::mouseClick(child<QRadioButton>(d, "Radiotcjeb2"), Qt::LeftButton);
                QCOMPARE(child<QDoubleSpinBox>(d, "fedttcjeb1")->value(), 0.0); // the other rule's value goes
                child<QDoubleSpinBox>(d, "fedttcjeb2")->setValue(2.5);
                QTest::mouseClick(child<QPushButton>(d, "btnOk"), Qt::LeftButton);
            }();
            return d.result();
        });
        QTest::mouseClick(child<QToolButton>(w, "tbtnAddXFSP"), Qt::LeftButton);
        QCOMPARE(attempts, 1);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("新增商品完成!"));
        const RowSet r = app.db().query(QStringLiteral("select * from ConsumeItemInfo"));
        QCOMPARE(r.size(), 1);
        // Stored values: the trimmed code, category 02, tcfs 2 for the second rule, and tcjeb 250
        // for the entered 2.5, i.e. 2.5 × 100 kept as an integer.
        QCOMPARE(r.value(0, QStringLiteral("TM")).toString(), QStringLiteral("ZDAM"));
        QCOMPARE(r.value(0, QStringLiteral("ItemFL")).toString(), QStringLiteral("02"));
        QCOMPARE(r.value(0, QStringLiteral("tcfs")).toInt(), 2);
        QCOMPARE(r.value(0, QStringLiteral("tcjeb")).toLongLong(), 250); // fen per unit
        QCOMPARE(column(grid, 0), QStringList{QStringLiteral("足底按摩")});
        QCOMPARE(column(grid, 2), QStringList{QStringLiteral("足疗")});
        // The grid shows the category name rather than its code, and the price with two decimals.
        QCOMPARE(column(grid, 4), QStringList{QStringLiteral("68.50")});

        // Modify: the dialog loads the item; choosing a goods category drops the commission.
        hook.set([&](QDialog &d) {
            [&] {
                QCOMPARE(d.windowTitle(), QStringLiteral("修改商品"));
                QCOMPARE(child<QLineEdit>(d, "fedtXM")->text(), QStringLiteral("足底按摩"));
                QVERIFY(child<QRadioButton>(d, "Radiotcjeb2")->isChecked());
                QCOMPARE(child<QDoubleSpinBox>(d, "fedttcjeb2")->value(), 2.5);
                QCOMPARE(child<QComboBox>(d, "cmbFLM")->currentIndex(), 2);
                child<QComboBox>(d, "cmbFLM")->setCurrentIndex(1);
                QVERIFY(!child<QCheckBox>(d, "chkTCSZ")->isChecked());
                QVERIFY(!child<QRadioButton>(d, "Radiotcjeb2")->isChecked());
                child<QLineEdit>(d, "fedtXM")->setText(QStringLiteral("足底按摩(大)"));
                QTest::mouseClick(child<QPushButton>(d, "btnOk"), Qt::LeftButton);
            }();
            return d.result();
        });
        grid->setCurrentDataRow(0);
        QTest::mouseClick(child<QToolButton>(w, "tbtnXGXFSP"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("修改商品完成!"));
        QCOMPARE(column(grid, 0), QStringList{QStringLiteral("足底按摩(大)")});
        QCOMPARE(column(grid, 2), QStringList{QStringLiteral("饮料")});
        // tcfs reads 0 after the save. OpLog holds two entries under 2028, one for the add and one
        // for the modify.
        QCOMPARE(app.db().scalar(QStringLiteral("select tcfs from ConsumeItemInfo")).toInt(), 0);
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from OpLog where PurviewID=2028")).toInt(), 2);
    }

    void searchAndDeleteOnTheItemsTab() {
        TestApp app;
        // Stock keeping is switched on both in the stored settings and in the context, and the
        // items tab then shows the intake button.
        app.setTx(QStringLiteral("是否启用库存"), QStringLiteral("是"));
        app.ctx->settings.stockKeeping = true;
        for (const char *n : {"可乐", "可%可", "雪碧"})
            app.db().exec(QStringLiteral("insert into ConsumeItemInfo(Description,TM) values(:d,:d)"),
                          {{QStringLiteral(":d"), QString::fromUtf8(n)}});
        // The ItemDepot rows refer to itemid 1 with stock 4 and itemid 3 with stock 0. The checks
        // below match these to the first and third inserted items.
        app.db().exec(QStringLiteral("insert into ItemDepot(itemid,itemSL) values(1,4),(3,0)"));
        TfrmXT_SPSZ w(*app.ctx);
        w.show();
        child<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
        QVERIFY(!child<QToolButton>(w, "tbtnSPRK")->isHidden());
        auto *grid = child<DataGrid>(w, "DBGridEh1");
        QCOMPARE(grid->gridModel()->dataRowCount(), 3);

        auto *text = child<QLineEdit>(w, "tsedtValue");
        // Return runs the search. The % in the text is matched literally, so only the item holding
        // it is shown. With the text cleared and the second condition chosen, the query button
        // shows all three items again.
        text->setText(QStringLiteral("可%"));
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(column(grid, 0), QStringList{QStringLiteral("可%可")});
        text->clear();
        child<QComboBox>(w, "tscomboTJ")->setCurrentIndex(1);
        QTest::mouseClick(child<QPushButton>(w, "tbtnCXXFSP"), Qt::LeftButton);
        QCOMPARE(grid->gridModel()->dataRowCount(), 3);

        // An item with stock stays; one with stock 0 goes with its stock row after the question.
        grid->setCurrentDataRow(0);
        QTest::mouseClick(child<QToolButton>(w, "tbtnSCSP"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("该商品有库存，不能删除!"));
        grid->setCurrentDataRow(2);
        app.prompts.answers.enqueue(false);
        QTest::mouseClick(child<QToolButton>(w, "tbtnSCSP"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("确认要删除消费项目<雪碧>?"));
        QCOMPARE(grid->gridModel()->dataRowCount(), 3);
        QTest::mouseClick(child<QToolButton>(w, "tbtnSCSP"), Qt::LeftButton);
        QCOMPARE(column(grid, 0), (QStringList{QStringLiteral("可乐"), QStringLiteral("可%可")}));
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from ItemDepot")).toInt(), 1);
    }

    void giftTabAddsModifiesAndDeletes() {
        TestApp app;
        TfrmXT_SPSZ w(*app.ctx);
        w.show();
        child<QTabWidget>(w, "PageControl1")->setCurrentIndex(2);
        // With default settings in this fresh app, the gift intake button is hidden.
        QVERIFY(child<QToolButton>(w, "tbtnLPRK")->isHidden());
        auto *grid = child<DataGrid>(w, "DBGridEh2");
        ModalHookGuard hook;
        hook.set([&](QDialog &d) {
            [&] {
                QCOMPARE(d.windowTitle(), QStringLiteral("增加兑换礼品"));
                QCOMPARE(child<QDateEdit>(d, "dpksrq")->date(), QDate(2026, 12, 1));
                QCOMPARE(child<QDateEdit>(d, "dpjsrq")->date(), QDate(2027, 12, 1));
                child<QLineEdit>(d, "fedtDescription")->setText(QStringLiteral("浴巾"));
                QTest::mouseClick(child<QPushButton>(d, "fbtnAdd"), Qt::LeftButton);
                // A gift with zero points is refused and the dialog stays open. Setting 300 points
                // and an end equal to the start then lets the save through.
                QCOMPARE(app.prompts.lastText(), QStringLiteral("兑换积分不能为零,请输入积分数!"));
                child<QSpinBox>(d, "fedtjf_num")->setValue(300);
                child<QDateEdit>(d, "dpjsrq")->setDate(QDate(2026, 12, 1)); // one day
                QTest::mouseClick(child<QPushButton>(d, "fbtnAdd"), Qt::LeftButton);
            }();
            return d.result();
        });
        QTest::mouseClick(child<QToolButton>(w, "tbtnZJTHSP"), Qt::LeftButton);
        QCOMPARE(column(grid, 0), QStringList{QStringLiteral("浴巾")});
        QCOMPARE(column(grid, 1), QStringList{QStringLiteral("300")});
        QCOMPARE(column(grid, 3), QStringList{QStringLiteral("2026-12-01")});

        hook.set([&](QDialog &d) {
            [&] {
                QCOMPARE(d.windowTitle(), QStringLiteral("修改兑换礼品"));
                QCOMPARE(child<QSpinBox>(d, "fedtjf_num")->value(), 300);
                child<QSpinBox>(d, "fedtjf_num")->setValue(500);
                QTest::mouseClick(child<QPushButton>(d, "fbtnAdd"), Qt::LeftButton);
            }();
            return d.result();
        });
        // Modify loads the stored 300 points, and the new 500 shows in column 1 after OK.
        grid->setCurrentDataRow(0);
        QTest::mouseClick(child<QToolButton>(w, "tbtnXGTHSP"), Qt::LeftButton);
        QCOMPARE(column(grid, 1), QStringList{QStringLiteral("500")});

        // Delete asks with the gift's name and, with nothing queued, removes the only row.
        QTest::mouseClick(child<QToolButton>(w, "tbtnSCTHSP"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("确认要删除兑换商品<浴巾>?"));
        QCOMPARE(grid->gridModel()->dataRowCount(), 0);
    }

    void tileOpensTheWindow() {
        TileRegistry registry;
        registerAllTiles(registry);
        QVERIFY(registry.contains(QStringLiteral("imgXT_XFSPSZ")));
        TestApp app;
        ModalHookGuard hook;
        QString opened;
        // The tile registered as imgXT_XFSPSZ opens this window modally. The hook rejects it at
        // once and keeps the dialog's object name.
        hook.set([&](QDialog &d) {
            opened = d.objectName();
            return int(QDialog::Rejected);
        });
        registry.find(QStringLiteral("imgXT_XFSPSZ"))(*app.ctx, nullptr);
        QCOMPARE(opened, QStringLiteral("TfrmXT_SPSZ"));
    }
};

QTEST_MAIN(TestUXT_SPSZ)
#include "tst_uXT_SPSZ.moc"
