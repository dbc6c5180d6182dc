/*
 * Tests the three bill report windows opened from their tiles: daily takings by line, category and
 * settlement state; the bill query with its line grid and receipt reprint; and attendant
 * commission. Every test seeds the same small set of bills, then reads what the grids show,
 * including the totals row below the data and a row's text colour. The tests follow filters, tab
 * changes and exports through to the spreadsheet written. Receipts go through a printer host that
 * writes a PDF and counts the printers it hands out.
 */
#include "testsupport.h"

#include "../../core/reports/xlsxread.h"
#include "app/database.h"
#include "app/tileregistry.h"
#include "common/datagrid.h"
#include "common/modal.h"
#include "printing/receiptprinter.h"
#include "reports/uCX_RBB.h"
#include "reports/uCX_fwytc.h"
#include "reports/uxf_CXZD.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

namespace {
// 2026-12-01, the test clock's day: S1 settled at 80 % with S2 merged under it (80.00 of lines,
// 64.00 paid), C1 charged to account, O1 open, R1 reversed; P0 settled the day before.
void seed(Database &db) {
    // Amounts are in fen and XFZL is a percentage. JZBZ is 0 for open, 1 for settled, 2 for
    // charged to account and 9 for merged under the bill named in JZDH. S2's line uses category
    // 99, which ItemFL does not have.
    db.execScript(QStringLiteral(
        "insert into ItemFL(FLH,FLM,FLLB) values('01','服务',1),('02','商品',0);"
        "insert into ConsumeMaster(KHConsumeSN,ConsumeTime,JZBZ,JZSJ,JZDH,XFZL,SJXFCJE,RealFeeTotal,IsCanceled,XFRH,"
        "XFSPH,FPBZ) values"
        "('S1','2026-12-01 09:00:00',1,'2026-12-01 09:30:00','S1',80,6400,5000,0,'101','A01',1),"
        "('S2','2026-12-01 09:05:00',9,'2026-12-01 09:30:00','S1',80,0,3000,0,'101','A02',0),"
        "('C1','2026-12-01 00:00:00',2,'2026-12-01 08:00:00','C1',100,2000,2000,0,'102','B01',0),"
        "('O1','2026-12-01 09:50:00',0,null,'O1',100,0,0,0,'102','B02',0),"
        "('R1','2026-12-01 08:00:00',1,'2026-12-01 08:10:00','R1',100,9900,9900,1,'101','A03',0),"
        "('P0','2026-11-30 20:00:00',1,'2026-11-30 21:00:00','P0',100,700,700,0,'101','A04',0);"
        "insert into ConsumeDetail(KHConsumeSN,ConItemName,Unit,ItemFLBH,Price,Num,Cost,Rebate,RealPay,ItemFlag,"
        "PrintFlg) values"
        "('S1','足疗','次','01',5000,1,5000,100,5000,0,1),"
        "('S1','茶水','壶','02',500,1,500,0,0,0,1),"
        "('S2','搓背','次','99',3000,1,3000,100,3000,0,1),"
        "('C1','搓背','次','01',2000,1,2000,100,2000,0,1),"
        "('O1','足疗','次','01',6800,1,6800,100,6800,0,0),"
        "('R1','足疗','次','01',9900,1,9900,100,9900,0,1),"
        "('P0','可乐','瓶','02',350,2,700,100,700,0,1);"));
}

// Attendants on three lines of the seeded day: 01 (小红) on S1 and O1, 09 (not on file) on S2.
void seedCommission(Database &db) {
    db.execScript(QStringLiteral(
        "insert into fwyxx(fwbh,fwy) values('01','小红');"
        "update ConsumeDetail set XFFWBH='01',tcje=500,itemtcb=1 where KHConsumeSN='S1' and ConItemName='足疗';"
        "update ConsumeDetail set XFFWBH='09',tcje=300,itemtcb=2 where KHConsumeSN='S2';"
        "update ConsumeDetail set XFFWBH='01',tcje=680,itemtcb=1 where KHConsumeSN='O1';"));
}

// Reads the shown text of data rows only. The totals row sits after them and is read by footer.
QStringList shownColumn(const DataGrid *g, int column) {
    QStringList out;
    for (int r = 0; r < g->gridModel()->dataRowCount(); ++r)
        out << g->gridModel()->displayText(r, column);
    return out;
}

// The totals row is addressed at row dataRowCount, one past the last data row.
QString footer(const DataGrid *g, int column) {
    return g->gridModel()->displayText(g->gridModel()->dataRowCount(), column);
}

// Column 0's foreground brush carries the colour of the whole row.
QColor colour(const DataGrid *g, int row) {
    return g->gridModel()->data(g->gridModel()->index(row, 0), Qt::ForegroundRole).value<QBrush>().color();
}

// The front-desk printer "前台" printing to PDF files, or missing.
class Printer {
public:
    // The factory captures this. That works only because copying is deleted and the destructor
    // clears the host before the object goes away.
    Printer(TestApp &app, bool installed) : m_app(app) {
        app.ctx->print.CUSTPrintSettings.PrinterName = QStringLiteral("前台");
        app.ctx->print.CUSTPrintSettings.PrinterTitle = QStringLiteral("水韵浴场");
        printerhost::setHost({[installed] { return installed ? QStringList{QStringLiteral("前台")} : QStringList{}; },
                              [this, installed](const QString &) -> std::unique_ptr<QPrinter> {
                                  // A missing printer returns no printer and leaves copies
                                  // unchanged. An installed one counts every printer it hands out
                                  // and always writes to the same receipt.pdf file.
                                  if (!installed)
                                      return nullptr;
                                  ++copies;
                                  auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
                                  p->setOutputFormat(QPrinter::PdfFormat);
                                  p->setOutputFileName(file());
                                  return p;
                              }});
    }
    ~Printer() { printerhost::setHost({}); }
    Printer(const Printer &) = delete;
    Printer &operator=(const Printer &) = delete;
    QString text() const {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file(), QStringLiteral("-")});
        p.waitForFinished(60000);
        // The text is simplified to one line with single spaces, so tests search it with contains
        // rather than comparing lines.
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }
    int copies = 0;

