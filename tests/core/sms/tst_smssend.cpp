/*
 * Exercises SMS sending, member search, sent-message search, number import and message templates
 * against a seeded database and a recording gateway. Each test builds its own App, which logs in,
 * wires the gateway into the application context and inserts four members with one card each, so
 * no state carries over from one test to the next. Sends go through smssend::send with a window
 * kind, a recipient list, the text and a schedule. The tests then check three things: what the
 * gateway captured, the returned result, and the rows written to sendSMS. Query and template tests
 * call the database functions directly and compare the columns they return.
 */
#include "smsfakes.h"
#include "testsupport.h"

#include "app/database.h"
#include "app/errorlog.h"
#include "reports/xlsxexport.h"
#include "sms/smssend.h"
#include "sms/smstemplates.h"

#include <QTest>

using smssend::Recipient;
using smssend::Window;

namespace {
// Today is 2026-12-01 10:00. Cards by number, each of its own member:
// 8001 张三 13800000001 (金卡, in use, 120 points, 300.00 spent, born 1980-05-06, 东方公司, 100001, 游泳)
// 8002 李四 13800000001 (the same number as 张三; 银卡, lost, 20 points, 50.50 spent)
// 8003 王五 no number (金卡, in use)
// 8004 赵%六 "138-0000" (银卡, returned)
struct App {
    RecordingSmsGateway gateway; // outlives the application, which logs out of it when it closes
    TestApp app;
    // Customer ids of the first two members. They are kept so that expected sendSMS rows and
    // recipient checks can name them, and they stay zero until the constructor inserts the
    // members.
    qint64 zhang = 0, li = 0;

    // Seeds a state the sender accepts by default: operator admin, account handle 7 (which every
    // batch must carry), a logged-in account and a network check that always answers yes. Tests
    // switch these off one at a time to reach each refusal.
    App() {
        app.loginAs(QStringLiteral("admin"));
        AppContext &c = *app.ctx;
        c.gateway = &gateway;
        c.sms.handle = 7;
        c.sms.loggedIn = true;
        c.networkPresent = [] { return true; };
        Database &db = app.db();
        // The card types are inserted first because each card row refers to its type by the id
        // returned here.
        const qint64 gold = db.insert(QStringLiteral("insert into RebateInfo(TypeName,Rebate) values('金卡',90)"), {},
                                      QStringLiteral("CardType"));
        const qint64 silver = db.insert(QStringLiteral("insert into RebateInfo(TypeName,Rebate) values('银卡',95)"), {},
                                        QStringLiteral("CardType"));
        // Only the name, number and identity number vary between members. Birthday, company,
        // postal code, hobby, address and sex are the same for all four, which is why queries on
        // those fields list every card.
        const auto member = [&db](const QString &name, const QString &mobile, const QString &idNo) {
            return db.insert(
                QStringLiteral("insert into CustomerInfo(CustomerName,Mobile,CustomerID,BirthDay,Company,"
                               "PostalCode,KHAH,Addr,Sex) values(:n,:m,:i,'1980-05-06','东方公司',"
                               "'100001','游泳','北京路1号','男')"),
                {{QStringLiteral(":n"), name}, {QStringLiteral(":m"), mobile}, {QStringLiteral(":i"), idNo}},
                QStringLiteral("CustID"));
        };
        zhang = member(QStringLiteral("张三"), QStringLiteral("13800000001"), QStringLiteral("110101"));
        // The second member reuses the first member's number so the sender's handling of a
        // repeated number can be checked.
        li = member(QStringLiteral("李四"), QStringLiteral("13800000001"), QStringLiteral("220202"));
        const qint64 wang = member(QStringLiteral("王五"), QString(), QStringLiteral("330303"));
        // The percent sign checks that typed wildcards are escaped in name searches. The dash
        // gives a number that plausibleMobile rejects.
        const qint64 zhao = member(QStringLiteral("赵%六"), QStringLiteral("138-0000"), QStringLiteral("440404"));
        const QString card = QStringLiteral("insert into CardInfo(CardID,CardType,CardCustID,CustomerID,CardState,"
                                            "CurrentScore,TotalExpenditure) values(:id,:t,:c,:i,:s,:p,:e)");
        // States 1, 2 and 3 are what the ByState queries match against their state words. Spent is
        // stored in fen, so 30000 is 300.00 and 5050 is 50.50.
        const auto addCard = [&](const char *id, qint64 type, qint64 cust, const char *idNo, int state, int points,
                                 int spentFen) {
            db.exec(card, {{QStringLiteral(":id"), QString::fromLatin1(id)},
                           {QStringLiteral(":t"), type},
                           {QStringLiteral(":c"), cust},
                           {QStringLiteral(":i"), QString::fromLatin1(idNo)},
                           {QStringLiteral(":s"), state},
                           {QStringLiteral(":p"), points},
                           {QStringLiteral(":e"), spentFen}});
        };
        addCard("8001", gold, zhang, "110101", 1, 120, 30000);
        addCard("8002", silver, li, "220202", 2, 20, 5050);
        addCard("8003", gold, wang, "330303", 1, 0, 0);
        addCard("8004", silver, zhao, "440404", 3, 0, 0);
    }
    AppContext &ctx() { return *app.ctx; }
    Database &db() { return app.db(); }

