// SPDX-License-Identifier: GPL-3.0-or-later
#include "../frontdesk/frontdeskfixture.h"

#include "app/settings.h"
#include "frontdesk/billing.h"
#include "frontdesk/checkout.h"
#include "frontdesk/consumption.h"
#include "frontdesk/handcards.h"
#include "frontdesk/reversal.h"
#include "reports/salesqueries.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace salesqueries;
using namespace fixture;

namespace {

// Answers every confirmation prompt with yes, so checkout and reversal run through without waiting
// on a question.
const Confirm yes = [](const QString &) { return true; };

// Turns a yuan text such as "10.01" into Money; every call here passes a literal that parses, and
// the optional is dereferenced directly.
Money yuan(const char *text) {
    return *Money::parse(QString::fromUtf8(text));
}

// Reads one field of every row as text, in row order, so a whole result's order can be compared
// with one QStringList; a NULL comes out as an empty string, which is why the TypeName check below
// also tests isNull.
QStringList column(const RowSet &rs, const QString &name) {
    QStringList out;
    for (int r = 0; r < rs.size(); ++r)
        out << rs.value(r, name).toString();
    return out;
}

// A bill header written directly: number, opening time, settlement mark, reversed or not.
void header(Database &db, const QString &sn, const QString &time, int jzbz = 1, int canceled = 0,
            const QString &jzdh = {}, const QString &user = QStringLiteral("01"), Money paid = {},
            const QString &card = {}) {
    // JZDH defaults to the bill's own number, making the bill settle itself; RealFeeTotal is
    // always 10 yuan above SJXFCJE, so the two columns never hold the same amount and a query
    // reading the wrong one shows a different sum.
    db.exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,ConsumeTime,JZBZ,IsCanceled,JZDH,UserID,SJXFCJE,"
                           "RealFeeTotal,CardID) values(:sn,:t,:z,:c,:dh,:u,:je,:fee,:card)"),
            {{QStringLiteral(":sn"), sn},
             {QStringLiteral(":t"), time},
             {QStringLiteral(":z"), jzbz},
             {QStringLiteral(":c"), canceled},
             {QStringLiteral(":dh"), jzdh.isEmpty() ? sn : jzdh},
             {QStringLiteral(":u"), user},
             {QStringLiteral(":je"), QVariant::fromValue(paid)},
             {QStringLiteral(":fee"), QVariant::fromValue(paid + Money::fromFen(1000))},
             {QStringLiteral(":card"), card}});
}

void line(Database &db, const QString &sn, const QString &item, qint64 num, Money pay) {
    // One detail line on bill sn with its quantity and real pay, stored as Money.
    db.exec(QStringLiteral("insert into ConsumeDetail(KHConsumeSN,ConItemName,Num,RealPay) values(:sn,:i,:n,:p)"),
            {{QStringLiteral(":sn"), sn},
             {QStringLiteral(":i"), item},
             {QStringLiteral(":n"), num},
             {QStringLiteral(":p"), QVariant::fromValue(pay)}});
}

// Opens a bill on the hand card with the items ordered, one of each.
QString billWith(TestApp &app, const QString &card, const QList<qint64> &items) {
    // Any step failing ends the run with qFatal rather than a failed check, since every later step
    // needs the opened bill.
    if (!billing::openBill(*app.ctx, {card, 1, {}, handcards::Free}).ok)
        qFatal("open failed");
    // The opened header is kept for the later steps: each item is added once to it, then the order
    // is placed and the bill closed, and its bill number is returned.
    const auto opened = consumption::open(*app.ctx, card);
    for (qint64 item : items)
        if (!consumption::addLine(*app.ctx, opened.header, item, QStringLiteral("07")).ok)
            qFatal("add failed");
    if (!consumption::placeOrder(*app.ctx, opened.header).outcome.ok)
        qFatal("order failed");
    consumption::close(*app.ctx, opened.header);
    return opened.header.bill;
}

// The range used by the directly written bills: from 2026-11-24 through 2026-12-01, so midnight on
// 2026-12-02 is the first moment after the to-day.
const QDate kFrom(2026, 11, 24);
const QDate kTo(2026, 12, 1);

} // namespace

