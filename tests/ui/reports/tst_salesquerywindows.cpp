// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport.h"

#include "../../core/reports/xlsxread.h"
#include "app/database.h"
#include "app/tileregistry.h"
#include "common/datagrid.h"
#include "common/modal.h"
#include "reports/uCX_JBXX.h"
#include "reports/uCX_XF.h"
#include "reports/uCX_YDXX.h"
#include "reports/ucx_khxfczxx.h"
#include "reports/ucx_spkccx.h"
#include "reports/ucx_xsskxx.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QValueAxis>

namespace {
// Today is 2026-12-01 in TestApp.
void seed(Database &db) {
    // Amounts are in fen. S1 is a walk-in bill with no card, and S3 is folded into S1 through its
    // JZDH. S4 opens exactly at midnight on 2026-11-30. R1 and R2 are reversed bills (IsCanceled
    // 1) with reversal times in CZSJ. Y3 and handover 03 fall just outside the default ranges.
    db.execScript(QStringLiteral(
        "insert into RebateInfo(CardType,TypeName) values(1,'金卡');"
        "insert into CustomerInfo(CustID,CustomerName,CustomerID) values(10,'张三','110');"
        "insert into CardInfo(CardID,CardType,CardPwd,CardCustID,CardState) values('8001',1,'pw',10,1);"
        "insert into ConsumeMaster(KHConsumeSN,JZDH,UserID,ConsumeTime,CardID,ConCustID,SJXFCJE,RealFeeTotal,JZBZ,"
        "IsCanceled,CZSJ,CurrJF) values"
        "('S1','S1','01','2026-12-01 09:00:00','',0,3350,3350,1,0,null,0),"
        "('S2','S2','01','2026-11-30 09:00:00','8001',10,1001,1200,2,0,null,0),"
        "('S3','S1','01','2026-12-01 09:10:00','',0,0,0,9,0,null,0),"
        "('S4','S4','02','2026-11-30 00:00:00','',0,500,500,0,0,null,0),"
        "('R1','R1','admin','2026-11-28 09:00:00','8001',10,8000,10000,1,1,'2026-11-29 10:00',80),"
        "('R2','R2','admin','2026-11-28 09:00:00','8001',10,1234,2000,1,1,'2026-11-30 10:00',12);"
        "insert into ConsumeDetail(KHConsumeSN,ConItemName,Num,RealPay) values"
        "('S1','足疗',1,6800),('S3','足疗',2,13600),('S2','可乐',3,1650),('S4','可乐',1,550),('R1','搓背',5,100);"
        "insert into ConsumeItemInfo(ConsumeItemID,Description,TM,Unit) "
        "values(1,'足疗','ZL','次'),(2,'可乐','KL','瓶');"
        "insert into ItemDepot(itemid,itemSL,itemLJSL) values(2,4,10);"
        "insert into ZKSP(ItemName,THLJSL,DefItemSL) values('毛巾',10,3),('拖鞋',5,5);"
        "insert into ydxxb(ydbh,ydr,ydrq,ydsj,ydzt,lxdh,czyid) values('Y1','王五','2026-11-25','18:00',0,'0571','01'),"
        "('Y2','赵六','2026-12-02','19:00',4,'0572','01'),('Y3','钱七','2026-10-01','19:00',1,'','01');"
        "insert into ygjbxx(jbuserid,jbusername,jbsj,jb_cje,jb_xjje,jb_kje) values"
        "('01','张','2026-11-24 00:00:00',10050,10000,50),('02','李','2026-12-01 23:59:59',20001,20000,1),"
        "('03','王','2026-11-23 23:59:59',99999,0,0);"));
}

// Collects the displayed text of one column over the data rows, leaving out the totals row at
// index dataRowCount().
QStringList shownColumn(const DataGrid *g, int column) {
    QStringList out;
    for (int r = 0; r < g->gridModel()->dataRowCount(); ++r)
        out << g->gridModel()->displayText(r, column);
    return out;
}

// The totals row is the row right after the last data row.
QString footer(const DataGrid *g, int column) {
    return g->gridModel()->displayText(g->gridModel()->dataRowCount(), column);
}

// The sum of a money column as shown, in fen.
qint64 shownSum(const DataGrid *g, int column) {
    // Parses each shown cell back to fen, so 33.50 and 10.01 give 4351, which is then compared
    // with the footer's own fen.
    qint64 fen = 0;
    for (const QString &s : shownColumn(g, column))
        fen += Money::parse(s).value().fen();
    return fen;
}

// The text colour the model reports for a row through Qt::ForegroundRole on column 0.
QColor colour(const DataGrid *g, int row) {
    return g->gridModel()->data(g->gridModel()->index(row, 0), Qt::ForegroundRole).value<QBrush>().color();
}

// A desktop without a program for workbooks: opening one fails, other files open.
class NoSpreadsheet : public RecordingPrompts {
public:
    // Refuses only .xlsx paths and hands every other path to the recording base, so a test can see
    // which file was opened after the workbook failed.
    bool openWithSystem(const QString &path) override {
        if (path.endsWith(QStringLiteral(".xlsx")))
            return false;
        return RecordingPrompts::openWithSystem(path);
    }
};
} // namespace

