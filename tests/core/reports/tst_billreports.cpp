/*
 * Runs the bill and commission reports against a database filled by hand, plus one group built
 * through the real billing, consumption and checkout calls. Bills writes ConsumeMaster headers and
 * ConsumeDetail lines as the front desk leaves them. takingsDay and commissionDays lay out fixed
 * sets of bills whose states, merges, returns and times around midnight each probe one rule of the
 * reports. Each slot starts a fresh TestApp, fills its data, runs one report and compares whole
 * columns through column, moneyColumn and sum. A bill merged under another keeps its own number
 * but carries the main bill's number in JZDH, and the reports list its lines under the main bill.
 */
#include "../frontdesk/frontdeskfixture.h"

#include "frontdesk/billing.h"
#include "frontdesk/checkout.h"
#include "frontdesk/consumption.h"
#include "frontdesk/handcards.h"
#include "printing/receipt.h"
#include "reports/billreports.h"
#include "reports/commission.h"

#include <QTest>

using namespace billreports;

namespace {

// Parses a decimal amount; callers pass only literals that parse, since the optional result is
// read without a check.
Money yuan(const char *text) {
    return *Money::parse(QString::fromUtf8(text));
}

// Bill headers and lines written as the front desk leaves them, for the report cases.
struct Bills {
    // Seeds only the categories '01' and '02', so lines filed under any other code, such as '99'
    // or '', have no category row.
    explicit Bills(Database &db) : db(db) {
        db.exec(QStringLiteral("insert into ItemFL(FLH,FLM,FLLB) values('01','服务',1),('02','商品',0)"));
    }
    // Defaults describe a settled bill in state 1 at rate 100 with nothing received; each case
    // sets only the fields it needs through designated initializers.
    struct Head {
        QString sn;
        QString opened;
        int state = 1;
        QString settled = {};
        QString under = {}; // JZDH; the bill itself when empty
        double rate = 100;
        const char *charged = "0"; // SJXFCJE: what was received
        const char *real = "0";    // RealFeeTotal: the bill's own lines, as checkout stores it
        int canceled = 0;
        int invoice = 0, handover = 0;
        QString room = QStringLiteral("101"), card = QStringLiteral("A01");
    };
    // An empty settled time is written as NULL, and an empty under writes the bill's own number
    // into JZDH, making it the main bill of its own group.
    void bill(const Head &h) {
        db.exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,ConsumeTime,JZBZ,JZSJ,JZDH,XFZL,SJXFCJE,"
                               "RealFeeTotal,IsCanceled,FPBZ,JJBBZ,XFRH,XFSPH,UserID) values(:sn,:t,:s,:jt,:dh,:zl,:je,"
                               ":real,:c,:fp,:jb,:rh,:sp,'admin')"),
                {{QStringLiteral(":sn"), h.sn},
                 {QStringLiteral(":t"), h.opened},
                 {QStringLiteral(":s"), h.state},
                 {QStringLiteral(":jt"), h.settled.isEmpty() ? QVariant() : QVariant(h.settled)},
                 {QStringLiteral(":dh"), h.under.isEmpty() ? h.sn : h.under},
                 {QStringLiteral(":zl"), h.rate},
                 {QStringLiteral(":je"), QVariant::fromValue(yuan(h.charged))},
                 {QStringLiteral(":real"), QVariant::fromValue(yuan(h.real))},
                 {QStringLiteral(":c"), h.canceled},
                 {QStringLiteral(":fp"), h.invoice},
                 {QStringLiteral(":jb"), h.handover},
                 {QStringLiteral(":rh"), h.room},
                 {QStringLiteral(":sp"), h.card}});
    }
    // One line: quantity, the line total before discounts, the rebate and what was received.
    void line(const QString &sn, const QString &name, const char *price, int num, int rebate,
              const QString &category = QStringLiteral("01"), int returned = 0, int printed = 1) {
        // Cost is price times quantity before any rebate; RealPay is that cost at the rebate
        // percent, so 100 pays in full and 0 makes the line free: 30 × 2 at rebate 0 stores a cost
        // of 60.00 and 0.00 paid.
        const Money cost = yuan(price).times(num);
        db.exec(QStringLiteral("insert into ConsumeDetail(KHConsumeSN,ConItemName,Unit,ItemFLBH,Price,Num,Cost,Rebate,"
                               "RealPay,ItemFlag,PrintFlg) values(:sn,:n,'次',:fl,:p,:num,:cost,:r,:rp,:f,:pf)"),
                {{QStringLiteral(":sn"), sn},
                 {QStringLiteral(":n"), name},
                 {QStringLiteral(":fl"), category},
                 {QStringLiteral(":p"), QVariant::fromValue(yuan(price))},
                 {QStringLiteral(":num"), num},
                 {QStringLiteral(":cost"), QVariant::fromValue(cost)},
                 {QStringLiteral(":r"), rebate},
                 {QStringLiteral(":rp"), QVariant::fromValue(cost.percent(rebate))},
                 {QStringLiteral(":f"), returned},
                 {QStringLiteral(":pf"), printed}});
    }
    // A line served by an attendant, with its stored commission and method.
    void served(const QString &sn, const QString &name, const char *price, int num, int rebate,
                const QString &attendant, const char *commission, int method, int returned = 0) {
        line(sn, name, price, num, rebate, QStringLiteral("01"), returned);
        // The update picks the row with the largest ID, which is the line inserted just above as
        // long as nothing else writes ConsumeDetail in between.
        db.exec(QStringLiteral("update ConsumeDetail set XFFWBH=:fw,tcje=:tc,itemtcb=:m where ID=(select max(ID) "
                               "from ConsumeDetail)"),
                {{QStringLiteral(":fw"), attendant},
                 {QStringLiteral(":tc"), QVariant::fromValue(yuan(commission))},
                 {QStringLiteral(":m"), method}});
    }
    Database &db;
};

