/*
 * Tests DataGrid and its GridModel. Amounts are held as integer fen and shown as yuan with a
 * prefix, and an optional footer row after the data rows totals the flagged columns and follows
 * the filter. The footer is also shown in a separate view that stays pinned inside the viewport
 * while the data scrolls. Further tests cover query-backed paging with totals over the whole
 * result, export, per-cell editing through callbacks, and column fitting and PDF printing. The
 * helpers build a RowSet with the fields Name, Amount and Qty and three matching columns; the
 * footer row sits at index dataRowCount().
 */
#include "testsupport.h"

#include "common/datagrid.h"
#include "common/gridprinter.h"

#include <QHeaderView>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Rows of (name, fen, count).
RowSet rows(const QVector<std::tuple<QString, qint64, int>> &data) {
    // Each tuple becomes one row, with its values in the field order Name, Amount, Qty.
    RowSet rs;
    rs.columns = {QStringLiteral("Name"), QStringLiteral("Amount"), QStringLiteral("Qty")};
    for (const auto &[name, fen, qty] : data)
        rs.rows.push_back({name, fen, qty});
    return rs;
}

// The last two columns carry the true flag, and the footer tests show both are summed, while
// column 0 holds the footer label; the money column has a yuan prefix.
QVector<GridColumn> columns() {
    return {{QStringLiteral("名称"), QStringLiteral("name")}, // fields are found ignoring case
            {QStringLiteral("金额"), QStringLiteral("Amount"), GridColumn::Money, true, {}, QStringLiteral("￥")},
            {QStringLiteral("数量"), QStringLiteral("Qty"), GridColumn::Integer, true}};
}
} // namespace

class TestDataGrid : public QObject {
    Q_OBJECT
private slots:
    // Amounts are fen; the footer sums them exactly and follows the filter.
    void moneyInFenAndFooterTotals_data() {
        QTest::addColumn<QVector<qint64>>("fen");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("total");
        // 10 + 20 fen is exactly 30 fen, whereas 0.1 + 0.2 in double is not exactly 0.3.
        QTest::newRow("tenths that a double would not sum")
            << QVector<qint64>{10, 20} << QStringList{"￥0.10", "￥0.20"} << "￥0.30";
        // -350 + 123456789012 = 123456788662 fen, shown as ￥1234567886.62, with the minus sign
        // after the prefix.
        QTest::newRow("negative and large")
            << QVector<qint64>{-350, 123456789012} << QStringList{"￥-3.50", "￥1234567890.12"} << "￥1234567886.62";
        // With no rows the footer still shows a zero total, and the count column shows 2 × 0.
        QTest::newRow("no rows") << QVector<qint64>{} << QStringList{} << "￥0.00";
    }
    void moneyInFenAndFooterTotals() {
        QFETCH(QVector<qint64>, fen);
        QFETCH(QStringList, shown);
        QFETCH(QString, total);
        DataGrid grid;
        GridModel *m = grid.gridModel();
        m->setColumns(columns());
        m->setFooter(true);
        QVector<std::tuple<QString, qint64, int>> data;
        for (qint64 f : fen)
            data.push_back({QStringLiteral("x"), f, 2});
        m->setRows(rows(data));
        QStringList got;
        for (int r = 0; r < m->dataRowCount(); ++r)
            got << m->displayText(r, 1);
        QCOMPARE(got, shown);
        // The footer row is addressed at index dataRowCount(), one past the last data row.
        QCOMPARE(m->displayText(m->dataRowCount(), 0), QStringLiteral("合 计"));
        QCOMPARE(m->displayText(m->dataRowCount(), 1), total);
        // Each row has Qty 2, so the count total is twice the number of rows.
        QCOMPARE(m->displayText(m->dataRowCount(), 2), QString::number(2 * fen.size()));
        // AccessibleTextRole carries the same text as the display, so assistive tools read the
        // total.
        QCOMPARE(m->data(m->index(m->dataRowCount(), 1), Qt::AccessibleTextRole).toString(), total);
    }

