/*
 * Checks the shift handover dialog: the totals it reads for the logged-in operator, password
 * checking, marking bills as handed over, and handing over again from the front-desk board. day
 * seeds four ConsumeMaster bills for qt001 under a fixed clock, kAt. The tests then read the
 * labels, and marked counts flagged bills to show what a handover wrote. handOver fills the
 * password and presses OK; it is used directly and from a modal hook. One test changes the data
 * from a second connection while the dialog is open, to check that 交班 reads the figures again
 * before writing.
 */
#include "testsupport.h"

#include "app/database.h"
#include "app/uM_MQTXF.h"
#include "app/uTarvelxyMain.h"
#include "frontdesk/moneybox.h"
#include "schema/schema.h"
#include "system/uRelogin.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Fixed clock for every test. lblDBSJ shows it, and advancing it gives the later handover time.
const QDateTime kAt(QDate(2026, 12, 1), QTime(18, 0, 0));

// qt001's shift: a paid bill (100.00 cash less 3.50 change, 10.00 voucher, 40.00 card) and a
// cancelled one of 12.30, both settled this afternoon, one of 7.77 cash settled before last
// midnight and not handed over, and one of yesterday morning handed over.
void day(TestApp &app) {
    app.loginAs(QStringLiteral("qt001"));
    app.db().execScript(QStringLiteral(
        "insert into ConsumeMaster(KHConsumeSN,JZR_ID,JZBZ,JZSJ,RealCash,ZLJE,DJQJE,HYKJE,SJXFCJE,JJBBZ) values"
        "('P1','qt001',1,'2026-12-01 15:00:00',10000,-350,1000,4000,14650,0),"
        "('T1','qt001',3,'2026-12-01 16:00:00',0,0,0,0,1230,0),"
        "('Y1','qt001',1,'2026-11-30 23:50:00',777,0,0,0,777,0),"
        "('Y0','qt001',1,'2026-11-30 09:00:00',5000,0,0,0,5000,1)"));
}

QString text(QWidget &w, const char *name) {
    return child<QLabel>(w, name)->text();
}

// Counts bills flagged as handed over; after day only Y0 is flagged, so the count starts at 1.
int marked(TestApp &app) {
    return app.db().scalar(QStringLiteral("select count(*) from ConsumeMaster where JJBBZ=1")).toInt();
}

// Fills the handover window and presses 交班; the question is answered Yes.
int handOver(QDialog &d, const QString &password) {
    child<QLineEdit>(d, "edtYZ")->setText(password);
    QTest::mouseClick(child<QPushButton>(d, "btnOK"), Qt::LeftButton);
    return d.result();
}

} // namespace

class TestRelogin : public QObject {
    Q_OBJECT
private slots:
    void showsTotalsAndHandsOver() {
        TestApp app(kAt);
        day(app);
        TfrmRelogin dlg(*app.ctx);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("交接班管理"));
        QCOMPARE(text(dlg, "lblDBSJ"), QStringLiteral("2026-12-01 18:00:00"));
        QCOMPARE(text(dlg, "lblYYY"), QStringLiteral("qt001"));
        // The cash figure is 100.00 − 3.50 from P1 plus 7.77 from Y1 = 104.27. Y0 is already
        // handed over, and cancelled T1 carries no cash.
        QCOMPARE(text(dlg, "lblXJ"), QStringLiteral("104.27"));
        QCOMPARE(text(dlg, "lblDJQ"), QStringLiteral("10.00"));
        QCOMPARE(text(dlg, "lblHYK"), QStringLiteral("40.00"));
        // The cancelled figure comes from T1's SJXFCJE, 1230 fen.
        QCOMPARE(text(dlg, "lblTD"), QStringLiteral("12.30"));
        QCOMPARE(text(dlg, "lblXYK"), QStringLiteral("0.00"));
        // 104.27 cash + 10.00 voucher = 114.27.
        QCOMPARE(text(dlg, "lblDBJY"), QStringLiteral("114.27"));
        // Adding the 40.00 card payment gives 154.27.
        QCOMPARE(text(dlg, "lblSRZE"), QStringLiteral("154.27"));
        // Adding the cancelled 12.30 gives 166.57.
        QCOMPARE(text(dlg, "lblYYZE"), QStringLiteral("166.57"));
        // Before any deduction, the amount to hand over equals the 114.27 figure.
        QCOMPARE(text(dlg, "lblSJJE"), QStringLiteral("114.27"));
        auto *pwd = child<QLineEdit>(dlg, "edtYZ");
        QCOMPARE(pwd->echoMode(), QLineEdit::Password);
        QCOMPARE(pwd->accessibleName(), QStringLiteral("验    证："));

        child<MoneyBox>(dlg, "fedtXFJE")->setValue(Money::fromFen(650));
        // 114.27 − 6.50 entered = 107.77.
        QCOMPARE(text(dlg, "lblSJJE"), QStringLiteral("107.77"));

        // A wrong password: told, the text selected, the window stays.
        QCOMPARE(handOver(dlg, QStringLiteral("wrong")), int(QDialog::Rejected));
        QCOMPARE(app.prompts.lastText(), QStringLiteral("营业员密码验证错误，请重新输入!"));
        QCOMPARE(pwd->selectedText(), QStringLiteral("wrong"));
        QVERIFY(dlg.isVisible());
        // A refused password writes nothing; only Y0 is still flagged.
        QCOMPARE(marked(app), 1);

