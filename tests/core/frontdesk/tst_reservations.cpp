/*
 * Tests the reservation workflow on hand cards: daily numbering, the order of input checks, making
 * and changing a reservation, reading a card's reservation, the overdue watch, a guest's arrival
 * turning the reservation into a bill, per-action rights, cancelling, rollback on a failed write,
 * and the countdown text. Each slot builds a fresh TestApp, usually calls centre and logs in, then
 * drives reservations:: and handcards:: directly. Results are checked as pipe-joined text from
 * ydxxb and SPXX. An everything() snapshot taken before a refused action must match the one taken
 * after, which shows that nothing was written.
 */
#include "frontdeskfixture.h"

#include "frontdesk/handcards.h"
#include "frontdesk/reservations.h"

#include <QTest>

using namespace fixture;

namespace {

// A Confirm that answers yes to every question, for calls whose prompt is not what the test
// checks.
const Confirm yes = [](const QString &) { return true; };

// The clock stands at 2026-12-01 10:00:00.
const QDate kToday(2026, 12, 1);

// A new reservation on a card the board has claimed, for 10:30 with 15 minutes' grace.
reservations::Request request(const QString &card) {
    // Number, grace and cardHolds keep Request's defaults. An empty number makes reserve create a
    // new reservation, and the stored yqsj of 15 comes from the default grace. The spaces around
    // name and note let the tests show that both are stored trimmed.
    reservations::Request r;
    r.card = card;
    // The card state the window read. The change tests pass Reserved plus the held number instead,
    // and a mismatch after the watch clears a reservation is answered with kChanged.
    r.cardState = handcards::Opened;
    r.name = QStringLiteral("  王先生 ");
    r.guests = 3;
    r.date = kToday;
    r.time = QTime(10, 30);
    r.phone = QStringLiteral("010-1234");
    r.mobile = QStringLiteral("13800000000");
    r.note = QStringLiteral(" 靠窗 ");
    return r;
}

// A01 claimed and reserved; returns the number.
QString reserved(TestApp &app, const QString &card = QStringLiteral("A01")) {
    // qFatal, not QVERIFY, because QVERIFY returns void and cannot be used in a helper that
    // returns QString. A failed setup therefore stops the whole run rather than one slot.
    if (!handcards::claimForOpening(app.db(), card).ok)
        qFatal("claim failed");
    // On success o.value carries the reservation number, which callers then pass as
    // Request::number or to cancel and arrive.
    const Outcome o = reservations::reserve(*app.ctx, request(card));
    if (!o.ok)
        qFatal("reserve failed: %s", qPrintable(o.message));
    return o.value;
}

// The reservation row as text in fixed column order. Section 4 is ydzt and section 8 is czyid2,
// which later checks pick out with section(). A missing row gives an empty string because
// rows.value(0) is empty.
QString row(Database &db, const QString &ydbh) {
    const RowSet r = db.query(QStringLiteral("select ydr,ydrq,ydsj,yqsj,ydzt,fjbh,spbh,czyid,czyid2,lxdh,lxsj,ydsm "
                                             "from ydxxb where ydbh=:n"),
                              {{QStringLiteral(":n"), ydbh}});
    QStringList out;
    for (const auto &v : r.rows.value(0))
        out << v.toString();
    return out.join(QLatin1Char('|'));
}

// The card row as SP_State|SP_RCSL|BZ|KHConsumeSN. For example, "3|3|靠窗|n" is state 3 with three
// guests, the note, and reservation n held.
QString card(Database &db, const QString &no) {
    const RowSet r = db.query(QStringLiteral("select SP_State,SP_RCSL,BZ,KHConsumeSN from SPXX where SP_No=:n"),
                              {{QStringLiteral(":n"), no}});
    QStringList out;
    for (const auto &v : r.rows.value(0))
        out << v.toString();
    return out.join(QLatin1Char('|'));
}

// Snapshot of reservations, cards and bill headers, each in a fixed order. Equal snapshots before
// and after a call mean the call changed none of these tables.
QString everything(Database &db) {
    QString s;
    for (const char *sql : {"select ydbh,ydr,ydrq,ydsj,ydzt,czyid2 from ydxxb order by ID",
                            "select SP_No,SP_State,SP_RCSL,BZ,KHConsumeSN from SPXX order by SP_No",
                            "select KHConsumeSN,XFSPH from ConsumeMaster order by KHConsumeSN"}) {
        for (const auto &r : db.query(QString::fromUtf8(sql)).rows)
            for (const auto &v : r)
                s += v.toString() + QLatin1Char('|');
        s += QLatin1Char('\n');
    }
    return s;
}

} // namespace