class TestSalesQueries : public QObject {
    Q_OBJECT
private slots:
    // A bill paid in cash at the real checkout, with a second bill merged under it: the list shows
    // the settling bill once, its card as "散客消费"; the chart counts the lines of both.
    void cashGroupThroughCheckout() {
        // The admin login and centre(app) set up the items and user that checkout needs before any
        // bill is opened.
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        const QString main = billWith(app, QStringLiteral("A01"), {1});
        const QString other = billWith(app, QStringLiteral("A02"), {2, 1});
        // Pointing the second bill's JZDH at the first makes it part of the first bill's
        // settlement group, so checkout opened on A01 collects both.
        app.db().exec(QStringLiteral("update ConsumeMaster set JZDH=:m where KHConsumeSN=:o"),
                      {{QStringLiteral(":m"), main}, {QStringLiteral(":o"), other}});
        const auto opened = checkout::open(app.db(), QStringLiteral("A01"));
        QVERIFY(opened.outcome.ok);
        checkout::Payment p;
        p.consumption = opened.group.consumption;
        // 200 yuan in cash covers the group's 166 (A01's item 1 at 68, plus A02's item 2 at 30 and
        // item 1 at 68).
        p.tenders.cashAmount = yuan("200");
        const auto s = checkout::pay(*app.ctx, opened.group, p, yes);
        QVERIFY2(s.outcome.ok, qPrintable(s.outcome.message));

        const QDate today = app.clock.now().date();
        // Today in both bounds: the list covers the whole of today and shows the settling bill
        // once, not the merged one.
        const RowSet bills = salesBills(app.db(), {{}, {}, {}, {}, today, today});
        QCOMPARE(column(bills, QStringLiteral("KHConsumeSN")), QStringList{main});
        QCOMPARE(bills.money(0, QStringLiteral("SJXFCJE")), yuan("166")); // 68 + 30 + 68
        const QString card = bills.value(0, QStringLiteral("CardID")).toString();
        QCOMPARE(salesqueries::salesCardText(card, bills.value(0, QStringLiteral("JZBZ")).toInt()),
                 QStringLiteral("散客消费"));
        QCOMPARE(bills.value(0, QStringLiteral("CustomerName")).toString(), QStringLiteral("无卡会员"));

        // The chart counts lines from both bills: 搓背 once, 足疗 twice, 足疗's amount 2 × 68 = 136.
        const RowSet chart = itemSales(app.db(), {}, today, today);
        QCOMPARE(column(chart, QStringLiteral("ConItemName")), (QStringList{"搓背", "足疗"}));
        QCOMPARE(column(chart, QStringLiteral("sl1")), (QStringList{"1", "2"}));
        QCOMPARE(chart.money(1, QStringLiteral("je1")), yuan("136"));

        // Reversed, the group leaves both and shows in the reversed-bills query.
        app.clock.set(QDateTime(QDate(2026, 12, 2), QTime(0, 0, 0))); // at midnight after the to-day
        QVERIFY(reversal::reverse(*app.ctx, main, yes).ok);
        QCOMPARE(salesBills(app.db(), {{}, {}, {}, {}, today, today}).size(), 0);
        QCOMPARE(itemSales(app.db(), {}, today, today).size(), 0);
        // ByCard with an empty value applies no card restriction, so every reversed bill in the
        // range is a candidate.
        const Result rev = reversedBills(app.db(), {ByCard, {}, {}, today, today});
        QVERIFY(rev.outcome.ok);
        QCOMPARE(column(rev.rows, QStringLiteral("KHConsumeSN")), QStringList{main}); // not the merged one
    }