        app.prompts.clear();
        QCOMPARE(handOver(dlg, schema::initialFrontDeskPassword()), int(QDialog::Accepted));
        QCOMPARE(app.prompts.texts(), (QStringList{QStringLiteral("确定要交班吗?"), QStringLiteral("交班完毕!")}));
        QVERIFY(dlg.handedOver());
        // P1, T1 and Y1 are now flagged too, cancelled T1 included, making four.
        QCOMPARE(marked(app), 4);
        // The stored hand-over amount is the 107.77 shown after the deduction, in fen.
        QCOMPARE(app.db().scalar(QStringLiteral("select jb_sjje from ygjbxx")).toLongLong(), 10777);
    }

    // Another desk settles a bill of his while the window is open: 交班 shows the figures read
    // again and says why, writes nothing, and the next 交班 hands over the new figures.
    void figuresReadAgainWhenTheyChanged() {
        TestApp app(kAt);
        day(app);
        TfrmRelogin dlg(*app.ctx);
        dlg.show();
        child<MoneyBox>(dlg, "fedtXFJE")->setValue(Money::fromFen(1000));
        // 18:00:00 plus 75 s gives the 18:01:15 shown after the figures are read again.
        app.clock.advanceSecs(75);
        // A second connection stands for the other desk, so the new bill is written outside the
        // dialog.
        app.connectAgain()->exec(
            QStringLiteral("insert into ConsumeMaster(KHConsumeSN,JZR_ID,JZBZ,JZSJ,RealCash,SJXFCJE) values"
                           "('L1','qt001',1,'2026-12-01 18:01:00',2000,2000)"));
        QCOMPARE(handOver(dlg, schema::initialFrontDeskPassword()), int(QDialog::Rejected));
        QCOMPARE(app.prompts.texts(), (QStringList{QStringLiteral("确定要交班吗?"),
                                                   QStringLiteral("数据已变化，已重新计算，请核对后再交班。")}));
        QVERIFY(dlg.isVisible());
        QCOMPARE(marked(app), 1);
        // No handover record exists yet, which shows the first press wrote nothing.
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from ygjbxx")).toInt(), 0);
        QCOMPARE(text(dlg, "lblDBSJ"), QStringLiteral("2026-12-01 18:01:15"));
        // L1 adds 20.00 cash: 104.27 + 20.00 = 124.27.
        QCOMPARE(text(dlg, "lblXJ"), QStringLiteral("124.27"));
        QCOMPARE(text(dlg, "lblDBJY"), QStringLiteral("134.27"));
        QCOMPARE(text(dlg, "lblYYZE"), QStringLiteral("186.57"));
        QCOMPARE(text(dlg, "lblSJJE"), QStringLiteral("124.27")); // the 10.00 left is kept

        app.prompts.clear();
        QCOMPARE(handOver(dlg, schema::initialFrontDeskPassword()), int(QDialog::Accepted));
        QCOMPARE(app.prompts.lastText(), QStringLiteral("交班完毕!"));
        // L1 is flagged along with the earlier four.
        QCOMPARE(marked(app), 5);
        const RowSet r = app.db().query(QStringLiteral("select jb_xjje,jb_sjje,jbsj from ygjbxx"));
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.money(0, QStringLiteral("jb_xjje")), Money::fromFen(12427));
        QCOMPARE(r.money(0, QStringLiteral("jb_sjje")), Money::fromFen(12427));
        // The handover time stored is the time of the re-read, not the time of the first press.
        QCOMPARE(r.value(0, QStringLiteral("jbsj")).toString(), QStringLiteral("2026-12-01 18:01:15"));
    }

    // From the board: the handover, then the login dialog; a confirmed login shows the main window
    // for the next operator, an abandoned one ends the program without the exit question.
    void boardHandsOverAndLogsInAgain_data() {
        QTest::addColumn<bool>("loginConfirmed");
        QTest::newRow("next operator logs in") << true;
        QTest::newRow("login abandoned") << false;
    }
    void boardHandsOverAndLogsInAgain() {
        QFETCH(bool, loginConfirmed);
        TestApp app(kAt);
        day(app);
        TfrmTarvelxyMain w(*app.ctx);
        w.show();
        QStringList opened;
        // One hook answers both dialogs in turn. The handover one is handed over; the login one is
        // refused or filled with admin's credentials.
        ModalHookGuard hook([&](QDialog &d) {
            opened << d.objectName();
            if (d.objectName() == QStringLiteral("TfrmRelogin"))
                return handOver(d, schema::initialFrontDeskPassword());
            if (!loginConfirmed)
                return int(QDialog::Rejected);
            child<QComboBox>(d, "comboUserID")->setEditText(QStringLiteral("admin"));
            child<QLineEdit>(d, "fedtKL")->setText(schema::initialAdminPassword());
            QTest::mouseClick(child<QPushButton>(d, "ImgOk"), Qt::LeftButton);
            return d.result();
        });
        child<QToolButton>(*w.frontDesk(), "btnJJB")->click();
        // Pending events are processed so the checks run after anything the click queued.
        QCoreApplication::processEvents();
        QCOMPARE(opened, (QStringList{QStringLiteral("TfrmRelogin"), QStringLiteral("TfrmK_YHDL")}));
        // The handover itself happens in both rows, whatever the login outcome.
        QCOMPARE(marked(app), 4);
        QVERIFY(!app.prompts.texts().contains(QStringLiteral("是否退出本系统?")));
        if (loginConfirmed) {
            QVERIFY(w.isVisible());
            QCOMPARE(app.ctx->operatorId, QStringLiteral("admin"));
            QCOMPARE(child<QLabel>(w, "lblczy")->text(), QStringLiteral("当前用户:") + app.ctx->operatorName);
        } else {
            // With login abandoned, the main window is closed and no exit question was asked.
            QVERIFY(!w.isVisible());
        }
    }
};

QTEST_MAIN(TestRelogin)
#include "tst_relogin.moc"
