/*
 * Tests the front-desk reversal of a settled bill: listing reversible bills, looking up the
 * member, and reversing a bill after a confirmation callback. Each test builds a fresh TestApp,
 * pays the fixture's three bills by member card or cash, then calls reversal functions and checks
 * the database. A reversal is checked on card balance, points and spending, the cancel flags and
 * time on every bill in the group, one card movement row and one op-log row. Refused, declined or
 * failed reversals must leave the snapshot unchanged.
 */
#include "settledfixture.h"

#include "frontdesk/reversal.h"

#include <QTest>

using namespace fixture;

namespace {

// The three bills paid on 2026-12-01 at 10:00 by card 8001 (109 at 90 % = 98.10, 10 points) or in
// cash (109).
Three paid(TestApp &app, bool withCard) {
    const Three t = threeBills(app);
    // The card starts with 500 yuan, i.e. 50000 fen; the balance checks below compare against that
    // figure.
    addMemberCard(app, yuan("500"));
    const auto g = groupOf(app, QStringLiteral("A01"));
    // withCard picks card or cash tender for the whole group; a failed payment aborts the test
    // run, because later asserts would be meaningless.
    const auto s = checkout::pay(*app.ctx, g, payAll(app, g, withCard), yes);
    if (!s.outcome.ok)
        qFatal("pay failed: %s", qPrintable(s.outcome.message));
    return t;
}

// The window runs from Nov 1 to Dec 1. The "to" day counts in full, so the Dec 1 10:00 payment
// falls inside it.
reversal::Query december() {
    reversal::Query q;
    q.from = QDate(2026, 11, 1);
    q.to = QDate(2026, 12, 1);
    return q;
}

// Returns bill numbers in the order rows come back, so comparisons also check ordering.
QStringList listed(Database &db, const reversal::Query &q) {
    const RowSet r = reversal::bills(db, q);
    QStringList out;
    for (int i = 0; i < r.size(); ++i)
        out << r.value(i, QStringLiteral("KHConsumeSN")).toString();
    return out;
}

// Reads one column of card 8001, in fen for money columns. The column name is spliced into the SQL
// text, so only pass literal column names.
qint64 card(Database &db, const char *column) {
    return db.scalar(QStringLiteral("select %1 from CardInfo where CardID='8001'").arg(QString::fromUtf8(column)))
        .toLongLong();
}

} // namespace

