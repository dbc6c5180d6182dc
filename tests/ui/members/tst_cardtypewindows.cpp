/*
 * Tests the card-type list with its add and modify dialog, and the points-rule window, through
 * their widgets and a test database. Tfrmxf_KLXGL lists RebateInfo rows in a DataGrid and opens
 * Tfrmxf_AddKLX to add or modify a type. A ModalHookGuard hook fills and saves that dialog in
 * place of its modal run, and the list is checked after it returns. Tfrmxf_AddKLX is also built
 * directly, with a mode string and a type key, to test its refusals, including a type deleted by
 * another connection. Tfrmxf_jfgl stores the base score in SysParameters and updates
 * app.ctx->settings only when the save succeeds.
 */
#include "testsupport.h"

#include "app/database.h"
#include "app/tileregistry.h"
#include "common/datagrid.h"
#include "common/modal.h"
#include "members/uxf_AddKLX.h"
#include "members/uxf_KLXGL.h"
#include "members/uxf_jfgl.h"

#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace {
// Column 0 holds the type name, so this lists the types in grid order.
QStringList names(const DataGrid *g) {
    QStringList out;
    for (int r = 0; r < g->gridModel()->dataRowCount(); ++r)
        out << g->gridModel()->displayText(r, 0);
    return out;
}

// Sets name, rebate and days, then clicks OK without closing the dialog. A refused save therefore
// leaves it open for a second call, which the modify hook uses.
void fillAndSave(QDialog &d, const QString &name, int rebate, int days) {
    auto *xm = child<QLineEdit>(d, "fedtXM");
    xm->clear();
    xm->insert(name); // typed text: the test keyboard knows ASCII only
    child<QSpinBox>(d, "fedtZK")->setValue(rebate);
    child<QSpinBox>(d, "fedtXE")->setValue(days);
    QTest::mouseClick(child<QPushButton>(d, "btnOk"), Qt::LeftButton);
}

// Orders by ID descending so the value read comes from the newest log row.
QString lastLog(Database &db) {
    return db.scalar(QStringLiteral("select Description from OpLog order by ID desc")).toString();
}
} // namespace