class TestReservations : public QObject {
    Q_OBJECT
private slots:
    // Numbers are the date followed by a three-digit counter, and only the current day's numbers
    // are counted.
    void numbersCountPerDayUpTo999() {
        TestApp app;
        Database &db = app.db();
        // With an empty table the first number of the day ends in 001.
        QCOMPARE(*reservations::nextNumber(db, kToday), QStringLiteral("20261201001"));
        // Numbers of other days and the short '2026120' do not match today's prefix, so only
        // 20261201001 counts and the next is 002.
        exec(db, "insert into ydxxb(ydbh) values('20261201001'),('20261130999'),('20261202005'),('2026120')");
        QCOMPARE(*reservations::nextNumber(db, kToday), QStringLiteral("20261201002"));
        // The next number is the highest plus one, not the count plus one: after 998 is inserted,
        // 999 follows even though 002 to 997 are unused.
        exec(db, "insert into ydxxb(ydbh) values('20261201998')");
        QCOMPARE(*reservations::nextNumber(db, kToday), QStringLiteral("20261201999"));
        // 20261130999 already exists, so that day has no number left and the optional is empty.
        QVERIFY(!reservations::nextNumber(db, QDate(2026, 11, 30)));
        exec(db, "insert into ydxxb(ydbh) values('20261201999')");
        // Once today's 999 exists, today is exhausted in the same way.
        QVERIFY(!reservations::nextNumber(db, kToday));

        // The thousandth reservation of the day is refused and nothing changes.
        centre(app);
        app.loginAs(QStringLiteral("admin"));
        QVERIFY(handcards::claimForOpening(db, QStringLiteral("A01")).ok);
        // Taken after the claim, so the comparison covers only what reserve itself might write.
        const QString before = everything(db);
        const Outcome o = reservations::reserve(*app.ctx, request(QStringLiteral("A01")));
        QCOMPARE(o.message, QStringLiteral("今日预订单号已用完(999个)，无法再预订!"));
        QCOMPARE(everything(db), before);
    }

