// The kept day sums on a three-year file: the upgrade that makes them whole and the first year
// report after it, then the window thread's longest stall while the keeper sums every past day.
// The file is written to: run it on a copy of a generated folder.
#include "benchsupport.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/datamodule.h"
#include "frontdesk/handcards.h"
#include "reports/daysummary.h"
#include "reports/financequeries.h"
#include "reports/gridcolumn.h"
#include "reports/reportquery.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Passed to bench::homeOption below; main returns 2 when that yields an empty home.
const char *const kUsage = "usage: tarvel_benchdaysums --home COPY-OF-A-GENERATED-FOLDER [--floor-seconds 10]\n";

// Result of one loop run: the largest gap between consecutive ticks of the 1 ms timer, the gaps at
// the 99.9th and 99th percentile (all in ms), and how many ticks were counted.
struct Gaps {
    double maxMs = 0, p999Ms = 0, p99Ms = 0;
    qint64 ticks = 0;
};

// The window thread's event loop with a 1 ms timer, and the board's periodic reading (the rooms
// and the hand cards of the first room, once a second, on the window's connection), until done()
// says yes: the gaps between timer ticks.
Gaps loop(Database &db, const std::function<bool()> &done, double *boardMaxMs) {
    // Each entry is one gap in ms. The list is sorted only after the loop has ended, so ticks stay
    // cheap.
    std::vector<double> gaps;
    QElapsedTimer clock;
    clock.start();
    // Taken before exec, so the first gap also covers the time from set-up to the first tick.
    qint64 last = clock.nsecsElapsed();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QEventLoop events;
    // done() is asked only on ticks, so the loop ends at most one gap after the condition turns
    // true.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.push_back(static_cast<double>(now - last) / 1e6);
        last = now;
        if (done())
            events.quit();
    });
    QTimer board;
    // Runs on the same thread as the tick timer, so a slow reading shows up as a long tick gap.
    // boardMaxMs keeps the longest reading and must be set by the caller beforehand.
    QObject::connect(&board, &QTimer::timeout, [&db, boardMaxMs] {
        QElapsedTimer t;
        t.start();
        const QList<handcards::Room> rooms = handcards::rooms(db);
        // With no rooms, only the room list is read.
        if (!rooms.isEmpty())
            handcards::load(db, rooms.front().no, -1);
        *boardMaxMs = std::max(*boardMaxMs, static_cast<double>(t.nsecsElapsed()) / 1e6);
    });
    tick.start(1);
    board.start(1000);
    // Blocks until the tick handler calls quit.
    events.exec();
    Gaps g;
    g.ticks = static_cast<qint64>(gaps.size());
    // With no ticks, all three figures stay 0.
    if (gaps.empty())
        return g;
    std::sort(gaps.begin(), gaps.end());
    // Index floor(p·n), clamped to n−1. With 2500 gaps, 0.99 gives index 2475 and 0.999 gives
    // 2497. With 500 gaps, 0.999 gives 499, which is the maximum.
    const auto rank = [&gaps](double p) {
        return gaps[std::min(gaps.size() - 1, static_cast<size_t>(p * static_cast<double>(gaps.size())))];
    };
    g.maxMs = gaps.back();
    g.p999Ms = rank(0.999);
    g.p99Ms = rank(0.99);
    return g;
}

void printGaps(const char *what, const Gaps &g, double boardMaxMs) {
    std::printf("  %-34s max %8s  p99.9 %7s  p99 %6s ms  (%lld ticks; the board's reading at most %s ms)\n", what,
                qPrintable(bench::num(g.maxMs, 1)), qPrintable(bench::num(g.p999Ms, 1)),
                qPrintable(bench::num(g.p99Ms, 1)), static_cast<long long>(g.ticks),
                qPrintable(bench::num(boardMaxMs, 1)));
}

} // namespace

