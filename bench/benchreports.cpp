// tarvel_benchreports: times the back-office reports through their core calls on a generated
// database, each next to its floor: the same statements (as the report ran them, with the bound
// values written in) prepared once per run, stepped to the end and every value read as the type
// the engine holds, with nothing formatted or kept. The two "days summed first" cases time the
// first year report after the year's day sums were dropped (no floor); every other case runs once
// before it is timed, so it reads day sums that are current.
//
//   tarvel_benchreports --home DIR [--runs 7] [--year-runs 3] [--only TEXT] [--plans]
//
// --only runs the cases whose name contains TEXT.
#include "benchsupport.h"

#include "app/database.h"
#include "app/dbbackend.h"
#include "reports/billreports.h"
#include "reports/commission.h"
#include "reports/daysummary.h"
#include "reports/financequeries.h"
#include "reports/reportquery.h"
#include "reports/salesqueries.h"

#include <QCoreApplication>
#include <QDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Case {
    QString name;
    int runs = 0;
    double targetMs = 0;
    std::function<qint64()> run; // the rows the report returned, over all its calls
    bool paged = false;          // rows is the result's size, not the rows stepped
    // Untimed, before every run: set when the case times the first report over a period, with the
    // day sums of that period to be summed again. Such a case has no floor.
    std::function<void()> before = {};
};

struct Measured {
    qint64 rows = 0, floorRows = 0;
    bench::Timing program, floor;
    std::vector<bench::StatementRecorder::Recorded> statements;
};

// Steps one statement to its end, reading each value as the engine stores it. Returns its rows.
qint64 stepBare(sqlite3 *db, const QString &sql) {
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &st, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    qint64 rows = 0;
    volatile qint64 sink = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++rows;
        const int n = sqlite3_column_count(st);
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                sink = sink + sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                sink = sink + static_cast<qint64>(sqlite3_column_double(st, c));
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB:
                sqlite3_column_blob(st, c);
                sink = sink + sqlite3_column_bytes(st, c);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    return rows;
}

Measured measure(Database &db, const Case &c) {
    Measured m;
    std::vector<double> ms;
    if (c.before) {
        for (int i = 0; i < c.runs; ++i) {
            c.before();
            ms.push_back(bench::elapsedMs([&] { m.rows = c.run(); }));
        }
        m.program = bench::timing(ms);
        return m;
    }
    c.run(); // sums any day of the period not summed yet, so the run recorded below only reads
    {
        bench::StatementRecorder rec(db);
        m.rows = c.run(); // also the warm-up of the program's run
        m.statements = rec.statements();
    }
    for (int i = 0; i < c.runs; ++i)
        ms.push_back(bench::elapsedMs([&] { c.run(); }));
    m.program = bench::timing(ms);
    if (db.engine() != Database::Engine::Embedded || m.statements.empty())
        return m;
    auto *handle = static_cast<sqlite3 *>(db.backend().nativeHandle());
    auto floorRun = [&] {
        qint64 rows = 0;
        for (const auto &s : m.statements)
            rows += stepBare(handle, s.expanded);
        return rows;
    };
    m.floorRows = floorRun(); // warm-up
    ms.clear();
    for (int i = 0; i < c.runs; ++i)
        ms.push_back(bench::elapsedMs([&] { floorRun(); }));
    m.floor = bench::timing(ms);
    return m;
}