    QVector<Recipient> allMembers() {
        // An empty name under ByName matches every member, so this yields all four cards as
        // recipients, in the query's order.
        return smssend::recipientsOf(smssend::members(db(), {smssend::ByName, QString(), 0, QString()}).rows);
    }
    // Flattens each sendSMS row into one |-joined string, in insertion order. Whole records,
    // including batch number, state and operator, can then be compared with expected text.
    QStringList sentRows() {
        QStringList out;
        const RowSet r = db().query(QStringLiteral("select SendCustID,customid,custname,mobileNum,sendcontent,sialNum,"
                                                   "dxstate,userid,dxfs,dxczms,sendtime from sendSMS order by ID"));
        for (const auto &row : r.rows) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << v.toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

// Builds recipients as if typed by hand: custId -1, no identity number, and a name made of the
// fixed prefix plus the last digit of the number. For example, a number ending in 1 gets a name
// ending in 1, which the expected rows in gatewayRefusingSomeNumbers rely on.
QVector<Recipient> typed(const QStringList &numbers) {
    QVector<Recipient> out;
    for (const QString &n : numbers)
        out.push_back({n, QStringLiteral("客") + n.right(1), -1, QString()});
    return out;
}

// Reads the named column from every row, top to bottom, as text, so query results can be compared
// as one list.
QStringList column(const RowSet &r, const QString &name) {
    QStringList out;
    for (int i = 0; i < r.size(); ++i)
        out << r.value(i, name).toString();
    return out;
}
} // namespace

// Each slot is one QtTest case. A _data slot supplies rows, and the slot of the same name runs
// once per row, building a fresh App each time.
class TestSmsSend : public QObject {
    Q_OBJECT
private slots:
    // Each recipient costs 10 from the balance. Three recipients need 30, so 30 passes and 29 is
    // refused before any batch reaches the gateway.
    void balanceNeedsTenPerRecipient_data() {
        QTest::addColumn<int>("balance");
        QTest::addColumn<bool>("sends");
        QTest::newRow("exactly 10 x N") << 30 << true;
        QTest::newRow("one short") << 29 << false;
        QTest::newRow("plenty") << 100000 << true;
    }
    void balanceNeedsTenPerRecipient() {
        QFETCH(int, balance);
        QFETCH(bool, sends);
        App a;
        a.gateway.balance = balance;
        const auto r = smssend::send(
            a.ctx(), Window::Single,
            typed({QStringLiteral("13900000001"), QStringLiteral("13900000002"), QStringLiteral("13900000003")}),
            QStringLiteral("周末八折"), {});
        QCOMPARE(a.gateway.batches.size(), sends ? 1 : 0);
        QCOMPARE(r.refused, !sends);
        if (sends) {
            // The success message carries the number of recipients actually sent, here 3.
            QCOMPARE(r.outcome.message, QStringLiteral("发送短信完成!成功发送短信<3>条"));
            QCOMPARE(a.sentRows().size(), 3);
        } else {
            // A short balance refuses the whole send, so not even part of the list is recorded.
            QCOMPARE(r.outcome.message, QStringLiteral("短信账户余额不足，不能发送短信!"));
            QVERIFY(a.sentRows().isEmpty());
        }
    }

    void failedBalanceQueryStillSends() {
        App a;
        // A balance query result of -1 is reported as an information notice but does not stop the
        // send, even though a balance of 0 would otherwise be too low.
        a.gateway.balanceResult = -1;
        a.gateway.balance = 0;
        const auto r =
            smssend::send(a.ctx(), Window::Single, typed({QStringLiteral("13900000001")}), QStringLiteral("你好"), {});
        QCOMPARE(r.notices.size(), 1);
        QCOMPARE(r.notices[0].message, QStringLiteral("查询组件异常!"));
        QCOMPARE(r.notices[0].icon, Prompts::Icon::Information);
        QCOMPARE(a.gateway.batches.size(), 1);
        QCOMPARE(r.sentCount, 1);
        QCOMPARE(a.sentRows().size(), 1);
    }

    void batchGoesToTheGatewayAsTheClientExpects() {
        App a;
        const auto r = smssend::send(a.ctx(), Window::Single,
                                     typed({QStringLiteral("13900000001"), QStringLiteral("13900000002")}),
                                     QStringLiteral("店庆"), {true, QDate(2026, 12, 2), QTime(8, 30, 0)});
        QVERIFY(r.outcome.ok);
        QCOMPARE(a.gateway.batches.size(), 1);
        const auto &b = a.gateway.batches[0];
        QCOMPARE(b.handle, 7);
        // The batch carries the handle set in App, the scheduled time as one yyyy-MM-dd HH:mm:ss
        // string and an empty reserved field.
        QCOMPARE(b.kind, 101);
        QCOMPARE(b.sendTime, QStringLiteral("2026-12-02 08:30:00"));
        QCOMPARE(b.reserved, QString());
        // Numbers are joined with CR LF, with no separator after the last one.
        QCOMPARE(b.mobiles, QStringLiteral("13900000001\r\n13900000002"));
        QCOMPARE(b.text, QStringLiteral("店庆"));
        // The buffer size is twice the length of the joined numbers: 11 + 2 + 11 = 24 characters
        // gives 48.
        QCOMPARE(b.bufferSize, qsizetype(2 * b.mobiles.size()));
    }

