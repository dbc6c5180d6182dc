/*
 * Tests the checkout chain: the group view Tfrmxf_KXFJZ, the payment window TfrmKXFLHJZ, the
 * credit, free and cancel windows, the member-card checks, and the board's checkout entry. Centre
 * builds a room with two bills merged into one group of 125.60, plus member cards in several
 * states. Script installs a modal hook that sends each nested dialog, by objectName, to a handler
 * the test sets up, so a single ShowCheckout call runs the whole chain inside the test.
 * ReceiptPrinter replaces the printer host so that receipts become PDF files read back through
 * pdftotext. Refused or cancelled actions are shown to write nothing by comparing snapshot() taken
 * before and after. Amounts in the database are in fen, so 8800 is 88.00.
 */
#include "testsupport.h"

#include "app/uM_MQTXF.h"
#include "app/uxt_checkuser.h"
#include "common/datagrid.h"
#include "frontdesk/billing.h"
#include "frontdesk/boardmodels.h"
#include "frontdesk/checkout.h"
#include "frontdesk/moneybox.h"
#include "frontdesk/uVipKCheck.h"
#include "frontdesk/uVipKCheck2.h"
#include "frontdesk/uxf_KXFGZ.h"
#include "frontdesk/uxf_KXFJZ.h"
#include "frontdesk/uxf_KXFLHJZ.h"
#include "frontdesk/uxf_KXFMD.h"
#include "frontdesk/uxf_KXFTD.h"
#include "members/cardpasswords.h"
#include "printing/receiptprinter.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {
// These are the serials the tests expect openBill to give the two bills, in opening order. The SQL
// below relies on them.
const QString kMain = QStringLiteral("202612010001");  // on A01
const QString kOther = QStringLiteral("202612010002"); // on A02, merged into the main bill

// A room with three hand cards; A01 and A02 hold open bills merged into one group of 125.60: A01
// a foot massage served by attendant 01 (88.00, ordered), A02 green tea (37.60). Member cards of a
// type with 90 % discount: K001 holds 500.00, K002 50.00; K003 is lost, K004 returned, K005
// expired. Every card has the initial password 41307.
struct Centre {
    // Owns the database, the settings and the captured prompts for one test, so every test starts
    // from fresh data.
    TestApp app;

    // Pass false to leave the two bills as separate groups. Every test here uses the default.
    explicit Centre(bool merged = true) {
        app.loginAs(QStringLiteral("admin"));
        // Card passwords start off, so a card lookup opens no password dialog unless a test
        // switches them on.
        app.ctx->settings.cardPasswords = false;
        Database &db = app.db();
        db.exec(QStringLiteral("insert into K_Room(R_No,R_Name) values('R01','贵宾房'),('R02','大厅')"));
        for (const char *card : {"A01", "A02"})
            db.exec(QStringLiteral("insert into SPXX(SP_No,SP_Name,R_No) values(:no,'男宾','R01')"),
                    {{QStringLiteral(":no"), QString::fromLatin1(card)}});
        db.exec(QStringLiteral("insert into SPXX(SP_No,SP_Name,R_No) values('B01','女宾','R02')"));
        db.exec(QStringLiteral("insert into fwyxx(fwbh,fwy,xb,gzcs) values('01','小红','女',1)"));
        // Opens each bill through the real billing code. expectedState 0 requires the card to be
        // free first, which holds because the cards were just inserted without a state.
        for (const char *card : {"A01", "A02"}) {
            billing::OpenRequest req;
            req.card = QString::fromLatin1(card);
            req.expectedState = 0;
            const Outcome o = billing::openBill(*app.ctx, req);
            // qFatal aborts the whole test binary, because no test can run without both bills.
            if (!o.ok)
                qFatal("bill not opened: %s", qPrintable(o.message));
        }
        // 8800 fen is 88.00, served by attendant 01; 3760 fen is 37.60. Together they make the
        // group total 12560, which shows as 125.60.
        line(kMain, QStringLiteral("足疗"), QStringLiteral("钟"), 8800, QStringLiteral("01"));
        line(kOther, QStringLiteral("绿茶"), QStringLiteral("壶"), 3760, QString());
        // Sets SP_State 1 on both cards directly after the lines are added.
        db.exec(QStringLiteral("update SPXX set SP_State=1 where SP_No in ('A01','A02')"));
        // Pointing the second bill's JZDH at the main serial is what merges A02 under A01.
        if (merged)
            db.exec(QStringLiteral("update ConsumeMaster set JZDH=:main where KHConsumeSN=:other"),
                    {{QStringLiteral(":main"), kMain}, {QStringLiteral(":other"), kOther}});

        // Rebate 90 is the 90 % discount every member card gets. CardType is assigned by the
        // database, so it is read back before the cards are inserted.
        db.exec(QStringLiteral("insert into RebateInfo(TypeName,Rebate) values('金卡',90)"));
        const qint64 type =
            db.scalar(QStringLiteral("select CardType from RebateInfo where TypeName='金卡'")).toLongLong();
        db.exec(QStringLiteral("insert into CustomerInfo(CustomerName,CustomerID) values('张三','C001')"));
        const qint64 cust =
            db.scalar(QStringLiteral("select CustID from CustomerInfo where CustomerID='C001'")).toLongLong();
        // Each entry is card id, CardState and balance in fen. States 1 to 4 are usable, lost,
        // returned and expired, and 50000 is 500.00 while 5000 is 50.00.
        const std::tuple<const char *, int, qint64> cards[] = {
            {"K001", 1, 50000}, {"K002", 1, 5000}, {"K003", 2, 50000}, {"K004", 3, 50000}, {"K005", 4, 50000}};
        // Every card starts with 20 current and 20 total points, and with the initial password
        // marker from cardpasswords.
        for (const auto &[id, state, balance] : cards)
            db.exec(QStringLiteral("insert into CardInfo(CardID,CardType,CardPwd,CardCustID,CustomerID,CardState,"
                                   "Balance,CurrentScore,TotalScore) values(:id,:type,:pwd,:cust,'C001',:state,"
                                   ":balance,20,20)"),
                    {{QStringLiteral(":id"), QString::fromLatin1(id)},
                     {QStringLiteral(":type"), type},
                     {QStringLiteral(":pwd"), cardpasswords::initialMarker()},
                     {QStringLiteral(":cust"), cust},
                     {QStringLiteral(":state"), state},
                     {QStringLiteral(":balance"), balance}});
    }

    // A line of one unit; placed (下单) unless said otherwise.
    void line(const QString &bill, const QString &name, const QString &unit, qint64 fen, const QString &attendant,
              bool placed = true) {
        // The price goes into Price, Cost and RealPay alike, with Num 1 and Rebate 100, so a line
        // adds exactly its price. XDFlg and PrintFlg both follow placed.
        app.db().exec(QStringLiteral("insert into ConsumeDetail(KHConsumeSN,ConItemName,Unit,Price,Num,Cost,Rebate,"
                                     "RealPay,XDFlg,PrintFlg,XFFWBH) values(:bill,:name,:unit,:fen,1,:fen,100,:fen,"
                                     ":placed,:placed,:fwbh)"),
                      {{QStringLiteral(":bill"), bill},
                       {QStringLiteral(":name"), name},
                       {QStringLiteral(":unit"), unit},
                       {QStringLiteral(":fen"), fen},
                       {QStringLiteral(":placed"), placed ? 1 : 0},
                       {QStringLiteral(":fwbh"), attendant}});
    }

    // Loads the group the window would show. Any card in the group gives the same group, and a
    // failure aborts the run because the tests cannot go on without one.
    checkout::Group group(const QString &card = QStringLiteral("A01")) {
        const checkout::Opened o = checkout::open(app.db(), card);
        if (!o.outcome.ok)
            qFatal("no group: %s", qPrintable(o.outcome.message));
        return o.group;
    }