QDate dateOf(Database &db, const QString &sql) {
    return QDate::fromString(db.scalar(sql).toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = QCoreApplication::arguments();
    const QString home =
        bench::homeOption(args, "tarvel_benchreports --home DIR [--runs 7] [--year-runs 3] [--only TEXT] [--plans]");
    if (home.isEmpty())
        return 2;
    const int runs = bench::countOption(args, QStringLiteral("runs"), 7);
    const int yearRuns = bench::countOption(args, QStringLiteral("year-runs"), 3);
    const bool plans = args.contains(QStringLiteral("--plans"));
    const QString only = bench::option(args, QStringLiteral("only"));
    try {
        auto db = bench::openHome(home);
        const QString loadAtStart = bench::loadAverage();
        const QDate first = dateOf(*db, QStringLiteral("select min(ConsumeTime) from ConsumeMaster"));
        const QDate last = bench::dataNow(*db).date();
        // Whole periods inside the data: the last full calendar year and month before its last
        // day, and the Saturday in the middle of that month (a busy day).
        const QDate monthStart = QDate(last.year(), last.month(), 1).addMonths(-1);
        const QDate monthEnd = monthStart.addMonths(1).addDays(-1);
        const QDate yearStart(last.year() - 1, 1, 1), yearEnd(last.year() - 1, 12, 31);
        QDate day = monthStart.addDays(14);
        while (day.dayOfWeek() != Qt::Saturday)
            day = day.addDays(1);
        std::printf("tarvel_benchreports: %s\n  data from %s to %s; %lld bills\n  day %s, month %s..%s, year %s..%s; "
                    "median of %d runs (year: %d) after one warm-up, ms\n\n",
                    qPrintable(db->path()), qPrintable(first.toString(Qt::ISODate)),
                    qPrintable(last.toString(Qt::ISODate)),
                    db->scalar(QStringLiteral("select count(*) from ConsumeMaster")).toLongLong(),
                    qPrintable(day.toString(Qt::ISODate)), qPrintable(monthStart.toString(Qt::ISODate)),
                    qPrintable(monthEnd.toString(Qt::ISODate)), qPrintable(yearStart.toString(Qt::ISODate)),
                    qPrintable(yearEnd.toString(Qt::ISODate)), runs, yearRuns);
        if (!first.isValid() || yearStart < first)
            std::printf("  note: the year starts before the data\n\n");

        Database &d = *db;
        // A paged grid shows its row count, its total row and its first page: what the window
        // waits for before the user sees the result.
        auto window = [&d](const ReportQuery &q, const QVector<GridColumn> &columns) -> qint64 {
            const reportquery::Summary s = reportquery::summarize(d, q, gridcolumns::summed(columns));
            reportquery::page(d, q, {}, 500);
            return s.rows;
        };
        auto finance = [&d, window](const QDate &from, const QDate &to) {
            return [&d, window, from, to]() -> qint64 {
                financequeries::DetailFilter f;
                f.from = from;
                f.to = to;
                return window(financequeries::detailQuery(f), financequeries::detailColumns()) +
                       financequeries::takings(d, from, to, {}).size();
            };
        };
        auto billQuery = [window](const QDate &from, const QDate &to) {
            return [window, from, to]() -> qint64 {
                billreports::BillFilter f;
                f.from = from;
                f.to = to;
                return window(billreports::billsQuery(f), billreports::billColumns());
            };
        };
        const double dayMs = 50, monthMs = 300, yearMs = 1500;
        // The first report over the year after its day sums were lost: every day summed again.
        auto forgetYear = [&d, yearStart, yearEnd] {
            d.exec(QStringLiteral("delete from RptDay where Day >= :a and Day <= :b"),
                   {{QStringLiteral(":a"), daysummary::dayKey(yearStart)},
                    {QStringLiteral(":b"), daysummary::dayKey(yearEnd)}});
        };
        std::vector<Case> cases{
            {QStringLiteral("financial, a year, days summed first"), 1, yearMs, finance(yearStart, yearEnd), true,
             forgetYear},
            {QStringLiteral("sales chart, a year, days summed first"), 1, yearMs,
             [&d, yearStart, yearEnd]() -> qint64 { return salesqueries::itemSales(d, {}, yearStart, yearEnd).size(); },
             false, forgetYear},
            {QStringLiteral("daily takings, a day (3 tabs)"), runs, dayMs,
             [&d, window, day]() -> qint64 {
                 return window(billreports::dailyLinesQuery(day, false), billreports::dailyLineColumns()) +
                        billreports::dailyCategories(d, day, false).size() + billreports::dailyStates(d, day).size();
             },
             true},
            {QStringLiteral("financial report, a month (2 tabs)"), runs, monthMs, finance(monthStart, monthEnd), true},
            {QStringLiteral("financial report, a year (2 tabs)"), yearRuns, yearMs, finance(yearStart, yearEnd), true},
            // Each tab of the commission window has its own period and query button.
            {QStringLiteral("commission, a month: lines tab"), runs, monthMs,
             [window, monthStart, monthEnd]() -> qint64 {
                 commission::LineFilter f;
                 f.from = monthStart;
                 f.to = monthEnd;
                 return window(commission::linesQuery(f), commission::lineColumns());
             },
             true},
            {QStringLiteral("commission, a month: per attendant"), runs, monthMs,
             [&d, monthStart, monthEnd]() -> qint64 {
                 return commission::perAttendant(d, monthStart, monthEnd, {}).size();
             }},
            {QStringLiteral("commission, a month: per day"), runs, monthMs,
             [&d, monthStart, monthEnd]() -> qint64 { return commission::perDay(d, monthStart, monthEnd, {}).size(); }},
            {QStringLiteral("sales query, a year"), yearRuns, yearMs,
             [window, yearStart, yearEnd]() -> qint64 {
                 salesqueries::SalesFilter f;
                 f.from = yearStart;
                 f.to = yearEnd;
                 return window(salesqueries::salesBillsQuery(f), salesqueries::salesColumns());
             },
             true},
            {QStringLiteral("sales chart data, a year"), yearRuns, yearMs,
             [&d, yearStart, yearEnd]() -> qint64 {
                 return salesqueries::itemSales(d, {}, yearStart, yearEnd).size();
             }},
            {QStringLiteral("bill query, a day"), runs, dayMs, billQuery(day, day), true},
            {QStringLiteral("bill query, a month"), runs, monthMs, billQuery(monthStart, monthEnd), true},
        };

        std::printf("%-36s %10s %9s %9s %9s %9s %9s %6s %7s  %s\n", "case", "rows", "median", "min", "p99", "floor",
                    "floor p99", "ratio", "target", "");
        std::vector<std::pair<const Case *, Measured>> done;
        for (const Case &c : cases) {
            if (!c.name.contains(only))
                continue;
            Measured m = measure(d, c);
            const double ratio = m.floor.medianMs > 0 ? m.program.medianMs / m.floor.medianMs : 0;
            const bool ok = m.program.medianMs <= c.targetMs && (ratio == 0 || ratio <= 1.5);
            std::printf("%-36s %10lld %9.1f %9.1f %9.1f %9.1f %9.1f %6.2f %7.0f  %s%s\n", qPrintable(c.name), m.rows,
                        m.program.medianMs, m.program.minMs, m.program.p99Ms, m.floor.medianMs, m.floor.p99Ms, ratio,
                        c.targetMs, ok ? "ok" : "MISSED",
                        !c.paged && m.floorRows && m.floorRows != m.rows ? "  (floor rows differ)" : "");
            done.emplace_back(&c, std::move(m));
        }
        std::printf("\nload average: %s at the start, %s at the end\n", qPrintable(loadAtStart),
                    qPrintable(bench::loadAverage()));
        if (plans && d.engine() == Database::Engine::Embedded) {
            for (const auto &[c, m] : done) {
                std::printf("\n%s\n", qPrintable(c->name));
                bench::printPlans(d, m.statements, 400);
            }
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "tarvel_benchreports: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