    void sharedNumberListedOnceCountsForTheFirstMember() {
        App a;
        // With onceEach set, the test expects the shared number to be credited to the first member
        // who has it and to no one else.
        a.gateway.onceEach = true;
        // 张三 and 李四 share 13800000001; 王五 and 赵%六 have no usable number.
        const QVector<Recipient> members = a.allMembers();
        QCOMPARE(members.size(), 4);
        const auto r = smssend::send(a.ctx(), Window::Bulk, members, QStringLiteral("会员日"), {});
        // Only the two members with a plausible number go into the batch, and the shared number
        // appears once for each of them.
        QCOMPARE(a.gateway.batches[0].mobiles, QStringLiteral("13800000001\r\n13800000001"));
        // sent follows the order of the recipient list. The two members without a usable number
        // stay false, as does the second holder of the shared number.
        QCOMPARE(r.sent, (QVector<bool>{true, false, false, false}));
        QCOMPARE(r.outcome.message, QStringLiteral("部分短信发送失败!\n有2位会员的手机号码为空或不正确，未发送短信。"));
        // A partial bulk send puts focus on the query button, while a partial single send (see
        // gatewayRefusingSomeNumbers) focuses the send button.
        QCOMPARE(r.outcome.focus, QStringLiteral("btnQuery"));
        // Only the member credited with the send is recorded. The row holds the member id and
        // identity number, batch number 1, state 1, the operator and the current time as the test
        // sees it.
        QCOMPARE(a.sentRows(), QStringList{QStringLiteral("%1|110101|张三|13800000001|会员日|1|1|admin|0|0|"
                                                          "2026-12-01 10:00:00")
                                               .arg(a.zhang)});
    }

    void bulkAllSentAndNoneSent_data() {
        QTest::addColumn<bool>("refuseAll");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        // Both rows report the two skipped members. Only the opening words and the icon change
        // between all sent and none sent.
        QTest::newRow("all sent") << false << "发送短信完成!\n有2位会员的手机号码为空或不正确，未发送短信。"
                                  << int(Prompts::Icon::Information);
        QTest::newRow("none sent") << true << "短信发送失败!\n有2位会员的手机号码为空或不正确，未发送短信。"
                                   << int(Prompts::Icon::Error);
    }
    void bulkAllSentAndNoneSent() {
        QFETCH(bool, refuseAll);
        QFETCH(QString, message);
        QFETCH(int, icon);
        App a;
        if (refuseAll)
            a.gateway.refused.insert(QStringLiteral("13800000001"));
        // Only the two members with a usable number count against the balance.
        a.gateway.balance = 20;
        const auto r = smssend::send(a.ctx(), Window::Bulk, a.allMembers(), QStringLiteral("会员日"), {});
        // The gateway refusing every number is not a refusal of the send itself, so refused stays
        // false. The skipped count is still reported, and no row is written for refused numbers.
        QVERIFY(!r.refused);
        QCOMPARE(r.skipped, 2);
        QCOMPARE(r.outcome.message, message);
        QCOMPARE(int(r.outcome.icon), icon);
        QCOMPARE(a.sentRows().size(), refuseAll ? 0 : 2);
    }

    void noMemberWithAUsableNumberSendsNothing() {
        App a;
        // mid(2) keeps the last two members, neither of whom has a usable number. The send
        // therefore stops before asking the gateway for a balance.
        const QVector<Recipient> members = a.allMembers().mid(2);
        const auto r = smssend::send(a.ctx(), Window::Bulk, members, QStringLiteral("会员日"), {});
        QVERIFY(r.refused);
        QCOMPARE(r.skipped, 2);
        QCOMPARE(r.outcome.message, QStringLiteral("所选会员都没有可用的手机号码，没有发送短信!"));
        QCOMPARE(a.gateway.balanceQueries, 0);
        QVERIFY(a.gateway.batches.isEmpty());
    }

    // Only strings of 7 to 11 ASCII digits are plausible. Full-width digits, punctuation and the
    // empty string fail.
    void plausibleMobile_data() {
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<bool>("plausible");
        QTest::newRow("11 digits") << "13800000001" << true;
        QTest::newRow("7 digits") << "6543210" << true;
        QTest::newRow("6 digits") << "654321" << false;
        QTest::newRow("12 digits") << "138000000012" << false;
        QTest::newRow("dash") << "138-0000" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("full-width digits") << "１３８００００００１" << false;
    }
    void plausibleMobile() {
        QFETCH(QString, mobile);
        QFETCH(bool, plausible);
        QCOMPARE(smssend::plausibleMobile(mobile), plausible);
    }

    // The gateway's reply naming the numbers that went out may be split by line breaks or by
    // commas, and both forms must be read.
    void gatewayRefusingSomeNumbers_data() {
        QTest::addColumn<QString>("separator");
        QTest::newRow("lines") << "\r\n";
        QTest::newRow("commas") << ",";
    }
    void gatewayRefusingSomeNumbers() {
        QFETCH(QString, separator);
        App a;
        a.gateway.separator = separator;
        a.gateway.refused.insert(QStringLiteral("13900000002"));
        // The operator id is what fills userid in each recorded row.
        a.ctx().operatorId = QStringLiteral("admin");
        const auto r = smssend::send(
            a.ctx(), Window::Single,
            typed({QStringLiteral("13900000001"), QStringLiteral("13900000002"), QStringLiteral("13900000003")}),
            QStringLiteral("周末八折"), {true, QDate(2026, 12, 3), QTime(9, 0)});
        // Only the refused middle number stays false; the others are credited in list order.
        QCOMPARE(r.sent, (QVector<bool>{true, false, true}));
        QCOMPARE(r.outcome.message, QStringLiteral("部分短信发送完成!成功发送短信<2>条"));
        QCOMPARE(r.outcome.focus, QStringLiteral("btnSend"));
        QVERIFY(r.recordFailure.ok);
        // Typed recipients record SendCustID -1 and an empty identity number. sendtime is the
        // moment of sending even though the batch was scheduled for later. %1 is the last digit of
        // each number.
        const QString row = QStringLiteral("-1||客%1|1390000000%1|周末八折|1|1|admin|1|0|2026-12-01 10:00:00");
        QCOMPARE(a.sentRows(), (QStringList{row.arg(1), row.arg(3)}));
    }

