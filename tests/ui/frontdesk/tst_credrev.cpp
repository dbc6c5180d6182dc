/*
 * Exercises the front-desk windows that pay a credit account (挂账付款) and reverse a wrong checkout
 * (冲销错误消费), plus the bill query and the board items that open them. Each test builds a fresh
 * Centre: two linked bills on cards A01 and A02, and member card K001. It then drives checkout
 * functions or the windows themselves. Script answers every nested modal window by its objectName
 * and logs which ones opened. PosHost routes POS printing into a RecordingPort, which notes for
 * each write whether the credit account was already marked paid. Prompts and card writes go
 * through the TestApp, so tests can queue answers, read the messages shown and make inserts fail.
 */
#include "testsupport.h"

#include "app/uM_MQTXF.h"
#include "common/datagrid.h"
#include "frontdesk/billing.h"
#include "frontdesk/checkout.h"
#include "frontdesk/moneybox.h"
#include "frontdesk/uxf_CZ.h"
#include "frontdesk/uxf_GZFK.h"
#include "members/cardpasswords.h"
#include "printing/posreceipt.h"
#include "reports/uxf_CXZD.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {
const QString kMain = QStringLiteral("202612010001");  // on A01
const QString kOther = QStringLiteral("202612010002"); // on A02, settled with the main bill

// Confirmation callback passed to checkout calls; it accepts every question so credit and pay run
// to completion.
const Confirm yes = [](const QString &) { return true; };

// Two bills of one group, 88.00 + 37.60 = 125.60; card K001 (90 %) holds 500.00 and 20 points.
struct Centre {
    // Owns the database and context that every window and checkout call below works on; it is
    // rebuilt for each test, so no state carries over between tests.
    TestApp app;

    Centre() {
        app.loginAs(QStringLiteral("admin"));
        app.ctx->settings.cardPasswords = false;
        Database &db = app.db();
        db.exec(QStringLiteral("insert into K_Room(R_No,R_Name) values('R01','贵宾房')"));
        // Two seats in room R01; both must exist before openBill can open a bill on each card.
        for (const char *card : {"A01", "A02"})
            db.exec(QStringLiteral("insert into SPXX(SP_No,SP_Name,R_No) values(:no,'男宾','R01')"),
                    {{QStringLiteral(":no"), QString::fromLatin1(card)}});
        for (const char *card : {"A01", "A02"}) {
            billing::OpenRequest req;
            req.card = QString::fromLatin1(card);
            // Bills open only on seats in state 0, so SP_State is raised to 1 only after both
            // bills and their lines exist.
            req.expectedState = 0;
            if (!billing::openBill(*app.ctx, req).ok)
                qFatal("bill not opened");
        }
        line(kMain, QStringLiteral("足疗"), 8800);
        line(kOther, QStringLiteral("绿茶"), 3760);
        db.exec(QStringLiteral("update SPXX set SP_State=1"));
        // Pointing the second bill's JZDH at the main bill makes checkout::open on A01 gather
        // both, giving 88.00 + 37.60 = 125.60 (and 2700.00 + 1188.00 = 3888.00 in the
        // stored-consumption test).
        db.exec(QStringLiteral("update ConsumeMaster set JZDH=:main where KHConsumeSN=:other"),
                {{QStringLiteral(":main"), kMain}, {QStringLiteral(":other"), kOther}});
        db.exec(QStringLiteral("insert into RebateInfo(TypeName,Rebate) values('金卡',90)"));
        db.exec(QStringLiteral("insert into CustomerInfo(CustomerName,CustomerID) values('张三','C001')"));
        // CardType is taken from RebateInfo, whose single row gives K001 the 90 % rate; balance
        // 50000 fen is 500.00, and the password is set to the initial marker.
        db.exec(QStringLiteral("insert into CardInfo(CardID,CardType,CardPwd,CardCustID,CustomerID,CardState,Balance,"
                               "CurrentScore,TotalScore) select 'K001',min(CardType),:pwd,(select CustID from "
                               "CustomerInfo where CustomerID='C001'),'C001',1,50000,20,20 from RebateInfo"),
                {{QStringLiteral(":pwd"), cardpasswords::initialMarker()}});
    }

    // Amounts are in fen; one unit at Rebate 100 makes Cost and RealPay equal the price, so a line
    // adds exactly fen to its bill.
    void line(const QString &bill, const QString &name, qint64 fen) {
        app.db().exec(
            QStringLiteral("insert into ConsumeDetail(KHConsumeSN,ConItemName,Unit,Price,Num,Cost,Rebate,"
                           "RealPay,XDFlg,PrintFlg) values(:bill,:name,'次',:fen,1,:fen,100,:fen,1,1)"),
            {{QStringLiteral(":bill"), bill}, {QStringLiteral(":name"), name}, {QStringLiteral(":fen"), fen}});
    }

