/*
 * Tests the card type rules: adding and modifying types with name checks, looking them up, and
 * refusing to change or delete a type another connection removed. It also covers refusing to
 * delete a type that cards still use, computing points, and storing the points rules in
 * SysParameters. Each test starts a fresh TestApp and builds CardType values with make. Keys are
 * found by name with keyOf. Many tests take a snapshot of the log rows before a refused call and
 * compare it afterwards, which shows that refusals write nothing. The points tests also check that
 * the settings held in the app context follow only committed saves.
 */
#include "testsupport.h"

#include "app/database.h"
#include "app/errorlog.h"
#include "members/cardtypes.h"

#include <QFile>
#include <QTest>

using cardtypes::CardType;

namespace {
// The key is left unset, which tests rely on to make save add a new type. To modify one, they
// assign a key afterwards.
CardType make(const QString &name, int rebate = 100, int days = 0, const QString &remark = {}) {
    CardType t;
    t.name = name;
    t.rebate = rebate;
    t.days = days;
    t.remark = remark;
    return t;
}

// Looks the key up by type name. Where names repeat, tests use the list rows instead.
qint64 keyOf(Database &db, const QString &name) {
    return db
        .scalar(QStringLiteral("select CardType from RebateInfo where TypeName=:n"), {{QStringLiteral(":n"), name}})
        .toLongLong();
}

// Flattens OpLog rows in ID order to "user|purview|result|description", so list comparisons also
// check the count and the order.
QStringList logRows(Database &db) {
    QStringList out;
    const RowSet r = db.query(QStringLiteral("select UserID,PurviewID,Result,Description from OpLog order by ID"));
    for (const auto &row : r.rows)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString());
    return out;
}

// Card ids are "80" plus i zero-padded to two digits: i = 1 gives 8001 and i = 12 gives 8012. All
// the cards get one type and one state.
void addCards(Database &db, qint64 type, int count, int state = 1) {
    for (int i = 1; i <= count; ++i)
        db.exec(QStringLiteral("insert into CardInfo(CardID,CardType,CardState) values(:id,:t,:s)"),
                {{QStringLiteral(":id"), QStringLiteral("80%1").arg(i, 2, 10, QLatin1Char('0'))},
                 {QStringLiteral(":t"), type},
                 {QStringLiteral(":s"), state}});
}

// Points rules are stored as text in PValue, so they are compared as strings such as "1000".
QString parameter(Database &db, const QString &name) {
    return db.scalar(QStringLiteral("select PValue from SysParameters where PName=:n"), {{QStringLiteral(":n"), name}})
        .toString();
}
} // namespace