private:
    QString file() const { return m_app.dir.filePath(QStringLiteral("receipt.pdf")); }
    TestApp &m_app;
};
} // namespace

class TestBillReportWindows : public QObject {
    Q_OBJECT
private slots:
    void tilesOpenTheWindows() {
        TestApp app;
        TileRegistry registry;
        registerAllTiles(registry);
        ModalHookGuard hook;
        QStringList opened;
        // Returning 0 stands in for the dialog's result, so each opener returns at once and the
        // next tile is tried.
        hook.set([&opened](QDialog &d) {
            opened << d.objectName();
            return 0;
        });
        for (const char *tile : {"imgCX_YYRBB", "imgCX_XFZDCX", "imgCX_FWYTCCX"}) {
            const auto open = registry.find(QString::fromLatin1(tile));
            QVERIFY2(open, tile);
            open(*app.ctx, nullptr);
        }
        // Windows are recorded by object name, in the order the tiles were opened.
        QCOMPARE(opened, (QStringList{"TfrmCX_RBB", "Tfrmxf_CXZD", "TfrmCX_fwytc"}));
    }

    void dailyTakingsTabs() {
        TestApp app;
        seed(app.db());
        TfrmCX_RBB w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("日营业额统计报表"));
        QCOMPARE(child<QDateEdit>(w, "dp1")->date(), QDate(2026, 12, 1));
        auto *tabs = w.gridTabs();
        QCOMPARE(tabs->tabText(0), QStringLiteral("项目明细日统计报表"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("结账状态日统计报表"));
        const DataGrid *lines = w.grid(TfrmCX_RBB::Lines);
        // R1 is cancelled, P0 falls on the day before and O1 is open, so they are missing. S2's
        // line is listed under S1, the bill it is merged into.
        QCOMPARE(shownColumn(lines, 0), (QStringList{"C1", "S1", "S1", "S1"}));
        QCOMPARE(shownColumn(lines, 1), (QStringList{"搓背", "足疗", "茶水(赠)", "搓背"}));
        QCOMPARE(shownColumn(lines, 6), (QStringList{"100.00", "80.00", "0.00", "80.00"}));
        // Column 7 applies the bill's rate: the 5000 fen line at 80 % shows 40.00, and the 3000
        // fen line shows 24.00.
        QCOMPARE(shownColumn(lines, 7), (QStringList{"20.00", "40.00", "0.00", "24.00"}));
        QCOMPARE(footer(lines, 0), QStringLiteral("合 计"));
        // The footers sum the listed lines. There are 4 items, the list prices come to 20+50+5+30
        // = 105.00, and after the rate they come to 20+40+0+24 = 84.00.
        QCOMPARE(footer(lines, 4), QStringLiteral("4"));
        QCOMPARE(footer(lines, 5), QStringLiteral("105.00"));
        QCOMPARE(footer(lines, 7), QStringLiteral("84.00"));
        // The gift row is dark green, and a paid row is not.
        QCOMPARE(colour(lines, 2), QColor(Qt::darkGreen));
        QVERIFY(colour(lines, 1) != QColor(Qt::darkGreen));
        // Ticking "包括未结账" runs the tab's query again.
        child<QCheckBox>(w, "chkWJZ")->click();
        // Clicking the box re-runs the query, and the open bill O1 now appears in bill-number
        // order.
        QCOMPARE(shownColumn(lines, 0), (QStringList{"C1", "O1", "S1", "S1", "S1"}));

        const DataGrid *categories = w.grid(TfrmCX_RBB::Categories);
        // S2's category 99 has no entry in ItemFL, so its row shows an empty code.
        QCOMPARE(shownColumn(categories, 1), (QStringList{"", "01", "02"}));
        QCOMPARE(shownColumn(categories, 4), (QStringList{"30.00", "50.00", "5.00"}));
        QCOMPARE(footer(categories, 4), QStringLiteral("85.00"));
        const DataGrid *states = w.grid(TfrmCX_RBB::States);
        QCOMPARE(shownColumn(states, 1), (QStringList{"尚未结账", "正常结账", "顾客挂账"}));
        // These are the bill-level amounts for each state: O1 68.00, S1 64.00 and C1 20.00, for a
        // total of 152.00.
        QCOMPARE(shownColumn(states, 2), (QStringList{"68.00", "64.00", "20.00"}));
        QCOMPARE(footer(states, 2), QStringLiteral("152.00"));

        // The filters follow the tab; the tab's own query reads its own day.
        tabs->setCurrentIndex(TfrmCX_RBB::States);
        QCOMPARE(child<QStackedWidget>(w, "stkFilters")->currentIndex(), 2);
        child<QDateEdit>(w, "dp3")->setDate(QDate(2026, 11, 30));
        QTest::mouseClick(child<QPushButton>(w, "btnQuery3"), Qt::LeftButton);
        // On the day before only P0 remains, and its 700 fen shows as 7.00.
        QCOMPARE(shownColumn(states, 2), QStringList{"7.00"});
        QCOMPARE(shownColumn(lines, 0).size(), 5); // the other tabs are left as they were
        // The print title is the tab's name with spaced characters, followed by a line of 11
        // spaces.
        QCOMPARE(w.titleLines(), (QStringList{"结 账 状 态 日 统 计 表", QString(11, QLatin1Char(' '))}));

        // Export of the current tab, after its own question, to its own file.
        w.exportData();
        // The question and the file name both depend on the current tab, which is the states tab
        // here.
        QCOMPARE(app.prompts.lastText(), QStringLiteral("确认要导出结账状态日统计数据吗？"));
        const QString path = app.dir.filePath(QStringLiteral("jzbz_data.xlsx"));
        // The prompts object records the exported file as opened, with its full path in the test
        // directory.
        QCOMPARE(app.prompts.opened, QStringList{path});
        const QVector<QStringList> rows = xlsxread::sheet(path);
        // The sheet has a header row and the one bill row for the chosen day.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0], (QStringList{"日期", "结账状态", "金额"}));
        QCOMPARE(rows[1].mid(0, 2), (QStringList{"2026-11-30", "正常结账"}));
        // An empty tab exports nothing and says nothing.
        child<QDateEdit>(w, "dp3")->setDate(QDate(2026, 10, 1));
        // Querying the tab directly applies the new date, which has no bills.
        w.queryTab(TfrmCX_RBB::States);
        const auto shown = app.prompts.shown.size();
        w.exportData();
        // The prompt count does not change, so no question and no message were shown.
        QCOMPARE(app.prompts.shown.size(), shown);
    }

