// SPDX-License-Identifier: GPL-3.0-or-later
#include "../frontdesk/frontdeskfixture.h"

#include "frontdesk/billing.h"
#include "frontdesk/checkout.h"
#include "frontdesk/consumption.h"
#include "frontdesk/handcards.h"
#include "frontdesk/reversal.h"
#include "reports/daysummary.h"
#include "reports/financequeries.h"
#include "reports/salesqueries.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace financequeries;
using namespace fixture;

namespace {

const Confirm yes = [](const QString &) { return true; };

Money yuan(const char *text) {
    return *Money::parse(QString::fromUtf8(text));
}

QStringList column(const RowSet &rs, const QString &name) {
    QStringList out;
    for (int r = 0; r < rs.size(); ++r)
        out << rs.value(r, name).toString();
    return out;
}

// A bill header: number, opening time, state, rate, settlement time and settler.
void header(Database &db, const QString &sn, const QString &time, int jzbz = 1, double xfzl = 100,
            const QString &jzsj = {}, const QString &settler = QStringLiteral("01"), const QString &jzdh = {},
            int canceled = 0) {
    db.exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,ConsumeTime,JZBZ,XFZL,JZSJ,JZR_ID,JZDH,UserID,"
                           "IsCanceled) values(:sn,:t,:z,:zl,:js,:jr,:dh,'01',:c)"),
            {{QStringLiteral(":sn"), sn},
             {QStringLiteral(":t"), time},
             {QStringLiteral(":z"), jzbz},
             {QStringLiteral(":zl"), xfzl},
             {QStringLiteral(":js"), jzsj.isEmpty() ? QVariant() : QVariant(jzsj)},
             {QStringLiteral(":jr"), settler},
             {QStringLiteral(":dh"), jzdh.isEmpty() ? sn : jzdh},
             {QStringLiteral(":c"), canceled}});
}

void line(Database &db, const QString &sn, const QString &item, Money cost, int rebate = 100, int flag = 0) {
    db.exec(QStringLiteral("insert into ConsumeDetail(KHConsumeSN,ConItemName,Price,Num,Cost,Rebate,RealPay,ItemFlag) "
                           "values(:sn,:i,:p,1,:c,:r,:rp,:f)"),
            {{QStringLiteral(":sn"), sn},
             {QStringLiteral(":i"), item},
             {QStringLiteral(":p"), QVariant::fromValue(cost)},
             {QStringLiteral(":c"), QVariant::fromValue(cost)},
             {QStringLiteral(":r"), rebate},
             {QStringLiteral(":rp"), QVariant::fromValue(cost.percent(rebate))},
             {QStringLiteral(":f"), flag}});
}

// What checkout stores for the settled groups: on the main bill the payable, the group's lines at
// its (whole) rate to the fen; on every bill its own lines.
void settleAsCheckout(Database &db) {
    const RowSet mains = db.query(QStringLiteral("select KHConsumeSN,XFZL from ConsumeMaster where JZBZ>0 and JZBZ<9"));
    for (int i = 0; i < mains.size(); ++i) {
        const Params p{{QStringLiteral(":m"), mains.value(i, QStringLiteral("KHConsumeSN"))}};
        const Money lines = Money::fromFen(
            db.scalar(QStringLiteral("select coalesce(sum(RealPay),0) from ConsumeDetail inner join ConsumeMaster on "
                                     "ConsumeDetail.KHConsumeSN=ConsumeMaster.KHConsumeSN where JZDH=:m"),
                      p)
                .toLongLong());
        db.exec(QStringLiteral("update ConsumeMaster set SJXFCJE=:je where KHConsumeSN=:m"),
                {p.front(),
                 {QStringLiteral(":je"),
                  QVariant::fromValue(lines.percent(qRound(mains.value(i, QStringLiteral("XFZL")).toDouble())))}});
    }
    db.exec(QStringLiteral("update ConsumeMaster set RealFeeTotal=(select coalesce(sum(RealPay),0) from ConsumeDetail "
                           "where ConsumeDetail.KHConsumeSN=ConsumeMaster.KHConsumeSN) where JZBZ<>0"));
}

