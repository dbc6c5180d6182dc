// The SMS account window and the balance window over a counting gateway.
#include "testsupport.h"

#include "app/uM_MHTSZ.h"
#include "app/uTarvelxyMain.h"
#include "app/util.h"
#include "sms/smsaccount.h"
#include "sms/udxKHYECX.h"
#include "sms/udxUserReg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {
// Login calls the base class first so the call is still recorded, then succeeds (0) only for the
// password "pw" and returns 1 for any other. The balance query lets a test pick both the amount
// written and the result code.
class Gateway : public FakeSmsGateway {
public:
    // Raw balance written through the query's out pointer; balanceWindow sets 12345 and expects
    // the window to show 1234.50.
    int balance = 0;
    // Return code of the balance query: 0 counts as answered, any other value as failed.
    int balanceResult = 0;
    int SkLogin(int h, const QString &user, const QString &pwd) override {
        FakeSmsGateway::SkLogin(h, user, pwd);
        return pwd == QLatin1String("pw") ? 0 : 1;
    }
    // Writes balance even when reporting failure, so the failed row of balanceWindow proves the
    // window ignores the written value on a nonzero result: 12345 is written but 0.00 is shown.
    int SkQueryAccu(int, int *b) override {
        *b = balance;
        return balanceResult;
    }
};

// Holds the keep-alive's answer back until the test gives it, as a gateway on its own thread does.
class SlowGateway : public FakeSmsGateway {
public:
    // Completion callbacks in call order; a test answers one by calling it with a result code,
    // which simulates the reply arriving later.
    QList<std::function<void(int)>> pending;
    // Never calls done itself, so the window stays in its waiting state until the test takes a
    // callback from pending.
    void keepAliveAsync(int, QObject *, std::function<void(int)> done) override { pending << std::move(done); }
};

// Every item text of the combo in index order; an empty combo gives an empty list.
QStringList items(QComboBox *c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}
} // namespace