    void gatewayRefusingEveryNumberRecordsNothing() {
        App a;
        a.gateway.refused = {QStringLiteral("13900000001")};
        const auto r =
            smssend::send(a.ctx(), Window::Single, typed({QStringLiteral("13900000001")}), QStringLiteral("你好"), {});
        // When no number goes out, the outcome is a plain failure with an error icon, and nothing
        // is recorded.
        QCOMPARE(r.outcome.message, QStringLiteral("短信发送失败!"));
        QCOMPARE(r.outcome.icon, Prompts::Icon::Error);
        QVERIFY(a.sentRows().isEmpty());
    }

    void rejectedBatchStops() {
        App a;
        // A send result of 3 from the gateway rejects the whole batch. The send counts as refused
        // and nothing is recorded.
        a.gateway.sendResult = 3;
        const auto r =
            smssend::send(a.ctx(), Window::Single, typed({QStringLiteral("13900000001")}), QStringLiteral("你好"), {});
        QVERIFY(r.refused);
        QCOMPARE(r.outcome.message, QStringLiteral("发送失败，请确认!"));
        QVERIFY(a.sentRows().isEmpty());
    }

    void aNumberInsideALongerOneIsNotTakenAsSent() {
        App a;
        // The gateway sends the longer number only; the shorter one is part of it, not itself.
        a.gateway.refused.insert(QStringLiteral("1380000"));
        const auto r =
            smssend::send(a.ctx(), Window::Single, typed({QStringLiteral("13800001234"), QStringLiteral("1380000")}),
                          QStringLiteral("你好"), {});
        // Numbers are matched against whole entries of the gateway's reply. The shorter number
        // appearing at the start of the longer one therefore does not mark it as sent.
        QCOMPARE(r.sent, (QVector<bool>{true, false}));
    }

    void failingRecordIsReported() {
        App a;
        // refuseWrites makes inserts into sendSMS fail with the given text, and that text must
        // show up in the reported failure.
        a.app.refuseWrites(QStringLiteral("sendSMS"), QStringLiteral("insert"), QStringLiteral("disk full"));
        const auto r = smssend::send(a.ctx(), Window::Single,
                                     typed({QStringLiteral("13900000001"), QStringLiteral("13900000002")}),
                                     QStringLiteral("你好"), {});
        // The messages went out: the result says so, and the missing record is reported beside it.
        QCOMPARE(r.sentCount, 2);
        // The outcome still reports success for both messages, because the recording failure is
        // kept apart in recordFailure.
        QCOMPARE(r.outcome.message, QStringLiteral("发送短信完成!成功发送短信<2>条"));
        QVERIFY(!r.recordFailure.ok);
        QCOMPARE(r.recordFailure.icon, Prompts::Icon::Error);
        QVERIFY2(r.recordFailure.message.startsWith(
                     QStringLiteral("短信已经发出2条，但发送记录保存失败，已发送短信查询中将查不到这些短信!")),
                 qPrintable(r.recordFailure.message));
        QVERIFY(r.recordFailure.message.contains(QStringLiteral("disk full")));
        QVERIFY(a.sentRows().isEmpty());
        // The failure is also written to the error log file, under the text checked here.
        QFile log(errorlog::path());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(QStringLiteral("记录已发送短信")));
    }

    void recordFailureRollsBackTheWholeSend() {
        App a;
        // The second row of the send is refused: the first is not left behind on its own.
        a.app.refuseWrites(QStringLiteral("sendSMS"), QStringLiteral("insert"), QStringLiteral("second row"));
        // PostgreSQL's drop trigger needs the table name, while the SQLite form takes the trigger
        // name alone.
        a.db().exec(QStringLiteral("drop trigger refuse_sendSMS_insert") +
                    (a.db().engine() == Database::Engine::PostgreSQL ? QStringLiteral(" on sendSMS") : QString()));
        // The replacement trigger refuses only the row for the second number, so the first insert
        // succeeds before the second fails.
        if (a.db().engine() == Database::Engine::PostgreSQL) {
            a.db().execScript(QStringLiteral("create trigger refuse_two before insert on sendSMS for each row when "
                                             "(new.mobileNum = '13900000002') execute function "
                                             "refuse_sendSMS_insert();"));
        } else {
            a.db().execScript(QStringLiteral("create trigger refuse_two before insert on sendSMS when "
                                             "new.mobileNum = '13900000002' begin select raise(abort,'second row'); "
                                             "end"));
        }
        const auto r = smssend::send(a.ctx(), Window::Single,
                                     typed({QStringLiteral("13900000001"), QStringLiteral("13900000002")}),
                                     QStringLiteral("你好"), {});
        QVERIFY(!r.recordFailure.ok);
        // The first row is gone too and no transaction is left open, so all records of one send
        // are written together or not at all.
        QVERIFY(a.sentRows().isEmpty());
        QVERIFY(!a.db().inTransaction());
    }

