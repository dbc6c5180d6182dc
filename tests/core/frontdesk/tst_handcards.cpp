/*
 * Tests the hand-card (手牌) operations of the front desk: listing the board with room and state
 * filters, checking a selection, clearing a card stuck in the opened state, and the watch over
 * overdue reservations. Each slot builds a fresh TestApp with centre(), whose cards A01 and A02
 * are in room 101 and B01 elsewhere. The fixture also provides room name 贵宾厅 and a clock that the
 * reservation slot advances. Checks read SPXX, ConsumeMaster and ydxxb back through the fixture
 * helpers intOf and cardState.
 */
#include "frontdeskfixture.h"

#include "frontdesk/billing.h"
#include "frontdesk/handcards.h"

#include <QTest>

using namespace fixture;

class TestHandCards : public QObject {
    Q_OBJECT
private slots:
    // A02 is set to state 3 and B01 to state 9. The second argument of load filters by room ("101"
    // or all), and the third by state, with -1 meaning any.
    void boardListFilters() {
        TestApp app;
        centre(app);
        app.db().exec(QStringLiteral("update SPXX set SP_State=3 where SP_No='A02'"));
        app.db().exec(QStringLiteral("update SPXX set SP_State=9 where SP_No='B01'"));
        const auto numbers = [](const QList<handcards::CardRow> &rows) {
            QStringList out;
            for (const auto &r : rows)
                out << r.no + QLatin1Char(':') + QString::number(handcards::iconOf(r.state));
            return out;
        };
        // State 9 is drawn with icon 0 like a free card.
        QCOMPARE(numbers(handcards::load(app.db(), {}, -1)), (QStringList{"A01:0", "A02:3", "B01:0"}));
        QCOMPARE(numbers(handcards::load(app.db(), QStringLiteral("101"), -1)), (QStringList{"A01:0", "A02:3"}));
        QCOMPARE(numbers(handcards::load(app.db(), QStringLiteral("101"), 3)), QStringList{"A02:3"});
        // Filtering on state 0 lists A01 only, so B01's state 9 is not treated as 0 by the filter
        // even though it shares the icon.
        QCOMPARE(numbers(handcards::load(app.db(), {}, 0)), QStringList{"A01:0"});
        QCOMPARE(handcards::stateName(9), QStringLiteral("空闲"));
    }

    // An empty message means the selection is accepted; the number is trimmed before lookup, so
    // "A01 " finds A01 and blanks count as no number.
    void selectionChecks_data() {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing selected") << false << "A01"
                                          << "请先选择一个空闲的手牌!";
        QTest::newRow("blank caption") << true << "  "
                                       << "无法获取手牌编号!";
        QTest::newRow("gone") << true << "Z9"
                              << "没有查到该手牌的相关信息!";
        QTest::newRow("found") << true << "A01 "
                               << "";
    }
    void selectionChecks() {
        QFETCH(bool, selected);
        QFETCH(QString, number);
        QFETCH(QString, message);
        TestApp app;
        centre(app);
        // The third argument is the text returned when nothing is selected, so the first row
        // expects it back unchanged.
        const auto s = handcards::select(app.db(), selected, number, QStringLiteral("请先选择一个空闲的手牌!"));
        QCOMPARE(s.outcome.message, message);
        if (message.isEmpty())
            QCOMPARE(s.card.roomName, QStringLiteral("贵宾厅"));
    }

