/*
 * Drives the current-consumption window Tfrmxf_KXF through Qt Test and checks both what its
 * widgets show and what reaches the database. Each test builds a Centre, which seeds a room, two
 * cards, three items and two attendants and opens a bill on A01, then asks it for a window opened
 * on that card. Free helpers pick items, answer the attendant picker through a modal hook and type
 * quantities through the grid's own editor. TicketPrinter routes the front-desk printer to a PDF
 * file and records the database at the moment the ticket is opened. Dialogs that would block are
 * driven by callbacks installed with ModalHookGuard, which return the dialog's result.
 */
#include "testsupport.h"

#include "common/datagrid.h"
#include "frontdesk/billing.h"
#include "frontdesk/consumption.h"
#include "frontdesk/uJB_Selfwyxx.h"
#include "frontdesk/uXF_Reason.h"
#include "frontdesk/uxf_KXF.h"
#include "printing/receiptprinter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {
// Column indexes of the line grid, in the order of the nine header titles checked in
// windowShowsTheCardAndFiltersItems.
enum LineColumn { ColName, ColUnit, ColPrice, ColNum, ColCost, ColRebate, ColRealPay, ColAttendant, ColOrdered };

// Foreground colours the line grid uses for a line's first column: tests expect green on a gifted
// line, blue on a return line and red on a line not yet ordered.
const QColor kGreen(0x00, 0x80, 0x00), kBlue(0x00, 0x00, 0xFF), kRed(0xFF, 0x00, 0x00);

// A room with two hand cards, drinks and a service category, two attendants (one busy) and a bill
// opened on card A01.
struct Centre {
    // Owns the logged-in application and its database; every query helper below goes through it.
    TestApp app;
    // Bill number returned by billing::openBill for card A01; scalar() binds it as :bill.
    QString bill;

    // Seeds the fixture, then opens the bill with expectedState 0, so card A01 must still be in
    // state 0 after the inserts; qFatal aborts the whole run, not just one test, if the bill
    // cannot be opened.
    Centre() {
        app.loginAs(QStringLiteral("admin"));
        Database &db = app.db();
        db.exec(QStringLiteral("insert into K_Room(R_No,R_Name) values('R01','贵宾房')"));
        db.exec(QStringLiteral("insert into SPXX(SP_No,SP_Name,R_No) values('A01','男宾','R01')"));
        db.exec(QStringLiteral("insert into SPXX(SP_No,SP_Name,R_No) values('A02','女宾','R01')"));
        db.exec(QStringLiteral("insert into ItemFL(FLH,FLM,FLLB) values('01','饮料',0)"));
        db.exec(QStringLiteral("insert into ItemFL(FLH,FLM,FLLB) values('02','足浴按摩',1)"));
        // Prices are given in fen, so 500 shows as "5.00" and 8800 as "88.00" in the item grid.
        addItem(QStringLiteral("01"), QStringLiteral("可乐"), QStringLiteral("KL"), QStringLiteral("瓶"), 500);
        addItem(QStringLiteral("01"), QStringLiteral("绿茶"), QStringLiteral("LC"), QStringLiteral("壶"), 1800);
        addItem(QStringLiteral("02"), QStringLiteral("足疗"), QStringLiteral("ZL"), QStringLiteral("钟"), 8800);
        // tcfs and tcjeb are set on 足疗 only; the tests do not assert on them directly.
        db.exec(QStringLiteral("update ConsumeItemInfo set tcfs=1,tcjeb=10 where TM='ZL'"));
        // gzcs starts at 0 for 01 and at 1 for 02; the tests treat 02 as the busy attendant and
        // expect ordering 3 of 足疗 for 01 to raise its gzcs to 3.
        db.exec(QStringLiteral("insert into fwyxx(fwbh,fwy,xb,gzcs) values('01','小红','女',0)"));
        db.exec(QStringLiteral("insert into fwyxx(fwbh,fwy,xb,gzcs) values('02','小兰','女',1)"));
        billing::OpenRequest req;
        req.card = QStringLiteral("A01");
        req.expectedState = 0;
        const Outcome opened = billing::openBill(*app.ctx, req);
        if (!opened.ok)
            qFatal("bill not opened: %s", qPrintable(opened.message));
        bill = opened.value;
    }

    // Inserts one item row with bound parameters, so names and codes need no quoting; fen is the
    // unit price in fen.
    void addItem(const QString &flh, const QString &name, const QString &tm, const QString &unit, qint64 fen) {
        app.db().exec(QStringLiteral("insert into ConsumeItemInfo(ItemFL,Description,TM,Unit,UnitPrice) "
                                     "values(:fl,:name,:tm,:unit,:price)"),
                      {{QStringLiteral(":fl"), flh},
                       {QStringLiteral(":name"), name},
                       {QStringLiteral(":tm"), tm},
                       {QStringLiteral(":unit"), unit},
                       {QStringLiteral(":price"), fen}});
    }

    // Runs a scalar query with only :bill bound, so the SQL passed must use that placeholder and
    // no other.
    QVariant scalar(const QString &sql) { return app.db().scalar(sql, {{QStringLiteral(":bill"), bill}}); }
    // Reads SP_State of a card. Tests expect 1 once a line exists and 2 after the last line is
    // deleted without any ordered line.
    int cardState(const QString &card = QStringLiteral("A01")) {
        return app.db()
            .scalar(QStringLiteral("select SP_State from SPXX where SP_No=:no"), {{QStringLiteral(":no"), card}})
            .toInt();
    }
    // Reads gzcs for an attendant number; used to check that an order adds a service's quantity to
    // its attendant.
    int busy(const QString &fwbh) {
        return app.db()
            .scalar(QStringLiteral("select gzcs from fwyxx where fwbh=:no"), {{QStringLiteral(":no"), fwbh}})
            .toInt();
    }
    // Counts this bill's lines with XDFlg=0, the ones shown as 未下单.
    int unordered() {
        return scalar(QStringLiteral("select count(*) from ConsumeDetail where XDFlg=0 and KHConsumeSN=:bill")).toInt();
    }

