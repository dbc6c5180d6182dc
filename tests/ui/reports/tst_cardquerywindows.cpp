/*
 * Tests the member-card query windows: card balances, member details, recharges, issued cards and
 * gift exchanges, plus the tiles that open them. Each test builds a fresh TestApp, seeds the same
 * fixture, and shows the window, which fills its grid without a query call. Rows and the totals
 * row are read back through the helpers below. Filters are driven by key clicks, combo changes or
 * direct query() calls. Prompts are recorded in app.prompts, which also supplies queued answers,
 * and ModalHookGuard replaces the modal run of any dialog so previews and tile windows never
 * block.
 */
#include "testsupport.h"

#include "../../core/reports/xlsxread.h"
#include "app/database.h"
#include "app/tileregistry.h"
#include "common/datagrid.h"
#include "common/gridprinter.h"
#include "common/modal.h"
#include "reports/uCX_FKXX.h"
#include "reports/uCX_JFWP.h"
#include "reports/ucx_hyzlxx.h"
#include "reports/ucx_kczxx.h"
#include "reports/ucx_kyecx.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTest>

namespace {
// Seeds one fixture shared by every test here; money columns are in fen and are shown as yuan, so
// Balance 10000 appears as 100.00. Card B001 points at CustID 99, which has no CustomerInfo row,
// so windows that join cards to members differ in whether B001 is listed. A002's 2026-11-01
// recharge and its 2026-10-20 exchange fall before the default date ranges.
void seed(Database &db) {
    db.execScript(QStringLiteral(
        "insert into RebateInfo(CardType,TypeName) values(1,'金卡');"
        "insert into CustomerInfo(CustID,CustomerName,CustomerID,KHAH,Addr) values(10,'张三','110','游泳','北京路');"
        "insert into CustomerInfo(CustID,CustomerName,CustomerID,KHAH,Addr) values(11,'李四','120','足球','南京路');"
        "insert into CardInfo(CardID,CardType,CardPwd,CardCustID,CustomerID,CardState,Balance,CurrentScore,"
        "TotalExpenditure,ZSCORE,BKRY,CreateTime) values"
        "('A001',1,'pw',10,'ID1',1,10000,3,1050,5,'小王','2026-11-30 09:00:00'),"
        "('A002',1,'pw',11,'ID2',2,450,12,0,7,'小王','2026-11-28 09:00:00'),"
        "('B001',1,'pw',99,'ID3',1,25025,0,100,0,'小李','2026-11-01 09:00:00');"
        "insert into CardBill(CardID,OpTime,OpType,OpUser,Amount,OtherBZ) values"
        "('A001','2026-11-30 10:00:00','开户','admin',10000,'经理'),"
        "('A002','2026-12-01 11:00:00','充值','admin',5050,''),"
        "('A002','2026-11-01 11:00:00','充值','admin',7000,'');"
        "insert into JF_THSP(CardID,ThItemName,ThItemSL,jf_num,KSYJF,THRQ,OpUserID) values"
        "('A001','毛巾',2,40,60,'2026-11-20 10:00:00','admin'),"
        "('A002','拖鞋',1,30,20,'2026-10-20 10:00:00','admin');"));
}

// Collects the displayed text of one column over the data rows only, stopping before the totals
// row.
QStringList shownColumn(const DataGrid *g, int column) {
    QStringList out;
    for (int r = 0; r < g->gridModel()->dataRowCount(); ++r)
        out << g->gridModel()->displayText(r, column);
    return out;
}

// The totals row sits right after the last data row, so its index is dataRowCount(); with three
// data rows it is row 3.
QString footer(const DataGrid *g, int column) {
    return g->gridModel()->displayText(g->gridModel()->dataRowCount(), column);
}

// Extracts the PDF's text with the external pdftotext tool, waiting up to ten seconds. If the tool
// cannot run or does not finish, the output read is empty and the later contains() checks fail.
QString pdfText(const QString &pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestCardQueryWindows : public QObject {
    Q_OBJECT
private slots:
    // The low-balance threshold is set to 5 yuan before the window is built, so A002 (4.50) is
    // under it and A001 (100.00) is above it.
    void cardBalanceQuery() {
        TestApp app;
        seed(app.db());
        app.ctx->settings.lowBalance = Money::fromYuan(5);
        Tfrmcx_kyecx w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("卡余额查询"));
        auto *g = child<DataGrid>(w, "DBGridEh1");
        auto *field = child<QComboBox>(w, "fcomboZD");
        auto *value = child<QLineEdit>(w, "fedtValue");
        auto *panel = child<QWidget>(w, "pnlTJ");
        auto *op = child<QComboBox>(w, "fcomboTJ");
        auto *value2 = child<QLineEdit>(w, "fedtValue2");
        QVERIFY(panel->isHidden());
        QCOMPARE(op->currentText(), QStringLiteral(">"));
        // The card whose member is missing is listed with an empty name.
        QCOMPARE(shownColumn(g, 0), (QStringList{"A001", "A002", "B001"}));
        QCOMPARE(shownColumn(g, 1), (QStringList{"张三", "李四", ""}));
        QCOMPARE(shownColumn(g, 4), (QStringList{"正在使用", "已挂失", "正在使用"}));
        // Balance divided by 100: 10000, 450 and 25025 fen.
        QCOMPARE(shownColumn(g, 5), (QStringList{"100.00", "4.50", "250.25"}));
        QCOMPARE(footer(g, 0), QStringLiteral("合 计"));
        // Sum of the balances: 100.00 + 4.50 + 250.25 = 354.75. Column 6 totals CurrentScore 3 +
        // 12 + 0 = 15, and column 7 totals TotalExpenditure 1050 + 0 + 100 fen = 11.50.
        QCOMPARE(footer(g, 5), QStringLiteral("354.75"));
        QCOMPARE(footer(g, 6), QStringLiteral("15"));
        QCOMPARE(footer(g, 7), QStringLiteral("11.50"));
        // Below the low-balance threshold the row is red.
        const auto colour = [g](int row) {
            return g->gridModel()->data(g->gridModel()->index(row, 0), Qt::ForegroundRole).value<QBrush>().color();
        };
        QCOMPARE(colour(1), QColor(Qt::red));
        QVERIFY(colour(0) != QColor(Qt::red));

        // Text field: Enter in the value runs the query.
        QTest::keyClicks(value, QStringLiteral("A"));
        QTest::keyClick(value, Qt::Key_Return);
        // The typed "A" matches A001 and A002 but not B001.
        QCOMPARE(shownColumn(g, 0), (QStringList{"A001", "A002"}));

        // A numeric field swaps the value edit for the operator panel.
        field->setCurrentIndex(6); // 卡内余额
        QVERIFY(!panel->isHidden());
        QVERIFY(value->isHidden());
        QCOMPARE(w.focusWidget(), op);
        QTest::keyClicks(value2, QStringLiteral("100.5"));
        QTest::keyClick(value2, Qt::Key_Return);
        // 100.5 is refused with exactly one error prompt, and the grid is left empty rather than
        // keeping the earlier rows.
        QCOMPARE(app.prompts.shown.size(), 1);
        QCOMPARE(app.prompts.shown[0].title, QStringLiteral("提示"));
        QCOMPARE(app.prompts.shown[0].icon, Prompts::Icon::Error);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("输入格式不正确!"));
        QCOMPARE(g->gridModel()->dataRowCount(), 0);
        value2->setText(QStringLiteral("100"));
        QTest::mouseClick(child<QPushButton>(w, "btnQuery"), Qt::LeftButton);
        // With the operator ">" and 100 read as yuan, only B001 (250.25) passes; A001, at exactly
        // 100.00, does not.
        QCOMPARE(shownColumn(g, 0), QStringList{"B001"});
        op->setCurrentIndex(4); // <=
        w.query();
        // With "<=" the same 100 keeps A001 (equal) and A002 (4.50).
        QCOMPARE(shownColumn(g, 0), (QStringList{"A001", "A002"}));
        field->setCurrentIndex(4); // 卡状态
        QVERIFY(panel->isHidden());
        QCOMPARE(w.focusWidget(), value);
        // The status field matches the shown text: "挂失" finds A002, whose state 2 is displayed as
        // 已挂失.
        value->setText(QStringLiteral("挂失"));
        w.query();
        QCOMPARE(shownColumn(g, 0), QStringList{"A002"});
        // Only the refused 100.5 raised a prompt; the valid queries showed none.
        QCOMPARE(app.prompts.shown.size(), 1);
    }

