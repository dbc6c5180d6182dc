// What the lines of a settled group received: the split of its payable, and the same amounts for
// the same bill in every report and window that shows them.
#include "settledfixture.h"

#include "frontdesk/received.h"
#include "frontdesk/reversal.h"
#include "reports/billreports.h"
#include "reports/commission.h"
#include "reports/financequeries.h"
#include "reports/reportquery.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <random>

using namespace fixture;

namespace {

QVector<Money> amounts(const QStringList &texts) {
    QVector<Money> out;
    for (const QString &t : texts)
        out << *Money::parse(t);
    return out;
}

QStringList texts(const QVector<Money> &amounts) {
    QStringList out;
    for (Money m : amounts)
        out << m.toString();
    return out;
}

// A member card of its own card type (the type's discount), holding balance.
void memberCard(TestApp &app, const QString &no, int discount, Money balance) {
    Database &db = app.db();
    const qint64 type =
        db.insert(QStringLiteral("insert into RebateInfo(TypeName,Rebate) values(:n,:r)"),
                  {{QStringLiteral(":n"), QStringLiteral("卡%1").arg(discount)}, {QStringLiteral(":r"), discount}},
                  QStringLiteral("CardType"));
    const QString person = QStringLiteral("11010119900101%1").arg(no.right(4));
    const qint64 cust =
        db.insert(QStringLiteral("insert into CustomerInfo(CustomerName,CustomerID,FSBZ) "
                                 "values(:name,:id,1)"),
                  {{QStringLiteral(":name"), QStringLiteral("会员") + no}, {QStringLiteral(":id"), person}},
                  QStringLiteral("CustID"));
    db.exec(QStringLiteral("insert into CardInfo(CardID,CardType,CardPwd,CardCustID,CustomerID,CardState,Balance) "
                           "values(:no,:t,:pwd,:c,:id,1,:b)"),
            {{QStringLiteral(":no"), no},
             {QStringLiteral(":t"), type},
             {QStringLiteral(":pwd"), cardpasswords::initialMarker()},
             {QStringLiteral(":c"), cust},
             {QStringLiteral(":id"), person},
             {QStringLiteral(":b"), QVariant::fromValue(balance)}});
}

// How a group is paid: by card (its share, as the payment window computes it) and the rest in cash
// or by credit card; or charged to account.
struct Paid {
    QString card = {}; // empty: no member card
    checkout::RoundingMode mode = checkout::RoundingMode::None;
    Money cash = {};         // handed over for what the card does not cover
    bool creditCard = false; // the rest by credit card
    bool account = false;    // 顾客挂账
};

QString settle(TestApp &app, const QString &handCard, const Paid &how) {
    const checkout::Group g = groupOf(app, handCard);
    if (how.account) {
        const Outcome o =
            checkout::credit(*app.ctx, g, {QStringLiteral("单位"), QStringLiteral("月结"), false, {}}, yes);
        if (!o.ok)
            qFatal("credit failed: %s", qPrintable(o.message));
        return g.mainBill;
    }
    checkout::Payment p;
    p.consumption = g.consumption;
    p.mode = how.mode;
    Money payable = checkout::payable(g.consumption, 100, how.mode);
    p.tenders.cash = false;
    if (!how.card.isEmpty()) {
        const auto found = checkout::findCard(app.db(), how.card);
        p.card = found.card;
        payable = checkout::payable(g.consumption, found.card.discount, how.mode);
        p.tenders.card = true;
        p.tenders.cardAmount = checkout::cardShare(found.card.balance, payable);
    }
    const Money rest = payable - p.tenders.cardAmount;
    if (how.creditCard) {
        p.tenders.creditCard = true;
        p.tenders.creditAmount = rest;
        p.tenders.creditCardNo = QStringLiteral("6222000011112222");
    } else if (!rest.isZero()) {
        p.tenders.cash = true;
        p.tenders.cashAmount = how.cash;
    }
    const auto s = checkout::pay(*app.ctx, g, p, yes);
    if (!s.outcome.ok)
        qFatal("pay failed: %s", qPrintable(s.outcome.message));
    return g.mainBill;
}

// Each line's received amount in a line report, by line id.
QHash<qint64, qint64> byLine(const RowSet &rs) {
    QHash<qint64, qint64> out;
    const int id = rs.column(QStringLiteral("LineID")), paid = rs.column(QStringLiteral("SSJE"));
    for (const auto &row : rs.rows)
        out.insert(row[id].toLongLong(), row[paid].toLongLong());
    return out;
}

// The same report read a page of `size` rows at a time, and streamed in batches of `size`: groups
// are cut at every place.
RowSet paged(Database &db, const ReportQuery &q, int size) {
    RowSet out;
    for (reportquery::After after;;) {
        RowSet page = reportquery::page(db, q, after, size);
        out.columns = page.columns;
        out.rows += page.rows;
        if (page.size() < size)
            return out;
        after = reportquery::keyOf(q, page, page.size() - 1);
    }
}
RowSet streamed(Database &db, const ReportQuery &q, int size) {
    RowSet out, batch;
    reportquery::Cursor cur(db, q, size);
    while (cur.next(batch)) {
        out.columns = batch.columns;
        out.rows += batch.rows;
    }
    return out;
}

} // namespace