    // Opens a fresh consumption session on A01 and shows a window for it. Tests that reopen the
    // card put the earlier window in its own block, so it is destroyed before the next call.
    std::unique_ptr<Tfrmxf_KXF> window() {
        const consumption::Opened opened = consumption::open(*app.ctx, QStringLiteral("A01"));
        if (!opened.outcome.ok)
            qFatal("window not opened: %s", qPrintable(opened.outcome.message));
        auto w = std::make_unique<Tfrmxf_KXF>(*app.ctx, opened.header);
        w->show();
        return w;
    }
};

// Picks the item of that name in the item grid and presses "增加(&A)>>".
void add(Tfrmxf_KXF &w, const QString &name) {
    // Selects the last row whose first column equals the name; if none matches, the current row is
    // left as it was and the button is still pressed.
    DataGrid *items = w.itemGrid();
    for (int r = 0; r < items->gridModel()->dataRowCount(); ++r)
        if (items->gridModel()->displayText(r, 0) == name)
            items->setCurrentDataRow(r);
    // Clicking fbtnAdd may open the attendant picker or a prompt, so callers install a modal hook
    // first when adding a service.
    QTest::mouseClick(child<QPushButton>(w, "fbtnAdd"), Qt::LeftButton);
}

// The picker answers with the attendant of that number, or is cancelled when number is empty.
modal::Hook pickAttendant(const QString &number, int *asked = nullptr) {
    // The hook counts each time it runs, so a test can tell whether the picker was opened at all.
    return [number, asked](QDialog &d) {
        if (asked)
            ++*asked;
        // A reference dynamic_cast throws std::bad_cast, so any other dialog reaching this hook
        // fails the test instead of being mishandled.
        auto &picker = dynamic_cast<TfrmJB_Selfwyxx &>(d);
        if (number.isEmpty()) {
            QTest::mouseClick(child<QPushButton>(d, "btnCancel"), Qt::LeftButton);
            return d.result();
        }
        // Selects the last grid row whose first column equals the attendant number before pressing
        // OK.
        for (int r = 0; r < picker.grid()->gridModel()->dataRowCount(); ++r)
            if (picker.grid()->gridModel()->displayText(r, 0) == number)
                picker.grid()->setCurrentDataRow(r);
        QTest::mouseClick(child<QPushButton>(d, "btnOk"), Qt::LeftButton);
        return d.result();
    };
}

// Types the digits into the quantity cell of the line and presses Enter; returns what the cell
// held after a minus key was pressed in it first.
QString typeQuantity(Tfrmxf_KXF &w, int row, const QString &digits) {
    // The window must already have a line at row; editing the cell creates the grid's quantity
    // editor named edtNum.
    DataGrid *g = w.lineGrid();
    const QModelIndex cell = g->gridModel()->index(row, ColNum);
    g->setCurrentIndex(cell);
    g->edit(cell);
    auto *editor = g->findChild<QLineEdit *>(QStringLiteral("edtNum"));
    if (!editor)
        qFatal("no quantity editor");
    // The minus key replaces the selection only if the editor accepts it; the tests expect "1"
    // back, which shows a minus is refused and the old quantity kept.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Minus);
    const QString afterMinus = editor->text();
    // Reselects so the digits replace the old text rather than append to it.
    editor->selectAll();
    QTest::keyClicks(editor, digits);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor commits on the next turn of the loop, and the window reloads on the one after.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Runs pending deleteLater calls, so the closed editor is gone before a later call looks up
    // edtNum again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return afterMinus;
}

// Display texts of one column over every data row, top to bottom; empty for an empty grid.
QStringList column(const DataGrid *g, int c) {
    QStringList out;
    for (int r = 0; r < g->gridModel()->dataRowCount(); ++r)
        out << g->gridModel()->displayText(r, c);
    return out;
}

// Colour of the foreground brush on column 0; when that role is unset the default QBrush gives a
// black colour, so tests that mean "no colour" check validity instead.
QColor textColor(const DataGrid *g, int row) {
    return g->gridModel()->data(g->gridModel()->index(row, 0), Qt::ForegroundRole).value<QBrush>().color();
}

// True when the quantity cell of that row carries Qt::ItemIsEditable.
bool quantityEditable(const DataGrid *g, int row) {
    return g->gridModel()->flags(g->gridModel()->index(row, ColNum)) & Qt::ItemIsEditable;
}