// Reads one column of each row as text in the order the report returned, so each comparison also
// checks row order.
QStringList column(const RowSet &rs, const QString &name) {
    QStringList out;
    for (int r = 0; r < rs.size(); ++r)
        out << rs.value(r, name).toString();
    return out;
}

// Reads through RowSet::money, so amounts compare as Money text with two decimals rather than as
// raw stored values.
QStringList moneyColumn(const RowSet &rs, const QString &name) {
    QStringList out;
    for (int r = 0; r < rs.size(); ++r)
        out << rs.money(r, name).toString();
    return out;
}

Money sum(const RowSet &rs, const QString &name) {
    Money total;
    for (int r = 0; r < rs.size(); ++r)
        total += rs.money(r, name);
    return total;
}

const QDate kDay(2026, 12, 1);

// The day's bills: S1 settled at 80 % with S2 merged under it (85.00 of lines, 68.00 paid); C1
// charged to account; O1 open; R1 reversed; bills at the day's first midnight (in) and at the next
// midnight (out).
void takingsDay(Bills &b) {
    b.bill({.sn = "S1",
            .opened = "2026-12-01 10:00:00",
            .state = 1,
            .settled = "2026-12-01 12:00:00",
            .rate = 80,
            .charged = "68.00"});
    b.line("S1", "足疗", "50", 1, 100);
    b.line("S1", "茶水", "5", 1, 0, "02");
    b.line("S1", "可乐", "5", 1, 100, "02", 1); // returned
    // Merged under S1: opened on the day before, listed on S1's day under S1's number.
    b.bill({.sn = "S2",
            .opened = "2026-11-30 23:00:00",
            .state = 9,
            .settled = "2026-12-01 12:00:00",
            .under = "S1",
            .rate = 80});
    b.line("S2", "搓背", "30", 1, 100, "99"); // a category that no longer exists
    b.bill({.sn = "C1",
            .opened = "2026-12-01 00:00:00",
            .state = 2,
            .settled = "2026-12-01 13:00:00",
            .charged = "20.00"});
    // C1's line has an empty category code, which the category report adds to the same row as S2's
    // '99'.
    b.line("C1", "搓背", "20", 1, 100, "");
    // Opened one second before the next midnight, so O1 still belongs to kDay.
    b.bill({.sn = "O1", .opened = "2026-12-01 23:59:59", .state = 0});
    b.line("O1", "足疗", "68", 1, 100);
    // Settled and paid but marked canceled, so each report below leaves R1 out.
    b.bill({.sn = "R1",
            .opened = "2026-12-01 11:00:00",
            .state = 1,
            .settled = "2026-12-01 11:30:00",
            .charged = "99.00",
            .canceled = 1});
    b.line("R1", "足疗", "99", 1, 100);
    // Opened exactly at the next midnight, so N1 belongs to the following day only.
    b.bill(
        {.sn = "N1", .opened = "2026-12-02 00:00:00", .state = 1, .settled = "2026-12-02 00:10:00", .charged = "7.00"});
    b.line("N1", "足疗", "7", 1, 100);
}