    void batchNumbersFollowTheHighest() {
        App a;
        // An existing row with batch number 41 means the next send must use 42 for both its rows
        // and the send after it 43. Each send takes one more than the highest stored number,
        // shared by all its rows.
        a.db().exec(QStringLiteral("insert into sendSMS(sialNum,mobileNum) values(41,'1')"));
        smssend::send(a.ctx(), Window::Single, typed({QStringLiteral("13900000001"), QStringLiteral("13900000002")}),
                      QStringLiteral("一"), {});
        smssend::send(a.ctx(), Window::Single, typed({QStringLiteral("13900000003")}), QStringLiteral("二"), {});
        const RowSet r = a.db().query(QStringLiteral("select sialNum from sendSMS order by ID"));
        QCOMPARE(column(r, QStringLiteral("sialNum")),
                 (QStringList{QStringLiteral("41"), QStringLiteral("42"), QStringLiteral("42"), QStringLiteral("43")}));
    }

    // Each row names the first refusal expected, with accountNeeded set only for the
    // missing-account refusal. The bulk window checks recipients, then text, then account, then
    // network. The single window checks the account first, then numbers, then text, and never asks
    // about the network.
    void checksComeInTheWindowsOrder_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("network");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("accountNeeded");
        const int bulk = int(Window::Bulk), single = int(Window::Single);
        QTest::newRow("bulk: no rows before no account")
            << bulk << true << "x" << false << false << "请先查询要发送短信的客户!"
            << "btnQuery" << false;
        QTest::newRow("bulk: no text before no account") << bulk << false << "" << false << false << "请输入短信内容!"
                                                         << "memoDXNR" << false;
        QTest::newRow("bulk: no account") << bulk << false << "x" << false << false << "请先注册短信账户!"
                                          << "" << true;
        QTest::newRow("bulk: no network") << bulk << false << "x" << true << false << "现在还没有联机在线!"
                                          << "" << false;
        QTest::newRow("single: no account first") << single << true << "" << false << true << "请先注册短信账户!"
                                                  << "" << true;
        QTest::newRow("single: no numbers") << single << true << "" << true << true << "请先输入要发送短信的手机号码!"
                                            << "edtsj" << false;
        QTest::newRow("single: no text") << single << false << "" << true << true << "请输入短信内容!"
                                         << "memoRL" << false;
        QTest::newRow("single: network is not asked") << single << false << "x" << true << false << ""
                                                      << "" << false;
    }
    void checksComeInTheWindowsOrder() {
        QFETCH(int, window);
        QFETCH(bool, empty);
        QFETCH(QString, text);
        QFETCH(bool, loggedIn);
        QFETCH(bool, network);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(bool, accountNeeded);
        App a;
        a.ctx().sms.loggedIn = loggedIn;
        a.ctx().networkPresent = [network] { return network; };
        const QVector<Recipient> list = empty ? QVector<Recipient>{} : typed({QStringLiteral("13900000001")});
        // The int column is cast back to Window because QTest data rows hold it as a plain int.
        const auto r = smssend::send(a.ctx(), Window(window), list, text, {});
        // An empty message marks the row where every check passes and the batch goes out.
        if (message.isEmpty()) {
            QVERIFY(!r.refused);
            QCOMPARE(a.gateway.batches.size(), 1);
            return;
        }
        QVERIFY(r.refused);
        QCOMPARE(r.outcome.message, message);
        QCOMPARE(r.outcome.focus, focus);
        QCOMPARE(r.accountNeeded, accountNeeded);
        // A refusal must stop before the gateway is used at all, not even for a balance query.
        QCOMPARE(a.gateway.balanceQueries, 0);
        QVERIFY(a.gateway.batches.isEmpty());
    }

