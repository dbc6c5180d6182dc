/*
 * Drives the backup/restore and initialisation windows through their widgets and checks what the
 * user sees and what lands in the database. Each slot builds its own TestApp, which supplies a
 * database, a working directory and app.prompts. app.prompts records every message shown and feeds
 * queued file choices and answers. Modal dialogs opened on the way are answered inside
 * ModalHookGuard callbacks: the administrator check gets the initial admin password, and the login
 * form gets an id or is abandoned. Assertions then read prompt texts, window state, files on disk
 * and table rows.
 */
#include "testsupport.h"

#include "app/database.h"
#include "app/passwords.h"
#include "app/tileregistry.h"
#include "app/uM_MHTSZ.h"
#include "app/uTarvelxyMain.h"
#include "app/uxt_checkuser.h"
#include "reports/daysummary.h"
#include "schema/schema.h"
#include "system/backup.h"
#include "system/uxt_InitData.h"
#include "system/uxt_dataBackup.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {
// Confirm callback that accepts every question, so backup::backup runs its whole path without
// anyone answering.
const Confirm yes = [](const QString &) { return true; };

// child<> finds the button by object name, and a real mouse click then runs the same handlers as a
// user press.
void click(QWidget &w, const char *name) {
    QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton);
}

// Answers the administrator prompt with admin's password.
int answerAdmin(QDialog &d) {
    // The reference dynamic_cast throws std::bad_cast if the hook is handed any other dialog, so a
    // dialog appearing out of the expected order fails the test instead of being answered wrongly.
    auto &check = dynamic_cast<Tfrmxt_checkuser &>(d);
    check.passwordEdit()->setText(schema::initialAdminPassword());
    // ok() is called directly. The dialog's result is returned to the hook so the code that opened
    // it sees Accepted or Rejected as after a real exec.
    check.ok();
    return check.result();
}

// Logs in as id with password, or abandons the login.
int answerLogin(QDialog &d, bool confirm, const QString &id, const QString &password) {
    // Returning Rejected without touching the form is how an abandoned login is modelled.
    if (!confirm)
        return int(QDialog::Rejected);
    child<QComboBox>(d, "comboUserID")->setEditText(id);
    child<QLineEdit>(d, "fedtKL")->setText(password);
    QTest::mouseClick(child<QPushButton>(d, "ImgOk"), Qt::LeftButton);
    return d.result();
}

// Counts Users rows with that UserID: 1 while the operator exists, 0 once a restore or an
// initialisation has removed it.
qint64 operators(TestApp &app, const QString &id) {
    return app.db()
        .scalar(QStringLiteral("select count(*) from Users where UserID=:id"), {{QStringLiteral(":id"), id}})
        .toLongLong();
}
} // namespace

