/*
 * Tests QueryWindow through two subclasses. TwoGrids adds a second grid on its own tab and fills
 * both grids in runQuery. WatchesBusy records whether the wait cursor and the busy label are up
 * while runQuery runs, and can throw. The tests check that the first query runs once on the first
 * show, that export and print use the current tab's grid, titles and file name, that the busy
 * state is cleared whether the query returns or throws, and that the window fits the context's
 * client area.
 */
#include "testsupport.h"

#include "../../core/reports/xlsxread.h"
#include "common/datagrid.h"
#include "common/querywindow.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {
// A RowSet with one named column and one row per value, in the given order.
RowSet oneColumn(const QString &name, const QStringList &values) {
    RowSet rs;
    rs.columns = {name};
    for (const QString &v : values)
        rs.rows.push_back({v});
    return rs;
}

// Two result grids: cards on the first tab, bills on the second.
class TwoGrids : public QueryWindow {
public:
    // The base grid is named DBGridEh1 and its tab takes the window title; addGrid returns a
    // second grid, DBGridEh2, with its own tab caption, title lines and export file name.
    explicit TwoGrids(AppContext &ctx)
        : QueryWindow(ctx, QStringLiteral("两表查询"), {QStringLiteral("卡 表")}, QStringLiteral("cards.xls")) {
        grid()->gridModel()->setColumns({{QStringLiteral("卡号"), QStringLiteral("CardID")}});
        m_bills = addGrid(QStringLiteral("账单"), QStringLiteral("DBGridEh2"), {QStringLiteral("账 单 表")},
                          QStringLiteral("bills.xls"));
        m_bills->gridModel()->setColumns({{QStringLiteral("单号"), QStringLiteral("BillNo")}});
    }
    int queries = 0;

protected:
    void runQuery() override {
        ++queries;
        grid(0)->gridModel()->setRows(oneColumn(QStringLiteral("CardID"), {QStringLiteral("A001")}));
        m_bills->gridModel()->setRows(
            oneColumn(QStringLiteral("BillNo"), {QStringLiteral("B1"), QStringLiteral("B2")}));
    }

private:
    DataGrid *m_bills;
};

// Notes what the window shows while its query runs; fails when told to.
class WatchesBusy : public QueryWindow {
public:
    explicit WatchesBusy(AppContext &ctx)
        : QueryWindow(ctx, QStringLiteral("长查询"), {QStringLiteral("长 查 询")}, QStringLiteral("long.xls")) {}
    bool fail = false;
    bool waitCursor = false, statusShown = false;

protected:
    void runQuery() override {
        // Both are read inside runQuery because the test checks them again after the query
        // returns, when both must be gone.
        const QCursor *c = QGuiApplication::overrideCursor();
        waitCursor = c && c->shape() == Qt::WaitCursor;
        statusShown = child<QLabel>(*this, "lblBusy")->isVisible();
        if (fail)
            throw DbError(QStringLiteral("disk I/O error"), DbError::Kind::IO);
    }
};
} // namespace

class TestQueryWindow : public QObject {
    Q_OBJECT
private slots:
    void eachTabExportsAndPrintsItsOwnGrid() {
        TestApp app;
        TwoGrids w(*app.ctx);
        w.show();
        QCOMPARE(w.queries, 1);
        w.hide();
        w.show(); // the first load happens once
        QCOMPARE(w.queries, 1);
        auto *tabs = child<QTabWidget>(w, "tabGrids");
        QCOMPARE(w.gridCount(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("两表查询"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("账单"));
        QCOMPARE(w.grid()->objectName(), QStringLiteral("DBGridEh1"));

        QTest::mouseClick(child<QPushButton>(w, "btnExport"), Qt::LeftButton);
        QCOMPARE(QFileInfo(app.prompts.opened.value(0)).fileName(), QStringLiteral("cards.xlsx"));
        // The export name given as cards.xls is written as cards.xlsx; its sheet has the header
        // row plus one data row, so two rows (the bills sheet has three).
        QCOMPARE(xlsxread::sheet(app.prompts.opened[0]).size(), 2);

        tabs->setCurrentIndex(1);
        QCOMPARE(w.grid(), child<DataGrid>(w, "DBGridEh2"));
        QCOMPARE(w.titleLines(), QStringList{QStringLiteral("账 单 表")});
        QTest::mouseClick(child<QPushButton>(w, "btnExport"), Qt::LeftButton);
        QCOMPARE(QFileInfo(app.prompts.opened.value(1)).fileName(), QStringLiteral("bills.xlsx"));
        const QVector<QStringList> sheet = xlsxread::sheet(app.prompts.opened[1]);
        QCOMPARE(sheet.size(), 3);
        QCOMPARE(sheet[0], QStringList{QStringLiteral("单号")});

        QString previewed;
        // The hook is handed the modal dialog and returns 0 as its result; it records the title
        // only when the dialog is a print preview.
        ModalHookGuard hook([&previewed](QDialog &d) {
            previewed = qobject_cast<QPrintPreviewDialog *>(&d) ? d.windowTitle() : QString();
            return 0;
        });
        QTest::mouseClick(child<QPushButton>(w, "btnPrint"), Qt::LeftButton);
        QCOMPARE(previewed, QStringLiteral("打印预览"));
    }

    // While the query runs the window shows the wait cursor and its status text; both go away
    // when the query returns, and also when it fails.
    void showsBusyWhileTheQueryRuns_data() {
        QTest::addColumn<bool>("fail");
        QTest::newRow("returns") << false;
        QTest::newRow("fails") << true;
    }
    void showsBusyWhileTheQueryRuns() {
        QFETCH(bool, fail);
        TestApp app;
        WatchesBusy w(*app.ctx);
        w.show(); // the first query, on showing
        QVERIFY(w.waitCursor && w.statusShown);
        QVERIFY(!QGuiApplication::overrideCursor());
        w.waitCursor = w.statusShown = false;
        w.fail = fail;
        QTest::mouseClick(child<QPushButton>(w, "btnQuery"), Qt::LeftButton);
        QVERIFY(w.waitCursor);
        QVERIFY(w.statusShown);
        QCOMPARE(child<QLabel>(w, "lblBusy")->text(), QStringLiteral("正在查询，请稍候..."));
        // After the query the label text stays set but the label is hidden and the override cursor
        // is gone, whether or not it threw; only the throwing run adds a prompt.
        QVERIFY(!child<QLabel>(w, "lblBusy")->isVisible());
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(app.prompts.shown.size(), fail ? 1 : 0);
    }

    // A query window opens inside the working area and cannot grow over the rest of the screen.
    void staysWithinTheWorkingArea() {
        TestApp app;
        app.ctx->clientArea = QRect(20, 80, 700, 400);
        TwoGrids w(*app.ctx);
        w.show();
        QVERIFY(w.width() <= 700 && w.height() <= 400);
        // The maximum size is the client area's size and the maximize button is removed, so the
        // window cannot grow past the area.
        QCOMPARE(w.maximumSize(), QSize(700, 400));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        // Centred in the client area, with x one pixel to the right: for example a 600×300 window
        // sits at (20+50+1, 80+50) = (71, 130).
        QCOMPARE(w.pos(), QPoint(20 + (700 - w.width()) / 2 + 1, 80 + (400 - w.height()) / 2));
    }
};

QTEST_MAIN(TestQueryWindow)
#include "tst_querywindow.moc"