    checkout::Group group() {
        const checkout::Opened o = checkout::open(app.db(), QStringLiteral("A01"));
        if (!o.outcome.ok)
            qFatal("no group: %s", qPrintable(o.outcome.message));
        return o.group;
    }

    void charge() {
        if (!checkout::credit(*app.ctx, group(), {QStringLiteral("李四"), QStringLiteral("月底结"), false, {}}, yes).ok)
            qFatal("not charged");
    }

    // Paid at checkout by card K001 (125.60 at 90 % = 113.04).
    void payByCard() {
        const checkout::Group g = group();
        checkout::Payment p;
        p.consumption = g.consumption;
        p.card = checkout::findCard(app.db(), QStringLiteral("K001")).card;
        p.tenders.card = true;
        p.tenders.cash = false;
        // With the default mode, 12560 fen at 90 % gives 11304, which the reversal tests subtract
        // from 50000.
        p.tenders.cardAmount = checkout::payable(g.consumption, 90, p.mode);
        if (!checkout::pay(*app.ctx, g, p, yes).outcome.ok)
            qFatal("not paid");
    }

    // Returns the first column of the first row as a whole number; money columns come back in fen.
    qint64 number(const char *sql) { return app.db().scalar(QString::fromUtf8(sql)).toLongLong(); }
};

// The POS printer's bytes; each write notes whether the account was paid by then.
class RecordingPort : public pos::PortWriter {
public:
    explicit RecordingPort(Centre &c) : m_c(c) {}
    bool write(const QString &, const QByteArray &bytes) override {
        writes << bytes;
        // The unfiltered query relies on the fixture having one KHGZXX row, the account made by
        // charge().
        paidAtWrite << (m_c.number("select KHFKBZ from KHGZXX") == 1);
        return true;
    }
    // How many receipts began (each opens with ESC @).
    int receipts() const { return static_cast<int>(writes.count(QByteArray("\x1b\x40"))); }
    // One element per write call; receipts() matches whole elements, so it counts only writes made
    // of exactly the two reset bytes.
    QList<QByteArray> writes;
    QList<bool> paidAtWrite;

private:
    // Held by reference, so the Centre must outlive the port.
    Centre &m_c;
};

struct PosHost {
    explicit PosHost(std::shared_ptr<pos::PortWriter> w) {
        // Installs the writer with a no-op int callback for the scope of a test.
        poshost::setHost({std::move(w), [](int) {}});
    }
    // Clears the host so later code cannot print through a port whose Centre is gone.
    ~PosHost() { poshost::setHost({}); }
};

// Runs every nested window through the handler of its objectName; one without a handler is
// cancelled. Every window opened is recorded.
struct Script {
    // Handlers keyed by dialog objectName; a window's return value becomes its result code.
    QHash<QString, std::function<int(QDialog &)>> on;
    // Every modal window reached, in order, including rejected ones; tests compare it to prove
    // what opened and what did not.
    QStringList opened;
    // Holds the installed hook; the hook is bound to this Script through the captured this
    // pointer.
    ModalHookGuard guard;

    Script() {
        guard.set([this](QDialog &d) {
            opened << d.objectName();
            const auto handler = on.value(d.objectName());
            // A missing handler yields Rejected, which is how creditPaymentCancelled and
            // boardOpensBoth cancel windows.
            return handler ? handler(d) : int(QDialog::Rejected);
        });
    }
};

void click(QWidget &w, const char *name) {
    QTest::mouseClick(child<QAbstractButton>(w, name), Qt::LeftButton);
}

// Scans the board's card menu by objectName; qFatal ends the run when no item matches.
QAction *popupOf(TfrmM_MQTXF &w, const QString &name) {
    for (QAction *a : w.cardMenu()->actions())
        if (a->objectName() == name)
            return a;
    qFatal("no pop-up item %s", qPrintable(name));
}

QString label(QWidget &w, const char *name) {
    return child<QLabel>(w, name)->text();
}

