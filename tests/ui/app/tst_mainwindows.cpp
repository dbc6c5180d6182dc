/*
 * Drives the login and permission dialogs and the main window against a fresh TestApp in each
 * case. Controls are found by objectName, and the prompts RecordingPrompts records are checked
 * instead of being shown. Dialogs the window opens modally pass through a ModalHookGuard, which
 * records the dialog's name or title and returns a result at once, so no case waits for input.
 * Which modes and tiles appear depends on the permission codes an operator gets from addOperator
 * or the seed data. loginAs runs before the main window is built, since the window reads the
 * current operator.
 */
#include "testsupport.h"

#include "app/database.h"
#include "app/navigation.h"
#include "app/tileregistry.h"
#include "app/uK_YHDL.h"
#include "app/uM_MHTSZ.h"
#include "app/uM_MQTXF.h"
#include "app/uTarvelxyMain.h"
#include "app/uxt_checkuser.h"
#include "common/modal.h"
#include "schema/schema.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

class TestMainWindows : public QObject {
    Q_OBJECT
private slots:
    void loginDialog() {
        TestApp app;
        TfrmK_YHDL dlg(*app.ctx);
        dlg.show();
        auto *account = child<QComboBox>(dlg, "comboUserID");
        auto *pwd = child<QLineEdit>(dlg, "fedtKL");
        // The seed data offers exactly two operators, admin preselected; qt001 is the other one
        // used below.
        QCOMPARE(account->currentText(), QStringLiteral("admin"));
        QCOMPARE(account->count(), 2);
        QCOMPARE(pwd->echoMode(), QLineEdit::Password);

        QTest::keyClicks(pwd, QStringLiteral("wrong"));
        QTest::mouseClick(child<QPushButton>(dlg, "ImgOk"), Qt::LeftButton);
        QCOMPARE(app.prompts.shown.size(), 1);
        QCOMPARE(app.prompts.shown[0].title, QStringLiteral("提示"));
        QCOMPARE(app.prompts.shown[0].icon, Prompts::Icon::Error);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("密码不正确,请重新输入!"));
        QVERIFY(dlg.isVisible());
        // After a wrong password the dialog stays open with the password selected, so typing
        // replaces it.
        QCOMPARE(pwd->selectedText(), QStringLiteral("wrong"));