    // 清理手牌: what is freed, what is deleted, and what stays because the guest has consumed.
    void clearingAStuckCard_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("bills");
        // With no bill or an empty bill the card is freed to 0 and the empty bill deleted; any
        // line, a merged bill, or a card already consuming (1) is refused.
        QTest::newRow("claimed, no bill") << ""
                                          << "" << 0 << 0;
        QTest::newRow("bill without lines") << "bill"
                                            << "" << 0 << 0;
        QTest::newRow("bill with a line") << "bill,line"
                                          << "该手牌的账单已有消费记录，不能清理!" << 2 << 1;
        QTest::newRow("merged bill with a line") << "bill,merged,mergedline"
                                                 << "该手牌的账单已有消费记录，不能清理!" << 2 << 2;
        QTest::newRow("merged bill without lines") << "bill,merged"
                                                   << "该手牌的账单已合并了其他账单，不能清理!" << 2 << 2;
        QTest::newRow("consuming card") << "bill,consuming"
                                        << "该手牌未处于开单状态!" << 1 << 1;
    }
    void clearingAStuckCard() {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QFETCH(int, state);
        QFETCH(int, bills);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        Database &db = app.db();
        // Claiming puts A01 into the opened state that clearing requires.
        QVERIFY(handcards::claimForOpening(db, QStringLiteral("A01")).ok);
        const QStringList steps = setup.split(QLatin1Char(','), Qt::SkipEmptyParts);
        QString bill;
        // openBill opens a bill for A01 with 2 guests, note "x" and the Opened state, and returns
        // its number in value, which later steps attach rows to.
        if (steps.contains(QStringLiteral("bill")))
            bill =
                billing::openBill(*app.ctx, {QStringLiteral("A01"), 2, QStringLiteral("x"), handcards::Opened}).value;
        if (steps.contains(QStringLiteral("line")))
            exec(db, "insert into ConsumeDetail(KHConsumeSN,ConItemName,XDFlg) values(:b,'茶',1)", {{":b", bill}});
        // Bill M1 with JZDH set to this bill counts as merged into it, so its lines also block
        // clearing.
        if (steps.contains(QStringLiteral("merged")))
            exec(db, "insert into ConsumeMaster(KHConsumeSN,JZDH) values('M1',:b)", {{":b", bill}});
        if (steps.contains(QStringLiteral("mergedline")))
            exec(db, "insert into ConsumeDetail(KHConsumeSN,ConItemName,XDFlg) values('M1','茶',1)");
        if (steps.contains(QStringLiteral("consuming")))
            exec(db, "update SPXX set SP_State=1 where SP_No='A01'");
        const Outcome o = handcards::CancelKDCZ(*app.ctx, QStringLiteral("A01"));
        QCOMPARE(o.message, message);
        const auto card = handcards::find(db, QStringLiteral("A01"));
        QCOMPARE(card->state, state);
        QCOMPARE(intOf(db, "select count(*) from ConsumeMaster"), qint64(bills));
        // Clearing empties the card's bill, guests and note, while a refusal leaves the bill
        // number on the card.
        if (o.ok) {
            QCOMPARE(card->bill, QString());
            QCOMPARE(card->guests, 0);
            QCOMPARE(card->note, QString());
        } else {
            QCOMPARE(card->bill, bill);
        }
    }

    // The watch offers a reservation once its time and grace have passed; kept ones never again.
    void reservationWatch() {
        TestApp app;
        centre(app);
        Database &db = app.db();
        exec(db, "update SPXX set SP_State=3,KHConsumeSN='YD1' where SP_No='A01'");
        exec(db, "update SPXX set SP_State=3,KHConsumeSN='YD2' where SP_No='A02'");
        exec(db, "insert into ydxxb(ydbh,ydrq,ydsj,yqsj,ydzt,spbh) values('YD1','2026-12-01','09:30',30,0,'A01'),"
                 "('YD2','2026-12-01','09:35:00',30,0,'A02')");
        // 10:00 is the end of YD1's grace, not past it.
        QVERIFY(handcards::overdueReservations(db, app.clock.now()).isEmpty());
        // At 10:01:01 YD1 is past its grace, while YD2's grace ends at 10:05 and so it is not.
        app.clock.advanceSecs(61);
        auto overdue = handcards::overdueReservations(db, app.clock.now());
        QCOMPARE(overdue.size(), 1);
        QCOMPARE(overdue[0].card, QStringLiteral("A01"));
        QCOMPARE(handcards::overdueQuestion(overdue[0].card),
                 QStringLiteral("A01号手牌预定时间已过，是否进行清理?\n注：点击\"是\"自动清理，\"否\"将保留"));
        // Keeping sets YD1 to ydzt 2 and leaves the card reserved; it is not offered again even an
        // hour later.
        handcards::keepReservation(db, overdue[0]);
        app.clock.advanceSecs(3600);
        overdue = handcards::overdueReservations(db, app.clock.now());
        QCOMPARE(overdue.size(), 1);
        QCOMPARE(overdue[0].card, QStringLiteral("A02"));
        // Clearing sets YD2 to ydzt 3 and frees A02 to state 0.
        QVERIFY(handcards::clearReservation(db, overdue[0]));
        QVERIFY(handcards::overdueReservations(db, app.clock.now()).isEmpty());
        QCOMPARE(intOf(db, "select ydzt from ydxxb where ydbh='YD1'"), 2);
        QCOMPARE(intOf(db, "select ydzt from ydxxb where ydbh='YD2'"), 3);
        QCOMPARE(cardState(db, QStringLiteral("A01")), 3);
        QCOMPARE(cardState(db, QStringLiteral("A02")), 0);
        // Clearing a reservation whose guest has arrived meanwhile changes nothing.
        exec(db, "update SPXX set SP_State=2,KHConsumeSN='202612010001' where SP_No='A01'");
        // A01 now holds a bill in state 2, so clearing returns false and YD1 stays kept at 2.
        QVERIFY(!handcards::clearReservation(
            db, {QStringLiteral("101"), QStringLiteral("A01"), QStringLiteral("YD1"), {}}));
        QCOMPARE(intOf(db, "select ydzt from ydxxb where ydbh='YD1'"), 2);
    }
};

QTEST_GUILESS_MAIN(TestHandCards)
#include "tst_handcards.moc"
