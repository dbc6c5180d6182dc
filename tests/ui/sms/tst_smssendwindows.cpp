/*
 * Tests for the SMS sending windows (bulk, single, template picker, template settings,
 * sent-message query) and the tiles that open them, all running on a RecordingSmsGateway. The App
 * fixture builds a logged-in context. It has one card type and two members with cards, so each
 * test can construct a window, drive its widgets by object name and then check the prompt texts,
 * the gateway's recorded batches and the rows written to sendSMS. Confirmations and file choices
 * come from queues on the recording prompts, filled before the click that asks. Modal dialogs are
 * intercepted by ModalHookGuard so that exec returns whatever the hook returns.
 */
#include "smsfakes.h"
#include "testsupport.h"

#include "../../core/reports/xlsxread.h"
#include "app/database.h"
#include "app/tileregistry.h"
#include "common/datagrid.h"
#include "reports/xlsxexport.h"
#include "sms/smssendview.h"
#include "sms/smstemplates.h"
#include "sms/ucxDXYFSDX.h"
#include "sms/udxCXYDDX.h"
#include "sms/udxPLFSDX.h"
#include "sms/udxSINGLFSDX.h"
#include "sms/udxYDDXSZ.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

namespace {
// Today is 2026-12-01 10:00. Cards 8001 张三 13800000001 and 8002 李四 13900000002 (both 金卡, in use).
struct App {
    RecordingSmsGateway gateway; // outlives the application, which logs out of it when it closes
    TestApp app;

    // Any name other than admin is first added with password "pw" and the codes 2037 and 2043,
    // which do not include the 2036 named by the missing-account data rows.
    explicit App(const QString &op = QStringLiteral("admin")) {
        if (op != QStringLiteral("admin"))
            app.addOperator(op, QStringLiteral("pw"), {2037, 2043});
        app.loginAs(op);
        AppContext &c = *app.ctx;
        c.gateway = &gateway;
        // A nonzero handle and loggedIn true make the send windows treat the account as
        // registered; the missing-account test clears loggedIn to get the other path.
        c.sms.handle = 7;
        c.sms.loggedIn = true;
        c.networkPresent = [] { return true; };
        Database &db = app.db();
        // insert returns the new CardType id, which the cards below use as their type.
        const qint64 gold = db.insert(QStringLiteral("insert into RebateInfo(TypeName,Rebate) values('金卡',90)"), {},
                                      QStringLiteral("CardType"));
        // Inserts a customer with the given name and mobile and fixed sex and address, and returns
        // the new CustID.
        const auto member = [&db](const QString &name, const QString &mobile) {
            return db.insert(QStringLiteral("insert into CustomerInfo(CustomerName,Mobile,Sex,Addr) "
                                            "values(:n,:m,'男','北京路1号')"),
                             {{QStringLiteral(":n"), name}, {QStringLiteral(":m"), mobile}}, QStringLiteral("CustID"));
        };
        const qint64 zhang = member(QStringLiteral("张三"), QStringLiteral("13800000001"));
        const qint64 li = member(QStringLiteral("李四"), QStringLiteral("13900000002"));
        // 8001 has score 120 and 8002 has score 5, so the score filter "> 100" matches only 8001.
        // TotalExpenditure 30000 and 1050 are shown in the bulk grid as 300.00 and 10.50.
        db.exec(QStringLiteral("insert into CardInfo(CardID,CardType,CardCustID,CardState,CurrentScore,"
                               "TotalExpenditure) values('8001',:t,:a,1,120,30000),('8002',:t,:b,1,5,1050)"),
                {{QStringLiteral(":t"), gold}, {QStringLiteral(":a"), zhang}, {QStringLiteral(":b"), li}});
    }
    AppContext &ctx() { return *app.ctx; }
    Database &db() { return app.db(); }
    RecordingPrompts &prompts() { return app.prompts; }
    // One sendSMS row is written per number the gateway accepted, so this counts successful sends.
    int sentRows() { return db().scalar(QStringLiteral("select count(*) from sendSMS")).toInt(); }
};

// Display text of column c for every data row, top to bottom.
QStringList column(const DataGrid *g, int c) {
    QStringList out;
    for (int r = 0; r < g->gridModel()->dataRowCount(); ++r)
        out << g->gridModel()->displayText(r, c);
    return out;
}

QStringList headers(const DataGrid *g) {
    QStringList out;
    for (int c = 0; c < g->gridModel()->columnCount(); ++c)
        out << g->gridModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return out;
}

// Each row as "number|name"; a row with no name gives a trailing bar, as in "13900000001|".
QStringList listed(QTreeWidget *list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->text(1);
    return out;
}

// A mouse click on a row's first cell, as the operator picks a row.
void clickRow(DataGrid *g, int row) {
    // Clicks the centre of the row's first cell on the viewport, so the row is picked through the
    // view's own mouse handling.
    const QRect cell = g->visualRect(g->model()->index(row, 0));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
}

void click(QWidget &w, const char *button) {
    // click emits clicked without synthetic mouse events, so the button needs no geometry or
    // focus.
    child<QPushButton>(w, button)->click();
}

void enter(QWidget *edit) {
    // Sends a Return key press to the widget; several edits run their query or their focus step on
    // Return.
    QTest::keyClick(edit, Qt::Key_Return);
}
} // namespace