// The payment window paid in cash, the whole amount.
int payInCash(QDialog &d, const QString &cash, bool receipt) {
    // Shown first so focus and key clicks reach the money box.
    d.show();
    auto *b = child<MoneyBox>(d, "fedtXJ");
    b->setFocus();
    // Selecting all makes the typed amount replace whatever the box was filled with.
    b->selectAll();
    QTest::keyClicks(b, cash);
    // Clicking toggles the receipt box; the test treats the toggled state as "no receipt", so the
    // box must start ticked.
    if (!receipt)
        click(d, "chkDYXP");
    click(d, "btnFK");
    return d.result();
}

} // namespace

class TestCredRev : public QObject {
    Q_OBJECT
private slots:
    void creditAccountPaidAndPrintedAfterCommit_data() {
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<int>("copies");
        // Two copies come from consumeCopies = 2; without a receipt no print write at all is
        // expected.
        QTest::newRow("two copies") << true << 2;
        QTest::newRow("no receipt asked") << false << 0;
    }
    void creditAccountPaidAndPrintedAfterCommit() {
        QFETCH(bool, receipt);
        QFETCH(int, copies);
        Centre c;
        c.charge();
        c.app.ctx->settings.consumeCopies = 2;
        // Changed after charging: 绿茶 now 30.00, so 118.00 is due while 125.60 was charged.
        c.app.db().exec(QStringLiteral("update ConsumeDetail set RealPay=3000 where KHConsumeSN=:b"),
                        {{QStringLiteral(":b"), kOther}});
        auto port = std::make_shared<RecordingPort>(c);
        PosHost host(port);
        Script script;
        QString amountShown;
        // Captures the amount label before paying, then pays 118 in cash.
        script.on[QStringLiteral("TfrmKXFLHJZ")] = [&](QDialog &d) {
            amountShown = label(d, "lblXFJE");
            return payInCash(d, QStringLiteral("118"), receipt);
        };
        Tfrmxf_GZFK w(*c.app.ctx);
        w.show();
        QCOMPARE(w.findChild<DataGrid *>(QStringLiteral("dbgrdGZXX"))->gridModel()->dataRowCount(), 1);
        QCOMPARE(label(w, "lblZDH"), kMain);
        // The credit window shows the current lines' total, 118.00, not the 125.60 charged.
        QCOMPARE(label(w, "lblGZJE"), QStringLiteral("118.00"));
        QCOMPARE(label(w, "lblFKBZ"), QStringLiteral("未付款"));
        QCOMPARE(w.findChild<DataGrid *>(QStringLiteral("dbgrdMX"))->gridModel()->dataRowCount(), 2);
        QVERIFY(child<QPushButton>(w, "fbtnFK")->isEnabled());
        click(w, "fbtnFK");
        QCOMPARE(script.opened, QStringList{QStringLiteral("TfrmKXFLHJZ")});
        QVERIFY(amountShown.contains(QStringLiteral("118.00")));
        QCOMPARE(c.number("select KHFKBZ from KHGZXX"), 1);
        // The stored paid amount is the charged 12560 fen, not the 118.00 typed in cash.
        QCOMPARE(c.number("select SJFKJE from KHGZXX"), 12560);
        QCOMPARE(c.number("select JZBZ from ConsumeMaster where KHConsumeSN='202612010001'"), 1);
        // The main bill ends with JZBZ 1 and the bill settled with it ends with 9.
        QCOMPARE(c.number("select JZBZ from ConsumeMaster where KHConsumeSN='202612010002'"), 9);
        QCOMPARE(port->receipts(), copies);
        // Every write saw KHFKBZ = 1, so receipts were printed only after the payment was
        // committed.
        QVERIFY(!port->paidAtWrite.contains(false)); // nothing printed before the commit
        QCOMPARE(c.app.prompts.lastText(), QStringLiteral("挂账付款成功!"));
        // Paid: listed under 已付款 with the button off; F3 and a double click open nothing.
        click(w, "rbPaid");
        QCOMPARE(label(w, "lblFKBZ"), QStringLiteral("已付款"));
        QVERIFY(!child<QPushButton>(w, "fbtnFK")->isEnabled());
        // Neither F3 (pmFK) nor a double click may reopen payment for a paid account.
        child<QAction>(w, "pmFK")->trigger();
        auto *grid = w.findChild<DataGrid *>(QStringLiteral("dbgrdGZXX"));
        emit grid->rowActivated(0);
        // Still only the first payment window opened.
        QCOMPARE(script.opened.size(), 1);
    }