// Commission lines of 2026-12-01 to 12-02: attendants 01 (小红), 0 and 09 (no longer on file).
void commissionDays(Bills &b) {
    // Attendant 09 has no row in fwyxx, so its name comes back empty in perAttendant.
    b.db.exec(QStringLiteral("insert into fwyxx(fwbh,fwy) values('01','小红'),('0','小零')"));
    // T1 and T2: 68 + 0 + 5 + 100 = 173.00 of lines at 80 %, 138.40 paid.
    b.bill({.sn = "T1",
            .opened = "2026-12-01 10:00:00",
            .state = 1,
            .settled = "2026-12-01 11:00:00",
            .rate = 80,
            .charged = "138.40"});
    b.served("T1", "足疗", "68", 1, 100, "01", "6.80", 1);
    b.served("T1", "搓背", "30", 2, 0, "09", "10.00", 2); // free, per quantity
    b.line("T1", "可乐", "5", 1, 100, "02");              // no attendant
    // T2 has no settle time of its own; its returned line still appears under T1 in the commission
    // list.
    b.bill({.sn = "T2", .opened = "2026-12-01 10:05:00", .state = 9, .under = "T1", .rate = 80});
    b.served("T2", "按摩", "100", 1, 100, "0", "10.00", 1, 1); // returned
    b.bill({.sn = "U1", .opened = "2026-12-01 12:00:00", .state = 0});
    b.served("U1", "足疗", "68", 1, 100, "01", "6.80", 1);
    b.bill({.sn = "G1",
            .opened = "2026-12-02 09:00:00",
            .state = 2,
            .settled = "2026-12-02 10:00:00",
            .charged = "30.00"});
    b.served("G1", "搓背", "30", 1, 100, "01", "5.00", 2);
    b.bill({.sn = "X1", .opened = "2026-12-02 09:30:00", .state = 1, .settled = "2026-12-02 10:00:00", .canceled = 1});
    b.served("X1", "足疗", "68", 1, 100, "01", "6.80", 1);
    // Exactly at the midnight after the period's last day.
    b.bill({.sn = "Z1",
            .opened = "2026-12-03 00:00:00",
            .state = 1,
            .settled = "2026-12-03 00:30:00",
            .charged = "68.00"});
    b.served("Z1", "足疗", "68", 1, 100, "01", "6.80", 1);
}

} // namespace

class TestBillReports : public QObject {
    Q_OBJECT
private slots:
    void dailyLinesOfTheDay() {
        TestApp app;
        Bills b(app.db());
        takingsDay(b);
        RowSet rs = dailyLines(app.db(), kDay, false);
        // Merged lines under the settling bill; returned, reversed, open and next-day lines left out.
        QCOMPARE(column(rs, "KHConsumeSN"), (QStringList{"C1", "S1", "S1", "S1"}));
        // The free line's name gains (赠) because its rebate is 0.
        QCOMPARE(column(rs, "XMMC"), (QStringList{"搓背", "足疗", "茶水(赠)", "搓背"}));
        // The merged S2 line reports S1's opening time, not the evening before when S2 was opened.
        QCOMPARE(column(rs, "ConsumeTime").last(), QStringLiteral("2026-12-01 10:00:00"));
        QCOMPARE(column(rs, "ZL"), (QStringList{"100.00", "80.00", "0.00", "80.00"}));
        QCOMPARE(moneyColumn(rs, "SSJE"), (QStringList{"20.00", "40.00", "0.00", "24.00"}));
        QCOMPARE(column(rs, "JZBZMC"), (QStringList{"顾客挂账", "正常结账", "正常结账", "正常结账"}));
        QCOMPARE(sum(rs, "SSJE"), yuan("84"));

        // With the flag on, the open bill O1 joins; R1 stays out.
        rs = dailyLines(app.db(), kDay, true);
        QCOMPARE(column(rs, "KHConsumeSN"), (QStringList{"C1", "O1", "S1", "S1", "S1"}));
        QCOMPARE(column(rs, "JZBZMC").at(1), QStringLiteral("尚未结账"));
        // The next day holds only the bill opened at its first midnight.
        QCOMPARE(column(dailyLines(app.db(), kDay.addDays(1), false), "KHConsumeSN"), QStringList{"N1"});
        // A day with no bills gives an empty RowSet.
        QVERIFY(dailyLines(app.db(), kDay.addDays(5), true).isEmpty());
    }

