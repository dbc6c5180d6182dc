// tarvel_benchpaging: the operation log read a page of 500 rows at a time, as its window reads it
// while the list is scrolled, by the key of the last row against LIMIT/OFFSET, with the floor:
// the same statement stepped bare through the engine for the same rows.
//
//   tarvel_benchpaging --home DIR [--rows 200000] [--runs 3]
#include "benchbare.h"
#include "benchsupport.h"

#include "app/database.h"
#include "reports/reportquery.h"
#include "system/oplogview.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr int kPage = 500;

// Pages by key until `rows` are read; returns the rows read.
qint64 byKey(Database &db, const ReportQuery &q, int rows) {
    qint64 read = 0;
    reportquery::After after;
    while (read < rows) {
        const RowSet page = reportquery::page(db, q, after, kPage);
        read += page.size();
        if (page.size() < kPage)
            break;
        after = reportquery::keyOf(q, page, page.size() - 1);
    }
    return read;
}

// The list's statement in its order, as the program paged it before: each page skips the rows
// before it.
QString offsetSql(const ReportQuery &q) {
    return QStringLiteral("select * from (") + q.select +
           QStringLiteral(") pg order by pg.OpTime desc,pg.ID desc limit :n offset :o");
}

qint64 byOffset(Database &db, const ReportQuery &q, int rows) {
    const QString sql = offsetSql(q);
    qint64 read = 0;
    while (read < rows) {
        const RowSet page = db.query(sql, {{QStringLiteral(":n"), kPage}, {QStringLiteral(":o"), read}});
        read += page.size();
        if (page.size() < kPage)
            break;
    }
    return read;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = QCoreApplication::arguments();
    const QString home = bench::homeOption(args, "tarvel_benchpaging --home DIR [--rows 200000] [--runs 3]");
    if (home.isEmpty())
        return 2;
    const int rows = bench::countOption(args, QStringLiteral("rows"), 200000);
    const int runs = bench::countOption(args, QStringLiteral("runs"), 3);
    try {
        auto db = bench::openHome(home);
        const ReportQuery q = oplogview::listQuery();
        std::printf("tarvel_benchpaging: %s\n  %lld log rows; the first %d in pages of %d; load %s\n\n",
                    qPrintable(db->path()), db->scalar(QStringLiteral("select count(*) from OpLog")).toLongLong(), rows,
                    kPage, qPrintable(bench::loadAverage()));
        auto bare = bench::Bare::on(*db);
        // The floor: the rows the pages hold, in one statement stepped through by the engine alone.
        const QString floorSql = QStringLiteral("select * from (") + q.select +
                                 QStringLiteral(") pg order by pg.OpTime desc,pg.ID desc limit :n");
        std::vector<double> key, offset, floor;
        qint64 keyRows = 0, offsetRows = 0;
        for (int i = 0; i <= runs; ++i) { // the first round warms the cache and is not counted
            const double f = bench::elapsedMs([&] { bare->run(floorSql, {{QStringLiteral(":n"), rows}}); });
            const double k = bench::elapsedMs([&] { keyRows = byKey(*db, q, rows); });
            const double o = bench::elapsedMs([&] { offsetRows = byOffset(*db, q, rows); });
            std::printf("  round %d: floor %.0f ms, by key %.0f ms, by offset %.0f ms\n", i, f, k, o);
            if (i == 0)
                continue;
            floor.push_back(f);
            key.push_back(k);
            offset.push_back(o);
        }
        std::printf("\n  rows read: by key %lld, by offset %lld\n", keyRows, offsetRows);
        std::printf("%-34s %9s %9s %9s %9s %7s %7s\n", "milliseconds", "median", "p99", "floor", "floor99", "ratio",
                    "ratio99");
        bench::report("by key", key, floor);
        bench::report("by offset", offset, floor);
        std::printf("  load at the end %s\n", qPrintable(bench::loadAverage()));
    } catch (const DbError &e) {
        std::fprintf(stderr, "tarvel_benchpaging: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