        account->setEditText(QString());
        // Return in the password field submits just as the OK button does.
        QTest::keyClick(pwd, Qt::Key_Return);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("请选择操作员!"));

        account->setEditText(QStringLiteral("qt001"));
        pwd->setText(schema::initialFrontDeskPassword());
        QTest::keyClick(pwd, Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(app.ctx->operatorId, QStringLiteral("qt001"));
        QCOMPARE(app.ctx->user.accessMask, 1);
    }

    void adminPromptDialog() {
        TestApp app;
        Tfrmxt_checkuser dlg(*app.ctx);
        dlg.idEdit()->setText(QStringLiteral("admin"));
        // The id is filled in and locked, so only the password is asked for.
        dlg.idEdit()->setEnabled(false);
        dlg.show();
        dlg.passwordEdit()->setText(QStringLiteral("bad"));
        QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("超级管理员密码不正确，请重新输入!"));
        QVERIFY(!dlg.verified());
        dlg.passwordEdit()->setText(schema::initialAdminPassword());
        QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
        QVERIFY(dlg.verified());
    }

    void permissionPromptDialog() {
        TestApp app;
        app.addOperator(QStringLiteral("boss"), QStringLiteral("pw"), {1008});
        Tfrmxt_checkuser2 dlg(*app.ctx, 1008);
        dlg.show();
        // Typed as BOSS though stored as boss: the check accepts it, and verifiedUser reports the
        // stored spelling.
        QTest::keyClicks(dlg.idEdit(), QStringLiteral("BOSS"));
        QTest::keyClicks(dlg.passwordEdit(), QStringLiteral("pw"));
        QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
        QVERIFY(dlg.verified());
        QCOMPARE(dlg.verifiedUser(), QStringLiteral("boss"));
        // A successful check shows no prompt at all.
        QVERIFY(app.prompts.shown.isEmpty());
    }

    void adminSeesBackOfficeWithAllTiles() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        TfrmTarvelxyMain w(*app.ctx);
        QCOMPARE(w.windowTitle(), QStringLiteral("Tarvel洗浴管理系统单机版"));
        QCOMPARE(w.mode(), int(navigation::BackOffice));
        QVERIFY(w.backOffice());
        QVERIFY(w.switchAction()->isVisible());
        QCOMPARE(w.switchAction()->text(), QStringLiteral("转前台消费"));
        QTabWidget *tabs = w.backOffice()->pages();
        QCOMPARE(tabs->count(), 4);
        QCOMPARE(tabs->tabText(0), QStringLiteral("会员管理"));
        QCOMPARE(tabs->tabText(3), QStringLiteral("营销管理"));
        QCOMPARE(tabs->tabPosition(), QTabWidget::South);
        const auto tiles = w.backOffice()->findChildren<QToolButton *>();
        int count = 0;
        for (const navigation::Tile &t : navigation::backOfficeTiles()) {
            auto *b = child<QToolButton>(*w.backOffice(), t.objectName);
            QCOMPARE(b->accessibleName(), t.caption);
            // Stock keeping is off in a fresh database, so only the stock-query tile is disabled;
            // every other tile is enabled for admin.
            QCOMPARE(b->isEnabled(), t.objectName != QStringLiteral("imgCX_KCCX")); // stock keeping is off
            ++count;
        }
        // The navigation table lists 42 tiles, and each must exist as a button carrying its
        // caption as accessible name.
        QCOMPARE(count, 42);
        QCOMPARE(child<QLabel>(w, "lblczy")->text(), QStringLiteral("当前用户:系统管理员"));

        app.ctx->settings.stockKeeping = true;
        // ApplyPermissions is run again so the changed setting takes effect on the tiles.
        w.backOffice()->ApplyPermissions();
        QVERIFY(child<QToolButton>(*w.backOffice(), "imgCX_KCCX")->isEnabled());

        w.switchMode();
        QCOMPARE(w.mode(), int(navigation::FrontDesk));
        QVERIFY(w.frontDesk());
        QCOMPARE(w.switchAction()->text(), QStringLiteral("转后台管理"));
    }

    // A tile whose window is not built yet says so; a built one opens its window.
    void tileWithoutAWindowSaysSo() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        TfrmTarvelxyMain w(*app.ctx);
        QStringList opened;
        // The hook stands in for exec(): it records each dialog's name and returns Rejected at
        // once.
        ModalHookGuard hook([&opened](QDialog &d) {
            opened << d.objectName();
            return int(QDialog::Rejected);
        });
        // The first tile that no window is registered for yet.
        TileRegistry registry;
        registerAllTiles(registry);
        QString name;
        // Only the first unregistered tile in navigation order is taken; the isEmpty check skips
        // all later ones.
        for (const navigation::Tile &t : navigation::backOfficeTiles())
            if (name.isEmpty() && !registry.contains(t.objectName))
                name = t.objectName;
        if (name.isEmpty())
            QSKIP("every tile opens its window");
        auto *unbuilt = child<QToolButton>(*w.backOffice(), name);
        QVERIFY(unbuilt->isEnabled());
        unbuilt->click();
        QCOMPARE(app.prompts.shown.size(), 1);
        QCOMPARE(app.prompts.shown[0].title, QStringLiteral("提示"));
        QCOMPARE(app.prompts.shown[0].icon, Prompts::Icon::Information);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("该功能尚未开放。"));
        QVERIFY(opened.isEmpty());
        // This tile has a registered window, so clicking it opens the dialog through the hook and
        // adds no prompt.
        child<QToolButton>(*w.backOffice(), "imgXT_FJSZ")->click();
        QCOMPARE(opened, QStringList{QStringLiteral("Tfrmxt_FJSZ")});
        QCOMPARE(app.prompts.shown.size(), 1);
    }

    void frontDeskOperatorHasNoSwitch() {
        TestApp app;
        // Codes 1001 and 1003 enable btnKHKD and btnKHJZ only; with no code of 2000 or more there
        // is no back office and no switch.
        app.addOperator(QStringLiteral("f1"), QStringLiteral("pw"), {1001, 1003});
        app.loginAs(QStringLiteral("f1"));
        TfrmTarvelxyMain w(*app.ctx);
        QCOMPARE(w.mode(), int(navigation::FrontDesk));
        QVERIFY(!w.switchAction()->isVisible());
        QVERIFY(!w.backOffice());
        QVERIFY(child<QToolButton>(*w.frontDesk(), "btnKHKD")->isEnabled());
        QVERIFY(child<QToolButton>(*w.frontDesk(), "btnKHJZ")->isEnabled());
        QVERIFY(!child<QToolButton>(*w.frontDesk(), "btnKHXF")->isEnabled());
        QVERIFY(!child<QToolButton>(*w.frontDesk(), "tbitemHYKCX")->isEnabled());
    }

    void frontDeskOpensTheCardBalanceQuery() {
        TestApp app;
        app.loginAs(QStringLiteral("qt001"));
        TfrmTarvelxyMain w(*app.ctx);
        QString opened;
        ModalHookGuard hook([&](QDialog &d) {
            opened = d.objectName();
            return int(QDialog::Rejected);
        });
        child<QToolButton>(*w.frontDesk(), "tbitemHYKCX")->click();
        QCOMPARE(opened, QStringLiteral("Tfrmcx_kyecx"));
    }

    void partialBackOfficeAndEmptyOperators() {
        TestApp app;
        // Codes 2014 and 2028 give a back office with only their tiles enabled, and no front desk
        // to switch to.
        app.addOperator(QStringLiteral("b1"), QStringLiteral("pw"), {2014, 2028});
        app.addOperator(QStringLiteral("n1"), QStringLiteral("pw"), {});
        app.loginAs(QStringLiteral("b1"));
        {
            TfrmTarvelxyMain w(*app.ctx);
            QCOMPARE(w.mode(), int(navigation::BackOffice));
            QVERIFY(!w.switchAction()->isVisible());
            QVERIFY(child<QToolButton>(*w.backOffice(), "imgCX_KYECX")->isEnabled());
            QVERIFY(child<QToolButton>(*w.backOffice(), "imgXT_XFSPSZ")->isEnabled());
            QVERIFY(!child<QToolButton>(*w.backOffice(), "imgXT_XTCSH")->isEnabled());
        }
        app.loginAs(QStringLiteral("n1"));
        TfrmTarvelxyMain w(*app.ctx);
        // An operator without any code gets neither page, and the mode is None.
        QCOMPARE(w.mode(), int(navigation::None));
        QVERIFY(!w.backOffice() && !w.frontDesk());
        QVERIFY(!w.switchAction()->isVisible());
    }

    void exitAsksLogsAndBacksUp() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const QString folder = app.dir.filePath(QStringLiteral("bak"));
        QVERIFY(QDir().mkpath(folder));
        app.ctx->settings.autoBackup = true;
        app.ctx->settings.backupFolder = folder + QStringLiteral("/");
        TfrmTarvelxyMain w(*app.ctx);
        w.show();
        auto exitRows = [&] {
            return app.db().scalar(QStringLiteral("select count(*) from OpLog where PurviewID=9090")).toInt();
        };
        // The exit question is answered No: closing is refused, and neither the log row nor the
        // backup file appears.
        app.prompts.answers.enqueue(false);
        QVERIFY(!w.close());
        QCOMPARE(app.prompts.shown.last().title, QStringLiteral("系统提示"));
        QCOMPARE(app.prompts.lastText(), QStringLiteral("是否退出本系统?"));
        QCOMPARE(exitRows(), 0);
        QVERIFY(!QFile::exists(folder + QStringLiteral("/ZevEdodOdeBak.dat")));

        // Answered Yes this time: closing writes one OpLog row with code 9090 and the backup file
        // into the configured folder.
        app.prompts.answers.enqueue(true);
        QVERIFY(w.close());
        QCOMPARE(exitRows(), 1);
        QCOMPARE(app.db().scalar(QStringLiteral("select Description from OpLog where PurviewID=9090")).toString(),
                 QStringLiteral("当前用户,退出系统."));
        QVERIFY(QFile::exists(folder + QStringLiteral("/ZevEdodOdeBak.dat")));
    }

    void smsKeepAlive() {
        FakeSmsGateway gw;
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        TfrmTarvelxyMain w(*app.ctx);
        app.ctx->gateway = &gw;
        // While the gateway is not logged in, keepAlive makes no call.
        w.keepAlive(); // not logged in: nothing
        QCOMPARE(gw.keepAlives, 0);
        app.ctx->sms.loggedIn = true;
        app.ctx->sms.handle = 5;
        // 5 min 30 s since the last keep-alive is too soon; the 6 min set below triggers a call.
        app.ctx->sms.lastKeepAlive = app.clock.now().addSecs(-5 * 60 - 30); // 5 whole minutes: not yet
        w.keepAlive();
        QCOMPARE(gw.keepAlives, 0);
        app.ctx->sms.lastKeepAlive = app.clock.now().addSecs(-6 * 60);
        gw.keepAliveResult = 1; // a failed keep-alive keeps the old time, so the next tick retries
        w.keepAlive();
        QCOMPARE(gw.keepAlives, 1);
        QCOMPARE(app.ctx->sms.lastKeepAlive, app.clock.now().addSecs(-6 * 60));
        gw.keepAliveResult = 0;
        w.keepAlive();
        QCOMPARE(gw.keepAlives, 2);
        QCOMPARE(app.ctx->sms.lastKeepAlive, app.clock.now());
        app.ctx->sms.loggedIn = false; // the fixture closes without a logout
        app.ctx->gateway = nullptr;
    }

    void helpAndAbout() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        TfrmTarvelxyMain w(*app.ctx);
        // F1 hands the help page to openWithSystem, recorded in prompts.opened; its size shows the
        // page has real content.
        QTest::keyClick(&w, Qt::Key_F1);
        QCOMPARE(app.prompts.opened.size(), 1);
        QVERIFY(app.prompts.opened[0].endsWith(QStringLiteral("TarvelXYGLDJMX.html")));
        QVERIFY(QFile(app.prompts.opened[0]).size() > 100);
        QString caption;
        ModalHookGuard hook([&](QDialog &d) {
            caption = d.windowTitle();
            return int(QDialog::Accepted);
        });
        // F3 opens the about dialog modally; the hook takes its title and accepts it.
        QTest::keyClick(&w, Qt::Key_F3);
        QCOMPARE(caption, QStringLiteral("关于 Tarvel洗浴管理软件单机版(V3.5.0)"));
    }

    // Installed, F1 opens the shipped page where it lies and writes nothing into the data folder.
    void helpFromTheInstalledFilesWhenInstalled() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        QTemporaryDir shared;
        QVERIFY(QDir(shared.path()).mkpath(QStringLiteral("help")));
        const QString page = QDir(shared.path()).filePath(QStringLiteral("help/TarvelXYGLDJMX.html"));
        QFile f(page);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // With resourceDir pointing at the shared folder, F1 opens the page where it lies.
        app.ctx->resourceDir = shared.path();
        TfrmTarvelxyMain w(*app.ctx);
        QTest::keyClick(&w, Qt::Key_F1);
        QCOMPARE(app.prompts.opened, QStringList{page});
        // No help folder appears in appDir, so nothing was copied into the data folder.
        QVERIFY(!QFileInfo::exists(QDir(app.ctx->appDir).filePath(QStringLiteral("help"))));
    }
};

// QTEST_MAIN creates a full application, since these cases build widgets.
QTEST_MAIN(TestMainWindows)
#include "tst_mainwindows.moc"