class TestReversal : public QObject {
    Q_OBJECT
private slots:
    void cardBill_data() {
        // The card had 15 points after paying and the payment earned 10. With a base score,
        // reversal takes those 10 back: 15 - 10 = 5. With base score 0 nothing is taken: 15. After
        // 12 points are spent, 3 - 10 would go negative, so the result is clamped to 0.
        QTest::addColumn<qint64>("baseScore"); // fen
        QTest::addColumn<qint64>("spentPoints");
        QTest::addColumn<qint64>("pointsAfter");
        QTest::newRow("points taken back") << qint64(1000) << qint64(0) << qint64(5);
        QTest::newRow("base score 0: points stay") << qint64(0) << qint64(0) << qint64(15);
        QTest::newRow("points spent meanwhile: 0, not below") << qint64(1000) << qint64(12) << qint64(0);
    }
    void cardBill() {
        QFETCH(qint64, baseScore);
        QFETCH(qint64, spentPoints);
        QFETCH(qint64, pointsAfter);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Three t = paid(app, true);
        Database &db = app.db();
        // 500.00 - 98.10 = 401.90, i.e. 50000 - 9810 fen.
        QCOMPARE(card(db, "Balance"), 50000 - 9810);
        QCOMPARE(card(db, "CurrentScore"), 15);
        QCOMPARE(card(db, "TotalExpenditure"), 9810);
        // Simulates points spent between payment and reversal, on both the current and the total
        // score.
        db.exec(QStringLiteral("update CardInfo set CurrentScore=CurrentScore-:n,TotalScore=TotalScore-:n"),
                {{QStringLiteral(":n"), spentPoints}});
        app.ctx->settings.baseScore = Money::fromFen(baseScore);
        // The clock is set to 09:05:30, but CZSJ is checked below as "2026-12-02 09:05", so the
        // reversal time is stored to the minute.
        app.clock.set(QDateTime(QDate(2026, 12, 2), QTime(9, 5, 30)));

        // Only the settled main bill is listed; its secondary bills never are.
        QCOMPARE(listed(db, december()), QStringList{t.main});
        const RowSet row = reversal::bills(db, december());
        QCOMPARE(row.value(0, QStringLiteral("CustomerName")).toString(), QStringLiteral("张三"));
        QCOMPARE(row.money(0, QStringLiteral("SJJE")), yuan("109")); // the consumption, before the card's rate
        const auto m = reversal::member(db, QStringLiteral("8001"));
        QVERIFY(m.found);
        QCOMPARE(m.name, QStringLiteral("张三"));
        QCOMPARE(m.spent, yuan("98.10"));
        QCOMPARE(reversal::lines(db, t.main).size(), 3);

        QStringList asked;
        // The callback records the confirmation prompt and accepts it.
        const Outcome o = reversal::reverse(*app.ctx, t.main, [&](const QString &q) {
            asked << q;
            return true;
        });
        QVERIFY2(o.ok, qPrintable(o.message));
        // The prompt splits the 98.10 by tender. Only the member-card share is non-zero, and it is
        // marked as going back to the card.
        QCOMPARE(asked, QStringList{QStringLiteral("冲账单号：%1\n冲账金额：[￥98.10]\n　　其中：现　金[￥0.00]\n"
                                                   "　　　　　代金券[￥0.00]\n　　　　　支　票[￥0.00]\n"
                                                   "　　　　　信用卡[￥0.00]\n"
                                                   "　　　　　会员卡[￥98.10](该金额将直接返到会员卡中)\n"
                                                   "确定要冲销该消费记录吗？")
                                        .arg(t.main)});
        // The full 98.10 goes back to the card and TotalExpenditure drops back to 0.
        QCOMPARE(card(db, "Balance"), 50000);
        QCOMPARE(card(db, "CurrentScore"), pointsAfter);
        QCOMPARE(card(db, "TotalScore"), pointsAfter);
        QCOMPARE(card(db, "TotalExpenditure"), 0);
        const RowSet bills =
            db.query(QStringLiteral("select IsCanceled,CZSJ,JZBZ from ConsumeMaster order by KHConsumeSN"));
        QCOMPARE(bills.size(), 3);
        // Every bill in the group is cancelled and stamped, secondaries included, not just the
        // main bill.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(bills.value(i, QStringLiteral("IsCanceled")).toInt(), 1);
            QCOMPARE(bills.value(i, QStringLiteral("CZSJ")).toString(), QStringLiteral("2026-12-02 09:05"));
        }
        const RowSet movement = db.query(
            QStringLiteral("select CardID,OpUser,Amount,Description,KHConsumeSN from CardBill where OpType='冲账'"));
        // Exactly one card movement is written, against the main bill, even though three bills
        // were cancelled.
        QCOMPARE(movement.size(), 1);
        QCOMPARE(movement.value(0, QStringLiteral("CardID")).toString(), QStringLiteral("8001"));
        QCOMPARE(movement.value(0, QStringLiteral("OpUser")).toString(), QStringLiteral("admin"));
        QCOMPARE(movement.money(0, QStringLiteral("Amount")), yuan("98.10"));
        QCOMPARE(movement.value(0, QStringLiteral("Description")).toString(),
                 QStringLiteral("冲销消费记录.实收总金额[68].本次冲销金额[68]"));
        QCOMPARE(movement.value(0, QStringLiteral("KHConsumeSN")).toString(), t.main);
        // One success entry under operation 1013 names the card.
        QCOMPARE(logRows(db, 1013, QStringLiteral("成功"), QStringLiteral("冲销消费记录成功。冲账卡号：[8001]")), 1);
        // Reversed bills drop out of the list.
        QVERIFY(listed(db, december()).isEmpty());

