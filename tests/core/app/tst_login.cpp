/*
 * Checks the login rules, most tests on a fresh TestApp. login::confirm sets the context's
 * operator, rights and access mask and writes one OpLog row, while a refused login changes none of
 * these. Each _data function lists QtTest rows, and the matching slot reads them with QFETCH and
 * runs once per row. checkUser and checkUser2 are the password prompts outside the login window.
 * navigation::permit turns a missing code into a refusal text, and navigation::decide picks the
 * starting mode from a mask and a user type.
 */
#include "testsupport.h"

#include "app/database.h"
#include "app/login.h"
#include "app/navigation.h"
#include "schema/schema.h"

#include <QTest>

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    // As the rows show, codes in the 1000s set bit 1 and codes in the 2000s set bit 2. Having both
    // gives 3, and an operator with no codes gets 0.
    void accessMasks_data() {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<int>("mask");
        QTest::newRow("none") << QList<int>{} << 0;
        QTest::newRow("front only") << QList<int>{1001, 1003} << 1;
        QTest::newRow("back only") << QList<int>{2001, 2028} << 2;
        QTest::newRow("both") << QList<int>{1001, 2001} << 3;
    }
    // Each row adds op1 with its codes, logs in and checks the mask that confirm stored in the
    // context. Admin is checked apart, through login::accessMask on the database.
    void accessMasks() {
        QFETCH(QList<int>, codes);
        QFETCH(int, mask);
        TestApp app;
        app.addOperator(QStringLiteral("op1"), QStringLiteral("pw"), codes);
        QVERIFY(login::confirm(*app.ctx, QStringLiteral("op1"), QStringLiteral("pw")));
        QCOMPARE(app.ctx->user.accessMask, mask);
        // admin always gets 3, with or without permission rows
        QCOMPARE(login::accessMask(app.db(), QStringLiteral("admin")), 3);
    }

    // Each refusal names its message and the widget to focus. Account problems send focus to
    // comboUserID and a wrong password to fedtKL. The last row's name says the password comparison
    // keeps letter case.
    void confirmRefusals_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("empty account") << ""
                                       << "x"
                                       << "请输入或选择要登录的操作员!"
                                       << "comboUserID";
        QTest::newRow("unknown account") << "nobody"
                                         << "x"
                                         << "帐号输入有误，请重新输入!"
                                         << "comboUserID";
        QTest::newRow("wrong password") << "admin"
                                        << "nope"
                                        << "密码不正确,请重新输入!"
                                        << "fedtKL";
        QTest::newRow("password case matters") << "qt001"
                                               << "001 "
                                               << "密码不正确,请重新输入!"
                                               << "fedtKL";
    }
    // A refusal must come back false with the error icon, leave operatorId empty and write no
    // OpLog row.
    void confirmRefusals() {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestApp app;
        const Outcome o = login::confirm(*app.ctx, account, password);
        QVERIFY(!o);
        QCOMPARE(o.message, message);
        QCOMPARE(o.focus, focus);
        QCOMPARE(o.icon, Prompts::Icon::Error);
        QVERIFY(app.ctx->operatorId.isEmpty());
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from OpLog")).toInt(), 0);
    }

    // The account is typed in capitals, but the context and the log both hold the id as stored,
    // admin. The one OpLog row carries purview 9010, the success result and description, and a
    // fixed OpTime.
    void accountMatchesIgnoringCaseAndLogsStoredId() {
        TestApp app;
        QVERIFY(login::confirm(*app.ctx, QStringLiteral("ADMIN"), schema::initialAdminPassword()));
        QCOMPARE(app.ctx->operatorId, QStringLiteral("admin"));
        QCOMPARE(app.ctx->user.accessMask, 3);
        const RowSet log =
            app.db().query(QStringLiteral("select UserID,PurviewID,Result,Description,OpTime from OpLog"));
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.rows[0][0].toString(), QStringLiteral("admin"));
        QCOMPARE(log.rows[0][1].toInt(), 9010);
        QCOMPARE(log.rows[0][2].toString(), QStringLiteral("成功"));
        QCOMPARE(log.rows[0][3].toString(), QStringLiteral("登录成功,进入系统."));
        QCOMPARE(log.rows[0][4].toString(), QStringLiteral("2026-12-01 10:00:00"));
    }

    // admin and qt001 come before any operator the test adds.
    void accountListStartsWithAdmin() {
        TestApp app;
        app.addOperator(QStringLiteral("b01"), QStringLiteral("x"), {});
        QCOMPARE(login::accountList(app.db()), (QStringList{"admin", "qt001", "b01"}));
    }

    // The third argument decides whether an empty id is asked for. With true, an empty id gets the
    // staff-number prompt; with false, it does not. Admin and ordinary staff get different
    // wrong-password texts, and the admin text focuses fedtUserMM.
    void adminPrompt() {
        TestApp app;
        Outcome o = login::checkUser(app.db(), QString(), true, QStringLiteral("x"));
        QCOMPARE(o.message, QStringLiteral("请输入员工工号!"));
        o = login::checkUser(app.db(), QString(), false, QStringLiteral("x")); // disabled id never asks for it
        QVERIFY(o.message != QStringLiteral("请输入员工工号!"));
        o = login::checkUser(app.db(), QStringLiteral("admin"), false, QStringLiteral("bad"));
        QCOMPARE(o.message, QStringLiteral("超级管理员密码不正确，请重新输入!"));
        QCOMPARE(o.focus, QStringLiteral("fedtUserMM"));
        o = login::checkUser(app.db(), QStringLiteral("qt001"), true, QStringLiteral("bad"));
        QCOMPARE(o.message, QStringLiteral("员工密码不正确，请重新输入!"));
        QVERIFY(login::checkUser(app.db(), QStringLiteral("admin"), false, schema::initialAdminPassword()));
    }

    // checkUser2 adds a code to the password check. A wrong password and a missing code give one
    // shared text, so the prompt never says which of the two failed. The id matches ignoring case,
    // and a passing outcome's value holds the stored id. Admin with the right password passes for
    // 1009, which m1 lacks.
    void permissionPrompt() {
        TestApp app;
        app.addOperator(QStringLiteral("m1"), QStringLiteral("pw"), {1008});
        Outcome o = login::checkUser2(app.db(), QStringLiteral("m1"), true, QStringLiteral("pw"), 1009);
        QVERIFY(!o); // right password, wrong code: one combined refusal
        QCOMPARE(o.message, QStringLiteral("员工密码不正确或者没有足够的权限，请重新输入!"));
        QCOMPARE(o.focus, QStringLiteral("fedtUserID"));
        o = login::checkUser2(app.db(), QStringLiteral("m1"), true, QStringLiteral("bad"), 1008);
        QCOMPARE(o.message, QStringLiteral("员工密码不正确或者没有足够的权限，请重新输入!"));
        o = login::checkUser2(app.db(), QStringLiteral("M1"), true, QStringLiteral("pw"), 1008);
        QVERIFY(o);
        QCOMPARE(o.value, QStringLiteral("m1"));
        o = login::checkUser2(app.db(), QStringLiteral("admin"), true, QStringLiteral("bad"), 1008);
        QCOMPARE(o.message, QStringLiteral("超级管理员密码不正确，请重新输入!"));
        QVERIFY(login::checkUser2(app.db(), QStringLiteral("admin"), true, schema::initialAdminPassword(), 1009));
        QCOMPARE(login::checkUser2(app.db(), QString(), true, QString(), 1009).message,
                 QStringLiteral("请输入员工工号!"));
    }

    // Admin passes every code asked here, even 9999 given as a string. The front-desk codes and
    // back-office tiles total 57.
    void hasPermission() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        QVERIFY(app.ctx->HasPermission(2031));
        QVERIFY(app.ctx->HasPermission(QStringLiteral("9999")));

        QList<int> all;
        for (const auto &c : navigation::frontDeskCodes())
            all << c.code;
        for (const auto &t : navigation::backOfficeTiles())
            all << t.code;
        QCOMPARE(all.size(), 57);
        app.addOperator(QStringLiteral("full"), QStringLiteral("pw"), all);
        app.loginAs(QStringLiteral("full"));
        // An operator holding all 57 gets exactly 57 entries in permissions, and 2006 is not among
        // them, so it is refused.
        QCOMPARE(app.ctx->permissions.size(), 57);
        for (int c : all)
            QVERIFY2(app.ctx->HasPermission(c), qPrintable(QString::number(c)));
        QVERIFY(!app.ctx->HasPermission(2006));
        QCOMPARE(app.ctx->user.accessMask, 3);
    }

    // Every login replaces the rights of the operator before: the gates answer for whoever is
    // logged in now, also for an operator who holds no code at all.
    void everyLoginBringsItsOwnRights() {
        // One context is reused across three logins, so each confirm must replace the rights left
        // by the login before it.
        TestApp app;
        QList<int> all;
        for (const auto &c : navigation::frontDeskCodes())
            all << c.code;
        for (const auto &t : navigation::backOfficeTiles())
            all << t.code;
        app.addOperator(QStringLiteral("full"), QStringLiteral("pw"), all);
        app.addOperator(QStringLiteral("none"), QStringLiteral("pw"), {});
        app.addOperator(QStringLiteral("back"), QStringLiteral("pw"), {2014});
        QVERIFY(login::confirm(*app.ctx, QStringLiteral("full"), QStringLiteral("pw")));
        QCOMPARE(app.ctx->permissions.size(), 57);
        QVERIFY(navigation::permit(*app.ctx, 1003));

        // The operator with no codes must end with an empty list and mask 0, not keep the 57 from
        // the previous login.
        QVERIFY(login::confirm(*app.ctx, QStringLiteral("none"), QStringLiteral("pw")));
        QVERIFY(app.ctx->permissions.isEmpty());
        QCOMPARE(app.ctx->user.accessMask, 0);
        QCOMPARE(navigation::permit(*app.ctx, 1003).message, QStringLiteral("您没有客户消费结帐的权限!"));

        QVERIFY(login::confirm(*app.ctx, QStringLiteral("back"), QStringLiteral("pw")));
        QCOMPARE(app.ctx->permissions, QStringList{QStringLiteral("2014")});
        // A refused login leaves the operator who is logged in, with his rights.
        QVERIFY(!login::confirm(*app.ctx, QStringLiteral("full"), QStringLiteral("wrong")));
        QCOMPARE(app.ctx->operatorId, QStringLiteral("back"));
        QCOMPARE(app.ctx->permissions, QStringList{QStringLiteral("2014")});
    }

    // The refusal names the right by its caption; opening a bill keeps the quick-open box's words.
    void permissionRefusalTexts_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("1001") << 1001 << QStringLiteral("您没有开单的权限!");
        QTest::newRow("1004") << 1004 << QStringLiteral("您没有客户预定的权限!");
        QTest::newRow("1012") << 1012 << QStringLiteral("您没有挂帐付款的权限!");
        QTest::newRow("2017") << 2017 << QStringLiteral("您没有商品库存查询的权限!");
        QTest::newRow("2030") << 2030 << QStringLiteral("您没有数据备份恢复的权限!");
    }
    // Rights refusals use the information icon, while login refusals use the error icon. Logging
    // in as admin afterwards in the same app lets the same code through.
    void permissionRefusalTexts() {
        QFETCH(int, code);
        QFETCH(QString, text);
        TestApp app;
        app.addOperator(QStringLiteral("none"), QStringLiteral("pw"), {});
        app.loginAs(QStringLiteral("none"));
        const Outcome o = navigation::permit(*app.ctx, code);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, text);
        QCOMPARE(o.icon, Prompts::Icon::Information);
        app.loginAs(QStringLiteral("admin"));
        QVERIFY(navigation::permit(*app.ctx, code).ok);
    }

    // The columns are the mask, the user type and the expected mode. In these rows a mask with one
    // bit fixes the mode whatever the type. With both bits the type chooses: 1 opens the back
    // office and 0 the front desk. Only that case shows the switch.
    void modeDecision_data() {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("switchShown");
        QTest::newRow("none") << 0 << 1 << int(navigation::None) << false;
        QTest::newRow("front") << 1 << 1 << int(navigation::FrontDesk) << false;
        QTest::newRow("back") << 2 << 0 << int(navigation::BackOffice) << false;
        QTest::newRow("both manager") << 3 << 1 << int(navigation::BackOffice) << true;
        QTest::newRow("both operator") << 3 << 0 << int(navigation::FrontDesk) << true;
    }
    void modeDecision() {
        QFETCH(int, mask);
        QFETCH(int, type);
        QFETCH(int, mode);
        QFETCH(bool, switchShown);
        // The brace list fills the user record in order: id, an empty second field, type and mask.
        const navigation::Decision d = navigation::decide({QStringLiteral("x"), QString(), type, mask});
        QCOMPARE(int(d.mode), mode);
        QCOMPARE(d.showSwitch, switchShown);
    }
};

QTEST_GUILESS_MAIN(TestLogin)
#include "tst_login.moc"