class TestCardTypes : public QObject {
    Q_OBJECT
private slots:
    // The default rebate of 100 and the 0 days come from make. The days are stored in the FeeTotal
    // column. The second saved type is row 1, so list returns types in the order they were added.
    void addKeepsDefaultsAndLogs() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Outcome o = cardtypes::save(*app.ctx, make(QStringLiteral("普通卡")));
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("增加卡类型成功!"));
        const auto t = cardtypes::find(app.db(), keyOf(app.db(), QStringLiteral("普通卡")));
        QVERIFY(t);
        QCOMPARE(t->rebate, 100);
        QCOMPARE(t->days, 0);
        QVERIFY(cardtypes::save(*app.ctx, make(QStringLiteral("金卡"), 80, 365, QStringLiteral("八折"))).ok);
        const RowSet rows = cardtypes::list(app.db());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.value(1, QStringLiteral("TypeName")).toString(), QStringLiteral("金卡"));
        QCOMPARE(rows.value(1, QStringLiteral("Rebate")).toInt(), 80);
        QCOMPARE(rows.value(1, QStringLiteral("FeeTotal")).toInt(), 365);
        QCOMPARE(rows.value(1, QStringLiteral("TypeBZ")).toString(), QStringLiteral("八折"));
        // Adding a type logs purview 2025, and the message includes the name and the rebate.
        QCOMPARE(logRows(app.db()),
                 (QStringList{QStringLiteral("admin|2025|成功|新增卡类型成功.卡类型名[普通卡],卡折扣[100]"),
                              QStringLiteral("admin|2025|成功|新增卡类型成功.卡类型名[金卡],卡折扣[80]")}));
    }

    // Adding a taken name is refused even when only the case differs, with the Question icon.
    // Renaming to another type's name is refused with the Information icon and a differently
    // worded message. Every refusal puts focus on fedtXM.
    void saveRefusals_data() {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        const int info = int(Prompts::Icon::Information);
        QTest::newRow("add, no name") << false << ""
                                      << "请输入卡类型名!" << info;
        QTest::newRow("add, taken") << false << "Gold"
                                    << "您输入的卡类型已经存在,请重新输入!" << int(Prompts::Icon::Question);
        QTest::newRow("add, taken ignoring case")
            << false << "gold"
            << "您输入的卡类型已经存在,请重新输入!" << int(Prompts::Icon::Question);
        QTest::newRow("modify, no name") << true << ""
                                         << "请输入卡类型名!" << info;
        QTest::newRow("modify, renamed to another type") << true << "Gold"
                                                         << "该卡类型已存在，请重新输入!" << info;
    }
    // This runs without a login. The logs snapshot covers the two setup saves, so any later row
    // would come from the refused call.
    void saveRefusals() {
        QFETCH(bool, modify);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(int, icon);
        TestApp app;
        QVERIFY(cardtypes::save(*app.ctx, make(QStringLiteral("Gold"), 90)).ok);
        QVERIFY(cardtypes::save(*app.ctx, make(QStringLiteral("银卡"), 95)).ok);
        const QStringList logs = logRows(app.db());
        CardType t = make(name, 50, 30);
        if (modify)
            t.key = keyOf(app.db(), QStringLiteral("银卡"));
        // The third argument is the name the type had before editing. Here, with a key set, 银卡 is
        // being renamed; without a key, the call is an add.
        const Outcome o = cardtypes::save(*app.ctx, t, QStringLiteral("银卡"));
        QVERIFY(!o.ok);
        QCOMPARE(o.message, message);
        QCOMPARE(int(o.icon), icon);
        QCOMPARE(o.focus, QStringLiteral("fedtXM"));
        // Nothing is logged and 银卡 keeps rebate 95, so a refused save changes no row.
        QCOMPARE(logRows(app.db()), logs);
        const RowSet rows = cardtypes::list(app.db());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.value(1, QStringLiteral("TypeName")).toString(), QStringLiteral("银卡"));
        QCOMPARE(rows.value(1, QStringLiteral("Rebate")).toInt(), 95);
    }

    void modifyWithUnchangedNameSkipsTheNameTest() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        // Two types of one name, as an older file may hold: keeping the name is not a rename.
        app.db().exec(QStringLiteral("insert into RebateInfo(TypeName,Rebate) values('银卡',95),('银卡',90)"));
        const RowSet rows = cardtypes::list(app.db());
        CardType t = make(QStringLiteral("银卡"), 85, 180, QStringLiteral("改"));
        // Takes the second of the two 银卡 rows, so keeping its name would still collide with the
        // first row if it were tested as a rename.
        t.key = rows.value(1, QStringLiteral("CardType")).toLongLong();
        const Outcome o = cardtypes::save(*app.ctx, t, QStringLiteral("银卡"));
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("修改卡类型成功!"));
        const auto saved = cardtypes::find(app.db(), t.key);
        QCOMPARE(saved->rebate, 85);
        QCOMPARE(saved->days, 180);
        QCOMPARE(saved->remark, QStringLiteral("改"));
        // The other duplicate keeps rebate 95, so the update touched only the keyed row.
        QCOMPARE(cardtypes::find(app.db(), rows.value(0, QStringLiteral("CardType")).toLongLong())->rebate, 95);
        // Modifying a type logs under the same purview 2025 as adding one, with a modify message.
        QCOMPARE(logRows(app.db()).last(), QStringLiteral("admin|2025|成功|修改卡类型成功.卡类型名[银卡],卡折扣[85]"));
        // A blank name passes the emptiness test and is kept as typed.
        t.name = QStringLiteral("  ");
        QVERIFY(cardtypes::save(*app.ctx, t, QStringLiteral("银卡")).ok);
        QCOMPARE(cardtypes::find(app.db(), t.key)->name, QStringLiteral("  "));
    }

    // All three operations are refused on a type that has already gone, and none of them logs
    // anything.
    void typeDeletedMeanwhileIsRefused() {
        TestApp app;
        QVERIFY(cardtypes::save(*app.ctx, make(QStringLiteral("金卡"))).ok);
        const qint64 key = keyOf(app.db(), QStringLiteral("金卡"));
        QCOMPARE(cardtypes::choices(app.db()).size(), 1);
        QCOMPARE(cardtypes::choices(app.db()).first().key, key);
        QVERIFY(cardtypes::require(app.db(), key).ok);
        // Another desk deletes it.
        app.connectAgain()->exec(QStringLiteral("delete from RebateInfo"));
        const QStringList logs = logRows(app.db());
        // The focus given to require is copied into the refusal, so each form can point back to
        // its own type box.
        const Outcome picked = cardtypes::require(app.db(), key, QStringLiteral("comboKLX"));
        QCOMPARE(picked.message, QStringLiteral("该卡类型已被删除,请重新选择!"));
        QCOMPARE(picked.focus, QStringLiteral("comboKLX"));
        CardType t = make(QStringLiteral("金卡"), 70);
        t.key = key;
        const Outcome modified = cardtypes::save(*app.ctx, t, QStringLiteral("金卡"));
        QVERIFY(!modified.ok);
        // Save and remove share goneMessage, so both report the deleted type with the same text.
        QCOMPARE(modified.message, cardtypes::goneMessage());
        const Outcome removed = cardtypes::remove(*app.ctx, key);
        QVERIFY(!removed.ok);
        QCOMPARE(removed.message, cardtypes::goneMessage());
        QCOMPARE(logRows(app.db()), logs);
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from RebateInfo")).toInt(), 0);
    }

    // Cards that use 银卡 do not block deleting 金卡, so only cards of the type being removed count.
    // Deletion logs purview 2030.
    void deleteUnusedTypeLogs() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        QVERIFY(cardtypes::save(*app.ctx, make(QStringLiteral("金卡"))).ok);
        QVERIFY(cardtypes::save(*app.ctx, make(QStringLiteral("银卡"))).ok);
        addCards(app.db(), keyOf(app.db(), QStringLiteral("银卡")), 1);
        const Outcome o = cardtypes::remove(*app.ctx, keyOf(app.db(), QStringLiteral("金卡")));
        QVERIFY(o.ok);
        const RowSet rows = cardtypes::list(app.db());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.value(0, QStringLiteral("TypeName")).toString(), QStringLiteral("银卡"));
        QCOMPARE(logRows(app.db()).last(), QStringLiteral("admin|2030|成功|删除卡类型成功.卡类型名[金卡]"));
        QVERIFY(!app.db().inTransaction());
    }

    // Cards in any state count as in use; the rows use states 1, 3 and 2. The message lists at
    // most the first five ids and appends 等 when there are more: 12 cards name 8001 to 8005.
    void deleteTypeInUseIsRefused_data() {
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("one card in use") << 1 << 1 << "卡类型<金卡>还有1张会员卡在使用(卡号:8001),不能删除!";
        QTest::newRow("returned cards count too")
            << 2 << 3 << "卡类型<金卡>还有2张会员卡在使用(卡号:8001,8002),不能删除!";
        QTest::newRow("five named") << 5 << 1
                                    << "卡类型<金卡>还有5张会员卡在使用(卡号:8001,8002,8003,8004,8005),不能删除!";
        QTest::newRow("first five of twelve")
            << 12 << 2 << "卡类型<金卡>还有12张会员卡在使用(卡号:8001,8002,8003,8004,8005等),不能删除!";
    }
    void deleteTypeInUseIsRefused() {
        QFETCH(int, cards);
        QFETCH(int, state);
        QFETCH(QString, message);
        TestApp app;
        QVERIFY(cardtypes::save(*app.ctx, make(QStringLiteral("金卡"))).ok);
        const qint64 key = keyOf(app.db(), QStringLiteral("金卡"));
        addCards(app.db(), key, cards, state);
        const QStringList logs = logRows(app.db());
        const Outcome o = cardtypes::remove(*app.ctx, key);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, message);
        // The type survives a refused delete, and no log row is written.
        QVERIFY(cardtypes::find(app.db(), key));
        QCOMPARE(logRows(app.db()), logs);
    }

    // Points are the amount divided by the base, rounded half to even, and a base of zero or less
    // earns none. For example, 12500/1000 = 12.5 gives 12, 13500/1000 = 13.5 gives 14, and
    // 10000/1250 = 8 exactly.
    void pointsFor_data() {
        QTest::addColumn<qint64>("amountFen");
        QTest::addColumn<qint64>("baseFen");
        QTest::addColumn<qint64>("points");
        QTest::newRow("base score 0 earns none") << qint64(123456) << qint64(0) << qint64(0);
        QTest::newRow("negative base score earns none") << qint64(10000) << qint64(-100) << qint64(0);
        QTest::newRow("whole") << qint64(10000) << qint64(1000) << qint64(10);
        QTest::newRow("half to even, down") << qint64(12500) << qint64(1000) << qint64(12);
        QTest::newRow("half to even, up") << qint64(13500) << qint64(1000) << qint64(14);
        QTest::newRow("below half") << qint64(12499) << qint64(1000) << qint64(12);
        QTest::newRow("base 12.50") << qint64(10000) << qint64(1250) << qint64(8);
        QTest::newRow("nothing paid") << qint64(0) << qint64(1000) << qint64(0);
    }
    void pointsFor() {
        QFETCH(qint64, amountFen);
        QFETCH(qint64, baseFen);
        QFETCH(qint64, points);
        QCOMPARE(cardtypes::pointsFor(Money::fromFen(amountFen), Money::fromFen(baseFen)), points);
    }

    // With no SysParameters rows, the defaults are a base and a price of 10 yuan and a valve of 1.
    // Saving them creates the rows: money as fen ("1000") and the valve times 100 ("100"). This is
    // logged under purview 2027.
    void pointsRulesMissingRowsAreCreated() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from SysParameters")).toInt(), 0);
        const cardtypes::PointsRules shown = cardtypes::loadPointsRules(app.db());
        QCOMPARE(shown.baseScore, Money::fromYuan(10));
        QCOMPARE(shown.scorePrice, Money::fromYuan(10));
        QCOMPARE(shown.valveScore, 1);
        const Outcome o = cardtypes::savePointsRules(*app.ctx, shown);
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("修改积分规则成功!"));
        QCOMPARE(parameter(app.db(), QStringLiteral("BaseScore")), QStringLiteral("1000"));
        QCOMPARE(parameter(app.db(), QStringLiteral("ScorePrice")), QStringLiteral("1000"));
        QCOMPARE(parameter(app.db(), QStringLiteral("ValveScore")), QStringLiteral("100"));
        QCOMPARE(logRows(app.db()).last(), QStringLiteral("admin|2027|成功|修改积分规则成功"));
        QVERIFY(!app.db().inTransaction());
    }

    void pointsRulesSavedAreReloaded_data() {
        QTest::addColumn<qint64>("baseFen");
        QTest::addColumn<QString>("stored");
        QTest::newRow("12.50") << qint64(1250) << "1250";
        QTest::newRow("0 earns nothing") << qint64(0) << "0";
        QTest::newRow("the top of the box") << qint64(10000000) << "10000000";
    }
    // The stored ValveScore "1599" loads as 15 because the part below 100 is dropped. It is then
    // saved back as "1500", and ScorePrice 250 fen round-trips unchanged.
    void pointsRulesSavedAreReloaded() {
        QFETCH(qint64, baseFen);
        QFETCH(QString, stored);
        TestApp app;
        app.db().exec(QStringLiteral("insert into SysParameters(PName,PValue) values('BaseScore','1000'),"
                                     "('ScorePrice','250'),('ValveScore','1599')"));
        cardtypes::PointsRules r = cardtypes::loadPointsRules(app.db());
        QCOMPARE(r.scorePrice, Money::fromFen(250));
        QCOMPARE(r.valveScore, 15); // 15.99 truncated
        r.baseScore = Money::fromFen(baseFen);
        QVERIFY(cardtypes::savePointsRules(*app.ctx, r).ok);
        QCOMPARE(parameter(app.db(), QStringLiteral("BaseScore")), stored);
        QCOMPARE(parameter(app.db(), QStringLiteral("ScorePrice")), QStringLiteral("250"));
        QCOMPARE(parameter(app.db(), QStringLiteral("ValveScore")), QStringLiteral("1500"));
        // Still three rows: existing parameters are updated in place, not inserted again.
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from SysParameters")).toInt(), 3);
        // The settings the checkout reads are the ones just committed.
        QCOMPARE(app.ctx->settings.baseScore, Money::fromFen(baseFen));
        QCOMPARE(app.ctx->settings.scorePrice, Money::fromFen(250));
        QCOMPARE(app.ctx->settings.valveScore, 15);
        QCOMPARE(cardtypes::loadPointsRules(app.db()).baseScore, Money::fromFen(baseFen));
        // 100 yuan is 10000 fen. For the 12.50 row, 10000/1250 gives 8, and a zero base gives 0.
        QCOMPARE(cardtypes::pointsFor(Money::fromYuan(100), app.ctx->settings.baseScore),
                 baseFen == 0 ? 0 : Money::divHalfEven(10000, baseFen));
    }

    void pointsRulesFailureRollsBackAndIsLogged() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        app.db().exec(QStringLiteral("insert into SysParameters(PName,PValue) values('BaseScore','1000')"));
        // The second row cannot be written: the first one's change goes back too.
        app.refuseWrites(QStringLiteral("SysParameters"), QStringLiteral("insert"), QStringLiteral("disk full"));
        cardtypes::PointsRules r;
        r.baseScore = Money::fromFen(2000);
        const Outcome o = cardtypes::savePointsRules(*app.ctx, r);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("修改积分规则失败!"));
        QCOMPARE(o.icon, Prompts::Icon::Error);
        QCOMPARE(parameter(app.db(), QStringLiteral("BaseScore")), QStringLiteral("1000"));
        // The context keeps the 10-yuan default because the failed save committed nothing.
        QCOMPARE(app.ctx->settings.baseScore, Money::fromYuan(10));
        // The failure is still logged, with the 失败 result, even though its data change was undone.
        QCOMPARE(logRows(app.db()), QStringList{QStringLiteral("admin|2027|失败|修改积分规则失败")});
        QVERIFY(!app.db().inTransaction());
        // The error log file records both the operation name and the database error text.
        QFile log(errorlog::path());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY2(text.contains(QStringLiteral("修改积分规则")) && text.contains(QStringLiteral("disk full")),
                 qPrintable(text));
    }

    // When a transaction is already open, savePointsRules leaves it open rather than committing.
    // The caller's rollback then removes the three rows it wrote.
    void pointsRulesJoinTheCallersTransaction() {
        TestApp app;
        Transaction outer(app.db());
        QVERIFY(cardtypes::savePointsRules(*app.ctx, cardtypes::PointsRules{}).ok);
        QVERIFY(app.db().inTransaction());
        outer.rollback();
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from SysParameters")).toInt(), 0);
    }
};

// The standard QtTest main creates the application object and runs every private slot as a test.
QTEST_MAIN(TestCardTypes)
#include "tst_cardtypes.moc"