    void dailyCategoriesOfTheDay() {
        TestApp app;
        Bills b(app.db());
        takingsDay(b);
        // Charged to account (C1) and open (O1) bills are left out; the returned line counts.
        RowSet rs = dailyCategories(app.db(), kDay, false);
        // Rows sum Cost, before rate and rebate: '01' holds S1's 50.00, '02' holds the free and
        // the returned line, 10.00 over num 2, and S2's '99' has no category row, so it falls into
        // the empty code with 30.00.
        QCOMPARE(column(rs, "FLH"), (QStringList{"", "01", "02"}));
        QCOMPARE(column(rs, "FLM"), (QStringList{"", "服务", "商品"}));
        QCOMPARE(column(rs, "num1"), (QStringList{"1", "1", "2"}));
        QCOMPARE(moneyColumn(rs, "cost1"), (QStringList{"30.00", "50.00", "10.00"}));
        QCOMPARE(column(rs, "RQ"), QStringList(3, QStringLiteral("2026-12-01")));
        // With open bills: the unknown codes '99' and '' are summed in the one row.
        rs = dailyCategories(app.db(), kDay, true);
        // With the flag on, C1's 20.00 (empty code) and O1's 68.00 ('01') are added: 30 + 20 =
        // 50.00 and 50 + 68 = 118.00.
        QCOMPARE(column(rs, "FLH"), (QStringList{"", "01", "02"}));
        QCOMPARE(moneyColumn(rs, "cost1"), (QStringList{"50.00", "118.00", "10.00"}));
        QCOMPARE(column(rs, "num1").first(), QStringLiteral("2"));
    }

    void dailyStatesOfTheDay() {
        TestApp app;
        Bills b(app.db());
        takingsDay(b);
        b.bill({.sn = "F1",
                .opened = "2026-12-01 15:00:00",
                .state = 4,
                .settled = "2026-12-01 15:10:00",
                .charged = "12.00"});
        b.bill({.sn = "F2",
                .opened = "2026-12-01 16:00:00",
                .state = 4,
                .settled = "2026-12-01 16:10:00",
                .charged = "3.50"});
        // One row per state in ascending order; the merged S2 in state 9 and the canceled R1 get
        // none. F1 and F2 have no lines, so state 4 shows what they received, 12.00 + 3.50 =
        // 15.50, while the open row shows 68.00, O1's line, though nothing was received.
        const RowSet rs = dailyStates(app.db(), kDay);
        QCOMPARE(column(rs, "JZBZMC"), (QStringList{"尚未结账", "正常结账", "顾客挂账", "顾客免单"}));
        QCOMPARE(moneyColumn(rs, "cost1"), (QStringList{"68.00", "68.00", "20.00", "15.50"}));
        QCOMPARE(column(rs, "RQ").first(), QStringLiteral("2026-12-01"));
        QVERIFY(dailyStates(app.db(), kDay.addDays(5)).isEmpty());
    }