    void footerFollowsTheFilter() {
        DataGrid grid;
        GridModel *m = grid.gridModel();
        m->setColumns(columns());
        m->setFooter(true);
        m->setRows(rows({{QStringLiteral("a"), 100, 1}, {QStringLiteral("b"), 250, 4}, {QStringLiteral("a"), 5, 2}}));
        // 100 + 250 + 5 = 355 fen.
        QCOMPARE(m->footerText(1), QStringLiteral("￥3.55"));
        m->setFilter(
            [](const RowSet &rs, int r) { return rs.value(r, QStringLiteral("Name")) == QStringLiteral("a"); });
        QCOMPARE(m->footerText(1), QStringLiteral("￥1.05"));
        QCOMPARE(m->footerText(2), QStringLiteral("3"));
        // A null filter brings every row back: Qty 1 + 4 + 2 = 7.
        m->setFilter(nullptr);
        QCOMPARE(m->footerText(2), QStringLiteral("7"));
        m->setFooter(false);
        // Without the footer, the index past the data gives empty text.
        QCOMPARE(m->displayText(m->dataRowCount(), 0), QString());
    }

    // The "合 计" row stays on screen while a long list scrolls, under the same columns.
    void footerStaysInViewWhileScrolling() {
        DataGrid grid;
        GridModel *m = grid.gridModel();
        m->setColumns(columns());
        m->setFooter(true);
        QVector<std::tuple<QString, qint64, int>> data;
        // 200 rows of 100 fen each total ￥200.00.
        for (int i = 0; i < 200; ++i)
            data.push_back({QStringLiteral("第%1行").arg(i), 100, 1});
        m->setRows(rows(data));
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QTableView *footer = grid.footerView();
        // Checked at the top, the middle and the end of the scroll range, so the footer never
        // moves with the data.
        const auto check = [&] {
            QVERIFY(footer->isVisible());
            const QRect vp = grid.viewport()->geometry();
            QVERIFY(vp.contains(footer->geometry()));
            QCOMPARE(footer->geometry().bottom(), vp.bottom());
            QCOMPARE(footer->model()->rowCount(), 1);
            QCOMPARE(footer->model()->index(0, 1).data().toString(), QStringLiteral("￥200.00"));
            // In the footer view the label is read through AccessibleTextRole.
            QCOMPARE(footer->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("合 计"));
            for (int c = 0; c < m->columnCount(); ++c)
                QCOMPARE(footer->columnWidth(c), grid.columnWidth(c));
        };
        check();
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() / 2);
        check();
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
        check();
        // Column widths and horizontal scrolling must carry over to the footer view so each total
        // stays under its column.
        grid.setColumnWidth(0, 500);
        QCOMPARE(footer->columnWidth(0), 500);
        grid.horizontalScrollBar()->setValue(40);
        QCOMPARE(footer->horizontalScrollBar()->value(), grid.horizontalScrollBar()->value());

