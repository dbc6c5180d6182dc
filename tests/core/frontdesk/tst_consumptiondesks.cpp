// Consumption entry at two desks on one database: two connections in this program, and two
// programs (this test started again as the other desk).

#include "frontdeskfixture.h"

#include "app/datamodule.h"
#include "frontdesk/billing.h"
#include "frontdesk/consumption.h"
#include "frontdesk/draftlease.h"
#include "frontdesk/handcards.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

using namespace fixture;

namespace {

// Text that placeOrder is expected to return when the bill was settled while the order waited; the
// test compares it verbatim, so it must match the consumption module's message exactly.
const QString kSettled = QStringLiteral("该账单已结账，不能再修改!");
// Text expected from every change refused on a line that another desk's window still holds:
// setQuantity, toggleGift, deleteLine and changeAttendant.
const QString kOtherDesk = QStringLiteral("该项目正在其他前台录入，不能修改!");

// Another workstation: its own connection to the same database and its own context.
struct Desk {
    // Declared before ctx, so it is constructed before and destroyed after the context it is
    // handed to.
    RecordingPrompts prompts;
    std::unique_ptr<AppContext> ctx;
    explicit Desk(TestApp &app) {
        // Same directory and clock as the test app, so both desks work on the same files and see
        // the same time.
        ctx = std::make_unique<AppContext>(app.dir.path(), app.clock, prompts);
        // A connection of its own, so this desk's transactions and locks stay apart from the
        // test's desk on app.db().
        ctx->db = app.connectAgain();
        ctx->operatorId = QStringLiteral("admin");
        // Both desks then act under the same settings.
        ctx->settings = app.ctx->settings;
    }
};

// Stops the whole run with qFatal on failure, because no later step means anything without an open
// bill; the returned value is the bill number that the tests match against KHConsumeSN.
QString openBillOn(TestApp &app, const QString &card) {
    const Outcome o = billing::openBill(*app.ctx, {card, 1, {}, handcards::Free});
    if (!o.ok)
        qFatal("open failed: %s", qPrintable(o.message));
    return o.value;
}

// The returned header carries the window's draft id, which later addLine, placeOrder and close
// calls need; a failed open stops the run.
consumption::Header window(AppContext &ctx, const QString &card) {
    const auto opened = consumption::open(ctx, card);
    if (!opened.outcome.ok)
        qFatal("consumption failed: %s", qPrintable(opened.outcome.message));
    return opened.header;
}

// Tests call this right after addLine to learn the new line's ID, which holds only while no other
// connection inserts a line in between.
qint64 lastLine(Database &db) {
    return intOf(db, "select max(ID) from ConsumeDetail");
}

// Reads the gzcs counter of attendant fwbh; the tests expect it to rise when an order with that
// attendant is placed and to stay 0 when the order is refused.
qint64 busy(Database &db, const char *fwbh) {
    return db
        .scalar(QStringLiteral("select gzcs from fwyxx where fwbh=:f"),
                {{QStringLiteral(":f"), QString::fromUtf8(fwbh)}})
        .toLongLong();
}

// Until the connection waits for a lock another one holds: on the server its backend shows a lock
// not granted; in the file the busy wait shows nothing, so a moment has to do.
void waitUntilWaiting(Database &watcher, qint64 pid) {
    // The file database has no lock view to poll, so a fixed 400 ms pause has to stand in for "the
    // other thread is now blocked".
    if (!TestApp::onServer()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return;
    }
    // At most 1000 polls of 5 ms, about 5 s; on timeout it returns anyway and the caller's done
    // check decides.
    for (int i = 0; i < 1000; ++i) {
        if (watcher
                .scalar(QStringLiteral("select count(*) from pg_locks where pid=:pid and not granted"),
                        {{QStringLiteral(":pid"), pid}})
                .toInt() > 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Gives 0 off the server, where waitUntilWaiting returns before it ever uses the pid.
qint64 backendPid(Database &db) {
    return TestApp::onServer() ? db.scalar(QStringLiteral("select pg_backend_pid()")).toLongLong() : 0;
}

// A program that ended lets its lock go; a server notices the closed connection a moment later.
bool waitUntilGone(Database &db, qint64 draft) {
    // At most 500 polls of 10 ms, about 5 s; returning false lets the caller's QVERIFY fail
    // instead of hanging.
    for (int i = 0; i < 500; ++i) {
        if (!DraftLease::held(db, draft))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The other desk's program: this test binary started again with TARVEL_DESK_MODE.
//   race: prints "ready", then COUNT rounds of open, add, place, close on CARD; prints "failures N"
//   hold: opens CARD, adds a line, prints "held DRAFT LINE" and waits for its input to end
int deskProgram() {
    // All four variables are set by startDesk in the parent test.
    const QString home = qEnvironmentVariable("TARVEL_DESK_HOME");
    const QString mode = qEnvironmentVariable("TARVEL_DESK_MODE");
    const QString card = qEnvironmentVariable("TARVEL_DESK_CARD");
    FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(10, 0, 0)));
    RecordingPrompts prompts;
    AppContext ctx(home, clock, prompts);
    // Opens its own connection the way a real desk would, separate from every connection in the
    // parent.
    ctx.db = datamodule::connectDatabase(ctx);
    ctx.operatorId = QStringLiteral("admin");
    // twoProgramsEnterAtOnce turns this off in the parent too, so both programs place orders under
    // the same settings.
    ctx.settings.stockKeeping = false;
    if (mode == QLatin1String("race")) {
        const int count = qEnvironmentVariableIntValue("TARVEL_DESK_COUNT");
        int failures = 0;
        // Handshake: the parent waits for this line before running its own rounds, so both loops
        // overlap.
        std::printf("ready\n");
        // stdout to a pipe is buffered; without the flush the parent's waitForReadyRead would time
        // out.
        std::fflush(stdout);
        for (int i = 0; i < count; ++i) {
            try {
                const auto opened = consumption::open(ctx, card);
                // The chain stops at the first failing step, so one failed round counts once.
                if (!opened.outcome.ok || !consumption::addLine(ctx, opened.header, 4, {}).ok ||
                    !consumption::placeOrder(ctx, opened.header).outcome.ok)
                    ++failures;
                // Runs even after a failed step, so the round's draft is let go before the next
                // open.
                consumption::close(ctx, opened.header);
            } catch (const DbError &e) {
                ++failures;
                std::fprintf(stderr, "%s\n", qPrintable(e.text()));
            }
        }
        // The parent compares this whole line with "failures 0".
        std::printf("failures %d\n", failures);
        return 0;
    }
    // Any mode other than race behaves as hold.
    const auto opened = consumption::open(ctx, card);
    if (!opened.outcome.ok || !consumption::addLine(ctx, opened.header, 4, {}).ok)
        return 1;
    // The parent splits this line on spaces and reads the draft id from token 1 and the line ID
    // from token 2.
    std::printf("held %lld %lld\n", static_cast<long long>(opened.header.draft),
                static_cast<long long>(lastLine(ctx.database())));
    std::fflush(stdout);
    std::string line;
    // Blocks until stdin closes or the process is killed, keeping the window and its draft open;
    // the parent never writes here and ends the program with kill.
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

// count is read only in race mode.
QProcess *startDesk(QObject *parent, TestApp &app, const QString &mode, const QString &card, int count = 0) {
    // Parented to the test object, which deletes the process along with itself.
    auto *p = new QProcess(parent);
    // Starts from the current environment so everything else the binary needs to run is kept.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARVEL_DESK_HOME"), app.dir.path());
    env.insert(QStringLiteral("TARVEL_DESK_MODE"), mode);
    env.insert(QStringLiteral("TARVEL_DESK_CARD"), card);
    env.insert(QStringLiteral("TARVEL_DESK_COUNT"), QString::number(count));
    p->setProcessEnvironment(env);
    // The same binary; main sees TARVEL_DESK_MODE and runs deskProgram instead of the tests.
    p->setProgram(QCoreApplication::applicationFilePath());
    // Starts asynchronously; callers wait for the first output line before going on.
    p->start();
    return p;
}

} // namespace

class TestConsumptionDesks : public QObject {
    Q_OBJECT
private slots:
    // The consumption window stays open while another desk settles the bill: its order waits for
    // that desk's commit and is then refused; no log row, no busy count, the line stays unplaced.
    void settledAtAnotherDeskWhileOrdering() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        Database &db = app.db();
        const QString bill = openBillOn(app, QStringLiteral("A01"));
        const auto h = window(*app.ctx, QStringLiteral("A01"));
        QVERIFY(consumption::addLine(*app.ctx, h, 1, QStringLiteral("07")).ok);
        Desk other(app);
        // The pid of the connection that placeOrder will use, so the watcher can see it waiting
        // for a lock.
        const qint64 me = backendPid(db);
        // A third connection used only to query pg_locks, since the test's own connection is the
        // one that will block.
        auto watcher = app.connectAgain();
        // Kept open until the commit below, so the row locks taken by the two updates block this
        // desk's placeOrder.
        auto settling = std::make_unique<Transaction>(other.ctx->database());
        other.ctx->database().exec(QStringLiteral("update ConsumeMaster set JZBZ=1 where KHConsumeSN=:b"),
                                   {{QStringLiteral(":b"), bill}});
        other.ctx->database().exec(QStringLiteral("update SPXX set SP_State=0,KHConsumeSN='' where SP_No='A01'"));
        std::atomic<bool> done{false};
        Outcome ordered;
        QString error;
        // placeOrder runs on a thread because it blocks on the other desk's locks, and the main
        // thread must stay free to commit.
        std::thread desk([&] {
            try {
                ordered = consumption::placeOrder(*app.ctx, h).outcome;
            } catch (const DbError &e) {
                error = e.text();
            }
            done = true;
        });
        waitUntilWaiting(*watcher, me);
        // Read before the commit: true proves the order blocked instead of running on the state
        // before settling.
        const bool waited = !done;
        // Releases the locks; placeOrder then reads the committed JZBZ=1 and refuses.
        settling->commit();
        desk.join();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(waited);
        QCOMPARE(ordered.message, kSettled);
        // A refused order leaves no trace: attendant count, operation log and placed flags all
        // stay 0.
        QCOMPARE(busy(db, "07"), 0);
        QCOMPARE(intOf(db, "select count(*) from OpLog where PurviewID=1002"), 0);
        QCOMPARE(intOf(db, "select count(*) from ConsumeDetail where XDFlg=1"), 0);
    }

    // Another desk's write transaction holds the bill: opening the window and adding a line wait
    // their turn and then go through, never failing at once as locked.
    void waitsForAnotherDesksWrite_data() {
        // Runs the test twice: once blocking open, once blocking addLine.
        QTest::addColumn<bool>("adding");
        QTest::newRow("opening the window") << false;
        QTest::newRow("adding a line") << true;
    }
    void waitsForAnotherDesksWrite() {
        QFETCH(bool, adding);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        Database &db = app.db();
        const QString bill = openBillOn(app, QStringLiteral("A01"));
        // Filled before the thread only when adding; in the opening row the thread fills it from
        // open.
        consumption::Header h;
        if (adding)
            h = window(*app.ctx, QStringLiteral("A01"));
        Desk other(app);
        const qint64 me = backendPid(db);
        auto watcher = app.connectAgain();
        auto writing = std::make_unique<Transaction>(other.ctx->database());
        // A no-op update that takes the bill row's write lock without changing any value.
        other.ctx->database().exec(QStringLiteral("update ConsumeMaster set ConsumeTime=ConsumeTime where "
                                                  "KHConsumeSN=:b"),
                                   {{QStringLiteral(":b"), bill}});
        std::atomic<bool> done{false};
        Outcome outcome;
        QString error;
        std::thread desk([&] {
            try {
                if (adding) {
                    outcome = consumption::addLine(*app.ctx, h, 3, {});
                } else {
                    const auto opened = consumption::open(*app.ctx, QStringLiteral("A01"));
                    outcome = opened.outcome;
                    h = opened.header;
                }
            } catch (const DbError &e) {
                error = e.text();
            }
            done = true;
        });
        waitUntilWaiting(*watcher, me);
        const bool waited = !done;
        writing->commit();
        desk.join();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(waited);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        // Adding leaves one unplaced line (XDFlg=0); opening alone adds none.
        QCOMPARE(intOf(db, "select count(*) from ConsumeDetail where XDFlg=0"), adding ? 1 : 0);
        QVERIFY(h.draft > 0);
        // Closes the window either path produced, letting its draft go.
        consumption::close(*app.ctx, h);
    }

    // Two desks enter lines of one bill at once: neither window discards, changes or places the
    // other's lines; each places and closes only its own. A desk whose program is gone leaves
    // lines the next window to open discards.
    void twoDesksOnOneBill() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        Database &db = app.db();
        const QString bill = openBillOn(app, QStringLiteral("A01"));
        const auto mine = window(*app.ctx, QStringLiteral("A01"));
        QVERIFY(consumption::addLine(*app.ctx, mine, 3, {}).ok);
        // Line IDs named after what the tests treat them as; they are used below to address single
        // lines.
        const qint64 cola = lastLine(db);
        QVERIFY(consumption::addLine(*app.ctx, mine, 1, QStringLiteral("07")).ok);
        const qint64 massage = lastLine(db);

        Desk other(app);
        AppContext &octx = *other.ctx;
        const auto theirs = window(octx, QStringLiteral("A01"));
        // Each window gets a draft of its own, and the draft decides which desk a line belongs to.
        QVERIFY(theirs.draft != mine.draft);
        // Read through the other desk's connection: both lines belong to the first draft, so each
        // is marked XDOther=1 and every edit rule is off.
        RowSet seen = consumption::lines(octx.database(), bill);
        QCOMPARE(seen.size(), 2);
        for (int i = 0; i < seen.size(); ++i) {
            QCOMPARE(seen.value(i, QStringLiteral("XDOther")).toInt(), 1);
            const auto rules = consumption::rulesFor(seen, i);
            QVERIFY(!rules.quantityEditable && !rules.canDelete && !rules.canChangeAttendant && !rules.canGift &&
                    !rules.canReturn);
        }
        QCOMPARE(consumption::setQuantity(octx, cola, 2).message, kOtherDesk);
        QCOMPARE(consumption::toggleGift(octx, cola).message, kOtherDesk);
        QCOMPARE(consumption::deleteLine(octx, theirs, cola).message, kOtherDesk);
        QCOMPARE(consumption::changeAttendant(octx, massage, QStringLiteral("08")).message, kOtherDesk);
        QVERIFY(consumption::addLine(octx, theirs, 2, QStringLiteral("08")).ok);
        const qint64 rub = lastLine(db);
        const auto order = consumption::placeOrder(octx, theirs);
        QVERIFY2(order.outcome.ok, qPrintable(order.outcome.message));
        // Only the line added under theirs is on the ticket; the other window's two unplaced lines
        // are left out.
        QCOMPARE(order.ticket.lines.size(), 1);
        QCOMPARE(order.ticket.lines.at(0).name, QStringLiteral("搓背"));
        QCOMPARE(intOf(db, "select XDFlg from ConsumeDetail where ID=:id", {{":id", rub}}), 1);
        QCOMPARE(busy(db, "08"), 3);
        QCOMPARE(busy(db, "07"), 0);
        QCOMPARE(intOf(db, "select itemSL from ItemDepot where itemid=3"), 4);
        QCOMPARE(intOf(db, "select count(*) from ConsumeDetail where XDFlg=0"), 2);
        // Closing with the bill still open leaves the card Consuming and does not discard the
        // other window's two unplaced lines.
        QCOMPARE(consumption::close(octx, theirs), int(handcards::Consuming));
        QCOMPARE(intOf(db, "select count(*) from ConsumeDetail where XDFlg=0"), 2);

        // This desk's own lines are its own to change and place.
        seen = consumption::lines(db, bill);
        // Row 0 is one of this desk's own lines; row 2 is the line the other desk already placed.
        QCOMPARE(seen.value(0, QStringLiteral("XDOther")).toInt(), 0);
        QVERIFY(consumption::rulesFor(seen, 0).canDelete);
        QVERIFY(!consumption::rulesFor(seen, 2).canDelete); // the other desk's, placed
        QVERIFY(consumption::setQuantity(*app.ctx, cola, 2).ok);
        QVERIFY(consumption::placeOrder(*app.ctx, mine).outcome.ok);
        QCOMPARE(busy(db, "07"), 1);
        // Worked number: the count for item 3 was 4 before this order, and placing the line set to
        // quantity 2 takes it to 4 − 2 = 2.
        QCOMPARE(intOf(db, "select itemSL from ItemDepot where itemid=3"), 2);
        // Three placed lines: the two from this window and the one from the other desk.
        QCOMPARE(intOf(db, "select count(*) from ConsumeDetail where XDFlg=1"), 3);
        consumption::close(*app.ctx, mine);

        // A third desk is entering a line when its program ends without closing the window.
        auto third = std::make_unique<Desk>(app);
        auto gone = std::make_unique<consumption::Header>(window(*third->ctx, QStringLiteral("A01")));
        QVERIFY(consumption::addLine(*third->ctx, *gone, 4, {}).ok);
        const qint64 draft = gone->draft;
        // Opened while the third desk's draft is still held, so its unplaced line must survive
        // this open and close.
        auto again = window(*app.ctx, QStringLiteral("A01"));
        QCOMPARE(intOf(db, "select count(*) from ConsumeDetail where XDFlg=0"), 1); // still being entered
        consumption::close(*app.ctx, again);
        QCOMPARE(intOf(db, "select count(*) from ConsumeDetail where XDFlg=0"), 1);
        // The header goes first, then the desk with its context and connection.
        gone.reset(); // the program ends: its lock goes with its file and its connection
        third.reset();
        // The next window can only discard the orphaned line once the lease is seen as gone.
        QVERIFY(waitUntilGone(db, draft));
        again = window(*app.ctx, QStringLiteral("A01"));
        QCOMPARE(intOf(db, "select count(*) from ConsumeDetail where XDFlg=0"), 0);
        // Only the three placed lines remain; the orphan was deleted, not merely flagged.
        QCOMPARE(intOf(db, "select count(*) from ConsumeDetail"), 3);
        QCOMPARE(intOf(db, "select count(*) from XFDraft where DraftID=:d", {{":d", draft}}), 0);
        QCOMPARE(consumption::close(*app.ctx, again), int(handcards::Consuming));
        // With every window closed, no draft rows are left.
        QCOMPARE(intOf(db, "select count(*) from XFDraft"), 0);
    }

    // Two programs on one database enter, place and close lines at the same moment, each on its
    // own card: every write waits its turn, none fails as locked.
    void twoProgramsEnterAtOnce() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        // Matches deskProgram, which turns stock keeping off as well.
        app.ctx->settings.stockKeeping = false;
        Database &db = app.db();
        // A01's bill is for the other program; the bill kept here is A02's, so the two programs
        // never touch the same card.
        openBillOn(app, QStringLiteral("A01"));
        const QString bill = openBillOn(app, QStringLiteral("A02"));
        constexpr int kRounds = 30;
        QProcess *other = startDesk(this, app, QStringLiteral("race"), QStringLiteral("A01"), kRounds);
        // Allows 30 s for the child to start and connect before it prints "ready".
        QVERIFY(other->waitForReadyRead(30000));
        QCOMPARE(QString::fromUtf8(other->readLine()).trimmed(), QStringLiteral("ready"));
        int failures = 0;
        QStringList errors;
        // The same round as deskProgram's race loop, running at the same time against the same
        // database.
        for (int i = 0; i < kRounds; ++i) {
            try {
                const auto opened = consumption::open(*app.ctx, QStringLiteral("A02"));
                if (!opened.outcome.ok || !consumption::addLine(*app.ctx, opened.header, 4, {}).ok ||
                    !consumption::placeOrder(*app.ctx, opened.header).outcome.ok)
                    ++failures;
                consumption::close(*app.ctx, opened.header);
            } catch (const DbError &e) {
                ++failures;
                errors << e.text();
            }
        }
        QVERIFY(other->waitForFinished(60000));
        const QString out = QString::fromUtf8(other->readAllStandardOutput()).trimmed();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        QCOMPARE(failures, 0);
        QCOMPARE(out, QStringLiteral("failures 0"));
        // Each successful round places exactly one line: 30 on A02 and 60 across both cards.
        QCOMPARE(intOf(db, "select count(*) from ConsumeDetail where XDFlg=1 and KHConsumeSN=:b", {{":b", bill}}),
                 kRounds);
        QCOMPARE(intOf(db, "select count(*) from ConsumeDetail where XDFlg=1"), 2 * kRounds);
    }

    // The other program is entering a line: this one's window keeps it; once that program is
    // killed, the next window discards it.
    void programKilledWhileEntering() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        Database &db = app.db();
        const QString bill = openBillOn(app, QStringLiteral("A01"));
        // Hold mode keeps a window with one unplaced line open until the process is killed.
        QProcess *other = startDesk(this, app, QStringLiteral("hold"), QStringLiteral("A01"));
        QVERIFY(other->waitForReadyRead(30000));
        const QStringList held = QString::fromUtf8(other->readLine()).trimmed().split(QLatin1Char(' '));
        QCOMPARE(held.value(0), QStringLiteral("held"));
        const qint64 draft = held.value(1).toLongLong();
        const qint64 line = held.value(2).toLongLong();
        // The lease belongs to the other program's draft, not to any window in this process.
        QVERIFY(DraftLease::held(db, draft));

        auto h = window(*app.ctx, QStringLiteral("A01"));
        const RowSet seen = consumption::lines(db, bill);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.value(0, QStringLiteral("XDOther")).toInt(), 1);
        QCOMPARE(consumption::deleteLine(*app.ctx, h, line).message, kOtherDesk);
        QVERIFY(consumption::addLine(*app.ctx, h, 3, {}).ok);
        QVERIFY(consumption::placeOrder(*app.ctx, h).outcome.ok);
        QCOMPARE(consumption::close(*app.ctx, h), int(handcards::Consuming));
        // This window placed and closed its own line, but the held line is still unplaced.
        QCOMPARE(intOf(db, "select XDFlg from ConsumeDetail where ID=:id", {{":id", line}}), 0);

        // Killing skips close entirely, so only the lease dropping with the program's connection
        // lets the line be discarded.
        other->kill();
        QVERIFY(other->waitForFinished(10000));
        QVERIFY(waitUntilGone(db, draft));
        h = window(*app.ctx, QStringLiteral("A01"));
        QCOMPARE(intOf(db, "select count(*) from ConsumeDetail where ID=:id", {{":id", line}}), 0);
        // Only the line this window placed for item 3 remains.
        QCOMPARE(intOf(db, "select count(*) from ConsumeDetail"), 1);
        consumption::close(*app.ctx, h);
    }
};

int main(int argc, char *argv[]) {
    // A child started by startDesk runs deskProgram only and never runs the test slots.
    if (qEnvironmentVariableIsSet("TARVEL_DESK_MODE")) {
        QCoreApplication app(argc, argv);
        try {
            return deskProgram();
        } catch (const DbError &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.text()));
            return 1;
        }
    }
    QCoreApplication app(argc, argv);
    TestConsumptionDesks tc;
    // Lets QTest locate this source file, as QTEST_MAIN would, since main is written out here to
    // dispatch on the desk mode.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_consumptiondesks.moc"