    // The payment window cancelled: the account stays unpaid and nothing is printed.
    void creditPaymentCancelled() {
        Centre c;
        c.charge();
        auto port = std::make_shared<RecordingPort>(c);
        PosHost host(port);
        Script script;
        Tfrmxf_GZFK w(*c.app.ctx);
        w.show();
        click(w, "fbtnFK");
        QCOMPARE(script.opened, QStringList{QStringLiteral("TfrmKXFLHJZ")});
        // Rejecting the payment window leaves KHFKBZ at 0 and shows no prompt.
        QCOMPARE(c.number("select KHFKBZ from KHGZXX"), 0);
        QVERIFY(port->writes.isEmpty());
        QVERIFY(c.app.prompts.shown.isEmpty());
    }

    // 3888.00 at 88 % with 取整, 3421.00 paid: both windows show the consumption checkout stored
    // as 实际金额, never an amount worked back from the stored rate (87.988...).
    void reversalAndBillQueryShowTheStoredConsumption() {
        Centre c;
        Database &db = c.app.db();
        // 270000 + 118800 = 388800 fen, that is 3888.00 for the group.
        for (const auto &[bill, fen] : {std::pair{kMain, 270000}, std::pair{kOther, 118800}})
            db.exec(QStringLiteral("update ConsumeDetail set Price=:f,Cost=:f,RealPay=:f where KHConsumeSN=:b"),
                    {{QStringLiteral(":f"), fen}, {QStringLiteral(":b"), bill}});
        db.exec(QStringLiteral("update RebateInfo set Rebate=88"));
        db.exec(QStringLiteral("update CardInfo set Balance=500000"));
        const checkout::Group g = c.group();
        QCOMPARE(g.consumption.toString(), QStringLiteral("3888.00"));
        checkout::Payment p;
        p.consumption = g.consumption;
        p.mode = checkout::RoundingMode::Truncate;
        p.card = checkout::findCard(db, QStringLiteral("K001")).card;
        p.tenders.card = true;
        p.tenders.cash = false;
        // 3888.00 × 88 % = 3421.44, truncated to 3421.00; 3421 / 3888 is about 87.988 %, which the
        // windows must not display.
        p.tenders.cardAmount = checkout::payable(g.consumption, 88, p.mode);
        QVERIFY(checkout::pay(*c.app.ctx, g, p, yes).outcome.ok);

        Tfrmxf_CZ reversal(*c.app.ctx);
        reversal.show();
        const auto *bills = reversal.findChild<DataGrid *>(QStringLiteral("dbgrdZD"));
        QCOMPARE(bills->gridModel()->dataRowCount(), 1);
        // Columns 1 to 3 of the reversal grid: consumption, rate, amount paid.
        QCOMPARE(bills->gridModel()->displayText(0, 1), QStringLiteral("3888.00"));
        QCOMPARE(bills->gridModel()->displayText(0, 2), QStringLiteral("88"));
        QCOMPARE(bills->gridModel()->displayText(0, 3), QStringLiteral("3421.00"));

        Tfrmxf_CXZD query(*c.app.ctx);
        query.show();
        QCOMPARE(query.grid()->gridModel()->dataRowCount(), 1);
        // In the query window the same three values sit in columns 5 to 7.
        QCOMPARE(query.grid()->gridModel()->displayText(0, 5), QStringLiteral("3888.00"));
        QCOMPARE(query.grid()->gridModel()->displayText(0, 6), QStringLiteral("88"));
        QCOMPARE(query.grid()->gridModel()->displayText(0, 7), QStringLiteral("3421.00"));
    }

