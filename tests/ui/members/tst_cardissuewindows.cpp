/*
 * Tests the card-issue window Tfrmvip_FK and the recharge window TfrmKCZOP through their widgets
 * on a fresh TestApp database. The helpers seed card types, members and cards, enter text and
 * amounts, and reduce a card row to one comparable string. The printing tests replace the printer
 * host so that receipts go to PDF files in the test directory, and reset it afterwards. The last
 * test checks that the tile registry entries open both windows. ModalHookGuard stands in for the
 * user in each child dialog.
 */
#include "../printing/printerhostguard.h"
#include "testsupport.h"

#include "app/database.h"
#include "app/tileregistry.h"
#include "common/datagrid.h"
#include "members/photobox.h"
#include "members/ukczop.h"
#include "members/uvip_FK.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace {
// Every type gets rebate 90. The returned key is what issueToNewMember compares with
// CardInfo.CardType.
qint64 addType(Database &db, const QString &name) {
    return db.insert(QStringLiteral("insert into RebateInfo(TypeName,Rebate) values(:n,90)"),
                     {{QStringLiteral(":n"), name}}, QStringLiteral("CardType"));
}

// The sex, address and birthday (1980-01-02) are fixed; the pick test expects that birthday in
// dpBirthDay. Returns the new CustID.
qint64 addMember(Database &db, const QString &name, const QString &idNumber, const QString &mobile) {
    return db.insert(QStringLiteral("insert into CustomerInfo(CustomerName,CustomerID,Sex,Mobile,Addr,BirthDay) "
                                    "values(:n,:id,'女',:m,'老地址','1980-01-02')"),
                     {{QStringLiteral(":n"), name}, {QStringLiteral(":id"), idNumber}, {QStringLiteral(":m"), mobile}},
                     QStringLiteral("CustID"));
}

// Replaces the box's whole contents in one step, so earlier text never mixes with the new value.
void typeInto(QLineEdit *e, const QString &text) {
    e->clear();
    e->insert(text); // typed text, not key clicks: the test keyboard knows ASCII only
}

// selectAll makes the typed keys replace the current value. interpretText commits the typed text
// to value() at once instead of waiting for the box to lose focus.
void setAmount(QDoubleSpinBox *b, const QString &text) {
    b->selectAll();
    QTest::keyClicks(b, text);
    b->interpretText();
}

void click(QWidget &w, const char *button) {
    QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton);
}

// Returns "none" when the card does not exist. Otherwise it returns, for example, "cust 7 balance
// 50.50 points 0 state 1". The tests take section(' ', 2, 3) to compare only "balance 50.50".
QString cardRow(Database &db, const QString &card) {
    const RowSet r = db.query(QStringLiteral("select CardCustID,Balance,CurrentScore,CardState from CardInfo where "
                                             "CardID=:c"),
                              {{QStringLiteral(":c"), card}});
    if (r.isEmpty())
        return QStringLiteral("none");
    return QStringLiteral("cust %1 balance %2 points %3 state %4")
        .arg(r.value(0, QStringLiteral("CardCustID")).toString(), r.money(0, QStringLiteral("Balance")).toString(),
             r.value(0, QStringLiteral("CurrentScore")).toString(), r.value(0, QStringLiteral("CardState")).toString());
}

// 张三 holds card 6001 (50.50, in use); 李四 card 6002 (reported lost).
void addCards(Database &db) {
    // Members get no mobile number. Balances are written in fen, so 5050 shows as 50.50 in the
    // recharge window.
    const qint64 type = addType(db, QStringLiteral("金卡"));
    const qint64 zhang = addMember(db, QStringLiteral("张三"), QStringLiteral("111"), QString());
    const qint64 li = addMember(db, QStringLiteral("李四"), QStringLiteral("222"), QString());
    db.exec(QStringLiteral("insert into CardInfo(CardID,CardType,CardCustID,CardState,Balance) values"
                           "('6001',:t,:z,1,5050),('6002',:t,:l,2,900)"),
            {{QStringLiteral(":t"), type}, {QStringLiteral(":z"), zhang}, {QStringLiteral(":l"), li}});
}
} // namespace