class TestReceived : public QObject {
    Q_OBJECT
private slots:
    void split_data() {
        QTest::addColumn<QString>("payable");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("shares");
        QTest::newRow("card 90, exact") << "71.10" << QStringList{"68.00", "11.00"} << QStringList{"61.20", "9.90"};
        // 61.1376..., 26.9724..., 9.8899...: the two fen left go to .99 and .76.
        QTest::newRow("取整, largest remainders")
            << "98.00" << QStringList{"68.00", "30.00", "11.00"} << QStringList{"61.14", "26.97", "9.89"};
        QTest::newRow("equal remainders, the earlier line")
            << "0.02" << QStringList{"1.00", "1.00", "1.00"} << QStringList{"0.01", "0.01", "0.00"};
        QTest::newRow("free line") << "45.00" << QStringList{"50.00", "0.00"} << QStringList{"45.00", "0.00"};
        QTest::newRow("returned line") << "65.00" << QStringList{"136.00", "0.00", "-68.00"}
                                       << QStringList{"130.00", "0.00", "-65.00"};
        // 2.9304 and -2.9304: the returned line's share mirrors the line it takes back.
        QTest::newRow("returned line, remainders")
            << "0.88" << QStringList{"3.33", "-3.33", "1.00"} << QStringList{"2.93", "-2.93", "0.88"};
        QTest::newRow("四舍五入 above the consumption")
            << "90.00" << QStringList{"44.50", "44.90"} << QStringList{"44.80", "45.20"};
        QTest::newRow("lines summing to nothing")
            << "0.00" << QStringList{"10.00", "-10.00"} << QStringList{"0.00", "0.00"};
        QTest::newRow("payable without consumption, evenly")
            << "1.01" << QStringList{"10.00", "-10.00"} << QStringList{"0.51", "0.50"};
        QTest::newRow("consumption below 0")
            << "-10.00" << QStringList{"5.00", "-15.00"} << QStringList{"5.00", "-15.00"};
        QTest::newRow("one line") << "3421.00" << QStringList{"3888.00"} << QStringList{"3421.00"};
        QTest::newRow("no lines") << "5.00" << QStringList{} << QStringList{};
    }
    void split() {
        QFETCH(QString, payable);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, shares);
        QCOMPARE(texts(received::split(*Money::parse(payable), amounts(lines))), shares);
    }

    // Random groups: the shares add up to the payable, each within a fen of its exact share, and
    // the same lines split the same way again.
    void splitAddsUp() {
        std::mt19937 rng(20261201);
        std::uniform_int_distribution<int> count(1, 12), kind(0, 9);
        std::uniform_int_distribution<qint64> fen(1, 400000);
        for (int round = 0; round < 3000; ++round) {
            QVector<Money> lines;
            qint64 total = 0;
            for (int i = count(rng); i > 0; --i) {
                const int k = kind(rng);
                const qint64 a = k == 0 ? 0 : k == 1 ? -fen(rng) / 4 : fen(rng);
                lines << Money::fromFen(a);
                total += a;
            }
            if (total == 0)
                continue;
            const qint64 payable = std::uniform_int_distribution<qint64>(0, 2 * std::abs(total))(rng);
            const QVector<Money> shares = received::split(Money::fromFen(payable), lines);
            qint64 sum = 0;
            for (int i = 0; i < lines.size(); ++i) {
                sum += shares[i].fen();
                // |share x total - payable x amount| < |total|
                const long double off = static_cast<long double>(shares[i].fen()) * total -
                                        static_cast<long double>(payable) * lines[i].fen();
                QVERIFY2(std::fabs(off) < std::fabs(static_cast<long double>(total)),
                         qPrintable(QString::number(round)));
            }
            QCOMPARE(sum, payable);
            QCOMPARE(received::split(Money::fromFen(payable), lines), shares);
        }
    }

    void rateText_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("rebate");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 80.0 << 100 << 2 << "80.00";
        QTest::newRow("as checkout stores it") << 9800.0 / 109.0 << 100 << 2 << "89.91";
        QTest::newRow("whole percent") << 9800.0 / 109.0 << 100 << 0 << "90";
        QTest::newRow("with the line's rebate") << 90.0 << 50 << 2 << "45.00";
        QTest::newRow("free line") << 80.0 << 0 << 2 << "0.00";
        QTest::newRow("half to even, up") << 87.5 << 100 << 0 << "88";
        QTest::newRow("half to even, down") << 86.5 << 100 << 0 << "86";
        QTest::newRow("below one percent") << 0.125 << 100 << 2 << "0.12";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 100 << 2 << "0.00";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 100 << 0 << "0";
    }
    void rateText() {
        QFETCH(double, rate);
        QFETCH(int, rebate);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(received::rateText(rate, rebate, decimals), text);
    }

    // Bills settled at the real checkout every way the desk settles them, then read through the bill
    // query, the reversal window, the line grids, the daily takings, the financial report (rows, kept
    // sums and walk) and the commission report, whole, a page and a batch at a time: each bill shows
    // one 实际金额 everywhere, each line one 实收金额, and a group's lines add up to what it was paid.
    void everyWindowShowsTheSameAmounts() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        Database &db = app.db();
        for (int i = 1; i <= 11; ++i)
            addCard(db, QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("102"));
        exec(db, "insert into ConsumeItemInfo(ConsumeItemID,ItemFL,Description,TM,Unit,UnitPrice,ItemKCBZ,tcfs,tcjeb) "
                 "values(6,'02','套餐','TC','份',388800,0,0,0)");
        db.resetKeys(QStringLiteral("ConsumeItemInfo"));
        exec(db, "update ItemDepot set itemSL=100");
        memberCard(app, QStringLiteral("9001"), 90, yuan("1000"));
        memberCard(app, QStringLiteral("9002"), 88, yuan("5000"));
        memberCard(app, QStringLiteral("9003"), 85, yuan("50"));
        memberCard(app, QStringLiteral("9004"), 95, yuan("500"));
        const QString att = QStringLiteral("07"), att2 = QStringLiteral("08");
        using checkout::RoundingMode;
        QStringList mains;
        const auto merge = [&](const QString &main, const QStringList &others) {
            for (const QString &b : others)
                db.exec(QStringLiteral("update ConsumeMaster set JZDH=:m where KHConsumeSN=:o"),
                        {{QStringLiteral(":m"), main}, {QStringLiteral(":o"), b}});
        };
        // Card 90: 68 + 11 = 79.00 at 90 %, 71.10.
        billWith(app, QStringLiteral("C01"), {{1, att, 1}, {3, {}, 2}});
        mains << settle(app, QStringLiteral("C01"), {.card = QStringLiteral("9001")});
        // Card 88 with 取整: 3888.00 at 88 % is 3421.44, 3421.00 paid.
        const QString set = billWith(app, QStringLiteral("C02"), {{6, {}, 1}});
        mains << settle(app, QStringLiteral("C02"), {.card = QStringLiteral("9002"), .mode = RoundingMode::Truncate});
        // Card 85 with 四舍五入, card plus cash: 103.50 at 85 % is 87.975, 88.00: 50 by card, 40 in
        // cash with 2 change.
        billWith(app, QStringLiteral("C03"), {{1, att, 1}, {2, att2, 1}, {3, {}, 1}});
        mains << settle(app, QStringLiteral("C03"),
                        {.card = QStringLiteral("9003"), .mode = RoundingMode::HalfEven, .cash = yuan("40")});
        // Three bills merged, card 90 with 取整: 109.00 at 90 % is 98.10, 98.00.
        const QString merged = billWith(app, QStringLiteral("C04"), {{1, att, 1}});
        merge(merged, {billWith(app, QStringLiteral("C05"), {{2, att2, 1}}),
                       billWith(app, QStringLiteral("C06"), {{3, {}, 2}})});
        mains << settle(app, QStringLiteral("C04"), {.card = QStringLiteral("9001"), .mode = RoundingMode::Truncate});
        // A free and a returned line, card 95 with 四舍五入: 136 + 0 - 68 = 68.00 at 95 % is 64.60,
        // 65.00 paid.
        {
            QVERIFY(billing::openBill(*app.ctx, {QStringLiteral("C07"), 1, {}, handcards::Free}).ok);
            const auto opened = consumption::open(*app.ctx, QStringLiteral("C07"));
            QVERIFY(consumption::addLine(*app.ctx, opened.header, 1, att).ok);
            const qint64 massage = intOf(db, "select max(ID) from ConsumeDetail");
            QVERIFY(consumption::setQuantity(*app.ctx, massage, 2).ok);
            QVERIFY(consumption::addLine(*app.ctx, opened.header, 3, {}).ok);
            QVERIFY(consumption::toggleGift(*app.ctx, intOf(db, "select max(ID) from ConsumeDetail")).ok);
            QVERIFY(consumption::placeOrder(*app.ctx, opened.header).outcome.ok);
            QVERIFY(consumption::returnLine(*app.ctx, massage, 1, QStringLiteral("客人不要")).ok);
            consumption::close(*app.ctx, opened.header);
        }
        mains << settle(app, QStringLiteral("C07"), {.card = QStringLiteral("9004"), .mode = RoundingMode::HalfEven});
        // Cash with 取整, two bills: 35.50 + 68.00 = 103.50, 103.00 paid from 110.
        const QString cashMain = billWith(app, QStringLiteral("C08"), {{2, att2, 1}, {3, {}, 1}});
        merge(cashMain, {billWith(app, QStringLiteral("C09"), {{1, att, 1}})});
        mains << settle(app, QStringLiteral("C08"), {.mode = RoundingMode::Truncate, .cash = yuan("110")});
        // By credit card with 取整: 73.50, 73.00.
        billWith(app, QStringLiteral("C10"), {{1, att, 1}, {3, {}, 1}});
        mains << settle(app, QStringLiteral("C10"), {.mode = RoundingMode::Truncate, .creditCard = true});
        // Charged to account: received is the consumption.
        billWith(app, QStringLiteral("C11"), {{1, att, 1}});
        const QString credited = settle(app, QStringLiteral("C11"), {.account = true});
        mains << credited;

        // What is stored per group: the payable, the money that moved, the consumption of its lines.
        struct Stored {
            qint64 payable = 0, moved = 0, consumption = 0;
        };
        QHash<QString, Stored> stored;
        for (const QString &m : mains) {
            const Params p{{QStringLiteral(":m"), m}};
            Stored &s = stored[m];
            s.payable = intOf(db, "select SJXFCJE from ConsumeMaster where KHConsumeSN=:m", p);
            s.moved = m == credited ? intOf(db, "select GZJE from KHGZXX where KHXFSN=:m", p)
                                    : intOf(db,
                                            "select RealCash+ZLJE+HYKJE+XYKJE+ZPJE+DJQJE from ConsumeMaster "
                                            "where KHConsumeSN=:m",
                                            p);
            s.consumption = intOf(db,
                                  "select sum(RealPay) from ConsumeDetail inner join ConsumeMaster on "
                                  "ConsumeDetail.KHConsumeSN=ConsumeMaster.KHConsumeSN where JZDH=:m",
                                  p);
            QCOMPARE(s.moved, s.payable);
        }
        QCOMPARE(stored[set].payable, yuan("3421").fen());
        QCOMPARE(stored[merged].payable, yuan("98").fen());

        // 实际金额 of each bill: the bill query, the reversal window (paid bills) and the totals of
        // the line grids under them.
        const QDate today = app.clock.now().date();
        billreports::BillFilter bf;
        bf.from = bf.to = today;
        const RowSet listed = billreports::bills(db, bf);
        QCOMPARE(listed.size(), mains.size());
        reversal::Query rq;
        rq.from = rq.to = today;
        const RowSet reversible = reversal::bills(db, rq);
        QCOMPARE(reversible.size(), mains.size() - 1); // not the credited bill
        for (int r = 0; r < listed.size(); ++r) {
            const QString bill = listed.value(r, QStringLiteral("KHConsumeSN")).toString();
            const Stored s = stored.value(bill);
            QCOMPARE(listed.money(r, QStringLiteral("SJJE")).fen(), s.consumption);
            QCOMPARE(listed.money(r, QStringLiteral("SJXFCJE")).fen(), s.payable);
            Money lines;
            for (const RowSet &grid : {billreports::billLines(db, bill), reversal::lines(db, bill)}) {
                lines = Money();
                for (int i = 0; i < grid.size(); ++i)
                    lines += grid.money(i, QStringLiteral("RealPay"));
                QCOMPARE(lines.fen(), s.consumption);
            }
        }
        for (int r = 0; r < reversible.size(); ++r)
            QCOMPARE(reversible.money(r, QStringLiteral("SJJE")).fen(),
                     stored.value(reversible.value(r, QStringLiteral("KHConsumeSN")).toString()).consumption);
        const auto grossOf = [&](const RowSet &rs, const QString &bill) {
            for (int r = 0; r < rs.size(); ++r)
                if (rs.value(r, QStringLiteral("KHConsumeSN")).toString() == bill)
                    return rs.money(r, QStringLiteral("SJJE")).toString();
            return QString();
        };
        QCOMPARE(grossOf(listed, set), QStringLiteral("3888.00"));
        QCOMPARE(grossOf(reversible, set), QStringLiteral("3888.00"));

        // 实收金额 of each line: the financial detail lists every line of every group; its lines add
        // up to the payable of their group.
        financequeries::DetailFilter ff;
        ff.from = ff.to = today;
        for (bool &s : ff.states)
            s = false;
        const ReportQuery financeQuery = financequeries::detailQuery(ff);
        const RowSet finance = reportquery::all(db, financeQuery);
        const QHash<qint64, qint64> shares = byLine(finance);
        QCOMPARE(shares.size(), intOf(db, "select count(*) from ConsumeDetail"));
        QHash<QString, qint64> perBill;
        for (int r = 0; r < finance.size(); ++r)
            perBill[finance.value(r, QStringLiteral("KHConsumeSN")).toString()] +=
                finance.value(r, QStringLiteral("SSJE")).toLongLong();
        qint64 allPaid = 0;
        for (const QString &m : mains) {
            QCOMPARE(perBill.value(m), stored.value(m).payable);
            allPaid += stored.value(m).payable;
        }
        // The merged group: 68, 30 and 11 share 98.00 by the largest remainders.
        QStringList mergedShares;
        for (int r = 0; r < finance.size(); ++r)
            if (finance.value(r, QStringLiteral("KHConsumeSN")).toString() == merged)
                mergedShares << finance.money(r, QStringLiteral("SSJE")).toString();
        QCOMPARE(mergedShares, (QStringList{"61.14", "26.97", "9.89"}));

        // The same lines in the daily takings (returned lines are not listed there) and the
        // commission report (lines with an attendant), whole, a page and a batch at a time.
        commission::LineFilter cf;
        cf.from = cf.to = today;
        for (bool &s : cf.states)
            s = false;
        const ReportQuery daily = billreports::dailyLinesQuery(today, true);
        const ReportQuery served = commission::linesQuery(cf);
        ReportQuery byItem = financeQuery; // a condition on the lines: groups are read whole
        ff.item = QStringLiteral("足");
        byItem = financequeries::detailQuery(ff);
        const qint64 returned = intOf(db, "select count(*) from ConsumeDetail where ItemFlag=1");
        QCOMPARE(returned, 1);
        struct Report {
            const char *name;
            const ReportQuery &q;
            qint64 rows;
        };
        for (const Report &r :
             {Report{"financial", financeQuery, shares.size()}, Report{"daily", daily, shares.size() - returned},
              Report{"commission", served, intOf(db, "select count(*) from ConsumeDetail where XFFWBH<>''")},
              Report{"financial, one item", byItem,
                     intOf(db, "select count(*) from ConsumeDetail where ConItemName like '足%'")}}) {
            for (int size : {0, 1, 2, 3}) {
                const RowSet rs = size == 0   ? reportquery::all(db, r.q)
                                  : size == 3 ? streamed(db, r.q, 2)
                                              : paged(db, r.q, size);
                QVERIFY2(rs.size() == r.rows, r.name);
                qint64 sum = 0;
                const QHash<qint64, qint64> seen = byLine(rs);
                for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
                    QVERIFY2(
                        shares.value(it.key(), -1) == it.value(),
                        qPrintable(
                            QStringLiteral("%1, line %2, size %3").arg(QLatin1String(r.name)).arg(it.key()).arg(size)));
                    sum += it.value();
                }
                // The total row: the walk sums what the rows show.
                QCOMPARE(
                    reportquery::totals(db, r.q, {QStringLiteral("SSJE")}).value(QStringLiteral("SSJE")).toLongLong(),
                    sum);
            }
        }
        // The financial report's totals from the kept day sums: the same as the walk, and all that
        // was paid.
        QVERIFY(financeQuery.summary);
        ReportQuery walked = financeQuery;
        walked.summary = {};
        const QStringList fields{QStringLiteral("Num"), QStringLiteral("Cost"), QStringLiteral("SSJE")};
        const reportquery::Summary kept = reportquery::summarize(db, financeQuery, fields);
        QCOMPARE(kept.totals, reportquery::summarize(db, walked, fields).totals);
        QCOMPARE(kept.totals.value(QStringLiteral("SSJE")).toLongLong(), allPaid);
    }
};

QTEST_GUILESS_MAIN(TestReceived)
#include "tst_received.moc"