int main(int argc, char *argv[]) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is measured
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString home = bench::homeOption(args, kUsage);
    if (home.isEmpty())
        return 2;
    // Seconds the floor loop runs without the keeper; 10 when the option is absent.
    const int floorSeconds = bench::countOption(args, QStringLiteral("floor-seconds"), 10);
    // Only the keeper, on a file already upgraded.
    const bool keeperOnly = args.contains(QStringLiteral("--keeper-only"));
    // Any DbError from opening, migrating or the queries ends the run with its text and exit code
    // 1.
    try {
        auto db = Database::open(bench::databaseFile(home), datamodule::databasePassword(home));
        // The version as found, before any migration.
        int found = schema::version(*db);
        std::printf("tarvel_benchdaysums: %s, schema version %d, load %s\n", qPrintable(db->path()), found,
                    qPrintable(bench::loadAverage()));
        // Drops two triggers and sets the version to 8, so the timed migrate below starts from
        // version 8. With --keeper-only the file is left as found.
        if (found >= schema::kSumsRebuiltAt && !keeperOnly) {
            // A file made by this version's generator: put it back as version 8 had it.
            db->execScript(QStringLiteral("drop trigger if exists tr_ConsumeMaster_time_ins; drop trigger if exists "
                                          "tr_ConsumeMaster_time_upd; update schema_version set version=8"));
            std::printf("  (marked as version 8 first)\n");
        }
        // Counted before the migration, which the report line below says drops the sums.
        const qint64 kept = db->scalar(QStringLiteral("select count(*) from RptDay")).toLongLong();
        const double migrateMs = bench::elapsedMs([&] { schema::migrate(*db); });

        // Fixed at the data's own last moment, so "today" and "yesterday" follow the data rather
        // than the wall clock.
        FixedClock clock(bench::dataNow(*db));
        bench::SilentPrompts prompts;
        AppContext ctx(home, clock, prompts);
        // The context owns the database from here on; db is moved-from, so everything after uses
        // d.
        ctx.db = std::move(db);
        Database &d = ctx.database();
        const QDate today = clock.now().date();
        const QDate first = daysummary::firstDay(d);
        if (!keeperOnly) {
            // Counted before sumHistory, as the divisor for the per-day figure. std::max(days, 1)
            // keeps the division defined when no day is stale.
            const int days = daysummary::staleDays(d, first, today.addDays(-1));
            const double historyMs = bench::elapsedMs([&] { daysummary::sumHistory(ctx); });
            std::printf("\nUpgrade to version %d (%lld days kept before it), data %s..%s:\n", schema::kCurrentVersion,
                        static_cast<long long>(kept), qPrintable(first.toString(Qt::ISODate)),
                        qPrintable(today.toString(Qt::ISODate)));
            std::printf("  schema step (times checked, sums dropped)  %10s ms\n", qPrintable(bench::num(migrateMs, 1)));
            std::printf("  every past day summed (%4d days)          %10s ms  (%s ms a day)\n", days,
                        qPrintable(bench::num(historyMs, 1)), qPrintable(bench::num(historyMs / std::max(days, 1), 1)));

            // The financial report over last year as its window asks: count and totals, first page,
            // the takings tab.
            const QDate yearStart(today.year() - 1, 1, 1), yearEnd(today.year() - 1, 12, 31);
            // The returned count is the summary's rows plus the number of takings rows; it is
            // printed as the report's rows.
            auto yearReport = [&d, yearStart, yearEnd]() -> qint64 {
                financequeries::DetailFilter f;
                f.from = yearStart;
                f.to = yearEnd;
                const ReportQuery q = financequeries::detailQuery(f);
                const reportquery::Summary s =
                    reportquery::summarize(d, q, gridcolumns::summed(financequeries::detailColumns()));
                reportquery::page(d, q, {}, 500);
                return s.rows + financequeries::takings(d, yearStart, yearEnd, {}).size();
            };
            qint64 rows = 0;
            // The first run is timed on its own. bench::time(3, …) then gives the median of three
            // more runs as the floor.
            const double firstReport = bench::elapsedMs([&] { rows = yearReport(); });
            const bench::Timing again = bench::time(3, [&] { yearReport(); });
            std::printf("  first financial report over %d after it    %10s ms  (%lld rows; floor, the same again: "
                        "median %s ms)\n",
                        yearStart.year(), qPrintable(bench::num(firstReport, 1)), static_cast<long long>(rows),
                        qPrintable(bench::num(again.medianMs, 1)));
        }

        // The keeper from nothing: every kept day dropped.
        d.execScript(QStringLiteral("delete from RptDay; delete from RptLineDay; delete from RptItemDay"));
        // Counted after all three kept-day tables are emptied, so every past day from first to
        // yesterday is stale.
        const int stale = daysummary::staleDays(d, first, today.addDays(-1));
        std::printf("\nKeeper, %d past days not summed, window thread at the board:\n", stale);
        daysummary::Keeper keeper(ctx);
        bool finished = false;
        // Connected before start, so a finish arriving on the first pass of the event loop still
        // sets the flag.
        QObject::connect(&keeper, &daysummary::Keeper::finished, [&finished] { finished = true; });
        QElapsedTimer keeperClock;
        keeperClock.start();
        keeper.start();
        double boardWith = 0, boardFloor = 0;
        // The keeper works while this loop measures tick gaps and the board reads on the same
        // connection.
        const Gaps withKeeper = loop(
            d, [&finished] { return finished; }, &boardWith);
        // Includes up to one tick after the finish, since the loop notices the flag only on a
        // tick.
        const double keeperMs = static_cast<double>(keeperClock.elapsed());
        printGaps("while the keeper sums", withKeeper, boardWith);
        // Stale days left after the keeper finished, counted over the same range as before.
        std::printf("  keeper's total time %s s, %d days left\n", qPrintable(bench::num(keeperMs / 1000, 1)),
                    daysummary::staleDays(d, first, today.addDays(-1)));
        QElapsedTimer floorClock;
        floorClock.start();
        // Same loop with no keeper running, for floorSeconds seconds (elapsed is in ms, hence the
        // ×1000).
        const Gaps floor = loop(
            d, [&] { return floorClock.elapsed() >= floorSeconds * 1000; }, &boardFloor);
        printGaps(qPrintable(QStringLiteral("floor (%1 s, no keeper)").arg(floorSeconds)), floor, boardFloor);
        // Judged on the keeper run only: max at most 16 ms and p99.9 at most 50 ms.
        std::printf("  goal: max <= 16 ms, p99.9 <= 50 ms: %s\n",
                    withKeeper.maxMs <= 16 && withKeeper.p999Ms <= 50 ? "ok" : "missed");
    } catch (const DbError &e) {
        // Reached for a DbError anywhere in the try block; exit code 1.
        std::fprintf(stderr, "failed: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