void payments(Database &db, const QString &sn, Money paid, Money cash, Money change, Money card = {}) {
    db.exec(QStringLiteral("update ConsumeMaster set SJXFCJE=:je,RealCash=:xj,ZLJE=:zl,HYKJE=:k where KHConsumeSN=:sn"),
            {{QStringLiteral(":je"), QVariant::fromValue(paid)},
             {QStringLiteral(":xj"), QVariant::fromValue(cash)},
             {QStringLiteral(":zl"), QVariant::fromValue(-change)},
             {QStringLiteral(":k"), QVariant::fromValue(card)},
             {QStringLiteral(":sn"), sn}});
}

QString billWith(TestApp &app, const QString &card, const QList<qint64> &items) {
    if (!billing::openBill(*app.ctx, {card, 1, {}, handcards::Free}).ok)
        qFatal("open failed");
    const auto opened = consumption::open(*app.ctx, card);
    for (qint64 item : items)
        if (!consumption::addLine(*app.ctx, opened.header, item, QStringLiteral("07")).ok)
            qFatal("add failed");
    if (!consumption::placeOrder(*app.ctx, opened.header).outcome.ok)
        qFatal("order failed");
    consumption::close(*app.ctx, opened.header);
    return opened.header.bill;
}

const QDate kFrom(2026, 11, 24);
const QDate kTo(2026, 12, 1);

// Bills on both sides of the period's bounds (kFrom..kTo), in every state, with one line each; D1
// (at 80 %) has a normal, a free and a returned line.
void boundBills(Database &db) {
    header(db, QStringLiteral("D0"), QStringLiteral("2026-11-23 23:59:59"));
    header(db, QStringLiteral("D1"), QStringLiteral("2026-11-24 00:00:00"), 1, 80);
    header(db, QStringLiteral("D2"), QStringLiteral("2026-12-02 00:00:00"), 2);
    header(db, QStringLiteral("D3"), QStringLiteral("2026-12-02 00:00:01"));
    header(db, QStringLiteral("D4"), QStringLiteral("2026-11-30 10:00:00"), 0);
    header(db, QStringLiteral("D5"), QStringLiteral("2026-11-30 10:00:00"), 4);
    header(db, QStringLiteral("D6"), QStringLiteral("2026-11-30 10:00:00"), 1, 100, {}, {}, {}, 1);
    for (const char *sn : {"D0", "D2", "D3", "D4", "D5", "D6"})
        line(db, QString::fromLatin1(sn), QStringLiteral("足疗"), yuan("10"));
    line(db, QStringLiteral("D1"), QStringLiteral("足疗"), yuan("50"));
    line(db, QStringLiteral("D1"), QStringLiteral("茶水"), yuan("8"), 0);
    line(db, QStringLiteral("D1"), QStringLiteral("可乐"), yuan("-5.5"), 100, 1);
    settleAsCheckout(db); // D1: 44.50 of lines, 35.60 paid
}

DetailFilter allStates() {
    DetailFilter f;
    f.from = kFrom;
    f.to = kTo;
    for (bool &s : f.states)
        s = false;
    return f;
}

// The financial detail's count and totals (Num, Cost, SSJE) two ways: from the kept day sums and
// by walking its lines.
struct KeptAndWalked {
    reportquery::Summary kept, walked;
};
KeptAndWalked keptAndWalked(Database &db, const DetailFilter &f) {
    const QStringList fields{QStringLiteral("Num"), QStringLiteral("Cost"), QStringLiteral("SSJE")};
    const ReportQuery kept = detailQuery(f);
    ReportQuery walked = kept;
    walked.summary = {};
    return {reportquery::summarize(db, kept, fields), reportquery::summarize(db, walked, fields)};
}

} // namespace