class TestSalesQueryWindows : public QObject {
    Q_OBJECT
private slots:
    // Each tile opens its window, which fills its grid when shown, and exports it to a workbook.
    void tilesOpenQueryAndExport_data() {
        // Each row names a tile, the objectName of the window it should open, the row count the
        // seeded data gives on show, and the export file name.
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("file");
        QTest::newRow("sales") << "imgCX_YYYCX"
                               << "Tfrmcx_xsskxx" << 2 << "hycxczyxs_data.xlsx";
        QTest::newRow("stock") << "imgCX_KCCX"
                               << "Tfrmcx_spkccx" << 2 << "spkc_data.xlsx";
        QTest::newRow("reversed") << "imgCX_XFCZCX"
                                  << "Tfrmcx_khxfczxx" << 2 << "hycxkhczxx_data.xlsx";
        QTest::newRow("reservations") << "imgCX_YDKHCX"
                                      << "TfrmCX_YDXX" << 2 << "hycxydxx_data.xlsx";
        QTest::newRow("handovers") << "imgCX_YGJJB"
                                   << "TfrmCX_JBXX" << 2 << "hycxjb_data.xlsx";
        QTest::newRow("finance") << "imgCX_CWBB"
                                 << "TfrmCX_XF" << 2 << "cwmxbb_data.xlsx";
    }
    void tilesOpenQueryAndExport() {
        QFETCH(QString, tile);
        QFETCH(QString, window);
        QFETCH(int, rows);
        QFETCH(QString, file);
        TestApp app;
        seed(app.db());
        TileRegistry registry;
        registerAllTiles(registry);
        ModalHookGuard hook;
        QString opened;
        int shownRows = -1;
        QString exported;
        // The hook runs in place of the modal loop: it shows the window, which fills the grid,
        // reads the row count, exports, keeps the path and returns 0. The dynamic_cast to a
        // reference throws if the dialog is not a QueryWindow.
        hook.set([&](QDialog &d) {
            opened = d.objectName();
            auto &w = dynamic_cast<QueryWindow &>(d);
            w.show();
            shownRows = w.grid()->gridModel()->dataRowCount();
            w.exportData();
            exported = w.exportPath();
            return 0;
        });
        const auto open = registry.find(tile);
        QVERIFY(open);
        open(*app.ctx, nullptr);
        QCOMPARE(opened, window);
        QCOMPARE(shownRows, rows);
        QCOMPARE(QFileInfo(exported).fileName(), file);
        // The confirmation has no queued answer, so the export goes ahead and opens exactly the
        // workbook it wrote.
        QCOMPARE(app.prompts.opened, QStringList{exported});
        QCOMPARE(xlsxread::sheet(exported).size(), rows + 1); // titles, then the rows
    }