        // Reversing again refuses and refunds nothing.
        const QString before = snapshot(db);
        // A second reversal finds nothing and must not refund twice; the snapshot comparison
        // proves no write happened.
        QCOMPARE(reversal::reverse(*app.ctx, t.main, yes).message, QStringLiteral("对不起,没有找到要冲账的单据!"));
        QCOMPARE(snapshot(db), before);
    }

    void walkIn() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Three t = paid(app, false);
        Database &db = app.db();
        // An empty card number yields no member.
        QVERIFY(!reversal::member(db, QString()).found);
        QVERIFY(reversal::reverse(*app.ctx, t.main, yes).ok);
        QCOMPARE(fixture::intOf(db, "select count(*) from ConsumeMaster where IsCanceled=1"), 3);
        // The card was funded but not used, so its balance is untouched.
        QCOMPARE(card(db, "Balance"), 50000);
        const RowSet movement =
            db.query(QStringLiteral("select CardID,Amount from CardBill where OpType='冲账' and KHConsumeSN=:b"),
                     {{QStringLiteral(":b"), t.main}});
        QCOMPARE(movement.size(), 1);
        // A cash reversal still writes one movement row, with an empty card and the full 109.
        QCOMPARE(movement.value(0, QStringLiteral("CardID")).toString(), QString());
        QCOMPARE(movement.money(0, QStringLiteral("Amount")), yuan("109"));
        // The log entry is still written, with empty brackets where the card number goes.
        QCOMPARE(logRows(db, 1013, QStringLiteral("成功"), QStringLiteral("冲销消费记录成功。冲账卡号：[]")), 1);
    }

    // Refused after the question: nothing changes, the failure is logged.
    void refused_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");
        // Cards with CardState 3 count as returned and are refused after confirmation.
        QTest::newRow("returned card") << "returned"
                                       << "该会员卡已退卡,不能冲账!";
        // Another connection cancels the bills while the prompt is open, so reversal must recheck
        // the state after confirmation.
        QTest::newRow("reversed at another desk meanwhile") << "race"
                                                            << "该账单已经冲账!";
        // These three rows make one write fail; the earlier writes must be rolled back.
        QTest::newRow("card movement fails") << "CardBill"
                                             << "冲账失败!";
        QTest::newRow("card update fails") << "CardInfo"
                                           << "冲账失败!";
        QTest::newRow("log fails") << "OpLog"
                                   << "冲账失败!";
    }
    void refused() {
        QFETCH(QString, how);
        QFETCH(QString, message);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Three t = paid(app, true);
        Database &db = app.db();
        std::unique_ptr<Database> other;
        // Sets every card's state, which only covers card 8001 in this fixture.
        if (how == QLatin1String("returned"))
            db.exec(QStringLiteral("update CardInfo set CardState=3"));
        else if (how == QLatin1String("race"))
            other = app.connectAgain();
        else
            app.refuseWrites(how,
                             how == QLatin1String("CardInfo") ? QStringLiteral("update") : QStringLiteral("insert"),
                             QStringLiteral("disk on fire"));
        // Non-const, because the race case retakes it inside the callback.
        QString before = snapshot(db);
        const Outcome o = reversal::reverse(*app.ctx, t.main, [&](const QString &) {
            // In the race case, the other connection's cancel is folded into the baseline, so the
            // later comparison covers only what reverse itself does.
            if (other) {
                other->exec(QStringLiteral("update ConsumeMaster set IsCanceled=1"));
                before = snapshot(db);
            }
            return true;
        });
        QCOMPARE(o.message, message);
        QCOMPARE(snapshot(db), before);
        // When the log insert is the failing write, no failure entry can be counted.
        if (how != QLatin1String("OpLog"))
            QCOMPARE(logRows(db, 1013, QStringLiteral("失败"),
                             QStringLiteral("冲销消费记录失败。冲账账单号：[%1]").arg(t.main)),
                     1);
    }

    void declinedChangesNothing() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Three t = paid(app, true);
        const QString before = snapshot(app.db());
        const Outcome o = reversal::reverse(*app.ctx, t.main, [](const QString &) { return false; });
        QVERIFY(!o.ok);
        // Declining returns not-ok with an empty message, which tells it apart from the error
        // cases.
        QVERIFY(o.message.isEmpty());
        QCOMPARE(snapshot(app.db()), before);
        // An empty bill number gets the same not-found message as an already reversed bill.
        QCOMPARE(reversal::reverse(*app.ctx, QString(), yes).message, QStringLiteral("对不起,没有找到要冲账的单据!"));
    }

    void query_data() {
        QTest::addColumn<QString>("cardNo");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("bill");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("bills");
        const QDate nov1(2026, 11, 1), dec1(2026, 12, 1), dec31(2026, 12, 31);
        // The four bills expected in the widest range, in ascending number order. The rows for
        // 202612310003 to 0005 and 202701010001 never appear in any row.
        const QStringList all{"202610310001", "202612010001", "202612310001", "202612310002"};
        // Starting Nov 1 drops the Oct 31 23:59:59 bill.
        QTest::newRow("30 days: the bill of 31 days ago is out") << ""
                                                                 << ""
                                                                 << ""
                                                                 << "" << nov1 << dec31 << all.mid(1);
        QTest::newRow("moved back") << ""
                                    << ""
                                    << ""
                                    << "" << QDate(2026, 10, 31) << dec31 << all;
        // A one-day range on Dec 31 keeps bills up to 23:59:59 that day.
        QTest::newRow("last day included") << ""
                                           << ""
                                           << ""
                                           << "" << dec31 << dec31 << all.mid(2);
        // A Dec 1 to Dec 1 range keeps the 00:00:00 bill and drops Dec 31.
        QTest::newRow("next day excluded") << ""
                                           << ""
                                           << ""
                                           << "" << dec1 << dec1 << QStringList{all.at(1)};
        // "80" matches as a prefix of card 8001.
        QTest::newRow("card prefix") << "80"
                                     << ""
                                     << ""
                                     << "" << nov1 << dec31 << QStringList{all.at(1)};
        // The '%' must match literally inside the name, not act as a wildcard.
        QTest::newRow("name, % literal") << ""
                                         << "王%"
                                         << ""
                                         << "" << nov1 << dec31 << QStringList{all.at(2)};
        // A quote in the name must not break the query and finds "o'neil".
        QTest::newRow("name, quote") << ""
                                     << "o'"
                                     << ""
                                     << "" << nov1 << dec31 << QStringList{all.at(3)};
        // Lowercase "cz" finds operator CZ01, so the operator filter ignores case.
        QTest::newRow("operator") << ""
                                  << ""
                                  << "cz"
                                  << "" << nov1 << dec31 << QStringList{all.at(3)};
        // The bill-number prefix matches both Dec 31 bills that qualify; the other Dec 31 rows
        // fail the flag filters.
        QTest::newRow("bill prefix") << ""
                                     << ""
                                     << ""
                                     << "20261231" << nov1 << dec31 << all.mid(2);
    }
    void query() {
        QFETCH(QString, cardNo);
        QFETCH(QString, name);
        QFETCH(QString, op);
        QFETCH(QString, bill);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, bills);
        TestApp app;
        Database &db = app.db();
        // Inserts a customer and returns the CustID value that bill_ stores as ConCustID.
        const auto cust = [&](const char *n) {
            return db.insert(QStringLiteral("insert into CustomerInfo(CustomerName,CustomerID) values(:n,'1')"),
                             {{QStringLiteral(":n"), QString::fromUtf8(n)}}, QStringLiteral("CustID"));
        };
        const qint64 zhang = cust("张三"), wang = cust("王%五"), oneil = cust("o'neil");
        // Writes one ConsumeMaster row whose bill number doubles as JZDH. jzbz and canceled drive
        // which flag filter the row should fail.
        const auto bill_ = [&](const char *sn, const char *at, qint64 c, const char *cardId, const char *opId, int jzbz,
                               int canceled) {
            db.exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,JZDH,ConsumeTime,ConCustID,CardID,JZR_ID,"
                                   "JZBZ,IsCanceled,XFZL) values(:sn,:sn,:at,:c,:k,:o,:z,:x,100)"),
                    {{QStringLiteral(":sn"), QString::fromUtf8(sn)},
                     {QStringLiteral(":at"), QString::fromUtf8(at)},
                     {QStringLiteral(":c"), c},
                     {QStringLiteral(":k"), QString::fromUtf8(cardId)},
                     {QStringLiteral(":o"), QString::fromUtf8(opId)},
                     {QStringLiteral(":z"), jzbz},
                     {QStringLiteral(":x"), canceled}});
        };
        // Last second of Oct 31, just before Nov 1.
        bill_("202610310001", "2026-10-31 23:59:59", zhang, "", "admin", 1, 0);
        bill_("202612010001", "2026-12-01 00:00:00", zhang, "8001", "admin", 1, 0);
        bill_("202612310001", "2026-12-31 23:59:59", wang, "", "admin", 1, 0);
        bill_("202612310002", "2026-12-31 08:00:00", oneil, "", "CZ01", 1, 0);
        bill_("202612310003", "2026-12-31 08:00:00", zhang, "", "admin", 9, 0); // settled with another
        bill_("202612310004", "2026-12-31 08:00:00", zhang, "", "admin", 1, 1); // reversed
        bill_("202612310005", "2026-12-31 08:00:00", zhang, "", "admin", 2, 0); // on credit
        // First second after Dec 31, so outside every range tested.
        bill_("202701010001", "2027-01-01 00:00:00", zhang, "", "admin", 1, 0);
        // Fields go in the order card number, name, operator, bill number, from, to.
        reversal::Query q{cardNo, name, op, bill, from, to};
        QCOMPARE(listed(db, q), bills);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestReversal)
#include "tst_reversal.moc"