    void billListByPeriod() {
        TestApp app;
        Bills b(app.db());
        // Open, opened in the period (first and last second of it) and the day after it.
        b.bill({.sn = "K1", .opened = "2026-11-01 00:00:00", .state = 0});
        b.bill({.sn = "K2", .opened = "2026-11-30 23:59:59", .state = 0});
        b.bill({.sn = "K3", .opened = "2026-12-01 00:00:00", .state = 0});
        // Settled: opened before, settled in; opened in, settled after.
        b.bill({.sn = "P1",
                .opened = "2026-10-20 10:00:00",
                .state = 1,
                .settled = "2026-11-05 10:00:00",
                .rate = 80,
                .charged = "40.00",
                .real = "50.00",
                .invoice = 1,
                .handover = 1});
        // Settled bills are chosen by settle time: P1, opened before the period, is in, and P2,
        // settled at the midnight after it, is out.
        b.bill({.sn = "P2",
                .opened = "2026-11-29 10:00:00",
                .state = 1,
                .settled = "2026-12-01 00:00:00",
                .charged = "10.00"});
        // A returned bill at rate 0 whose room text holds a percent sign, used by the prefix
        // search below.
        b.bill({.sn = "P3",
                .opened = "2026-11-10 10:00:00",
                .state = 3,
                .settled = "2026-11-10 11:00:00",
                .rate = 0,
                .charged = "33.33",
                .real = "23.33",
                .room = "1%2"});
        // Merged under P3: not listed itself, but its RealFeeTotal adds to P3's SJJE.
        b.bill({.sn = "P4",
                .opened = "2026-11-10 10:00:00",
                .state = 9,
                .settled = "2026-11-10 11:00:00",
                .under = "P3",
                .real = "10.00"});
        b.bill({.sn = "P5",
                .opened = "2026-11-10 10:00:00",
                .state = 1,
                .settled = "2026-11-10 11:00:00",
                .charged = "5.00",
                .canceled = 1});
        // A rate that is not a whole percent: 109.00 of consumption at 9800/109 % comes to 98.00
        // paid.
        b.bill({.sn = "P6",
                .opened = "2026-11-10 10:00:00",
                .state = 1,
                .settled = "2026-11-10 11:00:00",
                .rate = 9800.0 / 109.0,
                .charged = "98.00",
                .real = "109.00"});

        BillFilter f;
        f.from = QDate(2026, 11, 1);
        f.to = QDate(2026, 11, 30);
        // Rows come in bill-number order; CZSJ2 is the opening time for open bills and the settle
        // time for settled ones.
        RowSet rs = bills(app.db(), f);
        QCOMPARE(column(rs, "KHConsumeSN"), (QStringList{"K1", "K2", "P1", "P3", "P6"}));
        QCOMPARE(column(rs, "JZBZMC"), (QStringList{"尚未结账", "尚未结账", "正常结账", "顾客退单", "正常结账"}));
        QCOMPARE(column(rs, "CZSJ2"), (QStringList{"2026-11-01 00:00:00", "2026-11-30 23:59:59", "2026-11-05 10:00:00",
                                                   "2026-11-10 11:00:00", "2026-11-10 11:00:00"}));
        // 实际金额 is the consumption checkout stored on the group's bills, whatever the rate: 50 (40
        // paid at 80 %), 33.33 (23.33 + P4's 10.00, a rate of 0), 109 (98 paid at checkout's rate);
        // nothing for an open bill.
        QCOMPARE(moneyColumn(rs, "SJJE"), (QStringList{"0.00", "0.00", "50.00", "33.33", "109.00"}));
        QCOMPARE(column(rs, "FPMC"), (QStringList{"否", "否", "是", "否", "否"}));
        QCOMPARE(column(rs, "JJBMC"), (QStringList{"未交班", "未交班", "已交班", "未交班", "未交班"}));

        // Ticked states restrict the list to bills in any of them.
        f.states[1] = true;
        f.states[3] = true;
        QCOMPARE(column(bills(app.db(), f), "KHConsumeSN"), (QStringList{"P1", "P3", "P6"}));
        f.states[0] = true;
        f.states[1] = f.states[3] = false;
        QCOMPARE(column(bills(app.db(), f), "KHConsumeSN"), (QStringList{"K1", "K2"}));
        f.states[0] = false;
        // For invoice and handover, 0 applies no filter, 1 keeps bills with the flag set and 2
        // keeps those without it: with 2, only P1, the one bill with both flags, drops out.
        f.invoice = 2;
        f.handover = 2;
        QCOMPARE(column(bills(app.db(), f), "KHConsumeSN"), (QStringList{"K1", "K2", "P3", "P6"}));
        f.invoice = 1;
        f.handover = 1;
        QCOMPARE(column(bills(app.db(), f), "KHConsumeSN"), QStringList{"P1"});
        f.invoice = f.handover = 0;
        // Typed text is a literal prefix of the chosen column.
        f.field = 1; // 房间编号
        // Only P3's room 1%2 matches, though the rooms 101 also start with 1, so the percent sign
        // is matched as a character, not as a wildcard.
        f.text = QStringLiteral("1%");
        QCOMPARE(column(bills(app.db(), f), "KHConsumeSN"), QStringList{"P3"});
        f.field = 0;
        // Lowercase k finds K1 and K2, so the bill-number prefix ignores case.
        f.text = QStringLiteral("k");
        QCOMPARE(column(bills(app.db(), f), "KHConsumeSN"), (QStringList{"K1", "K2"}));
        // Text holding quotes is compared as plain text and matches no bill.
        f.text = QStringLiteral("x' or '1'='1");
        QVERIFY(bills(app.db(), f).isEmpty());
    }