    void salesList() {
        TestApp app;
        seed(app.db());
        Tfrmcx_xsskxx w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("营业员销售查询"));
        // The range defaults to yesterday and today.
        QCOMPARE(child<QDateEdit>(w, "dpfrom")->date(), QDate(2026, 11, 30));
        QCOMPARE(child<QDateEdit>(w, "dpto")->date(), QDate(2026, 12, 1));
        auto *g = child<DataGrid>(w, "DBGridEh1");
        // Newest first; the merged bill S3 is not listed, nor S4 at midnight of the from-day.
        QCOMPARE(shownColumn(g, 1), (QStringList{"S1", "S2"}));
        QCOMPARE(shownColumn(g, 3), (QStringList{"散客消费", "8001"}));
        QCOMPARE(shownColumn(g, 5), (QStringList{"", "金卡"}));
        // Column 6 shows SJXFCJE, not RealFeeTotal: S2 shows 10.01 from 1001 fen, although its
        // RealFeeTotal is 1200.
        QCOMPARE(shownColumn(g, 6), (QStringList{"33.50", "10.01"}));
        // JZBZ 1 is shown as 正常结账 and 2 as 顾客挂账; the same two rows are drawn black and blue below.
        QCOMPARE(shownColumn(g, 7), (QStringList{"正常结账", "顾客挂账"}));
        QCOMPARE(footer(g, 6), QStringLiteral("43.51"));
        QCOMPARE(Money::parse(footer(g, 6)).value().fen(), shownSum(g, 6));
        QCOMPARE(colour(g, 0), QColor(Qt::black));
        QCOMPARE(colour(g, 1), QColor(Qt::blue));
        auto *card = child<QLineEdit>(w, "fedtKH");
        QTest::keyClicks(card, QStringLiteral("80"));
        QTest::keyClick(card, Qt::Key_Return);
        // The card filter "80" matches the start of 8001, leaving the card bill S2.
        QCOMPARE(shownColumn(g, 1), QStringList{"S2"});
        QCOMPARE(w.focusWidget(), card);
        QCOMPARE(card->selectedText(), QStringLiteral("80"));
        // Printing the list previews the grid.
        ModalHookGuard hook([](QDialog &d) { return d.objectName() == QStringLiteral("PrintPreview") ? 0 : -1; });
        w.print();
    }

    // The chart counts every line of the range by its own bill, midnight of the from-day included.
    void salesChartAndItsExport() {
        TestApp app;
        seed(app.db());
        Tfrmcx_xsskxx w(*app.ctx);
        w.show();
        auto *tabs = child<QTabWidget>(w, "tabGrids");
        QCOMPARE(tabs->tabText(0), QStringLiteral("营业员销售"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("商品销售图"));
        // Switching to the chart tab disables the card, name and card type filters and moves focus
        // to the staff number field.
        tabs->setCurrentIndex(1);
        QVERIFY(!child<QLineEdit>(w, "fedtKH")->isEnabled());
        QVERIFY(!child<QLineEdit>(w, "fedtXM")->isEnabled());
        QVERIFY(!child<QLineEdit>(w, "fedtKLX")->isEnabled());
        QCOMPARE(w.focusWidget(), child<QLineEdit>(w, "fedtOpUser"));
        QChart *chart = w.chartView()->chart();
        QCOMPARE(chart->series().size(), 1);
        auto *series = qobject_cast<QBarSeries *>(chart->series().first());
        QVERIFY(series->isLabelsVisible());
        QBarSet *set = series->barSets().first();
        auto *x = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).first());
        // The items in the range are 可乐 and 足疗; each bar is the summed Num of that item's lines.
        QCOMPARE(x->categories(), (QStringList{"可乐", "足疗"}));
        QCOMPARE(x->titleText(), QStringLiteral("商品名"));
        QCOMPARE(chart->axes(Qt::Vertical).first()->titleText(), QStringLiteral("数量"));
        QCOMPARE(set->at(0), 4.0); // S2 3 + S4 1 (at midnight of the from-day)
        QCOMPARE(set->at(1), 3.0); // S1 1 + merged S3 2

        // With a spreadsheet program: the bitmap and a new workbook with the picture in it.
        w.exportData();
        // One confirmation is the only prompt.
        QCOMPARE(app.prompts.texts(), QStringList{"确认要导出数据吗？"});
        QVERIFY(QFile::exists(w.chartBitmapPath()));
        QCOMPARE(app.prompts.opened, QStringList{w.chartWorkbookPath()});
        // A .bmp file starts with the bytes BM, so the embedded picture is a bitmap.
        QVERIFY(xlsxread::member(w.chartWorkbookPath(), QStringLiteral("xl/media/image1.bmp")).startsWith("BM"));
        QVERIFY(xlsxread::member(w.chartWorkbookPath(), QStringLiteral("docProps/core.xml"))
                    .contains(QStringLiteral("Tarvel会员积分管理系统－营业员销售查询统计图").toUtf8()));
        const QByteArray sheet = xlsxread::member(w.chartWorkbookPath(), QStringLiteral("xl/worksheets/sheet1.xml"));
        for (const char *setup : {"fitToPage=\"1\"", "paperSize=\"9\"", "orientation=\"landscape\""})
            QVERIFY2(sheet.contains(setup), setup); // printed on one A4 page, across
        QVERIFY(!QFile::exists(w.exportPath()));    // the list's workbook is not written by the chart

        // Without one, the bitmap itself is opened.
        NoSpreadsheet bare;
        // With ctx->prompts swapped for the NoSpreadsheet object, opening the chart workbook
        // fails, and the window opens the bitmap path instead.
        app.ctx->prompts = &bare;
        w.exportData();
        QCOMPARE(bare.opened, QStringList{w.chartBitmapPath()});

        // The staff number narrows the chart; the chart tab previews the chart.
        auto *staff = child<QLineEdit>(w, "fedtOpUser");
        QTest::keyClicks(staff, QStringLiteral("02"));
        QTest::keyClick(staff, Qt::Key_Return);
        // The query rebuilds the series, so the bar set is fetched again. Only S4, by staff 02,
        // remains: one 可乐.
        set = qobject_cast<QBarSeries *>(chart->series().first())->barSets().first();
        QCOMPARE(set->count(), 1);
        QCOMPARE(set->at(0), 1.0);
        // Ticks at 0, 1 and 2 only, as the labels print whole numbers.
        QCOMPARE(qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).first())->tickCount(), 3);
        QString previewed;
        ModalHookGuard hook([&previewed](QDialog &d) {
            previewed = d.objectName();
            return 0;
        });
        w.print();
        QCOMPARE(previewed, QStringLiteral("PrintPreview"));

        // Nothing in the bill list: nothing to export on either tab.
        staff->setText(QStringLiteral("09"));
        // Staff 09 has no bills, so the list is empty, and the chart tab then reports nothing to
        // export rather than writing a picture.
        w.query();
        bare.clear();
        w.exportData();
        QCOMPARE(bare.texts(), QStringList{"没有可导出项!"});
        tabs->setCurrentIndex(0);
        // Back on the list tab, the disabled filters are enabled again.
        QVERIFY(child<QLineEdit>(w, "fedtKH")->isEnabled());
    }

    void stockTabs() {
        TestApp app;
        seed(app.db());
        Tfrmcx_spkccx w(*app.ctx);
        w.show();
        auto *items = child<DataGrid>(w, "DBGridEh1");
        auto *field = child<QComboBox>(w, "comboLX");
        auto *value = child<QLineEdit>(w, "fedtValue");
        // An item without a stock row shows empty stock columns.
        QCOMPARE(shownColumn(items, 0), (QStringList{"足疗", "可乐"}));
        QCOMPARE(shownColumn(items, 4), (QStringList{"", "4"}));
        QCOMPARE(footer(items, 3), QStringLiteral("10"));
        field->setCurrentIndex(1);
        QCOMPARE(w.focusWidget(), value);
        QTest::keyClicks(value, QStringLiteral("k"));
        // Field 1 matches the TM code regardless of case: "k" finds KL.
        QTest::keyClick(value, Qt::Key_Return);
        QCOMPARE(shownColumn(items, 0), QStringList{"可乐"});

        auto *tabs = child<QTabWidget>(w, "tabGrids");
        value->clear();
        tabs->setCurrentIndex(1);
        // On the gift tab the field list holds only the gift name.
        QCOMPARE(field->count(), 1);
        QCOMPARE(field->currentText(), QStringLiteral("礼品名称"));
        auto *gifts = child<DataGrid>(w, "DBGridEh2");
        // Column 2 matches THLJSL less DefItemSL: 10 − 3 = 7 for 毛巾 and 5 − 5 = 0 for 拖鞋. The
        // footers are 10 + 5 = 15, 7 + 0 = 7 and 3 + 5 = 8.
        QCOMPARE(shownColumn(gifts, 2), (QStringList{"7", "0"}));
        QCOMPARE(footer(gifts, 1), QStringLiteral("15"));
        QCOMPARE(footer(gifts, 2), QStringLiteral("7"));
        QCOMPARE(footer(gifts, 3), QStringLiteral("8"));
        w.exportData();
        // The confirmation text and file name belong to the gift tab, not the item tab.
        QCOMPARE(app.prompts.texts(), QStringList{"确认要导出礼品库存数据吗？"});
        QCOMPARE(QFileInfo(app.prompts.opened.value(0)).fileName(), QStringLiteral("lpkc_data.xlsx"));
        QCOMPARE(w.titleLines(), QStringList{QStringLiteral("礼 品 库 存 表") + QString(15, QLatin1Char(' '))});
        // An empty tab exports nothing and says nothing.
        value->setText(QStringLiteral("无"));
        w.query();
        app.prompts.clear();
        // With no gift rows, the export ends without any prompt, not even a nothing-to-export
        // message.
        w.exportData();
        QVERIFY(app.prompts.shown.isEmpty());
    }

    // The total under "消费金额" is the sum of the amounts shown in it.
    void reversedBills() {
        TestApp app;
        seed(app.db());
        Tfrmcx_khxfczxx w(*app.ctx);
        w.show();
        auto *g = child<DataGrid>(w, "DBGridEh1");
        // Only the reversed bills R1 and R2 are listed. Their amounts are SJXFCJE, 8000 and 1234
        // fen, and column 6 totals CurrJF, 80 + 12 = 92.
        QCOMPARE(shownColumn(g, 0), (QStringList{"R1", "R2"}));
        QCOMPARE(shownColumn(g, 5), (QStringList{"80.00", "12.34"}));
        QCOMPARE(footer(g, 5), QStringLiteral("92.34"));
        QCOMPARE(Money::parse(footer(g, 5)).value().fen(), shownSum(g, 5));
        QCOMPARE(footer(g, 6), QStringLiteral("92"));
        // Operator admin is shown by its display name.
        QCOMPARE(shownColumn(g, 7), (QStringList{"系统管理员", "系统管理员"}));
        auto *field = child<QComboBox>(w, "comboLX");
        auto *value = child<QLineEdit>(w, "fedtValue");
        field->setCurrentIndex(2); // 实收金额大于
        QCOMPARE(w.focusWidget(), value);
        QTest::keyClicks(value, QStringLiteral("abc"));
        QTest::keyClick(value, Qt::Key_Return);
        // A non-numeric amount raises an error prompt, and the query is not run.
        QCOMPARE(app.prompts.lastText(), QStringLiteral("输入格式不正确!"));
        QCOMPARE(app.prompts.shown.back().icon, Prompts::Icon::Error);
        QCOMPARE(g->gridModel()->dataRowCount(), 2); // not run
        value->setText(QStringLiteral("50"));
        w.query();
        // Greater than 50 keeps R1 only.
        QCOMPARE(shownColumn(g, 0), QStringList{"R1"});
        auto *bill = child<QLineEdit>(w, "fedtdjh");
        value->clear();
        // The field returns to index 0 with its value cleared, so only the bill number filters the
        // next query.
        field->setCurrentIndex(0);
        QTest::keyClicks(bill, QStringLiteral("R2"));
        QTest::keyClick(bill, Qt::Key_Return);
        QCOMPARE(shownColumn(g, 0), QStringList{"R2"});
    }

    // Lines of the merged bill come under the settling bill; each line's amount is rounded once,
    // and the totals are the sums of the lines shown.
    void financialReport() {
        TestApp app;
        seed(app.db());
        // The script settles S1 (settler 01, cash 4000, change −650 fen) and sets each line's cost
        // and price to its RealPay. It marks every line except S3's with Rebate 100 and adds a 5
        // fen 搓背 line to S1.
        app.db().execScript(QStringLiteral(
            "update ConsumeMaster set XFZL=90,JZSJ='2026-12-01 09:30:00',JZR_ID='01',RealCash=4000,ZLJE=-650 "
            "where KHConsumeSN='S1';"
            "update ConsumeDetail set Cost=RealPay,Price=RealPay;"
            "update ConsumeDetail set Rebate=100 where KHConsumeSN<>'S3';"
            "insert into ConsumeDetail(KHConsumeSN,ConItemName,Price,Num,Cost,Rebate) values('S1','搓背',5,1,5,100);"));
        TfrmCX_XF w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("财务报表"));
        QCOMPARE(child<QDateEdit>(w, "dp1")->date(), QDate(2026, 11, 1));
        QVERIFY(child<QCheckBox>(w, "chkJZ")->isChecked());
        QVERIFY(!child<QCheckBox>(w, "chkWJZ")->isChecked());
        auto *g = child<DataGrid>(w, "DBGridEh1");
        QCOMPARE(shownColumn(g, 0), (QStringList{"S1", "S1", "S1"}));
        // S3's line appears under S1 with 赠 added to its name, and it is drawn green below.
        QCOMPARE(shownColumn(g, 1), (QStringList{"足疗", "搓背", "足疗(赠)"}));
        QCOMPARE(shownColumn(g, 6), (QStringList{"90.00", "90.00", "0.00"}));
        // The lines received the group's payable split over them: together exactly the payable.
        const qint64 paid =
            app.db().scalar(QStringLiteral("select SJXFCJE from ConsumeMaster where KHConsumeSN='S1'")).toLongLong();
        // S1's payable is 3350 fen, and the line amounts in column 7 add up to exactly that.
        QCOMPARE(shownSum(g, 7), paid);
        QCOMPARE(footer(g, 0), QStringLiteral("合 计"));
        QCOMPARE(footer(g, 4), QStringLiteral("4"));
        // Column 4 totals Num 1 + 1 + 2 = 4; column 5 totals 6800 + 5 + 13600 fen = 204.05.
        QCOMPARE(footer(g, 5), QStringLiteral("204.05"));
        QCOMPARE(Money::parse(footer(g, 7)).value().fen(), shownSum(g, 7));
        QCOMPARE(colour(g, 2), QColor(0, 128, 0));
        // Unticking every state lists the bills in every state (the reversed ones never).
        QTest::mouseClick(child<QCheckBox>(w, "chkJZ"), Qt::LeftButton);
        QCOMPARE(shownColumn(g, 0), (QStringList{"S4", "S2", "S1", "S1", "S1"})); // as they were opened
        QCOMPARE(shownColumn(g, 9).first(), QStringLiteral("尚未结账"));
        // S4 is unsettled and has no foreground colour set.
        QVERIFY(!g->gridModel()->data(g->gridModel()->index(0, 0), Qt::ForegroundRole).isValid());

        auto *tabs = child<QTabWidget>(w, "tabGrids");
        tabs->setCurrentIndex(1);
        // The stats tab shows the settler filter and hides the item filter.
        QVERIFY(child<QLineEdit>(w, "fedtJZCZY")->isVisible());
        QVERIFY(!child<QLineEdit>(w, "fedtXFXM")->isVisible());
        auto *stats = child<DataGrid>(w, "DBGridEh2");
        // One row per settlement day: only S1 was settled, on 2026-12-01.
        QCOMPARE(shownColumn(stats, 0), QStringList{"2026-12-01"});
        QCOMPARE(shownColumn(stats, 1), QStringList{"33.50"}); // 40.00 less 6.50 change
        QCOMPARE(footer(stats, 6), QStringLiteral("33.50"));
        w.exportData();
        QCOMPARE(app.prompts.texts(), QStringList{"确认要导出财务统计报表数据吗？"});
        QCOMPARE(QFileInfo(app.prompts.opened.value(0)).fileName(), QStringLiteral("cwtjbb_data.xlsx"));
        QCOMPARE(w.titleLines(), (QStringList{QStringLiteral("财 务 统 计 报 表"), QString(11, QLatin1Char(' '))}));
        auto *settler = child<QLineEdit>(w, "fedtJZCZY");
        QTest::keyClicks(settler, QStringLiteral("02"));
        QTest::keyClick(settler, Qt::Key_Return);
        // S1 was settled by 01, so settler 02 leaves the stats empty.
        QCOMPARE(stats->gridModel()->dataRowCount(), 0);
        app.prompts.clear();
        w.exportData(); // nothing to export: nothing happens
        QVERIFY(app.prompts.shown.isEmpty());
    }

    // A cancelled or failed query never leaves the last query's figures under the new dates.
    void cancelledOrFailedQueryClearsTheFigures() {
        TestApp app;
        seed(app.db());
        TfrmCX_XF fin(*app.ctx);
        fin.show();
        auto *g = child<DataGrid>(fin, "DBGridEh1");
        QTest::mouseClick(child<QCheckBox>(fin, "chkJZ"), Qt::LeftButton);
        // Both windows are filled first, so the test can see the figures disappear.
        QVERIFY(g->gridModel()->dataRowCount() > 0);
        QVERIFY(!footer(g, 5).isEmpty());
        Tfrmcx_xsskxx sales(*app.ctx);
        sales.show();
        QCOMPARE(sales.chartView()->chart()->series().size(), 1);
        QVERIFY(sales.grid(0)->gridModel()->dataRowCount() > 0);

        // Every day must be summed again, and the person stops it.
        app.db().exec(QStringLiteral("delete from RptDay"));
        app.prompts.clear();
        app.prompts.cancelProgressAt = 0;
        fin.query();
        QCOMPARE(app.prompts.texts(), QStringList{"查询已取消。"});
        // After the cancel, the grid and its footer are empty rather than left at the old values.
        QCOMPARE(g->gridModel()->dataRowCount(), 0);
        QCOMPARE(footer(g, 5), QString());
        app.prompts.clear();
        sales.query();
        QCOMPARE(app.prompts.texts(), QStringList{"查询已取消。"});
        QCOMPARE(sales.grid(0)->gridModel()->dataRowCount(), 0);
        // The sales window clears its chart series and axes as well.
        QVERIFY(sales.chartView()->chart()->series().isEmpty());
        QVERIFY(sales.chartView()->chart()->axes().isEmpty());

        // Summed again, the figures come back; a query that fails takes them away again.
        app.prompts.cancelProgressAt = -1;
        fin.query();
        QVERIFY(g->gridModel()->dataRowCount() > 0);
        // Renaming ConsumeDetail away makes the next query fail with one error prompt, which again
        // clears the grid and footer.
        app.db().exec(QStringLiteral("alter table ConsumeDetail rename to ConsumeDetailAway"));
        app.prompts.clear();
        fin.query();
        QCOMPARE(app.prompts.shown.size(), 1);
        QCOMPARE(app.prompts.shown[0].icon, Prompts::Icon::Error);
        QCOMPARE(g->gridModel()->dataRowCount(), 0);
        QCOMPARE(footer(g, 5), QString());
        // Puts the table name back.
        app.db().exec(QStringLiteral("alter table ConsumeDetailAway rename to ConsumeDetail"));
    }

    void reservations() {
        TestApp app;
        seed(app.db());
        // The area's height of 700 caps the window's maximum height at 681.
        app.ctx->clientArea = QRect(0, 60, 1024, 700);
        TfrmCX_YDXX w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("预定信息查询"));
        QCOMPARE(w.maximumSize().height(), 681);
        auto *g = child<DataGrid>(w, "DBGridEh1");
        // The day after the to-day is included: ydrq is a bare date.
        QCOMPARE(shownColumn(g, 0), (QStringList{"Y1", "Y2"}));
        // ydzt is shown as its stored number. Y3, on 2026-10-01, is before the from-day.
        QCOMPARE(shownColumn(g, 5), (QStringList{"0", "4"}));
        QVERIFY(!g->gridModel()->hasFooter());
        auto *phone = child<QLineEdit>(w, "fedtLXDH");
        QTest::keyClicks(phone, QStringLiteral("0572"));
        QTest::keyClick(phone, Qt::Key_Return);
        // The phone filter 0572 keeps Y2.
        QCOMPARE(shownColumn(g, 0), QStringList{"Y2"});
    }

    void handovers() {
        TestApp app;
        seed(app.db());
        TfrmCX_JBXX w(*app.ctx);
        w.show();
        auto *g = child<DataGrid>(w, "DBGridEh1");
        // Rows are filtered on jbsj: 01 at 2026-11-24 00:00:00 is in, 03 one second earlier is
        // out, and 02 at 23:59:59 on the to-day is in.
        QCOMPARE(shownColumn(g, 2), (QStringList{"2026-11-24 00:00:00", "2026-12-01 23:59:59"}));
        // Totals: jb_cje 10050 + 20001 = 30051 fen, jb_xjje 10000 + 20000, and jb_kje 50 + 1.
        // Every money footer from column 3 to column 12 equals the sum of its shown column.
        QCOMPARE(footer(g, 3), QStringLiteral("300.51"));
        QCOMPARE(footer(g, 6), QStringLiteral("300.00"));
        QCOMPARE(footer(g, 9), QStringLiteral("0.51"));
        for (int c = 3; c < 13; ++c)
            QCOMPARE(Money::parse(footer(g, c)).value().fen(), shownSum(g, c));
        auto *name = child<QLineEdit>(w, "fedtXM");
        name->setText(QStringLiteral("李"));
        QTest::keyClick(name, Qt::Key_Return);
        // The name "李" keeps handover 02.
        QCOMPARE(shownColumn(g, 0), QStringList{"02"});
    }
};

QTEST_MAIN(TestSalesQueryWindows)
#include "tst_salesquerywindows.moc"