class TestCardTypeWindows : public QObject {
    Q_OBJECT
private slots:
    void listAddModifyDelete() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        // Seeds one type with rebate 80, 365 days and remark 八折, whose displayed values row 0
        // checks below.
        app.db().exec(
            QStringLiteral("insert into RebateInfo(TypeName,Rebate,FeeTotal,TypeBZ) values('金卡',80,365,'八折')"));
        Tfrmxf_KLXGL w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("卡类型规则管理"));
        QVERIFY(child<QToolButton>(w, "tbtnOther")->isHidden());
        QCOMPARE(w.printTitleLines().first(), QStringLiteral("卡 类 型 信 息 表") + QString(26, QLatin1Char(' ')));
        auto *g = w.grid();
        // The four columns are name, rebate, days and remark, as the displayed values of row 0
        // show.
        QCOMPARE(g->gridModel()->columnCount(), 4);
        QCOMPARE(g->gridModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("折扣率(%)"));
        QCOMPARE(g->horizontalHeader()->defaultAlignment(), Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(g->gridModel()->displayText(0, 1), QStringLiteral("80"));
        QCOMPARE(g->gridModel()->displayText(0, 2), QStringLiteral("365"));
        QCOMPARE(g->gridModel()->displayText(0, 3), QStringLiteral("八折"));

        ModalHookGuard hook;
        QStringList captions;
        int loadedRebate = -1, loadedDays = -1;
        // Add: a new type starts at 100 % and never expires.
        hook.set([&](QDialog &d) {
            captions << d.windowTitle();
            loadedRebate = child<QSpinBox>(d, "fedtZK")->value();
            loadedDays = child<QSpinBox>(d, "fedtXE")->value();
            fillAndSave(d, QStringLiteral("银卡"), 95, 0);
            return d.result();
        });
        QTest::mouseClick(child<QToolButton>(w, "tbtnAdd"), Qt::LeftButton);
        QCOMPARE(loadedRebate, 100);
        QCOMPARE(loadedDays, 0);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("增加卡类型成功!"));
        // The list reloads after the add and shows the new type after 金卡.
        QCOMPARE(names(g), (QStringList{"金卡", "银卡"}));
        QCOMPARE(lastLog(app.db()), QStringLiteral("新增卡类型成功.卡类型名[银卡],卡折扣[95]"));

        // Modify, by a double click on the row: the type is loaded; renaming onto 金卡 is refused
        // and the dialog stays open.
        g->setCurrentDataRow(1);
        int refusedResult = -1;
        QString loadedName;
        // The hook saves twice. The first save, renaming onto 金卡, must leave the dialog
        // unaccepted; the second keeps the name 银卡 with new values.
        hook.set([&](QDialog &d) {
            captions << d.windowTitle();
            loadedName = child<QLineEdit>(d, "fedtXM")->text();
            fillAndSave(d, QStringLiteral("金卡"), 90, 30);
            refusedResult = d.result();
            fillAndSave(d, QStringLiteral("银卡"), 90, 30);
            return d.result();
        });
        // As a mouse sends it: the press of the first click, then the double-click.
        const QPoint cell = g->visualRect(g->gridModel()->index(1, 0)).center();
        QTest::mousePress(g->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(loadedName, QStringLiteral("银卡"));
        QCOMPARE(refusedResult, int(QDialog::Rejected));
        QVERIFY(app.prompts.texts().contains(QStringLiteral("该卡类型已存在，请重新输入!")));
        QCOMPARE(app.prompts.lastText(), QStringLiteral("修改卡类型成功!"));
        // Row 1 now shows the modified rebate 90 and 30 days.
        QCOMPARE(g->gridModel()->displayText(1, 1), QStringLiteral("90"));
        QCOMPARE(g->gridModel()->displayText(1, 2), QStringLiteral("30"));
        QCOMPARE(captions, (QStringList{"新增卡类型", "修改卡类型"}));

        // Delete asks under "系统提示" with No preselected; a type in use stays, with the cards named.
        app.db().exec(QStringLiteral("insert into CardInfo(CardID,CardType,CardState) values('9001',:t,1)"),
                      {{QStringLiteral(":t"), g->gridModel()->field(0, QStringLiteral("CardType"))}});
        // The card just inserted uses the key the grid holds for row 0, so deleting 金卡 finds a
        // card still in use.
        g->setCurrentDataRow(0);
        // The queued No cancels the first delete. The second delete has no queued answer and goes
        // on to the in-use check.
        app.prompts.answers.enqueue(false);
        QTest::mouseClick(child<QToolButton>(w, "tbtndel"), Qt::LeftButton);
        QCOMPARE(app.prompts.shown.last().title, QStringLiteral("系统提示"));
        QCOMPARE(app.prompts.shown.last().defaultButton, Prompts::Button::No);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("是否删除卡类型名为<金卡>的信息?"));
        QTest::mouseClick(child<QToolButton>(w, "tbtndel"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("卡类型<金卡>还有1张会员卡在使用(卡号:9001),不能删除!"));
        QCOMPARE(names(g), (QStringList{"金卡", "银卡"}));
        // 银卡 has no cards, so its delete goes through and is logged.
        g->setCurrentDataRow(1);
        QTest::mouseClick(child<QToolButton>(w, "tbtndel"), Qt::LeftButton);
        QCOMPARE(names(g), QStringList{"金卡"});
        QCOMPARE(lastLog(app.db()), QStringLiteral("删除卡类型成功.卡类型名[银卡]"));
    }

    void dialogRefusals() {
        TestApp app;
        app.db().exec(QStringLiteral("insert into RebateInfo(TypeName) values('金卡')"));
        // Add mode takes -1 as its key, since there is no row to load.
        Tfrmxf_AddKLX d(*app.ctx, QStringLiteral("Add"), -1);
        d.show();
        QCOMPARE(child<QSpinBox>(d, "fedtZK")->maximum(), 100);
        d.save();
        QCOMPARE(app.prompts.lastText(), QStringLiteral("请输入卡类型名!"));
        QCOMPARE(d.focusWidget(), child<QLineEdit>(d, "fedtXM"));
        child<QLineEdit>(d, "fedtXM")->insert(QStringLiteral("金卡"));
        // A duplicate name is refused with a Question icon, and nothing is inserted: RebateInfo
        // still holds one row.
        d.save();
        QCOMPARE(app.prompts.lastText(), QStringLiteral("您输入的卡类型已经存在,请重新输入!"));
        QCOMPARE(app.prompts.shown.last().icon, Prompts::Icon::Question);
        QCOMPARE(app.prompts.shown.last().title, QStringLiteral("提示"));
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from RebateInfo")).toInt(), 1);
    }

    void modifyOfATypeDeletedMeanwhile() {
        TestApp app;
        const qint64 key = app.db().insert(QStringLiteral("insert into RebateInfo(TypeName,Rebate) values('金卡',90)"),
                                           {}, QStringLiteral("CardType"));
        // Modify mode loads the row for the given key into the boxes.
        Tfrmxf_AddKLX d(*app.ctx, QStringLiteral("Modify"), key);
        d.show();
        QCOMPARE(child<QLineEdit>(d, "fedtXM")->text(), QStringLiteral("金卡"));
        QCOMPARE(child<QSpinBox>(d, "fedtZK")->value(), 90);
        // A second connection deletes the row behind the dialog. save finds it gone, refuses, and
        // does not write it back, as the count of 0 shows.
        app.connectAgain()->exec(QStringLiteral("delete from RebateInfo"));
        d.save();
        QCOMPARE(app.prompts.lastText(), QStringLiteral("该卡类型已被删除,请重新选择!"));
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from RebateInfo")).toInt(), 0);
    }

    void pointsRulesWindow() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        {
            // The window is scoped to this block, so the checks after it read the database and
            // settings after the first window is destroyed.
            Tfrmxf_jfgl w(*app.ctx);
            w.show();
            QCOMPARE(w.windowTitle(), QStringLiteral("积分规则"));
            auto *base = child<QDoubleSpinBox>(w, "fedtBaseScore");
            // The base score starts at 10.0, steps by 0.5 up to 100000, and the two other score
            // boxes stay hidden.
            QCOMPARE(base->value(), 10.0);
            QCOMPARE(base->singleStep(), 0.5);
            QCOMPARE(base->maximum(), 100000.0);
            QVERIFY(child<QDoubleSpinBox>(w, "fedtScorePrice")->isHidden());
            QVERIFY(child<QSpinBox>(w, "fedtValveScore")->isHidden());
            QCOMPARE(w.focusWidget(), base);
            base->setValue(12.5);
            // Enter in the box moves to 确定(&O); Enter there saves.
            QTest::keyClick(base, Qt::Key_Return);
            auto *ok = child<QPushButton>(w, "btnOk");
            QCOMPARE(w.focusWidget(), ok);
            QTest::keyClick(ok, Qt::Key_Return);
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }
        QCOMPARE(app.prompts.lastText(), QStringLiteral("修改积分规则成功!"));
        // 12.5 is stored as 1250, its count in fen, and the same Money::fromFen(1250) is placed in
        // the shared settings.
        QCOMPARE(app.db().scalar(QStringLiteral("select PValue from SysParameters where PName='BaseScore'")).toString(),
                 QStringLiteral("1250"));
        QCOMPARE(app.ctx->settings.baseScore, Money::fromFen(1250));
        Tfrmxf_jfgl again(*app.ctx);
        again.show();
        // Reopened, the box shows the stored 1250 fen as ￥12.50.
        QCOMPARE(child<QDoubleSpinBox>(again, "fedtBaseScore")->text(), QStringLiteral("￥12.50"));

        // A failed save keeps the window open and says so.
        app.refuseWrites(QStringLiteral("SysParameters"), QStringLiteral("update"), QStringLiteral("disk full"));
        child<QDoubleSpinBox>(again, "fedtBaseScore")->setValue(0);
        again.save();
        QCOMPARE(app.prompts.lastText(), QStringLiteral("修改积分规则失败!"));
        QCOMPARE(app.prompts.shown.last().icon, Prompts::Icon::Error);
        QCOMPARE(again.result(), int(QDialog::Rejected));
        // The failed update leaves the settings at 1250, so they change only after the write
        // succeeds.
        QCOMPARE(app.ctx->settings.baseScore, Money::fromFen(1250));
    }

    void tilesOpenTheWindows() {
        TestApp app;
        TileRegistry registry;
        registerAllTiles(registry);
        ModalHookGuard hook;
        QStringList opened;
        hook.set([&opened](QDialog &d) {
            opened << d.objectName() + QLatin1Char(':') + d.windowTitle();
            return 0;
        });
        // Each tile is expected to open its window once, in this order.
        for (const char *tile : {"imgXT_KLXSZ", "imgXT_JFGZSZ"}) {
            const auto open = registry.find(QString::fromLatin1(tile));
            QVERIFY2(open, tile);
            open(*app.ctx, nullptr);
        }
        QCOMPARE(opened, (QStringList{"Tfrmxf_KLXGL:卡类型规则管理", "Tfrmxf_jfgl:积分规则"}));
    }
};

QTEST_MAIN(TestCardTypeWindows)
#include "tst_cardtypewindows.moc"
