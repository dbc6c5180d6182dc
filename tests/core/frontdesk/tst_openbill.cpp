/*
 * Tests the front desk's bill opening, with a fresh TestApp in each test so no state crosses
 * tests. It covers bill-number allocation by day, opening a bill on a hand card, refusals that
 * must write nothing, rollback when a write fails, two connections racing for one card, and the
 * quick-open lookup with its right check. Each call returns an Outcome, and the tests compare its
 * ok, message and value, plus the rows left behind, against exact texts.
 */
#include "frontdeskfixture.h"

#include "frontdesk/billing.h"
#include "frontdesk/handcards.h"

#include <QTest>

using namespace fixture;

namespace {
// Builds an open request for one guest with handcards::Free as its last value; the test that
// claims the card first passes handcards::Opened there instead.
billing::OpenRequest quick(const QString &card, const QString &note = {}) {
    return {card, 1, note, handcards::Free};
}

// Renders each OpLog row as PurviewID|Result|Description in ID order, so a whole log, failures
// included, compares against one list.
QStringList logRows(Database &db) {
    QStringList out;
    const RowSet r = db.query(QStringLiteral("select PurviewID,Result,Description from OpLog order by ID"));
    for (const auto &row : r.rows)
        out << QStringLiteral("%1|%2|%3").arg(row[0].toString(), row[1].toString(), row[2].toString());
    return out;
}
} // namespace

