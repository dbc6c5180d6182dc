/*
 * Qt Test cases for paying a credited account and for listing and printing credit accounts. The
 * helpers charge the fixture's three bills to one account and reopen that account as a checkout
 * group. Each slot builds its own TestApp, so slots share no state. The payment tests check that
 * the amount due follows the current line sums, which rows get stamped, which staff are released
 * and how the card balance moves. They also check that a repeated, concurrent or failing payment
 * leaves the database snapshot as it was. The query test seeds account rows directly, and the
 * receipt test builds a result by hand with no database.
 */
#include "settledfixture.h"

#include "frontdesk/credit.h"

#include <QTest>

using namespace fixture;

namespace {

// The three bills charged to 李四's account (109.00); returns the account's id.
qint64 charged(TestApp &app, const Three &t) {
    // The group is looked up from card A01, and the credit call charges it to 李四 with 月底结 as its
    // text; yes is passed as the confirmation.
    const auto g = groupOf(app, QStringLiteral("A01"));
    const checkout::CreditInput in{QStringLiteral("李四"), QStringLiteral("月底结"), false, {}};
    // qFatal aborts the whole test binary, because a helper that returns a value cannot use
    // QCOMPARE to fail a slot.
    if (!checkout::credit(*app.ctx, g, in, yes).ok)
        qFatal("credit failed");
    // The account row is found through its main bill number, so the returned id is the KHGZXX row
    // that holds the charge of the whole group.
    return app.db()
        .scalar(QStringLiteral("select ID from KHGZXX where KHXFSN=:b"), {{QStringLiteral(":b"), t.main}})
        .toLongLong();
}

// Opens the credited account by id as the checkout group that pay takes. A refusal aborts the run
// and prints the message, so slots can assume a usable group.
checkout::Group accountGroup(TestApp &app, qint64 id) {
    const auto o = checkout::openAccount(app.db(), id);
    if (!o.outcome.ok)
        qFatal("account open failed: %s", qPrintable(o.outcome.message));
    return o.group;
}

// Writes a KHGZXX row straight into the table with a fixed amount of 1000 and KHLX 0. The query
// test can then control bill number, customer, operator, card, time and the paid flag (KHFKBZ)
// without running a credit.
void addAccount(Database &db, const char *bill, const char *customer, const char *op, const char *card, const char *at,
                int paid) {
    db.exec(QStringLiteral("insert into KHGZXX(KHXFSN,GZKH,GZJE,GZSM,KHFKBZ,GZSJ,CZYID,KHLX,CustKH) "
                           "values(:b,:c,1000,'',:p,:t,:o,0,:k)"),
            {{QStringLiteral(":b"), QString::fromUtf8(bill)},
             {QStringLiteral(":c"), QString::fromUtf8(customer)},
             {QStringLiteral(":p"), paid},
             {QStringLiteral(":t"), QString::fromUtf8(at)},
             {QStringLiteral(":o"), QString::fromUtf8(op)},
             {QStringLiteral(":k"), QString::fromUtf8(card)}});
}

} // namespace