    void billQueryListsAndLines() {
        TestApp app;
        seed(app.db());
        Tfrmxf_CXZD w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("消费账单查询"));
        // The window opens on the first day of the test clock's month, so it includes the day
        // before's P0.
        QCOMPARE(child<QDateEdit>(w, "dp1")->date(), QDate(2026, 11, 1));
        const DataGrid *bills = w.grid();
        // S2 is not listed because it is merged, and R1 is not listed because it is cancelled.
        QCOMPARE(shownColumn(bills, 0), (QStringList{"C1", "O1", "P0", "S1"}));
        QCOMPARE(shownColumn(bills, 1), (QStringList{"顾客挂账", "尚未结账", "正常结账", "正常结账"}));
        QCOMPARE(shownColumn(bills, 2).last(), QStringLiteral("2026-12-01 09:30:00"));
        QCOMPARE(shownColumn(bills, 5), (QStringList{"20.00", "0.00", "7.00", "80.00"}));
        QCOMPARE(shownColumn(bills, 6), (QStringList{"100", "100", "100", "80"}));
        // Footer 5 sums 20+0+7+80 = 107.00. Footer 7 sums 20+0+7+64 = 91.00, where S1 counts its
        // 64.00 paid rather than its 80.00 of lines.
        QCOMPARE(footer(bills, 5), QStringLiteral("107.00"));
        QCOMPARE(footer(bills, 7), QStringLiteral("91.00"));
        // The open bill shows red and the bill on account shows blue.
        QCOMPARE(colour(bills, 1), QColor(Qt::red));
        QCOMPARE(colour(bills, 0), QColor(Qt::blue));
        // The first bill's lines load with the list; moving to the group shows all its bills' lines.
        const DataGrid *lines = w.lineGrid();
        QCOMPARE(shownColumn(lines, 0), QStringList{"搓背"});
        w.grid()->setCurrentDataRow(3);
        // Choosing S1 also brings in S2's line, because S2 is merged under S1.
        QCOMPARE(shownColumn(lines, 0), (QStringList{"足疗", "茶水(赠)", "搓背"}));
        QCOMPARE(footer(lines, 6), QStringLiteral("80.00"));
        QCOMPARE(colour(lines, 1), QColor(Qt::darkGreen));
        w.grid()->setCurrentDataRow(1);
        QCOMPARE(colour(lines, 0), QColor(Qt::red)); // not yet on the kitchen printer