// The front-desk printer "前台" as a PDF file, for the life of the object; it records what the
// database held when the ticket was sent to it.
class TicketPrinter {
public:
    // Names the customer printer 前台 in the print settings and installs a host whose printer list
    // holds 前台 only when installed is true.
    TicketPrinter(Centre &centre, bool installed)
        : m_c(centre), m_pdf(centre.app.dir.filePath(QStringLiteral("ticket.pdf"))) {
        THCPrintInfo &s = centre.app.ctx->print.CUSTPrintSettings;
        s.PrinterName = QStringLiteral("前台");
        s.PrinterTitle = QStringLiteral("水韵浴场");
        // The host is a pair of callbacks: the first lists installed printers, the second builds a
        // printer by name.
        printerhost::setHost({[installed] { return installed ? QStringList{QStringLiteral("前台")} : QStringList{}; },
                              [this, installed](const QString &name) -> std::unique_ptr<QPrinter> {
                                  // Returns no printer for an uninstalled or differently named
                                  // printer, so nothing is counted or recorded in that case.
                                  if (!installed || name != QStringLiteral("前台"))
                                      return nullptr;
                                  ++opened;
                                  // Taken when the printer is created, so a value of 0 proves
                                  // every line was already ordered before printing began.
                                  unorderedAtPrint = m_c.unordered();
                                  // Result of the most recent OpLog row with PurviewID 1002 at
                                  // print time; 成功 shows the order was logged before the ticket.
                                  logAtPrint = m_c.app.db()
                                                   .scalar(QStringLiteral("select Result from OpLog where "
                                                                          "PurviewID=1002 order by ID desc"))
                                                   .toString();
                                  // Writes a high-resolution PDF to ticket.pdf in the test
                                  // directory instead of sending output to a device.
                                  auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
                                  p->setOutputFormat(QPrinter::PdfFormat);
                                  p->setOutputFileName(m_pdf);
                                  return p;
                              }});
    }
    // Removes the host on destruction, so later tests never reach this object's callbacks.
    ~TicketPrinter() { printerhost::setHost({}); }
    TicketPrinter(const TicketPrinter &) = delete;
    TicketPrinter &operator=(const TicketPrinter &) = delete;

    // The printed page as text, one entry per non-empty line with runs of blanks made one.
    QStringList text() const {
        QProcess p;
        // Uses an external PDF-to-text tool with layout kept and output on stdout; it must be on
        // the PATH.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), m_pdf, QStringLiteral("-")});
        // Waits up to 60 seconds; on a timeout or a non-zero exit the single marker entry makes
        // any comparison fail with a readable value.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return {QStringLiteral("<pdftotext failed>")};
        QStringList lines;
        // Drops blank lines and collapses each run of whitespace to one space, so column spacing
        // in the PDF does not affect comparisons.
        for (const QString &l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (!l.trimmed().isEmpty())
                lines << l.simplified();
        return lines;
    }
    // True once a PDF has been written; nothing creates the file before that.
    bool printed() const { return QFile::exists(m_pdf); }

    // Number of times the factory handed out a printer.
    int opened = 0;
    // -1 means the factory never ran; otherwise the unordered count when it did.
    int unorderedAtPrint = -1;
    QString logAtPrint;

private:
    Centre &m_c;
    QString m_pdf;
};
} // namespace

class TestKxf : public QObject {
    Q_OBJECT
private slots:
    // Covers the card header fields, the starting focus, the category list, the item filter and
    // the keyboard path from short code to a new line.
    void windowShowsTheCardAndFiltersItems() {
        Centre c;
        auto w = c.window();
        QCOMPARE(w->windowTitle(), QStringLiteral("当前消费"));
        QCOMPARE(child<QLineEdit>(*w, "fedtCZH")->text(), QStringLiteral("A01"));
        QCOMPARE(child<QLineEdit>(*w, "fedtCZLX")->text(), QStringLiteral("男宾"));
        QCOMPARE(child<QLineEdit>(*w, "fedtFJH")->text(), QStringLiteral("R01"));
        QCOMPARE(child<QLineEdit>(*w, "fedtFJLX")->text(), QStringLiteral("贵宾房"));
        QVERIFY(child<QLineEdit>(*w, "fedtCZH")->isReadOnly());
        QCOMPARE(child<QLineEdit>(*w, "fedtCZH")->accessibleName(), QStringLiteral("手 牌 号:"));
        auto *tm = child<QLineEdit>(*w, "edtTM");
        QCOMPARE(w->focusWidget(), tm);
        QCOMPARE(tm->accessibleName(), QStringLiteral("商品简称:"));
        auto *category = child<QComboBox>(*w, "cmbItemFL");
        // Three entries: 全部分类 first, then the two seeded categories with their FLH as item data.
        QCOMPARE(category->count(), 3);
        QCOMPARE(category->itemText(0), QStringLiteral("全部分类"));
        QCOMPARE(category->itemText(2), QStringLiteral("足浴按摩"));
        QCOMPARE(category->itemData(2).toString(), QStringLiteral("02"));
        QVERIFY(child<QCheckBox>(*w, "chkPrint")->isChecked());
        QCOMPARE(child<QPushButton>(*w, "fbtnOk")->text(), QStringLiteral("下单(&F3)"));
        QCOMPARE(child<QPushButton>(*w, "fbtnOk")->accessibleName(), QStringLiteral("下单(F3)"));

        DataGrid *items = w->itemGrid();
        QCOMPARE(items->objectName(), QStringLiteral("DBGridEh2"));
        QCOMPARE(column(items, 0), (QStringList{"可乐", "绿茶", "足疗"}));
        QCOMPARE(column(items, 2), (QStringList{"5.00", "18.00", "88.00"}));
        // The short code narrows as it is typed, ignoring letter case; the category narrows further.
        QTest::keyClicks(tm, QStringLiteral("l"));
        QCOMPARE(column(items, 0), QStringList{"绿茶"});
        tm->clear();
        // Index 1 is 饮料, which leaves the two drinks; typing K then leaves cola alone as the
        // current row.
        category->setCurrentIndex(1);
        QCOMPARE(column(items, 0), (QStringList{"可乐", "绿茶"}));
        QTest::keyClicks(tm, QStringLiteral("K"));
        QCOMPARE(column(items, 0), QStringList{"可乐"});
        QCOMPARE(items->currentDataRow(), 0);
        // Enter in the short code goes on to the items, Enter there adds the item.
        QTest::keyClick(tm, Qt::Key_Return);
        QCOMPARE(w->focusWidget(), items);
        QTest::keyClick(items, Qt::Key_Return);
        QCOMPARE(column(w->lineGrid(), ColName), QStringList{"可乐"});

        DataGrid *lines = w->lineGrid();
        QCOMPARE(lines->objectName(), QStringLiteral("DBGridEh1"));
        // Collects every header title so the whole column order is checked against LineColumn.
        QStringList titles;
        for (int col = 0; col < lines->gridModel()->columnCount(); ++col)
            titles << lines->gridModel()->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(titles, (QStringList{"消费项目名称", "单位", "单 价", "数 量", "应收金额", "折扣(%)", "实收金额",
                                      "服务员", "下单标识"}));
    }

