/*
 * Tests the shift handover. handover::open reads a sheet of totals over the logged-in operator's
 * settled bills that are not yet handed over, up to the clock time. handover::hand checks the
 * password, the amount left and a confirmation, then marks those bills and writes one ygjbxx
 * record. Each test builds a TestApp at a fixed clock and adds ConsumeMaster rows, either directly
 * through add() or through the checkout. It then opens a sheet and hands it over. If the sheet's
 * bills changed between open and hand, hand refuses with kChanged and writes nothing. Further
 * tests cover refusals, rollback, agreement with the daily takings and the upgrade from schema
 * version 5.
 */
#include "../frontdesk/settledfixture.h"

#include "app/database.h"
#include "app/datamodule.h"
#include "app/money.h"
#include "frontdesk/reversal.h"
#include "reports/billreports.h"
#include "schema/schema.h"
#include "system/handover.h"

#include <QMap>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

using fixture::yuan;

namespace {

// The handover clock: 2026-12-01 18:00:00. Yesterday is 2026-11-30.
const QDateTime kAt(QDate(2026, 12, 1), QTime(18, 0, 0));

// A confirmation callback that answers yes to every question, so hand and the checkout calls are
// never stopped by it.
const Confirm yes = [](const QString &) { return true; };

// One ConsumeMaster row as add() writes it. op goes to JZR_ID, flag to JZBZ, settledAt to JZSJ,
// handedOver to JJBBZ and reversed to IsCanceled. The sn fills both KHConsumeSN and JZDH.
struct Bill {
    // qt001 is the operator that day() logs in, so a bill without op belongs to the handover under
    // test.
    QString sn, op = QStringLiteral("qt001");
    // Flag 1 is a bill paid in full. The tests also use 2 for charged, 3 for cancelled, 4 for free
    // and 0 for still open.
    int flag = 1;
    // Kept as text in the same "yyyy-MM-dd HH:mm:ss" form the database holds. The default noon of
    // the handover day falls inside the window that ends at kAt.
    QString settledAt = QStringLiteral("2026-12-01 12:00:00");
    // Every amount starts at zero. A bill built with designated initialisers therefore carries
    // only the money it names.
    Money cash{}, change{}, credit{}, cheque{}, voucher{}, card{}, payable{};
    // Written to JJBBZ. 1 means an earlier handover already took the bill, so open and hand must
    // skip it.
    int handedOver = 0;
    // Written to IsCanceled. A reversed bill is still marked by the handover, but its money is not
    // counted.
    int reversed = 0;
};

// Inserts the bill with named parameters, binding Money through QVariant. The database is passed
// explicitly, so the same helper can write through a second connection as another desk.
void add(Database &db, const Bill &b) {
    db.exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,JZDH,JZR_ID,JZBZ,JZSJ,RealCash,ZLJE,XYKJE,ZPJE,DJQJE,"
                           "HYKJE,SJXFCJE,JJBBZ,IsCanceled) values(:sn,:sn,:op,:flag,:at,:cash,:zl,:xyk,:zp,:djq,:hyk,"
                           ":sjxf,:jjb,:cz)"),
            {{QStringLiteral(":sn"), b.sn},
             {QStringLiteral(":op"), b.op},
             {QStringLiteral(":flag"), b.flag},
             {QStringLiteral(":at"), b.settledAt},
             {QStringLiteral(":cash"), QVariant::fromValue(b.cash)},
             {QStringLiteral(":zl"), QVariant::fromValue(-b.change)}, // change is stored negative
             {QStringLiteral(":xyk"), QVariant::fromValue(b.credit)},
             {QStringLiteral(":zp"), QVariant::fromValue(b.cheque)},
             {QStringLiteral(":djq"), QVariant::fromValue(b.voucher)},
             {QStringLiteral(":hyk"), QVariant::fromValue(b.card)},
             {QStringLiteral(":sjxf"), QVariant::fromValue(b.payable)},
             {QStringLiteral(":jjb"), b.handedOver},
             {QStringLiteral(":cz"), b.reversed}});
}
// Writes the bill through the app's own connection.
void add(TestApp &app, const Bill &b) {
    add(app.db(), b);
}

// A bill of cash only, paid in full.
Bill cashBill(const QString &sn, const QString &settledAt, const char *amount) {
    // Every field not named keeps the Bill defaults: operator qt001 and flag 1. The cash equals
    // the payable amount, so the bill needs no change.
    Bill b{.sn = sn, .settledAt = settledAt};
    b.cash = yuan(amount);
    b.payable = yuan(amount);
    return b;
}

// Reads back the JJBBZ mark of one bill by its KHConsumeSN. The tests use it to see whether hand
// marked, skipped or rolled back a bill.
int handedOver(TestApp &app, const QString &sn) {
    return app.db()
        .scalar(QStringLiteral("select JJBBZ from ConsumeMaster where KHConsumeSN=:sn"), {{QStringLiteral(":sn"), sn}})
        .toInt();
}

// Runs a single-value count query on the app's connection and widens it to qint64, which matches
// the Totals::bills type in comparisons.
qint64 count(TestApp &app, const char *sql) {
    return app.db().scalar(QString::fromUtf8(sql)).toLongLong();
}