class TestSmsSendWindows : public QObject {
    Q_OBJECT
private slots:
    void bulkWindowQueriesAndSends() {
        App a;
        TfrmdxPLFSDX w(a.ctx());
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("发送短信"));
        QCOMPARE(headers(w.grid()),
                 (QStringList{QStringLiteral("会员卡号"), QStringLiteral("会员姓名"), QStringLiteral("手机号码"),
                              QStringLiteral("证件号码"), QStringLiteral("出生日期"), QStringLiteral("单位"),
                              QStringLiteral("邮证编码"), QStringLiteral("兴趣爱好"), QStringLiteral("卡类型"),
                              QStringLiteral("卡内积分"), QStringLiteral("累计消费")}));
        // The window opens with an empty list and the schedule off, set to now.
        QCOMPARE(w.grid()->gridModel()->dataRowCount(), 0);
        auto *scheduled = child<QCheckBox>(w, "chkDSFS");
        QVERIFY(!scheduled->isChecked());
        QVERIFY(!child<QDateEdit>(w, "dtpDate")->isEnabled());
        // The schedule defaults to the fixture's today, 2026-12-01 10:00.
        QCOMPARE(child<QDateEdit>(w, "dtpDate")->date(), QDate(2026, 12, 1));
        QCOMPARE(child<QTimeEdit>(w, "dtpTime")->time(), QTime(10, 0));
        QCOMPARE(child<QPushButton>(w, "btnSend")->accessibleName(), QStringLiteral("发送"));

        // Sending before a query says so.
        child<QPlainTextEdit>(w, "memoDXNR")->setPlainText(QStringLiteral("会员日八折"));
        click(w, "btnSend");
        // With no query run the list is empty, so sending stops at this prompt and nothing reaches
        // the gateway.
        QCOMPARE(a.prompts().texts(), QStringList{QStringLiteral("请先查询要发送短信的客户!")});
        a.prompts().clear();