    // Follows one bill from its first line to a placed order: card state, line flags and colours,
    // the attendant picker, quantity entry, footer totals, attendant counts and the printed
    // ticket.
    void addQuantityAndOrder() {
        Centre c;
        auto w = c.window();
        DataGrid *lines = w->lineGrid();
        QVERIFY(!child<QPushButton>(*w, "fbtnDel")->isEnabled());
        QCOMPARE(child<QPushButton>(*w, "btnZC")->text(), QStringLiteral("赠送"));

        add(*w, QStringLiteral("可乐"));
        // Adding the first line moves the card to state 1; the new line is 未下单 and red, can be
        // deleted but not returned, and only its quantity is editable.
        QCOMPARE(c.cardState(), 1);
        QCOMPARE(column(lines, ColOrdered), QStringList{"未下单"});
        QCOMPARE(textColor(lines, 0), kRed);
        QVERIFY(child<QPushButton>(*w, "fbtnDel")->isEnabled());
        QVERIFY(!child<QPushButton>(*w, "btnTC")->isEnabled());
        QVERIFY(quantityEditable(lines, 0));
        QVERIFY(!lines->gridModel()->flags(lines->gridModel()->index(0, ColPrice)).testFlag(Qt::ItemIsEditable));

        // A service needs its attendant: cancelling the picker adds nothing.
        int asked = 0;
        // The guard keeps the hook for the rest of the test; set() below swaps the callback
        // without reinstalling it.
        ModalHookGuard hook(pickAttendant(QString(), &asked));
        add(*w, QStringLiteral("足疗"));
        QCOMPARE(asked, 1);
        QCOMPARE(lines->gridModel()->dataRowCount(), 1);
        hook.set(pickAttendant(QStringLiteral("01"), &asked));
        add(*w, QStringLiteral("足疗"));
        QCOMPARE(asked, 2);
        // Cola has no attendant; the service line carries 01 and becomes the current row, which
        // enables changing its attendant.
        QCOMPARE(column(lines, ColAttendant), (QStringList{"", "01"}));
        QCOMPARE(lines->currentDataRow(), 1);
        QVERIFY(child<QAction>(*w, "nModiFWBH")->isEnabled());

        // The quantity takes digits only; the amounts follow it.
        QCOMPARE(typeQuantity(*w, 1, QStringLiteral("3")), QStringLiteral("1"));
        QCOMPARE(
            c.scalar(QStringLiteral("select Num from ConsumeDetail where XFFWBH='01' and KHConsumeSN=:bill")).toInt(),
            3);
        QCOMPARE(lines->gridModel()->displayText(1, ColNum), QStringLiteral("3"));
        QCOMPARE(lines->gridModel()->displayText(1, ColCost), QStringLiteral("264.00"));
        QCOMPARE(lines->gridModel()->displayText(1, ColRealPay), QStringLiteral("264.00"));
        GridModel *m = lines->gridModel();
        QCOMPARE(m->footerText(ColName), QStringLiteral("合 计"));
        QCOMPARE(m->footerText(ColNum), QStringLiteral("4"));
        QCOMPARE(m->footerText(ColCost), QStringLiteral("269.00"));
        QCOMPARE(m->footerText(ColRealPay), QStringLiteral("269.00"));

        // The order counts the service against its attendant and prints after the commit.
        TicketPrinter printer(c, true);
        // Placing the order accepts the dialog. Attendant 01 goes from 0 to 3, the quantity of its
        // service, while 02 keeps its 1.
        QTest::mouseClick(child<QPushButton>(*w, "fbtnOk"), Qt::LeftButton);
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(c.busy(QStringLiteral("01")), 3);
        QCOMPARE(c.busy(QStringLiteral("02")), 1);
        // One printer opened, after every line was ordered and after the OpLog row read 成功, with
        // no prompt shown.
        QCOMPARE(printer.opened, 1);
        QCOMPARE(printer.unorderedAtPrint, 0);
        QCOMPARE(printer.logAtPrint, QStringLiteral("成功"));
        // The ticket lists the card, room, bill number and each line as name, price, quantity and
        // amount, ending with the total 269.00.
        QCOMPARE(printer.text(),
                 (QStringList{"水韵浴场", "------------------------------", "餐桌号:A01 餐桌类型:男宾",
                              "房间号:R01 房间类型:贵宾房", "开单时间:2026-12-01 10:00:00", "单据号:" + c.bill,
                              "------------------------------", "消费项目 单价 数量 金额", "可乐 5 1 5.00",
                              "足疗 88 3 264.00", "------------------------------", "本次消费金额:269.00"}));
        QVERIFY(c.app.prompts.shown.isEmpty());
        // finalState and the card state both end at 1, since the bill now holds ordered lines.
        QCOMPARE(w->finalState(), 1);
        QCOMPARE(c.cardState(), 1);
    }