class TestFinanceQueries : public QObject {
    Q_OBJECT
private slots:
    // A merged group settled at the real checkout: its lines come under the settling bill, with
    // the bill's rate; the amounts of the lines add up to what the bill took.
    void mergedGroupThroughCheckout() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        const QString main = billWith(app, QStringLiteral("A01"), {1, 3});
        const QString other = billWith(app, QStringLiteral("A02"), {2});
        app.db().exec(QStringLiteral("update ConsumeMaster set JZDH=:m where KHConsumeSN=:o"),
                      {{QStringLiteral(":m"), main}, {QStringLiteral(":o"), other}});
        const auto opened = checkout::open(app.db(), QStringLiteral("A01"));
        QVERIFY(opened.outcome.ok);
        checkout::Payment p;
        p.consumption = opened.group.consumption;  // 68 + 5.50 + 30 = 103.50
        p.mode = checkout::RoundingMode::Truncate; // 103.00: a rate that is not a whole percent
        p.tenders.cashAmount = yuan("110");
        const auto s = checkout::pay(*app.ctx, opened.group, p, yes);
        QVERIFY2(s.outcome.ok, qPrintable(s.outcome.message));
        const QDate today = app.clock.now().date();
        DetailFilter f;
        f.from = f.to = today;
        const RowSet rs = detail(app.db(), f);
        QCOMPARE(column(rs, QStringLiteral("KHConsumeSN")), (QStringList{main, main, main}));
        QCOMPARE(column(rs, QStringLiteral("ItemText")), (QStringList{"足疗", "可乐", "搓背"}));
        QCOMPARE(column(rs, QStringLiteral("StateText")), (QStringList{"正常结账", "正常结账", "正常结账"}));
        qint64 sum = 0;
        for (int r = 0; r < rs.size(); ++r)
            sum += rs.money(r, QStringLiteral("SSJE")).fen();
        QCOMPARE(Money::fromFen(sum), yuan("103")); // 67.67 + 5.47 + 29.86
        QCOMPARE(column(rs, QStringLiteral("SSJE")), (QStringList{"6767", "547", "2986"}));

        const RowSet t = takings(app.db(), today, today, {});
        QCOMPARE(column(t, QStringLiteral("sj1")), QStringList{today.toString(QStringLiteral("yyyy-MM-dd"))});
        QCOMPARE(t.money(0, QStringLiteral("je1")), yuan("103"));
        QCOMPARE(t.money(0, QStringLiteral("xj1")), yuan("103")); // 110 less 7 change

