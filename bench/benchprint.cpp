// tarvel_benchprint: "打印" on the financial detail of a generated database, as the report window
// does it: the grid read through its query, then gridprint::print with the preview's pages built
// as showing the preview builds them. Three cases: the window's default month (its page count and
// what the person is told), the longest range of days that stays under the page cap (the preview
// built: seconds, pages, memory), and the month streamed whole to a PDF (what printing it directly
// would cost). Each with its floor: the same rows read through the query alone. Reads only; the PDF
// goes to a temporary folder.
//
//   tarvel_benchprint --home DIR [--no-pdf]
#include "benchsupport.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/datamodule.h"
#include "common/datagrid.h"
#include "common/gridprinter.h"
#include "common/modal.h"
#include "reports/financequeries.h"
#include "reports/reportquery.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {
// Says yes to every question and records what was said.
class BenchPrompts : public bench::SilentPrompts {
public:
    QStringList said;
    qint64 lastStep = 0;
    void message(const QString &, Icon, const QString &text) override { said << text; }
    bool question(const QString &, Icon, const QString &text, Button) override {
        said << text;
        return true;
    }
    std::unique_ptr<ProgressReport> progress(const QString &, qint64) override {
        struct Step : ProgressReport {
            qint64 *last;
            explicit Step(qint64 *l) : last(l) {}
            bool step(qint64 done) override {
                *last = done;
                return true;
            }
        };
        return std::make_unique<Step>(&lastStep);
    }
};

// The high-water mark of resident memory starts again from what is resident now.
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double mib(qint64 kib) {
    return static_cast<double>(kib) / 1024.0;
}

financequeries::DetailFilter days(const QDate &last, int count) {
    financequeries::DetailFilter f; // settled normally: the window's default
    f.from = last.addDays(-count + 1);
    f.to = last;
    return f;
}

qint64 readAlone(Database &db, const ReportQuery &q) {
    qint64 read = 0;
    reportquery::Cursor cur(db, q);
    RowSet batch;
    while (cur.next(batch))
        read += batch.size();
    return read;
}

struct Printed {
    double ms = 0;
    qint64 peakGrowthKiB = 0;
    int previewPages = -1; // -1: no preview
    QStringList said;
};

// "打印" on the grid: from the click to the preview's pages built (or to the refusal).
Printed printGrid(AppContext &ctx, BenchPrompts &prompts, DataGrid &grid) {
    Printed out;
    prompts.said.clear();
    modal::setHook([&out](QDialog &d) {
        if (auto *w = d.findChild<QPrintPreviewWidget *>()) {
            w->updatePreview();
            out.previewPages = w->pageCount();
        }
        return 0;
    });
    resetPeak();
    const qint64 before = bench::residentKiB();
    out.ms = bench::elapsedMs([&] {
        gridprint::print(ctx, nullptr, grid, {QStringLiteral("财 务 明 细 报 表"), QString(11, QLatin1Char(' '))}, 13);
    });
    out.peakGrowthKiB = bench::peakResidentKiB() - before;
    modal::setHook({});
    out.said = prompts.said;
    return out;
}