    void billLinesOfTheGroup() {
        TestApp app;
        Bills b(app.db());
        b.bill({.sn = "M1", .opened = "2026-12-01 10:00:00", .state = 0});
        b.bill({.sn = "M2", .opened = "2026-12-01 10:05:00", .state = 0, .under = "M1"});
        b.line("M1", "足疗", "68", 1, 100);
        b.line("M2", "搓背", "30", 1, 0, "01", 1, 0); // free, returned, not yet printed
        b.line("M2", "可乐", "5.5", 2, 100, "02");
        // The main bill's list gathers its whole group's lines, the returned and unprinted ones
        // too; names gain (赠) for rebate 0 and then (退) for a return, and 可乐 comes to 5.5 × 2 =
        // 11.00.
        const RowSet rs = billLines(app.db(), "M1");
        QCOMPARE(column(rs, "XMMC"), (QStringList{"足疗", "搓背(赠)(退)", "可乐"}));
        QCOMPARE(moneyColumn(rs, "RealPay"), (QStringList{"68.00", "0.00", "11.00"}));
        // The merged bill's own list is empty, and so is its reprint.
        QVERIFY(billLines(app.db(), "M2").isEmpty());
        QVERIFY(reprintLines(app.db(), "M2").isEmpty());
        // An empty bill number gives no rows.
        QVERIFY(billLines(app.db(), QString()).isEmpty());
    }

    // Through the real checkout: a group of two hand cards paid in cash, reprinted from its main bill.
    void reprintOfASettledGroup() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        fixture::centre(app);
        Database &db = app.db();
        // Opens a bill for the card, adds one item, sets the quantity on the newest line by
        // largest ID when it is not 1, places the order and closes the consumption view.
        const auto billWith = [&](const QString &card, qint64 item, qint64 num) {
            QVERIFY(billing::openBill(*app.ctx, {card, 1, {}, handcards::Free}).ok);
            const auto opened = consumption::open(*app.ctx, card);
            QVERIFY(consumption::addLine(*app.ctx, opened.header, item, QStringLiteral("07")).ok);
            if (num != 1)
                consumption::setQuantity(*app.ctx, fixture::intOf(db, "select max(ID) from ConsumeDetail"), num);
            QVERIFY(consumption::placeOrder(*app.ctx, opened.header).outcome.ok);
            consumption::close(*app.ctx, opened.header);
        };
        billWith(QStringLiteral("A01"), 1, 1); // 足疗 68.00
        billWith(QStringLiteral("A02"), 2, 2); // 搓背 2 x 30.00
        const QString main = db.scalar(QStringLiteral("select KHConsumeSN from SPXX where SP_No='A01'")).toString();
        const QString other = db.scalar(QStringLiteral("select KHConsumeSN from SPXX where SP_No='A02'")).toString();
        // The group is formed after ordering by pointing A02's bill at A01's through JZDH, before
        // checkout opens it.
        db.exec(QStringLiteral("update ConsumeMaster set JZDH=:m where KHConsumeSN=:o"),
                {{QStringLiteral(":m"), main}, {QStringLiteral(":o"), other}});
        const auto opened = checkout::open(db, QStringLiteral("A01"));
        QVERIFY(opened.outcome.ok);
        checkout::Payment p;
        p.consumption = opened.group.consumption;
        // Cash of 130.00 covers the 128.00 of consumption, and the confirm callback answers yes to
        // every prompt.
        p.tenders.cashAmount = yuan("130");
        const auto settled = checkout::pay(*app.ctx, opened.group, p, [](const QString &) { return true; });
        QVERIFY2(settled.outcome.ok, qPrintable(settled.outcome.message));