    // Printing is asked for by "前台打印" and comes after the commit; a missing printer is reported
    // by the printing side and the order stays placed.
    void printAfterTheOrder_data() {
        // ticked sets the print box, installed decides whether 前台 exists, printed is whether a PDF
        // appears and messages are the exact prompts expected.
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("printed") << true << true << true << QStringList{};
        QTest::newRow("not ticked") << false << true << false << QStringList{};
        // With no printer the only prompt is the printer-side message; the order itself still
        // succeeds.
        QTest::newRow("no printer") << true << false << false << QStringList{"没有找到打印机!"};
    }
    void printAfterTheOrder() {
        QFETCH(bool, ticked);
        QFETCH(bool, installed);
        QFETCH(bool, printed);
        QFETCH(QStringList, messages);
        Centre c;
        auto w = c.window();
        add(*w, QStringLiteral("绿茶"));
        child<QCheckBox>(*w, "chkPrint")->setChecked(ticked);
        TicketPrinter printer(c, installed);
        QTest::mouseClick(child<QPushButton>(*w, "fbtnOk"), Qt::LeftButton);
        // In every row the order is placed, the dialog accepted, the single tea line ordered and
        // one 成功 log row written, whatever happened to printing.
        QCOMPARE(printer.printed(), printed);
        QCOMPARE(c.app.prompts.texts(), messages);
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(c.unordered(), 0);
        QCOMPARE(
            c.scalar(QStringLiteral("select count(*) from ConsumeDetail where XDFlg=1 and KHConsumeSN=:bill")).toInt(),
            1);
        QCOMPARE(c.app.db()
                     .scalar(QStringLiteral("select count(*) from OpLog where PurviewID=1002 and Result='成功'"))
                     .toInt(),
                 1);
    }

