// The SMS account: checks, login through the gateway, storage of the account, the balance text.
#include "app/datamodule.h"
#include "app/util.h"
#include "sms/smsaccount.h"
#include "testsupport.h"

#include <QTest>

namespace {
// Counts opens and closes by handle, logs in those whose password is "pw" or "new", and answers
// the balance as told.
class Gateway : public FakeSmsGateway {
public:
    // Handles passed to SkClose, in call order.
    QList<int> closed;
    // User names passed to SkLogin, in call order.
    QStringList logins;
    // Written into the out-parameter by SkQueryAccu.
    int balance = 0;
    // The value SkQueryAccu returns; balanceText treats any nonzero result as a failed query.
    int balanceResult = 0;
    // Calls the base first so it still records the call, which later checks read through
    // lastPassword. Returns 0 (accepted) only for "pw" or "new" and 1 otherwise.
    int SkLogin(int h, const QString &user, const QString &pwd) override {
        FakeSmsGateway::SkLogin(h, user, pwd);
        logins << user;
        return pwd == QLatin1String("pw") || pwd == QLatin1String("new") ? 0 : 1;
    }
    // Returns 0 when openHandle is 0, which stands for an unreachable gateway. Otherwise the
    // handle is offset by opens, so a second open returns a handle different from the first.
    int SkOpen(const QString &a, int p) override {
        FakeSmsGateway::SkOpen(a, p);
        return openHandle == 0 ? 0 : openHandle + opens;
    }
    int SkClose(int h) override {
        closed << h;
        return FakeSmsGateway::SkClose(h);
    }
    // Ignores the handle and answers with whatever the test has set.
    int SkQueryAccu(int, int *b) override {
        *b = balance;
        return balanceResult;
    }
};

// A valid registration. The last field is read back as shown().tls in storesTheAccount, and the
// password can be swapped per test.
smsaccount::Registration reg(const QString &password = QStringLiteral("pw")) {
    return {QStringLiteral("smpp.example.invalid"),
            QStringLiteral("9900"),
            QStringLiteral("centre"),
            password,
            QStringLiteral("https://balance.example.invalid/q"),
            true};
}
} // namespace

class TestSmsAccount : public QObject {
    Q_OBJECT

