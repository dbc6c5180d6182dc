// tarvel_benchexport: streams 100,000 bill lines of the financial detail report from a generated
// database into a workbook, as the report window's export does, and reports the median wall time
// and how much the process's peak resident memory grew. The database is only read; the workbooks
// go to a temporary folder of their own.
//
//   tarvel_benchexport --home DIR [--runs 5] [--lines 100000]
#include "benchsupport.h"

#include "app/database.h"
#include "app/datamodule.h"
#include "reports/financequeries.h"
#include "reports/gridcolumn.h"
#include "reports/xlsxexport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {
// The columns of the financial detail grid.
QVector<GridColumn> detailColumns() {
    return {
        {QStringLiteral("账单号"), QStringLiteral("KHConsumeSN")},
        {QStringLiteral("消费项目"), QStringLiteral("ItemText")},
        {QStringLiteral("消费时间"), QStringLiteral("ConsumeTime")},
        {QStringLiteral("单价"), QStringLiteral("Price"), GridColumn::Money},
        {QStringLiteral("数量"), QStringLiteral("Num"), GridColumn::Integer, true},
        {QStringLiteral("总价"), QStringLiteral("Cost"), GridColumn::Money, true},
        {QStringLiteral("折率(%)"), QStringLiteral("ZL")},
        {QStringLiteral("实收金额"), QStringLiteral("SSJE"), GridColumn::Money, true},
        {QStringLiteral("操作员"), QStringLiteral("userid")},
        {QStringLiteral("结账标志"), QStringLiteral("StateText")},
    };
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = QCoreApplication::arguments();
    if (bench::option(args, QStringLiteral("home")).isEmpty()) {
        std::fprintf(stderr, "usage: tarvel_benchexport --home DIR [--runs 5] [--lines 100000]\n");
        return 2;
    }
    const QString home = QDir(bench::option(args, QStringLiteral("home"))).absolutePath();
    const int runs = std::max(1, bench::option(args, QStringLiteral("runs"), QStringLiteral("5")).toInt());
    const int lines = std::max(1, bench::option(args, QStringLiteral("lines"), QStringLiteral("100000")).toInt());
    try {
        const auto server = datamodule::serverSettings(home);
        auto db = server ? Database::connect(*server, datamodule::databasePassword(home))
                         : Database::open(bench::databaseFile(home), datamodule::databasePassword(home));
        const QString loadAtStart = bench::loadAverage();
        const QDate last = bench::dataNow(*db).date();

        // The newest lines of every settlement state, up to the count asked for, over the last
        // half year of the data.
        financequeries::DetailFilter f;
        f.from = last.addDays(-182);
        f.to = last;
        for (bool &s : f.states)
            s = true;
        ReportQuery q = financequeries::detailQuery(f);
        q.orderBy += QStringLiteral(" limit %1").arg(lines); // a whole number, never typed text

        QTemporaryDir out;
        if (!out.isValid()) {
            std::fprintf(stderr, "tarvel_benchexport: no temporary folder\n");
            return 1;
        }
        const QString path = out.filePath(QStringLiteral("cwmxbb_data.xlsx"));
        const QVector<GridColumn> columns = detailColumns();
        std::printf("tarvel_benchexport: %s\n  financial detail %s .. %s, at most %d lines; median of %d runs after "
                    "one warm-up\n\n",
                    qPrintable(db->path()), qPrintable(f.from.toString(Qt::ISODate)),
                    qPrintable(f.to.toString(Qt::ISODate)), lines, runs);

        const qint64 rssBefore = bench::residentKiB();
        const qint64 peakBefore = bench::peakResidentKiB();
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
        const qint64 peakAfter = bench::peakResidentKiB();
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "tarvel_benchexport: export failed: %s\n", qPrintable(failure));
            return 1;
        }
        std::printf("rows written         %lld (file %s MiB)\n", written,
                    qPrintable(bench::num(static_cast<double>(QFileInfo(path).size()) / 1048576.0)));
        std::printf("wall time, ms        median %s, min %s, max %s\n", qPrintable(bench::num(t.medianMs)),
                    qPrintable(bench::num(t.minMs)), qPrintable(bench::num(t.maxMs)));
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
