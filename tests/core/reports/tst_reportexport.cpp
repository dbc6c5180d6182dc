// SPDX-License-Identifier: GPL-3.0-or-later
#include "minutebills.h"
#include "testsupport.h"
#include "xlsxread.h"

#include "app/database.h"
#include "app/money.h"
#include "members/memberimport.h"
#include "reports/financequeries.h"
#include "reports/gridcolumn.h"
#include "reports/reportquery.h"
#include "reports/salesqueries.h"
#include "reports/xlsxexport.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Today is 2026-12-01 in TestApp. Bill i is opened i minutes after 08:00 on 2026-11-30 with
// charged amount 37i+5 fen, and has one line of cost 100i+1 fen at 85% on a 90% bill.
constexpr int kBills = 1203; // more than two pages, batches and progress steps, not a multiple of any

qint64 charged(int i) {
    return 37LL * i + 5;
}

void seed(Database &db) {
    seedMinuteBills(db, kBills, charged, true);
}

salesqueries::SalesFilter everyBill() {
    return {{}, {}, {}, {}, QDate(2026, 11, 29), QDate(2026, 12, 1)};
}

financequeries::DetailFilter everyLine() {
    financequeries::DetailFilter f;
    f.from = QDate(2026, 11, 29);
    f.to = QDate(2026, 12, 1);
    f.states[1] = true;
    return f;
}

QVector<GridColumn> detailColumns() {
    return {
        {QStringLiteral("账单号"), QStringLiteral("KHConsumeSN")},
        {QStringLiteral("数量"), QStringLiteral("Num"), GridColumn::Integer, true},
        {QStringLiteral("折率(%)"), QStringLiteral("ZL")},
        {QStringLiteral("实收金额"), QStringLiteral("SSJE"), GridColumn::Money, true},
    };
}

// Every row as the grid shows it.
QVector<QStringList> shown(const RowSet &rs, const QVector<GridColumn> &columns) {
    const QVector<int> fields = gridcell::fieldIndexes(columns, rs.columns);
    QVector<QStringList> out;
    for (int r = 0; r < rs.size(); ++r) {
        QStringList row;
        for (int c = 0; c < columns.size(); ++c)
            row << gridcell::display(columns[c], rs, r, fields[c]);
        out << row;
    }
    return out;
}

qint64 sumOf(const RowSet &rs, const QString &field) {
    qint64 sum = 0;
    for (int r = 0; r < rs.size(); ++r)
        sum += rs.value(r, field).toLongLong();
    return sum;
}