        const QStringList text = reprintLines(db, main);
        const QString opening = db.scalar(QStringLiteral("select ConsumeTime from ConsumeMaster where KHConsumeSN=:b"),
                                          {{QStringLiteral(":b"), main}})
                                    .toString();
        // Card and room stand alone here, without the paired type and name seen on the order
        // ticket.
        QCOMPARE(text.mid(0, 6), (QStringList{"餐桌号:A01", "房间号:101", "开单时间:" + opening, "单据号:" + main,
                                              receipt::kRule, receipt::kItemHeading}));
        // Items are reprinted at their full line amounts: 68 + 2 × 30 = 128.
        QStringList items = receipt::itemLines(QStringLiteral("足疗"), yuan("68"), 1, yuan("68"));
        items << receipt::itemLines(QStringLiteral("搓背"), yuan("30"), 2, yuan("60"));
        QCOMPARE(text.mid(6, items.size()), items);
        // The group's consumption as checkout stored it over its bills, not the main bill's share.
        const Money stored = Money::fromFen(fixture::intOf(
            db, "select sum(RealFeeTotal) from ConsumeMaster where JZDH=:b", {{QStringLiteral(":b"), main}}));
        // Checkout stored 128.00 over the group while the main bill's own RealFeeTotal is 6800
        // fen, so the reprinted total must come from the group sum.
        QCOMPARE(stored, yuan("128"));
        QCOMPARE(fixture::intOf(db, "select RealFeeTotal from ConsumeMaster where KHConsumeSN=:b",
                                {{QStringLiteral(":b"), main}}),
                 6800);
        // The reprint ends with the rule, the total and one empty line.
        QCOMPARE(text.mid(6 + items.size()),
                 (QStringList{receipt::kRule, "本次消费金额:" + stored.toString(), QString()}));
        // The bill list shows the group under its main bill only.
        BillFilter f;
        f.from = f.to = QDate(2026, 12, 1);
        QCOMPARE(column(bills(db, f), "KHConsumeSN"), QStringList{main});
    }

    void commissionLines() {
        TestApp app;
        Bills b(app.db());
        commissionDays(b);
        commission::LineFilter f;
        f.from = QDate(2026, 12, 1);
        f.to = QDate(2026, 12, 2);
        // At the start only settled bills; the bill at the next midnight is inside the range.
        RowSet rs = commission::lines(app.db(), f);
        // The default filter takes state 1 only: T1's two lines, T2's returned line listed under
        // T1, and Z1 at the midnight after the last day; the line with no attendant and the open,
        // charged and canceled bills stay out.
        QCOMPARE(column(rs, "KHConsumeSN"), (QStringList{"T1", "T1", "T1", "Z1"}));
        QCOMPARE(column(rs, "XMMC"), (QStringList{"足疗", "搓背(赠)", "按摩(退)", "足疗"}));
        QCOMPARE(moneyColumn(rs, "SSJE"), (QStringList{"54.40", "0.00", "80.00", "68.00"}));
        QCOMPARE(moneyColumn(rs, "tcje"), (QStringList{"6.80", "10.00", "10.00", "6.80"}));
        QCOMPARE(column(rs, "TCFS"), (QStringList{"按金额比", "按数量", "按金额比", "按金额比"}));
        QCOMPARE(column(rs, "ZL").first(), QStringLiteral("80.00"));
        QCOMPARE(sum(rs, "SSJE"), yuan("202.40"));
        // No state ticked: every state, the open bill too; the reversed bill never. Bills come as
        // they were opened.
        f.states[1] = false;
        // With no state ticked, rows follow opening time: T1, U1, G1, Z1.
        QCOMPARE(column(commission::lines(app.db(), f), "KHConsumeSN"),
                 (QStringList{"T1", "T1", "T1", "U1", "G1", "Z1"}));
        // Method 1 keeps only the two lines stored with method 2, T1's and G1's 搓背.
        f.method = 1;
        QCOMPARE(column(commission::lines(app.db(), f), "XMMC"), (QStringList{"搓背(赠)", "搓背"}));
        // In the rows that follow, method 2 keeps lines of either stored method (09's is stored 2,
        // U1's and 按摩 are stored 1), so only attendant, bill and item narrow them.
        f.method = 2;
        f.attendant = QStringLiteral("09");
        QCOMPARE(column(commission::lines(app.db(), f), "XFFWBH"), QStringList{"09"});
        f.attendant.clear();
        // Lowercase u finds U1, so the bill filter ignores case.
        f.bill = QStringLiteral("u");
        QCOMPARE(column(commission::lines(app.db(), f), "KHConsumeSN"), QStringList{"U1"});
        f.bill.clear();
        f.item = QStringLiteral("按");
        QCOMPARE(column(commission::lines(app.db(), f), "ConItemName"), QStringList{"按摩"});
        // A percent sign is matched literally and no item name contains it.
        f.item = QStringLiteral("%");
        QVERIFY(commission::lines(app.db(), f).isEmpty());
    }

    void commissionPerAttendantAndDay() {
        TestApp app;
        Bills b(app.db());
        commissionDays(b);
        const QDate from(2026, 12, 1), to(2026, 12, 2);
        // Settled bills only, reversed left out, the next midnight outside the range.
        RowSet rs = commission::perAttendant(app.db(), from, to, {});
        // One row per attendant code in text order. Both state 1 and state 2 count, so G1 is in,
        // while U1, X1 and Z1 are not. je1 is RealPay without the bill's rate: attendant 0 has the
        // returned 100.00, 01 has 68 + 30 = 98.00 and 09 the free 0.00, while tcje sums stored
        // commissions, 6.80 + 5.00 = 11.80 for 01.
        QCOMPARE(column(rs, "XFFWBH"), (QStringList{"0", "01", "09"}));
        QCOMPARE(column(rs, "fwy"), (QStringList{"小零", "小红", ""}));
        QCOMPARE(moneyColumn(rs, "je1"), (QStringList{"100.00", "98.00", "0.00"}));
        QCOMPARE(moneyColumn(rs, "tcje"), (QStringList{"10.00", "11.80", "10.00"}));
        // Passing 0 still yields all three rows, each code beginning with 0.
        QCOMPARE(column(commission::perAttendant(app.db(), from, to, QStringLiteral("0")), "XFFWBH"),
                 (QStringList{"0", "01", "09"}));
        // Per day: the next midnight is inside the range; the attendant must match exactly.
        rs = commission::perDay(app.db(), from, to, {});
        // Z1 at the midnight after the last day forms a third day. The first day has 168.00 = 68 +
        // 0 + 100 and 26.80 = 6.80 + 10 + 10 from T1's group, with the open U1 and canceled X1
        // left out.
        QCOMPARE(column(rs, "sj1"), (QStringList{"2026-12-01", "2026-12-02", "2026-12-03"}));
        QCOMPARE(moneyColumn(rs, "je1"), (QStringList{"168.00", "30.00", "68.00"}));
        QCOMPARE(moneyColumn(rs, "tcje"), (QStringList{"26.80", "5.00", "6.80"}));
        // The code is trimmed and matched exactly, so only attendant 0's day, with its 10.00,
        // remains.
        rs = commission::perDay(app.db(), from, to, QStringLiteral(" 0 "));
        QCOMPARE(column(rs, "sj1"), QStringList{"2026-12-01"});
        QCOMPARE(moneyColumn(rs, "tcje"), QStringList{"10.00"});
    }
};

QTEST_GUILESS_MAIN(TestBillReports)
#include "tst_billreports.moc"