        // A state box and a radio button each run the query.
        child<QCheckBox>(w, "chkJZ")->click();
        // With the settled box on, only the settled P0 and S1 remain.
        QCOMPARE(shownColumn(bills, 0), (QStringList{"P0", "S1"}));
        child<QRadioButton>(w, "rdKFP")->click();
        // This radio keeps only bills whose FPBZ is 1. The line grid follows to S1's group of
        // three lines.
        QCOMPARE(shownColumn(bills, 0), QStringList{"S1"});
        QCOMPARE(shownColumn(lines, 0).size(), 3);
        child<QRadioButton>(w, "rdAll")->click();
        child<QCheckBox>(w, "chkJZ")->click();
        auto *text = child<QLineEdit>(w, "tsedtKH");
        child<QComboBox>(w, "cmbTJ")->setCurrentIndex(2); // 手牌编号
        // The lower-case text still matches the B01 and B02 hand cards, which gives C1 and O1.
        QTest::keyClicks(text, QStringLiteral("b"));
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(shownColumn(bills, 0), (QStringList{"C1", "O1"}));

        // Export of the bill list.
        app.prompts.answers.enqueue(true);
        QTest::mouseClick(child<QPushButton>(w, "fbtnExp"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("确认要导出消费账单数据吗？"));
        const QVector<QStringList> rows = xlsxread::sheet(app.dir.filePath(QStringLiteral("hyzlcx_data.xlsx")));
        // The sheet has a header row and the two bills from the last query, with 23 columns to
        // each row.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].size(), 23);
        QCOMPARE(rows[1].first(), QStringLiteral("C1"));
    }