QStringList filesIn(const QTemporaryDir &dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestReportExport : public QObject {
    Q_OBJECT
private slots:
    void streamedExportEqualsTheGrid_data() {
        QTest::addColumn<bool>("lines");
        QTest::newRow("bills, stored money") << false;
        QTest::newRow("lines, money rounded per line") << true;
    }
    // The workbook streamed from the query holds every row once, in order, each cell as the grid
    // shows it (money as yuan with two decimals), and nothing else is left in the folder.
    void streamedExportEqualsTheGrid() {
        QFETCH(bool, lines);
        TestApp app;
        seed(app.db());
        const ReportQuery q =
            lines ? financequeries::detailQuery(everyLine()) : salesqueries::salesBillsQuery(everyBill());
        const QVector<GridColumn> cols = lines ? detailColumns() : salesqueries::salesColumns();
        const QVector<QStringList> expected = shown(reportquery::all(app.db(), q), cols);
        QCOMPARE(expected.size(), kBills);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.xlsx"));
        QVector<qint64> steps;
        const xlsx::Exported done = xlsx::exportQuery(app.db(), q, cols, path, [&](qint64 n) {
            steps << n;
            return true;
        });
        QCOMPARE(done.status, xlsx::Exported::Written);
        QCOMPARE(done.rows, qint64(kBills));
        QCOMPARE(steps.last(), qint64(kBills));
        QCOMPARE(filesIn(dir), QStringList{QStringLiteral("out.xlsx")});

        const QVector<QStringList> sheet = xlsxread::sheet(path);
        QCOMPARE(sheet.size(), kBills + 1);
        QStringList titles;
        for (const GridColumn &c : cols)
            titles << c.title;
        QCOMPARE(sheet[0], titles);
        for (int r = 0; r < kBills; ++r) {
            QStringList row = sheet[r + 1];
            while (row.size() < cols.size())
                row << QString(); // empty cells are not written
            for (int c = 0; c < cols.size(); ++c) {
                if (cols[c].kind == GridColumn::Money) // a number of yuan, shown with two decimals
                    row[c] = QString::number(row[c].toDouble(), 'f', 2);
            }
            QCOMPARE(row, expected[r]);
        }
        // Money cells carry the two-decimal number format.
        QVERIFY(xlsxread::member(path, QStringLiteral("xl/styles.xml")).contains("formatCode=\"0.00\""));
    }

    // A result longer than a sheet streams on over further sheets, each with the titles, every row
    // once in the query's order, the total row at the end of the last.
    void longResultGoesOnOnFurtherSheets() {
        TestApp app;
        seed(app.db());
        const ReportQuery q = financequeries::detailQuery(everyLine());
        const QVector<GridColumn> cols = detailColumns();
        const QVector<QStringList> expected = shown(reportquery::all(app.db(), q), cols);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cwmxbb_data.xlsx"));
        constexpr int kSheetRows = 500; // 499 lines a sheet: 1203 take three sheets
        const xlsx::Exported done =
            xlsx::exportQuery(app.db(), q, cols, path, {},
                              {QStringLiteral("合 计"), {}, {}, QVariant::fromValue(Money::fromFen(7))}, kSheetRows);
        QCOMPARE(done.status, xlsx::Exported::Written);
        QCOMPARE(done.rows, qint64(kBills));
        QCOMPARE(done.sheets, 3);
        QCOMPARE(xlsx::exportedText(done), QStringLiteral("已导出1203行，共3个工作表。"));
        QCOMPARE(filesIn(dir), QStringList{QStringLiteral("cwmxbb_data.xlsx")});

        const auto book = members::openWorkbook(path);
        QCOMPARE(book->sheetCount(), 3);
        int next = 0;
        for (int s = 0; s < 3; ++s) {
            QCOMPARE(book->cell(s, 0, 0), cols[0].title);
            QCOMPARE(book->cell(s, 0, 3), cols[3].title);
            const int data = book->rowCount(s) - 1 - (s == 2 ? 1 : 0);
            QCOMPARE(data, s < 2 ? kSheetRows - 1 : kBills - 2 * (kSheetRows - 1));
            for (int r = 1; r <= data; ++r, ++next)
                QCOMPARE(book->cell(s, r, 0), expected[next][0]);
        }
        QCOMPARE(next, kBills);
        QCOMPARE(book->cell(2, book->rowCount(2) - 1, 0), QStringLiteral("合 计"));
        QCOMPARE(book->cell(2, book->rowCount(2) - 1, 3), QStringLiteral("0.07"));
    }

    void cancelledExportLeavesNoFile_data() {
        QTest::addColumn<bool>("olderFile");
        QTest::newRow("new file") << false;
        QTest::newRow("an older file of that name") << true;
    }
    // Stopped half way, the export removes what it wrote; an older workbook of that name stays
    // exactly as it was.
    void cancelledExportLeavesNoFile() {
        QFETCH(bool, olderFile);
        TestApp app;
        seed(app.db());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.xlsx"));
        if (olderFile) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("older");
        }
        qint64 last = 0;
        const xlsx::Exported done = xlsx::exportQuery(app.db(), salesqueries::salesBillsQuery(everyBill()),
                                                      salesqueries::salesColumns(), path, [&](qint64 n) {
                                                          last = n;
                                                          return n < 1000;
                                                      });
        QCOMPARE(done.status, xlsx::Exported::Cancelled);
        QCOMPARE(last, qint64(1000)); // stopped at the step that said so, not at the end
        QCOMPARE(filesIn(dir), olderFile ? QStringList{QStringLiteral("out.xlsx")} : QStringList());
        if (olderFile) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("older"));
        }
    }

    void pagesCoverTheResultAndTotalsItsLines_data() {
        QTest::addColumn<bool>("lines");
        QTest::newRow("bills") << false;
        QTest::newRow("lines") << true;
    }
    // Pages laid end to end are the whole result in its order; the totals over every row are the
    // sums of the lines, stored columns by the statement's sum and computed ones line by line.
    void pagesCoverTheResultAndTotalsItsLines() {
        QFETCH(bool, lines);
        TestApp app;
        seed(app.db());
        const ReportQuery q =
            lines ? financequeries::detailQuery(everyLine()) : salesqueries::salesBillsQuery(everyBill());
        const RowSet all = reportquery::all(app.db(), q);
        QCOMPARE(reportquery::count(app.db(), q), kBills);
        RowSet paged;
        reportquery::After after;
        for (int pages = 0; pages < 3; ++pages) {
            const RowSet page = reportquery::page(app.db(), q, after, 500);
            QCOMPARE(page.columns, all.columns);
            QCOMPARE(page.size(), std::min(500, kBills - pages * 500));
            paged.rows += page.rows;
            after = reportquery::keyOf(q, page, page.size() - 1);
        }
        QCOMPARE(paged.rows, all.rows);
        QVERIFY(reportquery::page(app.db(), q, after, 500).isEmpty());

        const QStringList fields =
            lines ? QStringList{QStringLiteral("Num"), QStringLiteral("SSJE")} : QStringList{QStringLiteral("SJXFCJE")};
        const QHash<QString, QVariant> totals = reportquery::totals(app.db(), q, fields);
        for (const QString &f : fields)
            QCOMPARE(totals.value(f).toLongLong(), sumOf(all, f));
        // The grid's one walk counts as it sums; reading the amounts straight from the statement
        // gives what building whole rows gives.
        const reportquery::Summary summary = reportquery::summarize(app.db(), q, fields);
        QCOMPARE(summary.rows, all.size());
        QCOMPARE(summary.totals, totals);
        ReportQuery byRows = q;
        byRows.lineAmount = {};
        QCOMPARE(reportquery::summarize(app.db(), byRows, fields).totals, totals);
        if (!lines) {
            qint64 expected = 0;
            for (int i = 0; i < kBills; ++i)
                expected += charged(i);
            QCOMPARE(totals.value(QStringLiteral("SJXFCJE")).toLongLong(), expected);
        }
    }

    // Every row comes once and in order whatever the batch: shorter than, equal to (the last
    // batch full, the next one empty) and longer than the result. On the server each batch is a
    // fetch from its cursor, and a cursor given up half way is closed.
    void rowStreamBatches() {
        TestApp app;
        seed(app.db());
        const QString sql = QStringLiteral("select KHConsumeSN from ConsumeMaster where KHConsumeSN<'B00020' order by "
                                           "KHConsumeSN");
        QStringList expected;
        for (const auto &row : app.db().query(sql).rows)
            expected << row.value(0).toString();
        QCOMPARE(expected.size(), 20);
        for (int batch : {1, 7, 20, 21}) {
            reportquery::RowStream rows(app.db(), sql, {}, batch);
            QStringList got;
            while (rows.next())
                got << rows.row().value(0).toString();
            QCOMPARE(got, expected);
            QVERIFY(!rows.next());
        }
        {
            reportquery::RowStream half(app.db(), sql, {}, 5);
            QVERIFY(half.next());
            QCOMPARE(half.columns().value(0).toLower(), QStringLiteral("khconsumesn"));
            if (TestApp::onServer())
                QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from pg_cursors where name<>''")).toInt(), 1);
        }
        if (TestApp::onServer())
            QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from pg_cursors where name<>''")).toInt(), 0);
        QCOMPARE(app.db().query(sql).size(), 20); // the connection is still usable
    }

    // A result of no rows still has its columns, and totals of 0.
    void emptyResult() {
        TestApp app;
        const ReportQuery q = financequeries::detailQuery(everyLine());
        const RowSet page = reportquery::page(app.db(), q, {}, 500);
        QVERIFY(page.isEmpty());
        QVERIFY(page.column(QStringLiteral("SSJE")) >= 0);
        const auto totals = reportquery::totals(app.db(), q, {QStringLiteral("Num"), QStringLiteral("SSJE")});
        QCOMPARE(totals.value(QStringLiteral("Num")).toLongLong(), 0);
        QCOMPARE(totals.value(QStringLiteral("SSJE")).toLongLong(), 0);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty.xlsx"));
        QCOMPARE(xlsx::exportQuery(app.db(), q, detailColumns(), path).status, xlsx::Exported::Written);
        QCOMPARE(xlsxread::sheet(path).size(), 1); // the titles alone
    }
};

QTEST_GUILESS_MAIN(TestReportExport)
#include "tst_reportexport.moc"