        auto *field = child<QComboBox>(w, "fcomboZD");
        field->setCurrentIndex(smssend::ByType);
        auto *value = child<QLineEdit>(w, "fedtValue");
        // The value 金 lists both cards of type 金卡, so the type filter matches part of the type
        // name.
        value->setText(QStringLiteral("金"));
        enter(value);
        QCOMPARE(column(w.grid(), 1), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
        // Column 10 holds the TotalExpenditure values 30000 and 1050, shown as 300.00 and 10.50.
        QCOMPARE(column(w.grid(), 10), (QStringList{QStringLiteral("300.00"), QStringLiteral("10.50")}));

        scheduled->setChecked(true);
        // Checking the schedule box enables the date edit it had disabled.
        QVERIFY(child<QDateEdit>(w, "dtpDate")->isEnabled());
        child<QDateEdit>(w, "dtpDate")->setDate(QDate(2026, 12, 5));
        child<QTimeEdit>(w, "dtpTime")->setTime(QTime(9, 30, 0));
        click(w, "btnSend");
        QCOMPARE(a.prompts().texts(), QStringList{QStringLiteral("发送短信完成!")});
        QCOMPARE(a.gateway.batches.size(), 1);
        // The chosen date and time reach the gateway as one "yyyy-MM-dd HH:mm:ss" string.
        QCOMPARE(a.gateway.batches[0].sendTime, QStringLiteral("2026-12-05 09:30:00"));
        QCOMPARE(a.gateway.batches[0].text, QStringLiteral("会员日八折"));
        QCOMPARE(a.sentRows(), 2);
        // All sent: the text and the list are emptied.
        QVERIFY(child<QPlainTextEdit>(w, "memoDXNR")->toPlainText().isEmpty());
        QCOMPARE(w.grid()->gridModel()->dataRowCount(), 0);
    }

    void bulkPartialSendKeepsTheList() {
        App a;
        // The gateway refuses 李四's number, so only 张三's message goes through.
        a.gateway.refused.insert(QStringLiteral("13900000002"));
        TfrmdxPLFSDX w(a.ctx());
        w.show();
        child<QComboBox>(w, "fcomboZD")->setCurrentIndex(smssend::ByCardId);
        // Going through ByCardId first makes the move to ByName a real change of index.
        child<QComboBox>(w, "fcomboZD")->setCurrentIndex(smssend::ByName);
        // An empty value lists both members.
        enter(child<QLineEdit>(w, "fedtValue"));
        QCOMPARE(w.grid()->gridModel()->dataRowCount(), 2);
        child<QPlainTextEdit>(w, "memoDXNR")->setPlainText(QStringLiteral("你好"));
        click(w, "btnSend");
        QCOMPARE(a.prompts().texts(), QStringList{QStringLiteral("部分短信发送失败!")});
        // After a partial send the list and the text are both kept, so the operator can send
        // again.
        QCOMPARE(w.grid()->gridModel()->dataRowCount(), 2);
        QCOMPARE(child<QPlainTextEdit>(w, "memoDXNR")->toPlainText(), QStringLiteral("你好"));
        QCOMPARE(a.sentRows(), 1);
    }

    void bulkNumericFieldsAndBirthday() {
        App a;
        TfrmdxPLFSDX w(a.ctx());
        w.show();
        auto *field = child<QComboBox>(w, "fcomboZD");
        auto *value = child<QLineEdit>(w, "fedtValue");
        auto *op = child<QComboBox>(w, "fcomboTJ");
        auto *value2 = child<QLineEdit>(w, "fedtValue2");
        // The default field uses the single value box; the operator combo is hidden.
        QVERIFY(value->isVisible());
        QVERIFY(!op->isVisible());
        field->setCurrentIndex(smssend::ByBirthday);
        // Picking the birthday field fills in today's date.
        QCOMPARE(value->text(), QStringLiteral("2026-12-01"));

        // A numeric field swaps the single value box for the operator combo and the second value
        // box.
        field->setCurrentIndex(smssend::ByScore);
        QVERIFY(!value->isVisible());
        QVERIFY(op->isVisible());
        QVERIFY(value2->isVisible());
        op->setCurrentIndex(0); // ">"
        value2->setText(QStringLiteral("100"));
        enter(value2);
        QCOMPARE(column(w.grid(), 0), QStringList{QStringLiteral("8001")});

        // A decimal is not accepted for the score: an error prompt is shown and the grid is
        // emptied instead of keeping the earlier result.
        value2->setText(QStringLiteral("1.5"));
        child<QPushButton>(w, "btnQuery")->click();
        QCOMPARE(a.prompts().texts(), QStringList{QStringLiteral("输入格式不正确!")});
        QCOMPARE(a.prompts().shown[0].icon, Prompts::Icon::Error);
        QCOMPARE(w.grid()->gridModel()->dataRowCount(), 0);
    }