    void receiptReprint() {
        TestApp app;
        seed(app.db());
        Tfrmxf_CXZD w(*app.ctx);
        w.show();
        {
            Printer printer(app, true);
            w.grid()->setCurrentDataRow(3); // S1 with S2 under it
            // The refused question stops the reprint before any printer is made, so copies stays
            // 0.
            app.prompts.answers.enqueue(false);
            QTest::mouseClick(child<QPushButton>(w, "btnPDXP"), Qt::LeftButton);
            QCOMPARE(app.prompts.lastText(), QStringLiteral("确认要补票消费小票吗?"));
            QCOMPARE(printer.copies, 0);
            app.prompts.answers.enqueue(true);
            w.reprint();
            // One printer was handed out, so the receipt was printed once.
            QCOMPARE(printer.copies, 1);
            const QString text = printer.text();
            QVERIFY2(text.contains(QStringLiteral("单据号:S1")), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("茶水(赠)")));
            QVERIFY(text.contains(QStringLiteral("搓背")));
            // The group's consumption: the main bill's 50.00 and the merged bill's 30.00.
            QVERIFY2(text.contains(QStringLiteral("本次消费金额:80.00")), qPrintable(text));
        }
        {
            Printer missing(app, false);
            app.prompts.answers.enqueue(true);
            // The window stays on the same bill, but the missing printer ends the reprint with the
            // not-found message.
            w.reprint();
            QCOMPARE(app.prompts.lastText(), QStringLiteral("没有找到打印机!"));
        }
        // No bills: told so, nothing asked.
        child<QLineEdit>(w, "tsedtKH")->setText(QStringLiteral("none"));
        // The text filter matches no bill, which gives an empty list.
        w.query();
        const auto shown = app.prompts.shown.size();
        w.reprint();
        // Only one prompt was added, and it is the message, so no confirmation was asked first.
        QCOMPARE(app.prompts.shown.size(), shown + 1);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("没有消费帐单。"));
    }

    void commissionTabs() {
        TestApp app;
        seed(app.db());
        seedCommission(app.db());
        TfrmCX_fwytc w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("服务员提成查询"));
        QCOMPARE(child<QDateEdit>(w, "dp5")->date(), QDate(2026, 11, 1));
        const DataGrid *lines = w.grid(TfrmCX_fwytc::Lines);
        // At the start only settled bills' lines with an attendant.
        QCOMPARE(shownColumn(lines, 0), (QStringList{"S1", "S1"}));
        // Only S1's priced line and S2's line have an attendant on settled bills. Attendant 09 is
        // listed even though it has no entry in fwyxx.
        QCOMPARE(shownColumn(lines, 8), (QStringList{"01", "09"}));
        // itemtcb 1 shows as a share of the amount and 2 shows as by quantity.
        QCOMPARE(shownColumn(lines, 9), (QStringList{"按金额比", "按数量"}));
        QCOMPARE(shownColumn(lines, 7), (QStringList{"40.00", "24.00"}));
        QCOMPARE(footer(lines, 7), QStringLiteral("64.00"));
        // The commission total is 500 + 300 fen, which is 8.00.
        QCOMPARE(footer(lines, 10), QStringLiteral("8.00"));
        // Unticking the only state box lists every state; a method radio narrows the lines.
        child<QCheckBox>(w, "chkJZ")->click();
        // Unticking the only state box drops the state filter, and O1's line is added.
        QCOMPARE(shownColumn(lines, 0), (QStringList{"S1", "S1", "O1"})); // as they were opened
        child<QRadioButton>(w, "rbSL")->click();
        // The by-quantity radio leaves only S2's line, which is shown under S1.
        QCOMPARE(shownColumn(lines, 0), QStringList{"S1"});

        const DataGrid *perAttendant = w.grid(TfrmCX_fwytc::PerAttendant);
        QCOMPARE(shownColumn(perAttendant, 0), (QStringList{"01", "09"}));
        // The attendant with no entry in fwyxx gets an empty name.
        QCOMPARE(shownColumn(perAttendant, 1), (QStringList{"小红", ""}));
        QCOMPARE(footer(perAttendant, 2), QStringLiteral("80.00"));
        QCOMPARE(footer(perAttendant, 3), QStringLiteral("8.00"));
        const DataGrid *perDay = w.grid(TfrmCX_fwytc::PerDay);
        QCOMPARE(shownColumn(perDay, 0), QStringList{"2026-12-01"});
        w.gridTabs()->setCurrentIndex(TfrmCX_fwytc::PerDay);
        auto *attendant = child<QLineEdit>(w, "fedtFWYBH");
        QTest::keyClicks(attendant, QStringLiteral("0"));
        QTest::keyClick(attendant, Qt::Key_Return);
        // A single "0" matches neither 01 nor 09, so the filter takes the whole number, not a
        // prefix.
        QCOMPARE(perDay->gridModel()->dataRowCount(), 0);
        const auto shown = app.prompts.shown.size();
        w.exportData(); // an empty tab exports nothing and says nothing
        QCOMPARE(app.prompts.shown.size(), shown);
        attendant->setText(QStringLiteral("09"));
        w.queryTab(TfrmCX_fwytc::PerDay);
        // Attendant 09 has only S2's line, whose commission of 300 fen shows as 3.00.
        QCOMPARE(shownColumn(perDay, 2), QStringList{"3.00"});
        w.exportData();
        QCOMPARE(app.prompts.lastText(), QStringLiteral("确认要导出按天统计服务员提成报表数据吗？"));
        const QVector<QStringList> rows = xlsxread::sheet(app.dir.filePath(QStringLiteral("rqfwytctjbb_data.xlsx")));
        // The sheet has a header row and the one day row.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0], (QStringList{"消费时间", "消费金额", "提成金额"}));
        QCOMPARE(w.titleLines(), (QStringList{"按天统计服务员提成报表", QString(11, QLatin1Char(' '))}));
    }
};

QTEST_MAIN(TestBillReportWindows)
#include "tst_billreportwindows.moc"