    void salesCardText_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("jzbz");
        QTest::addColumn<QString>("shown");
        // Rows: an empty card or the older cash mark on a settled bill (JZBZ 1) shows as 散客消费, a
        // card number shows as itself, and an open bill (0) or one marked 2 without a card shows
        // nothing.
        QTest::newRow("cash paid") << "" << 1 << "散客消费";
        QTest::newRow("older cash mark") << "现金消费" << 1 << "散客消费";
        QTest::newRow("member card") << "8001" << 1 << "8001";
        QTest::newRow("still open") << "" << 0 << "";
        QTest::newRow("credited without card") << "" << 2 << "";
    }
    void salesCardText() {
        QFETCH(QString, card);
        QFETCH(int, jzbz);
        QFETCH(QString, shown);
        QCOMPARE(salesqueries::salesCardText(card, jzbz), shown);
    }

    // The list's start is exclusive and the chart's inclusive; both end before midnight after
    // the to-day. Merged (9) and reversed bills are never listed.
    void salesBoundsAndMarks() {
        TestApp app;
        Database &db = app.db();
        // M0 sits exactly on the from-day's midnight, dropped by the list's exclusive start but
        // counted by the chart; M1 is one second later.
        header(db, QStringLiteral("M0"), QStringLiteral("2026-11-24 00:00:00"));
        header(db, QStringLiteral("M1"), QStringLiteral("2026-11-24 00:00:01"));
        // M2 is the last second of the to-day and M3 the first second after it; M4 is merged into
        // M2 (mark 9), M5 is reversed, and M6 is unsettled under staff 011.
        header(db, QStringLiteral("M2"), QStringLiteral("2026-12-01 23:59:59"));
        header(db, QStringLiteral("M3"), QStringLiteral("2026-12-02 00:00:00"));
        header(db, QStringLiteral("M4"), QStringLiteral("2026-11-30 10:00:00"), 9, 0, QStringLiteral("M2"));
        header(db, QStringLiteral("M5"), QStringLiteral("2026-11-30 11:00:00"), 1, 1);
        header(db, QStringLiteral("M6"), QStringLiteral("2026-11-30 12:00:00"), 0, 0, {}, QStringLiteral("011"));
        for (const char *sn : {"M0", "M1", "M2", "M3", "M4", "M5", "M6"})
            line(db, QString::fromLatin1(sn), QStringLiteral("足疗"), 1, yuan("1.01"));
        // Listed newest first: M2, M6, M1; M0 falls to the exclusive start, M3 after the end, M4
        // as merged and M5 as reversed.
        QCOMPARE(column(salesBills(db, {{}, {}, {}, {}, kFrom, kTo}), QStringLiteral("KHConsumeSN")),
                 (QStringList{"M2", "M6", "M1"}));
        // M0, M1, M2, M4 (merged lines count by their own bill) and M6.
        const RowSet chart = itemSales(db, {}, kFrom, kTo);
        // Five lines of 1.01 each: 5 in quantity and 5.05 in amount; M3 is out of range and M5
        // reversed.
        QCOMPARE(chart.value(0, QStringLiteral("sl1")).toInt(), 5);
        QCOMPARE(chart.money(0, QStringLiteral("je1")), yuan("5.05"));
        // Staff number prefix: 01 also selects 011.
        QCOMPARE(column(salesBills(db, {{}, {}, QStringLiteral("011"), {}, kFrom, kTo}), QStringLiteral("KHConsumeSN")),
                 QStringList{"M6"});
        // M1 and M2 (staff 01) plus M6 (staff 011) give 3.
        QCOMPARE(salesBills(db, {{}, {}, QStringLiteral("01"), {}, kFrom, kTo}).size(), 3);
        // Only M6 has staff 011, so its single line is the chart's quantity.
        QCOMPARE(itemSales(db, QStringLiteral("011"), kFrom, kTo).value(0, QStringLiteral("sl1")).toInt(), 1);
        // A typed wildcard is a literal.
        QCOMPARE(salesBills(db, {{}, {}, QStringLiteral("%"), {}, kFrom, kTo}).size(), 0);
    }

    void salesFiltersOnCardMemberAndType() {
        TestApp app;
        Database &db = app.db();
        // One card type, 金卡, and one member 李四 holding card 8001 of that type; K1 is paid with
        // that card and tied to the member, while K2 has neither.
        exec(db, "insert into RebateInfo(TypeName,Rebate) values('金卡',90)");
        const qint64 cust = db.insert(QStringLiteral("insert into CustomerInfo(CustomerName) values('李四')"), {},
                                      QStringLiteral("CustID"));
        exec(db, "insert into CardInfo(CardID,CardType,CardCustID,CardState) values('8001',1,:c,1)",
             {{QStringLiteral(":c"), cust}});
        header(db, QStringLiteral("K1"), QStringLiteral("2026-11-30 10:00:00"), 1, 0, {}, QStringLiteral("01"),
               yuan("12.34"), QStringLiteral("8001"));
        db.exec(QStringLiteral("update ConsumeMaster set ConCustID=:c where KHConsumeSN='K1'"),
                {{QStringLiteral(":c"), cust}});
        header(db, QStringLiteral("K2"), QStringLiteral("2026-11-30 11:00:00"));
        // Card prefix 80, name 李 and type 金 together must all match, which only K1 does.
        const RowSet rs =
            salesBills(db, {QStringLiteral("80"), QStringLiteral("李"), {}, QStringLiteral("金"), kFrom, kTo});
        QCOMPARE(column(rs, QStringLiteral("KHConsumeSN")), QStringList{"K1"});
        QCOMPARE(rs.value(0, QStringLiteral("TypeName")).toString(), QStringLiteral("金卡"));
        QCOMPARE(rs.money(0, QStringLiteral("SJXFCJE")), yuan("12.34"));
        // A type text no card type contains leaves nothing.
        QCOMPARE(salesBills(db, {{}, {}, {}, QStringLiteral("银"), kFrom, kTo}).size(), 0);
        // A card whose type is gone, and a bill without a card, are listed with no type.
        exec(db, "insert into CardInfo(CardID,CardType,CardCustID,CardState) values('8002',7,:c,1)",
             {{QStringLiteral(":c"), cust}});
        header(db, QStringLiteral("K3"), QStringLiteral("2026-11-30 12:00:00"), 1, 0, {}, QStringLiteral("01"),
               yuan("1.00"), QStringLiteral("8002"));
        const RowSet all = salesBills(db, {{}, {}, {}, {}, kFrom, kTo});
        // Newest first; K3 and K2 both carry a NULL type, shown as empty text.
        QCOMPARE(column(all, QStringLiteral("KHConsumeSN")), (QStringList{"K3", "K2", "K1"}));
        QCOMPARE(column(all, QStringLiteral("TypeName")), (QStringList{"", "", "金卡"}));
        QVERIFY(all.value(0, QStringLiteral("TypeName")).isNull());
        // A bill with no type never matches a type filter, so 金 still selects only K1.
        QCOMPARE(salesBills(db, {{}, {}, {}, QStringLiteral("金"), kFrom, kTo}).size(), 1);
    }

    void settleTexts() {
        // Mark 0 reads as not yet settled and 4 as a free bill; the merged mark 9 has no text.
        QCOMPARE(settleText(0), QStringLiteral("尚未结账"));
        QCOMPARE(settleText(4), QStringLiteral("顾客免单"));
        QCOMPARE(settleText(9), QString());
    }

    // An item without a stock row is still listed, with empty stock columns.
    void stock() {
        TestApp app;
        centre(app);
        Database &db = app.db();
        // With no filter, every item of the centre is listed; row 0 has no stock row and so a NULL
        // quantity, while row 2 holds 4.
        RowSet rs = itemStock(db, false, {});
        QCOMPARE(rs.size(), 5);
        QCOMPARE(rs.value(2, QStringLiteral("itemSL")).toDouble(), 4.0);
        QVERIFY(rs.value(0, QStringLiteral("itemSL")).isNull());
        QCOMPARE(column(itemStock(db, false, QStringLiteral("可")), QStringLiteral("Description")),
                 QStringList{"可乐"});
        // With the flag set, the letter c selects 搓背 and 茶水, so the match is not made on the
        // description text itself.
        QCOMPARE(column(itemStock(db, true, QStringLiteral("c")), QStringLiteral("Description")),
                 (QStringList{"搓背", "茶水"}));
        // 毛巾's YDH is 10 − 3.5 = 6.5, THLJSL less DefItemSL; 拖鞋 at 2 − 2 = 0 is still listed when
        // no name is given.
        exec(db, "insert into ZKSP(ItemName,THLJSL,DefItemSL) values('毛巾',10,3.5),('拖鞋',2,2)");
        rs = giftStock(db, QStringLiteral("毛"));
        QCOMPARE(rs.size(), 1);
        QCOMPARE(rs.value(0, QStringLiteral("YDH")).toDouble(), 6.5);
        QCOMPARE(giftStock(db, {}).size(), 2);
    }

    void reversalFilters_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("bills");
        // Only R0, R1 and R2 are reversed inside the range, so an empty card filter gives those
        // three, and the prefix 80 keeps only R1 with card 8001.
        QTest::newRow("card prefix") << int(ByCard) << "80" << true << QStringList{"R1"};
        QTest::newRow("card empty") << int(ByCard) << "" << true << QStringList{"R0", "R1", "R2"};
        // Strictly above: R1 at 10.01 passes while R2 at exactly 10 does not, whether typed as 10
        // or 10.00.
        QTest::newRow("amount above") << int(ByAmountAbove) << "10" << true << QStringList{"R1"};
        QTest::newRow("amount exact fen") << int(ByAmountAbove) << "10.00" << true << QStringList{"R1"};
        // An amount that is not a number, or is empty, is refused with a format message and no
        // rows, not run as a query.
        QTest::newRow("amount text") << int(ByAmountAbove) << "10 or 1=1" << false << QStringList{};
        QTest::newRow("amount empty") << int(ByAmountAbove) << "" << false << QStringList{};
        // 系统 keeps all three bills stamped admin, while x keeps none.
        QTest::newRow("operator prefix") << int(ByOperator) << "系统" << true << QStringList{"R0", "R1", "R2"};
        QTest::newRow("operator no match") << int(ByOperator) << "x" << true << QStringList{};
        // An empty name still drops the bills that have no member, and none of these bills has
        // one.
        QTest::newRow("name empty keeps known members") << int(ByName) << "" << true << QStringList{};
    }
    // Reversal time from the from-day to midnight after the to-day, both included; a merged bill
    // (9) is never listed.
    void reversalFilters() {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        QFETCH(QStringList, bills);
        TestApp app;
        Database &db = app.db();
        // R0 is reversed at the from-day's midnight (included), R1 at midnight after the to-day
        // (included), R2 a minute before that; R3 is merged, R4 a minute too late, and R5 never
        // reversed.
        header(db, QStringLiteral("R0"), QStringLiteral("2026-11-20 09:00:00"), 1, 1, {}, QStringLiteral("admin"),
               yuan("5"));
        header(db, QStringLiteral("R1"), QStringLiteral("2026-11-20 09:00:00"), 1, 1, {}, QStringLiteral("admin"),
               yuan("10.01"), QStringLiteral("8001"));
        header(db, QStringLiteral("R2"), QStringLiteral("2026-11-20 09:00:00"), 2, 1, {}, QStringLiteral("admin"),
               yuan("10"));
        header(db, QStringLiteral("R3"), QStringLiteral("2026-11-20 09:00:00"), 9, 1, QStringLiteral("R1"),
               QStringLiteral("admin"), yuan("50"));
        header(db, QStringLiteral("R4"), QStringLiteral("2026-11-20 09:00:00"), 1, 1, {}, QStringLiteral("admin"),
               yuan("60"));
        header(db, QStringLiteral("R5"), QStringLiteral("2026-11-20 09:00:00"), 1, 0, {}, QStringLiteral("admin"),
               yuan("70"));
        exec(db, "update ConsumeMaster set CZSJ='2026-11-24 00:00' where KHConsumeSN in ('R0','R5')");
        exec(db, "update ConsumeMaster set CZSJ='2026-12-02 00:00' where KHConsumeSN in ('R1','R3')");
        exec(db, "update ConsumeMaster set CZSJ='2026-12-01 23:59' where KHConsumeSN='R2'");
        exec(db, "update ConsumeMaster set CZSJ='2026-12-02 00:01' where KHConsumeSN='R4'");
        // Result carries both the outcome, whose message and icon the dialog shows, and the rows.
        const Result r = reversedBills(db, {field, value, {}, kFrom, kTo});
        QCOMPARE(r.outcome.ok, accepted);
        if (!accepted) {
            QCOMPARE(r.outcome.message, QStringLiteral("输入格式不正确!"));
            QCOMPARE(r.outcome.icon, Prompts::Icon::Error);
        }
        QStringList got = column(r.rows, QStringLiteral("KHConsumeSN"));
        // Sorted because this test checks which bills are chosen, not their order.
        got.sort();
        QCOMPARE(got, bills);
    }

    void reversalBillNumberAndSecondsInTime() {
        TestApp app;
        Database &db = app.db();
        // Both bills share the same opening time; only their reversal times, written with seconds,
        // differ.
        header(db, QStringLiteral("20261201001"), QStringLiteral("2026-11-20 09:00:00"), 1, 1);
        header(db, QStringLiteral("20261201002"), QStringLiteral("2026-11-20 09:00:00"), 1, 1);
        // 001 is reversed exactly at midnight after the to-day, 002 exactly at the from-day's
        // midnight; both ends are included, so both are found.
        exec(db, "update ConsumeMaster set CZSJ='2026-12-02 00:00:00' where KHConsumeSN='20261201001'");
        exec(db, "update ConsumeMaster set CZSJ='2026-11-24 00:00:00' where KHConsumeSN='20261201002'");
        QCOMPARE(reversedBills(db, {ByCard, {}, {}, kFrom, kTo}).rows.size(), 2);
        // A full bill number selects just that bill.
        QCOMPARE(column(reversedBills(db, {ByCard, {}, QStringLiteral("20261201001"), kFrom, kTo}).rows,
                        QStringLiteral("KHConsumeSN")),
                 QStringList{"20261201001"});
        // Moving the from-day to 11-25 drops 002, reversed at 11-24 00:00:00.
        QCOMPARE(reversedBills(db, {ByCard, {}, {}, kFrom.addDays(1), kTo}).rows.size(), 1);
    }

    // ydrq holds a bare date: the day after the to-day is included, the one after that is not.
    void reservationDatesAndFilters() {
        TestApp app;
        Database &db = app.db();
        // Y1 is the day before the range and Y4 two days after the to-day; Y2 is on the from-day
        // and Y3 the day after the to-day.
        exec(db, "insert into ydxxb(ydbh,ydr,ydrq,ydsj,lxdh,lxsj,czyid,czyid2) values"
                 "('Y1','王五','2026-11-23','10:00','0571','139','01','02'),"
                 "('Y2','王六','2026-11-24','10:00','0572','138','011','02'),"
                 "('Y3','赵七','2026-12-02','10:00','0571','139','01',''),"
                 "('Y4','赵八','2026-12-03','10:00','0571','139','01','')");
        const ReservationFilter all{{}, {}, {}, {}, {}, {}, kFrom, kTo};
        // Y2 and Y3 in range; Y1 and Y4 outside it.
        QCOMPARE(column(reservations(db, all), QStringLiteral("ydbh")), (QStringList{"Y2", "Y3"}));
        ReservationFilter f = all;
        f.name = QStringLiteral("王");
        // Y1 also matches 王 but lies outside the range.
        QCOMPARE(column(reservations(db, f), QStringLiteral("ydbh")), QStringList{"Y2"});
        f = all;
        f.bookedBy = QStringLiteral("01");
        // Booked-by is a prefix: 01 keeps Y3 (01) and Y2 (011).
        QCOMPARE(reservations(db, f).size(), 2);
        f.phone = QStringLiteral("0571");
        // Filters add up: phone 0571 then removes Y2 (0572).
        QCOMPARE(column(reservations(db, f), QStringLiteral("ydbh")), QStringList{"Y3"});
        f = all;
        f.handledBy = QStringLiteral("02");
        f.mobile = QStringLiteral("138");
        f.number = QStringLiteral("y");
        // Handled by 02, mobile 138 and a lowercase y together keep only Y2.
        QCOMPARE(column(reservations(db, f), QStringLiteral("ydbh")), QStringList{"Y2"});
    }

    // Both ends of the handover range are included, to the second.
    void handoverRange() {
        TestApp app;
        Database &db = app.db();
        // The first row is one second before the range and the last one second after it; both
        // in-range rows are on its exact ends.
        exec(db, "insert into ygjbxx(jbuserid,jbusername,jbsj,jb_cje,jb_xjje) values"
                 "('01','张','2026-11-23 23:59:59',100,100),('01','张','2026-11-24 00:00:00',101,101),"
                 "('011','李','2026-12-01 23:59:59',250,200),('02','王','2026-12-02 00:00:00',300,300)");
        const QDateTime from(kFrom, QTime(0, 0, 0));
        const QDateTime to(kTo, QTime(23, 59, 59));
        RowSet rs = handovers(db, {{}, {}, from, to});
        QCOMPARE(column(rs, QStringLiteral("jbsj")), (QStringList{"2026-11-24 00:00:00", "2026-12-01 23:59:59"}));
        // jb_cje is stored as 250 and read as 250 fen.
        QCOMPARE(rs.money(1, QStringLiteral("jb_cje")), Money::fromFen(250));
        // Staff 011 and name 张 each match one handover in range, 张's other row being one second
        // early.
        QCOMPARE(handovers(db, {QStringLiteral("011"), {}, from, to}).size(), 1);
        QCOMPARE(handovers(db, {{}, QStringLiteral("张"), from, to}).size(), 1);
        // One second more on the end takes in 王's handover at 12-02 00:00:00.
        QCOMPARE(handovers(db, {{}, {}, from, to.addSecs(1)}).size(), 3);
    }

    void chartShowsTheTopItemsAndTheRest_data() {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bars");
        // 25 items give 20 bars and a rest of 5 items; 21 give 20 and a rest holding one item;
        // exactly 20 give no rest bar.
        QTest::newRow("25 items, top 20: 20 and the rest") << 25 << 20 << 21;
        QTest::newRow("21 items: the rest is one item") << 21 << 20 << 21;
        QTest::newRow("exactly 20: no rest") << 20 << 20 << 20;
        QTest::newRow("fewer than the top") << 3 << 20 << 3;
        QTest::newRow("no items") << 0 << 20 << 0;
    }
    // The best sellers by quantity, most first (a tie by amount, then by name), then one "其他" bar
    // holding the others' quantity: the bars add up to the list's total.
    void chartShowsTheTopItemsAndTheRest() {
        QFETCH(int, items);
        QFETCH(int, top);
        QFETCH(int, bars);
        RowSet rs;
        rs.columns = {QStringLiteral("ConItemName"), QStringLiteral("sl1"), QStringLiteral("je1")};
        qint64 total = 0;
        for (int i = 0; i < items; ++i) { // by name, as the list comes; item i sold (i % 7) + 1
            const qint64 quantity = i % 7 + 1;
            total += quantity;
            rs.rows.push_back(
                {QStringLiteral("品%1").arg(i, 2, 10, QLatin1Char('0')), quantity, qint64(100 * (i % 3))});
        }
        // Built from a hand-made list, not from the database, so the ranking and the rest can be
        // checked alone.
        const QVector<ChartBar> chart = chartBars(rs, top);
        QCOMPARE(chart.size(), bars);
        qint64 sum = 0;
        for (const ChartBar &b : chart)
            sum += b.quantity;
        QCOMPARE(sum, total);
        const bool rest = items > top;
        // The 其他 bar appears exactly when there are more items than the top count.
        QCOMPARE(!chart.isEmpty() && chart.last().name == QStringLiteral("其他"), rest);
        // The ranked bars never rise in quantity; the rest bar is left out of that check.
        for (int i = 1; i < chart.size() - (rest ? 1 : 0); ++i)
            QVERIFY(chart[i - 1].quantity >= chart[i].quantity);
        if (items >= 7) {
            // Sold 7: items 6, 13, 20 (amounts 0, 100, 200): the largest amount first.
            QCOMPARE(chart[0].name, items > 20 ? QStringLiteral("品20") : QStringLiteral("品13"));
        }
    }

    // The number of bars is the workstation's config.ini [Reports] ChartTopItems; 20 when it is
    // missing or not a positive number.
    void chartTopItemsSetting_data() {
        // Each row writes config.ini into a fresh folder, or writes none, and reads the settings
        // from that folder.
        QTest::addColumn<QString>("ini");
        QTest::addColumn<int>("top");
        QTest::newRow("no file") << QString() << 20;
        QTest::newRow("set") << QStringLiteral("[Reports]\nChartTopItems=12\n") << 12;
        QTest::newRow("not a number") << QStringLiteral("[Reports]\nChartTopItems=many\n") << 20;
        // Zero counts as not positive and falls back to 20, the same as text.
        QTest::newRow("zero") << QStringLiteral("[Reports]\nChartTopItems=0\n") << 20;
    }
    void chartTopItemsSetting() {
        QFETCH(QString, ini);
        QFETCH(int, top);
        TestApp app;
        QTemporaryDir dir;
        if (!ini.isEmpty()) {
            QFile f(dir.filePath(QStringLiteral("config.ini")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini.toUtf8());
        }
        // The value comes from the folder's config.ini, passed in as the path.
        QCOMPARE(settings::LoadSysSettings(app.db(), dir.path()).chartTopItems, top);
    }
};

QTEST_GUILESS_MAIN(TestSalesQueries)
#include "tst_salesqueries.moc"