        // Reversed, the group leaves both tabs.
        QVERIFY(reversal::reverse(*app.ctx, main, yes).ok);
        QCOMPARE(detail(app.db(), f).size(), 0);
        QCOMPARE(takings(app.db(), today, today, {}).size(), 0);
    }

    // Both ends included: a bill opened exactly at midnight after the to-day is listed, one a
    // second later is not; default states list normally settled bills only.
    void detailBoundsAndStates() {
        TestApp app;
        Database &db = app.db();
        boundBills(db);
        DetailFilter f;
        f.from = kFrom;
        f.to = kTo;
        RowSet rs = detail(db, f);
        QCOMPARE(column(rs, QStringLiteral("KHConsumeSN")), (QStringList{"D1", "D1", "D1"}));
        QCOMPARE(column(rs, QStringLiteral("ItemText")), (QStringList{"足疗", "茶水(赠)", "可乐(退)"}));
        QCOMPARE(column(rs, QStringLiteral("ZL")), (QStringList{"80.00", "0.00", "80.00"}));
        QCOMPARE(column(rs, QStringLiteral("SSJE")), (QStringList{"4000", "0", "-440"}));
        rs = detail(db, allStates());
        // In the order the bills were opened, then by number.
        QCOMPARE(column(rs, QStringLiteral("KHConsumeSN")), (QStringList{"D1", "D1", "D1", "D4", "D5", "D2"}));
        QCOMPARE(rs.value(5, QStringLiteral("StateText")).toString(), QStringLiteral("顾客挂账"));
        DetailFilter some = allStates();
        some.states[0] = some.states[4] = true;
        QCOMPARE(column(detail(db, some), QStringLiteral("KHConsumeSN")), (QStringList{"D4", "D5"}));
        some = allStates();
        some.item = QStringLiteral("茶");
        QCOMPARE(column(detail(db, some), QStringLiteral("ItemText")), QStringList{"茶水(赠)"});
        some = allStates();
        some.billNo = QStringLiteral("d2");
        QCOMPARE(detail(db, some).size(), 1);
        some = allStates();
        some.staff = QStringLiteral("02");
        QCOMPARE(detail(db, some).size(), 0);
        QCOMPARE(settleText(9), QStringLiteral("未知状态"));
    }

    // The financial totals and the sales chart read kept day sums. After every kind of change to a
    // bill or a line (from this or another workstation), they still equal a walk of the lines
    // themselves, over every filter the sums can answer.
    void keptTotalsFollowEveryWrite() {
        TestApp app;
        Database &db = app.db();
        boundBills(db);
        header(db, QStringLiteral("H1"), QStringLiteral("2026-11-27 12:00:00"), 1, 90);
        header(db, QStringLiteral("M1"), QStringLiteral("2026-11-25 08:00:00"));
        line(db, QStringLiteral("M1"), QStringLiteral("足疗"), yuan("10"));
        for (int i = 0; i < 3; ++i) // 0.15 at 90 % is 0.135: 0.14 paid, 0.05, 0.05 and 0.04 a line
            line(db, QStringLiteral("H1"), QStringLiteral("茶水"), yuan("0.05"));
        settleAsCheckout(db);

        const QStringList fields{QStringLiteral("Num"), QStringLiteral("Cost"), QStringLiteral("SSJE")};
        QVector<DetailFilter> filters{DetailFilter{}, allStates(), allStates(), allStates(), allStates()};
        filters[0].from = kFrom;
        filters[0].to = kTo;
        filters[2].states[0] = filters[2].states[4] = true;
        filters[3].staff = QStringLiteral("01");
        filters[4].staff = QStringLiteral("02");
        const auto check = [&](const char *step) {
            for (int i = 0; i < filters.size(); ++i) {
                QVERIFY(detailQuery(filters[i]).summary);
                const auto [a, b] = keptAndWalked(db, filters[i]);
                QVERIFY2(a.rows == b.rows && a.totals == b.totals, qPrintable(QStringLiteral("%1, filter %2: %3/%4")
                                                                                  .arg(QLatin1String(step))
                                                                                  .arg(i)
                                                                                  .arg(a.rows)
                                                                                  .arg(b.rows)));
            }
            QCOMPARE(daysummary::staleDays(db, kFrom, kTo), 0);
            for (const QString &staff : {QString(), QStringLiteral("01")}) {
                const RowSet chart = salesqueries::itemSales(db, staff, kFrom, kTo);
                const RowSet lines = db.query(
                    QStringLiteral("select ConItemName,sum(Num) as sl1,sum(RealPay) as je1 from ConsumeDetail inner "
                                   "join ConsumeMaster on ConsumeDetail.KHConsumeSN=ConsumeMaster.KHConsumeSN where "
                                   "IsCanceled=0 and ConsumeMaster.UserID like :u and ConsumeTime >= '2026-11-24' "
                                   "and ConsumeTime < '2026-12-02' group by ConItemName order by ConItemName"),
                    {{QStringLiteral(":u"), staff + QStringLiteral("%")}});
                QVERIFY2(chart.rows == lines.rows, step);
            }
        };
        check("seeded");
        // What the walk gives on the seeded bills, so the comparison is not of two equal mistakes.
        reportquery::Summary seeded = reportquery::summarize(db, detailQuery(allStates()), fields);
        QCOMPARE(seeded.rows, 10); // D1 x3, H1 x3, D4, D5, M1 and D2 at midnight after the to-day
        // D1, H1, then M1, D5 (free) and D2 (charged to account) as received; D4 is open: nothing yet.
        QCOMPARE(seeded.totals.value(QStringLiteral("SSJE")).toLongLong(), 4000 + 0 - 440 + 14 + 3 * 1000);
        QVERIFY(!salesqueries::itemSales(db, {}, kFrom, kTo).rows.isEmpty());

        const QStringList writes{
            QStringLiteral("insert into ConsumeDetail(KHConsumeSN,ConItemName,Num,Cost,RealPay,Rebate) "
                           "values('D1','搓背',2,3000,2400,100)"),
            QStringLiteral("update ConsumeDetail set Cost=1234,RealPay=1000 where KHConsumeSN='D4'"),
            QStringLiteral("delete from ConsumeDetail where KHConsumeSN='D5'"),
            // M1 merged under D1: its lines move to D1's day in the financial report.
            QStringLiteral("update ConsumeMaster set JZDH='D1' where KHConsumeSN='M1'"),
            QStringLiteral("update ConsumeMaster set JZBZ=3 where KHConsumeSN='D1'"),
            QStringLiteral("update ConsumeMaster set XFZL=90 where KHConsumeSN='D1'"),
            QStringLiteral("update ConsumeMaster set IsCanceled=1 where KHConsumeSN='D4'"),
            QStringLiteral("update ConsumeMaster set ConsumeTime='2026-11-28 09:00:00' where KHConsumeSN='D6'"),
            QStringLiteral("update ConsumeMaster set IsCanceled=0 where KHConsumeSN='D6'"),
            QStringLiteral("update ConsumeMaster set UserID='02' where KHConsumeSN='D1'"),
            QStringLiteral("update ConsumeDetail set KHConsumeSN='H1' where KHConsumeSN='D1' and ConItemName='足疗'"),
            QStringLiteral("update ConsumeMaster set ConsumeTime='2026-12-02 00:00:00' where KHConsumeSN='H1'"),
            QStringLiteral("delete from ConsumeMaster where KHConsumeSN='D1'"),
            QStringLiteral("insert into ConsumeMaster(KHConsumeSN,ConsumeTime,JZBZ,JZDH,UserID,XFZL) "
                           "values('D1','2026-11-26 07:00:00',1,'D1','01',100)"),
        };
        for (const QString &sql : writes) {
            db.exec(sql);
            check(qPrintable(sql));
        }
        // Another workstation's write takes the day out just the same.
        auto other = app.connectAgain();
        other->exec(QStringLiteral("update ConsumeDetail set Cost=Cost+1 where KHConsumeSN='D1'"));
        QVERIFY(daysummary::staleDays(db, kFrom, kTo) > 0);
        check("other workstation");
    }

    // Another workstation writes lines while this one sums the same days over and over: afterwards
    // no day is taken for current without every line written to it (no write slips in between a
    // day's summing and its mark).
    void keptTotalsSurviveWritesWhileSumming() {
        TestApp app;
        Database &db = app.db();
        boundBills(db);
        std::unique_ptr<Database> other = app.connectAgain();
        const QStringList bills{QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("D4"), QStringLiteral("D5")};
        std::atomic<bool> done{false};
        QString failure;
        std::thread writer([&] {
            try {
                for (int i = 0; i < 200; ++i)
                    other->exec(QStringLiteral("insert into ConsumeDetail(KHConsumeSN,ConItemName,Num,Cost,RealPay,"
                                               "Rebate) values(:sn,'茶水',1,:c,:c,95)"),
                                {{QStringLiteral(":sn"), bills[i % bills.size()]}, {QStringLiteral(":c"), 101 + i}});
            } catch (const DbError &e) {
                failure = e.text();
            }
            done = true;
        });
        int rounds = 0;
        while (!done) {
            db.exec(QStringLiteral("delete from RptDay"));
            daysummary::refresh(db, kFrom, kTo);
            ++rounds;
            std::this_thread::sleep_for(std::chrono::milliseconds(2)); // as a report is not asked twice at once
        }
        writer.join();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(rounds > 1);
        const auto [kept, lines] = keptAndWalked(db, allStates());
        QCOMPARE(lines.rows, 6 + 200);
        QCOMPARE(kept.rows, lines.rows);
        QCOMPARE(kept.totals, lines.totals);
    }

    // The program sums past days in short steps in the background: never today, and the same sums
    // as a report's own refresh.
    void keeperSumsPastDaysInTheBackground() {
        TestApp app; // today is 2026-12-01
        Database &db = app.db();
        header(db, QStringLiteral("P1"), QStringLiteral("2026-11-20 23:59:59"));
        header(db, QStringLiteral("P2"), QStringLiteral("2026-11-28 00:00:00"), 2, 85);
        header(db, QStringLiteral("P3"), QStringLiteral("2026-11-30 18:00:00"), 0);
        header(db, QStringLiteral("T1"), QStringLiteral("2026-12-01 09:00:00"));
        for (const char *sn : {"P1", "P2", "P3", "T1"})
            line(db, QString::fromLatin1(sn), QStringLiteral("足疗"), yuan("12.35"));
        settleAsCheckout(db);
        const auto kept = [&db] { return db.query(QStringLiteral("select count(*) from RptDay")).rows[0][0].toInt(); };

        daysummary::Keeper keeper(*app.ctx);
        QSignalSpy finished(&keeper, &daysummary::Keeper::finished);
        keeper.start(1, 1);
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!keeper.isActive());
        QCOMPARE(daysummary::staleDays(db, QDate(2026, 11, 20), QDate(2026, 11, 30)), 0);
        QCOMPARE(kept(), 11); // 11-20 to 11-30, nothing before the first bill, not today
        QCOMPARE(daysummary::staleDays(db, kTo, kTo), 1);

        DetailFilter f = allStates();
        f.from = QDate(2026, 11, 20);
        f.to = QDate(2026, 11, 29);
        const auto [a, b] = keptAndWalked(db, f);
        QCOMPARE(a.rows, 2);
        QCOMPARE(a.rows, b.rows);
        QCOMPARE(a.totals, b.totals);
        QCOMPARE(a.totals.value(QStringLiteral("SSJE")).toLongLong(), 1235 + 1050); // 12.35 x 85 % = 10.4975
    }

    void takingsByDay() {
        TestApp app;
        Database &db = app.db();
        header(db, QStringLiteral("T1"), QStringLiteral("2026-11-24 09:00:00"), 1, 100,
               QStringLiteral("2026-11-24 00:00:00"));
        payments(db, QStringLiteral("T1"), yuan("80"), yuan("100"), yuan("20"));
        header(db, QStringLiteral("T2"), QStringLiteral("2026-11-24 09:00:00"), 1, 100,
               QStringLiteral("2026-11-24 18:00:00"), QStringLiteral("011"));
        payments(db, QStringLiteral("T2"), yuan("30.05"), yuan("0"), yuan("0"), yuan("30.05"));
        header(db, QStringLiteral("T3"), QStringLiteral("2026-12-01 09:00:00"), 1, 100,
               QStringLiteral("2026-12-02 00:00:00"), QStringLiteral("02"));
        payments(db, QStringLiteral("T3"), yuan("5"), yuan("5"), yuan("0"));
        header(db, QStringLiteral("T4"), QStringLiteral("2026-12-01 09:00:00"), 1, 100,
               QStringLiteral("2026-12-02 00:00:01"));
        payments(db, QStringLiteral("T4"), yuan("7"), yuan("7"), yuan("0"));
        header(db, QStringLiteral("T5"), QStringLiteral("2026-11-26 09:00:00"), 2, 100,
               QStringLiteral("2026-11-26 10:00:00"));
        payments(db, QStringLiteral("T5"), yuan("9"), yuan("9"), yuan("0"));
        header(db, QStringLiteral("T6"), QStringLiteral("2026-11-23 09:00:00"), 1, 100,
               QStringLiteral("2026-11-23 23:59:59"));
        payments(db, QStringLiteral("T6"), yuan("9"), yuan("9"), yuan("0"));
        RowSet rs = takings(db, kFrom, kTo, {});
        // No row for a day without normally settled bills (the credited T5's day).
        QCOMPARE(column(rs, QStringLiteral("sj1")), (QStringList{"2026-11-24", "2026-12-02"}));
        QCOMPARE(rs.money(0, QStringLiteral("xj1")), yuan("80"));
        QCOMPARE(rs.money(0, QStringLiteral("hyk1")), yuan("30.05"));
        QCOMPARE(rs.money(0, QStringLiteral("je1")), yuan("110.05"));
        QCOMPARE(rs.money(1, QStringLiteral("je1")), yuan("5"));
        // The settler filter is a prefix: 01 also selects 011.
        rs = takings(db, kFrom, kTo, QStringLiteral("01"));
        QCOMPARE(column(rs, QStringLiteral("sj1")), QStringList{"2026-11-24"});
        QCOMPARE(rs.money(0, QStringLiteral("je1")), yuan("110.05"));
        QCOMPARE(takings(db, kFrom, kTo, QStringLiteral("011")).money(0, QStringLiteral("je1")), yuan("30.05"));
    }
};

QTEST_GUILESS_MAIN(TestFinanceQueries)
#include "tst_financequeries.moc"
