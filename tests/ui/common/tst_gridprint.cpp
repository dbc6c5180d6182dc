// Printing a long grid: the page count first (asked, or refused over the cap), pages built from
// the query read forward with a progress that can stop them, and every row on paper.
#include "minutebills.h"
#include "testsupport.h"

#include "common/datagrid.h"
#include "common/gridprinter.h"
#include "reports/financequeries.h"

#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int kBills = 1203; // bill Bnnnnn has one line: 1203 lines and a total row

qint64 charged(int i) {
    return 37LL * i + 5;
}

QVector<GridColumn> lineColumns() {
    return {
        {QStringLiteral("账单号"), QStringLiteral("KHConsumeSN")},
        {QStringLiteral("数量"), QStringLiteral("Num"), GridColumn::Integer, true},
        {QStringLiteral("实收金额"), QStringLiteral("SSJE"), GridColumn::Money, true},
    };
}

// The lines of every bill as the financial detail reads them, a page of 100 loaded.
void showLines(DataGrid &grid, Database &db) {
    financequeries::DetailFilter f;
    f.from = QDate(2026, 11, 29);
    f.to = QDate(2026, 12, 1);
    grid.gridModel()->setColumns(lineColumns());
    grid.gridModel()->setFooter(true);
    grid.gridModel()->setQuery(db, financequeries::detailQuery(f), 100);
}

QString run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString &pdf) {
    return run(QStringLiteral("pdfinfo"), {pdf})
        .section(QStringLiteral("Pages:"), 1)
        .section(QLatin1Char('\n'), 0, 0)
        .trimmed()
        .toInt();
}