// Each slot charges or seeds accounts on a fresh TestApp, then checks the rows, balances and logs
// that paying, querying or printing leaves behind.
class TestCredit : public QObject {
    Q_OBJECT
private slots:
    // Lines changed after charging: the payment is the current sum of the lines, the account's paid
    // amount the charged amount at the rate the payment came to.
    void paidOnceForTheCurrentLines_data() {
        // withCard selects a member card payment, payable is the expected amount to pay, rate the
        // discount percentage stamped as XFZL, and paidAmount the expected SJFKJE on the account.
        QTest::addColumn<bool>("withCard");
        QTest::addColumn<QString>("payable");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("paidAmount");
        // 109 charged; 搓背 later 20.00 instead of 30.00: 99 due.
        QTest::newRow("cash") << false << "99.00" << 100.0 << "109.00";
        // With the card, 99.00 at 90 % gives 89.10 to pay, and the account records 109.00 × 0.9 =
        // 98.10.
        QTest::newRow("card at 90 %") << true << "89.10" << 90.0 << "98.10";
    }
    void paidOnceForTheCurrentLines() {
        QFETCH(bool, withCard);
        QFETCH(QString, payable);
        QFETCH(double, rate);
        QFETCH(QString, paidAmount);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Three t = threeBills(app);
        // The member card holds 500.00, which is 50000 fen in CardInfo.Balance, as checked further
        // down.
        addMemberCard(app, yuan("500"));
        Database &db = app.db();
        const qint64 id = charged(app, t);
        // After charging, staff 07 counts no busy service, and the two on 08 belong to the fixture
        // and must survive the payment.
        QCOMPARE(busy(db, "07"), 0);
        QCOMPARE(busy(db, "08"), 2); // the fixture's own
        // RealPay is in fen: the second bill's line drops from 30.00 to 20.00, so the group's due
        // falls from 109 to 99.
        db.exec(QStringLiteral("update ConsumeDetail set RealPay=2000 where KHConsumeSN=:b"),
                {{QStringLiteral(":b"), t.second}});
        // A line left unplaced in a credited bill (by a crash, before unplaced lines were refused)
        // was never sold: neither due nor in the totals.
        db.exec(QStringLiteral("insert into ConsumeDetail(KHConsumeSN,ConItemName,Price,Num,Cost,Rebate,RealPay,XDFlg) "
                               "values(:b,'茶点',1500,1,1500,100,1500,0)"),
                {{QStringLiteral(":b"), t.third}});
        // Meanwhile 07 serves another guest: paying the account must not release him again.
        db.exec(QStringLiteral("update fwyxx set gzcs=1 where fwbh='07'"));
        // The payment stamps FKSJ and JZSJ from this clock, which is why both are compared with
        // 2026-12-20 15:30:00 below.
        app.clock.set(QDateTime(QDate(2026, 12, 20), QTime(15, 30, 0)));

        // The due is the sum of the placed lines (68.00 + 20.00 + 11.00 = 99.00); the unplaced 茶点
        // line (15.00) is not counted.
        QCOMPARE(credit::amountDue(db, t.main), yuan("99"));
        const auto g = accountGroup(app, id);
        QCOMPARE(g.mainBill, t.main);
        QCOMPARE(g.bills, QStringList({t.main, t.second, t.third}));
        QCOMPARE(g.consumption, yuan("99"));
        // charged keeps the amount from the time of charging, while consumption follows the
        // changed lines.
        QCOMPARE(g.charged, yuan("109"));
        // lines returns four rows for the group's three bills.
        QCOMPARE(checkout::lines(db, g).size(), 4);

        // payAll builds a payment of the whole group, by member card when withCard is set and
        // otherwise in cash.
        const auto s = checkout::pay(*app.ctx, g, payAll(app, g, withCard), yes);
        QVERIFY2(s.outcome.ok, qPrintable(s.outcome.message));
        QCOMPARE(s.result.payable, *Money::parse(payable));

        const RowSet acc = db.query(QStringLiteral("select KHFKBZ,XFZL,SJFKJE,FKSJ from KHGZXX where ID=:id"),
                                    {{QStringLiteral(":id"), id}});
        // KHFKBZ 1 marks the account paid, and the later attempts to pay or open it are refused on
        // that flag.
        QCOMPARE(acc.value(0, QStringLiteral("KHFKBZ")).toInt(), 1);
        QCOMPARE(acc.value(0, QStringLiteral("XFZL")).toDouble(), rate);
        QCOMPARE(acc.money(0, QStringLiteral("SJFKJE")), *Money::parse(paidAmount));
        QCOMPARE(acc.value(0, QStringLiteral("FKSJ")).toString(), QStringLiteral("2026-12-20 15:30:00"));

        // The credited bill 1, the two settled with it 9, each with its current totals.
        const RowSet bills = db.query(QStringLiteral("select KHConsumeSN,JZBZ,FeeTotal,RealFeeTotal,XFZL,JZSJ,SJXFCJE "
                                                     "from ConsumeMaster order by KHConsumeSN"));
        // Rows come back in bill-number order, which matches t.main, t.second and t.third, so
        // index i lines up with the expected lists.
        QCOMPARE(bills.size(), 3);
        const QList<int> flags{1, 9, 9};
        // Per-bill RealFeeTotal is rewritten from the current placed lines in fen: 68.00, 20.00
        // and 11.00, again without the unplaced 茶点.
        const QList<qint64> real{6800, 2000, 1100};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(bills.value(i, QStringLiteral("KHConsumeSN")).toString(),
                     (QStringList{t.main, t.second, t.third}).at(i));
            // The credited main bill gets flag 1 and the bills settled with it flag 9.
            QCOMPARE(bills.value(i, QStringLiteral("JZBZ")).toInt(), flags.at(i));
            QCOMPARE(bills.money(i, QStringLiteral("RealFeeTotal")).fen(), real.at(i));
            QCOMPARE(bills.value(i, QStringLiteral("XFZL")).toDouble(), rate);
            QCOMPARE(bills.value(i, QStringLiteral("JZSJ")).toString(), QStringLiteral("2026-12-20 15:30:00"));
        }
        // FeeTotal of the changed bill stays at the 30.00 it was entered with, because only
        // RealPay was edited.
        QCOMPARE(bills.money(1, QStringLiteral("FeeTotal")), yuan("30")); // Cost stays as it was entered
        // The payable after discount is written to the main bill only.
        QCOMPARE(bills.money(0, QStringLiteral("SJXFCJE")), *Money::parse(payable));
        // 07 stays at 1, the service set up before paying, so settling the account does not
        // release a staff member who is serving someone else.
        QCOMPARE(busy(db, "07"), 1);
        QCOMPARE(busy(db, "08"), 2);
        // Exactly one successful OpLog row with PurviewID 1003 is written for the payment.
        QCOMPARE(fixture::intOf(db, "select count(*) from OpLog where PurviewID=1003 and Result='成功'"), 1);
        // Only the card payment moves the balance: 50000 − 8910 fen when 89.10 is paid by card.
        QCOMPARE(fixture::intOf(db, "select Balance from CardInfo where CardID='8001'"),
                 withCard ? 50000 - 8910 : 50000);

