/*
 * Tests the card and operator password functions in cardpasswords, each against a fresh TestApp
 * database. Card passwords are checked against stored hashes and against the initial-password
 * marker. Card and operator password changes are checked for the order of their checks and for
 * what they log. Resetting one card or all cards is checked behind a confirmation callback. The
 * helpers seed three cards, read the stored password column back, count OpLog rows and override
 * the initial-password setting, and Recorder supplies a Confirm whose answers the test controls.
 */
#include "testsupport.h"

#include "app/database.h"
#include "app/passwords.h"
#include "members/cardpasswords.h"
#include "schema/schema.h"

#include <QTest>

namespace {
// Cards 6001 (in use, initial password), 6002 (lost, own password "2468"), 6003 (returned).
void addCards(Database &db) {
    // Cards 6001 and 6003 store the marker instead of a hash, so they follow whatever initial
    // password is in force, while 6002 stores a real hash of 2468. Named bindings keep the values
    // out of the SQL text.
    db.exec(QStringLiteral("insert into CardInfo(CardID,CardType,CardPwd,CardState) values"
                           "('6001',1,:initial,1),('6002',1,:own,2),('6003',1,:initial,3)"),
            {{QStringLiteral(":initial"), cardpasswords::initialMarker()},
             {QStringLiteral(":own"), passwords::hash(QStringLiteral("2468"))}});
}

// Returns the stored CardPwd text as it is, marker or hash, so tests can compare it directly or
// feed it back as a typed password.
QString storedPwd(Database &db, const QString &card) {
    return db.scalar(QStringLiteral("select CardPwd from CardInfo where CardID=:c"), {{QStringLiteral(":c"), card}})
        .toString();
}

// Counts every OpLog row, which lets tests assert that refusals and resets write no log entry at
// all.
int logCount(Database &db) {
    return db.scalar(QStringLiteral("select count(*) from OpLog")).toInt();
}

// Inserts instead of updating, so it relies on the parameter row being absent in a fresh TestApp,
// where initialPassword yields 41307 as the next test shows.
void setInitial(Database &db, const QString &pwd) {
    db.exec(QStringLiteral("insert into SysParameters(PName,PValue) values(:n,:v)"),
            {{QStringLiteral(":n"), cardpasswords::initialPasswordParameter()}, {QStringLiteral(":v"), pwd}});
}

// Each question passed to the Confirm is appended to asked, and the current answer is returned.
// The lambda captures this, so the Recorder must outlive the returned Confirm. Changing answer
// between calls changes what later calls receive.
struct Recorder {
    QStringList asked;
    bool answer = true;
    Confirm confirm() {
        return [this](const QString &q) {
            asked << q;
            return answer;
        };
    }
};
} // namespace