// qt001 (password "pw") logged in at 18:00 with one bill of each kind settled today:
// paid 100.00 cash less 3.50 change, 20.00 credit card, 30.00 cheque, 10.00 voucher, 40.00 card
// (payable 196.50); charged 55.00; cancelled 12.30; free 8.80; and a bill settled under the paid one.
void day(TestApp &app) {
    // qt002 gets the password "pw" through addOperator. The next statement copies that stored
    // password to qt001, so both operators log in with "pw" without this file knowing how
    // passwords are stored.
    app.addOperator(QStringLiteral("qt002"), QStringLiteral("pw"), {1011});
    app.db().exec(QStringLiteral("update Users set UserPwd=(select UserPwd from Users where UserID='qt002') "
                                 "where UserID='qt001'"));
    // The login makes qt001 the operator whose bills open and hand look at.
    app.loginAs(QStringLiteral("qt001"));
    // Net cash is 100.00 − 3.50 = 96.50. Adding 20 + 30 + 10 + 40 gives 196.50, equal to the
    // payable amount.
    Bill paid{.sn = QStringLiteral("P1")};
    paid.cash = yuan("100");
    paid.change = yuan("3.5");
    paid.credit = yuan("20");
    paid.cheque = yuan("30");
    paid.voucher = yuan("10");
    paid.card = yuan("40");
    paid.payable = yuan("196.5");
    add(app, paid);
    // A bill with flag 9 and no money. It adds nothing to any total, yet it is one of the five
    // bills that sumsByKind counts.
    add(app, {.sn = QStringLiteral("P1b"), .flag = 9});
    // Charged, cancelled and free bills carry only a payable amount. They enter the kind totals
    // and the turnover, not the cash.
    add(app, {.sn = QStringLiteral("G1"), .flag = 2, .payable = yuan("55")});
    add(app, {.sn = QStringLiteral("T1"), .flag = 3, .payable = yuan("12.3")});
    add(app, {.sn = QStringLiteral("M1"), .flag = 4, .payable = yuan("8.8")});
}

// Settles what the hand card holds in cash at the given time, through the checkout.
void settleInCash(TestApp &app, const QString &card, const QDateTime &at) {
    // The checkout stamps the settlement with the clock, so the bill gets exactly this time.
    app.clock.set(at);
    const auto g = fixture::groupOf(app, card);
    // payAll builds the payment for the whole group. On failure, qFatal stops the whole run, so no
    // test goes on with an unsettled bill.
    const auto s = checkout::pay(*app.ctx, g, fixture::payAll(app, g, false), yes);
    if (!s.outcome.ok)
        qFatal("pay failed: %s", qPrintable(s.outcome.message));
}