    void missingAccountOpensTheAccountWindowOnlyForThoseWhoMayRegister_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("windows");
        // Admin gets one prompt, and then the account window opens.
        QTest::newRow("admin holds 2036") << "admin" << QStringList{QStringLiteral("请先注册短信账户!")}
                                          << QStringList{QStringLiteral("TfrmdxUserReg")};
        // op1 gets the same prompt followed by the ask-the-manager text, and no window opens.
        QTest::newRow("operator without 2036")
            << "op1" << QStringList{QStringLiteral("请先注册短信账户!"), smsview::askManagerText()} << QStringList{};
    }
    void missingAccountOpensTheAccountWindowOnlyForThoseWhoMayRegister() {
        QFETCH(QString, op);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, windows);
        App a(op);
        // Marks the account as not registered, so the send stops before any batch.
        a.ctx().sms.loggedIn = false;
        TfrmdxSINGLFSDX w(a.ctx());
        w.show();
        QStringList opened;
        ModalHookGuard hook([&opened](QDialog &d) {
            opened << d.objectName();
            return int(QDialog::Rejected);
        });
        click(w, "btnSend");
        QCOMPARE(a.prompts().texts(), texts);
        QCOMPARE(opened, windows);
        QVERIFY(a.gateway.batches.isEmpty());
    }

    void singleWindowAddsDeletesAndSends() {
        App a;
        TfrmdxSINGLFSDX w(a.ctx());
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("单次发送短信"));
        auto *number = child<QLineEdit>(w, "edtsj");
        auto *list = child<QTreeWidget>(w, "lstSJ");
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("手机号"));
        QCOMPARE(list->headerItem()->text(1), QStringLiteral("姓名"));

        // Letters do not go in.
        QTest::keyClicks(number, QStringLiteral("13a9"));
        // The number box drops letters as they are typed: "13a9" ends up as "139".
        QCOMPARE(number->text(), QStringLiteral("139"));
        number->setText(QStringLiteral("139000000011"));
        click(w, "btnAdd");
        // Twelve digits are refused, and the whole text is selected so the next typing replaces
        // it.
        QCOMPARE(a.prompts().texts(), QStringList{QStringLiteral("手机号长度不能超过11位!")});
        QCOMPARE(number->selectedText(), QStringLiteral("139000000011"));
        a.prompts().clear();

        // The repeated number is dropped without a prompt, and every add clears the box.
        for (const char *n : {"13900000001", "13900000003", "13900000001"}) {
            number->setText(QString::fromLatin1(n));
            click(w, "btnAdd");
        }
        QVERIFY(a.prompts().shown.isEmpty());
        QVERIFY(number->text().isEmpty());
        QCOMPARE(listed(list), (QStringList{QStringLiteral("13900000001|"), QStringLiteral("13900000003|")}));

        // Enter in the number box goes to 增加(&A), and Enter there adds.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        number->setFocus();
        number->setText(QStringLiteral("13900000004"));
        enter(number);
        QVERIFY(child<QPushButton>(w, "btnAdd")->hasFocus());
        enter(child<QPushButton>(w, "btnAdd"));
        QCOMPARE(list->topLevelItemCount(), 3);

        list->clearSelection();
        click(w, "btnDelete");
        QCOMPARE(a.prompts().texts(), QStringList{QStringLiteral("请先选择要删除的手机号码!")});
        a.prompts().clear();
        list->topLevelItem(2)->setSelected(true);
        // The first confirmation is answered no and the list keeps three rows; with nothing
        // queued, the second one goes through and removes the selected row.
        a.prompts().answers.enqueue(false);
        click(w, "btnDelete");
        QCOMPARE(list->topLevelItemCount(), 3);
        click(w, "btnDelete");
        QCOMPARE(a.prompts().texts(), (QStringList{QStringLiteral("确认要删除选择的手机号码吗?"),
                                                   QStringLiteral("确认要删除选择的手机号码吗?")}));
        QCOMPARE(list->topLevelItemCount(), 2);
        a.prompts().clear();

        // The gateway takes only the first number: the other stays in the list.
        a.gateway.refused.insert(QStringLiteral("13900000003"));
        child<QPlainTextEdit>(w, "memoRL")->setPlainText(QStringLiteral("取件通知"));
        click(w, "btnSend");
        // The prompt counts only accepted numbers; the refused number and the text stay for a
        // retry.
        QCOMPARE(a.prompts().texts(), QStringList{QStringLiteral("部分短信发送完成!成功发送短信<1>条")});
        QCOMPARE(listed(list), QStringList{QStringLiteral("13900000003|")});
        QCOMPARE(child<QPlainTextEdit>(w, "memoRL")->toPlainText(), QStringLiteral("取件通知"));
        QCOMPARE(a.sentRows(), 1);

        a.prompts().clear();
        a.gateway.refused.clear();
        click(w, "btnSend");
        // Once every number is sent, both the list and the text are emptied.
        QCOMPARE(a.prompts().texts(), QStringList{QStringLiteral("发送短信完成!成功发送短信<1>条")});
        QCOMPARE(list->topLevelItemCount(), 0);
        QVERIFY(child<QPlainTextEdit>(w, "memoRL")->toPlainText().isEmpty());
    }

    void singleWindowImportsAWorkbook() {
        App a;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("phones.xlsx"));
        // A header row and three data rows: the row with no number is skipped, and the row with no
        // name is kept with an empty name.
        QVERIFY(xlsx::writeSheet(path, {QStringLiteral("手机"), QStringLiteral("姓名")},
                                 {{QStringLiteral("13900000001"), QStringLiteral("甲")},
                                  {QString(), QStringLiteral("乙")},
                                  {QStringLiteral("13900000002"), QString()}}));
        TfrmdxSINGLFSDX w(a.ctx());
        w.show();
        // The queued path is given as the file chosen in the import dialog.
        a.prompts().files.enqueue(path);
        click(w, "btnImport");
        QVERIFY(a.prompts().shown.isEmpty());
        QCOMPARE(listed(child<QTreeWidget>(w, "lstSJ")),
                 (QStringList{QStringLiteral("13900000001|甲"), QStringLiteral("13900000002|")}));
        // Cancelling the file choice changes nothing.
        click(w, "btnImport");
        QCOMPARE(child<QTreeWidget>(w, "lstSJ")->topLevelItemCount(), 2);
    }

    void failingRecordIsReportedAfterTheResult() {
        App a;
        // Inserts into sendSMS fail with "disk full", while the gateway send itself succeeds.
        a.app.refuseWrites(QStringLiteral("sendSMS"), QStringLiteral("insert"), QStringLiteral("disk full"));
        TfrmdxSINGLFSDX w(a.ctx());
        w.show();
        child<QLineEdit>(w, "edtsj")->setText(QStringLiteral("13900000001"));
        click(w, "btnAdd");
        child<QPlainTextEdit>(w, "memoRL")->setPlainText(QStringLiteral("你好"));
        click(w, "btnSend");
        const QStringList texts = a.prompts().texts();
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts[0], QStringLiteral("发送短信完成!成功发送短信<1>条"));
        // The sending result is shown first; then an error prompt reports that the message went
        // out but its record could not be saved.
        QVERIFY(texts[1].startsWith(QStringLiteral("短信已经发出1条，但发送记录保存失败")));
        QCOMPARE(a.prompts().shown[1].icon, Prompts::Icon::Error);
    }

    void failedBalanceQueryIsShownBeforeTheResult() {
        App a;
        // A failing balance query gets its own prompt before the send result, and it does not stop
        // the send.
        a.gateway.balanceResult = 1;
        TfrmdxSINGLFSDX w(a.ctx());
        w.show();
        child<QLineEdit>(w, "edtsj")->setText(QStringLiteral("13900000001"));
        click(w, "btnAdd");
        child<QPlainTextEdit>(w, "memoRL")->setPlainText(QStringLiteral("你好"));
        click(w, "btnSend");
        QCOMPARE(a.prompts().texts(),
                 (QStringList{QStringLiteral("查询组件异常!"), QStringLiteral("发送短信完成!成功发送短信<1>条")}));
    }

    void templatePickerFillsTheText_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("memo");
        QTest::newRow("single") << "single"
                                << "btnTemplate"
                                << "memoRL";
        QTest::newRow("bulk") << "bulk"
                              << "btnTemplate"
                              << "memoDXNR";
    }
    void templatePickerFillsTheText() {
        QFETCH(QString, window);
        QFETCH(QString, button);
        QFETCH(QString, memo);
        App a;
        QVERIFY(smstemplates::add(a.db(), QStringLiteral("会员生日"), QStringLiteral("祝您生日快乐")).ok);
        QVERIFY(smstemplates::add(a.db(), QStringLiteral("节日问候"), QStringLiteral("节日快乐")).ok);
        // Holds either window type through its QDialog base, so the steps below are the same for
        // both.
        std::unique_ptr<QDialog> w;
        if (window == QStringLiteral("single"))
            w = std::make_unique<TfrmdxSINGLFSDX>(a.ctx());
        else
            w = std::make_unique<TfrmdxPLFSDX>(a.ctx());
        w->show();
        QStringList seen;
        ModalHookGuard hook([&seen](QDialog &d) {
            // The reference cast throws if a dialog other than the template picker opens, which
            // fails the test.
            auto &picker = dynamic_cast<TfrmdxCXYDDX &>(d);
            picker.show();
            seen << picker.windowTitle();
            auto *title = child<QLineEdit>(picker, "edtdxfl");
            title->setText(QStringLiteral("问候"));
            // 问候 is part of the title 节日问候 and not of 会员生日, so the query leaves one row.
            enter(title);
            seen << QString::number(picker.grid()->gridModel()->dataRowCount());
            child<QPushButton>(picker, "btnSelect")->click();
            // The picker's result becomes the value exec returns to the send window, which then
            // copies the chosen text.
            return picker.result();
        });
        child<QPushButton>(*w, qPrintable(button))->click();
        QCOMPARE(seen, (QStringList{QStringLiteral("查询预定短信"), QStringLiteral("1")}));
        QCOMPARE(child<QPlainTextEdit>(*w, qPrintable(memo))->toPlainText(), QStringLiteral("节日快乐"));

        // Choosing from an empty list still closes with OK and empties the text.
        hook.set([](QDialog &d) {
            d.show();
            auto *title = child<QLineEdit>(d, "edtdxfl");
            title->setText(QStringLiteral("没有"));
            // 没有 matches no title, so Select runs on an empty grid.
            child<QPushButton>(d, "btnQuery")->click();
            child<QPushButton>(d, "btnSelect")->click();
            return d.result();
        });
        child<QPushButton>(*w, qPrintable(button))->click();
        QVERIFY(child<QPlainTextEdit>(*w, qPrintable(memo))->toPlainText().isEmpty());
    }

    void templateWindowAddsChangesAndDeletes() {
        App a;
        QVERIFY(smstemplates::add(a.db(), QStringLiteral("会员生日"), QStringLiteral("祝您生日快乐")).ok);
        TfrmdxYDDXSZ w(a.ctx());
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("预定短信设置"));
        QCOMPARE(headers(w.grid()), (QStringList{QStringLiteral("标题"), QStringLiteral("内容")}));
        auto *title = child<QLineEdit>(w, "edtdxfl");
        auto *text = child<QPlainTextEdit>(w, "memodxrl");
        // The window starts in adding mode with empty fields.
        QVERIFY(!w.changing());
        QVERIFY(title->text().isEmpty());

        click(w, "btnSave");
        QCOMPARE(a.prompts().texts(), QStringList{QStringLiteral("请输入短信标题!")});
        a.prompts().clear();

        // Clicking a row while adding copies it; saving adds a copy.
        clickRow(w.grid(), 0);
        QCOMPARE(title->text(), QStringLiteral("会员生日"));
        QCOMPARE(text->toPlainText(), QStringLiteral("祝您生日快乐"));
        click(w, "btnSave");
        QCOMPARE(a.prompts().texts(), QStringList{QStringLiteral("增加短信完成!")});
        QCOMPARE(column(w.grid(), 0), (QStringList{QStringLiteral("会员生日"), QStringLiteral("会员生日")}));
        // A successful add empties both fields.
        QVERIFY(title->text().isEmpty());
        QVERIFY(text->toPlainText().isEmpty());
        a.prompts().clear();

        // Changing the second one.
        clickRow(w.grid(), 1);
        click(w, "btnModify");
        // Modify switches to changing mode on the clicked row.
        QVERIFY(w.changing());
        title->setText(QStringLiteral("生日二"));
        text->setPlainText(QStringLiteral("生日快乐"));
        click(w, "btnSave");
        QCOMPARE(a.prompts().texts(), QStringList{QStringLiteral("修改短信完成!")});
        // The window stays in changing mode after a save.
        QVERIFY(w.changing());
        QCOMPARE(column(w.grid(), 0), (QStringList{QStringLiteral("会员生日"), QStringLiteral("生日二")}));
        QCOMPARE(column(w.grid(), 1), (QStringList{QStringLiteral("祝您生日快乐"), QStringLiteral("生日快乐")}));
        a.prompts().clear();

        // Add returns the window to adding mode.
        click(w, "btnAdd");
        QVERIFY(!w.changing());

        clickRow(w.grid(), 0);
        // The first delete is answered no and both rows remain; the second, with nothing queued,
        // removes the clicked row 0.
        a.prompts().answers.enqueue(false);
        click(w, "btnDelete");
        QCOMPARE(w.grid()->gridModel()->dataRowCount(), 2);
        click(w, "btnDelete");
        QCOMPARE(a.prompts().texts(), (QStringList{QStringLiteral("确认要删除选择的短信内容吗?"),
                                                   QStringLiteral("确认要删除选择的短信内容吗?")}));
        QCOMPARE(column(w.grid(), 0), QStringList{QStringLiteral("生日二")});
    }

    void sentQueryListsFiltersAndExports() {
        App a;
        // Each row is inserted with SendCustID -1, so the 性别 column comes out empty in the export.
        const QString ins = QStringLiteral("insert into sendSMS(SendCustID,custname,mobileNum,sendcontent,sendtime) "
                                           "values(-1,:n,:m,:c,:t)");
        a.db().exec(ins, {{QStringLiteral(":n"), QStringLiteral("甲")},
                          {QStringLiteral(":m"), QStringLiteral("13900000001")},
                          {QStringLiteral(":c"), QStringLiteral("昨天的")},
                          {QStringLiteral(":t"), QStringLiteral("2026-11-30 09:00:00")}});
        a.db().exec(ins, {{QStringLiteral(":n"), QStringLiteral("乙")},
                          {QStringLiteral(":m"), QStringLiteral("13900000002")},
                          {QStringLiteral(":c"), QStringLiteral("今天零点")},
                          {QStringLiteral(":t"), QStringLiteral("2026-12-01 00:00:00")}});
        a.db().exec(ins, {{QStringLiteral(":n"), QStringLiteral("丙")},
                          {QStringLiteral(":m"), QStringLiteral("13900000003")},
                          {QStringLiteral(":c"), QStringLiteral("今天上午")},
                          {QStringLiteral(":t"), QStringLiteral("2026-12-01 09:00:00")}});
        TfrmcxDXYFSDX w(a.ctx());
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("已发送短信查询"));
        QCOMPARE(headers(w.grid()),
                 (QStringList{QStringLiteral("会员姓名"), QStringLiteral("性别"), QStringLiteral("手机"),
                              QStringLiteral("发送时间"), QStringLiteral("发送内容"), QStringLiteral("地址")}));
        QCOMPARE(child<QDateEdit>(w, "dp1")->date(), QDate(2026, 12, 1));
        QCOMPARE(child<QDateEdit>(w, "dp2")->date(), QDate(2026, 12, 1));
        // While the date box is unchecked, all three rows are listed whatever the dates say.
        QCOMPARE(column(w.grid(), 0), (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));

        // Today to today: only what was sent at midnight.
        child<QCheckBox>(w, "chkFSSJ")->setChecked(true);
        click(w, "btnQuery");
        // With both dates 2026-12-01, the 00:00:00 row is kept and the 09:00:00 row is dropped, so
        // the upper bound reaches only the first moment of dp2's day.
        QCOMPARE(column(w.grid(), 0), QStringList{QStringLiteral("乙")});
        child<QDateEdit>(w, "dp1")->setDate(QDate(2026, 11, 30));
        child<QDateEdit>(w, "dp2")->setDate(QDate(2026, 12, 2));
        auto *mobile = child<QLineEdit>(w, "fedtSJ");
        // Ten digits, a prefix of all three mobiles, still lists every row.
        mobile->setText(QStringLiteral("1390000000"));
        enter(mobile);
        QCOMPARE(column(w.grid(), 0), (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));

        QCOMPARE(w.titleLines(), QStringList{QStringLiteral("已 发 送 短 信 查 询  ")});
        const QString path = w.exportPath();
        // The export goes to cxdxfsdx_data.xlsx in the application folder.
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("cxdxfsdx_data.xlsx"));
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(a.ctx().appDir).absoluteFilePath());
        // The first export is answered no and no file is written; the second, with nothing queued,
        // writes the file and opens it.
        a.prompts().answers.enqueue(false);
        click(w, "btnExport");
        QCOMPARE(a.prompts().texts(), QStringList{QStringLiteral("确认要导出数据吗？")});
        QVERIFY(!QFile::exists(path));
        click(w, "btnExport");
        QCOMPARE(a.prompts().opened, QStringList{path});
        const QVector<QStringList> rows = xlsxread::sheet(path);
        // One header row plus the three listed rows.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0], headers(w.grid()));
        QCOMPARE(rows[3].mid(0, 5), (QStringList{QStringLiteral("丙"), QString(), QStringLiteral("13900000003"),
                                                 QStringLiteral("2026-12-01 09:00:00"), QStringLiteral("今天上午")}));
    }

    void tilesOpenTheirWindows_data() {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("window");
        // Each row pairs a tile id with "objectName|windowTitle" of the dialog it should open.
        QTest::newRow("用户发送短信") << "imgXT_DXFS"
                                      << "TfrmdxPLFSDX|发送短信";
        QTest::newRow("发送其它短信") << "imgDX_SINGLFS"
                                      << "TfrmdxSINGLFSDX|单次发送短信";
        QTest::newRow("发送短信查询") << "imgCX_FSDXCX"
                                      << "TfrmcxDXYFSDX|已发送短信查询";
        QTest::newRow("预订短信设置") << "imgDX_YDDX"
                                      << "TfrmdxYDDXSZ|预定短信设置";
    }
    void tilesOpenTheirWindows() {
        QFETCH(QString, tile);
        QFETCH(QString, window);
        App a;
        TileRegistry registry;
        registerAllTiles(registry);
        QVERIFY(registry.contains(tile));
        QStringList opened;
        ModalHookGuard hook([&opened](QDialog &d) {
            opened << d.objectName() + QLatin1Char('|') + d.windowTitle();
            return int(QDialog::Rejected);
        });
        // The registered action takes the context and a null parent; the hook records the dialog
        // and rejects it, so the call returns.
        registry.find(tile)(a.ctx(), nullptr);
        QCOMPARE(opened, QStringList{window});
    }
};

QTEST_MAIN(TestSmsSendWindows)
#include "tst_smssendwindows.moc"