    // Binds :bill, which defaults to the main bill, for one-value queries about a bill.
    QVariant scalar(const QString &sql, const QString &bill = kMain) {
        return app.db().scalar(sql, {{QStringLiteral(":bill"), bill}});
    }
    QVariant value(const QString &sql) { return app.db().scalar(sql); }
    // JZBZ is the settlement flag the tests check: 0 while open, and 1, 2, 3, 4 or 9 once settled,
    // as the expectations below show.
    int flag(const QString &bill) {
        return scalar(QStringLiteral("select JZBZ from ConsumeMaster where KHConsumeSN=:bill"), bill).toInt();
    }
    // Everything a settlement writes, to show that nothing was.
    QList<QVector<QVector<QVariant>>> snapshot() {
        // Each query is ordered or is a count, so two snapshots compare equal exactly when none of
        // these columns or row counts changed.
        QList<QVector<QVector<QVariant>>> out;
        for (const char *sql :
             {"select KHConsumeSN,JZBZ,SJXFCJE,RealCash,JZSJ,CardID from ConsumeMaster order by KHConsumeSN",
              "select SP_No,SP_State,KHConsumeSN from SPXX order by SP_No",
              "select CardID,Balance,CurrentScore from CardInfo order by CardID", "select count(*) from CardBill",
              "select count(*) from KHGZXX", "select count(*) from OpLog", "select fwbh,gzcs from fwyxx order by fwbh"})
            out << app.db().query(QString::fromLatin1(sql)).rows;
        return out;
    }
};

// Runs every nested window through the handler of its objectName; one without a handler is
// cancelled. Every window opened is recorded.
struct Script {
    // Handlers keyed by dialog objectName. A key with no handler gives an empty function, which
    // makes the dialog be rejected.
    QHash<QString, std::function<int(QDialog &)>> on;
    QStringList opened;
    ModalHookGuard guard;

    // The lambda captures this, so the hook works on this Script object for as long as the guard
    // keeps it installed.
    Script() {
        guard.set([this](QDialog &d) {
            opened << d.objectName();
            const auto handler = on.value(d.objectName());
            // The name is recorded before the dispatch, so opened also lists dialogs that were
            // only rejected.
            return handler ? handler(d) : int(QDialog::Rejected);
        });
    }
};

// Select-all before typing makes the keys replace the amount instead of adding to it.
void typeAmount(QWidget &w, const char *box, const QString &text) {
    auto *b = child<MoneyBox>(w, box);
    b->setFocus();
    b->selectAll();
    QTest::keyClicks(b, text);
}

QString label(QWidget &w, const char *name) {
    return child<QLabel>(w, name)->text();
}

// Sends a real mouse click, so a button that is disabled or hidden does not respond, as it would
// not for a user.
void click(QWidget &w, const QString &name) {
    QTest::mouseClick(child<QAbstractButton>(w, name), Qt::LeftButton);
}
void click(QWidget &w, const char *name) {
    click(w, QString::fromLatin1(name));
}

// Looks the card up in the payment window: ticks 会员卡 when needed, types the number, 查询.
void lookUp(QWidget &w, const QString &card) {
    // Clicking toggles the box, so it is clicked only while unticked. A second lookup therefore
    // does not untick the card.
    if (!child<QCheckBox>(w, "chkHYK")->isChecked())
        click(w, "chkHYK");
    auto *no = child<QLineEdit>(w, "fedtHYKH");
    // Selecting first makes the typed number replace any earlier one.
    no->selectAll();
    QTest::keyClicks(no, card);
    click(w, "btnQry");
}

// The card check in the payment window: the password typed and 确定; a wrong one is then cancelled.
std::function<int(QDialog &)> typePassword(const QString &password, QString *cardShown = nullptr,
                                           bool *cardEditable = nullptr) {
    // Records the card shown and whether it can be edited before anything is typed. Return then
    // submits the password.
    return [=](QDialog &d) {
        auto &check = dynamic_cast<TfrmVipKCheck &>(d);
        if (cardShown)
            *cardShown = check.cardEdit()->text();
        if (cardEditable)
            *cardEditable = check.cardEdit()->isEnabled();
        QTest::keyClicks(check.passwordEdit(), password);
        QTest::keyClick(check.passwordEdit(), Qt::Key_Return);
        // A wrong password leaves the dialog open after its message, so cancel ends it and the
        // handler can return Rejected.
        if (d.result() != QDialog::Accepted)
            click(d, "btnCancel");
        return d.result();
    };
}

// The payment window paid in cash, with a member card first when one is given.
std::function<int(QDialog &)> payWith(const QString &card, const QString &cash, bool receipt = true) {
    // A card lookup unticks cash, so cash is ticked again when an amount is also given.
    return [=](QDialog &d) {
        d.show();
        if (!card.isEmpty()) {
            lookUp(d, card);
            if (!cash.isEmpty())
                click(d, "chkXJ");
        }
        if (!cash.isEmpty())
            typeAmount(d, "fedtXJ", cash);
        // The receipt box starts ticked, so clicking it here turns the receipt off.
        if (!receipt)
            click(d, "chkDYXP");
        click(d, "btnFK");
        return d.result();
    };
}

// Opens the checkout window and presses the button; the script drives what it opens.
std::function<int(QDialog &)> press(const QString &button) {
    // Returns the dialog's result so the caller sees how the button ended it.
    return [button](QDialog &d) {
        d.show();
        click(d, button);
        // When the button opened and finished nested dialogs without closing this one, rejecting
        // it lets the hook return.
        if (d.isVisible())
            d.reject();
        return d.result();
    };
}

// The front-desk printer "前台" as one PDF file per copy; it records the main bill's flag at the
// time each copy was sent to it.
class ReceiptPrinter {
public:
    // The name must match the one the host reports, or the receipt code would find no printer. The
    // title is what a receipt's first line shows.
    ReceiptPrinter(Centre &centre, bool installed) : m_c(centre) {
        THCPrintInfo &s = centre.app.ctx->print.CUSTPrintSettings;
        s.PrinterName = QStringLiteral("前台");
        s.PrinterTitle = QStringLiteral("水韵浴场");
        // The host gets two functions: one listing the installed printers, which is empty when not
        // installed, and one making the printer for a name.
        printerhost::setHost({[installed] { return installed ? QStringList{QStringLiteral("前台")} : QStringList{}; },
                              [this, installed](const QString &name) -> std::unique_ptr<QPrinter> {
                                  // An absent printer or any other name gives no printer.
                                  if (!installed || name != QStringLiteral("前台"))
                                      return nullptr;
                                  // Records the main bill's flag when each copy is requested, so a
                                  // test can show the settlement was committed before printing.
                                  flagsAtPrint << m_c.flag(kMain);
                                  auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
                                  p->setOutputFormat(QPrinter::PdfFormat);
                                  // Copies are numbered from 1 by how many were requested, so copy
                                  // n goes to receipt<n>.pdf.
                                  p->setOutputFileName(file(flagsAtPrint.size()));
                                  return p;
                              }});
    }
    // Removes the host again so that later tests do not print into this Centre's files.
    ~ReceiptPrinter() { printerhost::setHost({}); }
    // Copying is deleted because the host's lambda captures this.
    ReceiptPrinter(const ReceiptPrinter &) = delete;
    ReceiptPrinter &operator=(const ReceiptPrinter &) = delete;

    int copies() const { return static_cast<int>(flagsAtPrint.size()); }
    // Copy n (from 1) as text, one entry per non-empty line with runs of blanks made one.
    QStringList text(int n) const {
        // pdftotext -layout keeps each printed line on a line of its own and writes it to stdout
        // because of the "-" argument.
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file(n), QStringLiteral("-")});
        // A timeout or error yields a single marker line, so the comparison fails and shows why
        // instead of hanging.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return {QStringLiteral("<pdftotext failed>")};
        QStringList lines;
        for (const QString &l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (!l.trimmed().isEmpty())
                lines << l.simplified();
        return lines;
    }

    QList<int> flagsAtPrint;

private:
    // The files go in the TestApp's directory, so each test's copies are separate.
    QString file(qsizetype n) const { return m_c.app.dir.filePath(QStringLiteral("receipt%1.pdf").arg(n)); }
    Centre &m_c;
};
} // namespace