class TestCardPasswords : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a card and a typed password with the expected result. 6001 holds the marker,
    // so 41307 passes and 41308 fails, while 6002's hash accepts only 2468, even when the initial
    // password is typed.
    void verifyAgainstHashAndMarker_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::newRow("initial password in force") << "6001"
                                                   << "41307" << true;
        QTest::newRow("wrong initial") << "6001"
                                       << "41308" << false;
        QTest::newRow("the marker itself is no password") << "6001"
                                                          << "!initial" << false;
        QTest::newRow("own password") << "6002"
                                      << "2468" << true;
        QTest::newRow("own password, initial typed") << "6002"
                                                     << "41307" << false;
        // An empty typed password must not match a card that has a hash stored.
        QTest::newRow("the stored hash is no password") << "6002"
                                                        << "" << false;
        QTest::newRow("no such card") << "9999"
                                      << "41307" << false;
        // A card number containing quotes must match no card instead of widening the lookup, so
        // even the valid initial password is refused.
        QTest::newRow("quote in the number") << "6001' or '1'='1"
                                             << "41307" << false;
    }
    void verifyAgainstHashAndMarker() {
        QFETCH(QString, card);
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        TestApp app;
        addCards(app.db());
        QCOMPARE(cardpasswords::verifyCardPassword(app.db(), card, typed), ok);
        // Typing back the stored column must fail for every row, because neither the marker nor a
        // hash string counts as a password.
        QCOMPARE(cardpasswords::verifyCardPassword(app.db(), card, storedPwd(app.db(), card)), false);
    }

    // The marker is resolved against the current setting each time a password is verified, not
    // when it is stored.
    void changedInitialSettingIsTheOneInForce() {
        TestApp app;
        addCards(app.db());
        QCOMPARE(cardpasswords::initialPassword(app.db()), QStringLiteral("41307"));
        // Once the parameter reads 000123, 6001 accepts 000123 and refuses 41307, because it
        // stores the marker and not a hash of the old default.
        setInitial(app.db(), QStringLiteral("000123"));
        QCOMPARE(cardpasswords::initialPassword(app.db()), QStringLiteral("000123"));
        QVERIFY(cardpasswords::verifyCardPassword(app.db(), QStringLiteral("6001"), QStringLiteral("000123")));
        QVERIFY(!cardpasswords::verifyCardPassword(app.db(), QStringLiteral("6001"), QStringLiteral("41307")));
        // A card with its own password is not touched by the setting.
        QVERIFY(cardpasswords::verifyCardPassword(app.db(), QStringLiteral("6002"), QStringLiteral("2468")));
        Recorder r;
        // Resetting 6002 stores the marker, so it also follows the new setting, and the success
        // message quotes 000123, the password now in force.
        const Outcome o = cardpasswords::resetCard(*app.ctx, QStringLiteral("6002"), r.confirm());
        QCOMPARE(o.message, QStringLiteral("操作完成! 会员卡新密码为000123"));
        QVERIFY(cardpasswords::verifyCardPassword(app.db(), QStringLiteral("6002"), QStringLiteral("000123")));
    }

    void changeCardPasswordHashesAndLogs() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        addCards(app.db());
        // A returned card's password can be changed; the new one may be empty.
        const Outcome o = cardpasswords::changeCardPassword(*app.ctx, QStringLiteral("6003"), QStringLiteral("41307"),
                                                            QString(), QString());
        // The old password 41307 matches 6003's marker, and the empty new password equals its
        // empty confirmation, so the change succeeds even though the card is in state 3.
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("密码修改成功!"));
        const QString stored = storedPwd(app.db(), QStringLiteral("6003"));
        // A changed password is stored as a hash whose text starts with '$', unlike the marker.
        // Afterwards the empty string verifies and 41307 no longer does.
        QVERIFY(stored.startsWith(QLatin1Char('$')));
        QVERIFY(cardpasswords::verifyCardPassword(app.db(), QStringLiteral("6003"), QString()));
        QVERIFY(!cardpasswords::verifyCardPassword(app.db(), QStringLiteral("6003"), QStringLiteral("41307")));
        // Setting 6002's password to its current value still counts as a successful change and is
        // logged.
        QVERIFY(cardpasswords::changeCardPassword(*app.ctx, QStringLiteral("6002"), QStringLiteral("2468"),
                                                  QStringLiteral("2468"), QStringLiteral("2468"))
                    .ok);
        QVERIFY(cardpasswords::verifyCardPassword(app.db(), QStringLiteral("6002"), QStringLiteral("2468")));
        // Ordering by ID puts the 6003 change in row 0 and the 6002 change in row 1. Each success
        // writes one row with purview 2004, result 成功 and a description naming the card.
        const RowSet logs =
            app.db().query(QStringLiteral("select UserID,PurviewID,Result,Description from OpLog order by ID"));
        QCOMPARE(logs.size(), 2);
        QCOMPARE(logs.value(0, QStringLiteral("PurviewID")).toInt(), 2004);
        QCOMPARE(logs.value(0, QStringLiteral("Result")).toString(), QStringLiteral("成功"));
        QCOMPARE(logs.value(0, QStringLiteral("Description")).toString(), QStringLiteral("修改卡密码成功.卡号[6003]"));
        QCOMPARE(logs.value(1, QStringLiteral("Description")).toString(), QStringLiteral("修改卡密码成功.卡号[6002]"));
    }

    // Each row must be refused with the given message and the name of the field to focus, which is
    // the card field, the old-password field or the confirmation field.
    void changeCardPasswordRefusals_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no card") << ""
                                 << "41307"
                                 << "1"
                                 << "1"
                                 << "请输入会员卡号!"
                                 << "fedtNo";
        QTest::newRow("unknown card") << "6009"
                                      << "41307"
                                      << "1"
                                      << "1"
                                      << "卡号不存在，请重新输入!"
                                      << "fedtNo";
        QTest::newRow("wrong old password") << "6002"
                                            << "41307"
                                            << "1"
                                            << "1"
                                            << "该会员卡的原密码不正确,请重新输入!"
                                            << "fedtOldMM";
        // 4130 is a prefix of the initial password, so a partial match is refused.
        QTest::newRow("wrong initial password") << "6001"
                                                << "4130"
                                                << "1"
                                                << "1"
                                                << "该会员卡的原密码不正确,请重新输入!"
                                                << "fedtOldMM";
        // Here the old password is wrong and the confirmation also differs, yet the old-password
        // message and focus win, so the old password is checked before the new pair is compared.
        QTest::newRow("old checked before the new ones") << "6001"
                                                         << "x"
                                                         << "1"
                                                         << "2"
                                                         << "该会员卡的原密码不正确,请重新输入!"
                                                         << "fedtOldMM";
        QTest::newRow("confirmation differs") << "6001"
                                              << "41307"
                                              << "1357"
                                              << "1358"
                                              << "请确认两次所输入的会员卡密码是否一致?"
                                              << "fedtOkMM";
    }
    // Besides giving the message and focus, a refusal must leave both stored card passwords
    // unchanged and write no OpLog row.
    void changeCardPasswordRefusals() {
        QFETCH(QString, card);
        QFETCH(QString, old);
        QFETCH(QString, fresh);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestApp app;
        addCards(app.db());
        const QString before1 = storedPwd(app.db(), QStringLiteral("6001"));
        const QString before2 = storedPwd(app.db(), QStringLiteral("6002"));
        const Outcome o = cardpasswords::changeCardPassword(*app.ctx, card, old, fresh, confirmation);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, message);
        QCOMPARE(o.focus, focus);
        QCOMPARE(storedPwd(app.db(), QStringLiteral("6001")), before1);
        QCOMPARE(storedPwd(app.db(), QStringLiteral("6002")), before2);
        QCOMPARE(logCount(app.db()), 0);
    }

    void operatorChangesOwnPassword() {
        TestApp app;
        // Both operators get the same purview list, so the test can show that only the logged-in
        // operator h01 is changed.
        app.addOperator(QStringLiteral("h01"), QStringLiteral("old"), {2042});
        app.addOperator(QStringLiteral("h02"), QStringLiteral("other"), {2042});
        app.loginAs(QStringLiteral("h01"));
        // other is h02's password, not h01's, and it is refused, so the old password is checked
        // only against the logged-in operator.
        Outcome o = cardpasswords::changeOperatorPassword(*app.ctx, QStringLiteral("other"), QStringLiteral("n"),
                                                          QStringLiteral("n"));
        QCOMPARE(o.message, QStringLiteral("你输入的原密码不正确,请重新输入!"));
        QCOMPARE(o.focus, QStringLiteral("fedtOldMM"));
        o = cardpasswords::changeOperatorPassword(*app.ctx, QStringLiteral("old"), QStringLiteral("n1"),
                                                  QStringLiteral("n2"));
        QCOMPARE(o.message, QStringLiteral("请确认两次所输入的用户密码是否一致?"));
        QCOMPARE(o.focus, QStringLiteral("fedtOkMM"));
        // Neither refusal writes a log row.
        QCOMPARE(logCount(app.db()), 0);
        // A non-ASCII password must survive hashing and verification.
        o = cardpasswords::changeOperatorPassword(*app.ctx, QStringLiteral("old"), QStringLiteral("新密码"),
                                                  QStringLiteral("新密码"));
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("用户密码修改成功!"));
        const auto pwdOf = [&](const QString &id) {
            return app.db()
                .scalar(QStringLiteral("select UserPwd from Users where UserID=:id"), {{QStringLiteral(":id"), id}})
                .toString();
        };
        // Users.UserPwd holds a hash that passwords::verify accepts. h01 now verifies only with
        // the new password, and h02 still verifies with its own.
        QVERIFY(passwords::verify(pwdOf(QStringLiteral("h01")), QStringLiteral("新密码")));
        QVERIFY(!passwords::verify(pwdOf(QStringLiteral("h01")), QStringLiteral("old")));
        QVERIFY(passwords::verify(pwdOf(QStringLiteral("h02")), QStringLiteral("other")));
        QCOMPARE(app.db().scalar(QStringLiteral("select Description from OpLog where PurviewID=2042")).toString(),
                 QStringLiteral("修改用户密码成功.用户工号[h01]"));
    }

    // Empty and unknown card numbers are refused before any question is asked, as the empty asked
    // list after both calls shows.
    void resetOneCard() {
        TestApp app;
        addCards(app.db());
        Recorder r;
        Outcome o = cardpasswords::resetCard(*app.ctx, QString(), r.confirm());
        QCOMPARE(o.message, QStringLiteral("请输入卡号!"));
        QCOMPARE(o.focus, QStringLiteral("edtKH"));
        o = cardpasswords::resetCard(*app.ctx, QStringLiteral("6009"), r.confirm());
        QCOMPARE(o.message, QStringLiteral("没有该卡号!"));
        QCOMPARE(o.focus, QStringLiteral("edtKH"));
        QVERIFY(r.asked.isEmpty());
        // Declining gives a failed Outcome with an empty message and leaves 6002's hash in place.
        r.answer = false;
        o = cardpasswords::resetCard(*app.ctx, QStringLiteral("6002"), r.confirm());
        QVERIFY(!o.ok);
        QVERIFY(o.message.isEmpty());
        QVERIFY(cardpasswords::verifyCardPassword(app.db(), QStringLiteral("6002"), QStringLiteral("2468")));
        r.answer = true;
        o = cardpasswords::resetCard(*app.ctx, QStringLiteral("6002"), r.confirm());
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("操作完成! 会员卡新密码为41307"));
        QCOMPARE(r.asked.last(), QStringLiteral("执行此操作将会导致卡原密码丢失。确认要初始化卡<6002>的密码吗?"));
        // The reset stores the marker itself, not a hash of 41307, so later changes to the setting
        // reach this card. Unlike a password change, it writes no OpLog row.
        QCOMPARE(storedPwd(app.db(), QStringLiteral("6002")), cardpasswords::initialMarker());
        QVERIFY(cardpasswords::verifyCardPassword(app.db(), QStringLiteral("6002"), QStringLiteral("41307")));
        QCOMPARE(logCount(app.db()), 0);
    }

    void resetAllCardsWhateverTheirState() {
        TestApp app;
        addCards(app.db());
        // Card 6004 has state 4 and no CardType, to show that the bulk reset ignores card state.
        app.db().exec(QStringLiteral("insert into CardInfo(CardID,CardPwd,CardState) values('6004',:p,4)"),
                      {{QStringLiteral(":p"), passwords::hash(QStringLiteral("x"))}});
        Recorder r;
        r.answer = false;
        // Declining the bulk reset gives an empty message and leaves 6004's own password working.
        QVERIFY(cardpasswords::resetAllCards(*app.ctx, r.confirm()).message.isEmpty());
        QVERIFY(cardpasswords::verifyCardPassword(app.db(), QStringLiteral("6004"), QStringLiteral("x")));
        r.answer = true;
        const Outcome o = cardpasswords::resetAllCards(*app.ctx, r.confirm());
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("卡密码初始化完成! 会员卡新密码为41307"));
        QCOMPARE(r.asked.last(), QStringLiteral("执行此操作将会导致所有卡原密码丢失!确认要初始化卡密码吗?"));
        // After the bulk reset, all four cards hold the marker and accept the initial password.
        for (const QString &card : QStringList{"6001", "6002", "6003", "6004"}) {
            QCOMPARE(storedPwd(app.db(), card), cardpasswords::initialMarker());
            QVERIFY(cardpasswords::verifyCardPassword(app.db(), card, QStringLiteral("41307")));
        }
        QCOMPARE(logCount(app.db()), 0);
    }

    void resetFailureLeavesPasswordsAsTheyWere() {
        TestApp app;
        addCards(app.db());
        // Any update on CardInfo now fails with the given reason. The default Recorder answers
        // yes, so resetAllCards goes ahead and attempts the write.
        app.refuseWrites(QStringLiteral("CardInfo"), QStringLiteral("update"), QStringLiteral("disk full"));
        Recorder r;
        // The DbError must reach the caller. Afterwards 6002 still verifies with 2468 and no
        // transaction is left open.
        QVERIFY_THROWS_EXCEPTION(DbError, cardpasswords::resetAllCards(*app.ctx, r.confirm()));
        QVERIFY(cardpasswords::verifyCardPassword(app.db(), QStringLiteral("6002"), QStringLiteral("2468")));
        QVERIFY(!app.db().inTransaction());
    }
};

// QTEST_MAIN creates the application object and runs each private slot, and data-driven slots run
// once per row. The moc include supplies the meta-object code that Q_OBJECT needs for a class
// defined in a .cpp file.
QTEST_MAIN(TestCardPasswords)
#include "tst_cardpasswords.moc"