    // Stock keeping is switched on for both drinks, with 1 cola and 0 green tea in ItemDepot.
    void refusedOrderKeepsTheWindowOpen() {
        Centre c;
        c.app.ctx->settings.stockKeeping = true;
        c.app.db().exec(QStringLiteral("update ConsumeItemInfo set ItemKCBZ=1 where TM in ('KL','LC')"));
        c.app.db().exec(QStringLiteral("insert into ItemDepot(itemid,itemMC,itemTM,itemSL) "
                                       "select ConsumeItemID,Description,TM,1 from ConsumeItemInfo where TM='KL'"));
        c.app.db().exec(QStringLiteral("insert into ItemDepot(itemid,itemMC,itemTM,itemSL) "
                                       "select ConsumeItemID,Description,TM,0 from ConsumeItemInfo where TM='LC'"));
        auto w = c.window();
        // With 0 in stock, green tea is refused when added, so no line appears.
        add(*w, QStringLiteral("绿茶"));
        QCOMPARE(c.app.prompts.lastText(), QStringLiteral("库存不足，无法销售!"));
        QCOMPARE(w->lineGrid()->gridModel()->dataRowCount(), 0);
        // Each cola add of 1 passes on its own, but the order checks two against a stock of 1 and
        // is refused, naming cola.
        add(*w, QStringLiteral("可乐"));
        add(*w, QStringLiteral("可乐"));
        QCOMPARE(w->lineGrid()->gridModel()->dataRowCount(), 2);
        TicketPrinter printer(c, true);
        QTest::mouseClick(child<QPushButton>(*w, "fbtnOk"), Qt::LeftButton);
        QCOMPARE(c.app.prompts.lastText(), QStringLiteral("商品<可乐>库存不足,不能完成消费操作!"));
        // A refused order leaves the window open and Rejected, never opens the printer and keeps
        // both lines 未下单.
        QVERIFY(w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Rejected));
        QCOMPARE(printer.opened, 0);
        QCOMPARE(c.unordered(), 2);
        QCOMPARE(column(w->lineGrid(), ColOrdered), (QStringList{"未下单", "未下单"}));
    }

    // Orders 5 colas without printing, then reopens the card to return 2 of them through the
    // reason dialog.
    void returnTwoOfFive() {
        Centre c;
        {
            auto w = c.window();
            add(*w, QStringLiteral("可乐"));
            typeQuantity(*w, 0, QStringLiteral("5"));
            child<QCheckBox>(*w, "chkPrint")->setChecked(false);
            QTest::mouseClick(child<QPushButton>(*w, "fbtnOk"), Qt::LeftButton);
            QCOMPARE(w->result(), int(QDialog::Accepted));
        }
        auto w = c.window();
        DataGrid *lines = w->lineGrid();
        QCOMPARE(column(lines, ColOrdered), QStringList{"已下单"});
        // Ordered and printed: the grid's own colour.
        QVERIFY(!lines->gridModel()->data(lines->gridModel()->index(0, 0), Qt::ForegroundRole).isValid());
        // Once ordered, the quantity is locked and the line can be returned but not deleted, and
        // its attendant cannot be changed.
        QVERIFY(!quantityEditable(lines, 0));
        QVERIFY(child<QPushButton>(*w, "btnTC")->isEnabled());
        QVERIFY(!child<QPushButton>(*w, "fbtnDel")->isEnabled());
        QVERIFY(!child<QAction>(*w, "nModiFWBH")->isEnabled());

        // The dialog checks the quantity against what can be returned, then the reason.
        QStringList seen;
        // Records each step of the return dialog: title, returnable count, starting quantity and
        // reason length limit, then the message and focus after each refused attempt.
        ModalHookGuard hook([&](QDialog &d) {
            seen << d.windowTitle() << child<QLabel>(d, "lblKTSL")->text();
            auto *num = child<QSpinBox>(d, "fedtNum");
            auto *reason = child<QLineEdit>(d, "edtReason");
            seen << QString::number(num->value()) << QString::number(reason->maxLength());
            auto *ok = child<QPushButton>(d, "btnOk");
            // 6 is more than the 5 returnable, so OK is refused and focus goes back to the
            // quantity.
            num->setValue(6);
            QTest::mouseClick(ok, Qt::LeftButton);
            seen << c.app.prompts.lastText() << d.focusWidget()->objectName();
            // 2 is allowed, but the reason is still empty, so OK is refused again with focus on
            // the reason.
            num->setValue(2);
            QTest::mouseClick(ok, Qt::LeftButton);
            seen << c.app.prompts.lastText() << d.focusWidget()->objectName();
            reason->insert(QStringLiteral("客人退回"));
            QTest::keyClick(reason, Qt::Key_Return); // Enter in the reason goes on to "确定"
            seen << d.focusWidget()->objectName();
            // Enter on the focused OK accepts the dialog and writes the return.
            QTest::keyClick(ok, Qt::Key_Return);
            return d.result();
        });
        QTest::mouseClick(child<QPushButton>(*w, "btnTC"), Qt::LeftButton);
        QCOMPARE(seen, (QStringList{"原因说明", "5", "1", "100", "退消数量应小于等于可退数量!", "fedtNum",
                                    "原因不能为空!", "edtReason", "btnOk"}));
        // The return line is the row with tcxmid>0: quantity -2 and amounts of -2 × 500 = -1000
        // fen, with the reason in SM1.
        const RowSet back = c.app.db().query(
            QStringLiteral("select Num,Cost,RealPay,ItemFlag,XDFlg,SM1 from ConsumeDetail where tcxmid>0 and "
                           "KHConsumeSN=:bill"),
            {{QStringLiteral(":bill"), c.bill}});
        QCOMPARE(back.size(), 1);
        QCOMPARE(back.value(0, QStringLiteral("Num")).toInt(), -2);
        QCOMPARE(back.money(0, QStringLiteral("Cost")).fen(), -1000);
        QCOMPARE(back.money(0, QStringLiteral("RealPay")).fen(), -1000);
        QCOMPARE(back.value(0, QStringLiteral("ItemFlag")).toInt(), 1);
        QCOMPARE(back.value(0, QStringLiteral("SM1")).toString(), QStringLiteral("退单原因：客人退回"));
        // Exactly one row of the bill ends with tcxmid=-1 after the return.
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from ConsumeDetail where tcxmid=-1 and KHConsumeSN=:bill"))
                     .toInt(),
                 1);
        // The return line shows as 可乐(退) with -2, in blue.
        QCOMPARE(column(lines, ColName), (QStringList{"可乐", "可乐(退)"}));
        QCOMPARE(column(lines, ColNum), (QStringList{"5", "-2"}));
        QCOMPARE(textColor(lines, 1), kBlue);

        // The return line itself can be neither returned nor gifted; the source line had a return.
        lines->setCurrentDataRow(1);
        QVERIFY(!child<QPushButton>(*w, "btnTC")->isEnabled());
        QVERIFY(!child<QPushButton>(*w, "btnZC")->isEnabled());
        lines->setCurrentDataRow(0);
        QVERIFY(!child<QPushButton>(*w, "btnZC")->isEnabled());

        // A second return offers the 3 left; cancelling writes nothing.
        QString offered;
        // A second return offers 5 - 2 = 3; cancelling it adds no line.
        hook.set([&](QDialog &d) {
            offered = child<QLabel>(d, "lblKTSL")->text();
            QTest::mouseClick(child<QPushButton>(d, "btnCancel"), Qt::LeftButton);
            return d.result();
        });
        QTest::mouseClick(child<QPushButton>(*w, "btnTC"), Qt::LeftButton);
        QCOMPARE(offered, QStringLiteral("3"));
        QCOMPARE(lines->gridModel()->dataRowCount(), 2);
    }

    // Orders one green tea, reopens the card and gifts the line, then ungifts it.
    void giftToggle() {
        Centre c;
        {
            auto w = c.window();
            add(*w, QStringLiteral("绿茶"));
            child<QCheckBox>(*w, "chkPrint")->setChecked(false);
            QTest::mouseClick(child<QPushButton>(*w, "fbtnOk"), Qt::LeftButton);
        }
        auto w = c.window();
        DataGrid *lines = w->lineGrid();
        auto *gift = child<QPushButton>(*w, "btnZC");
        QVERIFY(gift->isEnabled());
        // Gifting renames the line 绿茶(赠), zeroes its paid amount, colours it green and blocks
        // returns; the button turns into 取消赠送.
        QTest::mouseClick(gift, Qt::LeftButton);
        QCOMPARE(gift->text(), QStringLiteral("取消赠送"));
        QCOMPARE(gift->accessibleName(), QStringLiteral("取消赠送"));
        QCOMPARE(column(lines, ColName), QStringList{"绿茶(赠)"});
        QCOMPARE(column(lines, ColRealPay), QStringList{"0.00"});
        QCOMPARE(textColor(lines, 0), kGreen);
        QVERIFY(!child<QPushButton>(*w, "btnTC")->isEnabled()); // a gift cannot be returned
        // A second click restores the 18.00 paid, the 赠送 label and the return button.
        QTest::mouseClick(gift, Qt::LeftButton);
        QCOMPARE(gift->text(), QStringLiteral("赠送"));
        QCOMPARE(column(lines, ColRealPay), QStringList{"18.00"});
        QVERIFY(child<QPushButton>(*w, "btnTC")->isEnabled());
    }

    // Only a service line offers a new attendant, and picking a busy one first asks a question.
    void changeAttendantOfAService() {
        Centre c;
        auto w = c.window();
        int asked = 0;
        ModalHookGuard hook(pickAttendant(QStringLiteral("01"), &asked));
        add(*w, QStringLiteral("足疗"));
        add(*w, QStringLiteral("可乐"));
        // Adding cola did not open the picker, so asked is still 1.
        QCOMPARE(asked, 1);
        // Goods have no attendant to change.
        w->lineGrid()->setCurrentDataRow(1);
        // Triggered on the goods row, the action opens no picker.
        child<QAction>(*w, "nModiFWBH")->trigger();
        QCOMPARE(asked, 1);
        // The busy attendant is taken after the question.
        w->lineGrid()->setCurrentDataRow(0);
        hook.set(pickAttendant(QStringLiteral("02"), &asked));
        // Queues a yes for the busy-attendant question that precedes accepting 02.
        c.app.prompts.answers.enqueue(true);
        child<QAction>(*w, "nModiFWBH")->trigger();
        QCOMPARE(asked, 2);
        QCOMPARE(c.app.prompts.lastText(), QStringLiteral("当前服务员正忙，是否仍要选择该服务员?"));
        // The service row now has 02, cola still none, and the current row stays on the service.
        QCOMPARE(column(w->lineGrid(), ColAttendant), (QStringList{"02", ""}));
        QCOMPARE(w->lineGrid()->currentDataRow(), 0);
    }

    // Another desk is entering a line of the same bill: this window shows it but cannot change,
    // delete or place it, and neither its order nor its close touches it.
    void anotherDesksLineIsLeftAlone() {
        // A second AppContext shares the directory and clock but has its own prompts and a second
        // database connection, acting as another desk.
        Centre c;
        RecordingPrompts otherPrompts;
        AppContext other(c.app.dir.path(), c.app.clock, otherPrompts);
        other.db = c.app.connectAgain();
        other.operatorId = QStringLiteral("admin");
        const auto theirs = consumption::open(other, QStringLiteral("A01"));
        QVERIFY(theirs.outcome.ok);
        const qint64 cola =
            c.app.db().scalar(QStringLiteral("select ConsumeItemID from ConsumeItemInfo where TM='KL'")).toLongLong();
        // The other desk adds a cola line with no attendant to the same bill and keeps its session
        // open.
        QVERIFY(consumption::addLine(other, theirs.header, cola, {}).ok);
        {
            auto w = c.window();
            QCOMPARE(column(w->lineGrid(), ColName), QStringList{"可乐"});
            QCOMPARE(column(w->lineGrid(), ColOrdered), QStringList{"未下单"});
            // The foreign line is shown but locked: quantity read-only, and delete, gift, return
            // and change attendant all disabled.
            QVERIFY(!quantityEditable(w->lineGrid(), 0));
            for (const char *b : {"fbtnDel", "btnZC", "btnTC"})
                QVERIFY2(!child<QPushButton>(*w, b)->isEnabled(), b);
            QVERIFY(!w->findChild<QAction *>(QStringLiteral("nModiFWBH"))->isEnabled());
            // A line added here stays editable and deletable, so the lock is per session, not per
            // bill.
            add(*w, QStringLiteral("绿茶"));
            QVERIFY(quantityEditable(w->lineGrid(), 1));
            QVERIFY(child<QPushButton>(*w, "fbtnDel")->isEnabled());
            child<QCheckBox>(*w, "chkPrint")->setChecked(false);
            // Ordering closes the window and places only this window's tea; the foreign cola stays
            // unordered.
            QTest::mouseClick(child<QPushButton>(*w, "fbtnOk"), Qt::LeftButton);
            QVERIFY(!w->isVisible());
        }
        QCOMPARE(
            c.scalar(QStringLiteral("select count(*) from ConsumeDetail where XDFlg=1 and KHConsumeSN=:bill")).toInt(),
            1);
        QCOMPARE(c.unordered(), 1);
        QCOMPARE(c.scalar(QStringLiteral("select ConItemName from ConsumeDetail where XDFlg=0 and KHConsumeSN=:bill"))
                     .toString(),
                 QStringLiteral("可乐"));
        // Closing the other desk's session discards its unordered line.
        consumption::close(other, theirs.header);
        QCOMPARE(c.unordered(), 0);
    }

    // The bill was settled at another desk while the window stayed open: "下单" says so, the
    // window stays, nothing is placed, counted or logged.
    void orderOnABillSettledElsewhere() {
        Centre c;
        auto w = c.window();
        add(*w, QStringLiteral("可乐"));
        // Settles the bill behind the window's back: JZBZ set to 1 and card A01 reset to state 0
        // with no bill.
        c.app.db().exec(QStringLiteral("update ConsumeMaster set JZBZ=1 where KHConsumeSN=:bill"),
                        {{QStringLiteral(":bill"), c.bill}});
        c.app.db().exec(QStringLiteral("update SPXX set SP_State=0,KHConsumeSN='' where SP_No='A01'"));
        TicketPrinter printer(c, true);
        // The order is refused with the settled-bill message, the window stays, nothing is
        // printed, the line stays unordered and no 1002 log row is written.
        QTest::mouseClick(child<QPushButton>(*w, "fbtnOk"), Qt::LeftButton);
        QCOMPARE(c.app.prompts.lastText(), QStringLiteral("该账单已结账，不能再修改!"));
        QVERIFY(w->isVisible());
        QCOMPARE(printer.opened, 0);
        QCOMPARE(c.unordered(), 1);
        QCOMPARE(c.app.db().scalar(QStringLiteral("select count(*) from OpLog where PurviewID=1002")).toInt(), 0);
        // Adding another item is refused with the same message and adds no line.
        add(*w, QStringLiteral("绿茶"));
        QCOMPARE(c.app.prompts.lastText(), QStringLiteral("该账单已结账，不能再修改!"));
        QCOMPARE(w->lineGrid()->gridModel()->dataRowCount(), 1);
    }

    // Deleting the only line moves the card from 1 to 2 and disables delete again.
    void deletingTheLastLineReopensTheCard() {
        Centre c;
        auto w = c.window();
        add(*w, QStringLiteral("可乐"));
        QCOMPARE(c.cardState(), 1);
        QTest::mouseClick(child<QPushButton>(*w, "fbtnDel"), Qt::LeftButton);
        QCOMPARE(c.cardState(), 2);
        QCOMPARE(w->lineGrid()->gridModel()->dataRowCount(), 0);
        QVERIFY(!child<QPushButton>(*w, "fbtnDel")->isEnabled());
    }

    // Every close discards what was not ordered; the card shows consuming only with lines left.
    void closeDiscardsUnorderedLines_data() {
        // orderedBefore places one tea line before the window under test; state is the value
        // expected back and on the card.
        QTest::addColumn<bool>("orderedBefore");
        QTest::addColumn<int>("state");
        QTest::newRow("nothing ordered") << false << 2;
        QTest::newRow("a line ordered earlier") << true << 1;
    }
    void closeDiscardsUnorderedLines() {
        QFETCH(bool, orderedBefore);
        QFETCH(int, state);
        Centre c;
        // Places one tea line first in its own window, closed at the end of the block.
        if (orderedBefore) {
            auto w = c.window();
            add(*w, QStringLiteral("绿茶"));
            child<QCheckBox>(*w, "chkPrint")->setChecked(false);
            QTest::mouseClick(child<QPushButton>(*w, "fbtnOk"), Qt::LeftButton);
        }
        int rowsWhileOpen = -1;
        // ShowConsumption runs the window under this hook; it shows the window, adds two colas and
        // cancels.
        ModalHookGuard hook([&](QDialog &d) {
            auto &w = dynamic_cast<Tfrmxf_KXF &>(d);
            w.show();
            add(w, QStringLiteral("可乐"));
            add(w, QStringLiteral("可乐"));
            rowsWhileOpen = w.lineGrid()->gridModel()->dataRowCount();
            QTest::mouseClick(child<QPushButton>(w, "fbtnCancel"), Qt::LeftButton);
            return w.result();
        });
        // ShowConsumption returns the card state: 2 when nothing was ordered, 1 when the earlier
        // tea remains.
        QCOMPARE(ShowConsumption(*c.app.ctx, QStringLiteral("A01"), nullptr), state);
        // Three rows when the ordered tea was already there, two otherwise.
        QCOMPARE(rowsWhileOpen, orderedBefore ? 3 : 2);
        QCOMPARE(c.cardState(), state);
        // Cancel discarded both colas, leaving only the earlier ordered line, or none.
        QCOMPARE(c.unordered(), 0);
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from ConsumeDetail where KHConsumeSN=:bill")).toInt(),
                 orderedBefore ? 1 : 0);
    }

    void openingRefusals_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown card") << "Z9"
                                      << "未找到该手牌的相关信息!";
        QTest::newRow("card without a bill") << "A02"
                                             << "没有对应的单据号!";
    }
    // Both refusals return -1 before any dialog opens and show exactly one prompt.
    void openingRefusals() {
        QFETCH(QString, card);
        QFETCH(QString, message);
        Centre c;
        bool opened = false;
        // Sets opened if any dialog reaches the hook, so a window created by mistake is caught.
        ModalHookGuard hook([&](QDialog &) {
            opened = true;
            return 0;
        });
        QCOMPARE(ShowConsumption(*c.app.ctx, card, nullptr), -1);
        QVERIFY(!opened);
        QCOMPARE(c.app.prompts.texts(), QStringList{message});
    }

    // F3 places the order with the quantity still being typed; a refused quantity stops it.
    void f3PostsTheTypedQuantity() {
        Centre c;
        auto w = c.window();
        add(*w, QStringLiteral("可乐"));
        child<QCheckBox>(*w, "chkPrint")->setChecked(false);
        // Makes the window active, since Qt delivers a window's shortcuts only while it is active.
        QApplication::setActiveWindow(w.get());
        DataGrid *lines = w->lineGrid();
        // Types into the quantity editor and presses F3 instead of Enter, then lets the editor
        // close.
        const auto typeWithoutEnter = [&](const QString &digits) {
            const QModelIndex cell = lines->gridModel()->index(0, ColNum);
            lines->setCurrentIndex(cell);
            lines->edit(cell);
            auto *editor = lines->findChild<QLineEdit *>(QStringLiteral("edtNum"));
            QVERIFY(editor);
            editor->selectAll();
            QTest::keyClicks(editor, digits);
            QTest::keyClick(editor, Qt::Key_F3);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        // Quantity 0 is refused: the order is not placed, the line stays unordered and the cell
        // falls back to 1.
        typeWithoutEnter(QStringLiteral("0"));
        QCOMPARE(c.app.prompts.lastText(), QStringLiteral("请输入正确的数量!"));
        QCOMPARE(w->result(), int(QDialog::Rejected));
        QCOMPARE(c.unordered(), 1);
        QCOMPARE(lines->gridModel()->displayText(0, ColNum), QStringLiteral("1"));
        // Quantity 2 is committed and ordered by the same F3, leaving Num 2 in the database.
        typeWithoutEnter(QStringLiteral("2"));
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(c.unordered(), 0);
        QCOMPARE(c.scalar(QStringLiteral("select Num from ConsumeDetail where KHConsumeSN=:bill")).toInt(), 2);
    }
};

// Builds the application object that the window tests need and runs every private slot of TestKxf,
// along with the data rows for the _data slots.
QTEST_MAIN(TestKxf)
#include "tst_kxf.moc"