    void memberQuery_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("value2");
        QTest::addColumn<QStringList>("cards");
        using L = QStringList;
        // Card numbers must match whole: 800 finds none of the four cards.
        QTest::newRow("card number is whole") << int(smssend::ByCardId) << "800" << 0 << "" << L{};
        QTest::newRow("card number") << int(smssend::ByCardId) << "8002" << 0 << "" << L{"8002"};
        QTest::newRow("empty card number lists nobody") << int(smssend::ByCardId) << "" << 0 << "" << L{};
        QTest::newRow("name prefix") << int(smssend::ByName) << "张" << 0 << "" << L{"8001"};
        // A typed % is taken literally, so it finds only the name containing one, and a lone %
        // finds no one.
        QTest::newRow("name with a typed %") << int(smssend::ByName) << "赵%" << 0 << "" << L{"8004"};
        QTest::newRow("% matches itself") << int(smssend::ByName) << "%" << 0 << "" << L{};
        // The quote and the rest are searched for as text, so nothing matches and the condition is
        // not widened.
        QTest::newRow("quote is only text") << int(smssend::ByName) << "张' or '1'='1" << 0 << "" << L{};
        // Mobile is a prefix match here, listing both holders of the shared number.
        QTest::newRow("mobile prefix") << int(smssend::ByMobile) << "1380000000" << 0 << "" << L{"8001", "8002"};
        QTest::newRow("mobile _ matches itself") << int(smssend::ByMobile) << "138_" << 0 << "" << L{};
        // Identity numbers match from the start: 22 finds only 220202.
        QTest::newRow("identity number") << int(smssend::ByIdNumber) << "22" << 0 << "" << L{"8002"};
        QTest::newRow("birthday") << int(smssend::ByBirthday) << "1980-05" << 0 << ""
                                  << L{"8001", "8002", "8003", "8004"};
        QTest::newRow("company") << int(smssend::ByCompany) << "东方" << 0 << "" << L{"8001", "8002", "8003", "8004"};
        // No member's postal code matches 2, so nobody is listed.
        QTest::newRow("postal code") << int(smssend::ByPostalCode) << "2" << 0 << "" << L{};
        QTest::newRow("hobby") << int(smssend::ByHobby) << "游" << 0 << "" << L{"8001", "8002", "8003", "8004"};
        QTest::newRow("card type") << int(smssend::ByType) << "银" << 0 << "" << L{"8002", "8004"};
        // The state words map to card states, with the lost-card word giving state 2 and the
        // returned-card word state 3. Any other word matches no card.
        QTest::newRow("state 挂失") << int(smssend::ByState) << "已挂失" << 0 << "" << L{"8002"};
        QTest::newRow("state 退卡") << int(smssend::ByState) << "退卡" << 0 << "" << L{"8004"};
        QTest::newRow("state other words") << int(smssend::ByState) << "随便" << 0 << "" << L{};
        // op picks the comparison, and the row names pair 0 with >, 3 with >=, 2 with = and 5 with
        // <>. With points of 120 and 20 against 20, > gives one card and >= gives two.
        QTest::newRow("points > 20") << int(smssend::ByScore) << "" << 0 << "20" << L{"8001"};
        QTest::newRow("points >= 20") << int(smssend::ByScore) << "" << 3 << "20" << L{"8001", "8002"};
        // Spent is typed in yuan and compared with the stored fen: 50.5 matches 5050. <> 0 leaves
        // out the two cards with nothing spent.
        QTest::newRow("spent = 50.5") << int(smssend::ByExpenditure) << "" << 2 << "50.5" << L{"8002"};
        QTest::newRow("spent <> 0") << int(smssend::ByExpenditure) << "" << 5 << "0" << L{"8001", "8002"};
    }
    void memberQuery() {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(int, op);
        QFETCH(QString, value2);
        QFETCH(QStringList, cards);
        App a;
        const auto r = smssend::members(a.db(), {field, value, op, value2});
        QVERIFY(r.outcome.ok);
        QCOMPARE(column(r.rows, QStringLiteral("CardID")), cards);
    }

    // Points must be whole numbers and spent may have at most two decimals. An empty amount is
    // refused as well, and no rows come back.
    void memberQueryRefusesANumberOfTheWrongKind_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value2");
        QTest::newRow("points with decimals") << int(smssend::ByScore) << "1.5";
        QTest::newRow("points words") << int(smssend::ByScore) << "abc";
        QTest::newRow("spent three decimals") << int(smssend::ByExpenditure) << "1.005";
        QTest::newRow("spent empty") << int(smssend::ByExpenditure) << "";
    }
    void memberQueryRefusesANumberOfTheWrongKind() {
        QFETCH(int, field);
        QFETCH(QString, value2);
        App a;
        const auto r = smssend::members(a.db(), {field, QString(), 0, value2});
        QVERIFY(!r.outcome.ok);
        QCOMPARE(r.outcome.message, QStringLiteral("输入格式不正确!"));
        QCOMPARE(r.outcome.icon, Prompts::Icon::Error);
        QVERIFY(r.rows.isEmpty());
    }

    void recipientsCarryTheMember() {
        App a;
        // recipientsOf takes the mobile, name, customer id and identity number from each member
        // row.
        const auto list =
            smssend::recipientsOf(smssend::members(a.db(), {smssend::ByCardId, QStringLiteral("8002"), 0, {}}).rows);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].mobile, QStringLiteral("13800000001"));
        QCOMPARE(list[0].name, QStringLiteral("李四"));
        QCOMPARE(list[0].custId, a.li);
        QCOMPARE(list[0].idNumber, QStringLiteral("220202"));
    }

    // Blanks around the number are trimmed and anything over 11 characters is refused. The typed
    // number is not held to plausibleMobile here, so a three-digit 110 passes.
    void typedNumber_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QString>("number");
        QTest::newRow("11 characters") << "13800000001"
                                       << ""
                                       << "13800000001";
        QTest::newRow("12 characters") << "138000000012"
                                       << "手机号长度不能超过11位!"
                                       << "";
        QTest::newRow("blanks around") << "  13800000001 "
                                       << ""
                                       << "13800000001";
        QTest::newRow("short") << "110"
                               << ""
                               << "110";
        QTest::newRow("empty") << ""
                               << "请输入要发送短信的手机号码!"
                               << "";
        QTest::newRow("blanks only") << "   "
                                     << "请输入要发送短信的手机号码!"
                                     << "";
    }
    void typedNumber() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, number);
        // When accepted, checkTypedNumber returns the trimmed number in value. When refused, it
        // puts focus on the number field.
        const Outcome o = smssend::checkTypedNumber(typed);
        QCOMPARE(o.ok, message.isEmpty());
        QCOMPARE(o.message, message);
        if (o.ok)
            QCOMPARE(o.value, number);
        else
            QCOMPARE(o.focus, QStringLiteral("edtsj"));
    }

    void importReadsNumbersAndNamesFromTheSecondRow() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("numbers.xlsx"));
        // The first row holds column titles and is skipped; each later row is read as number, then
        // name.
        QVERIFY(xlsx::writeSheet(path, {QStringLiteral("手机"), QStringLiteral("姓名")},
                                 {{QStringLiteral("13900000001"), QStringLiteral("甲")},
                                  {QString(), QStringLiteral("空号")},
                                  {13900000002.0, QString()},
                                  {QStringLiteral(" 13900000001 "), QStringLiteral("重复")},
                                  {QStringLiteral("13700000000"), QStringLiteral("已有")}}));
        QVector<Recipient> list{{QStringLiteral("13700000000"), QStringLiteral("原有"), -1, QString()}};
        int added = -1;
        const Outcome o = smssend::importNumbers(path, list, &added);
        QVERIFY(o.ok);
        // Two rows are added; the empty number, the repeat and the existing number are skipped.
        // New entries go after the existing one, with custId -1 and an empty name where the cell
        // was empty.
        QCOMPARE(added, 2);
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[1].mobile, QStringLiteral("13900000001"));
        QCOMPARE(list[1].name, QStringLiteral("甲"));
        QCOMPARE(list[2].mobile, QStringLiteral("13900000002"));
        QCOMPARE(list[2].name, QString());
        QCOMPARE(list[2].custId, -1);
    }

    void importOfAnUnreadableFileIsRefused() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("numbers.xls"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a workbook");
        f.close();
        QVector<Recipient> list;
        // A file that cannot be read as a workbook gives an error outcome and leaves the list
        // untouched.
        const Outcome o = smssend::importNumbers(path, list);
        QVERIFY(!o.ok);
        QCOMPARE(o.icon, Prompts::Icon::Error);
        QVERIFY(!o.message.isEmpty());
        QVERIFY(list.isEmpty());
    }

    void sentQueryDateBounds_data() {
        QTest::addColumn<QString>("sentAt");
        QTest::addColumn<bool>("listed");
        // The query runs from 2026-11-20 to 2026-11-25.
        QTest::newRow("before the first day") << "2026-11-19 23:59:59" << false;
        QTest::newRow("first day at midnight") << "2026-11-20 00:00:00" << true;
        QTest::newRow("within") << "2026-11-22 15:00:00" << true;
        QTest::newRow("second day at midnight") << "2026-11-25 00:00:00" << true;
        QTest::newRow("second day after midnight") << "2026-11-25 00:00:01" << false;
        QTest::newRow("second day at noon") << "2026-11-25 12:00:00" << false;
    }
    void sentQueryDateBounds() {
        QFETCH(QString, sentAt);
        QFETCH(bool, listed);
        App a;
        a.db().exec(QStringLiteral("insert into sendSMS(SendCustID,custname,mobileNum,sendcontent,sendtime) "
                                   "values(-1,'客','13900000001','你好',:t)"),
                    {{QStringLiteral(":t"), sentAt}});
        smssend::SentFilter f;
        f.byTime = true;
        f.from = QDate(2026, 11, 20);
        f.to = QDate(2026, 11, 25);
        QCOMPARE(smssend::sentMessages(a.db(), f).size(), listed ? 1 : 0);
        // With byTime off, the same row is listed whatever its time.
        f.byTime = false;
        QCOMPARE(smssend::sentMessages(a.db(), f).size(), 1);
    }

    void sentQueryFilters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("names");
        using L = QStringList;
        // With no filter, rows come back in the order they were inserted, which here is also their
        // send order.
        QTest::newRow("everything") << ""
                                    << ""
                                    << "" << L{"张三", "临时客", "张%"};
        QTest::newRow("mobile prefix") << ""
                                       << "1390"
                                       << "" << L{"临时客"};
        QTest::newRow("name prefix") << "张"
                                     << ""
                                     << "" << L{"张三", "张%"};
        QTest::newRow("typed % is literal") << "张%"
                                            << ""
                                            << "" << L{"张%"};
        // The address comes from the member joined to each record. Records with SendCustID -1 have
        // no member and drop out.
        QTest::newRow("address leaves out typed numbers") << ""
                                                          << ""
                                                          << "北京" << L{"张三"};
    }
    void sentQueryFilters() {
        QFETCH(QString, name);
        QFETCH(QString, mobile);
        QFETCH(QString, address);
        QFETCH(QStringList, names);
        App a;
        const QString ins = QStringLiteral("insert into sendSMS(SendCustID,custname,mobileNum,sendcontent,sendtime) "
                                           "values(:c,:n,:m,'你好',:t)");
        a.db().exec(ins, {{QStringLiteral(":c"), a.zhang},
                          {QStringLiteral(":n"), QStringLiteral("张三")},
                          {QStringLiteral(":m"), QStringLiteral("13800000001")},
                          {QStringLiteral(":t"), QStringLiteral("2026-11-01 08:00:00")}});
        a.db().exec(ins, {{QStringLiteral(":c"), -1},
                          {QStringLiteral(":n"), QStringLiteral("临时客")},
                          {QStringLiteral(":m"), QStringLiteral("13900000001")},
                          {QStringLiteral(":t"), QStringLiteral("2026-11-02 08:00:00")}});
        a.db().exec(ins, {{QStringLiteral(":c"), -1},
                          {QStringLiteral(":n"), QStringLiteral("张%")},
                          {QStringLiteral(":m"), QStringLiteral("13700000001")},
                          {QStringLiteral(":t"), QStringLiteral("2026-11-03 08:00:00")}});
        smssend::SentFilter f;
        f.name = name;
        f.mobile = mobile;
        f.address = address;
        const RowSet r = smssend::sentMessages(a.db(), f);
        QCOMPARE(column(r, QStringLiteral("custname")), names);
        // Sex and Addr are member fields that the sent-message query carries alongside each
        // record.
        if (names.first() == QStringLiteral("张三")) {
            QCOMPARE(r.value(0, QStringLiteral("Sex")).toString(), QStringLiteral("男"));
            QCOMPARE(r.value(0, QStringLiteral("Addr")).toString(), QStringLiteral("北京路1号"));
        }
    }

    void templatesAddChangeRemove() {
        App a;
        Database &db = a.db();
        // The title is trimmed before it is stored, as the list below shows.
        QCOMPARE(smstemplates::add(db, QStringLiteral("  生日祝福 "), QStringLiteral("祝您生日快乐")).message,
                 QStringLiteral("增加短信完成!"));
        QCOMPARE(smstemplates::add(db, QStringLiteral("节日"), QStringLiteral("节日快乐")).message,
                 QStringLiteral("增加短信完成!"));
        RowSet r = smstemplates::list(db);
        QCOMPARE(column(r, QStringLiteral("dxfl")), (QStringList{QStringLiteral("生日祝福"), QStringLiteral("节日")}));
        const qint64 first = r.value(0, QStringLiteral("ID")).toLongLong();
        const qint64 second = r.value(1, QStringLiteral("ID")).toLongLong();

        QCOMPARE(smstemplates::change(db, first, QStringLiteral("生日"), QStringLiteral("生日快乐!")).message,
                 QStringLiteral("修改短信完成!"));
        r = smstemplates::list(db);
        QCOMPARE(column(r, QStringLiteral("dxfl")), (QStringList{QStringLiteral("生日"), QStringLiteral("节日")}));
        QCOMPARE(column(r, QStringLiteral("dxrl")),
                 (QStringList{QStringLiteral("生日快乐!"), QStringLiteral("节日快乐")}));

        QStringList asked;
        // Builds a confirmation callback that records each question it is asked and gives a fixed
        // answer.
        const auto answer = [&asked](bool yes) {
            return [&asked, yes](const QString &q) {
                asked << q;
                return yes;
            };
        };
        // A declined confirmation removes nothing and returns not ok.
        QVERIFY(!smstemplates::remove(db, second, answer(false)).ok);
        QCOMPARE(smstemplates::list(db).size(), 2);
        QVERIFY(smstemplates::remove(db, second, answer(true)).ok);
        // remove asks once per call, including the call that was declined.
        QCOMPARE(asked, (QStringList{QStringLiteral("确认要删除选择的短信内容吗?"),
                                     QStringLiteral("确认要删除选择的短信内容吗?")}));
        QCOMPARE(column(smstemplates::list(db), QStringLiteral("dxfl")), QStringList{QStringLiteral("生日")});

        // Changing a template another workstation removed writes nothing and says so.
        const Outcome gone = smstemplates::change(db, second, QStringLiteral("x"), QStringLiteral("y"));
        // change finds no row to update, reports it, and adds no row in its place.
        QVERIFY(!gone.ok);
        QCOMPARE(gone.message, QStringLiteral("该短信已被删除，修改未保存!"));
        QCOMPARE(smstemplates::list(db).size(), 1);
    }

    void templateChecks_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // A blank title counts as missing, and the title is checked before the text.
        QTest::newRow("no title") << ""
                                  << "x"
                                  << "请输入短信标题!"
                                  << "edtdxfl";
        QTest::newRow("blank title") << "  "
                                     << "x"
                                     << "请输入短信标题!"
                                     << "edtdxfl";
        QTest::newRow("no text") << "t"
                                 << ""
                                 << "请输入短信内容!"
                                 << "memodxrl";
        QTest::newRow("title checked first") << ""
                                             << ""
                                             << "请输入短信标题!"
                                             << "edtdxfl";
    }
    void templateChecks() {
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        App a;
        for (const Outcome &o :
             {smstemplates::add(a.db(), title, text), smstemplates::change(a.db(), 1, title, text)}) {
            QVERIFY(!o.ok);
            QCOMPARE(o.message, message);
            QCOMPARE(o.focus, focus);
        }
        // Neither refused call may leave a template behind.
        QVERIFY(smstemplates::list(a.db()).isEmpty());
    }

    void pickerFilterMatchesAnywhereInTheTitle_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("titles");
        using L = QStringList;
        // find matches the typed text anywhere in the title and ignores letter case. % and _ are
        // taken literally and quotes stay plain text. Empty text lists all titles in insertion
        // order.
        QTest::newRow("empty lists all") << "" << L{"会员生日", "Spring Sale", "满100%返"};
        QTest::newRow("middle of the title") << "生" << L{"会员生日"};
        QTest::newRow("end of the title") << "日" << L{"会员生日"};
        QTest::newRow("letter case ignored") << "sale" << L{"Spring Sale"};
        QTest::newRow("% is literal") << "%" << L{"满100%返"};
        QTest::newRow("_ is literal") << "_" << L{};
        QTest::newRow("quote is only text") << "' or 1=1 --" << L{};
    }
    void pickerFilterMatchesAnywhereInTheTitle() {
        QFETCH(QString, typed);
        QFETCH(QStringList, titles);
        App a;
        for (const char *t : {"会员生日", "Spring Sale", "满100%返"})
            QVERIFY(smstemplates::add(a.db(), QString::fromUtf8(t), QStringLiteral("内容")).ok);
        QCOMPARE(column(smstemplates::find(a.db(), typed), QStringLiteral("dxfl")), titles);
    }
};

// Runs the slots under a QCoreApplication, so the tests need no GUI.
QTEST_GUILESS_MAIN(TestSmsSend)
#include "tst_smssend.moc"