class TestBackupWindows : public QObject {
    Q_OBJECT
private slots:
    void backupWindow() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Tfrmxt_dataBackup w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("数据备份与恢复"));
        auto *backupMode = child<QRadioButton>(w, "fradiobtnBackup");
        auto *restoreMode = child<QRadioButton>(w, "fradiobtnRestore");
        auto *group = child<QGroupBox>(w, "fgrpFolder");
        auto *file = child<QLineEdit>(w, "fedtFileName");
        QVERIFY(backupMode->isChecked());
        QCOMPARE(backupMode->accessibleName(), QStringLiteral("数据备份"));
        QCOMPARE(restoreMode->accessibleName(), QStringLiteral("数据恢复"));
        QCOMPARE(group->title(), QStringLiteral("请选择备份文件的保存路径"));
        QCOMPARE(file->accessibleName(), group->title());
        QCOMPARE(child<QPushButton>(w, "fbtnOpenFile")->text(), QStringLiteral("选择(&S)"));
        restoreMode->setChecked(true);
        QCOMPARE(group->title(), QStringLiteral("请选择最新或最近的备份文件(*.dat)"));
        // Switched back so the next 确定 runs a backup, and the folder caption checked above returns
        // with it.
        backupMode->setChecked(true);

        // An empty name: told, the box focused, nothing asked.
        click(w, "fbtnOk");
        // A single recorded prompt shows that the empty-name check comes before any confirmation
        // question.
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("请先指定目标文件名!")});
        QCOMPARE(app.prompts.shown.last().title, QStringLiteral("提示"));
        QVERIFY(w.isVisible());

        // The chosen name gets its extension.
        const QString chosen = app.dir.filePath(QStringLiteral("VipData2026-12-01"));
        // The next file-chooser request is answered with a path that has no extension. The window
        // must append ".dat" itself.
        app.prompts.files.enqueue(chosen);
        click(w, "fbtnOpenFile");
        // fromNativeSeparators lets the comparison hold where the box shows backslashes.
        QCOMPARE(QDir::fromNativeSeparators(file->text()), chosen + QStringLiteral(".dat"));

        // Cleared so texts() below holds only the prompts of this one backup.
        app.prompts.clear();
        click(w, "fbtnOk");
        QCOMPARE(app.prompts.texts(),
                 (QStringList{QStringLiteral("是否要执行备份操作?"), QStringLiteral("备份数据库文件成功!")}));
        QCOMPARE(app.prompts.shown[0].title, QStringLiteral("系统提示"));
        QCOMPARE(app.prompts.shown[1].title, QStringLiteral("系统提示"));
        // The backup file exists under the extended name, not the chosen one.
        QVERIFY(QFileInfo::exists(chosen + QStringLiteral(".dat")));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // restored() stays false because a backup, not a restore, ran.
        QVERIFY(!w.restored());
    }

    // A refused restore: the file is named in the message, the window stays, nothing changes.
    // 核对营业汇总: the kept day sums recounted from the lines, a drifted day mended and named, an
    // oplog row; without the window's permission nothing is checked.
    void checkingTheDaySums() {
        TestApp app;
        Database &db = app.db();
        // One settled consumption of 500 on 2026-11-28 with a single detail line of RealPay 500,
        // so the correct day sum for that day is 500.
        db.exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,ConsumeTime,JZBZ,XFZL,JZDH,UserID,SJXFCJE) "
                               "values('B1','2026-11-28 10:00:00',1,100,'B1','01',500)"));
        db.exec(QStringLiteral("insert into ConsumeDetail(KHConsumeSN,ConItemName,Num,Cost,RealPay) "
                               "values('B1','茶水',1,500,500)"));
        // Builds the kept day sums for 28 to 30 November from the lines just inserted.
        daysummary::refresh(db, QDate(2026, 11, 28), QDate(2026, 11, 30));
        // Every stored Paid is set to 1, so the 28th no longer matches its detail lines and the
        // check has a drifted day to find.
        db.exec(QStringLiteral("update RptLineDay set Paid=1"));

        // Operator 07 holds only right 2015, which the window answers with the no-permission
        // message.
        app.addOperator(QStringLiteral("07"), QStringLiteral("7"), {2015});
        app.loginAs(QStringLiteral("07"));
        Tfrmxt_dataBackup refused(*app.ctx);
        QCOMPARE(child<QPushButton>(refused, "fbtnVerifySums")->accessibleName(), QStringLiteral("核对营业汇总"));
        click(refused, "fbtnVerifySums");
        QCOMPARE(app.prompts.lastText(), QStringLiteral("您没有数据备份恢复的权限!"));
        // No progress text and an unchanged Paid together show that the refused check never
        // started.
        QVERIFY(app.prompts.progressTexts.isEmpty());
        QCOMPARE(db.scalar(QStringLiteral("select Paid from RptLineDay")).toInt(), 1);

        app.loginAs(QStringLiteral("admin"));
        Tfrmxt_dataBackup w(*app.ctx);
        click(w, "fbtnVerifySums");
        QCOMPARE(app.prompts.progressTexts, QStringList{QStringLiteral("正在核对每日营业汇总，请稍候...")});
        QCOMPARE(app.prompts.lastText(),
                 QStringLiteral("核对完成：共 4 天，其中 1 天的汇总与消费明细不符，已重新汇总 (2026-11-28)。"));
        // Paid is back to 500, the RealPay of the single detail line, so the drifted day was
        // summed again.
        QCOMPARE(db.scalar(QStringLiteral("select Paid from RptLineDay")).toInt(), 500);
        // Exactly one OpLog row under PurviewID 2030 carries the final message as its Description.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from OpLog where PurviewID=2030 and Description=:d"),
                           {{QStringLiteral(":d"), app.prompts.lastText()}})
                     .toInt(),
                 1);
    }

    void restoreOfAForeignFileIsRefused() {
        if (TestApp::onServer())
            QSKIP("restoring a file is for the embedded database");
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const QString file = app.dir.filePath(QStringLiteral("notes.dat"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Plain text written under a .dat name, so the file passes the name check but cannot
            // be opened as a database.
            f.write("not a database at all, not even close to one");
        }
        Tfrmxt_dataBackup w(*app.ctx);
        w.show();
        child<QRadioButton>(w, "fradiobtnRestore")->setChecked(true);
        // With restore chosen and no file name, 确定 only asks for a file.
        click(w, "fbtnOk");
        QCOMPARE(app.prompts.lastText(), QStringLiteral("请选择备份文件名!"));
        child<QLineEdit>(w, "fedtFileName")->setText(file);
        int admins = 0;
        // The comma operator counts each dialog and then answers it as admin. The count proves the
        // administrator check runs before the file is opened.
        ModalHookGuard hook([&](QDialog &d) { return ++admins, answerAdmin(d); });
        app.prompts.clear();
        click(w, "fbtnOk");
        QCOMPARE(admins, 1);
        QCOMPARE(app.prompts.texts(),
                 QStringList{QStringLiteral(
                     "所选文件无法打开：它不是本系统的备份文件，或已损坏，或数据库密码不符，不能恢复!")});
        // The window stays open and restored() is false, so a refused file ends the attempt
        // without closing anything.
        QVERIFY(w.isVisible());
        QVERIFY(!w.restored());
    }

    // Through the tile: the restore, then the login again; without a confirmed login the program
    // ends without the exit question.
    void restoreThroughTheTileAsksForALogin_data() {
        QTest::addColumn<bool>("loginConfirmed");
        QTest::newRow("logged in again") << true;
        QTest::newRow("login abandoned") << false;
    }
    void restoreThroughTheTileAsksForALogin() {
        QFETCH(bool, loginConfirmed);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const QString file = app.dir.filePath(QStringLiteral("b.dat"));
        // The backup is taken before qt009 is added, so a successful restore must remove qt009.
        QVERIFY(backup::backup(*app.ctx, file, yes).ok);
        app.addOperator(QStringLiteral("qt009"), QStringLiteral("pw"), {1001});
        TfrmTarvelxyMain w(*app.ctx);
        w.show();
        QStringList opened;
        // Records every modal dialog's object name and answers each in turn: restore mode and the
        // file in the backup window, the login form, and the admin check for anything else.
        ModalHookGuard hook([&](QDialog &d) {
            opened << d.objectName();
            if (d.objectName() == QLatin1String("Tfrmxt_dataBackup")) {
                child<QRadioButton>(d, "fradiobtnRestore")->setChecked(true);
                child<QLineEdit>(d, "fedtFileName")->setText(file);
                click(d, "fbtnOk");
                return d.result();
            }
            if (d.objectName() == QLatin1String("TfrmK_YHDL"))
                return answerLogin(d, loginConfirmed, QStringLiteral("admin"), schema::initialAdminPassword());
            return answerAdmin(d);
        });
        // Presses the back-office tile. processEvents lets work queued after the restore, such as
        // the login prompt, run before the checks.
        child<QToolButton>(*w.backOffice(), "imgXT_SJBFHF")->click();
        QCoreApplication::processEvents();
        // The recorded order proves the administrator check comes between the backup window and
        // the new login.
        QCOMPARE(opened, (QStringList{QStringLiteral("Tfrmxt_dataBackup"), QStringLiteral("Tfrmxt_checkuser"),
                                      QStringLiteral("TfrmK_YHDL")}));
        QVERIFY(app.prompts.texts().contains(QStringLiteral("恢复数据库文件成功!")));
        QVERIFY(!app.prompts.texts().contains(QStringLiteral("是否退出本系统?")));
        // qt009 is gone, so the tables now hold the backed-up data.
        QCOMPARE(operators(app, QStringLiteral("qt009")), 0);
        // The main window stays only when the login is confirmed. When it is abandoned the program
        // ends, and the exit question checked above is never asked.
        QCOMPARE(w.isVisible(), loginConfirmed);
    }

    void initialisationWindow() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        app.addOperator(QStringLiteral("qt009"), QStringLiteral("pw"), {1001});
        Tfrmxt_InitData w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("系统初始化"));
        QCOMPARE(child<QPushButton>(w, "btnOk")->text(), QStringLiteral("确定(&S)"));
        QCOMPARE(child<QPushButton>(w, "btnCancel")->text(), QStringLiteral("取消(&E)"));
        auto *pwd1 = child<QLineEdit>(w, "edtPwd1");
        auto *pwd2 = child<QLineEdit>(w, "edtPwd2");
        QCOMPARE(pwd1->echoMode(), QLineEdit::Password);
        QCOMPARE(pwd1->accessibleName(), QStringLiteral("新 密 码："));
        // The progress bar starts at 0 and must reach 100 only after a completed initialisation.
        QCOMPARE(w.progress()->value(), 0);

        int admins = 0;
        ModalHookGuard hook([&](QDialog &d) { return ++admins, answerAdmin(d); });
        pwd1->setText(QStringLiteral("4711"));
        pwd2->setText(QStringLiteral("4712"));
        // Passwords 4711 and 4712 differ, so only the mismatch prompt appears, no admin check is
        // made, and qt009 still exists.
        click(w, "btnOk");
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("两次输入的密码不一致，请重新输入!")});
        QCOMPARE(admins, 0);
        QCOMPARE(operators(app, QStringLiteral("qt009")), 1);

        pwd2->setText(QStringLiteral("4711"));
        app.prompts.clear();
        click(w, "btnOk");
        QCOMPARE(admins, 1);
        // Two confirmations precede the completion message. The admin count of 1 shows one
        // administrator check accompanied them.
        QCOMPARE(app.prompts.texts(),
                 (QStringList{QStringLiteral("初始化后,所有数据将被删除,确定要继续此操作吗?"),
                              QStringLiteral("系统初始化后,所有数据将被删除,确定要进行初始化处理吗?"),
                              QStringLiteral("系统初始化完成!")}));
        QCOMPARE(app.prompts.shown[0].icon, Prompts::Icon::Question);
        QCOMPARE(w.progress()->value(), 100);
        QVERIFY(w.initialised());
        // qt009 no longer exists after initialisation, so operator rows were cleared.
        QCOMPARE(operators(app, QStringLiteral("qt009")), 0);
    }

    // Through the tile: after initialisation qt001 logs in with the password just given.
    void initialisationThroughTheTileAsksForALogin_data() {
        QTest::addColumn<bool>("loginConfirmed");
        QTest::newRow("qt001 logs in") << true;
        QTest::newRow("login abandoned") << false;
    }
    void initialisationThroughTheTileAsksForALogin() {
        QFETCH(bool, loginConfirmed);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        TfrmTarvelxyMain w(*app.ctx);
        w.show();
        QStringList opened;
        ModalHookGuard hook([&](QDialog &d) {
            opened << d.objectName();
            // Both boxes get 4711, the password qt001 must log in with afterwards.
            if (d.objectName() == QLatin1String("Tfrmxt_InitData")) {
                child<QLineEdit>(d, "edtPwd1")->setText(QStringLiteral("4711"));
                child<QLineEdit>(d, "edtPwd2")->setText(QStringLiteral("4711"));
                click(d, "btnOk");
                return d.result();
            }
            if (d.objectName() == QLatin1String("TfrmK_YHDL"))
                return answerLogin(d, loginConfirmed, QStringLiteral("qt001"), QStringLiteral("4711"));
            return answerAdmin(d);
        });
        child<QToolButton>(*w.backOffice(), "imgXT_XTCSH")->click();
        QCoreApplication::processEvents();
        QCOMPARE(opened, (QStringList{QStringLiteral("Tfrmxt_InitData"), QStringLiteral("Tfrmxt_checkuser"),
                                      QStringLiteral("TfrmK_YHDL")}));
        QVERIFY(!app.prompts.texts().contains(QStringLiteral("是否退出本系统?")));
        QCOMPARE(w.isVisible(), loginConfirmed);
        // After a confirmed login the context's operator is qt001, so the new password was stored
        // for it.
        if (loginConfirmed)
            QCOMPARE(app.ctx->operatorId, QStringLiteral("qt001"));
    }
};

QTEST_MAIN(TestBackupWindows)
#include "tst_backupwindows.moc"