        // A short list: the footer sits on its own row, right under the data.
        m->setRows(rows({{QStringLiteral("a"), 1, 1}}));
        QCoreApplication::processEvents(); // the view lays out its rows again
        // With one data row the footer starts where row 1 would start, right under the data
        // instead of at the viewport bottom.
        QCOMPARE(footer->geometry().top() - grid.viewport()->geometry().top(), grid.rowViewportPosition(1));
        m->setFooter(false);
        QVERIFY(!footer->isVisible());
    }

    // Printing and export read the footer through the model too.
    // A long list comes a page at a time as the view scrolls; the footer is the aggregate over
    // every row, and export takes every row, not just those scrolled to.
    void pagedRowsFetchAsTheViewScrolls() {
        TestApp app;
        Database &db = app.db();
        // Name is the primary key and is also given as the query's key field below.
        db.exec(QStringLiteral("create table GridRows (Name TEXT NOT NULL PRIMARY KEY, Amount INTEGER, Qty INTEGER)"));
        {
            Transaction tx(db);
            for (int i = 0; i < 1234; ++i)
                db.exec(QStringLiteral("insert into GridRows values(:n,:a,1)"),
                        {{QStringLiteral(":n"), QStringLiteral("r%1").arg(i, 4, 10, QLatin1Char('0'))},
                         {QStringLiteral(":a"), 100 + i}});
            tx.commit();
        }
        ReportQuery q{QStringLiteral("select Name,Amount,Qty from GridRows"), {}, {}};
        q.keys = {{QStringLiteral("Name")}};
        DataGrid g;
        g.resize(400, 300);
        GridModel *m = g.gridModel();
        m->setColumns(columns());
        m->setFooter(true);
        // Pages of 500 rows: only the first page is loaded, while totalRowCount() and the footer
        // cover the whole result.
        m->setQuery(db, q, 500);
        QCOMPARE(m->dataRowCount(), 500);
        QCOMPARE(m->totalRowCount(), 1234);
        // 123400 + 760761 = 884161 fen.
        QCOMPARE(m->footerText(1), QStringLiteral("￥8841.61")); // 100 x 1234 + (0 + ... + 1233) fen
        QCOMPARE(m->footerText(2), QStringLiteral("1234"));
        QVERIFY(m->canFetchMore({}));
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // QTRY_VERIFY spins the event loop until the view's fetch has run.
        g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum()); // the view asks for more
        QTRY_VERIFY(m->dataRowCount() > 500);
        m->fetchAll();
        QCOMPARE(m->dataRowCount(), 1234);
        QVERIFY(!m->canFetchMore({}));
        QCOMPARE(m->displayText(1233, 0), QStringLiteral("r1233"));
        QCOMPARE(m->footerText(1), QStringLiteral("￥8841.61")); // still the aggregate
        // Export reads every row of the result.
        QCOMPARE(gridexport::rows(g).size(), 1234);
        // Plain rows again: the footer sums what is loaded.
        m->setRows(rows({{QStringLiteral("x"), 5, 2}}));
        QCOMPARE(m->footerText(1), QStringLiteral("￥0.05"));
        QVERIFY(!m->canFetchMore({}));
    }

    void exportCarriesYuanNumbers() {
        DataGrid grid;
        grid.gridModel()->setColumns(columns());
        grid.gridModel()->setRows(rows({{QStringLiteral("a"), 1050, 3}}));
        const auto out = gridexport::rows(grid);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0][0].toString(), QStringLiteral("a"));
        // Export gives a Money value instead of the formatted text.
        QCOMPARE(out[0][1].value<Money>(), Money::fromFen(1050)); // written as yuan with two decimals
        // The integer column is exported as a number.
        QCOMPARE(out[0][2].toDouble(), 3.0);
    }

    // Only the cells the window allows take typed values; a write goes to the loaded row behind the
    // filter, and the editor starts from the stored value, not the shown text.
    void typedCellsReachTheirRow() {
        DataGrid grid;
        GridModel *m = grid.gridModel();
        m->setColumns(columns());
        m->setFooter(true);
        m->setRows(rows({{QStringLiteral("a"), 100, 1}, {QStringLiteral("b"), 250, 4}, {QStringLiteral("c"), 5, 2}}));
        // The filter hides "a", so visible row 0 is loaded row 1 ("b") and visible row 1 is "c".
        m->setFilter(
            [](const RowSet &rs, int r) { return rs.value(r, QStringLiteral("Name")) != QStringLiteral("a"); });
        // Until setEditing is called, no cell is editable.
        QVERIFY(!(m->flags(m->index(0, 2)) & Qt::ItemIsEditable)); // read-only until the window says
        QList<std::pair<int, QVariant>> writes;
        // The first callback decides, per loaded row and column, whether a cell is editable; the
        // second receives each write with the loaded row and its return value becomes setData's
        // result.
        m->setEditing(
            [](const RowSet &rs, int row, int column) {
                return column == 2 && rs.value(row, QStringLiteral("Name")) != QStringLiteral("c");
            },
            [&writes](int row, int, const QVariant &value) {
                writes.append({row, value});
                return value.toInt() > 0;
            });
        QVERIFY(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);
        QVERIFY(!(m->flags(m->index(0, 1)) & Qt::ItemIsEditable));
        // Visible row 1 is "c", which the first callback refuses.
        QVERIFY(!(m->flags(m->index(1, 2)) & Qt::ItemIsEditable));
        QVERIFY(!(m->flags(m->index(m->dataRowCount(), 2)) & Qt::ItemIsEditable)); // the footer
        // EditRole gives the stored fen, so an editor starts from 250 and not from the prefixed
        // text.
        QCOMPARE(m->data(m->index(0, 1), Qt::EditRole), QVariant(qint64(250)));
        QCOMPARE(m->data(m->index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("￥2.50"));
        QVERIFY(m->setData(m->index(0, 2), 7));
        // The value 0 reaches the writer, which refuses it, so setData fails but the write is
        // still recorded.
        QVERIFY(!m->setData(m->index(0, 2), 0));
        // A cell that is not editable, or a role other than EditRole, is refused before the writer
        // runs, which is why only two writes are recorded.
        QVERIFY(!m->setData(m->index(1, 2), 9));
        QVERIFY(!m->setData(m->index(0, 2), 9, Qt::DisplayRole));
        QCOMPARE(writes.size(), 2);
        // The writer gets loaded row 1, not visible row 0.
        QCOMPARE(writes[0].first, 1);
        QCOMPARE(writes[0].second.toInt(), 7);
        QCOMPARE(writes[1].second.toInt(), 0);
    }
    // A long text does not widen its column past the screen; a table wider than a portrait page
    // prints across a landscape one with every column's title on it, a narrow one stays upright.
    void wideTablesFitScreenAndPaper() {
        QTemporaryDir dir;
        // Returns whether the first page is wider than it is tall, read from the "W x H" size that
        // pdfinfo prints, together with the page text with spaces removed; pdfinfo and pdftotext
        // must be on the path.
        auto pdfPages = [&](DataGrid &grid, const QString &name) {
            const QString pdf = dir.filePath(name);
            gridprint::renderPdf(pdf, grid, {QStringLiteral("标题")});
            QProcess info;
            info.start(QStringLiteral("pdfinfo"), {pdf});
            info.waitForFinished(10000);
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            text.waitForFinished(10000);
            const QString size = QString::fromUtf8(info.readAllStandardOutput())
                                     .section(QStringLiteral("Page size:"), 1)
                                     .section(QLatin1Char('\n'), 0, 0);
            const QStringList wh = size.simplified().split(QLatin1Char(' '));
            return std::make_pair(wh.value(0).toDouble() > wh.value(2).toDouble(),
                                  QString::fromUtf8(text.readAllStandardOutput()).remove(QLatin1Char(' ')));
        };

        DataGrid narrow;
        narrow.gridModel()->setColumns(columns());
        narrow.gridModel()->setRows(rows({{QStringLiteral("a"), 1050, 3}}));
        // fitColumns sizes the columns to their content.
        narrow.fitColumns();
        const auto [narrowLandscape, narrowText] = pdfPages(narrow, QStringLiteral("n.pdf"));
        QVERIFY(!narrowLandscape);
        // 1050 fen prints as 10.50.
        QVERIFY(narrowText.contains(QStringLiteral("10.50")));

        DataGrid wide;
        QVector<GridColumn> cols;
        RowSet rs;
        for (int c = 0; c < 16; ++c) {
            cols.push_back({QStringLiteral("列%1").arg(c), QStringLiteral("f%1").arg(c)});
            rs.columns << QStringLiteral("f%1").arg(c);
        }
        QVector<QVariant> row;
        for (int c = 0; c < 16; ++c)
            row << (c == 0 ? QString(300, QChar(0x6d74)) : QStringLiteral("2026-12-13 10:41"));
        rs.rows.push_back(row);
        wide.gridModel()->setColumns(cols);
        wide.gridModel()->setRows(rs);
        wide.fitColumns();
        // In spite of that text, fitting leaves column 0 at most 480 wide.
        QVERIFY(wide.columnWidth(0) <= 480);
        const auto [wideLandscape, wideText] = pdfPages(wide, QStringLiteral("w.pdf"));
        QVERIFY(wideLandscape);
        // The last column's title appears, so no column is cut off the page; on failure the
        // extracted text is printed.
        QVERIFY2(wideText.contains(QStringLiteral("列15")), qPrintable(wideText));
    }
};

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
