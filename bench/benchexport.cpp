// tarvel_benchexport: streams 100,000 bill lines of the financial detail report from a generated
// database into a workbook, as the report window's export does, and reports the median wall time
// and how much the process's peak resident memory grew. The database is only read; the workbooks
// go to a temporary folder of their own.
//
// With --year it exports instead the financial detail of the last full calendar year before the
// data's last day, every settlement state, once (2.8 million lines at scale 1: several sheets), with
// the same rows read alone as its floor, and reports rows, sheets, seconds and the growth of the
// peak resident memory over what was resident before the export.
//
//   tarvel_benchexport --home DIR [--runs 5] [--lines 100000]
// With --cache-kib N the embedded engine's page cache is set to N KiB first (the program's is
// 256 MiB, and a year's read fills it: that growth is the engine's, not the export's).
//
//   tarvel_benchexport --home DIR --year [--cache-kib N]
#include "benchsupport.h"

#include "app/database.h"
#include "app/datamodule.h"
#include "reports/financequeries.h"
#include "reports/gridcolumn.h"
#include "reports/reportquery.h"
#include "reports/xlsxexport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <sys/resource.h>

namespace {
// User and system time this process has used, in ms: the machine is shared, so wall time alone
// says as much about the other work as about this.
double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval &t) { return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_usec / 1000.0; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// The high-water mark of resident memory starts again from what is resident now.
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

int exportYear(Database &db) {
    const QDate last = bench::dataNow(db).date();
    financequeries::DetailFilter f;
    f.from = QDate(last.year() - 1, 1, 1);
    f.to = QDate(last.year() - 1, 12, 31);
    for (bool &s : f.states)
        s = true;
    const ReportQuery q = financequeries::detailQuery(f);
    QTemporaryDir out;
    if (!out.isValid()) {
        std::fprintf(stderr, "tarvel_benchexport: no temporary folder\n");
        return 1;
    }
    const QString path = out.filePath(QStringLiteral("cwmxbb_data.xlsx"));
    std::printf("tarvel_benchexport: %s\n  financial detail %s .. %s, every state, exported once\n\n",
                qPrintable(db.path()), qPrintable(f.from.toString(Qt::ISODate)),
                qPrintable(f.to.toString(Qt::ISODate)));
    resetPeak();
    const qint64 idle = bench::residentKiB();
    xlsx::Exported done;
    const double cpuBefore = cpuMs();
    const double ms = bench::elapsedMs(
        [&] { done = xlsx::exportQuery(db, q, financequeries::detailColumns(), path, [](qint64) { return true; }); });
    const double cpu = cpuMs() - cpuBefore;
    const qint64 peak = bench::peakResidentKiB();
    if (done.status != xlsx::Exported::Written) {
        std::fprintf(stderr, "tarvel_benchexport: export failed: %s\n", qPrintable(done.error));
        return 1;
    }
    std::printf("export               %s ms (cpu %s ms): %lld rows on %d sheets, file %s MiB\n",
                qPrintable(bench::num(ms)), qPrintable(bench::num(cpu)), done.rows, done.sheets,
                qPrintable(bench::num(static_cast<double>(QFileInfo(path).size()) / 1048576.0)));
    std::printf("message              %s\n", qPrintable(xlsx::exportedText(done)));
    std::printf("resident memory, MiB before the export %s, peak during it %s: %s above\n",
                qPrintable(bench::num(static_cast<double>(idle) / 1024.0)),
                qPrintable(bench::num(static_cast<double>(peak) / 1024.0)),
                qPrintable(bench::num(static_cast<double>(peak - idle) / 1024.0)));
    // After the export: its growth includes what the engine's page cache took while reading.
    qint64 read = 0;
    const double floorMs = bench::elapsedMs([&] {
        reportquery::Cursor cur(db, q);
        RowSet batch;
        while (cur.next(batch))
            read += batch.size();
    });
    std::printf("reading only         %s ms (%lld rows); resident after it %s MiB\n", qPrintable(bench::num(floorMs)),
                read, qPrintable(bench::num(static_cast<double>(bench::residentKiB()) / 1024.0)));
    return 0;
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = QCoreApplication::arguments();
    const QString home = bench::homeOption(args, "tarvel_benchexport --home DIR [--runs 5] [--lines 100000]");
    if (home.isEmpty())
        return 2;
    const int runs = bench::countOption(args, QStringLiteral("runs"), 5);
    const int lines = bench::countOption(args, QStringLiteral("lines"), 100000);
    try {
        const auto server = datamodule::serverSettings(home);
        auto db = server ? Database::connect(*server, datamodule::databasePassword(home))
                         : Database::open(bench::databaseFile(home), datamodule::databasePassword(home));
        const QString loadAtStart = bench::loadAverage();
        if (const int cache = bench::countOption(args, QStringLiteral("cache-kib"), 0); cache > 1 && !server) {
            db->execScript(QStringLiteral("PRAGMA cache_size=-%1").arg(cache)); // a whole number, never typed text
            std::printf("page cache set to %d KiB\n", cache);
        }
        if (args.contains(QStringLiteral("--year"))) {
            const int rc = exportYear(*db);
            std::printf("\nload average at the start %s, at the end %s (%d cores)\n", qPrintable(loadAtStart),
                        qPrintable(bench::loadAverage()), QThread::idealThreadCount());
            return rc;
        }
        const QDate last = bench::dataNow(*db).date();
        // The growth is taken over everything after the database is open (choosing the range,
        // reading, exporting): an upper bound for the export alone.
        const qint64 rssBefore = bench::residentKiB();
        const qint64 peakBefore = bench::peakResidentKiB();

        // The report as a person would ask for it: every settlement state over the last weeks of
        // the data, as many weeks as it takes to hold the lines asked for; the export takes the
        // first of them in the report's order.
        financequeries::DetailFilter f;
        f.to = last;
        for (bool &s : f.states)
            s = true;
        int selected = 0;
        for (int weeks = 1; weeks <= 156; ++weeks) {
            f.from = last.addDays(-7 * weeks + 1);
            selected = reportquery::count(*db, financequeries::detailQuery(f));
            if (selected >= lines)
                break;
        }
        ReportQuery q = financequeries::detailQuery(f);
        q.orderBy += QStringLiteral(" limit %1").arg(lines); // a whole number, never typed text

        QTemporaryDir out;
        if (!out.isValid()) {
            std::fprintf(stderr, "tarvel_benchexport: no temporary folder\n");
            return 1;
        }
        const QString path = out.filePath(QStringLiteral("cwmxbb_data.xlsx"));
        const QVector<GridColumn> columns = financequeries::detailColumns();
        std::printf("tarvel_benchexport: %s\n  financial detail %s .. %s: %d lines, the first %d exported; median of "
                    "%d runs after one warm-up\n\n",
                    qPrintable(db->path()), qPrintable(f.from.toString(Qt::ISODate)),
                    qPrintable(f.to.toString(Qt::ISODate)), selected, lines, runs);

        // The statement and the computed columns alone, without the workbook: what the export
        // cannot be faster than.
        qint64 read = 0;
        const bench::Timing reading = bench::time(runs, [&] {
            read = 0;
            reportquery::Cursor cur(*db, q);
            RowSet batch;
            while (cur.next(batch))
                read += batch.size();
        });
        std::printf("reading only, ms     median %s, min %s, max %s (%lld rows)\n",
                    qPrintable(bench::num(reading.medianMs)), qPrintable(bench::num(reading.minMs)),
                    qPrintable(bench::num(reading.maxMs)), read);

        const double cpuBefore = cpuMs();
        qint64 written = 0;
        qint64 steps = 0;
        QString failure;
        const bench::Timing t = bench::time(runs, [&] {
            const xlsx::Exported done = xlsx::exportQuery(*db, q, columns, path, [&](qint64) {
                ++steps;
                return true;
            });
            if (done.status != xlsx::Exported::Written)
                failure = done.error.isEmpty() ? QStringLiteral("cancelled") : done.error;
            written = done.rows;
        });
        const double cpuPerExport = (cpuMs() - cpuBefore) / (runs + 1);
        const qint64 peakAfter = bench::peakResidentKiB();
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "tarvel_benchexport: export failed: %s\n", qPrintable(failure));
            return 1;
        }
        std::printf("rows written         %lld (file %s MiB)\n", written,
                    qPrintable(bench::num(static_cast<double>(QFileInfo(path).size()) / 1048576.0)));
        std::printf("export, ms           median %s, min %s, max %s\n", qPrintable(bench::num(t.medianMs)),
                    qPrintable(bench::num(t.minMs)), qPrintable(bench::num(t.maxMs)));
        std::printf("cpu time, ms         %s per export (user + system, mean of all %d)\n",
                    qPrintable(bench::num(cpuPerExport)), runs + 1);
        std::printf("resident memory, MiB before %s, peak before %s, peak after %s: growth %s\n",
                    qPrintable(bench::num(static_cast<double>(rssBefore) / 1024.0)),
                    qPrintable(bench::num(static_cast<double>(peakBefore) / 1024.0)),
                    qPrintable(bench::num(static_cast<double>(peakAfter) / 1024.0)),
                    qPrintable(bench::num(static_cast<double>(peakAfter - peakBefore) / 1024.0)));
        std::printf("progress calls       %lld over %d exports\n", steps, runs + 1);
        std::printf("\nload average at the start %s, at the end %s (%d cores)\n", qPrintable(loadAtStart),
                    qPrintable(bench::loadAverage()), QThread::idealThreadCount());
    } catch (const DbError &e) {
        std::fprintf(stderr, "tarvel_benchexport: %s\n  %s\n", qPrintable(e.text()),
                     qPrintable(e.statement().left(300)));
        return 1;
    }
    return 0;
}