// Each slot builds a new Centre, so tests share no data. *_data slots feed the slot of the same
// name one row at a time.
class TestKxfjz : public QObject {
    Q_OBJECT
private slots:
    // Opening from the merged card A02 shows the whole group headed by A01, with both bills' lines
    // and their total of 125.60.
    void checkoutWindowShowsTheGroup() {
        Centre c;
        Tfrmxf_KXFJZ w(*c.app.ctx, c.group(QStringLiteral("A02")));
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("消费结账"));
        QCOMPARE(label(w, "lblALLCZH"), QStringLiteral("A01,A02"));
        QCOMPARE(label(w, "lblCZH"), QStringLiteral("A01"));
        QCOMPARE(label(w, "lblZDH"), kMain);
        QCOMPARE(label(w, "lblFJH"), QStringLiteral("R01"));
        QCOMPARE(label(w, "lblKDSJ"), QStringLiteral("2026-12-01 10:00:00"));
        QCOMPARE(label(w, "lblXFJE"), QStringLiteral("￥125.60"));
        GridModel *m = w.grid()->gridModel();
        QCOMPARE(w.grid()->objectName(), QStringLiteral("DBGridEh1"));
        QStringList titles;
        for (int col = 0; col < m->columnCount(); ++col)
            titles << m->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(titles, (QStringList{"消费项目名称", "单 位", "单 价", "数 量", "应收金额", "折扣(%)", "实收金额",
                                      "服务员", "下单标识", "退单说明"}));
        QCOMPARE(m->dataRowCount(), 2);
        QCOMPARE(m->displayText(0, 0), QStringLiteral("足疗"));
        QCOMPARE(m->displayText(1, 0), QStringLiteral("绿茶"));
        QCOMPARE(m->displayText(0, 8), QStringLiteral("已下单"));
        QCOMPARE(m->footerText(0), QStringLiteral("合 计"));
        // Footer column 6 sums the received amounts: 88.00 + 37.60 = 125.60.
        QCOMPARE(m->footerText(6), QStringLiteral("125.60"));
        QCOMPARE(child<QPushButton>(w, "fbtnOk")->accessibleName(), QStringLiteral("付款(F3)"));
        // All four settlement buttons start enabled for an open group.
        for (const char *b : {"tbnGKGZ", "btnGKMD", "btnGKTD", "btnCancel"})
            QVERIFY(child<QPushButton>(w, b)->isEnabled());
    }

    void openingRefusals_data() {
        // "settled" is a marker row: the test settles every bill first and then opens A01.
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("text");
        QTest::newRow("no bill") << "B01" << QStringLiteral("未找到该手牌的相关信息!");
        QTest::newRow("settled elsewhere") << "settled" << QStringLiteral("该账单已经结账!");
    }
    void openingRefusals() {
        QFETCH(QString, card);
        QFETCH(QString, text);
        Centre c;
        if (card == QStringLiteral("settled")) {
            // Sets every bill's JZBZ to 1, which stands for settlement at another desk before the
            // window opens.
            c.app.db().exec(QStringLiteral("update ConsumeMaster set JZBZ=1"));
            card = QStringLiteral("A01");
        }
        Script s;
        // ShowCheckout returns 0 with only a message, and Script shows that no dialog was opened.
        QCOMPARE(ShowCheckout(*c.app.ctx, card, nullptr), 0);
        QCOMPARE(c.app.prompts.texts(), QStringList{text});
        QVERIFY(s.opened.isEmpty());
    }

    // The payment window's figures for 125.60 on a card of 90 %, under each rounding; the card
    // covers the payable, ten yuan earn a point.
    void paymentFigures_data() {
        // Worked figures: 125.60 at 90 % is 113.04. Cutting decimals and rounding both give
        // 113.00, and 11.304 gives 11 points. The cheque skips the discount: 125.60 cut to 125.00,
        // or rounded to 126.00.
        QTest::addColumn<QString>("rounding");
        QTest::addColumn<QString>("payable");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("chequeAmount");
        QTest::newRow("不抹零") << "rdBML"
                                << "113.04"
                                << "11"
                                << "125.60";
        QTest::newRow("取整") << "rdQZ"
                              << "113.00"
                              << "11"
                              << "125.00";
        QTest::newRow("四舍五入") << "rdSSWR"
                                  << "113.00"
                                  << "11"
                                  << "126.00";
    }
    void paymentFigures() {
        QFETCH(QString, rounding);
        QFETCH(QString, payable);
        QFETCH(QString, points);
        QFETCH(QString, chequeAmount);
        Centre c;
        // The payment window is built directly from the group, without the checkout window, so its
        // state can be inspected.
        TfrmKXFLHJZ w(*c.app.ctx, c.group());
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("正在结账"));
        QCOMPARE(label(w, "lblZDH"), kMain);
        QCOMPARE(label(w, "lblXFJE"), QStringLiteral("125.60"));
        QCOMPARE(label(w, "lblYFJE"), QStringLiteral("125.60"));
        // With no card looked up, the discount is 100 and the payable equals the consumption.
        QCOMPARE(label(w, "lblKZK"), QStringLiteral("100"));
        QCOMPARE(w.focusWidget(), child<MoneyBox>(w, "fedtXJ"));
        QVERIFY(child<QRadioButton>(w, "rdBML")->isChecked());
        QVERIFY(child<QCheckBox>(w, "chkDYXP")->isChecked());
        QVERIFY(!child<QCheckBox>(w, "chkFP")->isChecked());

        // The rounding is chosen before the lookup. Choosing it afterwards clears the card, as
        // roundingAfterTheCardClearsIt shows.
        click(w, rounding);
        lookUp(w, QStringLiteral("K001"));
        QCOMPARE(label(w, "lblHYKH"), QStringLiteral("K001"));
        QCOMPARE(label(w, "lblHYXM"), QStringLiteral("张三"));
        QCOMPARE(label(w, "lblKZK"), QStringLiteral("90"));
        QCOMPARE(label(w, "lblYE"), QStringLiteral("500.00"));
        QCOMPARE(label(w, "lblKJF"), QStringLiteral("20"));
        QCOMPARE(label(w, "lblYFJE"), payable);
        // K001 holds 500.00, more than the payable, so the card pays all of it and the change is
        // 0.00.
        QCOMPARE(child<MoneyBox>(w, "fedtHYK")->value().toString(), payable);
        QCOMPARE(label(w, "lblZFJE"), payable);
        QCOMPARE(label(w, "lblZL"), QStringLiteral("0.00"));
        QCOMPARE(label(w, "lblJF"), points);
        // The card covers everything, so the voucher limit is 0.00.
        QCOMPARE(label(w, "lblDJQ"), QStringLiteral("注：最大可用代金券金额：￥0.00"));

        // The cheque pays the consumption rounded the same way, and nothing else can be ticked.
        click(w, "frdZPZF");
        QVERIFY(child<QCheckBox>(w, "chkZP")->isChecked());
        QVERIFY(!child<QCheckBox>(w, "chkZP")->isEnabled());
        QCOMPARE(child<MoneyBox>(w, "fedtZP")->value().toString(), chequeAmount);
        QVERIFY(child<MoneyBox>(w, "fedtZP")->isReadOnly());
        for (const char *name : {"chkXJ", "chkHYK", "chkDJQ", "chkXYK"}) {
            QVERIFY2(!child<QCheckBox>(w, name)->isChecked(), name);
            QVERIFY2(!child<QCheckBox>(w, name)->isEnabled(), name);
        }
        QCOMPARE(label(w, "lblHYKH"), QString());
        QCOMPARE(label(w, "lblKZK"), QStringLiteral("100"));
    }

    // Ticking 会员卡 leaves the card to pay first; cash is ticked again for what the card leaves.
    void cardBelowThePayableWithCash() {
        // K002 holds 50.00, which is less than the 113.04 payable.
        Centre c;
        TfrmKXFLHJZ w(*c.app.ctx, c.group());
        w.show();
        // Cash of 20 and a ticked voucher are set first to show that a card lookup clears both.
        typeAmount(w, "fedtXJ", QStringLiteral("20"));
        click(w, "chkDJQ");
        QVERIFY(child<MoneyBox>(w, "fedtDJQ")->isEnabled());
        QCOMPARE(w.focusWidget(), child<MoneyBox>(w, "fedtDJQ"));
        lookUp(w, QStringLiteral("K002"));
        QVERIFY(!child<QCheckBox>(w, "chkXJ")->isChecked());
        QVERIFY(!child<QCheckBox>(w, "chkDJQ")->isChecked());
        QCOMPARE(child<MoneyBox>(w, "fedtXJ")->value(), Money());
        QCOMPARE(child<MoneyBox>(w, "fedtHYK")->value().toString(), QStringLiteral("50.00"));
        QCOMPARE(label(w, "lblYFJE"), QStringLiteral("113.04"));
        // The voucher limit is what the card leaves: 113.04 − 50.00 = 63.04.
        QCOMPARE(label(w, "lblDJQ"), QStringLiteral("注：最大可用代金券金额：￥63.04"));
        click(w, "chkXJ");
        QCOMPARE(w.focusWidget(), child<MoneyBox>(w, "fedtXJ"));
        // The minus key does nothing in an amount.
        QTest::keyClicks(child<MoneyBox>(w, "fedtXJ"), QStringLiteral("-70"));
        QCOMPARE(child<MoneyBox>(w, "fedtXJ")->value().toString(), QStringLiteral("70.00"));
        QCOMPARE(label(w, "lblZFJE"), QStringLiteral("120.00"));
        QCOMPARE(label(w, "lblZL"), QStringLiteral("6.96"));
        // Unticking the card clears it.
        click(w, "chkHYK");
        QCOMPARE(label(w, "lblHYKH"), QString());
        QCOMPARE(child<MoneyBox>(w, "fedtHYK")->value(), Money());
        QVERIFY(!child<QLineEdit>(w, "fedtHYKH")->isEnabled());
        QCOMPARE(label(w, "lblYFJE"), QStringLiteral("125.60"));
    }

    // Enter goes along the rows; on 查询 it looks the card up and moves on to the card's amount.
    void enterMovesAlongTheRows() {
        // Return moves focus like Tab across the payment rows. A lookup finished from the keyboard
        // lands focus on the card's amount.
        Centre c;
        TfrmKXFLHJZ w(*c.app.ctx, c.group());
        w.show();
        QTest::keyClick(child<MoneyBox>(w, "fedtXJ"), Qt::Key_Return);
        QCOMPARE(w.focusWidget(), child<QCheckBox>(w, "chkDJQ"));
        click(w, "chkHYK");
        auto *no = child<QLineEdit>(w, "fedtHYKH");
        QCOMPARE(w.focusWidget(), no);
        QCOMPARE(no->maxLength(), 16);
        QTest::keyClicks(no, QStringLiteral("K001"));
        QTest::keyClick(no, Qt::Key_Return);
        QCOMPARE(w.focusWidget(), child<QPushButton>(w, "btnQry"));
        QTest::keyClick(w.focusWidget(), Qt::Key_Return);
        QCOMPARE(label(w, "lblHYKH"), QStringLiteral("K001"));
        QCOMPARE(w.focusWidget(), child<MoneyBox>(w, "fedtHYK"));
    }

    // 付款's checks in order; nothing is written and the window stays open on the field named.
    void paymentRefusals_data() {
        // Rows follow the order in which 付款 checks, and each row passes the checks before it. The
        // focus column names the field the user is sent back to.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("focus");
        QTest::newRow("short") << "cash 100" << QStringLiteral("支付金额不足!") << "chkXJ";
        QTest::newRow("card not looked up") << "card, cash 200" << QStringLiteral("请输入会员卡号!") << "fedtHYKH";
        QTest::newRow("cash of nothing") << "voucher 125.60" << QStringLiteral("请正确输入现金支付金额!") << "fedtXJ";
        QTest::newRow("voucher of nothing")
            << "cash 130, voucher 0" << QStringLiteral("请正确输入代金券支付金额!") << "fedtDJQ";
        QTest::newRow("voucher over the limit")
            << "cash 10, voucher 125.61" << QStringLiteral("您输入的代金券金额超出了最大限制!") << "fedtDJQ";
        QTest::newRow("credit card without number") << "credit card" << QStringLiteral("请输入信用卡号!") << "fedtXYKH";
    }
    void paymentRefusals() {
        QFETCH(QString, setup);
        QFETCH(QString, text);
        QFETCH(QString, focus);
        Centre c;
        const auto before = c.snapshot();
        TfrmKXFLHJZ w(*c.app.ctx, c.group());
        w.show();
        // "card, cash 200" ticks the card but never looks one up, so the card number is what gets
        // refused.
        if (setup == QStringLiteral("cash 100")) {
            typeAmount(w, "fedtXJ", QStringLiteral("100"));
        } else if (setup == QStringLiteral("card, cash 200")) {
            click(w, "chkHYK");
            click(w, "chkXJ");
            typeAmount(w, "fedtXJ", QStringLiteral("200"));
        } else if (setup == QStringLiteral("voucher 125.60")) {
            click(w, "chkDJQ");
            typeAmount(w, "fedtDJQ", QStringLiteral("125.60"));
        } else if (setup.startsWith(QStringLiteral("cash"))) {
            // For "cash 130, voucher 0" section 1 is "130," and the comma is removed; section 3 is
            // "0". The same holds for "cash 10, voucher 125.61".
            typeAmount(w, "fedtXJ", setup.section(QLatin1Char(' '), 1, 1).remove(QLatin1Char(',')));
            click(w, "chkDJQ");
            typeAmount(w, "fedtDJQ", setup.section(QLatin1Char(' '), 3, 3));
        } else {
            // Credit-card payment moves focus to the card number and fills in the whole 125.60, so
            // only the missing number is wrong.
            click(w, "frdXYKZF");
            QCOMPARE(w.focusWidget(), child<QLineEdit>(w, "fedtXYKH"));
            QCOMPARE(child<MoneyBox>(w, "fedtXYK")->value().toString(), QStringLiteral("125.60"));
        }
        // Focus is put on btnFK first, so the focus check afterwards proves the window moved it to
        // the named field.
        w.findChild<QWidget *>(QStringLiteral("btnFK"))->setFocus();
        click(w, "btnFK");
        QCOMPARE(c.app.prompts.texts(), QStringList{text});
        QCOMPARE(c.app.prompts.shown[0].title, QStringLiteral("提示"));
        QCOMPARE(w.focusWidget()->objectName(), focus);
        QVERIFY(w.isVisible());
        QVERIFY(!w.result().paid);
        // Nothing is written, and the window stays open without a paid result.
        QCOMPARE(c.snapshot(), before);
    }

    // A lost, returned or expired card, or one that does not exist, is not taken; with card
    // passwords on, the password is asked of a card that exists, before its state is told.
    void cardLookupRefusals_data() {
        // With passwords off, no row opens the check. With them on, an unknown card is refused
        // before any password, while a card that exists is checked first and only then told of its
        // state.
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("passwords");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("asked");
        const QString unknown = QStringLiteral("没有找到该会员卡相关记录!");
        QTest::newRow("unknown") << "K999" << false << QString() << QStringList{unknown} << false;
        QTest::newRow("unknown, passwords on") << "K999" << true << QString() << QStringList{unknown} << false;
        QTest::newRow("lost") << "K003" << false << QString() << QStringList{"该会员卡号已挂失!"} << false;
        QTest::newRow("returned") << "K004" << false << QString() << QStringList{"该会员卡已退卡!"} << false;
        QTest::newRow("expired") << "K005" << false << QString() << QStringList{"该会员卡已过期!"} << false;
        QTest::newRow("lost, password first") << "K003" << true << "41307" << QStringList{"该会员卡号已挂失!"} << true;
        QTest::newRow("wrong password") << "K001" << true << "11111" << QStringList{"您输入的密码不正确,请重新输入!"}
                                        << true;
    }
    void cardLookupRefusals() {
        QFETCH(QString, card);
        QFETCH(bool, passwords);
        QFETCH(QString, password);
        QFETCH(QStringList, texts);
        QFETCH(bool, asked);
        Centre c;
        c.app.ctx->settings.cardPasswords = passwords;
        Script s;
        QString cardShown;
        // Starts true so the check can only pass if the dialog really disabled the card box.
        bool cardEditable = true;
        s.on[QStringLiteral("TfrmVipKCheck")] = typePassword(password, &cardShown, &cardEditable);
        TfrmKXFLHJZ w(*c.app.ctx, c.group());
        w.show();
        lookUp(w, card);
        QCOMPARE(c.app.prompts.texts(), texts);
        QCOMPARE(s.opened.contains(QStringLiteral("TfrmVipKCheck")), asked);
        if (asked) {
            QCOMPARE(cardShown, card);
            QVERIFY(!cardEditable);
        }
        // After any refusal no card is taken: no number, discount 100, balance 0.00, no card
        // amount, and focus back on the number.
        QCOMPARE(label(w, "lblHYKH"), QString());
        QCOMPARE(label(w, "lblKZK"), QStringLiteral("100"));
        QCOMPARE(label(w, "lblYE"), QStringLiteral("0.00"));
        QCOMPARE(child<MoneyBox>(w, "fedtHYK")->value(), Money());
        QCOMPARE(w.focusWidget(), child<QLineEdit>(w, "fedtHYKH"));
    }

    void rightPasswordTakesTheCard() {
        // With passwords on, the right password lets the lookup finish with no message and gives
        // the 90 % payable.
        Centre c;
        c.app.ctx->settings.cardPasswords = true;
        Script s;
        s.on[QStringLiteral("TfrmVipKCheck")] = typePassword(QStringLiteral("41307"));
        TfrmKXFLHJZ w(*c.app.ctx, c.group());
        w.show();
        lookUp(w, QStringLiteral("K001"));
        QVERIFY(c.app.prompts.texts().isEmpty());
        QCOMPARE(label(w, "lblHYKH"), QStringLiteral("K001"));
        QCOMPARE(label(w, "lblYFJE"), QStringLiteral("113.04"));
    }

    // Paying settles the whole group in one press: the main bill 1, the merged one 9, both cards
    // free, the attendant released; the window says so after the commit and closes with 1.
    void paymentSettlesTheMergedGroup_data() {
        // Cash row: 130 paid in cash, CardBill records the cash marker and the customer 888888,
        // and K002 is untouched. Card row: K002 pays its 50.00 and cash pays exactly 63.04, so the
        // balance ends at 0 and the points at 20 + 11 = 31.
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("cardBillId");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<qint64>("balanceAfter");
        QTest::addColumn<qint64>("pointsAfter");
        QTest::addColumn<qint64>("realCash");
        QTest::newRow("cash") << QString() << "130"
                              << "现金消费"
                              << "888888" << qint64(5000) << qint64(20) << qint64(13000);
        QTest::newRow("card and cash") << "K002"
                                       << "63.04"
                                       << "K002"
                                       << "C001" << qint64(0) << qint64(31) << qint64(6304);
    }
    void paymentSettlesTheMergedGroup() {
        QFETCH(QString, card);
        QFETCH(QString, cash);
        QFETCH(QString, cardBillId);
        QFETCH(QString, customer);
        QFETCH(qint64, balanceAfter);
        QFETCH(qint64, pointsAfter);
        QFETCH(qint64, realCash);
        Centre c;
        // The printer is installed but payWith turns the receipt off, so no copy may be printed.
        ReceiptPrinter printer(c, true);
        Script s;
        s.on[QStringLiteral("Tfrmxf_KXFJZ")] = press("fbtnOk");
        s.on[QStringLiteral("TfrmKXFLHJZ")] = payWith(card, cash, false);
        // Checkout is started from the merged card. Return value 1 means settled, and only the two
        // expected dialogs opened.
        QCOMPARE(ShowCheckout(*c.app.ctx, QStringLiteral("A02"), nullptr), 1);
        QCOMPARE(s.opened, (QStringList{"Tfrmxf_KXFJZ", "TfrmKXFLHJZ"}));
        QCOMPARE(c.app.prompts.texts(), (QStringList{"确定要付款结账吗?", "结账成功!"}));
        // The main bill takes flag 1, and the merged bill takes 9.
        QCOMPARE(c.flag(kMain), 1);
        QCOMPARE(c.flag(kOther), 9);
        // Both cards are freed: state 0 and no bill serial.
        QCOMPARE(c.app.db()
                     .query(QStringLiteral("select SP_No,SP_State,KHConsumeSN from SPXX where SP_No in ('A01','A02') "
                                           "order by SP_No"))
                     .rows,
                 (QVector<QVector<QVariant>>{{"A01", 0, ""}, {"A02", 0, ""}}));
        // Centre set the attendant's gzcs to 1, and settling brings it back to 0.
        QCOMPARE(c.value(QStringLiteral("select gzcs from fwyxx where fwbh='01'")).toInt(), 0);
        QCOMPARE(c.scalar(QStringLiteral("select CustomerID from ConsumeMaster where KHConsumeSN=:bill")).toString(),
                 customer);
        QCOMPARE(c.scalar(QStringLiteral("select RealCash from ConsumeMaster where KHConsumeSN=:bill")).toLongLong(),
                 realCash);
        QCOMPARE(c.scalar(QStringLiteral("select CardID from CardBill where KHConsumeSN=:bill")).toString(),
                 cardBillId);
        QCOMPARE(c.value(QStringLiteral("select Balance from CardInfo where CardID='K002'")).toLongLong(),
                 balanceAfter);
        QCOMPARE(c.value(QStringLiteral("select CurrentScore from CardInfo where CardID='K002'")).toLongLong(),
                 pointsAfter);
        QCOMPARE(printer.copies(), 0);
    }

    // The receipt is printed after the commit, as many copies as the setting says, and only when
    // the payment asked for it; a missing printer is told once and the checkout stays done.
    void receiptsAfterTheCommit_data() {
        // The printer count must match copies exactly. A missing printer adds one message between
        // the question and the success message, and the checkout still returns 1.
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QStringList>("texts");
        const QString asked = QStringLiteral("确定要付款结账吗?");
        const QString done = QStringLiteral("结账成功!");
        QTest::newRow("two copies") << true << true << 2 << QStringList{asked, done};
        QTest::newRow("not asked for") << false << true << 0 << QStringList{asked, done};
        QTest::newRow("no printer") << true << false << 0 << QStringList{asked, "没有找到打印机!", done};
    }
    void receiptsAfterTheCommit() {
        QFETCH(bool, ticked);
        QFETCH(bool, installed);
        QFETCH(int, copies);
        QFETCH(QStringList, texts);
        Centre c;
        // The copy count comes from consumeCopies.
        c.app.ctx->settings.consumeCopies = 2;
        ReceiptPrinter printer(c, installed);
        Script s;
        s.on[QStringLiteral("Tfrmxf_KXFJZ")] = press("fbtnOk");
        // K001 alone pays the 113.04 payable, with no cash.
        s.on[QStringLiteral("TfrmKXFLHJZ")] = payWith(QStringLiteral("K001"), QString(), ticked);
        QCOMPARE(ShowCheckout(*c.app.ctx, QStringLiteral("A01"), nullptr), 1);
        QCOMPARE(c.app.prompts.texts(), texts);
        QCOMPARE(printer.copies(), copies);
        QCOMPARE(c.flag(kMain), 1);
        if (copies == 0)
            return;
        // Both copies saw flag 1, so they were printed after the settlement was committed.
        QCOMPARE(printer.flagsAtPrint, (QList<int>{1, 1}));
        const QStringList first = printer.text(1);
        QCOMPARE(printer.text(2), first);
        QCOMPARE(first.first(), QStringLiteral("水韵浴场"));
        QVERIFY2(first.contains(QStringLiteral("单据号:") + kMain), qPrintable(first.join(QLatin1Char('|'))));
        QVERIFY2(first.contains(QStringLiteral("应付金额:113.04")), qPrintable(first.join(QLatin1Char('|'))));
        QVERIFY2(first.contains(QStringLiteral("会员卡号:K001")), qPrintable(first.join(QLatin1Char('|'))));
    }

    // The whole receipt as printed, line by line: the payment block in its order, the discount,
    // the points, what was tendered, the credit card number and the wrapped closing text. The
    // credit-card kind pays the consumption rounded as chosen.
    void wholeReceiptReadBack_data() {
        // Row one: K002 pays 50.00, a voucher 20.00 and cash 50.00, so 120.00 is paid and 6.96 is
        // change. The stored change is −696 fen. Credit rows carry no card discount, so 125.60 is
        // cut to 125.00 or rounded to 126.00.
        QTest::addColumn<QString>("rounding");
        QTest::addColumn<QStringList>("figures");
        QTest::addColumn<QList<qint64>>("stored"); // SJXFCJE, RealCash, DJQJE, XYKJE, HYKJE, ZLJE
        const QString rule = QStringLiteral("------------------------------");
        QTest::newRow("会员卡、代金券、现金") << QString()
                                              << QStringList{"折 扣(%):90",
                                                             "应付金额:113.04",
                                                             "支付方式:代金券",
                                                             "支付金额:20.00",
                                                             "支付方式:现金",
                                                             "支付金额:50.00",
                                                             "支付方式:会员卡",
                                                             "支付金额:50.00",
                                                             "会员卡号:K002",
                                                             "会员姓名:张三",
                                                             "卡内余额:0.00",
                                                             "本次积分:11",
                                                             rule,
                                                             "实际支付:120.00",
                                                             "找零金额:6.96"}
                                              << QList<qint64>{11304, 5000, 2000, 0, 5000, -696};
        QTest::newRow("信用卡, 取整") << "rdQZ"
                                      << QStringList{"折 扣(%):100",    "应付金额:125.00",     "支付方式:信用卡",
                                                     "支付金额:125.00", "信用卡号:6222021234", rule,
                                                     "实际支付:125.00", "找零金额:0.00"}
                                      << QList<qint64>{12500, 0, 0, 12500, 0, 0};
        QTest::newRow("信用卡, 四舍五入")
            << "rdSSWR" << QStringList{"折 扣(%):100",    "应付金额:126.00",     "支付方式:信用卡",
                                       "支付金额:126.00", "信用卡号:6222021234", rule,
                                       "实际支付:126.00", "找零金额:0.00"}
            << QList<qint64>{12600, 0, 0, 12600, 0, 0};
    }
    void wholeReceiptReadBack() {
        QFETCH(QString, rounding);
        QFETCH(QStringList, figures);
        QFETCH(QList<qint64>, stored);
        Centre c;
        ReceiptPrinter printer(c, true);
        // The closing text is longer than a receipt line, so it prints over two lines, as the last
        // two expected entries show.
        c.app.ctx->print.CUSTPrintSettings.PrinterWelcome = QStringLiteral("谢谢惠顾，欢迎再次光临水韵浴场！祝您愉快");
        Script s;
        s.on[QStringLiteral("Tfrmxf_KXFJZ")] = press("fbtnOk");
        s.on[QStringLiteral("TfrmKXFLHJZ")] = [&](QDialog &d) {
            d.show();
            // An empty rounding selects the mixed card, voucher and cash payment. Otherwise the
            // credit card pays under the rounding named.
            if (rounding.isEmpty()) {
                lookUp(d, QStringLiteral("K002"));
                click(d, "chkDJQ");
                typeAmount(d, "fedtDJQ", QStringLiteral("20"));
                click(d, "chkXJ");
                typeAmount(d, "fedtXJ", QStringLiteral("50"));
            } else {
                click(d, rounding);
                click(d, "frdXYKZF");
                QTest::keyClicks(child<QLineEdit>(d, "fedtXYKH"), QStringLiteral("6222021234"));
            }
            click(d, "btnFK");
            return d.result();
        };
        QCOMPARE(ShowCheckout(*c.app.ctx, QStringLiteral("A01"), nullptr), 1);
        QCOMPARE(printer.copies(), 1);
        const QString rule = QStringLiteral("------------------------------");
        // Item prices print without trailing zeros, as 88 and 37.6, while amounts keep two
        // decimals.
        const QStringList expected =
            QStringList{QStringLiteral("水韵浴场"),
                        rule,
                        QStringLiteral("餐桌号:A01 房间号:R01"),
                        QStringLiteral("开单时间:2026-12-01 10:00:00"),
                        QStringLiteral("单据号:") + kMain,
                        rule,
                        QStringLiteral("消费项目 单价 数量 金额"),
                        QStringLiteral("足疗 88 1 88.00"),
                        QStringLiteral("绿茶 37.6 1 37.60"),
                        rule,
                        QStringLiteral("合 计:125.60")} +
            figures + QStringList{QStringLiteral("谢谢惠顾，欢迎再次光临水韵浴"), QStringLiteral("场！祝您愉快")};
        QCOMPARE(printer.text(1), expected);
        // value(0) gives an empty row when the bill has none, so the size check fails instead of
        // indexing out of range.
        const QVector<QVariant> row =
            c.app.db()
                .query(QStringLiteral("select SJXFCJE,RealCash,DJQJE,XYKJE,HYKJE,ZLJE,XYKH from ConsumeMaster where "
                                      "KHConsumeSN=:bill"),
                       {{QStringLiteral(":bill"), kMain}})
                .rows.value(0);
        QCOMPARE(row.size(), 7);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(row.at(i).toLongLong(), stored.at(i));
        // Only credit-card payments store a card number.
        QCOMPARE(row.at(6).toString(), rounding.isEmpty() ? QString() : QStringLiteral("6222021234"));
    }

    // A rounding chosen after a card was found starts again from cash: the card is no longer
    // taken, and the payment then debits nothing from it.
    void roundingAfterTheCardClearsIt_data() {
        // Both roundings lower the undiscounted 125.60, so the payable differs from the card's
        // 113.04 either way.
        QTest::addColumn<QString>("rounding");
        QTest::addColumn<QString>("payable");
        QTest::newRow("取整") << "rdQZ"
                              << "125.00";
        QTest::newRow("四舍五入") << "rdSSWR"
                                  << "126.00";
    }
    void roundingAfterTheCardClearsIt() {
        QFETCH(QString, rounding);
        QFETCH(QString, payable);
        Centre c;
        TfrmKXFLHJZ w(*c.app.ctx, c.group());
        w.show();
        lookUp(w, QStringLiteral("K001"));
        QCOMPARE(label(w, "lblHYKH"), QStringLiteral("K001"));
        QCOMPARE(label(w, "lblYFJE"), QStringLiteral("113.04"));
        // Choosing a rounding after the lookup drops the card and its discount, ticks cash again,
        // and rounds the undiscounted amount.
        click(w, rounding);
        for (const char *name : {"lblHYKH", "lblHYXM"})
            QCOMPARE(label(w, name), QString());
        QCOMPARE(label(w, "lblKZK"), QStringLiteral("100"));
        QCOMPARE(label(w, "lblYE"), QStringLiteral("0.00"));
        QCOMPARE(label(w, "lblJF"), QStringLiteral("0"));
        QCOMPARE(label(w, "lblYFJE"), payable);
        QCOMPARE(child<MoneyBox>(w, "fedtHYK")->value(), Money());
        QVERIFY(!child<QCheckBox>(w, "chkHYK")->isChecked());
        QVERIFY(!child<QLineEdit>(w, "fedtHYKH")->isEnabled());
        QVERIFY(child<QCheckBox>(w, "chkXJ")->isChecked());
        // Cash pays exactly the rounded payable, so no card part remains.
        typeAmount(w, "fedtXJ", payable);
        click(w, "btnFK");
        QVERIFY(w.result().paid);
        QVERIFY(!w.result().usedCard);
        QCOMPARE(c.scalar(QStringLiteral("select CardID from CardBill where KHConsumeSN=:bill")).toString(),
                 QStringLiteral("现金消费"));
        QCOMPARE(c.scalar(QStringLiteral("select CardID from ConsumeMaster where KHConsumeSN=:bill")).toString(),
                 QString());
        QCOMPARE(c.scalar(QStringLiteral("select SJXFCJE from ConsumeMaster where KHConsumeSN=:bill")).toLongLong(),
                 Money::parse(payable)->fen());
        // K001 still holds 500.00.
        QCOMPARE(c.value(QStringLiteral("select Balance from CardInfo where CardID='K001'")).toLongLong(), 50000);
    }

    // A line not placed (left by a crash before 下单) is shown, marked, and not in the amount;
    // none of the four settlements opens its dialog while it is there, and nothing is written.
    void unplacedLinesRefusedBeforeAnyDialog_data() {
        // Each button names one of the four settlements. Every one must be refused in the checkout
        // window before its own dialog opens.
        QTest::addColumn<QString>("button");
        QTest::newRow("付款") << "fbtnOk";
        QTest::newRow("顾客挂账") << "tbnGKGZ";
        QTest::newRow("顾客免单") << "btnGKMD";
        QTest::newRow("顾客退单") << "btnGKTD";
    }
    void unplacedLinesRefusedBeforeAnyDialog() {
        QFETCH(QString, button);
        Centre c;
        // Adds a 5.50 line that is not placed, so it is shown but not counted, and the total stays
        // 125.60.
        c.line(kMain, QStringLiteral("可乐"), QStringLiteral("瓶"), 550, QString(), false);
        const auto before = c.snapshot();
        Script s;
        QStringList shown;
        s.on[QStringLiteral("Tfrmxf_KXFJZ")] = [&](QDialog &d) {
            d.show();
            GridModel *m = dynamic_cast<Tfrmxf_KXFJZ &>(d).grid()->gridModel();
            // Row 1 is the new line. The handler records the shown amount and that row's name with
            // its 下单 mark before pressing the button.
            shown << label(d, "lblXFJE") << m->displayText(1, 0) + QLatin1Char('|') + m->displayText(1, 8);
            return press(button)(d);
        };
        // Returns 0 with a message naming the card and the item, and opens no dialog beyond the
        // checkout window.
        QCOMPARE(ShowCheckout(*c.app.ctx, QStringLiteral("A01"), nullptr), 0);
        QCOMPARE(shown, (QStringList{"￥125.60", "可乐|未下单"}));
        QCOMPARE(c.app.prompts.texts(), QStringList{"手牌A01有未下单的消费项目(可乐)，请先下单或删除!"});
        QCOMPARE(s.opened, QStringList{"Tfrmxf_KXFJZ"});
        QCOMPARE(c.snapshot(), before);
    }

    // Another desk adds a line to the group while the payment window is open: 付款 refuses it
    // by name and the window stays open with nothing written.
    void paymentRefusesALineAddedMeanwhile() {
        // The snapshot is taken before the payment window loads, so it covers everything the
        // window could write.
        Centre c;
        const auto before = c.snapshot();
        TfrmKXFLHJZ w(*c.app.ctx, c.group());
        w.show();
        // A second connection stands in for another desk. It adds an unplaced line to the merged
        // bill after the window has loaded its figures.
        c.app.connectAgain()->exec(
            QStringLiteral("insert into ConsumeDetail(KHConsumeSN,ConItemName,Unit,Price,Num,Cost,Rebate,RealPay,"
                           "XDFlg,PrintFlg) values(:bill,'可乐','瓶',550,1,550,100,550,0,0)"),
            {{QStringLiteral(":bill"), kOther}});
        typeAmount(w, "fedtXJ", QStringLiteral("130"));
        click(w, "btnFK");
        // The recheck at payment finds the line on A02 and names that card, not the main card A01.
        QCOMPARE(c.app.prompts.texts(), QStringList{"手牌A02有未下单的消费项目(可乐)，请先下单或删除!"});
        QVERIFY(w.isVisible());
        QVERIFY(!w.result().paid);
        QCOMPARE(c.snapshot(), before);
    }

    // Free and cancelled bills need a supervisor holding the permission; without one nothing is
    // written, with one the main bill carries the supervisor and the group is settled.
    void supervisedSettlements_data() {
        // The code column is what the supervisor's operator holds. The flag is the main bill's
        // flag after settling, and the merged bill always takes 9.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("done");
        QTest::newRow("free") << "btnGKMD"
                              << "TfrmKXFMD" << 1008 << 4 << QStringLiteral("确定要免费结账吗?")
                              << QStringLiteral("免单成功!");
        QTest::newRow("cancel") << "btnGKTD"
                                << "TfrmKXFTD" << 1009 << 3 << QStringLiteral("确定要退单吗?")
                                << QStringLiteral("退单成功!");
    }
    void supervisedSettlements() {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        QFETCH(int, code);
        QFETCH(int, flag);
        QFETCH(QString, question);
        QFETCH(QString, done);
        Centre c;
        // zg1 gets the row's code and zg2 the other one. For code 1008, 1008 + 1009 − 1008 gives
        // zg2 1009, which is why its login is refused.
        c.app.addOperator(QStringLiteral("zg1"), QStringLiteral("pw1"), {code});
        c.app.addOperator(QStringLiteral("zg2"), QStringLiteral("pw2"), {1008 + 1009 - code});
        const auto before = c.snapshot();
        Script s;
        // The prompt is answered first by an operator without the permission, then by one with it.
        QStringList asked;
        // The first prompt is answered as zg2, who lacks the code, and the second as zg1. Each
        // entry records what the fields held on opening, so "|" means they started empty.
        s.on[QStringLiteral("Tfrmxt_checkuser2")] = [&asked](QDialog &d) {
            auto &prompt = dynamic_cast<Tfrmxt_checkuser2 &>(d);
            const bool second = !asked.isEmpty();
            asked << prompt.idEdit()->text() + QLatin1Char('|') + prompt.passwordEdit()->text();
            QTest::keyClicks(prompt.idEdit(), second ? QStringLiteral("zg1") : QStringLiteral("zg2"));
            QTest::keyClicks(prompt.passwordEdit(), second ? QStringLiteral("pw1") : QStringLiteral("pw2"));
            prompt.ok();
            // A refused login leaves the prompt open, so cancel ends it with Rejected.
            if (d.result() != QDialog::Accepted)
                click(d, "btnCancel");
            return d.result();
        };
        QStringList seen;
        bool unchanged = false;
        // Order: OK with no supervisor is refused and sends focus to btnYZ. A refused login leaves
        // ZG empty. OK is refused again. After zg1 logs in, ZG shows zg1, focus goes to the note,
        // and OK settles.
        s.on[dialog] = [&](QDialog &d) {
            d.show();
            auto *note = child<QLineEdit>(d, "edtMDSM");
            auto *zg = child<QLineEdit>(d, "edtZG");
            seen << QString::number(note->maxLength());
            // insert puts the text in whole, as an input method would, which typing keys could not
            // do for this text.
            note->insert(QStringLiteral("老顾客")); // as an input method enters it
            click(d, "btnOK");                      // no supervisor yet
            seen << d.focusWidget()->objectName();
            // Checked after the first refusal, so it shows that nothing was written then.
            unchanged = c.snapshot() == before;
            click(d, "btnYZ"); // refused by the prompt
            seen << QStringLiteral("ZG:") + zg->text();
            click(d, "btnOK");
            click(d, "btnYZ");
            seen << QStringLiteral("ZG:") + zg->text() << d.focusWidget()->objectName();
            click(d, "btnOK");
            return d.result();
        };
        s.on[QStringLiteral("Tfrmxf_KXFJZ")] = press(button);
        QCOMPARE(ShowCheckout(*c.app.ctx, QStringLiteral("A01"), nullptr), 1);
        QCOMPARE(seen, (QStringList{"30", "btnYZ", "ZG:", "ZG:zg1", "edtMDSM"}));
        QVERIFY(unchanged);
        QCOMPARE(asked, (QStringList{"|", "|"}));
        // The messages come in the order of the handler's clicks, ending with the settlement's
        // question and its success message.
        QCOMPARE(c.app.prompts.texts(), (QStringList{"主管尚未验证!", "员工密码不正确或者没有足够的权限，请重新输入!",
                                                     "主管尚未验证!", question, done}));
        QCOMPARE(c.flag(kMain), flag);
        QCOMPARE(c.flag(kOther), 9);
        // The main bill stores the supervisor who logged in and the note typed.
        QCOMPARE(c.scalar(QStringLiteral("select YSRID from ConsumeMaster where KHConsumeSN=:bill")).toString(),
                 QStringLiteral("zg1"));
        QCOMPARE(c.scalar(QStringLiteral("select JZSM from ConsumeMaster where KHConsumeSN=:bill")).toString(),
                 QStringLiteral("老顾客"));
        QCOMPARE(c.value(QStringLiteral("select SP_State from SPXX where SP_No='A02'")).toInt(), 0);
    }

    // A credit tied to a card needs the card verified; the debt then names it.
    void creditNeedsTheVerifiedCard() {
        // The credit total 125.60 is undiscounted, because no member card is taken in the
        // checkout.
        Centre c;
        const auto before = c.snapshot();
        Script s;
        QStringList seen;
        // The card box starts empty. Return after the card moves on to the password, Return after
        // the password moves to 确定, and the third Return presses it.
        s.on[QStringLiteral("TfrmVipKCheck2")] = [&seen](QDialog &d) {
            auto &check = dynamic_cast<TfrmVipKCheck2 &>(d);
            seen << QStringLiteral("card box:") + check.cardEdit()->text();
            QTest::keyClicks(check.cardEdit(), QStringLiteral("K001"));
            QTest::keyClick(check.cardEdit(), Qt::Key_Return);
            QTest::keyClicks(check.passwordEdit(), QStringLiteral("41307"));
            QTest::keyClick(check.passwordEdit(), Qt::Key_Return); // on to 确定
            QTest::keyClick(d.focusWidget(), Qt::Key_Return);
            return d.result();
        };
        bool unchanged = false;
        // btnQry starts disabled and ticking the card box enables it. OK before verification is
        // refused with focus on btnQry, and verification then fills the card number and moves
        // focus to btnOK.
        s.on[QStringLiteral("TfrmKXFGZ")] = [&](QDialog &d) {
            d.show();
            seen << label(d, "lblZDH") << label(d, "lblXFJE");
            seen << (child<QPushButton>(d, "btnQry")->isEnabled() ? "验证 on" : "验证 off");
            child<QLineEdit>(d, "edtGKXM")->insert(QStringLiteral("李四"));
            child<QLineEdit>(d, "edtGZSM")->insert(QStringLiteral("月底结"));
            click(d, "chkHYK");
            seen << d.focusWidget()->objectName();
            click(d, "btnOK");
            seen << d.focusWidget()->objectName();
            // Checked after the refused OK, so it shows that the refusal wrote nothing.
            unchanged = c.snapshot() == before;
            click(d, "btnQry");
            seen << child<QLineEdit>(d, "fedtHYKH")->text() << d.focusWidget()->objectName();
            click(d, "btnOK");
            return d.result();
        };
        s.on[QStringLiteral("Tfrmxf_KXFJZ")] = press("tbnGKGZ");
        QCOMPARE(ShowCheckout(*c.app.ctx, QStringLiteral("A01"), nullptr), 1);
        QCOMPARE(seen, (QStringList{kMain, "125.60", "验证 off", "btnQry", "btnQry", "card box:", "K001", "btnOK"}));
        QVERIFY(unchanged);
        QCOMPARE(c.app.prompts.texts(), (QStringList{"请输入会员卡号!", "确定要挂账吗?", "挂账成功!"}));
        QCOMPARE(c.flag(kMain), 2);
        QCOMPARE(c.flag(kOther), 9);
        // The debt row holds the customer name, 12560 fen, the note, KHLX 1 and the verified card.
        QCOMPARE(c.app.db().query(QStringLiteral("select GZKH,GZJE,GZSM,KHLX,CustKH from KHGZXX")).rows,
                 (QVector<QVector<QVariant>>{{"李四", 12560, "月底结", 1, "K001"}}));
    }

    // Closing the window, or cancelling any of the four settlements, changes nothing.
    void closingWithoutSettlingChangesNothing_data() {
        // Each settlement button leads to its own dialog, which Script rejects because no handler
        // is set. 取消 closes the checkout window itself.
        QTest::addColumn<QString>("button");
        QTest::newRow("取消") << "btnCancel";
        QTest::newRow("付款 cancelled") << "fbtnOk";
        QTest::newRow("挂账 cancelled") << "tbnGKGZ";
        QTest::newRow("免单 cancelled") << "btnGKMD";
        QTest::newRow("退单 cancelled") << "btnGKTD";
    }
    void closingWithoutSettlingChangesNothing() {
        QFETCH(QString, button);
        Centre c;
        const auto before = c.snapshot();
        Script s;
        s.on[QStringLiteral("Tfrmxf_KXFJZ")] = press(button);
        // A result of 0 with no prompt at all: no confirmation question was asked.
        QCOMPARE(ShowCheckout(*c.app.ctx, QStringLiteral("A01"), nullptr), 0);
        QVERIFY(c.app.prompts.shown.isEmpty());
        QCOMPARE(c.snapshot(), before);
    }

    // The card check with the card given: only the password is typed; an unknown card is told.
    void verifyCardWithTheCardGiven() {
        Centre c;
        // The card is fixed at construction, so only the password can be typed. K404 is not among
        // the Centre's cards.
        TfrmVipKCheck d(*c.app.ctx, QStringLiteral("CheckCard"), QStringLiteral("K404"));
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("卡验证"));
        QVERIFY(!d.cardEdit()->isEnabled());
        QCOMPARE(d.passwordEdit()->echoMode(), QLineEdit::Password);
        QTest::keyClicks(d.passwordEdit(), QStringLiteral("41307"));
        QTest::keyClick(d.passwordEdit(), Qt::Key_Return);
        // The card is reported unknown only after the password is submitted, and the dialog is
        // rejected with its card box still locked.
        QCOMPARE(c.app.prompts.texts(), QStringList{"指定的卡号不正确,请重新输入!"});
        QVERIFY(!d.cardEdit()->isEnabled());
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    // The credit card check takes only a card in use whose password is typed right.
    void verifyCard2_data() {
        // Empty and unknown cards, and lost cards, send focus back to the card field. A wrong
        // password sends it to the password field. The last row has no message, because the card
        // is accepted.
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("focus");
        QTest::newRow("empty") << ""
                               << "" << QStringLiteral("请输入卡号!") << "fedtKH";
        QTest::newRow("unknown") << "K404"
                                 << "41307" << QStringLiteral("指定的卡号不正确,请重新输入!") << "fedtKH";
        QTest::newRow("wrong password") << "K001"
                                        << "1" << QStringLiteral("您输入的密码不正确,请重新输入!") << "fedtMM";
        QTest::newRow("lost") << "K003"
                              << "41307" << QStringLiteral("该会员卡号已挂失!") << "fedtKH";
        QTest::newRow("right") << "K001"
                               << "41307" << QString() << QString();
    }
    void verifyCard2() {
        QFETCH(QString, card);
        QFETCH(QString, password);
        QFETCH(QString, text);
        QFETCH(QString, focus);
        Centre c;
        Script s;
        QString focused;
        s.on[QStringLiteral("TfrmVipKCheck2")] = [&](QDialog &d) {
            d.show();
            auto &check = dynamic_cast<TfrmVipKCheck2 &>(d);
            QTest::keyClicks(check.cardEdit(), card);
            QTest::keyClicks(check.passwordEdit(), password);
            click(d, "btnOK");
            if (d.result() != QDialog::Accepted) {
                // The focus is recorded before cancel, because after the refusal it is on the
                // field the user must fix.
                focused = d.focusWidget() ? d.focusWidget()->objectName() : QString();
                click(d, "btnCancel");
            }
            return d.result();
        };
        // The stale text shows that VerifyCard2 always writes out: empty after a refusal, the card
        // on success.
        QString out = QStringLiteral("stale");
        const int result = VerifyCard2(*c.app.ctx, out, nullptr);
        // A result of 1 means the card was verified.
        QCOMPARE(result == 1, text.isEmpty());
        QCOMPARE(out, text.isEmpty() ? card : QString());
        QCOMPARE(c.app.prompts.texts(), text.isEmpty() ? QStringList{} : QStringList{text});
        QCOMPARE(focused, focus);
    }

    // The board's 结帐 opens the selected card's group; a settlement shows every card again,
    // whatever the board was filtered on; without one the board stays as it was.
    void boardChecksOutAndShowsEveryCard_data() {
        // The settled row cancels the bill through the supervised cancel dialog. The closed row
        // leaves the checkout window without settling.
        QTest::addColumn<bool>("settle");
        QTest::newRow("settled") << true;
        QTest::newRow("closed") << false;
    }
    void boardChecksOutAndShowsEveryCard() {
        QFETCH(bool, settle);
        Centre c;
        TfrmM_MQTXF board(*c.app.ctx);
        // Permissions are applied first, so the pop-up's pmJZ entry is enabled and visible.
        board.ApplyPermissions();
        // The board is filtered to room R01, which lists only A01 and A02.
        board.LoadHandCards(QStringLiteral("R01"), 1);
        QCOMPARE(board.cards()->rowCount(), 2);
        auto *list = child<QListView>(board, "lstSP");
        list->setCurrentIndex(board.cards()->index(board.cards()->rowOf(QStringLiteral("A02"))));
        Script s;
        checkout::Group seen;
        // The handler records the group the window was given, then cancels the bill or closes the
        // window.
        s.on[QStringLiteral("Tfrmxf_KXFJZ")] = [&](QDialog &d) {
            seen = dynamic_cast<Tfrmxf_KXFJZ &>(d).group();
            return settle ? press("btnGKTD")(d) : press("btnCancel")(d);
        };
        // The cancel dialog is verified first, then given a note, then confirmed.
        s.on[QStringLiteral("TfrmKXFTD")] = [&](QDialog &d) {
            click(d, "btnYZ");
            child<QLineEdit>(d, "edtMDSM")->insert(QStringLiteral("点错"));
            click(d, "btnOK");
            return d.result();
        };
        s.on[QStringLiteral("Tfrmxt_checkuser2")] = [](QDialog &d) {
            auto &prompt = dynamic_cast<Tfrmxt_checkuser2 &>(d);
            QTest::keyClicks(prompt.idEdit(), QStringLiteral("zg"));
            QTest::keyClicks(prompt.passwordEdit(), QStringLiteral("pw"));
            prompt.ok();
            return d.result();
        };
        // zg holds 1009, the code the cancel settlement asks for in supervisedSettlements.
        c.app.addOperator(QStringLiteral("zg"), QStringLiteral("pw"), {1009});
        // The pop-up's 结账 is the toolbar's 结帐.
        if (settle) {
            // The pop-up action is found by its objectName and triggered, which shows it runs the
            // same checkout as the toolbar button.
            QAction *item = nullptr;
            for (QAction *a : board.cardMenu()->actions())
                if (a->objectName() == QStringLiteral("pmJZ"))
                    item = a;
            QVERIFY(item && item->isEnabled() && item->isVisible());
            item->trigger();
        } else {
            child<QToolButton>(board, "btnKHJZ")->click();
        }
        // Selecting A02 still opens the whole group headed by the main bill.
        QCOMPARE(seen.mainBill, kMain);
        QCOMPARE(seen.cards, (QStringList{"A01", "A02"}));
        // After a settlement the filter is dropped and all three cards are listed, B01 included.
        // Without one, the two R01 cards remain.
        QCOMPARE(board.cards()->rowCount(), settle ? 3 : 2);
        // A cancelled bill takes flag 3, and a closed window leaves it at 0.
        QCOMPARE(c.flag(kMain), settle ? 3 : 0);
    }
};

// QTEST_MAIN supplies main(), creating the QApplication the windows need and running every private
// slot.
QTEST_MAIN(TestKxfjz)
#include "tst_kxfjz.moc"