class TestSmsAccountWindows : public QObject {
    Q_OBJECT
private slots:
    void tilesOpenTheWindows() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        TfrmTarvelxyMain w(*app.ctx);
        QStringList opened;
        // Records each dialog's object name and rejects it, so each tile click returns at once
        // instead of blocking in exec.
        ModalHookGuard hook([&opened](QDialog &d) {
            opened << d.objectName();
            return int(QDialog::Rejected);
        });
        child<QToolButton>(*w.backOffice(), "imgXT_DXYHZC")->click();
        child<QToolButton>(*w.backOffice(), "imgCX_DXYECX")->click();
        // Both windows open in click order, and for admin no prompt is shown before either of
        // them.
        QCOMPARE(opened, (QStringList{QStringLiteral("TfrmdxUserReg"), QStringLiteral("TfrmdxKHYECX")}));
        QVERIFY(app.prompts.shown.isEmpty());
    }

    void keepAliveDoesNotWaitForTheGateway() {
        SlowGateway gw;
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        TfrmTarvelxyMain w(*app.ctx);
        app.ctx->gateway = &gw;
        app.ctx->sms.loggedIn = true;
        app.ctx->sms.handle = 5;
        // Six minutes back, so the first keepAlive call sends a request.
        const QDateTime before = app.clock.now().addSecs(-6 * 60);
        app.ctx->sms.lastKeepAlive = before;
        w.keepAlive();
        QCOMPARE(gw.pending.size(), 1);
        // The time moves only when an answer arrives, not when the request is sent.
        QCOMPARE(app.ctx->sms.lastKeepAlive, before); // not answered yet
        w.keepAlive();
        QCOMPARE(gw.pending.size(), 1); // one at a time
        gw.pending.takeFirst()(1);      // failed: the old time stays, the next tick tries again
        // Result 1 leaves the old time, so the next keepAlive call sends again.
        QCOMPARE(app.ctx->sms.lastKeepAlive, before);
        w.keepAlive();
        QCOMPARE(gw.pending.size(), 1);
        gw.pending.takeFirst()(0);
        // Result 0 sets the time to the clock's now; the clock does not move in this test, so the
        // values compare equal.
        QCOMPARE(app.ctx->sms.lastKeepAlive, app.clock.now());
        // Cleared before teardown so the application ends without a logged-in session on this
        // gateway.
        app.ctx->sms.loggedIn = false;
        app.ctx->gateway = nullptr;
    }

    void freshAccountWindow() {
        Gateway gw;
        TestApp app;
        app.ctx->gateway = &gw;
        TfrmdxUserReg w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("用户注册"));
        auto *ip = child<QComboBox>(w, "tcomboip");
        auto *port = child<QComboBox>(w, "tcomboport");
        QVERIFY(ip->isEditable());
        // The address list comes from smsaccount::gatewayAddresses for the database, and the third
        // entry (index 2) is preselected.
        QCOMPARE(items(ip), smsaccount::gatewayAddresses(app.db()));
        QCOMPARE(ip->currentIndex(), 2);
        QCOMPARE(items(port), (QStringList{QStringLiteral("9900"), QStringLiteral("9901"), QStringLiteral("9902")}));
        QCOMPARE(port->currentText(), QStringLiteral("9900"));
        QCOMPARE(child<QLineEdit>(w, "tsedtUserPwd")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QLineEdit>(w, "tsedtUsername")->accessibleName(), QStringLiteral("账号:"));
    }

    void registerThroughTheWindow() {
        Gateway gw;
        TestApp app;
        app.ctx->gateway = &gw;
        // Reports a network as present so the register click goes on to the gateway login.
        app.ctx->networkPresent = [] { return true; };
        {
            TfrmdxUserReg w(*app.ctx);
            w.show();
            child<QComboBox>(w, "tcomboip")->setCurrentText(QStringLiteral("gw.example.invalid"));
            child<QLineEdit>(w, "tsedtUsername")->setText(QStringLiteral("centre"));
            child<QLineEdit>(w, "tsedtUserPwd")->setText(QStringLiteral("wrong"));
            // "wrong" makes Gateway::SkLogin return 1: an error prompt is shown and the window
            // stays open for a retry.
            QTest::mouseClick(child<QPushButton>(w, "btnOk"), Qt::LeftButton);
            QCOMPARE(app.prompts.lastText(), QStringLiteral("验证失败，请确认!"));
            QCOMPARE(app.prompts.shown.last().icon, Prompts::Icon::Error);
            QVERIFY(w.isVisible());
            child<QLineEdit>(w, "tsedtUserPwd")->setText(QStringLiteral("pw"));
            child<QLineEdit>(w, "tedtBalanceUrl")->setText(QStringLiteral("https://b.example.invalid/"));
            // "pw" makes login return 0: the registration is stored and the dialog closes as
            // Accepted.
            QTest::mouseClick(child<QPushButton>(w, "btnOk"), Qt::LeftButton);
            QCOMPARE(app.prompts.lastText(), QStringLiteral("注册成功!"));
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }
        QVERIFY(app.ctx->sms.loggedIn);
        // The password is stored scrambled; ScrambleText with false turns it back into "pw".
        const QString stored = app.db().scalar(QStringLiteral("select userpwd from smsset")).toString();
        QCOMPARE(ScrambleText(stored, false), QStringLiteral("pw"));

        // Opened again: the account shows, the password does not.
        TfrmdxUserReg again(*app.ctx);
        again.show();
        QCOMPARE(child<QComboBox>(again, "tcomboip")->currentText(), QStringLiteral("gw.example.invalid"));
        QCOMPARE(child<QLineEdit>(again, "tsedtUsername")->text(), QStringLiteral("centre"));
        QVERIFY(child<QLineEdit>(again, "tsedtUserPwd")->text().isEmpty());
        QCOMPARE(child<QLineEdit>(again, "tedtBalanceUrl")->text(), QStringLiteral("https://b.example.invalid/"));
        app.ctx->sms.loggedIn = false; // the fixture closes without a logout
    }

    void balanceWindow_data() {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("shown");
        // Result 0: the written 12345 is shown as 1234.50.
        QTest::newRow("answered") << 0 << QStringLiteral("1234.50");
        // Result 1: 0.00 is shown no matter what the query wrote.
        QTest::newRow("failed") << 1 << QStringLiteral("0.00");
    }
    void balanceWindow() {
        QFETCH(int, result);
        QFETCH(QString, shown);
        Gateway gw;
        gw.balance = 12345;
        gw.balanceResult = result;
        TestApp app;
        app.ctx->gateway = &gw;
        TfrmdxKHYECX w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("用户余额查询"));
        auto *box = child<QLineEdit>(w, "tsedtYE");
        // Read-only, so the field only displays the queried balance.
        QVERIFY(box->isReadOnly());
        QCOMPARE(box->text(), shown);
    }
};

QTEST_MAIN(TestSmsAccountWindows)
#include "tst_smsaccountwindows.moc"