    // Exports go to a fixed file name in the app's directory. An empty grid gives a message and no
    // file. Otherwise a question is asked first, and only a yes writes the workbook and opens it.
    void exportWritesTheGridAndOverwrites() {
        TestApp app;
        seed(app.db());
        Tfrmcx_kyecx w(*app.ctx);
        w.show();
        auto *value = child<QLineEdit>(w, "fedtValue");
        const QString path = QDir(app.dir.path()).filePath(QStringLiteral("hycxkye_data.xlsx"));
        QCOMPARE(w.exportPath(), path);

        value->setText(QStringLiteral("none"));
        w.query();
        w.exportData();
        QCOMPARE(app.prompts.lastText(), QStringLiteral("没有可导出项!"));
        QCOMPARE(app.prompts.shown.last().kind, QStringLiteral("message"));
        QVERIFY(!QFile::exists(path));

        value->clear();
        w.query();
        // The queued false declines the confirmation. The click below finds no queued answer, and
        // the export goes ahead.
        app.prompts.answers.enqueue(false);
        w.exportData();
        QCOMPARE(app.prompts.lastText(), QStringLiteral("确认要导出数据吗？"));
        QCOMPARE(app.prompts.shown.last().kind, QStringLiteral("question"));
        QVERIFY(!QFile::exists(path));
        QVERIFY(app.prompts.opened.isEmpty());

        QTest::mouseClick(child<QPushButton>(w, "btnExport"), Qt::LeftButton);
        QCOMPARE(app.prompts.opened, QStringList{path});
        QVector<QStringList> rows = xlsxread::sheet(path);
        // One header row plus the three cards.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0], (QStringList{"会员卡号", "会员姓名", "证件号码", "卡类型", "卡状态", "卡内余额", "卡内积分",
                                       "累计消费"}));
        // Cells carry plain numbers, 100 and 10.5, not the grid's two-decimal text, and the card
        // type comes through as its name 金卡.
        QCOMPARE(rows[1], (QStringList{"A001", "张三", "ID1", "金卡", "正在使用", "100", "3", "10.5"}));
        QCOMPARE(rows[3].first(), QStringLiteral("B001"));
        // No exported cell holds the seeded password value.
        for (const QStringList &r : rows)
            QVERIFY(!r.contains(QStringLiteral("pw")));

        // A second export replaces the first file.
        value->setText(QStringLiteral("A002"));
        w.query();
        w.exportData();
        rows = xlsxread::sheet(path);
        // The header plus A002 only; none of the earlier four-row sheet is kept.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].first(), QStringLiteral("A002"));
        QCOMPARE(app.prompts.opened.size(), 2);
    }

    void printShowsTitleRowsAndFooter() {
        TestApp app;
        seed(app.db());
        Tfrmcx_kyecx w(*app.ctx);
        w.show();
        // The first title line has its characters spaced out, and the second is fourteen blanks;
        // the same lines feed renderPdf.
        QCOMPARE(w.titleLines(), (QStringList{"卡 信 息 报 表", QString(14, QLatin1Char(' '))}));
        const QString pdf = QDir(app.dir.path()).filePath(QStringLiteral("p.pdf"));
        QVERIFY(gridprint::renderPdf(pdf, *w.grid(), w.titleLines()));
        // pdftotext drops the blanks between the title's characters.
        const QString text = pdfText(pdf).remove(QLatin1Char(' '));
        // QVERIFY2 prints the extracted text on failure, so a layout change can be seen.
        QVERIFY2(text.contains(QStringLiteral("卡信息报表")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("会员卡号")));
        QVERIFY(text.contains(QStringLiteral("A002")));
        QVERIFY(text.contains(QStringLiteral("合计")));
        QVERIFY(text.contains(QStringLiteral("354.75")));

        // While the guard lives, any dialog's modal run is replaced by the callback. The callback
        // records whether the print button opened a QPrintPreviewDialog and returns 0 instead of
        // showing it.
        ModalHookGuard hook;
        QString seen;
        hook.set([&seen](QDialog &d) {
            seen = qobject_cast<QPrintPreviewDialog *>(&d) ? d.objectName() : QStringLiteral("other");
            return 0;
        });
        QTest::mouseClick(child<QPushButton>(w, "btnPrint"), Qt::LeftButton);
        QCOMPARE(seen, QStringLiteral("PrintPreview"));
    }

    // The window places itself from ctx->clientArea, which is set before construction. With the
    // area (0, 60, 1000, 600) it lands at (11, 69) and is 581 high.
    void memberQuery() {
        TestApp app;
        seed(app.db());
        app.ctx->clientArea = QRect(0, 60, 1000, 600);
        Tfrmcx_hyzlxx w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("会员信息查询"));
        QCOMPARE(w.pos(), QPoint(11, 69));
        QCOMPARE(w.height(), 581);
        auto *g = w.grid();
        // Inner joins: the card without a member is not listed.
        QCOMPARE(shownColumn(g, 0), (QStringList{"A001", "A002"}));
        // Fifteen columns and no totals row, unlike the balance window.
        QCOMPARE(g->gridModel()->columnCount(), 15);
        QVERIFY(!g->gridModel()->hasFooter());
        auto *card = child<QLineEdit>(w, "fedtKH");
        QTest::keyClicks(card, QStringLiteral("A002"));
        QTest::keyClick(card, Qt::Key_Return);
        // Enter in the card field runs the query; A002 belongs to 李四.
        QCOMPARE(shownColumn(g, 1), QStringList{"李四"});
        // The card number stays selected so that the next swipe replaces it.
        QCOMPARE(card->selectedText(), QStringLiteral("A002"));
        QCOMPARE(w.focusWidget(), card);
        card->clear();
        auto *hobby = child<QLineEdit>(w, "fedtAH");
        hobby->setText(QStringLiteral("游"));
        QTest::keyClick(hobby, Qt::Key_Return);
        // The hobby field matches part of KHAH: "游" finds 游泳, which belongs to A001's member.
        QCOMPARE(shownColumn(g, 0), QStringList{"A001"});
        QCOMPARE(xlsx_name(w), QStringLiteral("hyzlcx_data.xlsx"));
    }

    // The default range runs from 2026-11-24 to today, 2026-12-01, so A002's 2026-11-01 recharge
    // stays out until dp1 is moved back.
    void rechargeQuery() {
        TestApp app;
        seed(app.db());
        Tfrmcx_kczxx w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("卡充值查询"));
        QCOMPARE(child<QDateEdit>(w, "dp1")->date(), QDate(2026, 11, 24));
        QCOMPARE(child<QDateEdit>(w, "dp2")->date(), QDate(2026, 12, 1));
        auto *g = w.grid();
        QCOMPARE(shownColumn(g, 0), (QStringList{"A001", "A002"}));
        // Amounts carry a ￥ prefix: 10000 fen is ￥100.00 and 5050 fen is ￥50.50, totalling
        // ￥150.50.
        QCOMPARE(shownColumn(g, 3), (QStringList{"￥100.00", "￥50.50"}));
        QCOMPARE(footer(g, 3), QStringLiteral("￥150.50"));
        QCOMPARE(shownColumn(g, 5), (QStringList{"经理", ""}));
        auto *amount = child<QLineEdit>(w, "fedtJE");
        amount->setText(QStringLiteral("五十"));
        QTest::keyClick(amount, Qt::Key_Return);
        // Text that is not a number is refused with an error prompt.
        QCOMPARE(app.prompts.lastText(), QStringLiteral("金额格式不正确!"));
        QCOMPARE(app.prompts.shown.last().icon, Prompts::Icon::Error);
        QCOMPARE(g->gridModel()->dataRowCount(), 2); // left as it was
        amount->setText(QStringLiteral("50.5"));
        w.query();
        // The amount 50.5 keeps only A002's ￥50.50 line.
        QCOMPARE(shownColumn(g, 0), QStringList{"A002"});
        amount->setText(QStringLiteral("0"));
        child<QDateEdit>(w, "dp1")->setDate(QDate(2026, 11, 1));
        w.query();
        // The amount 0, with the range starting 2026-11-01, lists all three CardBill lines,
        // including A002's 7000 fen recharge.
        QCOMPARE(g->gridModel()->dataRowCount(), 3);
        QCOMPARE(xlsx_name(w), QStringLiteral("hycxkcz_data.xlsx"));
    }

    // B001 was issued on 2026-11-01, before the default range, so it is not listed.
    void issuedCardsQuery() {
        TestApp app;
        seed(app.db());
        TfrmCX_FKXX w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("发卡信息查询"));
        // The first title line ends in two blanks, and the second line is seventeen blanks.
        QCOMPARE(w.titleLines(), (QStringList{"发 卡 信 息 报 表  ", QString(17, QLatin1Char(' '))}));
        auto *g = w.grid();
        QCOMPARE(shownColumn(g, 0), (QStringList{"A002", "A001"})); // by issue time, within the last 7 days
        QCOMPARE(shownColumn(g, 5), (QStringList{"1", "1"}));
        QCOMPARE(footer(g, 5), QStringLiteral("2"));
        // Column 5 shows 1 per card, so its total is the card count, 2. Column 6 totals ZSCORE, 5
        // + 7 = 12.
        QCOMPARE(footer(g, 6), QStringLiteral("12"));
        auto *state = child<QComboBox>(w, "comboZT");
        QCOMPARE(state->itemText(0), QStringLiteral("所有"));
        state->setCurrentIndex(2); // 已挂失
        w.query();
        // State index 2 lists only A002, and the count footer follows the filtered rows.
        QCOMPARE(shownColumn(g, 0), QStringList{"A002"});
        QCOMPARE(footer(g, 5), QStringLiteral("1"));
        QCOMPARE(xlsx_name(w), QStringLiteral("hycxfk_data.xlsx"));
    }

    // dp1 opens on 2026-11-01, so of the two JF_THSP rows only the 2026-11-20 毛巾 exchange is in
    // range.
    void giftExchangeQuery() {
        TestApp app;
        seed(app.db());
        TfrmCX_JFWP w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("礼品兑换查询"));
        QCOMPARE(child<QDateEdit>(w, "dp1")->date(), QDate(2026, 11, 1));
        auto *g = w.grid();
        QCOMPARE(shownColumn(g, 3), QStringList{"毛巾"});
        // OpUserID admin is shown by its display name.
        QCOMPARE(shownColumn(g, 7), QStringList{"系统管理员"});
        QCOMPARE(footer(g, 4), QStringLiteral("2"));
        // Totals of ThItemSL (2) and jf_num (40) for the one row listed.
        QCOMPARE(footer(g, 5), QStringLiteral("40"));
        QCOMPARE(footer(g, 6), QString()); // 剩余积分 is not summed
        auto *gift = child<QLineEdit>(w, "fedtLPMC");
        gift->setText(QStringLiteral("拖"));
        QTest::keyClick(gift, Qt::Key_Return);
        // 拖鞋 matches the name filter, but its 2026-10-20 exchange is before dp1, so nothing is
        // listed.
        QCOMPARE(g->gridModel()->dataRowCount(), 0);
        QCOMPARE(xlsx_name(w), QStringLiteral("hycxthwp_data.xlsx"));
    }

    // Each tile name is looked up in the registry that registerAllTiles fills, and its opener is
    // called with no parent. The hook records each dialog's objectName and returns 0, so no window
    // blocks. The comparison also checks the order.
    void tilesOpenTheWindows() {
        TestApp app;
        TileRegistry registry;
        registerAllTiles(registry);
        ModalHookGuard hook;
        QStringList opened;
        hook.set([&opened](QDialog &d) {
            opened << d.objectName();
            return 0;
        });
        for (const char *tile : {"imgCX_KYECX", "imgCX_HYXXCX", "imgCX_CZCX", "imgCX_FKCX", "imgCX_THLPCX"}) {
            const auto open = registry.find(QString::fromLatin1(tile));
            // QVERIFY2 names the tile whose lookup did not return a usable opener.
            QVERIFY2(open, tile);
            open(*app.ctx, nullptr);
        }
        QCOMPARE(opened, (QStringList{"Tfrmcx_kyecx", "Tfrmcx_hyzlxx", "Tfrmcx_kczxx", "TfrmCX_FKXX", "TfrmCX_JFWP"}));
    }

private:
    // Keeps only the file name part of exportPath, so the check does not depend on the temporary
    // directory.
    static QString xlsx_name(const QueryWindow &w) { return QFileInfo(w.exportPath()).fileName(); }
};

QTEST_MAIN(TestCardQueryWindows)
#include "tst_cardquerywindows.moc"