void report(const char *what, const Printed &p) {
    std::printf("%s\n  from 打印 to %s: %s ms, peak resident memory +%s MiB\n", what,
                p.previewPages >= 0 ? "the preview's pages built" : "the answer", qPrintable(bench::num(p.ms)),
                qPrintable(bench::num(mib(p.peakGrowthKiB))));
    if (p.previewPages >= 0)
        std::printf("  preview pages %d\n", p.previewPages);
    for (const QString &s : p.said)
        std::printf("  said: %s\n", qPrintable(s));
}
} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = QCoreApplication::arguments();
    const QString home = bench::homeOption(args, "tarvel_benchprint --home DIR [--no-pdf]");
    if (home.isEmpty())
        return 2;
    try {
        QTemporaryDir out;
        SystemClock clock;
        BenchPrompts prompts;
        AppContext ctx(out.path(), clock, prompts);
        // Opened as the export benchmark does, never migrated: the file is only read.
        const auto server = datamodule::serverSettings(home);
        ctx.db = server ? Database::connect(*server, datamodule::databasePassword(home))
                        : Database::open(bench::databaseFile(home), datamodule::databasePassword(home));
        Database &db = *ctx.db;
        const QString loadAtStart = bench::loadAverage();
        const QDate last = bench::dataNow(db).date();
        const QVector<GridColumn> columns = financequeries::detailColumns();
        std::printf("tarvel_benchprint: %s, last day %s\n\n", qPrintable(db.path()),
                    qPrintable(last.toString(Qt::ISODate)));

        // The window's default: the last 31 days, bills settled normally.
        DataGrid month;
        month.resize(1000, 600);
        month.gridModel()->setColumns(columns);
        month.gridModel()->setFooter(true);
        // The count and totals by a walk of the lines: the window sums the days first and reads
        // them kept, which a read-only run cannot do (and printing never reads them).
        ReportQuery monthQuery = financequeries::detailQuery(days(last, 31));
        monthQuery.summary = {};
        const double queryMs = bench::elapsedMs([&] { month.gridModel()->setQuery(db, monthQuery); });
        std::printf("the month %s .. %s: %d lines (the grid's query and totals %s ms, not part of printing)\n",
                    qPrintable(last.addDays(-30).toString(Qt::ISODate)), qPrintable(last.toString(Qt::ISODate)),
                    month.gridModel()->totalRowCount(), qPrintable(bench::num(queryMs)));
        const Printed monthPrinted = printGrid(ctx, prompts, month);
        report("打印 on the month", monthPrinted);

        // The longest run of days whose pages stay under the cap: the most a preview builds. The
        // page's rows as print() found them: the orientation whose count it said.
        QPrinter probe(QPrinter::HighResolution);
        probe.setPageOrientation(QPageLayout::Landscape);
        const QStringList titles{QStringLiteral("财 务 明 细 报 表"), QString(11, QLatin1Char(' '))};
        if (!monthPrinted.said.value(0).startsWith(
                QStringLiteral("共%1页").arg(gridprint::plan(probe, month, titles, 13).pages)))
            probe.setPageOrientation(QPageLayout::Portrait);
        const int perPage = gridprint::plan(probe, month, titles, 13).rowsPerPage;
        // The month's first lines in its order, as many as fill the cap's pages with the total row.
        const int capRows = gridprint::kMaxPages * perPage - 1;
        DataGrid capped;
        capped.resize(1000, 600);
        capped.gridModel()->setColumns(columns);
        capped.gridModel()->setFooter(true);
        ReportQuery cappedQuery = monthQuery;
        // Limited inside, so that the grid's own paging can follow; a bill's lines stay together.
        cappedQuery.select = QStringLiteral("select * from (") + monthQuery.select + monthQuery.orderBy +
                             QStringLiteral(" limit %1) capped").arg(capRows); // a whole number, never typed text
        cappedQuery.orderBy = QStringLiteral(" order by ConsumeTime,KHConsumeSN,LineID");
        capped.gridModel()->setQuery(db, cappedQuery);
        const Printed atCap = printGrid(ctx, prompts, capped);
        std::printf("\nthe month's first %d lines (%d a page)\n", capped.gridModel()->totalRowCount(), perPage);
        report("打印 at the most the preview builds", atCap);
        qint64 read = 0;
        const double floorMs = bench::elapsedMs([&] { read = readAlone(db, cappedQuery); });
        std::printf("  floor: the same %lld rows read alone %s ms\n", read, qPrintable(bench::num(floorMs)));

        if (!args.contains(QStringLiteral("--no-pdf"))) {
            // The whole month streamed to a PDF: what printing it without the preview would cost.
            const QString pdf = out.filePath(QStringLiteral("month.pdf"));
            qint64 pages = 0;
            resetPeak();
            const qint64 before = bench::residentKiB();
            const double pdfMs = bench::elapsedMs([&] {
                gridprint::renderPdf(pdf, month, {QStringLiteral("财 务 明 细 报 表"), QString(11, QLatin1Char(' '))},
                                     13, &db, [&pages](qint64 p) {
                                         pages = p;
                                         return true;
                                     });
            });
            const qint64 growth = bench::peakResidentKiB() - before;
            std::printf(
                "\nthe month streamed to a PDF: %lld pages in %s ms, peak resident memory +%s MiB, file %s MiB\n",
                pages, qPrintable(bench::num(pdfMs)), qPrintable(bench::num(mib(growth))),
                qPrintable(bench::num(static_cast<double>(QFileInfo(pdf).size()) / 1048576.0)));
            const double monthFloor = bench::elapsedMs([&] { read = readAlone(db, monthQuery); });
            std::printf("  floor: the month's %lld rows read alone %s ms\n", read, qPrintable(bench::num(monthFloor)));
        }
        std::printf("\nload average at the start %s, at the end %s (%d cores)\n", qPrintable(loadAtStart),
                    qPrintable(bench::loadAverage()), QThread::idealThreadCount());
    } catch (const DbError &e) {
        std::fprintf(stderr, "tarvel_benchprint: %s\n  %s\n", qPrintable(e.text()),
                     qPrintable(e.statement().left(300)));
        return 1;
    }
    return 0;
}