class TestCardIssueWindows : public QObject {
    Q_OBJECT
private slots:
    void issueToNewMember() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Database &db = app.db();
        // Two types: the combo must list both and preselect the first one inserted. The second
        // one's key is kept to check which type the card gets.
        addType(db, QStringLiteral("金卡"));
        const qint64 silver = addType(db, QStringLiteral("银卡"));
        Tfrmvip_FK w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("发卡"));
        auto *card = child<QLineEdit>(w, "fedtKH");
        QCOMPARE(w.focusWidget(), card);
        auto *types = child<QComboBox>(w, "fcomboType");
        QCOMPARE(types->count(), 2);
        QCOMPARE(types->currentText(), QStringLiteral("金卡"));
        QVERIFY(child<QRadioButton>(w, "rbNewMember")->isChecked());
        QCOMPARE(child<QDateEdit>(w, "dpBirthDay")->date(), app.clock.now().date());
        QCOMPARE(child<QLabel>(w, "imgZP")->toolTip(), QStringLiteral("点击右键增加照片"));
        QCOMPARE(card->accessibleName(), QStringLiteral("会员卡号:"));

        // Digits only in the number and mobile boxes.
        QTest::keyClicks(card, QStringLiteral("80a-1"));
        QCOMPARE(card->text(), QStringLiteral("80-1"));
        auto *mobile = child<QLineEdit>(w, "tsedtSJ");
        QTest::keyClicks(mobile, QStringLiteral("139x-1"));
        QCOMPARE(mobile->text(), QStringLiteral("139-1"));
        // The ID number: digits, cut to 18; a resident ID's check character "X" (or "x") after 17
        // digits ends it.
        auto *id = child<QLineEdit>(w, "tsedtCustID");
        // Twenty digits set in one call are cut to the first 18.
        id->setText(QStringLiteral("12345678901234567890"));
        QCOMPARE(id->text(), QStringLiteral("123456789012345678"));
        id->clear();
        // The hyphen is dropped. The X after 17 digits is accepted and ends the input, so the
        // trailing "23" is ignored.
        QTest::keyClicks(id, QStringLiteral("1101011990-0506001X23"));
        QCOMPARE(id->text(), QStringLiteral("11010119900506001X"));
        id->clear();
        // An X before the 17th digit and the space are dropped. The lowercase x in the check
        // position is stored as uppercase X, and the 9 after it is ignored.
        QTest::keyClicks(id, QStringLiteral("11X01011990050600 1x9"));
        QCOMPARE(id->text(), QStringLiteral("11010119900506001X"));

        // Enter moves on from the card number.
        QTest::keyClick(card, Qt::Key_Return);
        QVERIFY(w.focusWidget() != card);

        // Without a name, OK only warns, moves focus to the name box and leaves the dialog open
        // and not accepted.
        click(w, "btnOK");
        QCOMPARE(app.prompts.lastText(), QStringLiteral("请输入客户姓名!"));
        QCOMPARE(w.focusWidget(), child<QLineEdit>(w, "tsedtXM"));
        QCOMPARE(w.result(), int(QDialog::Rejected));

        typeInto(child<QLineEdit>(w, "tsedtXM"), QStringLiteral("王五"));
        // Selects the second type so that the stored CardType shows the combo's choice is used,
        // not the first type.
        types->setCurrentIndex(1);
        setAmount(child<QDoubleSpinBox>(w, "fedtJE"), QStringLiteral("100.5"));
        child<QSpinBox>(w, "tedtZSJF")->setValue(30);
        typeInto(child<QLineEdit>(w, "tsedtBKRY"), QStringLiteral("小李"));
        click(w, "btnOK");
        // The message text, including the initial password, is compared literally.
        QCOMPARE(app.prompts.lastText(), QStringLiteral("发卡成功! 卡初始密码是41307"));
        QCOMPARE(app.prompts.shown.back().title, QStringLiteral("提示"));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // The join checks that the card is linked to the newly created customer through
        // CardCustID, and that the ID number is also written on the card row.
        const RowSet c = db.query(QStringLiteral(
            "select CardInfo.CardType as CardType,CardInfo.Balance as Balance,CardInfo.CurrentScore as CurrentScore,"
            "CardInfo.BKRY as BKRY,CardInfo.CustomerID as CustomerID,CustomerInfo.CustomerName as CustomerName from "
            "CardInfo inner join CustomerInfo on CardInfo.CardCustID=CustomerInfo.CustID"));
        QCOMPARE(c.size(), 1);
        QCOMPARE(c.value(0, QStringLiteral("CardType")).toLongLong(), silver);
        // 100.5 typed into the amount box is stored as 10050 fen.
        QCOMPARE(c.money(0, QStringLiteral("Balance")), Money::fromFen(10050));
        QCOMPARE(c.value(0, QStringLiteral("CurrentScore")).toInt(), 30);
        QCOMPARE(c.value(0, QStringLiteral("BKRY")).toString(), QStringLiteral("小李"));
        QCOMPARE(c.value(0, QStringLiteral("CustomerID")).toString(), QStringLiteral("11010119900506001X"));
        QCOMPARE(c.value(0, QStringLiteral("CustomerName")).toString(), QStringLiteral("王五"));
        // The gift points are recorded as a CardBill row whose description names the amount.
        QCOMPARE(db.scalar(QStringLiteral("select Description from CardBill")).toString(),
                 QStringLiteral("开户时赠送积分30"));

        // The same number again: refused, the box emptied and focused, nothing written.
        Tfrmvip_FK again(*app.ctx);
        again.show();
        // "80-1" is the number just issued above.
        QTest::keyClicks(child<QLineEdit>(again, "fedtKH"), QStringLiteral("80-1"));
        typeInto(child<QLineEdit>(again, "tsedtXM"), QStringLiteral("赵六"));
        click(again, "btnOK");
        QCOMPARE(app.prompts.lastText(), QStringLiteral("卡号已经存在,请重新输入!"));
        QVERIFY(child<QLineEdit>(again, "fedtKH")->text().isEmpty());
        QCOMPARE(again.focusWidget(), child<QLineEdit>(again, "fedtKH"));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from CardInfo")).toInt(), 1);
    }

    void newMembersPhotoIsStoredScaled() {
        // A phone photo chosen at issue is stored as a bitmap that fits 480×640.
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Database &db = app.db();
        addType(db, QStringLiteral("金卡"));
        // 3000×4000 has the same 3:4 ratio as 480×640, so scaling to fit yields exactly 480×640.
        QImage photo(3000, 4000, QImage::Format_RGB32);
        photo.fill(QColor(20, 160, 40));
        const QString path = app.dir.path() + QStringLiteral("/phone.jpg");
        QVERIFY(photo.save(path, "JPG"));
        Tfrmvip_FK w(*app.ctx);
        w.show();
        // Loading through the PhotoBox directly stands in for the right-click menu named in the
        // tooltip.
        QVERIFY(child<PhotoBox>(w, "imgZP")->loadFile(path));
        typeInto(child<QLineEdit>(w, "fedtKH"), QStringLiteral("9101"));
        typeInto(child<QLineEdit>(w, "tsedtXM"), QStringLiteral("孙七"));
        click(w, "btnOK");
        QCOMPARE(app.prompts.lastText(), QStringLiteral("发卡成功! 卡初始密码是41307"));
        const QByteArray stored =
            db.scalar(QStringLiteral("select ZP from CustomerInfo where CustomerName='孙七'")).toByteArray();
        // The stored bytes start with the BMP signature, so the JPEG was converted rather than
        // copied.
        QVERIFY(stored.startsWith("BM"));
        const QImage back = QImage::fromData(stored, "BMP");
        QCOMPARE(back.size(), QSize(480, 640));
        // The fill colour is (20,160,40); a green above 120 leaves room for JPEG loss.
        QVERIFY(QColor(back.pixel(240, 320)).green() > 120);
    }

    // "选取": the picker's member fills the part and gets the card; edits there are not stored.
    // Cancelling the picker goes back to a new member.
    void issueToPickedMember() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Database &db = app.db();
        addType(db, QStringLiteral("金卡"));
        addMember(db, QStringLiteral("张三"), QStringLiteral("111"), QStringLiteral("13900000001"));
        // Two members share a name and differ in ID number and mobile, so the checks prove that
        // the picked row, not the name, decides.
        const qint64 second =
            addMember(db, QStringLiteral("张三"), QStringLiteral("222"), QStringLiteral("13900000002"));
        Tfrmvip_FK w(*app.ctx);
        w.show();
        auto *name = child<QLineEdit>(w, "tsedtXM");
        auto *pick = child<QRadioButton>(w, "rbPickMember");

        // Text typed before picking shows what a cancelled pick keeps (the address) and what it
        // clears (the name).
        typeInto(name, QStringLiteral("临时"));
        typeInto(child<QLineEdit>(w, "tsedtDZ"), QStringLiteral("新地址"));
        ModalHookGuard hook([](QDialog &d) {
            QTest::mouseClick(child<QPushButton>(d, "btnCancel"), Qt::LeftButton);
            return d.result();
        });
        // With the cancel hook, clicking rbPickMember falls back to rbNewMember and leaves no
        // member chosen.
        QTest::mouseClick(pick, Qt::LeftButton);
        QVERIFY(child<QRadioButton>(w, "rbNewMember")->isChecked());
        QVERIFY(name->text().isEmpty());
        QCOMPARE(child<QLineEdit>(w, "tsedtDZ")->text(), QStringLiteral("新地址"));
        QVERIFY(child<PhotoBox>(w, "imgZP")->isEnabled());
        QCOMPARE(w.chosenMember(), qint64(0));

        // The replacement hook selects row 1 of the picker's grid DBGridEh1 and emits rowActivated
        // for it.
        hook.set([](QDialog &d) {
            auto *grid = d.findChild<DataGrid *>(QStringLiteral("DBGridEh1"));
            grid->setCurrentDataRow(1);
            emit grid->rowActivated(1);
            return d.result();
        });
        QTest::mouseClick(pick, Qt::LeftButton);
        QVERIFY(pick->isChecked());
        QCOMPARE(w.chosenMember(), second);
        QCOMPARE(name->text(), QStringLiteral("张三"));
        QCOMPARE(child<QLineEdit>(w, "tsedtCustID")->text(), QStringLiteral("222"));
        QCOMPARE(child<QLineEdit>(w, "tsedtSJ")->text(), QStringLiteral("13900000002"));
        QCOMPARE(child<QDateEdit>(w, "dpBirthDay")->date(), QDate(1980, 1, 2));
        // A picked member's photo cannot be changed here, so the photo box is disabled.
        QVERIFY(!child<PhotoBox>(w, "imgZP")->isEnabled());
        QCOMPARE(w.focusWidget(), child<QLineEdit>(w, "tsedtBKRY"));

        // The renamed name is not expected in CustomerInfo below: the picked record is linked as
        // it is.
        typeInto(name, QStringLiteral("张三改"));
        typeInto(child<QLineEdit>(w, "fedtKH"), QStringLiteral("9001"));
        w.issueClicked();
        QCOMPARE(app.prompts.lastText(), QStringLiteral("发卡成功! 卡初始密码是41307"));
        // The new card belongs to the second member and starts with zero balance, zero points and
        // state 1.
        QCOMPARE(cardRow(db, QStringLiteral("9001")),
                 QStringLiteral("cust %1 balance 0.00 points 0 state 1").arg(second));
        // The picked customer keeps the original name and is now flagged FSBZ=1.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from CustomerInfo where CustomerName='张三' and FSBZ=1 and "
                                          "CustID=:id"),
                           {{QStringLiteral(":id"), second}})
                     .toInt(),
                 1);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from CustomerInfo where CustLX<>2")).toInt(), 2);

        // "新增" empties the member part again.
        Tfrmvip_FK other(*app.ctx);
        other.show();
        // The row-1 hook set above is still in force, so this window picks the same member.
        QTest::mouseClick(child<QRadioButton>(other, "rbPickMember"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(other, "tsedtXM")->text(), QStringLiteral("张三"));
        // Switching back to rbNewMember clears the member fields, drops the chosen member and puts
        // focus on the name box.
        QTest::mouseClick(child<QRadioButton>(other, "rbNewMember"), Qt::LeftButton);
        QVERIFY(child<QLineEdit>(other, "tsedtXM")->text().isEmpty());
        QVERIFY(child<QLineEdit>(other, "tsedtCustID")->text().isEmpty());
        QCOMPARE(other.chosenMember(), qint64(0));
        QCOMPARE(other.focusWidget(), child<QLineEdit>(other, "tsedtXM"));
    }

    void issueWithoutTypes() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Tfrmvip_FK w(*app.ctx);
        w.show();
        QTest::keyClicks(child<QLineEdit>(w, "fedtKH"), QStringLiteral("1"));
        // issueClicked is called directly; with no card types in the database the combo is empty,
        // so issuing stops at the type.
        w.issueClicked();
        QCOMPARE(app.prompts.lastText(), QStringLiteral("请先选择一个卡类型!"));
        QCOMPARE(w.focusWidget(), child<QComboBox>(w, "fcomboType"));
    }

    void rechargeFindsAndRefuses() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        addCards(app.db());
        TfrmKCZOP w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("卡充值"));
        auto *search = child<QLineEdit>(w, "tsedtKH");
        QCOMPARE(w.focusWidget(), search);
        // The receipt checkbox starts unchecked, and the balance label shows 0.00 before any
        // lookup.
        QVERIFY(!child<QCheckBox>(w, "chkCZXP")->isChecked());
        QCOMPARE(child<QLabel>(w, "lblKYE")->text(), QStringLiteral("0.00"));

        // OK with an empty search box warns and keeps focus there.
        click(w, "btnOK");
        QCOMPARE(app.prompts.lastText(), QStringLiteral("请输入卡号!"));
        QCOMPARE(w.focusWidget(), search);

        QTest::keyClicks(search, QStringLiteral("6001"));
        // Enter in the search box looks the card up by number (comboLX index 0) and moves focus to
        // the amount.
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(child<QLabel>(w, "lblResKH")->text(), QStringLiteral("6001"));
        QCOMPARE(child<QLabel>(w, "lblXM")->text(), QStringLiteral("张三"));
        QCOMPARE(child<QLabel>(w, "lblKLX")->text(), QStringLiteral("金卡"));
        QCOMPARE(child<QLabel>(w, "lblKYE")->text(), QStringLiteral("50.50"));
        QCOMPARE(w.focusWidget(), child<QDoubleSpinBox>(w, "tsedtJE"));

        // A lost card: the message, the search box emptied, the panel as it was.
        typeInto(search, QStringLiteral("6002"));
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("该会员卡号已挂失,不能进行充值操作!"));
        QVERIFY(search->text().isEmpty());
        QCOMPARE(w.focusWidget(), search);
        QCOMPARE(child<QLabel>(w, "lblResKH")->text(), QStringLiteral("6001"));

        // By name; an unknown one empties the panel.
        child<QComboBox>(w, "comboLX")->setCurrentIndex(1);
        typeInto(search, QStringLiteral("王"));
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("不存在该会员卡信息!"));
        QVERIFY(child<QLabel>(w, "lblResKH")->text().isEmpty());
        QCOMPARE(child<QLabel>(w, "lblKYE")->text(), QStringLiteral("0.00"));
        typeInto(search, QStringLiteral("张三"));
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(child<QLabel>(w, "lblResKH")->text(), QStringLiteral("6001"));

        // Enter in the amount goes to the approver, from there to 确认(&S).
        auto *amount = child<QDoubleSpinBox>(w, "tsedtJE");
        // A zero amount passes the Enter chain but is refused on OK, with focus sent back to the
        // amount.
        setAmount(amount, QStringLiteral("0"));
        QTest::keyClick(amount, Qt::Key_Return);
        QCOMPARE(w.focusWidget(), child<QLineEdit>(w, "tsedtOtherBZ"));
        QTest::keyClick(child<QLineEdit>(w, "tsedtOtherBZ"), Qt::Key_Return);
        QCOMPARE(w.focusWidget(), child<QPushButton>(w, "btnOK"));
        click(w, "btnOK");
        QCOMPARE(app.prompts.lastText(), QStringLiteral("充值金额不能为零!"));
        QCOMPARE(w.focusWidget(), amount);

        // Lost between the lookup and 确认(&S): "无效的卡号!", the search box emptied.
        app.db().exec(QStringLiteral("update CardInfo set CardState=2 where CardID='6001'"));
        setAmount(amount, QStringLiteral("10"));
        click(w, "btnOK");
        QCOMPARE(app.prompts.lastText(), QStringLiteral("无效的卡号!"));
        QCOMPARE(w.focusWidget(), search);
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from CardBill")).toInt(), 0);

        // 查询(&Q): the card picker puts the chosen card's name in the box and looks it up.
        app.db().exec(QStringLiteral("update CardInfo set CardState=1 where CardID='6001'"));
        // The hook types the card number into the picker's tesEdt1 and presses F3 there. comboLX
        // is still on index 1 (name) from above, so the box receives the holder's name.
        ModalHookGuard hook([](QDialog &d) {
            d.show();
            QTest::keyClicks(child<QLineEdit>(d, "tesEdt1"), QStringLiteral("6001"));
            QTest::keyClick(child<QLineEdit>(d, "tesEdt1"), Qt::Key_F3);
            return d.result();
        });
        click(w, "btnQuery");
        QCOMPARE(search->text(), QStringLiteral("张三"));
        QCOMPARE(child<QLabel>(w, "lblResKH")->text(), QStringLiteral("6001"));
        // Changing the field empties the box.
        child<QComboBox>(w, "comboLX")->setCurrentIndex(0);
        QVERIFY(search->text().isEmpty());
    }

    // The receipt is printed after the commit, once per copy the setting asks for.
    void rechargePrintsReceiptCopies() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        addCards(app.db());
        // Two receipt copies are requested. The printer name is set to the only one the host below
        // reports as installed.
        app.ctx->settings.rechargeCopies = 2;
        THCPrintInfo &s = app.ctx->print.CUSTPrintSettings;
        s.PrinterName = QStringLiteral("前台");
        s.PrinterTitle = QStringLiteral("水韵浴场");
        // A second connection sees only committed data, so whatever it reads while printing is
        // what other workstations would see.
        std::unique_ptr<Database> other = app.connectAgain();
        QStringList committedWhenPrinting;
        int copies = 0;
        // The host's first function lists the installed printers. The second builds a printer for
        // a name; here it writes each copy to copy1.pdf, copy2.pdf and so on.
        printerhost::setHost({[] { return QStringList{QStringLiteral("前台")}; },
                              [&](const QString &) -> std::unique_ptr<QPrinter> {
                                  // What another workstation sees at that moment.
                                  committedWhenPrinting
                                      << other
                                             ->query(QStringLiteral("select Balance from CardInfo where CardID='6001'"))
                                             .money(0, QStringLiteral("Balance"))
                                             .toString();
                                  auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
                                  p->setOutputFormat(QPrinter::PdfFormat);
                                  p->setOutputFileName(app.dir.filePath(QStringLiteral("copy%1.pdf").arg(++copies)));
                                  return p;
                              }});
        TfrmKCZOP w(*app.ctx);
        w.show();
        auto *search = child<QLineEdit>(w, "tsedtKH");
        QTest::keyClicks(search, QStringLiteral("6001"));
        QTest::keyClick(search, Qt::Key_Return);
        setAmount(child<QDoubleSpinBox>(w, "tsedtJE"), QStringLiteral("100"));
        typeInto(child<QLineEdit>(w, "tsedtOtherBZ"), QStringLiteral("王经理"));
        child<QCheckBox>(w, "chkCZXP")->setChecked(true);
        app.prompts.answers.enqueue(true);
        click(w, "btnOK");
        // The host is reset right after the click, before the captured locals go out of scope.
        printerhost::setHost({});

        QCOMPARE(app.prompts.texts(),
                 (QStringList{QStringLiteral("确认要进行充值操作吗?"), QStringLiteral("充值完成!")}));
        // Both copies saw 150.50 (50.50 plus 100), so the recharge was committed before the first
        // copy was printed.
        QCOMPARE(committedWhenPrinting, (QStringList{QStringLiteral("150.50"), QStringLiteral("150.50")}));
        QCOMPARE(copies, 2);
        for (int i = 1; i <= 2; ++i)
            QVERIFY(QFileInfo(app.dir.filePath(QStringLiteral("copy%1.pdf").arg(i))).size() > 0);
        const RowSet b = app.db().query(QStringLiteral("select Amount,Description,OtherBZ from CardBill"));
        // The bill holds the amount, a description with the amount in two decimals, and the
        // approver typed into tsedtOtherBZ.
        QCOMPARE(b.money(0, QStringLiteral("Amount")), Money::fromYuan(100));
        QCOMPARE(b.value(0, QStringLiteral("Description")).toString(), QStringLiteral("客户充值100.00元"));
        QCOMPARE(b.value(0, QStringLiteral("OtherBZ")).toString(), QStringLiteral("王经理"));

        // Everything emptied for the next card.
        QVERIFY(search->text().isEmpty());
        QCOMPARE(w.focusWidget(), search);
        QVERIFY(child<QLabel>(w, "lblResKH")->text().isEmpty());
        QCOMPARE(child<QLabel>(w, "lblKYE")->text(), QStringLiteral("0.00"));
        QCOMPARE(child<QDoubleSpinBox>(w, "tsedtJE")->cleanText(), QStringLiteral("0.00"));
        QVERIFY(child<QLineEdit>(w, "tsedtOtherBZ")->text().isEmpty());
    }

    // A printer that is not installed is told once; the recharge stands. No 打印充值小票, no paper.
    void rechargeWithoutPrinter() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        addCards(app.db());
        // The configured printer is not among the installed ones. Three copies are asked for, yet
        // the message is expected only once per recharge.
        app.ctx->settings.rechargeCopies = 3;
        app.ctx->print.CUSTPrintSettings.PrinterName = QStringLiteral("旧打印机");
        const QString pdf = app.dir.filePath(QStringLiteral("front.pdf"));
        PrinterHostGuard host({QStringLiteral("前台")}, {{QStringLiteral("前台"), pdf}});
        TfrmKCZOP w(*app.ctx);
        w.show();
        auto *search = child<QLineEdit>(w, "tsedtKH");
        // The first pass leaves the receipt box unchecked, so no printer message may appear. The
        // second pass checks it and expects the message last.
        for (const bool print : {false, true}) {
            QTest::keyClicks(search, QStringLiteral("6001"));
            QTest::keyClick(search, Qt::Key_Return);
            setAmount(child<QDoubleSpinBox>(w, "tsedtJE"), QStringLiteral("10"));
            child<QCheckBox>(w, "chkCZXP")->setChecked(print);
            // Prompts are cleared each pass so the comparison covers only that recharge.
            app.prompts.clear();
            click(w, "btnOK");
            QStringList expected{QStringLiteral("确认要进行充值操作吗?"), QStringLiteral("充值完成!")};
            if (print)
                expected << QStringLiteral("没有找到打印机!");
            QCOMPARE(app.prompts.texts(), expected);
        }
        // Two recharges of 10 on 50.50 give 70.50: the printing failure does not undo the
        // recharge.
        QCOMPARE(cardRow(app.db(), QStringLiteral("6001")).section(QLatin1Char(' '), 2, 3),
                 QStringLiteral("balance 70.50"));
        // Nothing falls back to the installed printer, so its PDF file is never created.
        QVERIFY(!QFile::exists(pdf));
    }

    // Answering No changes nothing and keeps the input; a failed write says so and keeps it too.
    void rechargeDeclinedOrFailed() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        addCards(app.db());
        TfrmKCZOP w(*app.ctx);
        w.show();
        auto *search = child<QLineEdit>(w, "tsedtKH");
        QTest::keyClicks(search, QStringLiteral("6001"));
        QTest::keyClick(search, Qt::Key_Return);
        setAmount(child<QDoubleSpinBox>(w, "tsedtJE"), QStringLiteral("10"));
        // Answering No to the confirmation leaves the card loaded and the amount in place.
        app.prompts.answers.enqueue(false);
        click(w, "btnOK");
        QCOMPARE(app.prompts.lastText(), QStringLiteral("确认要进行充值操作吗?"));
        QCOMPARE(child<QLabel>(w, "lblResKH")->text(), QStringLiteral("6001"));

        // Makes CardBill inserts fail with the given error text, so the next confirmed recharge
        // cannot be written.
        app.refuseWrites(QStringLiteral("CardBill"), QStringLiteral("insert"), QStringLiteral("disk full"));
        click(w, "btnOK");
        QCOMPARE(app.prompts.shown.back().icon, Prompts::Icon::Error);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("充值失败!"));
        QCOMPARE(child<QLabel>(w, "lblResKH")->text(), QStringLiteral("6001"));
        QCOMPARE(child<QDoubleSpinBox>(w, "tsedtJE")->cleanText(), QStringLiteral("10.00"));
        // The balance is still 50.50, so the failed bill insert did not leave a changed card
        // balance behind.
        QCOMPARE(cardRow(app.db(), QStringLiteral("6001")).section(QLatin1Char(' '), 2, 3),
                 QStringLiteral("balance 50.50"));
    }

    void tilesOpenTheWindows() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        TileRegistry registry;
        registerAllTiles(registry);
        QStringList opened;
        // The hook records each opened dialog as objectName:title and returns Rejected, so no
        // window stays open.
        ModalHookGuard hook([&opened](QDialog &d) {
            opened << d.objectName() + QLatin1Char(':') + d.windowTitle();
            return int(QDialog::Rejected);
        });
        // find returns a callable taking the context and a parent widget; each one is expected to
        // open exactly its window.
        registry.find(QStringLiteral("imgHY_FK"))(*app.ctx, nullptr);
        registry.find(QStringLiteral("imgHY_KCZ"))(*app.ctx, nullptr);
        QCOMPARE(opened, (QStringList{QStringLiteral("Tfrmvip_FK:发卡"), QStringLiteral("TfrmKCZOP:卡充值")}));
    }
};

QTEST_MAIN(TestCardIssueWindows)
#include "tst_cardissuewindows.moc"