        // A second payment, from this workstation's stale window or a fresh one, changes nothing.
        const QString before = snapshot(db);
        // Both a fresh open and a pay from the stale group are refused with the paid message, and
        // the unchanged snapshot shows that neither wrote anything.
        QCOMPARE(checkout::openAccount(db, id).outcome.message, QStringLiteral("该挂账已经付款!"));
        QCOMPARE(checkout::pay(*app.ctx, g, payAll(app, g, withCard), yes).outcome.message,
                 QStringLiteral("该挂账已经付款!"));
        QCOMPARE(snapshot(db), before);
        // An id with no account row gives the not-found message instead of the paid one.
        QCOMPARE(checkout::openAccount(db, id + 100).outcome.message, QStringLiteral("没有找到该挂账记录!"));
    }

    // Two windows hold the account open; the second payment finds it paid and writes nothing.
    void secondWindowFindsItPaid() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Three t = threeBills(app);
        const qint64 id = charged(app, t);
        const auto first = accountGroup(app, id);
        const auto second = accountGroup(app, id);
        QVERIFY(checkout::pay(*app.ctx, first, payAll(app, first, false), yes).outcome.ok);
        const QString before = snapshot(app.db());
        QCOMPARE(checkout::pay(*app.ctx, second, payAll(app, second, false), yes).outcome.message,
                 QStringLiteral("该挂账已经付款!"));
        QCOMPARE(snapshot(app.db()), before);
        // One cash movement row proves the second window booked no second payment.
        QCOMPARE(fixture::intOf(app.db(), "select count(*) from CardBill where OpType='消费' and CardID='现金消费'"),
                 1);
    }

    // The account's own row says paid (the bills still on credit): the stamp refuses, so the bills,
    // the card and the log stay as they were.
    void accountRowAlreadyPaid() {
        // The account row is flagged paid from a second connection after the group was loaded,
        // while its bills are still on credit.
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Three t = threeBills(app);
        addMemberCard(app, yuan("500"));
        const qint64 id = charged(app, t);
        const auto g = accountGroup(app, id);
        auto other = app.connectAgain();
        // The update has no WHERE clause, so it flags every KHGZXX row, this account's among them.
        other->exec(QStringLiteral("update KHGZXX set KHFKBZ=1"));
        const QString before = snapshot(app.db());
        // The count of successful log rows is kept so the refused payment can be shown to log no
        // success.
        const qint64 logs = fixture::intOf(app.db(), "select count(*) from OpLog where Result='成功'");
        QCOMPARE(checkout::pay(*app.ctx, g, payAll(app, g, true), yes).outcome.message,
                 QStringLiteral("该挂账已经付款!"));
        QCOMPARE(snapshot(app.db()), before);
        QCOMPARE(fixture::intOf(app.db(), "select count(*) from OpLog where Result='成功'"), logs);
    }

    // A failing write anywhere rolls the payment back: the account stays unpaid.
    void rollsBackTogether_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("operation");
        QTest::newRow("account stamp") << "KHGZXX"
                                       << "update";
        QTest::newRow("card movement") << "CardBill"
                                       << "insert";
        QTest::newRow("bill totals") << "ConsumeMaster"
                                     << "update";
    }
    void rollsBackTogether() {
        QFETCH(QString, table);
        QFETCH(QString, operation);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Three t = threeBills(app);
        addMemberCard(app, yuan("500"));
        const qint64 id = charged(app, t);
        const auto g = accountGroup(app, id);
        // Writes are refused only after charging and opening, so the setup itself still succeeds.
        app.refuseWrites(table, operation, QStringLiteral("disk on fire"));
        const QString before = snapshot(app.db());
        const auto s = checkout::pay(*app.ctx, g, payAll(app, g, true), yes);
        // Any of the three failures ends in the same message with paid false, and the snapshot
        // shows that earlier writes were rolled back.
        QCOMPARE(s.outcome.message, QStringLiteral("结账失败!"));
        QVERIFY(!s.result.paid);
        QCOMPARE(snapshot(app.db()), before);
        // The account can still be opened, so it is still unpaid.
        QVERIFY(checkout::openAccount(app.db(), id).outcome.ok);
    }

    // field is cast to credit::Field and paid to credit::Paid. In these rows paid 1 lists unpaid
    // accounts, 2 paid ones and 0 all of them with the unpaid first, each part in bill-number
    // order.
    void query_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("byDate");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("paid");
        QTest::addColumn<QStringList>("bills");
        const QDate none;
        QTest::newRow("unpaid, unpaid first")
            << 0 << "" << false << none << none << 1 << QStringList{"202612010001", "202612310001", "202701010001"};
        QTest::newRow("all: unpaid first")
            << 0 << "" << false << none << none << 0
            << QStringList{"202612010001", "202612310001", "202701010001", "202612150001"};
        QTest::newRow("paid") << 0 << "" << false << none << none << 2 << QStringList{"202612150001"};
        QTest::newRow("bill prefix") << 0 << "2026123" << false << none << none << 0 << QStringList{"202612310001"};
        // 王% matches 王%六 but not 王五, so the % in the value is matched as a plain character.
        QTest::newRow("customer, % literal") << 1 << "王%" << false << none << none << 0 << QStringList{"202701010001"};
        // A quote in the value matches o'neil instead of breaking the statement.
        QTest::newRow("customer quote") << 1 << "o'" << false << none << none << 0 << QStringList{"202612310001"};
        // CZ finds the operator cz01, so this match ignores case.
        QTest::newRow("operator") << 2 << "CZ" << false << none << none << 0 << QStringList{"202612150001"};
        QTest::newRow("card") << 3 << "80" << false << none << none << 0 << QStringList{"202612010001"};
        // From the 1st to the 31st: the last second of the 31st is in, the next day's first is not.
        QTest::newRow("month, last day in") << 0 << "" << true << QDate(2026, 12, 1) << QDate(2026, 12, 31) << 0
                                            << QStringList{"202612010001", "202612310001", "202612150001"};
        // 2027-01-01 00:00:00 falls on the one day asked for and is unpaid, so it is listed with
        // paid 1.
        QTest::newRow("one day") << 0 << "" << true << QDate(2027, 1, 1) << QDate(2027, 1, 1) << 1
                                 << QStringList{"202701010001"};
    }
    // Builds a Query from the row, runs it over the four seeded accounts and collects bill numbers
    // in returned order, so the comparison checks order as well as membership.
    void query() {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(bool, byDate);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, paid);
        QFETCH(QStringList, bills);
        TestApp app;
        Database &db = app.db();
        addAccount(db, "202612010001", "张三", "admin", "8001", "2026-12-01 00:00:00", 0);
        // 202612150001 is the only paid account and the only one whose operator is not admin.
        addAccount(db, "202612150001", "王五", "cz01", "", "2026-12-15 12:00:00", 1);
        // 23:59:59 on the 31st and midnight on 2027-01-01 sit on either side of the month's end
        // for the date rows.
        addAccount(db, "202612310001", "o'neil", "admin", "", "2026-12-31 23:59:59", 0);
        addAccount(db, "202701010001", "王%六", "admin", "", "2027-01-01 00:00:00", 0);
        credit::Query q;
        q.field = static_cast<credit::Field>(field);
        q.value = value;
        q.byDate = byDate;
        q.from = from;
        q.to = to;
        q.paid = static_cast<credit::Paid>(paid);
        const RowSet r = credit::accounts(db, q);
        QStringList got;
        for (int i = 0; i < r.size(); ++i)
            got << r.value(i, QStringLiteral("KHXFSN")).toString();
        QCOMPARE(got, bills);
    }

    // Builds a result of a mixed payment (50.00 card plus 50.00 cash out of 98.10 payable, 100.00
    // tendered, 1.90 change) and checks the receipt lines it prints.
    void receipt() {
        checkout::Result r;
        r.paid = true;
        r.consumption = yuan("109");
        r.discount = 90;
        r.payable = yuan("98.10");
        r.usedCard = r.usedCash = true;
        r.cardAmount = yuan("50");
        r.cashAmount = yuan("50");
        r.cardId = QStringLiteral("8001");
        r.memberName = QStringLiteral("张三");
        r.balanceBefore = yuan("80");
        r.points = 10;
        r.tendered = yuan("100");
        r.change = yuan("1.90");
        RowSet lines;
        // Columns are found by name, so their order in the list does not matter to receiptBody.
        lines.columns = {QStringLiteral("ConItemName"), QStringLiteral("Rebate"), QStringLiteral("ItemFlag"),
                         QStringLiteral("Price"),       QStringLiteral("Num"),    QStringLiteral("RealPay"),
                         QStringLiteral("XDFlg")};
        // Prices are in fen and print as yuan without trailing zeros: 6800 as 68, 550 as 5.5 and
        // 3050 as 30.5. Rebate 0 adds (赠) with amount 0, and ItemFlag 1 adds (退).
        lines.rows = {{QStringLiteral("足疗"), 100, 0, 6800, 1, 6800, 1},
                      {QStringLiteral("可乐"), 0, 0, 550, 2, 0, 1},
                      {QStringLiteral("茶点"), 100, 0, 1500, 1, 1500, 0}, // never placed, never sold
                      {QStringLiteral(" 搓背 "), 100, 1, 3050, 1, 3050, 1}};
        using L = credit::PosLine;
        // Cash is listed before the member card, and the card balance printed is balanceBefore
        // minus the card amount: 80.00 − 50.00 = 30.00.
        const QList<L> want{
            {L::Free, QStringLiteral("结账时间:2026-12-20 15:30:00")},
            {L::Free, QStringLiteral("单据号:202612010001")},
            {L::Rule, {}},
            {L::Free, QStringLiteral("消费项目       单价   数量 金额")},
            {L::Item, QStringLiteral("足疗           68     1    68")},
            {L::Item, QStringLiteral("可乐(赠)       5.5    2    0")},
            {L::Item, QStringLiteral("搓背 (退)      30.5   1    30.5")},
            {L::Rule, {}},
            {L::Item, QStringLiteral("合    计:109.00")},
            {L::Item, QStringLiteral("折 扣(%):90")},
            {L::Item, QStringLiteral("应付金额:98.10")},
            {L::Item, QStringLiteral("支付方式:现金")},
            {L::Item, QStringLiteral("支付金额:50.00")},
            {L::Item, QStringLiteral("支付方式:会员卡")},
            {L::Item, QStringLiteral("支付金额:50.00")},
            {L::Item, QStringLiteral("会员卡号:8001")},
            {L::Item, QStringLiteral("会员姓名:张三")},
            {L::Item, QStringLiteral("卡内余额:30.00")},
            {L::Item, QStringLiteral("本次积分:10")},
            {L::Rule, {}},
            {L::Item, QStringLiteral("实际支付:100.00")},
            {L::Item, QStringLiteral("找零金额:1.90")},
        };
        const QList<L> got =
            credit::receiptBody(QStringLiteral("202612010001"), QStringLiteral("2026-12-20 15:30:00"), lines, r);
        // Comparing texts one by one first makes a failure name the first differing line; the
        // whole-list compare then also checks kinds and length.
        for (int i = 0; i < qMin(got.size(), want.size()); ++i)
            QCOMPARE(got.at(i).text, want.at(i).text);
        QCOMPARE(got, want);
    }
};

QTEST_GUILESS_MAIN(TestCredit)
#include "tst_credit.moc"