class TestOpenBill : public QObject {
    Q_OBJECT
private slots:
    // A bill number is the date as yyyyMMdd plus a four-digit serial that continues after the
    // day's highest. With 0002, 0010 and 0003 present, the next is 0011. Other days' numbers are
    // ignored, and after 9999 no number is left.
    void billNumbers_data() {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("next");
        QTest::newRow("first of the day") << QStringList{} << "202612010001";
        QTest::newRow("yesterday's do not count") << QStringList{"202611300007"} << "202612010001";
        QTest::newRow("after the highest")
            << QStringList{"202612010002", "202612010010", "202612010003"} << "202612010011";
        QTest::newRow("tomorrow's do not count") << QStringList{"202612010004", "202612020009"} << "202612010005";
        QTest::newRow("used up") << QStringList{"202612019999"} << "";
    }
    void billNumbers() {
        QFETCH(QStringList, existing);
        QFETCH(QString, next);
        TestApp app;
        for (const QString &sn : existing)
            app.db().exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,JZDH) values(:s,:s)"),
                          {{QStringLiteral(":s"), sn}});
        // An empty optional becomes an empty string, which is what the used-up row expects.
        const auto got = billing::NextBillNo(app.db(), QDate(2026, 12, 1));
        QCOMPARE(got.value_or(QString()), next);
    }

    // The header, the card and the log row; the next day starts again at 0001.
    void openWritesBillCardAndLog() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        // The card is claimed first, which is why this request carries handcards::Opened; the
        // typed a01 is stored as A01.
        QVERIFY(handcards::claimForOpening(app.db(), QStringLiteral("A01")).ok);
        const Outcome o =
            billing::openBill(*app.ctx, {QStringLiteral("a01"), 3, QStringLiteral("生日"), handcards::Opened});
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(o.value, QStringLiteral("202612010001"));
        const RowSet m =
            app.db().query(QStringLiteral("select KHConsumeSN,UserID,XFSPH,XFRH,ConsumeTime,JZBZ,JZDH,JZDHBZ "
                                          "from ConsumeMaster"));
        QCOMPARE(m.size(), 1);
        // A fresh app's clock reads 2026-12-01 10:00:00. The bill number goes into both
        // KHConsumeSN and JZDH, and JZBZ and JZDHBZ start at 0.
        QCOMPARE(m.rows[0],
                 (QVector<QVariant>{QStringLiteral("202612010001"), QStringLiteral("admin"), QStringLiteral("A01"),
                                    QStringLiteral("101"), QStringLiteral("2026-12-01 10:00:00"), 0,
                                    QStringLiteral("202612010001"), 0}));
        const auto card = handcards::find(app.db(), QStringLiteral("A01"));
        // State 2 is the value the refusal rows report as already opened.
        QCOMPARE(card->state, 2);
        QCOMPARE(card->guests, 3);
        QCOMPARE(card->bill, QStringLiteral("202612010001"));
        QCOMPARE(card->note, QStringLiteral("生日"));
        QCOMPARE(card->openedAt, QStringLiteral("2026-12-01 10:00:00"));
        QVERIFY(billing::openBill(*app.ctx, quick(QStringLiteral("A02"))).ok);
        // A day later the serial restarts at 0001; the log shows B01 in room 102.
        app.clock.advanceSecs(24 * 3600);
        const Outcome nextDay = billing::openBill(*app.ctx, quick(QStringLiteral("B01")));
        QCOMPARE(nextDay.value, QStringLiteral("202612020001"));
        QCOMPARE(logRows(app.db()),
                 (QStringList{QStringLiteral("1001|成功|客户开单。手牌号[A01]，房间号[101]，开单备注[生日]"),
                              QStringLiteral("1001|成功|客户开单。手牌号[A02]，房间号[101]，开单备注[]"),
                              QStringLiteral("1001|成功|客户开单。手牌号[B01]，房间号[102]，开单备注[]")}));
    }

    // Each row sets every card to a state and expects this exact refusal. A note of 31 characters
    // exceeds the 30 allowed, a blank card counts as none, and states 1, 2 and 3 are consuming,
    // opened and reserved.
    void refusalsLeaveNothing_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("note of 31") << "A01" << QString(31, QChar(0x5b57)) << 0 << "开单备注不能超过30个字!";
        QTest::newRow("no card") << " "
                                 << "" << 0 << "请先选择一个手牌!";
        QTest::newRow("consuming") << "A01"
                                   << "" << 1 << "该手牌已被占用!";
        QTest::newRow("opened") << "A01"
                                << "" << 2 << "该手牌已经开单!";
        QTest::newRow("reserved") << "A01"
                                  << "" << 3 << "该手牌已被预定!";
    }
    void refusalsLeaveNothing() {
        QFETCH(QString, card);
        QFETCH(QString, note);
        QFETCH(int, state);
        QFETCH(QString, message);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        app.db().exec(QStringLiteral("update SPXX set SP_State=:s"), {{QStringLiteral(":s"), state}});
        const Outcome o = billing::openBill(*app.ctx, quick(card, note));
        QVERIFY(!o.ok);
        QCOMPARE(o.message, message);
        // A refusal leaves no header, the card state unchanged and no log row.
        QCOMPARE(intOf(app.db(), "select count(*) from ConsumeMaster"), 0);
        QCOMPARE(cardState(app.db(), QStringLiteral("A01")), state);
        QCOMPARE(intOf(app.db(), "select count(*) from OpLog"), 0);
    }

    // A failing card update leaves neither a header nor a changed card, and is reported and logged.
    void failureRollsBackAndIsReported() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        // Even so, one log row marked 失败 remains, with the description a success would carry.
        app.refuseWrites(QStringLiteral("SPXX"), QStringLiteral("update"), QStringLiteral("disk full"));
        const Outcome o = billing::openBill(*app.ctx, quick(QStringLiteral("A01")));
        QCOMPARE(o.message, QStringLiteral("开单失败!"));
        QCOMPARE(intOf(app.db(), "select count(*) from ConsumeMaster"), 0);
        QCOMPARE(cardState(app.db(), QStringLiteral("A01")), 0);
        QCOMPARE(logRows(app.db()),
                 QStringList{QStringLiteral("1001|失败|客户开单。手牌号[A01]，房间号[101]，开单备注[]")});
    }

    // Two workstations open a bill on the same free card: one wins, the other is told.
    void twoDesksOpenTheSameCard() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        // Desk B has checked the card and is about to open it when desk A opens it.
        QVERIFY(billing::checkQuickOpen(*app.ctx, QStringLiteral("A01")).ok);
        // A second connection. The first swap runs desk A's open on it; the second swap gives the
        // context its first connection back and leaves deskB holding the second.
        std::unique_ptr<Database> deskB = app.connectAgain();
        std::swap(app.ctx->db, deskB);
        const Outcome a = billing::openBill(*app.ctx, quick(QStringLiteral("A01")));
        std::swap(app.ctx->db, deskB);
        QVERIFY(a.ok);
        // Desk B's earlier check passed, yet its open is refused because the card is now opened.
        // Only one header exists, and the card keeps desk A's bill.
        const Outcome b = billing::openBill(*app.ctx, quick(QStringLiteral("A01")));
        QVERIFY(!b.ok);
        QCOMPARE(b.message, QStringLiteral("该手牌已经开单!"));
        QCOMPARE(intOf(app.db(), "select count(*) from ConsumeMaster"), 1);
        QCOMPARE(handcards::find(app.db(), QStringLiteral("A01"))->bill, a.value);
        // The board's claim is guarded the same way.
        QVERIFY(handcards::claimForOpening(app.db(), QStringLiteral("A02")).ok);
        // The claim made on the first connection refuses the same card on the second.
        const Outcome second = handcards::claimForOpening(*deskB, QStringLiteral("A02"));
        QCOMPARE(second.message, QStringLiteral("该手牌已经开单!"));
    }

    // Input is trimmed and matched regardless of case, a quote is part of the card number rather
    // than SQL, and a state other than 1, 2 or 3, such as 7, counts as free.
    void quickOpenChecks_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "  " << 0 << "请输入手牌编号!";
        QTest::newRow("unknown") << "Z99" << 0 << "无此手牌号!";
        QTest::newRow("quote is data") << "A01' or '1'='1" << 0 << "无此手牌号!";
        QTest::newRow("reserved") << "A01" << 3 << "该手牌已被预定!";
        QTest::newRow("consuming") << "A01" << 1 << "该手牌已被占用!";
        QTest::newRow("opened") << "A01" << 2 << "该手牌已经开单!";
        QTest::newRow("free, other case, blanks") << " a01 " << 0 << "";
        QTest::newRow("unknown state is free") << "A01" << 7 << "";
    }
    void quickOpenChecks() {
        QFETCH(QString, typed);
        QFETCH(int, state);
        QFETCH(QString, message);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        app.db().exec(QStringLiteral("update SPXX set SP_State=:s where SP_No='A01'"), {{QStringLiteral(":s"), state}});
        const Outcome o = billing::checkQuickOpen(*app.ctx, typed);
        QCOMPARE(o.message, message);
        // Success means exactly an empty message; the value is then the stored number A01, which
        // openBill accepts.
        QCOMPARE(o.ok, message.isEmpty());
        if (o.ok) {
            QCOMPARE(o.value, QStringLiteral("A01"));
            QVERIFY(billing::openBill(*app.ctx, quick(o.value)).ok);
        }
    }

    void quickOpenNeedsTheOpeningRight() {
        TestApp app;
        // qt9 holds right 1002 only, not 1001, under which openings are logged.
        app.addOperator(QStringLiteral("qt9"), QStringLiteral("1"), {1002});
        app.loginAs(QStringLiteral("qt9"));
        centre(app);
        QCOMPARE(billing::checkQuickOpen(*app.ctx, QStringLiteral("A01")).message, QStringLiteral("您没有开单的权限!"));
    }
};

// Runs without a GUI application; the moc include is needed because the Q_OBJECT class lives in
// this .cpp.
QTEST_GUILESS_MAIN(TestOpenBill)
#include "tst_openbill.moc"