    struct Fixture {
        // Members are destroyed in reverse order, so declaring gw first keeps it alive until after
        // app is gone.
        Gateway gw; // outlives the app, which logs out at its end
        TestApp app;
        Fixture() {
            // Network is reported present, so registration goes on to the gateway unless a test
            // says otherwise.
            app.ctx->gateway = &gw;
            app.ctx->networkPresent = [] { return true; };
        }
        // Number of stored accounts in smsset.
        int rows() { return app.db().scalar(QStringLiteral("select count(*) from smsset")).toInt(); }
    };

private slots:
    // Each row breaks exactly one rule and names the expected message and the widget to focus. The
    // account limit is 15 characters and the password limit is 8.
    void refusals_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const QString a = QStringLiteral("smpp.example.invalid"), p = QStringLiteral("9900"),
                      u = QStringLiteral("centre"), pw = QStringLiteral("pw");
        // An address of only spaces counts as missing.
        QTest::newRow("no address") << QStringLiteral("  ") << p << u << pw << QStringLiteral("请选择短信网关地址!")
                                    << QStringLiteral("tcomboip");
        QTest::newRow("no port") << a << QString() << u << pw << QStringLiteral("请选择发送短信端口!")
                                 << QStringLiteral("tcomboport");
        QTest::newRow("no account") << a << p << QString() << pw << QStringLiteral("请输入登录账户!")
                                    << QStringLiteral("tsedtUsername");
        QTest::newRow("16-character account")
            << a << p << QStringLiteral("a234567890123456") << pw << QStringLiteral("短信账号不能超过15个字符!")
            << QStringLiteral("tsedtUsername");
        QTest::newRow("9-character password")
            << a << p << u << QStringLiteral("123456789") << QStringLiteral("短信密码不能超过8个字符!")
            << QStringLiteral("tsedtUserPwd");
    }
    void refusals() {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Fixture f;
        // Empty balance URL and a false flag; the checks must fail before these matter.
        const Outcome o = smsaccount::registerAccount(*f.app.ctx, {address, port, user, password, {}, false});
        QVERIFY(!o.ok);
        QCOMPARE(o.message, message);
        QCOMPARE(o.focus, focus);
        QCOMPARE(f.gw.opens, 0); // refused before any connection
        QCOMPARE(f.rows(), 0);
    }

    void noNetwork() {
        Fixture f;
        f.app.ctx->networkPresent = [] { return false; };
        const Outcome o = smsaccount::registerAccount(*f.app.ctx, reg());
        QCOMPARE(o.message, QStringLiteral("现在还没有联机在线!"));
        QCOMPARE(f.gw.opens, 0);
    }

    // With openHandle 0, SkOpen returns 0; the handle stays 0, nothing is stored, and focus goes
    // to the address box.
    void unreachableGateway() {
        Fixture f;
        f.gw.openHandle = 0;
        const Outcome o = smsaccount::registerAccount(*f.app.ctx, reg());
        QCOMPARE(o.message, QStringLiteral("连接到指定网关端口错误!"));
        QCOMPARE(o.icon, Prompts::Icon::Error);
        QCOMPARE(o.focus, QStringLiteral("tcomboip"));
        QCOMPARE(f.app.ctx->sms.handle, 0);
        QCOMPARE(f.rows(), 0);
    }

    void refusedLoginStoresNothing_data() {
        QTest::addColumn<bool>("loggedInBefore");
        QTest::newRow("not logged in") << false;
        QTest::newRow("logged in") << true;
    }
    // The fake rejects "wrong", so login fails. Neither the smsset row nor the TXSZ balance-URL
    // row may be written, and the loggedIn flag must be left as it was.
    void refusedLoginStoresNothing() {
        QFETCH(bool, loggedInBefore);
        Fixture f;
        f.app.ctx->sms.loggedIn = loggedInBefore;
        const Outcome o = smsaccount::registerAccount(*f.app.ctx, reg(QStringLiteral("wrong")));
        QCOMPARE(o.message, QStringLiteral("验证失败，请确认!"));
        QCOMPARE(o.icon, Prompts::Icon::Error);
        QCOMPARE(o.focus, QStringLiteral("tsedtUsername"));
        QCOMPARE(f.rows(), 0);
        QCOMPARE(f.app.db()
                     .scalar(QStringLiteral("select count(*) from TXSZ where TX_Name=:n"),
                             {{QStringLiteral(":n"), smsaccount::kBalanceUrl}})
                     .toInt(),
                 0);
        QCOMPARE(f.app.ctx->sms.loggedIn, loggedInBefore);
        // Cleared so both data rows end the fixture in the same not-logged-in state.
        f.app.ctx->sms.loggedIn = false;
    }

    void storesTheAccount() {
        Fixture f;
        const Outcome o = smsaccount::registerAccount(*f.app.ctx, reg());
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(o.message, QStringLiteral("注册成功!"));
        const RowSet r = f.app.db().query(QStringLiteral("select ipaddr,smsport,smsuser,userpwd from smsset"));
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.rows[0][0].toString(), QStringLiteral("smpp.example.invalid"));
        QCOMPARE(r.rows[0][1].toString(), QStringLiteral("9900"));
        QCOMPARE(r.rows[0][2].toString(), QStringLiteral("centre"));
        // The stored password is scrambled; ScrambleText with false turns it back into "pw".
        QVERIFY(r.rows[0][3].toString() != QStringLiteral("pw")); // scrambled as start-up reads it
        QCOMPARE(ScrambleText(r.rows[0][3].toString(), false), QStringLiteral("pw"));
        const smsaccount::Shown s = smsaccount::shown(f.app.db());
        QCOMPARE(s.balanceUrl, QStringLiteral("https://balance.example.invalid/q"));
        QVERIFY(s.tls);
        const SmsState &sms = f.app.ctx->sms;
        QVERIFY(sms.loggedIn);
        QCOMPARE(sms.user, QStringLiteral("centre"));
        QCOMPARE(sms.password, QStringLiteral("pw"));
        // The keep-alive time is the test clock's moment of login.
        QCOMPARE(sms.lastKeepAlive, f.app.clock.now());
        QVERIFY(sms.handle != 0);

        // Start-up reads back what was stored.
        f.app.ctx->sms = {};
        // With the state cleared, openSms reads the stored row, unscrambles the password and logs
        // in again. The fake's lastPassword shows the plain password reached the gateway.
        datamodule::openSms(*f.app.ctx);
        QCOMPARE(f.app.ctx->sms.password, QStringLiteral("pw"));
        QCOMPARE(f.gw.lastPassword, QStringLiteral("pw"));
        QVERIFY(f.app.ctx->sms.loggedIn);
    }

    // A second registration on the same address and port keeps the one open handle and logs in
    // again as "second". An empty password reuses the stored one, and the single row is updated in
    // place, not duplicated.
    void againReusesTheHandleAndKeepsAnEmptyPassword() {
        Fixture f;
        QVERIFY(smsaccount::registerAccount(*f.app.ctx, reg()).ok);
        const int handle = f.app.ctx->sms.handle;
        smsaccount::Registration r = reg(QString()); // empty box: the stored password
        r.user = QStringLiteral("second");
        // Two minutes moves the minute-precision moddate, showing the row was rewritten.
        f.app.clock.advanceSecs(120);
        const Outcome o = smsaccount::registerAccount(*f.app.ctx, r);
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(f.gw.opens, 1);
        QCOMPARE(f.app.ctx->sms.handle, handle);
        QCOMPARE(f.gw.logins, (QStringList{QStringLiteral("centre"), QStringLiteral("second")}));
        QCOMPARE(f.gw.lastPassword, QStringLiteral("pw"));
        const RowSet rows = f.app.db().query(QStringLiteral("select smsuser,userpwd,moddate from smsset"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.rows[0][0].toString(), QStringLiteral("second"));
        QCOMPARE(ScrambleText(rows.rows[0][1].toString(), false), QStringLiteral("pw"));
        QCOMPARE(rows.rows[0][2].toString(), f.app.clock.now().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    }

    // Changing the port opens a second connection and closes the first handle exactly once; "new"
    // is a password the fake accepts.
    void anotherGatewayGetsItsOwnHandle() {
        Fixture f;
        QVERIFY(smsaccount::registerAccount(*f.app.ctx, reg()).ok);
        const int first = f.app.ctx->sms.handle;
        smsaccount::Registration r = reg(QStringLiteral("new"));
        r.port = QStringLiteral("9901");
        QVERIFY(smsaccount::registerAccount(*f.app.ctx, r).ok);
        QCOMPARE(f.gw.opens, 2);
        QCOMPARE(f.gw.closed, QList<int>{first});
        QVERIFY(f.app.ctx->sms.handle != first);
        QCOMPARE(f.app.ctx->sms.port, QStringLiteral("9901"));
    }

    // The insert into smsset is made to fail. The outcome is an error, the account is not logged
    // in, no transaction is left open, and no TXSZ tls row survives.
    void failedWriteIsReported() {
        Fixture f;
        f.app.refuseWrites(QStringLiteral("smsset"), QStringLiteral("insert"), QStringLiteral("disk full"));
        const Outcome o = smsaccount::registerAccount(*f.app.ctx, reg());
        QCOMPARE(o.message, QStringLiteral("写数据失败，注册不成功!"));
        QCOMPARE(o.icon, Prompts::Icon::Error);
        QVERIFY(!f.app.ctx->sms.loggedIn);
        QVERIFY(!f.app.db().inTransaction());
        QCOMPARE(f.app.db()
                     .scalar(QStringLiteral("select count(*) from TXSZ where TX_Name=:n"),
                             {{QStringLiteral(":n"), smsaccount::kTls}})
                     .toInt(),
                 0);
    }

    // With nothing configured there are three placeholder addresses. Setting kGatewayAddress2
    // changes only the second entry.
    void gatewayAddresses() {
        Fixture f;
        const QStringList placeholders = smsaccount::gatewayAddresses(f.app.db());
        QCOMPARE(placeholders.size(), 3);
        for (const QString &a : placeholders)
            QVERIFY2(a.endsWith(QLatin1String(".invalid")), qPrintable(a));
        f.app.setTx(smsaccount::kGatewayAddress2, QStringLiteral("gw2.centre.example"));
        const QStringList set = smsaccount::gatewayAddresses(f.app.db());
        QCOMPARE(set[1], QStringLiteral("gw2.centre.example"));
        QCOMPARE(set[0], placeholders[0]);
    }

    // Uses a bare TestApp, so no gateway exists at first. openSms creates an SmppGateway only once
    // an smsset row exists, and takes the balance URL from TXSZ. With no network the connection is
    // never opened.
    void startUpCreatesTheClientForAStoredAccount() {
        TestApp app;
        app.ctx->networkPresent = [] { return false; };
        datamodule::openSms(*app.ctx);
        QVERIFY(!app.ctx->gateway); // no account: no client
        app.db().exec(
            QStringLiteral("insert into smsset(ipaddr,smsport,smsuser,userpwd) values('x.invalid','9900','u','')"));
        app.setTx(smsaccount::kBalanceUrl, QStringLiteral("http://127.0.0.1:1/b"));
        datamodule::openSms(*app.ctx);
        auto *smpp = dynamic_cast<SmppGateway *>(app.ctx->gateway);
        QVERIFY(smpp);
        QCOMPARE(smpp->options().balanceUrl, QStringLiteral("http://127.0.0.1:1/b"));
        QCOMPARE(app.ctx->sms.handle, 0); // no network: not opened
    }

    // The balance is given in tenths and shown with two decimals: 12345 gives 1234.50 and -15
    // gives -1.50. A nonzero result gives 0.00 whatever the balance.
    void balanceText_data() {
        QTest::addColumn<int>("balance");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        QTest::newRow("12345 tenths") << 12345 << 0 << QStringLiteral("1234.50");
        QTest::newRow("nothing left") << 0 << 0 << QStringLiteral("0.00");
        QTest::newRow("half") << 5 << 0 << QStringLiteral("0.50");
        QTest::newRow("overdrawn") << -15 << 0 << QStringLiteral("-1.50");
        QTest::newRow("query failed") << 12345 << 1 << QStringLiteral("0.00");
    }
    void balanceText() {
        QFETCH(int, balance);
        QFETCH(int, result);
        QFETCH(QString, text);
        Fixture f;
        f.gw.balance = balance;
        f.gw.balanceResult = result;
        QCOMPARE(smsaccount::balanceText(*f.app.ctx), text);
    }
};

QTEST_GUILESS_MAIN(TestSmsAccount)
#include "tst_smsaccount.moc"