    // Each row breaks one field of an otherwise valid request. The message and the focused widget
    // show which check fired first; an empty message means the request is accepted.
    void checksInOrder_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QString>("focus");
        QTest::newRow("no card") << "card"
                                 << "请先选择一个手牌!"
                                 << "";
        QTest::newRow("no name") << "name"
                                 << "请输入预订人!"
                                 << "fedtYDR";
        QTest::newRow("no guests") << "guests"
                                   << "预订人数不正确!"
                                   << "fedtGKRS";
        // A numeric change is an offset in seconds from the clock's 10:00:00. Times up to 299
        // seconds ahead are refused, and 303 seconds is the first accepted case shown.
        QTest::newRow("a minute ago") << "-60"
                                      << "预订时间应大于目前时间!"
                                      << "dpRQ";
        QTest::newRow("now") << "0"
                             << "预订时间至少在5分钟以后!"
                             << "dpSJ";
        QTest::newRow("in 3 minutes") << "180"
                                      << "预订时间至少在5分钟以后!"
                                      << "dpSJ";
        QTest::newRow("in 4:59") << "299"
                                 << "预订时间至少在5分钟以后!"
                                 << "dpSJ";
        QTest::newRow("in 5:03") << "303" << QString() << "";
        // The text after "grace " is the grace in minutes. A grace of zero is still accepted.
        QTest::newRow("negative grace") << "grace -1"
                                        << "延期时间必须大于等于零!"
                                        << "fedtYQSJ";
        QTest::newRow("no grace") << "grace 0" << QString() << "";
    }
    void checksInOrder() {
        QFETCH(QString, change);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestApp app;
        centre(app);
        app.loginAs(QStringLiteral("admin"));
        QVERIFY(handcards::claimForOpening(app.db(), QStringLiteral("A01")).ok);
        reservations::Request r = request(QStringLiteral("A01"));
        bool secs = false;
        // toInt succeeds only for the numeric rows, so secs chooses the time-shift branch; the
        // text rows name the field to break.
        const int offset = change.toInt(&secs);
        if (secs) {
            const QDateTime at = app.clock.now().addSecs(offset);
            r.date = at.date();
            r.time = at.time();
        } else if (change == QStringLiteral("card")) {
            // A card number of one space is refused like no card at all, so the card is checked
            // after trimming.
            r.card = QStringLiteral(" ");
        } else if (change == QStringLiteral("name")) {
            r.name = QStringLiteral("   ");
        } else if (change == QStringLiteral("guests")) {
            r.guests = 0;
        } else {
            // "grace " is six characters, so mid(6) leaves the number, such as "-1".
            r.grace = change.mid(6).toInt();
        }
        const QString before = everything(app.db());
        const Outcome o = reservations::reserve(*app.ctx, r);
        QCOMPARE(o.message, message);
        // ok holds exactly when no message is expected, so a refusal with an empty message would
        // also fail here.
        QCOMPARE(o.ok, message.isEmpty());
        QCOMPARE(o.focus, focus);
        // Only refusals are compared to the snapshot; an accepted reservation is expected to
        // write.
        if (!o.ok)
            QCOMPARE(everything(app.db()), before);
    }

    void reservationMadeChangedAndShown() {
        TestApp app;
        centre(app);
        app.loginAs(QStringLiteral("admin"));
        const QString n = reserved(app);
        // The first reservation of the day takes counter 001.
        QCOMPARE(n, QStringLiteral("20261201001"));
        // Name and note are stored trimmed, state 0, operator admin, second operator empty, grace
        // 15.
        QCOMPARE(row(app.db(), n),
                 QStringLiteral("王先生|2026-12-01|10:30:00|15|0|101|A01|admin||010-1234|13800000000|靠窗"));
        // Reserving sets the card to state 3 with the guest count and note and makes it hold the
        // reservation number.
        QCOMPARE(card(app.db(), QStringLiteral("A01")), QStringLiteral("3|3|靠窗|") + n);

        auto shown = reservations::open(app.db(), QStringLiteral("A01"));
        QVERIFY(shown.outcome.ok && !shown.missing && shown.reservation);
        QCOMPARE(shown.reservation->name, QStringLiteral("王先生"));
        QCOMPARE(shown.reservation->time, QStringLiteral("10:30:00"));
        QCOMPARE(shown.card.guests, 3);

        // A kept reservation changed: same number, booked again.
        exec(app.db(), "update ydxxb set ydzt=2");
        // A change passes the existing number, state Reserved and the held number. The row had
        // been set to ydzt 2 and is accepted and reset to 0.
        reservations::Request r = request(QStringLiteral("A01"));
        r.number = n;
        r.cardState = handcards::Reserved;
        r.cardHolds = n;
        r.name = QStringLiteral("李女士");
        r.guests = 2;
        r.time = QTime(11, 0);
        const Outcome o = reservations::reserve(*app.ctx, r);
        QVERIFY(o.ok);
        QCOMPARE(o.value, n);
        QCOMPARE(row(app.db(), n),
                 QStringLiteral("李女士|2026-12-01|11:00:00|15|0|101|A01|admin||010-1234|13800000000|靠窗"));
        QCOMPARE(card(app.db(), QStringLiteral("A01")), QStringLiteral("3|2|靠窗|") + n);
        // A change rewrites the same row; no second reservation appears.
        QCOMPARE(intOf(app.db(), "select count(*) from ydxxb"), 1);
    }

    void openFindsOrMissesTheReservation() {
        TestApp app;
        centre(app);
        // B02 is reserved but holds no number, B03 holds 20261130001 with no ydxxb row, and C01 is
        // in room 999.
        addCard(app.db(), QStringLiteral("B02"), QStringLiteral("102"), 3, QString());
        addCard(app.db(), QStringLiteral("B03"), QStringLiteral("102"), 3, QStringLiteral("20261130001"));
        addCard(app.db(), QStringLiteral("C01"), QStringLiteral("999"));
        // An unknown card and C01 both get the same not-found message.
        QCOMPARE(reservations::open(app.db(), QStringLiteral("Z9")).outcome.message,
                 QStringLiteral("没有查到该手牌的相关信息!"));
        QCOMPARE(reservations::open(app.db(), QStringLiteral("C01")).outcome.message,
                 QStringLiteral("没有查到该手牌的相关信息!"));
        // A free card opens without a reservation but with its card details, including the room
        // name.
        const auto free = reservations::open(app.db(), QStringLiteral("A01"));
        QVERIFY(free.outcome.ok && !free.missing && !free.reservation);
        QCOMPARE(free.card.roomName, QStringLiteral("贵宾厅"));
        // Reserved cards whose reservation row cannot be found open as missing rather than
        // failing.
        for (const char *c : {"B02", "B03"}) {
            const auto o = reservations::open(app.db(), QString::fromLatin1(c));
            QVERIFY(o.outcome.ok);
            QVERIFY(o.missing);
            QVERIFY(!o.reservation);
        }
        // A new reservation on the card whose reservation is missing replaces it.
        app.loginAs(QStringLiteral("admin"));
        reservations::Request r = request(QStringLiteral("B03"));
        r.cardState = handcards::Reserved;
        r.cardHolds = QStringLiteral("20261130001");
        // Reserving on B03 drops the number it held and takes today's first number.
        QVERIFY(reservations::reserve(*app.ctx, r).ok);
        QCOMPARE(card(app.db(), QStringLiteral("B03")), QStringLiteral("3|3|靠窗|20261201001"));
        // Closing without reserving frees it, only while it is as the window read it.
        reservations::release(app.db(), QStringLiteral("B02"), handcards::Reserved, QStringLiteral("x"));
        // The held value passed, "x", differs from B02's empty one, so release leaves the card
        // reserved.
        QCOMPARE(cardState(app.db(), QStringLiteral("B02")), 3);
        reservations::release(app.db(), QStringLiteral("B02"), handcards::Reserved, QString());
        // With the held value matching what the card stores, release frees the card to state 0.
        QCOMPARE(cardState(app.db(), QStringLiteral("B02")), 0);
    }

    // Past its grace period the board's watch offers it; cleared, it can no longer be changed,
    // cancelled or taken up; kept, it stays and can.
    void pastGracePeriod() {
        TestApp app;
        centre(app);
        app.loginAs(QStringLiteral("admin"));
        const QString n = reserved(app);
        // Reserved for 10:30 with 15 minutes' grace, the reservation is not yet overdue at exactly
        // 10:45:00.
        app.clock.set(QDateTime(kToday, QTime(10, 45, 0)));
        QVERIFY(handcards::overdueReservations(app.db(), app.clock.now()).isEmpty());
        // One second past the grace end the watch lists it.
        app.clock.set(QDateTime(kToday, QTime(10, 45, 1)));
        const auto overdue = handcards::overdueReservations(app.db(), app.clock.now());
        QCOMPARE(overdue.size(), 1);
        QCOMPARE(overdue.first().ydbh, n);

        // Keeping it takes it off the watch list, while cancel still works on it.
        handcards::keepReservation(app.db(), overdue.first());
        QVERIFY(handcards::overdueReservations(app.db(), app.clock.now()).isEmpty());
        QVERIFY(reservations::cancel(*app.ctx, QStringLiteral("A01"), n, yes).ok);
        // Cancelling sets ydzt to 1.
        QCOMPARE(row(app.db(), n).section(QLatin1Char('|'), 4, 4), QStringLiteral("1"));
        // The card goes back to state 0 with one guest and no held number; the note stays.
        QCOMPARE(card(app.db(), QStringLiteral("A01")), QStringLiteral("0|1|靠窗|"));

        // Another one, cleared by the watch while its window was open.
        app.clock.set(QDateTime(kToday, QTime(10, 0)));
        // The clock is set back so that 10:30 is again at least five minutes ahead when A02 is
        // reserved.
        const QString n2 = reserved(app, QStringLiteral("A02"));
        app.clock.set(QDateTime(kToday, QTime(11, 0)));
        const auto again = handcards::overdueReservations(app.db(), app.clock.now());
        // A01 was cancelled, so only A02 is overdue at 11:00.
        QCOMPARE(again.size(), 1);
        QVERIFY(handcards::clearReservation(app.db(), again.first()));
        const QString before = everything(app.db());
        reservations::Request r = request(QStringLiteral("A02"));
        r.number = n2;
        r.cardState = handcards::Reserved;
        r.cardHolds = n2;
        r.time = QTime(12, 0);
        // Once the watch has cleared it, change, cancel and arrival all get kChanged.
        QCOMPARE(reservations::reserve(*app.ctx, r).message, reservations::kChanged);
        QCOMPARE(reservations::cancel(*app.ctx, QStringLiteral("A02"), n2, yes).message, reservations::kChanged);
        QCOMPARE(reservations::arrive(*app.ctx, QStringLiteral("A02"), n2).message, reservations::kChanged);
        // None of the three refused calls wrote anything.
        QCOMPARE(everything(app.db()), before);
    }

    void guestArrivesAndTheBillIsOpened() {
        TestApp app;
        centre(app);
        app.loginAs(QStringLiteral("admin"));
        const QString n = reserved(app);
        const Outcome o = reservations::arrive(*app.ctx, QStringLiteral("A01"), n);
        QVERIFY2(o.ok, qPrintable(o.message));
        // Arrival returns the new bill number: the date followed by a four-digit counter.
        QCOMPARE(o.value, QStringLiteral("202612010001"));
        // The reservation is marked 4 and the arriving operator is recorded in czyid2.
        QCOMPARE(row(app.db(), n).section(QLatin1Char('|'), 4, 4), QStringLiteral("4"));
        QCOMPARE(row(app.db(), n).section(QLatin1Char('|'), 8, 8), QStringLiteral("admin"));
        // The card moves to state 2 with one guest and no note, and holds the bill number instead
        // of the reservation.
        QCOMPARE(card(app.db(), QStringLiteral("A01")), QStringLiteral("2|1||202612010001"));
        // Exactly one unsettled bill (JZBZ=0) is open on A01.
        QCOMPARE(intOf(app.db(), "select count(*) from ConsumeMaster where XFSPH='A01' and JZBZ=0"), 1);
        // Taken up once only.
        QCOMPARE(reservations::arrive(*app.ctx, QStringLiteral("A01"), n).message, reservations::kChanged);
    }

    // Each action by its own right, checked before anything is asked or written: reserving,
    // changing and cancelling need 1004, turning the reservation into a bill 1001.
    void eachActionNeedsItsOwnRight_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QString>("refusal"); // empty: allowed
        const QString noReserving = QStringLiteral("您没有客户预定的权限!");
        const QString noOpening = QStringLiteral("您没有开单的权限!");
        // Right 1001 alone does not allow reserving, changing or cancelling.
        QTest::newRow("reserve, 1001 only") << "reserve" << QList<int>{1001} << noReserving;
        QTest::newRow("change, 1001 only") << "change" << QList<int>{1001} << noReserving;
        QTest::newRow("cancel, 1001 only") << "cancel" << QList<int>{1001} << noReserving;
        // Right 1004 alone, or no right at all, does not allow arrival.
        QTest::newRow("arrive, 1004 only") << "arrive" << QList<int>{1004} << noOpening;
        QTest::newRow("arrive, none") << "arrive" << QList<int>{} << noOpening;
        // The matching right alone is enough for each action.
        QTest::newRow("reserve, 1004 only") << "reserve" << QList<int>{1004} << QString();
        QTest::newRow("change, 1004 only") << "change" << QList<int>{1004} << QString();
        QTest::newRow("cancel, 1004 only") << "cancel" << QList<int>{1004} << QString();
        QTest::newRow("arrive, 1001 only") << "arrive" << QList<int>{1001} << QString();
    }
    void eachActionNeedsItsOwnRight() {
        QFETCH(QString, action);
        QFETCH(QList<int>, codes);
        QFETCH(QString, refusal);
        TestApp app;
        centre(app);
        app.loginAs(QStringLiteral("admin"));
        // Admin makes the A02 reservation before the operator logs in, so the setup does not
        // depend on the rights under test. A01 is claimed for the reserve row.
        const QString n = reserved(app, QStringLiteral("A02")); // A02 reserved, A01 free
        QVERIFY(handcards::claimForOpening(app.db(), QStringLiteral("A01")).ok);
        app.addOperator(QStringLiteral("op"), QStringLiteral("pw"), codes);
        app.loginAs(QStringLiteral("op"));
        const QString before = everything(app.db());
        QStringList asked;
        // Records every question asked; a refused action must ask none, because rights are checked
        // first.
        const Confirm ask = [&](const QString &q) {
            asked << q;
            return true;
        };
        Outcome o;
        if (action == QLatin1String("reserve")) {
            o = reservations::reserve(*app.ctx, request(QStringLiteral("A01")));
        } else if (action == QLatin1String("change")) {
            reservations::Request r = request(QStringLiteral("A02"));
            r.cardState = handcards::Reserved;
            r.cardHolds = n;
            r.number = n;
            r.name = QStringLiteral("李女士");
            o = reservations::reserve(*app.ctx, r);
        } else if (action == QLatin1String("cancel")) {
            o = reservations::cancel(*app.ctx, QStringLiteral("A02"), n, ask);
        } else {
            o = reservations::arrive(*app.ctx, QStringLiteral("A02"), n);
        }
        if (refusal.isEmpty()) {
            QVERIFY2(o.ok, qPrintable(o.message));
            // An allowed action must change at least one of the snapshot tables.
            QVERIFY(everything(app.db()) != before);
        } else {
            QVERIFY(!o.ok);
            QCOMPARE(o.message, refusal);
            QVERIFY(asked.isEmpty());
            QCOMPARE(everything(app.db()), before);
        }
    }

    void cancelAsksAndFreesTheCard() {
        TestApp app;
        centre(app);
        app.loginAs(QStringLiteral("admin"));
        // With no reservation number the cancel is refused before anything is asked.
        QCOMPARE(reservations::cancel(*app.ctx, QStringLiteral("A01"), QString(), yes).message,
                 QStringLiteral("还未预订，或预订已经取消!"));
        // With no card the card message comes back even though a number is given.
        QCOMPARE(reservations::cancel(*app.ctx, QString(), QStringLiteral("1"), yes).message,
                 QStringLiteral("请先选择一个手牌!"));
        const QString n = reserved(app);
        const QString before = everything(app.db());
        QStringList asked;
        const Outcome declined = reservations::cancel(*app.ctx, QStringLiteral("A01"), n, [&](const QString &q) {
            asked << q;
            return false;
        });
        // Declining the question is a failure with an empty message, so the window shows nothing.
        QVERIFY(!declined.ok && declined.message.isEmpty());
        // Exactly one question is asked.
        QCOMPARE(asked, QStringList{QStringLiteral("确定要取消预订吗?")});
        QCOMPARE(everything(app.db()), before);
        // Accepting cancels the reservation: ydzt becomes 1 and the cancelling operator goes to
        // czyid2.
        QVERIFY(reservations::cancel(*app.ctx, QStringLiteral("A01"), n, yes).ok);
        QCOMPARE(row(app.db(), n).section(QLatin1Char('|'), 4, 4), QStringLiteral("1"));
        QCOMPARE(row(app.db(), n).section(QLatin1Char('|'), 8, 8), QStringLiteral("admin"));
    }

    // A failed write leaves the reservation row and the card exactly as they were: a claimed card
    // stays claimed (closing the window frees it again), a reserved card stays reserved.
    void failureKeepsThePreviousState_data() {
        // Each row names the table and SQL operation that refuseWrites makes fail. Change chooses
        // between a new reservation and a change.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("change");
        QTest::newRow("new, card write") << "SPXX"
                                         << "update" << false;
        QTest::newRow("new, reservation row") << "ydxxb"
                                              << "insert" << false;
        QTest::newRow("change, card write") << "SPXX"
                                            << "update" << true;
        QTest::newRow("change, reservation row") << "ydxxb"
                                                 << "update" << true;
    }
    void failureKeepsThePreviousState() {
        QFETCH(QString, table);
        QFETCH(QString, operation);
        QFETCH(bool, change);
        TestApp app;
        centre(app);
        app.loginAs(QStringLiteral("admin"));
        reservations::Request r = request(QStringLiteral("A01"));
        // The change case reserves first, so the card is in state 3 holding the number before the
        // failing write.
        if (change) {
            r.number = reserved(app);
            r.cardState = handcards::Reserved;
            r.cardHolds = r.number;
            r.time = QTime(12, 0);
        } else {
            QVERIFY(handcards::claimForOpening(app.db(), QStringLiteral("A01")).ok);
        }
        const QString before = everything(app.db());
        // Writes of this kind on this table now fail with the given text.
        app.refuseWrites(table, operation, QStringLiteral("disk on fire"), QStringLiteral("after"));
        const Outcome o = reservations::reserve(*app.ctx, r);
        // The caller sees a generic message with the error icon, not the database's text.
        QCOMPARE(o.message, QStringLiteral("预订失败!"));
        QCOMPARE(o.icon, Prompts::Icon::Error);
        QCOMPARE(everything(app.db()), before);
        // A new reservation leaves the card claimed (2); a change leaves it reserved (3).
        QCOMPARE(cardState(app.db(), QStringLiteral("A01")), change ? 3 : 2);
    }

    void countdown_data() {
        // Minutes to the reserved time are cut down: 59 seconds shows 0 minutes.
        QTest::addColumn<int>("secondsToGo"); // negative: past the reserved time
        QTest::addColumn<int>("grace");
        QTest::addColumn<QString>("text");
        QTest::newRow("an hour ahead") << 3600 << 15 << " 预订剩余时间:60分钟。延期时间剩余：15分钟";
        QTest::newRow("59 seconds ahead") << 59 << 15 << " 预订剩余时间:0分钟。延期时间剩余：15分钟";
        QTest::newRow("at the time") << 0 << 15 << " 预订剩余时间:已过期。延期时间剩余：15分钟";
        // Grace left is rounded up: 899 seconds past a 15-minute grace leaves one second, shown as
        // 1 minute. At 900 seconds past it shows 0.
        QTest::newRow("14:59 past") << -899 << 15 << " 预订剩余时间:已过期。延期时间剩余：1分钟";
        QTest::newRow("15 minutes past") << -900 << 15 << " 预订剩余时间:已过期。延期时间剩余：0分钟";
        QTest::newRow("an hour past") << -3600 << 15 << " 预订剩余时间:已过期。延期时间剩余：0分钟";
        // With no grace, one second past gives an expired time and 0 minutes of grace.
        QTest::newRow("no grace, a second past") << -1 << 0 << " 预订剩余时间:已过期。延期时间剩余：0分钟";
    }
    void countdown() {
        QFETCH(int, secondsToGo);
        QFETCH(int, grace);
        QFETCH(QString, text);
        const QDateTime now(kToday, QTime(10, 0));
        // The reserved time is built from now plus the offset, so only the difference matters to
        // the text.
        QCOMPARE(reservations::countdown(now.addSecs(secondsToGo), grace, now), text);
    }
};

// Runs the slots under a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(TestReservations)
#include "tst_reservations.moc"