    void reversalWindow() {
        Centre c;
        c.payByCard();
        // 500.00 − 113.04 leaves 386.96, shown below as 可用余额.
        QCOMPARE(c.number("select Balance from CardInfo where CardID='K001'"), 50000 - 11304);
        Tfrmxf_CZ w(*c.app.ctx);
        w.show();
        auto *bills = w.findChild<DataGrid *>(QStringLiteral("dbgrdZD"));
        QCOMPARE(bills->gridModel()->dataRowCount(), 1); // the secondary bill is not listed
        QCOMPARE(bills->gridModel()->field(0, QStringLiteral("KHConsumeSN")).toString(), kMain);
        QCOMPARE(bills->gridModel()->displayText(0, 1), QStringLiteral("125.60"));
        // The member box shows because the bill was paid by card.
        QVERIFY(!child<QGroupBox>(w, "fgrpHYXX")->isHidden());
        QCOMPARE(label(w, "lblXFLX"), QStringLiteral("会员消费"));
        QCOMPARE(label(w, "lblKNYE"), QStringLiteral("386.96"));
        QCOMPARE(w.findChild<DataGrid *>(QStringLiteral("dbgrdMX"))->gridModel()->dataRowCount(), 2);

        // The queued No is consumed by the first confirmation, so nothing is cancelled.
        c.app.prompts.answers.enqueue(false); // No first: nothing happens
        click(w, "btnCZ");
        QCOMPARE(c.app.prompts.shown.size(), 1);
        QCOMPARE(c.app.prompts.shown[0].kind, QStringLiteral("question"));
        // The question defaults to No, so a careless Enter does not reverse a bill.
        QCOMPARE(c.app.prompts.shown[0].defaultButton, Prompts::Button::No);
        QVERIFY(c.app.prompts.shown[0].text.startsWith(QStringLiteral("冲账单号：") + kMain));
        QCOMPARE(c.number("select count(*) from ConsumeMaster where IsCanceled=1"), 0);

        click(w, "btnCZ"); // Yes
        // Both bills of the group are cancelled and the 113.04 returns to the card.
        QCOMPARE(c.number("select count(*) from ConsumeMaster where IsCanceled=1"), 2);
        QCOMPARE(c.number("select Balance from CardInfo where CardID='K001'"), 50000);
        QCOMPARE(bills->gridModel()->dataRowCount(), 0);
        // With no bill left, the member box hides and the type falls back to 散客消费.
        QVERIFY(child<QGroupBox>(w, "fgrpHYXX")->isHidden());
        QCOMPARE(label(w, "lblXFLX"), QStringLiteral("散客消费"));
        c.app.prompts.clear();
        // A click with nothing listed reports that no bill was found instead of asking.
        click(w, "btnCZ");
        QCOMPARE(c.app.prompts.texts(), QStringList{QStringLiteral("对不起,没有找到要冲账的单据!")});
    }

    void reversalRefusedIsReported_data() {
        QTest::addColumn<bool>("returned");
        QTest::addColumn<QString>("message");
        // CardState 3 stands for a returned card, which blocks the reversal before any change.
        QTest::newRow("returned card") << true << "该会员卡已退卡,不能冲账!";
        QTest::newRow("card movement fails") << false << "冲账失败!";
    }
    void reversalRefusedIsReported() {
        QFETCH(bool, returned);
        QFETCH(QString, message);
        Centre c;
        c.payByCard();
        if (returned)
            c.app.db().exec(QStringLiteral("update CardInfo set CardState=3"));
        else
            c.app.refuseWrites(QStringLiteral("CardBill"), QStringLiteral("insert"), QStringLiteral("disk full"));
        Tfrmxf_CZ w(*c.app.ctx);
        w.show();
        click(w, "btnCZ");
        QCOMPARE(c.app.prompts.lastText(), message);
        // In both cases the balance, the listed bill and the cancel flags stay as before: the
        // reversal leaves no partial change.
        QCOMPARE(c.number("select Balance from CardInfo where CardID='K001'"), 50000 - 11304);
        QCOMPARE(w.findChild<DataGrid *>(QStringLiteral("dbgrdZD"))->gridModel()->dataRowCount(), 1);
        QCOMPARE(c.number("select count(*) from ConsumeMaster where IsCanceled=1"), 0);
    }

    void boardOpensBoth_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        // Each board entry, tool button or pop-up item, must open its window's objectName exactly
        // once.
        QTest::newRow("tool 挂账付款") << "tbitemGZFK"
                                       << "Tfrmxf_GZFK";
        QTest::newRow("pop-up 挂账付款") << "pmGZFK"
                                         << "Tfrmxf_GZFK";
        QTest::newRow("tool 冲销错误消费") << "tbitemCXCWXF"
                                           << "Tfrmxf_CZ";
        QTest::newRow("pop-up 冲销错误消费") << "pmCZ"
                                             << "Tfrmxf_CZ";
    }
    void boardOpensBoth() {
        QFETCH(QString, item);
        QFETCH(QString, window);
        Centre c;
        Script script;
        TfrmM_MQTXF board(*c.app.ctx);
        // Permissions are applied first, as the board items are clicked only after
        // ApplyPermissions.
        board.ApplyPermissions();
        // Items named with pm are pop-up menu actions; the rest are tool buttons.
        if (item.startsWith(QStringLiteral("pm")))
            popupOf(board, item)->trigger();
        else
            child<QToolButton>(board, item)->click();
        // Script has no handlers here, so the opened window is rejected at once and only its name
        // is checked.
        QCOMPARE(script.opened, QStringList{window});
        QVERIFY(c.app.prompts.shown.isEmpty());
    }
};

// Builds the test application and runs every private slot of TestCredRev, feeding each _data table
// to its test.
QTEST_MAIN(TestCredRev)
#include "tst_credrev.moc"