// N of "共N页，..." in text, 0 when absent.
qint64 pagesIn(const QString &text) {
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^共(\\d+)页，")).match(text);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

QStringList filesIn(const QTemporaryDir &dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

class TestGridPrint : public QObject {
    Q_OBJECT
private slots:
    // The PDF of a result read through its query holds every row once and the total row, the grid
    // still holds only the page it loaded, and the pages are those the question announced.
    void streamedPrintHoldsEveryRow() {
        TestApp app;
        seedMinuteBills(app.db(), kBills, charged, true);
        DataGrid grid;
        showLines(grid, app.db());
        QCOMPARE(grid.gridModel()->totalRowCount(), kBills);
        QCOMPARE(grid.gridModel()->rowSet().size(), 100);

        app.prompts.answers.enqueue(false);
        gridprint::print(*app.ctx, nullptr, grid, {QStringLiteral("财 务 明 细 报 表")});
        const qint64 announced = pagesIn(app.prompts.lastText());
        QCOMPARE(app.prompts.lastText(), QStringLiteral("共%1页，是否继续打印?").arg(announced));
        QVERIFY(announced > gridprint::kAskAbovePages);

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("lines.pdf"));
        QVector<qint64> steps;
        QVERIFY(gridprint::renderPdf(pdf, grid, {QStringLiteral("财 务 明 细 报 表")}, 11, &app.db(), [&](qint64 n) {
            steps << n;
            return true;
        }));
        QCOMPARE(grid.gridModel()->rowSet().size(), 100); // read from the query, not loaded
        QCOMPARE(pdfPages(pdf), int(announced));
        QCOMPARE(steps.size(), int(announced));
        QCOMPARE(steps.last(), announced);

        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QMap<QString, int> seen;
        QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("B\\d{5}")).globalMatch(text);
        while (it.hasNext())
            ++seen[it.next().captured(0)];
        QCOMPARE(seen.size(), kBills);
        for (int i = 0; i < kBills; ++i)
            QCOMPARE(seen.value(QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0'))), 1);
        QString flat = text;
        flat.remove(QLatin1Char(' '));
        QCOMPARE(flat.count(QStringLiteral("合计")), 1);
        QVERIFY(flat.contains(grid.gridModel()->footerText(2).remove(QLatin1Char(' '))));
        QCOMPARE(flat.count(QStringLiteral("第%1页共%1页").arg(announced)), 1);
    }

    // A short result goes straight to the preview; a long one only after a yes, and the preview
    // then builds exactly the pages announced, with progress.
    void longResultAsksFirst_data() {
        QTest::addColumn<int>("bills");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("previewed");
        QTest::newRow("short") << 30 << false << false << true;
        QTest::newRow("long, yes") << kBills << true << true << true;
        QTest::newRow("long, no") << kBills << false << true << false;
    }
    void longResultAsksFirst() {
        QFETCH(int, bills);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, previewed);
        TestApp app;
        seedMinuteBills(app.db(), bills, charged, true);
        DataGrid grid;
        showLines(grid, app.db());
        app.prompts.answers.enqueue(answer);
        int previewPages = -1;
        ModalHookGuard hook([&previewPages](QDialog &d) {
            auto *w = d.findChild<QPrintPreviewWidget *>();
            if (!qobject_cast<QPrintPreviewDialog *>(&d) || !w)
                return -1;
            w->updatePreview(); // builds the pages as showing it does
            previewPages = w->pageCount();
            return 0;
        });
        gridprint::print(*app.ctx, nullptr, grid, {QStringLiteral("标题")});
        QCOMPARE(app.prompts.shown.size(), asked ? 1 : 0);
        QCOMPARE(previewPages >= 0, previewed);
        if (asked)
            QVERIFY(app.prompts.shown[0].text.endsWith(QStringLiteral("页，是否继续打印?")));
        if (previewed) {
            const qint64 pages = asked ? pagesIn(app.prompts.shown[0].text) : 1;
            QCOMPARE(previewPages, int(pages));
            QCOMPARE(app.prompts.progressTexts, QStringList{QStringLiteral("正在生成打印页面，请稍候...")});
            QCOMPARE(app.prompts.progressSteps.last(), pages);
        }
    }

    // Beyond the cap the print is refused with its page count, before any more rows are read.
    void overTheCapIsRefused() {
        TestApp app;
        DataGrid grid;
        grid.gridModel()->setColumns(lineColumns());
        // A result of 135,177 rows as its kept totals count it; each page read passes complete().
        ReportQuery q;
        q.select = QStringLiteral("select KHConsumeSN,Num,RealPay as SSJE,ID from ConsumeDetail");
        q.keys = {{QStringLiteral("ID")}};
        int fetches = 0;
        q.complete = [&fetches](RowSet &) { ++fetches; };
        q.summary = [](Database &, const QStringList &fields) {
            reportquery::Summary s;
            s.rows = 135177;
            for (const QString &f : fields)
                s.totals.insert(f, qint64(0));
            return std::optional<reportquery::Summary>(s);
        };
        grid.gridModel()->setQuery(app.db(), q);
        QCOMPARE(grid.gridModel()->totalRowCount(), 135177);
        const int shownPages = fetches;
        bool previewed = false;
        ModalHookGuard hook([&previewed](QDialog &) {
            previewed = true;
            return 0;
        });
        gridprint::print(*app.ctx, nullptr, grid, {QStringLiteral("标题")});
        QCOMPARE(app.prompts.shown.size(), 1);
        const qint64 pages = pagesIn(app.prompts.lastText());
        QVERIFY(pages > gridprint::kMaxPages);
        QCOMPARE(
            app.prompts.lastText(),
            QStringLiteral("共%1页，超过打印上限%2页，请缩小查询范围后再打印。").arg(pages).arg(gridprint::kMaxPages));
        QVERIFY(!previewed);
        QCOMPARE(fetches, shownPages); // only the page the grid showed
    }

    // Stopped while the pages are built: the PDF is not written at all, and the preview closes
    // with "打印已取消。".
    void cancelLeavesNothingPrinted() {
        TestApp app;
        seedMinuteBills(app.db(), kBills, charged, true);
        DataGrid grid;
        showLines(grid, app.db());

        QTemporaryDir dir;
        qint64 last = 0;
        QVERIFY(!gridprint::renderPdf(dir.filePath(QStringLiteral("p.pdf")), grid, {QStringLiteral("标题")}, 13,
                                      &app.db(), [&last](qint64 n) {
                                          last = n;
                                          return n < 3;
                                      }));
        QCOMPARE(last, qint64(3));
        QCOMPARE(filesIn(dir), QStringList());

        app.prompts.answers.enqueue(true);
        app.prompts.cancelProgressAt = 2;
        bool rendered = false;
        ModalHookGuard hook([&rendered](QDialog &d) {
            if (auto *w = d.findChild<QPrintPreviewWidget *>()) {
                w->updatePreview();
                rendered = true;
            }
            return 0;
        });
        gridprint::print(*app.ctx, nullptr, grid, {QStringLiteral("标题")});
        QVERIFY(rendered);
        QCOMPARE(app.prompts.progressSteps.last(), qint64(2)); // no page built after the cancel
        QCOMPARE(app.prompts.lastText(), QStringLiteral("打印已取消。"));
    }
};

QTEST_MAIN(TestGridPrint)
#include "tst_gridprint.moc"