// Waits until the server connection pid waits for a lock (at most 15 s).
void waitUntilBlocked(Database &watcher, qint64 pid) {
    // At most 3000 polls of 5 ms, about 15 s. On timeout the loop just returns, and the caller
    // carries on as if the wait had ended.
    for (int i = 0; i < 3000; ++i) {
        // Looks in pg_locks for a request by that backend that has not been granted, which means
        // it is blocked on another session's lock.
        if (watcher
                .scalar(QStringLiteral("select count(*) from pg_locks where pid=:pid and not granted"),
                        {{QStringLiteral(":pid"), pid}})
                .toInt() > 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

// The test cases run by QTest. Each one builds its own TestApp, so no state passes between them.
class TestHandover : public QObject {
    Q_OBJECT
private slots:
    // Checks each total of day()'s bills. Cash is 100.00 − 3.50 = 96.50. Income is 96.50 + 20 + 30
    // + 10 + 40 = 196.50. Turnover is 196.50 + 55 + 12.30 + 8.80 = 272.60. The balance is 106.50,
    // which hand writes as jb_cje. Bills are 5: P1, P1b, G1, T1 and M1.
    void sumsByKind() {
        TestApp app(kAt);
        day(app);
        const handover::Sheet s = handover::open(*app.ctx);
        const handover::Totals &t = s.totals;
        // The sheet keeps the clock time it was opened at, and hand later records that time.
        QCOMPARE(s.at, kAt);
        QCOMPARE(t.cash, yuan("96.5"));
        QCOMPARE(t.creditCard, yuan("20"));
        QCOMPARE(t.cheque, yuan("30"));
        QCOMPARE(t.voucher, yuan("10"));
        QCOMPARE(t.memberCard, yuan("40"));
        QCOMPARE(t.charged, yuan("55"));
        QCOMPARE(t.cancelled, yuan("12.3"));
        QCOMPARE(t.free, yuan("8.8"));
        QCOMPARE(t.bills, qint64(5));
        QCOMPARE(t.balance(), yuan("106.5"));
        // Charged, free and cancelled bills count in the turnover only.
        QCOMPARE(t.income(), yuan("196.5"));
        QCOMPARE(t.turnover(), yuan("272.6"));
    }

    // One more bill beside the day's: whether the handover counts its 1000.00 cash and whether it
    // marks it. Every bill of the operator not handed over up to the handover time counts,
    // whatever its day; a reversed one is marked but adds nothing.
    void whichBills_data() {
        // Each row describes X1: its operator, settlement time, flag, existing mark and reversal.
        // It also gives whether its 1000.00 reaches the cash and what its JJBBZ is after hand.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("settledAt");
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("alreadyMarked");
        QTest::addColumn<int>("reversed");
        QTest::addColumn<bool>("counted");
        QTest::addColumn<int>("markedAfter");
        // 23:59:59 the day before still counts, because the window has no start, only the end at
        // kAt.
        QTest::newRow("settled before midnight") << "qt001"
                                                 << "2026-11-30 23:59:59" << 1 << 0 << 0 << true << 1;
        QTest::newRow("a week ago") << "qt001"
                                    << "2026-11-24 08:00:00" << 1 << 0 << 0 << true << 1;
        // 18:00:00 equals kAt, so the end of the window is inclusive. The row with 18:00:01 shows
        // the next second is outside it.
        QTest::newRow("in the second shown") << "qt001"
                                             << "2026-12-01 18:00:00" << 1 << 0 << 0 << true << 1;
        // QT001 matches the logged-in qt001, so operator ids are compared without regard to case.
        QTest::newRow("operator id in other letter case") << "QT001"
                                                          << "2026-12-01 12:00:00" << 1 << 0 << 0 << true << 1;
        // Reversed: not counted, but marked 1, so it also adds one to the bill count.
        QTest::newRow("reversed") << "qt001"
                                  << "2026-12-01 12:00:00" << 1 << 0 << 1 << false << 1;
        QTest::newRow("another operator") << "qt002"
                                          << "2026-12-01 12:00:00" << 1 << 0 << 0 << false << 0;
        // Already marked 1 and still 1 afterwards. It is neither counted nor counted again as a
        // bill.
        QTest::newRow("already handed over") << "qt001"
                                             << "2026-12-01 09:00:00" << 1 << 1 << 0 << false << 1;
        QTest::newRow("after the handover time") << "qt001"
                                                 << "2026-12-01 18:00:01" << 1 << 0 << 0 << false << 0;
        QTest::newRow("tomorrow") << "qt001"
                                  << "2026-12-02 00:00:00" << 1 << 0 << 0 << false << 0;
        // Flag 0 is an open bill. It is left unmarked and uncounted.
        QTest::newRow("still open") << "qt001"
                                    << "2026-12-01 12:00:00" << 0 << 0 << 0 << false << 0;
    }
    void whichBills() {
        QFETCH(QString, op);
        QFETCH(QString, settledAt);
        QFETCH(int, flag);
        QFETCH(int, alreadyMarked);
        QFETCH(int, reversed);
        QFETCH(bool, counted);
        QFETCH(int, markedAfter);
        TestApp app(kAt);
        day(app);
        // Totals of day() alone, taken before X1 exists. The expected sheet is these totals plus
        // X1's share.
        const handover::Totals before = handover::open(*app.ctx).totals;
        Bill b = cashBill(QStringLiteral("X1"), settledAt, "1000");
        b.op = op;
        b.flag = flag;
        b.handedOver = alreadyMarked;
        b.reversed = reversed;
        add(app, b);
        const handover::Sheet s = handover::open(*app.ctx);
        handover::Totals expected = before;
        if (counted)
            expected.cash += yuan("1000");
        // A bill contributes to bills and latest exactly when hand changes its mark. In the
        // reversed row 0 → 1 adds a bill with no cash; in the already handed over row 1 stays 1
        // and adds nothing.
        if (markedAfter != alreadyMarked) {
            expected.bills += 1;
            // latest is the newest settlement time among the marked bills. The fixed-width text
            // form makes the string maximum the same as the latest time, for example "2026-12-01
            // 12:00:00" < "2026-12-01 18:00:00".
            expected.latest = std::max(before.latest, settledAt);
        }
        QCOMPARE(s.totals, expected);
        // With nothing left over and the shared password "pw", hand must succeed for every row.
        QVERIFY(handover::hand(*app.ctx, s, Money(), QStringLiteral("pw"), yes).ok);
        QCOMPARE(handedOver(app, QStringLiteral("X1")), markedAfter);
        QCOMPARE(handedOver(app, QStringLiteral("P1")), 1);
        // The record's jb_xjje must hold the expected cash in fen, so 96.50 becomes 9650, or
        // 109650 when X1 is counted.
        QCOMPARE(app.db().scalar(QStringLiteral("select jb_xjje from ygjbxx")).toLongLong(), expected.cash.fen());
    }

    // A night shift: the bills settled before and after midnight belong to the handover after
    // midnight, the day shift's handed over bills to none of them again.
    void shiftAcrossMidnight() {
        // The first handover runs at 17:00, so day()'s bills settled at 12:00 are marked before
        // the night shift starts.
        TestApp app(QDateTime(QDate(2026, 12, 1), QTime(17, 0, 0)));
        day(app); // settled at 12:00
        // Opens and hands over in one step. The marks made here are what keep the day bills out of
        // the night sheet.
        QVERIFY(handover::hand(*app.ctx, handover::open(*app.ctx), Money(), QStringLiteral("pw"), yes).ok);

        add(app, cashBill(QStringLiteral("N1"), QStringLiteral("2026-12-01 21:15:00"), "40"));
        add(app, cashBill(QStringLiteral("N2"), QStringLiteral("2026-12-01 23:50:00"), "25.5"));
        // N3 is settled after midnight but before the 00:10 handover. All three fall in one
        // window, even though they span two dates.
        add(app, cashBill(QStringLiteral("N3"), QStringLiteral("2026-12-02 00:05:00"), "8"));
        app.clock.set(QDateTime(QDate(2026, 12, 2), QTime(0, 10, 0)));
        const handover::Sheet night = handover::open(*app.ctx);
        // 40.00 + 25.50 + 8.00 = 73.50, from the three night bills only.
        QCOMPARE(night.totals.cash, yuan("73.5"));
        QCOMPARE(night.totals.bills, qint64(3));
        QVERIFY(handover::hand(*app.ctx, night, Money(), QStringLiteral("pw"), yes).ok);
        for (const char *sn : {"N1", "N2", "N3"})
            QCOMPARE(handedOver(app, QString::fromLatin1(sn)), 1);
        // Two records ordered by handover time: the 17:00 day handover and the 00:10 night
        // handover.
        const RowSet rows = app.db().query(QStringLiteral("select jbsj,jb_xjje,jb_cje from ygjbxx order by jbsj"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.value(0, QStringLiteral("jbsj")).toString(), QStringLiteral("2026-12-01 17:00:00"));
        // The day record's jb_cje is day()'s balance of 106.50 from sumsByKind.
        QCOMPARE(rows.money(0, QStringLiteral("jb_cje")), yuan("106.5"));
        QCOMPARE(rows.value(1, QStringLiteral("jbsj")).toString(), QStringLiteral("2026-12-02 00:10:00"));
        QCOMPARE(rows.money(1, QStringLiteral("jb_xjje")), yuan("73.5"));
        // Every settled bill was in exactly one handover.
        QCOMPARE(count(app, "select count(*) from ConsumeMaster where JZBZ>0 and JJBBZ=0"), 0);
        // Nine hours later nothing is left unmarked, so the sheet is all zeros.
        app.clock.set(QDateTime(QDate(2026, 12, 2), QTime(9, 0, 0)));
        QCOMPARE(handover::open(*app.ctx).totals, handover::Totals{});
    }

    // Checks each column of the ygjbxx record and the marks after a normal handover with 6.50
    // left.
    void handOverMarksAndRecords() {
        TestApp app(kAt);
        day(app);
        // Y1 was handed over the evening before. Its 5.00 cash must not enter this record, though
        // it stays marked 1.
        add(app, {.sn = QStringLiteral("Y1"),
                  .settledAt = QStringLiteral("2026-11-30 20:00:00"),
                  .cash = yuan("5"),
                  .handedOver = 1});
        const handover::Sheet s = handover::open(*app.ctx);
        QStringList asked;
        // The callback collects every question hand asks. The test then checks that exactly one
        // confirmation was asked.
        const Outcome o = handover::hand(*app.ctx, s, yuan("6.5"), QStringLiteral("pw"), [&](const QString &q) {
            asked << q;
            return true;
        });
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("交班完毕!"));
        QCOMPARE(asked, QStringList{QStringLiteral("确定要交班吗?")});
        for (const char *sn : {"P1", "P1b", "G1", "T1", "M1", "Y1"})
            QCOMPARE(handedOver(app, QString::fromLatin1(sn)), 1);
        const RowSet r = app.db().query(QStringLiteral(
            "select jbuserid,jbusername,jb_cje,jb_qbye,jb_xjje,jb_gzje,jb_mdje,jb_kje,jb_xykje,jb_zpje,jb_djqje,"
            "jb_qtje,jb_sjje,jb_xfje,jbsj from ygjbxx"));
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.value(0, QStringLiteral("jbuserid")).toString(), QStringLiteral("qt001"));
        QCOMPARE(r.value(0, QStringLiteral("jbusername")).toString(), app.ctx->operatorName);
        // The columns follow the sheet. jb_cje is the 106.50 balance, jb_xjje the 96.50 cash,
        // jb_gzje the 55 charged, jb_mdje the 8.80 free, jb_kje, jb_xykje, jb_zpje and jb_djqje
        // the card, credit card, cheque and voucher amounts.
        QCOMPARE(r.money(0, QStringLiteral("jb_cje")), yuan("106.5"));
        QCOMPARE(r.money(0, QStringLiteral("jb_qbye")), Money());
        QCOMPARE(r.money(0, QStringLiteral("jb_xjje")), yuan("96.5"));
        QCOMPARE(r.money(0, QStringLiteral("jb_gzje")), yuan("55"));
        QCOMPARE(r.money(0, QStringLiteral("jb_mdje")), yuan("8.8"));
        QCOMPARE(r.money(0, QStringLiteral("jb_kje")), yuan("40"));
        QCOMPARE(r.money(0, QStringLiteral("jb_xykje")), yuan("20"));
        QCOMPARE(r.money(0, QStringLiteral("jb_zpje")), yuan("30"));
        QCOMPARE(r.money(0, QStringLiteral("jb_djqje")), yuan("10"));
        QCOMPARE(r.money(0, QStringLiteral("jb_qtje")), Money());
        // jb_sjje is the balance less the amount left: 106.50 − 6.50 = 100.00. jb_xfje holds the
        // 6.50 itself.
        QCOMPARE(r.money(0, QStringLiteral("jb_sjje")), yuan("100"));
        QCOMPARE(r.money(0, QStringLiteral("jb_xfje")), yuan("6.5"));
        // The record time is the sheet's opening time, kAt.
        QCOMPARE(r.value(0, QStringLiteral("jbsj")).toString(), QStringLiteral("2026-12-01 18:00:00"));

        // The next handover starts from nothing.
        const handover::Sheet next = handover::open(*app.ctx);
        QCOMPARE(next.totals, handover::Totals{});
    }

    // With ConsumeMaster empty, hand still succeeds and writes one record whose amounts are all
    // zero.
    void noBillsWritesZeros() {
        TestApp app(kAt);
        day(app);
        app.db().exec(QStringLiteral("delete from ConsumeMaster"));
        const handover::Sheet s = handover::open(*app.ctx);
        QCOMPARE(s.totals, handover::Totals{});
        QVERIFY(handover::hand(*app.ctx, s, Money(), QStringLiteral("pw"), yes).ok);
        const RowSet r = app.db().query(QStringLiteral("select jb_cje,jb_xjje,jb_sjje,jb_xfje from ygjbxx"));
        QCOMPARE(r.size(), 1);
        for (const char *c : {"jb_cje", "jb_xjje", "jb_sjje", "jb_xfje"})
            QCOMPARE(r.money(0, QString::fromLatin1(c)), Money());
    }

    // After the sheet was read, another desk settles, reverses or hands over one of its bills (or
    // settles one in the very second shown): the figures no longer hold, so nothing is written and
    // the refusal asks for the sheet to be read again; read again, it hands over exactly its bills.
    void figuresChangedMeanwhile_data() {
        // Each row names what another desk does after the sheet is read. It also gives the cash
        // and bill count the sheet must show when read again.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("cashAfter");
        QTest::addColumn<int>("billsAfter");
        // S1 is settled at 18:01:00. That is after the sheet's end at 18:00:00 but before the new
        // end at 18:01:30, so the new sheet has 96.50 + 7.00 = 103.50 cash and 6 bills.
        QTest::newRow("settled after the window opened") << "settled later"
                                                         << "103.5" << 6;
        // S1 at 18:00:00 lies inside the old window but was not in the sheet. hand must still
        // notice it, even though the sheet's end time did not change.
        QTest::newRow("settled in the second shown") << "settled same second"
                                                     << "103.5" << 6;
        // Reversing P1 removes all of the day's cash, because the other bills hold none. P1 is
        // still marked, so the count stays 5.
        QTest::newRow("reversed elsewhere") << "reversed"
                                            << "0" << 5;
        // G1 was marked elsewhere, so the new sheet has 4 bills. The cash is unchanged because G1
        // is a charged bill.
        QTest::newRow("handed over elsewhere") << "handed over"
                                               << "96.5" << 4;
    }
    void figuresChangedMeanwhile() {
        QFETCH(QString, change);
        QFETCH(QString, cashAfter);
        QFETCH(int, billsAfter);
        TestApp app(kAt);
        day(app);
        const handover::Sheet s = handover::open(*app.ctx);
        // The clock moves 90 s, so the sheet read again ends at 18:01:30 and differs from the
        // stale one.
        app.clock.advanceSecs(90);
        {
            // The second connection exists only inside this block. It is gone before hand runs on
            // the app's connection.
            const std::unique_ptr<Database> other = app.connectAgain();
            if (change == QLatin1String("settled later"))
                add(*other, cashBill(QStringLiteral("S1"), QStringLiteral("2026-12-01 18:01:00"), "7"));
            else if (change == QLatin1String("settled same second"))
                add(*other, cashBill(QStringLiteral("S1"), QStringLiteral("2026-12-01 18:00:00"), "7"));
            else if (change == QLatin1String("reversed"))
                other->exec(QStringLiteral("update ConsumeMaster set IsCanceled=1 where JZDH='P1'"));
            else
                other->exec(QStringLiteral("update ConsumeMaster set JJBBZ=1 where KHConsumeSN='G1'"));
        }
        // Counted after the other desk's change, so the G1 mark made elsewhere is part of the
        // baseline.
        const qint64 markedBefore = count(app, "select count(*) from ConsumeMaster where JJBBZ=1");
        const Outcome o = handover::hand(*app.ctx, s, Money(), QStringLiteral("pw"), yes);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("数据已变化，已重新计算，请核对后再交班。"));
        QCOMPARE(count(app, "select count(*) from ygjbxx"), 0);
        QCOMPARE(count(app, "select count(*) from ConsumeMaster where JJBBZ=1"), markedBefore);
        // A refusal must leave no transaction open on the connection. Otherwise the next open and
        // hand would run inside it.
        QVERIFY(!app.db().inTransaction());

        const handover::Sheet again = handover::open(*app.ctx);
        // The sheet read again takes the moved clock, 18:01:30, which is also the record time
        // checked below.
        QCOMPARE(again.at, kAt.addSecs(90));
        QCOMPARE(again.totals.cash, yuan(cashAfter.toUtf8().constData()));
        QCOMPARE(again.totals.bills, qint64(billsAfter));
        QVERIFY(handover::hand(*app.ctx, again, Money(), QStringLiteral("pw"), yes).ok);
        // hand marks exactly the bills the new sheet counted, on top of those already marked.
        QCOMPARE(count(app, "select count(*) from ConsumeMaster where JJBBZ=1"), markedBefore + billsAfter);
        QCOMPARE(count(app, "select count(*) from ConsumeMaster where JZBZ>0 and JJBBZ=0 and JZR_ID='qt001'"), 0);
        QCOMPARE(app.db().scalar(QStringLiteral("select jb_xjje from ygjbxx")).toLongLong(), again.totals.cash.fen());
        QCOMPARE(app.db().scalar(QStringLiteral("select jbsj from ygjbxx")).toString(),
                 QStringLiteral("2026-12-01 18:01:30"));
    }

    // Another desk reverses a bill of the sheet and commits only while 交班 is under way (on the
    // server: while the handover waits for that bill's row). The handover takes the reversal into
    // account and refuses; it never records the reversed bill's money.
    void reversalCommittedDuringTheHandover() {
        TestApp app(kAt);
        day(app);
        const handover::Sheet s = handover::open(*app.ctx);
        // On a server database the test can see lock waits through pg_locks. On a file database it
        // can only wait for a fixed time.
        const bool server = TestApp::onServer();
        auto other = app.connectAgain();
        auto watcher = server ? app.connectAgain() : nullptr;
        // The backend pid of the app's connection, which the watcher looks for among the ungranted
        // locks.
        const qint64 me = server ? app.db().scalar(QStringLiteral("select pg_backend_pid()")).toLongLong() : 0;
        // The reversal of P1 stays uncommitted inside this transaction, so its row is locked while
        // hand runs.
        auto reversing = std::make_unique<Transaction>(*other);
        other->exec(QStringLiteral("update ConsumeMaster set IsCanceled=1 where KHConsumeSN='P1'"));
        // The desk commits only after hand is waiting on the lock, or after 300 ms on a file. This
        // forces the reversal to land while hand is in progress.
        std::thread desk([&] {
            if (server)
                waitUntilBlocked(*watcher, me);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the file's write lock waits
            // The transaction is committed on the desk thread, which frees the lock that hand is
            // waiting on.
            reversing->commit();
        });
        const Outcome o = handover::hand(*app.ctx, s, Money(), QStringLiteral("pw"), yes);
        // Joined before the checks, so the commit has finished and the thread no longer touches
        // other or watcher.
        desk.join();
        QCOMPARE(o.message, handover::kChanged);
        QCOMPARE(count(app, "select count(*) from ygjbxx"), 0);
        // P1 stays unmarked: the refusal kept its earlier state and recorded none of its money.
        QCOMPARE(handedOver(app, QStringLiteral("P1")), 0);
        QVERIFY(!app.db().inTransaction());
    }

    // Two desks on one database, bills through the checkout: the second desk settles a bill of the
    // cashier while his handover window is open. 交班 refuses; the sheet read again hands over
    // exactly both bills.
    void secondDeskSettlesWhileTheWindowIsOpen() {
        // At 17:00 the admin sets up the centre and puts one 68.00 item on card A01.
        TestApp app(QDateTime(QDate(2026, 12, 1), QTime(17, 0, 0)));
        app.loginAs(QStringLiteral("admin"));
        fixture::centre(app);
        fixture::billWith(app, QStringLiteral("A01"), {{1, QStringLiteral("07"), 1}}); // 足疗 68.00
        settleInCash(app, QStringLiteral("A01"), QDateTime(QDate(2026, 12, 1), QTime(17, 30, 0)));
        // A02 is billed but not yet settled when the sheet is read, so the sheet holds only A01's
        // 68.00.
        fixture::billWith(app, QStringLiteral("A02"), {{2, QStringLiteral("08"), 1}}); // 搓背 30.00

        app.clock.set(kAt);
        const handover::Sheet s = handover::open(*app.ctx);
        QCOMPARE(s.totals.cash, yuan("68"));

        // The second desk: its own connection, the same cashier, a minute later.
        std::unique_ptr<Database> desk = app.connectAgain();
        // Swapping the context's connection makes the checkout run as a second desk on its own
        // connection for the same cashier. The second swap restores the app's connection before
        // hand runs.
        std::swap(app.ctx->db, desk);
        // A02 is settled at 18:01, after the sheet's end of 18:00.
        settleInCash(app, QStringLiteral("A02"), kAt.addSecs(60));
        std::swap(app.ctx->db, desk);

        app.clock.set(kAt.addSecs(120));
        // The login is admin, so the password hand checks is the initial admin password.
        const QString password = schema::initialAdminPassword();
        // The stale sheet lacks A02, so hand refuses with kChanged and leaves no record and no
        // marks.
        QCOMPARE(handover::hand(*app.ctx, s, Money(), password, yes).message, handover::kChanged);
        QCOMPARE(count(app, "select count(*) from ygjbxx"), 0);
        QCOMPARE(count(app, "select count(*) from ConsumeMaster where JJBBZ=1"), 0);

        const handover::Sheet again = handover::open(*app.ctx);
        // 68.00 + 30.00 = 98.00 over both bills, because the new end of 18:02 covers A02's
        // settlement.
        QCOMPARE(again.totals.cash, yuan("98"));
        QCOMPARE(again.totals.bills, qint64(2));
        QVERIFY(handover::hand(*app.ctx, again, yuan("20"), password, yes).ok);
        QCOMPARE(count(app, "select count(*) from ConsumeMaster where JJBBZ=1"), 2);
        const RowSet r = app.db().query(QStringLiteral("select jb_xjje,jb_sjje,jb_xfje,jbsj from ygjbxx"));
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.money(0, QStringLiteral("jb_xjje")), yuan("98"));
        // 98.00 balance less 20.00 left = 78.00. The record time is the new sheet's 18:02:00.
        QCOMPARE(r.money(0, QStringLiteral("jb_sjje")), yuan("78"));
        QCOMPARE(r.money(0, QStringLiteral("jb_xfje")), yuan("20"));
        QCOMPARE(r.value(0, QStringLiteral("jbsj")).toString(), QStringLiteral("2026-12-01 18:02:00"));
    }

    // The handover and the daily takings over the same bills, all through the front desk: paid in
    // cash, paid by card with a bill merged under it, charged, free, cancelled, and a paid bill
    // reversed. Both leave the reversed bill out; every other state's amount is the same.
    void agreesWithTheDailyTakings() {
        TestApp app(QDateTime(QDate(2026, 12, 1), QTime(9, 0, 0)));
        app.loginAs(QStringLiteral("admin"));
        fixture::centre(app);
        fixture::addMemberCard(app, yuan("500"));
        // Builds a settlement time on the handover day, so each checkout step gets its own hour.
        const auto at = [](int h, int m) { return QDateTime(QDate(2026, 12, 1), QTime(h, m, 0)); };
        const auto group = [&](const char *card) { return fixture::groupOf(app, QString::fromLatin1(card)); };

        fixture::billWith(app, QStringLiteral("A01"), {{1, QStringLiteral("07"), 1}});
        settleInCash(app, QStringLiteral("A01"), at(10, 0)); // 68.00 cash

        const QString main = fixture::billWith(app, QStringLiteral("A01"), {{2, QStringLiteral("08"), 1}});
        const QString merged = fixture::billWith(app, QStringLiteral("B01"), {{3, QString(), 2}});
        // Sets the JZDH of the B01 bill to the main bill's number, putting it under the main bill.
        // Paying A01 then settles both bills.
        app.db().exec(QStringLiteral("update ConsumeMaster set JZDH=:m where KHConsumeSN=:o"),
                      {{QStringLiteral(":m"), main}, {QStringLiteral(":o"), merged}});
        app.clock.set(at(11, 0));
        {
            const auto g = group("A01");
            // The main bill's 30.00 plus two items of 5.50 make 41.00. Paid by member card at 90
            // %, that is 36.90, the member card total checked below.
            QVERIFY(checkout::pay(*app.ctx, g, fixture::payAll(app, g, true), yes).outcome.ok); // 41.00 at 90 %
        }

        fixture::billWith(app, QStringLiteral("A01"), {{1, QStringLiteral("07"), 1}});
        app.clock.set(at(12, 0));
        QVERIFY(checkout::credit(*app.ctx, group("A01"), {QStringLiteral("李四"), QStringLiteral("月底结"), false, {}},
                                 yes)
                    .ok); // 68.00 charged
        fixture::billWith(app, QStringLiteral("A02"), {{2, QStringLiteral("08"), 1}});
        app.clock.set(at(13, 0));
        QVERIFY(checkout::freeBill(*app.ctx, group("A02"), QStringLiteral("admin"), QStringLiteral("老客"), yes).ok);
        fixture::billWith(app, QStringLiteral("B01"), {{3, QString(), 1}});
        app.clock.set(at(14, 0));
        QVERIFY(checkout::cancelBill(*app.ctx, group("B01"), QStringLiteral("admin"), QStringLiteral("错单"), yes).ok);

        const QString wrong = fixture::billWith(app, QStringLiteral("A02"), {{1, QStringLiteral("07"), 1}});
        settleInCash(app, QStringLiteral("A02"), at(15, 0));
        app.clock.set(at(15, 30));
        // The bill paid in cash at 15:00 is reversed at 15:30. Its 68.00 must appear in neither
        // the handover nor the daily takings.
        QVERIFY(reversal::reverse(*app.ctx, wrong, yes).ok);

        app.clock.set(kAt);
        const handover::Sheet s = handover::open(*app.ctx);
        const handover::Totals &t = s.totals;
        QCOMPARE(t.cash, yuan("68"));
        QCOMPARE(t.memberCard, yuan("36.9"));
        QCOMPARE(t.charged, yuan("68"));
        QCOMPARE(t.free, yuan("30"));
        QCOMPARE(t.cancelled, yuan("5.5"));
        // Seven bills are marked: cash, main, merged, charged, free, cancelled and reversed. The
        // merged and reversed bills add no money of their own.
        QCOMPARE(t.bills, qint64(7)); // the merged and the reversed bill are marked with the rest

        QMap<int, Money> daily;
        // Sums per state from the daily report for the same day. Each state number maps to its
        // cost1 amount, and the sum of all of them is kept as well.
        const RowSet states = billreports::dailyStates(app.db(), QDate(2026, 12, 1));
        Money dailyTotal;
        for (int i = 0; i < states.size(); ++i) {
            daily[states.value(i, QStringLiteral("JZBZ")).toInt()] = states.money(i, QStringLiteral("cost1"));
            dailyTotal += states.money(i, QStringLiteral("cost1"));
        }
        // States 1 to 4 only, with no extra key. The reversed bill adds no separate state to the
        // report.
        QCOMPARE(daily.keys(), (QList<int>{1, 2, 3, 4}));
        // Paid takings must equal the sheet's income: 68.00 cash + 36.90 member card = 104.90.
        QCOMPARE(daily[checkout::Paid], t.income());
        QCOMPARE(daily[checkout::Credited], t.charged);
        QCOMPARE(daily[checkout::Cancelled], t.cancelled);
        QCOMPARE(daily[checkout::Free], t.free);
        // The report's grand total must equal the turnover: 104.90 + 68 + 5.50 + 30 = 208.40.
        QCOMPARE(dailyTotal, t.turnover());

        QVERIFY(handover::hand(*app.ctx, s, Money(), schema::initialAdminPassword(), yes).ok);
        QCOMPARE(count(app, "select count(*) from ConsumeMaster where JZBZ>0 and JJBBZ=0"), 0);
        QCOMPARE(app.db().scalar(QStringLiteral("select jb_xjje from ygjbxx")).toLongLong(), yuan("68").fen());
    }

    void amountLeft_data() {
        // The amount left must lie between 0 and the 106.50 balance, both ends included.
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("ok");
        QTest::newRow("zero") << "0" << true;
        QTest::newRow("part") << "50.5" << true;
        QTest::newRow("the whole balance") << "106.5" << true;
        // 106.51 is one fen over the balance and must be refused. -0.50 is refused as a negative
        // amount.
        QTest::newRow("a fen over") << "106.51" << false;
        QTest::newRow("negative") << "-0.5" << false;
    }
    void amountLeft() {
        QFETCH(QString, left);
        QFETCH(bool, ok);
        TestApp app(kAt);
        day(app);
        const handover::Sheet s = handover::open(*app.ctx);
        // The test strings are all valid amounts, so the parse result is dereferenced without a
        // check.
        const Money m = *Money::parse(left);
        const Outcome o = handover::hand(*app.ctx, s, m, QStringLiteral("pw"), yes);
        QCOMPARE(o.ok, ok);
        if (ok) {
            // On success jb_sjje is the balance minus what is left. For "part" that is 106.50 −
            // 50.50 = 56.00, written as 5600 fen.
            QCOMPARE(app.db().scalar(QStringLiteral("select jb_sjje from ygjbxx")).toLongLong(),
                     (yuan("106.5") - m).fen());
        } else {
            QCOMPARE(o.message, QStringLiteral("下放金额应该大于等于零并且小于等于当班结余的金额!"));
            // The refusal names the input field to focus, so the caller can return to it.
            QCOMPARE(o.focus, QStringLiteral("fedtXFJE"));
            QCOMPARE(count(app, "select count(*) from ygjbxx"), 0);
        }
    }

    void refusalsWriteNothing_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("message");
        // Any password other than "pw", including an empty one, is refused with the same message.
        QTest::newRow("wrong password") << "nope" << true << "营业员密码验证错误，请重新输入!";
        QTest::newRow("empty password") << "" << true << "营业员密码验证错误，请重新输入!";
        // Answering no to the confirmation refuses with an empty message and writes nothing.
        QTest::newRow("answered no") << "pw" << false << "";
    }
    void refusalsWriteNothing() {
        QFETCH(QString, password);
        QFETCH(bool, answer);
        QFETCH(QString, message);
        TestApp app(kAt);
        day(app);
        const handover::Sheet s = handover::open(*app.ctx);
        // The callback returns the row's answer, so the confirmation is refused or accepted as the
        // row says.
        const Outcome o = handover::hand(*app.ctx, s, Money(), password, [&](const QString &) { return answer; });
        QVERIFY(!o.ok);
        QCOMPARE(o.message, message);
        QCOMPARE(count(app, "select count(*) from ygjbxx"), 0);
        // P1 staying unmarked shows that no bill was marked before the refusal.
        QCOMPARE(handedOver(app, QStringLiteral("P1")), 0);
    }

    // The record cannot be written: the marks are rolled back with it.
    void failedWriteRollsBack() {
        TestApp app(kAt);
        day(app);
        // Inserts into ygjbxx now fail with "disk full". The failure happens after the bills could
        // already be marked in the same transaction.
        app.refuseWrites(QStringLiteral("ygjbxx"), QStringLiteral("insert"), QStringLiteral("disk full"));
        const handover::Sheet s = handover::open(*app.ctx);
        const Outcome o = handover::hand(*app.ctx, s, Money(), QStringLiteral("pw"), yes);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("交班失败!"));
        // Both P1 and T1 are back to 0, so the marking and the record are one unit that fails
        // together.
        QCOMPARE(handedOver(app, QStringLiteral("P1")), 0);
        QCOMPARE(handedOver(app, QStringLiteral("T1")), 0);
        // After the rollback no transaction stays open on the connection.
        QVERIFY(!app.db().inTransaction());
    }

    // A file of the fifth version took only the handover day's bills: bills a later day's handover
    // of their operator passed over are closed by the upgrade, so the first handover after it
    // does not count them again; the last night's bills and those of an operator who never
    // handed over stay for the next handover. The index of the open bills is made.
    void upgradeClosesBillsPassedOver() {
        // Builds day()'s bills, then turns the file back into version 5 and reopens it to run the
        // upgrade.
        TestApp app(kAt);
        day(app);
        Database &db = app.db();
        // Two handovers of qt001, one of them written as QT001, on 11-28 and 11-30. There is also
        // one of qt009, which matches none of the bills.
        db.exec(QStringLiteral("insert into ygjbxx(jbuserid,jbsj) values('qt001','2026-11-28 09:00:00'),"
                               "('QT001','2026-11-30 09:00:00'),('qt009','2026-11-30 17:00:00')"));
        // Settled 11-27, before both of qt001's later-day handovers, so the upgrade closes it.
        add(db, cashBill(QStringLiteral("O1"), QStringLiteral("2026-11-27 23:50:00"), "11")); // passed over twice
        // Settled 11-29, before the 11-30 handover recorded as QT001. Closing it shows the
        // operator match ignores case.
        add(db, cashBill(QStringLiteral("O2"), QStringLiteral("2026-11-29 23:59:59"), "12")); // passed over
        // Settled after the last handover of 11-30 09:00, so it stays open for the next handover.
        add(db, cashBill(QStringLiteral("O3"), QStringLiteral("2026-11-30 23:50:00"), "13")); // last night
        // qt002 has no handover record, so its old bill stays open.
        Bill other = cashBill(QStringLiteral("O4"), QStringLiteral("2026-11-01 10:00:00"), "14");
        other.op = QStringLiteral("qt002"); // never handed over
        add(db, other);
        // Flag 0 is not settled, so the upgrade leaves it alone whatever its date.
        Bill open = cashBill(QStringLiteral("O5"), QStringLiteral("2026-11-01 10:00:00"), "15");
        open.flag = 0;
        add(db, open);
        // Removes the index and sets the version back to 5, so reopening has to run the upgrade
        // from version 5.
        db.execScript(QStringLiteral("drop index ix_ConsumeMaster_Shift; update schema_version set version=5;"));
        // Closing and reopening the data module brings the file to the current version.
        datamodule::close(*app.ctx);
        datamodule::open(*app.ctx);
        // The reopened file is at the current version and has the index again.
        QCOMPARE(schema::version(app.db()), schema::kCurrentVersion);
        QVERIFY(app.db()
                    .indexes(QStringLiteral("ConsumeMaster"))
                    .contains(QStringLiteral("ix_ConsumeMaster_Shift"), Qt::CaseInsensitive));
        const QStringList closed{QStringLiteral("O1"), QStringLiteral("O2")};
        // Only O1 and O2 are marked. O3, O4, O5 and today's P1 keep JJBBZ 0.
        for (const char *sn : {"O1", "O2", "O3", "O4", "O5", "P1"})
            QCOMPARE(handedOver(app, QString::fromLatin1(sn)), closed.contains(QString::fromLatin1(sn)) ? 1 : 0);
        // 96.50 from day() plus O3's 13.00 = 109.50. O4 belongs to qt002 and O5 is open, so
        // neither counts.
        QCOMPARE(handover::open(*app.ctx).totals.cash, yuan("109.5")); // 96.50 of today and O3
    }
};

// Runs the tests with a Qt application object but no GUI.
QTEST_GUILESS_MAIN(TestHandover)
#include "tst_handover.moc"
