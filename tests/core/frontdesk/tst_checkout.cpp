/*
 * Tests the checkout module on two levels: pure functions fed literal amounts (rounding of the
 * payable, points, card share, the order of payment checks, receipt lines), and whole settlements
 * run against a TestApp database seeded by centre(). A settlement test builds bills with billWith,
 * merges them by pointing JZDH at the main bill, opens the group with checkout::open through any
 * of its hand cards, and then calls pay, credit, freeBill or cancelBill with a Confirm callback.
 * Refused settlements are checked by comparing snapshot() before and after, so they must write
 * nothing. settlementKinds and settle run one test body over all four kinds, and their purview and
 * flag columns give the OpLog permission and the JZBZ value each kind must leave.
 */
#include "frontdeskfixture.h"

#include "frontdesk/billing.h"
#include "frontdesk/checkout.h"
#include "frontdesk/consumption.h"
#include "frontdesk/handcards.h"
#include "members/cardpasswords.h"

#include <QTest>

using namespace fixture;

namespace {

// Parses a literal amount; only literals that are known to parse are passed in.
Money yuan(const char *text) {
    return *Money::parse(QString::fromUtf8(text));
}

// Answers yes to every confirmation question.
const Confirm yes = [](const QString &) { return true; };

// A bill on the card with ordered lines: (item, attendant, quantity) each.
QString billWith(TestApp &app, const QString &card, const QList<std::tuple<qint64, QString, qint64>> &lines) {
    // Failures abort the run via qFatal, so a returned bill always has its lines placed.
    if (!billing::openBill(*app.ctx, {card, 1, {}, handcards::Free}).ok)
        qFatal("open failed");
    const auto opened = consumption::open(*app.ctx, card);
    for (const auto &[item, attendant, num] : lines) {
        if (!consumption::addLine(*app.ctx, opened.header, item, attendant).ok)
            qFatal("add failed");
        // The newest ConsumeDetail row by max(ID) is taken as the line addLine just added.
        if (num != 1)
            consumption::setQuantity(*app.ctx, intOf(app.db(), "select max(ID) from ConsumeDetail"), num);
    }
    // An empty line list places nothing, which gives emptyBill its bill of no consumption.
    if (!lines.isEmpty() && !consumption::placeOrder(*app.ctx, opened.header).outcome.ok)
        qFatal("order failed");
    consumption::close(*app.ctx, opened.header);
    return opened.header.bill;
}

// Two bills merged under A01's: A01 has 足疗 x1 (07) and 可乐 x2 (08), A02 has 搓背 x1 (08).
// Consumption 68 + 11 + 30 = 109.00.
struct Merged {
    QString main, other;
};
// Worked total: 足疗 68.00 + 2 × 可乐 5.50 on A01's bill (79.00) plus 搓背 30.00 on A02's bill gives
// 109.00. Only the other bill's JZDH is set, to the main bill's number.
Merged mergedGroup(TestApp &app) {
    centre(app);
    Merged m;
    m.main = billWith(app, QStringLiteral("A01"), {{1, QStringLiteral("07"), 1}, {3, QStringLiteral("08"), 2}});
    m.other = billWith(app, QStringLiteral("A02"), {{2, QStringLiteral("08"), 1}});
    // Setting JZDH on the other bill is the only step that merges it into A01's group.
    app.db().exec(QStringLiteral("update ConsumeMaster set JZDH=:m where KHConsumeSN=:o"),
                  {{QStringLiteral(":m"), m.main}, {QStringLiteral(":o"), m.other}});
    return m;
}

// Card 8001 of type 金卡 (discount 90) with the given balance and 5 points; state as given.
void addMemberCard(TestApp &app, Money balance, int state = 1, const QString &no = QStringLiteral("8001")) {
    Database &db = app.db();
    // The 金卡 type at 90 is created only once; later cards reuse the lowest CardType.
    if (intOf(db, "select count(*) from RebateInfo") == 0)
        exec(db, "insert into RebateInfo(TypeName,Rebate) values('金卡',90)");
    const qint64 type = intOf(db, "select min(CardType) from RebateInfo");
    const qint64 cust = db.insert(QStringLiteral("insert into CustomerInfo(CustomerName,CustomerID,FSBZ) "
                                                 "values('张三','110101199001011234',1)"),
                                  {}, QStringLiteral("CustID"));
    // Balance is bound as Money, and the columns it is read back from hold fen: 10.00 reads back
    // as 1000.
    db.exec(QStringLiteral("insert into CardInfo(CardID,CardType,CardPwd,CardCustID,CustomerID,CardState,Balance,"
                           "CurrentScore,TotalScore) values(:no,:t,:pwd,:c,'110101199001011234',:s,:b,5,5)"),
            {{QStringLiteral(":no"), no},
             {QStringLiteral(":t"), type},
             {QStringLiteral(":pwd"), cardpasswords::initialMarker()},
             {QStringLiteral(":c"), cust},
             {QStringLiteral(":s"), state},
             {QStringLiteral(":b"), QVariant::fromValue(balance)}});
}

// Stops the run with checkout's message if the group cannot be opened.
checkout::Group groupOf(TestApp &app, const QString &card) {
    const auto o = checkout::open(app.db(), card);
    if (!o.outcome.ok)
        qFatal("checkout open failed: %s", qPrintable(o.outcome.message));
    return o.group;
}

// The attendant's gzcs counter, which rises with each service ordered and falls at settlement.
qint64 busy(Database &db, const char *fwbh) {
    return db
        .scalar(QStringLiteral("select gzcs from fwyxx where fwbh=:f"),
                {{QStringLiteral(":f"), QString::fromUtf8(fwbh)}})
        .toLongLong();
}

// Reads an integer column; money columns give fen here, so a balance of 50.00 reads 5000.
qint64 fen(Database &db, const QString &sql, const Params &p = {}) {
    return db.scalar(sql, p).toLongLong();
}

// A payment by card (share as the window computes it) plus cash for the rest.
checkout::Payment cardAndCash(TestApp &app, const checkout::Group &g, Money cash,
                              checkout::RoundingMode mode = checkout::RoundingMode::None) {
    // The card share is worked out the same way the window does it, with discount 90 fixed to
    // match the 金卡 type. Example: balance 50.00 and payable 98.00 give a card share of 50.00, and
    // the given cash covers the rest.
    checkout::Payment p;
    p.consumption = g.consumption;
    p.mode = mode;
    const auto found = checkout::findCard(app.db(), QStringLiteral("8001"));
    p.card = found.card;
    p.tenders.card = true;
    p.tenders.cardAmount = checkout::cardShare(found.card.balance, checkout::payable(g.consumption, 90, mode));
    // A zero cash amount leaves the cash tender off, so the card must cover the payable alone.
    p.tenders.cash = !cash.isZero();
    p.tenders.cashAmount = cash;
    return p;
}

// Everything a settlement may change, to compare before and after a refused one.
QString snapshot(Database &db) {
    // Counts only for CardBill and KHGZXX: a refused settlement must add no movement and no
    // account, whatever their values.
    QString s;
    for (const char *sql :
         {"select KHConsumeSN,JZBZ,FeeTotal,RealFeeTotal,SJXFCJE,HYKJE,JZSJ from ConsumeMaster order by KHConsumeSN",
          "select SP_No,SP_State,KHConsumeSN from SPXX order by SP_No",
          "select CardID,Balance,CurrentScore,TotalScore,TotalExpenditure from CardInfo order by CardID",
          "select count(*) from CardBill", "select count(*) from KHGZXX",
          "select fwbh,gzcs from fwyxx order by fwbh"}) {
        const RowSet r = db.query(QString::fromUtf8(sql));
        for (const auto &row : r.rows)
            for (const auto &v : row)
                s += v.toString() + QLatin1Char('|');
        s += QLatin1Char('\n');
    }
    return s;
}

// Settles the group by the named kind ("pay" in cash, "credit" without a card, "free", "cancel").
Outcome settle(TestApp &app, const checkout::Group &g, const QString &kind, const Confirm &confirm) {
    // "pay" tenders cash for the full undiscounted consumption, with no member card, so the main
    // bill's SJXFCJE ends up at the whole consumption.
    if (kind == QLatin1String("pay")) {
        checkout::Payment p;
        p.consumption = g.consumption;
        p.tenders.cashAmount = g.consumption;
        return checkout::pay(*app.ctx, g, p, confirm).outcome;
    }
    // Credit by 李四 with note 月底结, without a member card and with an empty card number.
    if (kind == QLatin1String("credit"))
        return checkout::credit(*app.ctx, g, {QStringLiteral("李四"), QStringLiteral("月底结"), false, {}}, confirm);
    // Free and cancel both use supervisor admin and note 老客户; any kind not named "pay", "credit"
    // or "free" cancels.
    return kind == QLatin1String("free")
               ? checkout::freeBill(*app.ctx, g, QStringLiteral("admin"), QStringLiteral("老客户"), confirm)
               : checkout::cancelBill(*app.ctx, g, QStringLiteral("admin"), QStringLiteral("老客户"), confirm);
}

// purview is the PurviewID under which the kind logs to OpLog, and flag is the JZBZ value it
// leaves on the main bill; the tests check both.
void settlementKinds() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("purview");
    QTest::addColumn<int>("flag");
    QTest::newRow("付款") << "pay" << 1003 << 1;
    QTest::newRow("挂账") << "credit" << 1012 << 2;
    QTest::newRow("免单") << "free" << 1008 << 4;
    QTest::newRow("退单") << "cancel" << 1009 << 3;
}

// Adds lines (item, attendant) to the hand card's bill without placing them, as the consumption
// window does before 下单 (and leaves behind when the program is killed).
void addUnplaced(TestApp &app, const QString &card, const QList<std::pair<qint64, QString>> &lines) {
    // Lines stay unplaced (XDFlg 0) because placeOrder is never called, which is what the
    // unplaced-line tests rely on.
    const auto opened = consumption::open(*app.ctx, card);
    if (!opened.outcome.ok)
        qFatal("consumption not opened");
    for (const auto &[item, attendant] : lines)
        if (!consumption::addLine(*app.ctx, opened.header, item, attendant).ok)
            qFatal("unplaced line not added");
}

} // namespace

class TestCheckout : public QObject {
    Q_OBJECT
private slots:
    // Mode 0 keeps the payable to the fen, 1 truncates to whole yuan and 2 rounds to whole yuan
    // with ties to even. Example: 125.60 × 90 % = 113.04, which truncates to 113.00 and rounds to
    // 113.00; 112.50 goes down to 112 and 113.50 goes up to 114, the even neighbours.
    void payableAndPoints_data() {
        QTest::addColumn<QString>("consumption");
        QTest::addColumn<int>("discount");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("payable");
        QTest::newRow("125.60 x 90, none") << "125.60" << 90 << 0 << "113.04";
        QTest::newRow("125.60 x 90, truncate") << "125.60" << 90 << 1 << "113.00";
        QTest::newRow("125.60 x 90, half even") << "125.60" << 90 << 2 << "113.00";
        QTest::newRow("112.5 half even down") << "112.50" << 100 << 2 << "112.00";
        QTest::newRow("113.5 half even up") << "113.50" << 100 << 2 << "114.00";
        QTest::newRow("113.51 half even up") << "113.51" << 100 << 2 << "114.00";
        QTest::newRow("99.99 truncate") << "99.99" << 100 << 1 << "99.00";
        QTest::newRow("0.05 x 90 to the fen") << "0.05" << 90 << 0 << "0.04"; // 0.045 -> even fen
    }
    // The comparison is on text, so the two-decimal format of the payable is tested too.
    void payableAndPoints() {
        QFETCH(QString, consumption);
        QFETCH(int, discount);
        QFETCH(int, mode);
        QFETCH(QString, payable);
        QCOMPARE(checkout::payable(*Money::parse(consumption), discount, checkout::RoundingMode(mode)).toString(),
                 payable);
    }

    // Worked through: payable 125.60 × 90 % = 113.04; card 100 + voucher 20 tendered 120, change
    // 6.96; the voucher may cover only what the card leaves, 113.04 − 100 = 13.04, so the 20 is
    // refused; points 113.04 / 10 = 11.3 give 11.
    void figures() {
        checkout::Card card;
        card.discount = 90;
        checkout::Tenders t;
        t.cash = false;
        t.card = true;
        t.cardAmount = yuan("100");
        t.voucher = true;
        t.voucherAmount = yuan("20");
        // The last argument is the base score that the payable is divided by for points.
        auto f = checkout::figures(yuan("125.60"), checkout::RoundingMode::None, card, t, yuan("10"));
        QCOMPARE(f.payable, yuan("113.04"));
        QCOMPARE(f.tendered, yuan("120"));
        QCOMPARE(f.change, yuan("6.96"));
        QCOMPARE(f.maxVoucher, yuan("13.04"));
        QCOMPARE(f.points, 11);
        QCOMPARE(checkout::checkPayment(f, t, true).message, QStringLiteral("您输入的代金券金额超出了最大限制!"));
        QCOMPARE(checkout::voucherNote(f.maxVoucher), QStringLiteral("注：最大可用代金券金额：￥13.04"));
        // Points on base score 10: ties to even; base score 0 earns none; no card earns none.
        const std::pair<const char *, qint64> points[] = {{"104.8", 10}, {"105", 10}, {"115", 12}};
        // Discount 100 makes the payable equal the amount: 10.48 gives 10, the tie 10.5 goes to
        // the even 10, and 11.5 goes to 12.
        card.discount = 100;
        for (const auto &[amount, expected] : points)
            QCOMPARE(checkout::figures(yuan(amount), checkout::RoundingMode::None, card, {}, yuan("10")).points,
                     expected);
        // A zero base score or no card at all earns no points, even on 115.00.
        QCOMPARE(checkout::figures(yuan("115"), checkout::RoundingMode::None, card, {}, Money()).points, 0);
        QCOMPARE(checkout::figures(yuan("115"), checkout::RoundingMode::None, std::nullopt, {}, yuan("10")).points, 0);
        // The card pays what it holds, never less than nothing.
        QCOMPARE(checkout::cardShare(yuan("50"), yuan("88.20")), yuan("50"));
        QCOMPARE(checkout::cardShare(yuan("500"), yuan("88.20")), yuan("88.20"));
        QCOMPARE(checkout::cardShare(yuan("-3"), yuan("88.20")), Money());
    }

    // Each setup passes every check before its own, so the row shows which check comes first. With
    // consumption 100 and no card, 50 in cash is short; ticking card without a found card is
    // reported even when cash 100 suffices; 100.01 in vouchers is over the 100 limit; cash 60 +
    // voucher 40 covers 100 exactly and passes.
    void paymentChecksInOrder_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("short") << "cash 50"
                               << "支付金额不足!"
                               << "chkXJ";
        QTest::newRow("card not found") << "cash 100,card"
                                        << "请输入会员卡号!"
                                        << "fedtHYKH";
        QTest::newRow("cash zero") << "cash 0,cheque 100"
                                   << "请正确输入现金支付金额!"
                                   << "fedtXJ";
        QTest::newRow("voucher zero") << "cash 100,voucher 0"
                                      << "请正确输入代金券支付金额!"
                                      << "fedtDJQ";
        QTest::newRow("voucher over") << "voucher 100.01"
                                      << "您输入的代金券金额超出了最大限制!"
                                      << "fedtDJQ";
        QTest::newRow("cheque zero") << "cash 100,cheque 0"
                                     << "请正确输入支票支付金额!"
                                     << "fedtZP";
        QTest::newRow("credit zero") << "cash 100,credit 0"
                                     << "请正确输入信用卡支付金额!"
                                     << "fedtXYK";
        QTest::newRow("credit no number") << "cash 50,credit 50"
                                          << "请输入信用卡号!"
                                          << "fedtXYKH";
        QTest::newRow("passes") << "cash 60,voucher 40"
                                << ""
                                << "";
    }
    // Cash is switched off first so that only the listed tenders are on; a token without an
    // amount, such as "card", gets zero.
    void paymentChecksInOrder() {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        checkout::Tenders t;
        t.cash = false;
        for (const QString &part : setup.split(QLatin1Char(','))) {
            const QStringList kv = part.split(QLatin1Char(' '));
            const Money amount = kv.size() > 1 ? *Money::parse(kv[1]) : Money();
            if (kv[0] == QLatin1String("cash"))
                t.cash = true, t.cashAmount = amount;
            else if (kv[0] == QLatin1String("card"))
                t.card = true;
            else if (kv[0] == QLatin1String("voucher"))
                t.voucher = true, t.voucherAmount = amount;
            else if (kv[0] == QLatin1String("cheque"))
                t.cheque = true, t.chequeAmount = amount;
            else if (kv[0] == QLatin1String("credit"))
                t.creditCard = true, t.creditAmount = amount;
        }
        // No card and a payable of 100.00, so the voucher limit is the whole 100.00.
        const auto f = checkout::figures(yuan("100"), checkout::RoundingMode::None, std::nullopt, t, yuan("10"));
        const Outcome o = checkout::checkPayment(f, t, false);
        QCOMPARE(o.message, message);
        QCOMPARE(o.focus, focus);
        // ok must be true exactly when no message is given, so the passing row checks the success
        // path.
        QCOMPARE(o.ok, message.isEmpty());
    }

    // A merged group of two hand cards paid by member card and cash under 四舍五入.
    void mergedGroupByCardAndCash() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Merged m = mergedGroup(app);
        addMemberCard(app, yuan("50"));
        Database &db = app.db();
        // 07 carries one 足疗; 08 carries its 2 from the fixture plus one 搓背.
        QCOMPARE(busy(db, "07"), 1);
        QCOMPARE(busy(db, "08"), 2 + 1);                    // goods carry no attendant load
        // The window was opened on A02, yet the group resolves to A01's bill as main and lists
        // both bills.
        const auto g = groupOf(app, QStringLiteral("A02")); // any card of the group settles it all
        QCOMPARE(g.mainBill, m.main);
        QCOMPARE(g.bills, QStringList({m.main, m.other}));
        QCOMPARE(g.allCards(), QStringLiteral("A01,A02"));
        QCOMPARE(g.consumption, yuan("109"));
        // Three lines: 足疗 and 可乐 from the main bill and 搓背 from the other.
        QCOMPARE(checkout::lines(db, g).size(), 3);

        // 109 x 90 % = 98.10 -> 98; the card holds 50, cash 50 gives 2.00 change.
        const auto p = cardAndCash(app, g, yuan("50"), checkout::RoundingMode::HalfEven);
        QStringList asked;
        const auto s = checkout::pay(*app.ctx, g, p, [&](const QString &q) {
            asked << q;
            return true;
        });
        QVERIFY2(s.outcome.ok, qPrintable(s.outcome.message));
        // pay asks its question exactly once.
        QCOMPARE(asked, QStringList{QStringLiteral("确定要付款结账吗?")});
        QCOMPARE(s.result.payable, yuan("98"));
        QCOMPARE(s.result.cardAmount, yuan("50"));
        QCOMPARE(s.result.change, yuan("2"));
        QCOMPARE(s.result.points, 10); // 98 / 10 = 9.8
        QCOMPARE(s.result.balanceBefore, yuan("50"));

        const Params main{{QStringLiteral(":b"), m.main}};
        const Params other{{QStringLiteral(":b"), m.other}};
        // The main bill gets the pay flag 1; the merged bill gets 9 instead.
        QCOMPARE(intOf(db, "select JZBZ from ConsumeMaster where KHConsumeSN=:b", main), 1);
        QCOMPARE(intOf(db, "select JZBZ from ConsumeMaster where KHConsumeSN=:b", other), 9);
        // SJXFCJE holds the payable in fen on the main bill, and HYKJE the 50.00 paid by card.
        QCOMPARE(intOf(db, "select SJXFCJE from ConsumeMaster where KHConsumeSN=:b", main), 9800);
        QCOMPARE(intOf(db, "select HYKJE from ConsumeMaster where KHConsumeSN=:b", main), 5000);
        QCOMPARE(intOf(db, "select KYE from ConsumeMaster where KHConsumeSN=:b", main), 0);
        // Change is stored as a negative amount: 2.00 is written as -200.
        QCOMPARE(intOf(db, "select ZLJE from ConsumeMaster where KHConsumeSN=:b", main), -200);
        QCOMPARE(intOf(db, "select CurrJF from ConsumeMaster where KHConsumeSN=:b", main), 10);
        // RealFeeTotal stays each bill's own undiscounted total: 68 + 11 = 79.00 and 30.00.
        QCOMPARE(intOf(db, "select RealFeeTotal from ConsumeMaster where KHConsumeSN=:b", main), 7900);
        QCOMPARE(intOf(db, "select RealFeeTotal from ConsumeMaster where KHConsumeSN=:b", other), 3000);
        // Each bill's discounted share, rounded to the fen: 79 x 98/109 = 71.03, 30 x 98/109 = 26.97.
        QCOMPARE(intOf(db, "select ZDZHJE from ConsumeMaster where KHConsumeSN=:b", main), 7103);
        // 7103 + 2697 = 9800, so the rounded shares add back to the payable exactly.
        QCOMPARE(intOf(db, "select ZDZHJE from ConsumeMaster where KHConsumeSN=:b", other), 2697);
        QCOMPARE(db.scalar(QStringLiteral("select JZR_ID from ConsumeMaster where KHConsumeSN=:b"), other).toString(),
                 QStringLiteral("admin"));
        // Every hand card of the group is back to state 0 and holds no bill number.
        for (const char *card : {"A01", "A02"})
            QCOMPARE(cardState(db, QString::fromUtf8(card)), 0);
        QCOMPARE(intOf(db, "select count(*) from SPXX where KHConsumeSN<>''"), 0);
        // Settling removes the load the group's services added: one for 07 and one for 08.
        QCOMPARE(busy(db, "07"), 0);
        QCOMPARE(busy(db, "08"), 2); // its own 2 from the fixture
        // The balance drops by the card share, 50 − 50 = 0; points rise 5 + 10 = 15;
        // TotalExpenditure counts only the 50.00 paid by card.
        QCOMPARE(fen(db, QStringLiteral("select Balance from CardInfo where CardID='8001'")), 0);
        QCOMPARE(fen(db, QStringLiteral("select CurrentScore from CardInfo where CardID='8001'")), 15);
        QCOMPARE(fen(db, QStringLiteral("select TotalExpenditure from CardInfo where CardID='8001'")), 5000);
        // One movement on the main bill, whose Amount is the whole payable, 98.00, and not just
        // the card share.
        const RowSet bill = db.query(
            QStringLiteral("select CardID,OpType,Amount,Description,KHConsumeSN from CardBill where KHConsumeSN=:b"),
            main);
        QCOMPARE(bill.size(), 1);
        QCOMPARE(bill.value(0, QStringLiteral("CardID")).toString(), QStringLiteral("8001"));
        QCOMPARE(bill.value(0, QStringLiteral("OpType")).toString(), QStringLiteral("消费"));
        QCOMPARE(bill.money(0, QStringLiteral("Amount")), yuan("98"));
        QCOMPARE(bill.value(0, QStringLiteral("Description")).toString(),
                 QStringLiteral("客户持卡消费。卡内支付：[50.00]元，现金：[50.00]元，代金券：[0.00]元，支票：[0.00]元，"
                                "信用卡：[0.00]元，找零:[2.00]元，积分：[10]"));
        // One success entry under PurviewID 1003, the pay permission.
        QCOMPARE(intOf(db, "select count(*) from OpLog where PurviewID=1003 and Result='成功'"), 1);

        // Settled: the hand card holds nothing any more; a second payment of the old group is refused.
        QCOMPARE(checkout::open(db, QStringLiteral("A01")).outcome.message, QStringLiteral("未找到该手牌的相关信息!"));
        // Taken before the second attempt, so the refusal is shown to write nothing.
        const QString before = snapshot(db);
        QCOMPARE(checkout::pay(*app.ctx, g, p, yes).outcome.message, QStringLiteral("该账单已经结账!"));
        QCOMPARE(snapshot(db), before);

        // Receipt built from the settlement result; the balance shown is the one left after
        // payment, 0.00.
        const QStringList lines = checkout::receiptLines(g, checkout::lines(db, g), s.result);
        QVERIFY(lines.contains(QStringLiteral("合    计:109.00")));
        QVERIFY(lines.contains(QStringLiteral("应付金额:98.00")));
        QVERIFY(lines.contains(QStringLiteral("卡内余额:0.00")));
        QVERIFY(lines.contains(QStringLiteral("找零金额:2.00")));
        // The header names the main bill's hand card and its room.
        QCOMPARE(lines.first(), QStringLiteral("餐桌号:A01  房间号:101"));
    }

    // A cash guest without a member card: 搓背 30.00 paid with 30 in cash and a 5.00 voucher, 35
    // tendered, 5.00 change.
    void walkInGuest() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        const QString bill = billWith(app, QStringLiteral("B01"), {{2, QStringLiteral("07"), 1}});
        Database &db = app.db();
        const auto g = groupOf(app, QStringLiteral("B01"));
        checkout::Payment p;
        p.consumption = g.consumption;
        p.tenders.cashAmount = yuan("30");
        p.tenders.voucher = true;
        p.tenders.voucherAmount = yuan("5");
        const auto s = checkout::pay(*app.ctx, g, p, yes);
        QVERIFY(s.outcome.ok);
        // The bill goes to customer ID 888888 and to the CustomerInfo row with CustLX 2.
        const Params b{{QStringLiteral(":b"), bill}};
        QCOMPARE(db.scalar(QStringLiteral("select CustomerID from ConsumeMaster where KHConsumeSN=:b"), b).toString(),
                 QStringLiteral("888888"));
        QCOMPARE(intOf(db, "select ConCustID from ConsumeMaster where KHConsumeSN=:b", b),
                 intOf(db, "select CustID from CustomerInfo where CustLX=2"));
        // Without a card no points are earned, and the discounted total stays the full 3000.
        QCOMPARE(intOf(db, "select CurrJF from ConsumeMaster where KHConsumeSN=:b", b), 0);
        QCOMPARE(intOf(db, "select ZDZHJE from ConsumeMaster where KHConsumeSN=:b", b), 3000);
        QCOMPARE(db.scalar(QStringLiteral("select XFZL from ConsumeMaster where KHConsumeSN=:b"), b).toDouble(), 100.0);
        // The CardBill row carries the marker text 现金消费 where a card number would go.
        QCOMPARE(db.scalar(QStringLiteral("select CardID from CardBill where KHConsumeSN=:b"), b).toString(),
                 QStringLiteral("现金消费"));
        QCOMPARE(db.scalar(QStringLiteral("select Description from CardBill where KHConsumeSN=:b"), b).toString(),
                 QStringLiteral("客户现金消费。现金：[30.00]元，代金券：[5.00]元，支票：[0.00]元，信用卡：[0.00]元，"
                                "找零:[5.00]元"));
    }

    // Lost, returned, expired at lookup; lost meanwhile or no longer covering its share at payment.
    void cardStates() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        Database &db = app.db();
        // Each state is checked at lookup: findCard still finds the card but reports the state.
        const std::pair<int, const char *> states[] = {
            {2, "该会员卡号已挂失!"}, {3, "该会员卡已退卡!"}, {4, "该会员卡已过期!"}};
        addMemberCard(app, yuan("500"));
        for (const auto &[state, text] : states) {
            db.exec(QStringLiteral("update CardInfo set CardState=:s"), {{QStringLiteral(":s"), state}});
            const auto l = checkout::findCard(db, QStringLiteral("8001"));
            QVERIFY(l.found);
            QCOMPARE(l.outcome.message, QString::fromUtf8(text));
            // With the third argument set, verifyCard reports the card state; without it, the
            // password check succeeds in every state.
            QCOMPARE(checkout::verifyCard(db, QStringLiteral("8001"), QStringLiteral("41307"), true).message,
                     QString::fromUtf8(text));
            QVERIFY(checkout::verifyCard(db, QStringLiteral("8001"), QStringLiteral("41307")).ok);
        }
        // An unknown card number gives a separate message.
        QCOMPARE(checkout::findCard(db, QStringLiteral("9999")).outcome.message,
                 QStringLiteral("没有找到该会员卡相关记录!"));
        db.exec(QStringLiteral("update CardInfo set CardState=1"));
        billWith(app, QStringLiteral("A01"), {{1, QStringLiteral("07"), 1}});
        const auto g = groupOf(app, QStringLiteral("A01"));
        // No cash: the card alone pays its share, min(500, 61.20) = 61.20, where 61.20 is 68 × 90
        // %.
        const auto p = cardAndCash(app, g, Money());

        // The card is marked lost after the Payment was built; pay checks the state again,
        // refuses, writes nothing and logs one failure.
        db.exec(QStringLiteral("update CardInfo set CardState=2"));
        QString before = snapshot(db);
        QCOMPARE(checkout::pay(*app.ctx, g, p, yes).outcome.message, QStringLiteral("该会员卡号已挂失!"));
        QCOMPARE(snapshot(db), before);
        QCOMPARE(intOf(db, "select count(*) from OpLog where PurviewID=1003 and Result='失败'"), 1);

        db.exec(QStringLiteral("update CardInfo set CardState=1,Balance=1000")); // spent at another desk
        before = snapshot(db);
        // The share of 61.20 taken earlier is now above the 10.00 balance, so pay reads the
        // balance again and refuses.
        QCOMPARE(checkout::pay(*app.ctx, g, p, yes).outcome.message, QStringLiteral("会员卡余额不足,请重新查询该卡!"));
        QCOMPARE(snapshot(db), before);
    }

    // Needs no login: verifyCard works on the database alone.
    void verifyCardPassword() {
        TestApp app;
        addMemberCard(app, yuan("10"));
        Database &db = app.db();
        // An empty card number, a card number that matches no card and a wrong password each give
        // their own message; a wrong password also sets focus to fedtMM.
        QCOMPARE(checkout::verifyCard(db, {}, QStringLiteral("1")).message, QStringLiteral("请输入卡号!"));
        QCOMPARE(checkout::verifyCard(db, QStringLiteral("8"), QStringLiteral("41307")).message,
                 QStringLiteral("指定的卡号不正确,请重新输入!"));
        const Outcome wrong = checkout::verifyCard(db, QStringLiteral("8001"), QStringLiteral("41308"));
        QCOMPARE(wrong.message, QStringLiteral("您输入的密码不正确,请重新输入!"));
        QCOMPARE(wrong.focus, QStringLiteral("fedtMM"));
        QVERIFY(checkout::verifyCard(db, QStringLiteral("8001"), QStringLiteral("41307")).ok);
    }

    // A database error at any statement of the settlement leaves everything as it was.
    void atomicity_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("operation");
        QTest::newRow("card debit") << "CardInfo"
                                    << "update";
        QTest::newRow("bill headers") << "ConsumeMaster"
                                      << "update";
        QTest::newRow("card movement") << "CardBill"
                                       << "insert";
        QTest::newRow("hand cards") << "SPXX"
                                    << "update";
        QTest::newRow("attendants") << "fwyxx"
                                    << "update";
        QTest::newRow("log") << "OpLog"
                             << "insert";
    }
    // Each row makes a different table's write fail, so every write of the settlement is shown to
    // roll back together: state as before, the generic failure message, no paid result, and A01
    // still occupied (state 1).
    void atomicity() {
        QFETCH(QString, table);
        QFETCH(QString, operation);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        mergedGroup(app);
        addMemberCard(app, yuan("500"));
        Database &db = app.db();
        const auto g = groupOf(app, QStringLiteral("A01"));
        const auto p = cardAndCash(app, g, Money());
        // From here on, the named operation on the named table fails with the given error text.
        app.refuseWrites(table, operation, QStringLiteral("disk on fire"));
        const QString before = snapshot(db);
        const auto s = checkout::pay(*app.ctx, g, p, yes);
        QCOMPARE(s.outcome.message, QStringLiteral("结账失败!"));
        QVERIFY(!s.result.paid);
        QCOMPARE(snapshot(db), before);
        QCOMPARE(cardState(db, QStringLiteral("A01")), 1);
    }

    void creditFreeCancel() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Merged m = mergedGroup(app);
        addMemberCard(app, yuan("10"));
        Database &db = app.db();
        const auto g = groupOf(app, QStringLiteral("A01"));

        // The useCard flag is on but no card id is given yet, and the note is only spaces, which
        // counts as empty.
        checkout::CreditInput in{QStringLiteral("李四"), QStringLiteral("  "), true, {}};
        QCOMPARE(checkout::credit(*app.ctx, g, in, yes).message, QStringLiteral("挂账说明不能为空!"));
        in.note = QStringLiteral("月底结");
        // With a note but no card id while useCard is on, the focus goes to btnQry.
        QCOMPARE(checkout::credit(*app.ctx, g, in, yes).focus, QStringLiteral("btnQry"));
        in.cardId = QStringLiteral("8001");
        QVERIFY(checkout::credit(*app.ctx, g, in, yes).ok);
        // One account row on the main bill for the whole undiscounted 109.00, with KHLX 1 and the
        // card number.
        const RowSet acc = db.query(QStringLiteral("select KHXFSN,GZKH,GZJE,KHLX,CustKH,KHFKBZ from KHGZXX"));
        QCOMPARE(acc.size(), 1);
        QCOMPARE(acc.value(0, QStringLiteral("KHXFSN")).toString(), m.main);
        QCOMPARE(acc.money(0, QStringLiteral("GZJE")), yuan("109"));
        QCOMPARE(acc.value(0, QStringLiteral("KHLX")).toInt(), 1);
        QCOMPARE(acc.value(0, QStringLiteral("CustKH")).toString(), QStringLiteral("8001"));
        // The credit flag 2 goes on the main bill, while the merged bill again gets 9.
        QCOMPARE(intOf(db, "select JZBZ from ConsumeMaster where KHConsumeSN=:b", {{QStringLiteral(":b"), m.main}}), 2);
        QCOMPARE(intOf(db, "select JZBZ from ConsumeMaster where KHConsumeSN=:b", {{QStringLiteral(":b"), m.other}}),
                 9);
        QCOMPARE(db.scalar(QStringLiteral("select Description from CardBill where CardID='顾客挂账'")).toString(),
                 QStringLiteral("顾客挂账。开单时间：[%1]，顾客姓名[李四]，挂账说明：[月底结]，会员卡号：[8001]")
                     .arg(g.openedAt));
        // Credit also frees every hand card and removes 07's load.
        QCOMPARE(intOf(db, "select count(*) from SPXX where KHConsumeSN<>''"), 0);
        QCOMPARE(busy(db, "07"), 0);

        // Free and cancelled: the supervisor and the note first.
        for (bool free : {true, false}) {
            const QString card = free ? QStringLiteral("A01") : QStringLiteral("B01");
            const QString bill = billWith(app, card, {{1, QStringLiteral("07"), 1}});
            const auto g2 = groupOf(app, card);
            auto settle = [&](const QString &sup, const QString &note) {
                return free ? checkout::freeBill(*app.ctx, g2, sup, note, yes)
                            : checkout::cancelBill(*app.ctx, g2, sup, note, yes);
            };
            // The missing supervisor is reported before the blank note.
            QCOMPARE(settle({}, QStringLiteral("老客户")).message, QStringLiteral("主管尚未验证!"));
            QCOMPARE(settle(QStringLiteral("admin"), QStringLiteral(" ")).message,
                     free ? QStringLiteral("免单说明不能为空!") : QStringLiteral("退单说明不能为空!"));
            QVERIFY(settle(QStringLiteral("admin"), QStringLiteral("老客户")).ok);
            const Params b{{QStringLiteral(":b"), bill}};
            // Free leaves flag 4 and cancel leaves flag 3; both record the supervisor in YSRID and
            // the full 68.00 in SJXFCJE, although nothing was paid.
            QCOMPARE(intOf(db, "select JZBZ from ConsumeMaster where KHConsumeSN=:b", b), free ? 4 : 3);
            QCOMPARE(db.scalar(QStringLiteral("select YSRID from ConsumeMaster where KHConsumeSN=:b"), b).toString(),
                     QStringLiteral("admin"));
            QCOMPARE(intOf(db, "select SJXFCJE from ConsumeMaster where KHConsumeSN=:b", b), 6800);
            QCOMPARE(db.scalar(QStringLiteral("select CardID from CardBill where KHConsumeSN=:b"), b).toString(),
                     free ? QStringLiteral("顾客免单") : QStringLiteral("顾客退单"));
            // Each logs one success under its own permission: 1008 for free, 1009 for cancel.
            QCOMPARE(intOf(db, "select count(*) from OpLog where PurviewID=:p and Result='成功'",
                           {{QStringLiteral(":p"), free ? 1008 : 1009}}),
                     1);
            QCOMPARE(cardState(db, card), 0);
        }
    }

    // Lines never placed (a crash before 下单) are not in the amount, and no settlement takes the
    // group while they are there: each refuses before its question, naming the cards and items.
    void unplacedLinesRefuseEverySettlement_data() { settlementKinds(); }
    void unplacedLinesRefuseEverySettlement() {
        QFETCH(QString, kind);
        QFETCH(int, flag);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Merged m = mergedGroup(app);
        Database &db = app.db();
        // 可乐 is added twice on A01, but the refusal below names it only once.
        addUnplaced(app, QStringLiteral("A01"), {{3, {}}, {1, QStringLiteral("07")}, {3, {}}});
        addUnplaced(app, QStringLiteral("A02"), {{2, QStringLiteral("08")}});
        const auto g = groupOf(app, QStringLiteral("A01"));
        QCOMPARE(g.consumption, yuan("109")); // not 109 + 5.50 + 68 + 5.50 + 30
        // The line list shows unplaced lines as well: 3 placed + 4 unplaced.
        QCOMPARE(checkout::lines(db, g).size(), 3 + 4);
        const QString refusal =
            QStringLiteral("手牌A01有未下单的消费项目(可乐、足疗)，手牌A02有未下单的消费项目(搓背)，请先下单或删除!");
        QCOMPARE(checkout::checkPlaced(db, g).message, refusal);

        QStringList asked;
        const Confirm record = [&](const QString &q) {
            asked << q;
            return true;
        };
        const QString before = snapshot(db);
        const Outcome refused = settle(app, g, kind, record);
        QCOMPARE(refused.message, refusal);
        QVERIFY(!refused.ok);
        // The refusal comes before any question is asked.
        QVERIFY(asked.isEmpty());
        QCOMPARE(snapshot(db), before);
        // The unplaced lines are still there after the refusal.
        QCOMPARE(intOf(db, "select count(*) from ConsumeDetail where XDFlg=0"), 4);

        // Once they are gone the same group settles, for what was placed.
        db.exec(QStringLiteral("delete from ConsumeDetail where XDFlg=0"));
        QVERIFY(checkout::checkPlaced(db, g).ok);
        const Outcome done = settle(app, g, kind, record);
        QVERIFY2(done.ok, qPrintable(done.message));
        const Params main{{QStringLiteral(":b"), m.main}};
        QCOMPARE(intOf(db, "select JZBZ from ConsumeMaster where KHConsumeSN=:b", main), flag);
        // For every kind, SJXFCJE is 109.00: cash pays the full amount, and credit, free and
        // cancel record it undiscounted.
        QCOMPARE(intOf(db, "select SJXFCJE from ConsumeMaster where KHConsumeSN=:b", main), 10900);
        QCOMPARE(intOf(db, "select RealFeeTotal from ConsumeMaster where KHConsumeSN=:b", main), 7900);
    }

    // Another desk adds a line to the group after this desk read it and checked it, just before
    // the settlement's transaction: the settlement refuses inside it, rolls back and logs the
    // failure; the line stays for its desk. Once placed there, a fresh checkout takes it in.
    void lineAddedAtAnotherDeskMeanwhile_data() { settlementKinds(); }
    void lineAddedAtAnotherDeskMeanwhile() {
        QFETCH(QString, kind);
        QFETCH(int, purview);
        QFETCH(int, flag);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Merged m = mergedGroup(app);
        Database &db = app.db();
        const auto g = groupOf(app, QStringLiteral("A01"));
        // A second connection to the same database, standing for another front desk.
        std::unique_ptr<Database> deskB = app.connectAgain();
        consumption::Header atB;
        QString before;
        // Runs when the settlement asks its question, after this desk's check; it swaps desk B's
        // connection into the context, adds an unplaced 可乐 on A02, swaps back, and then takes the
        // snapshot, so only the settlement's own writes are compared.
        const Confirm otherDeskFirst = [&](const QString &) {
            std::swap(app.ctx->db, deskB);
            const auto opened = consumption::open(*app.ctx, QStringLiteral("A02"));
            const bool added = opened.outcome.ok && consumption::addLine(*app.ctx, opened.header, 3, {}).ok;
            atB = opened.header;
            std::swap(app.ctx->db, deskB);
            if (!added)
                qFatal("desk B could not add its line");
            before = snapshot(db);
            return true;
        };
        // The refusal comes from the check inside the transaction and names only A02's new line.
        const Outcome refused = settle(app, g, kind, otherDeskFirst);
        QCOMPARE(refused.message, QStringLiteral("手牌A02有未下单的消费项目(可乐)，请先下单或删除!"));
        QCOMPARE(snapshot(db), before);
        // Desk B's unplaced line survives the rollback.
        QCOMPARE(intOf(db, "select count(*) from ConsumeDetail where XDFlg=0 and KHConsumeSN=:b",
                       {{QStringLiteral(":b"), m.other}}),
                 1);
        // The failure is logged under the kind's permission, and no success entry is left behind.
        QCOMPARE(intOf(db, "select count(*) from OpLog where PurviewID=:p and Result='失败'",
                       {{QStringLiteral(":p"), purview}}),
                 1);
        QCOMPARE(intOf(db, "select count(*) from OpLog where PurviewID=:p and Result='成功'",
                       {{QStringLiteral(":p"), purview}}),
                 0);

        // Desk B places its line, again by swapping connections around the call.
        std::swap(app.ctx->db, deskB);
        const bool placed = consumption::placeOrder(*app.ctx, atB).outcome.ok;
        std::swap(app.ctx->db, deskB);
        QVERIFY(placed);
        const auto fresh = groupOf(app, QStringLiteral("A01"));
        // 109.00 + 5.50 for the placed 可乐 = 114.50.
        QCOMPARE(fresh.consumption, yuan("114.50"));
        const Outcome done = settle(app, fresh, kind, yes);
        QVERIFY2(done.ok, qPrintable(done.message));
        QCOMPARE(intOf(db, "select JZBZ from ConsumeMaster where KHConsumeSN=:b", {{QStringLiteral(":b"), m.main}}),
                 flag);
        // SJXFCJE follows the new total of 11450 fen, and the other bill's RealFeeTotal grows from
        // 3000 to 3550.
        QCOMPARE(intOf(db, "select SJXFCJE from ConsumeMaster where KHConsumeSN=:b", {{QStringLiteral(":b"), m.main}}),
                 11450);
        QCOMPARE(
            intOf(db, "select RealFeeTotal from ConsumeMaster where KHConsumeSN=:b", {{QStringLiteral(":b"), m.other}}),
            3000 + 550);
    }

    // A credit without a member card: a non-member's account, KHLX 0 and an empty card number
    // (never NULL), even when a card was verified before the box was unticked.
    void creditWithoutCard() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Merged m = mergedGroup(app);
        addMemberCard(app, yuan("10"));
        Database &db = app.db();
        const auto g = groupOf(app, QStringLiteral("A01"));
        // The useCard flag is off although card 8001 is still filled in from an earlier check.
        const checkout::CreditInput in{QStringLiteral("王五"), QStringLiteral("下周结"), false, QStringLiteral("8001")};
        QVERIFY(checkout::credit(*app.ctx, g, in, yes).ok);
        const RowSet acc =
            db.query(QStringLiteral("select KHXFSN,GZKH,GZJE,GZSM,KHFKBZ,CZYID,KHLX,CustKH from KHGZXX"));
        // The account row stores an empty CustKH, KHLX 0 and the 109.00 undiscounted.
        QCOMPARE(acc.rows, (QVector<QVector<QVariant>>{
                               {m.main, QStringLiteral("王五"), 10900, QStringLiteral("下周结"), 0, "admin", 0, ""}}));
        // Matching = '' proves the card number is an empty string, since a NULL would not match.
        QCOMPARE(intOf(db, "select count(*) from KHGZXX where CustKH=''"), 1);
        // Without a card, the description has no card-number part, and the OpLog entry uses the
        // same text.
        const QString description =
            QStringLiteral("顾客挂账。开单时间：[%1]，顾客姓名[王五]，挂账说明：[下周结]").arg(g.openedAt);
        QCOMPARE(db.scalar(QStringLiteral("select Description from CardBill where CardID='顾客挂账'")).toString(),
                 description);
        QCOMPARE(intOf(db, "select count(*) from OpLog where PurviewID=1012 and Result='成功' and Description=:d",
                       {{QStringLiteral(":d"), description}}),
                 1);
        QCOMPARE(intOf(db, "select JZBZ from ConsumeMaster where KHConsumeSN=:b", {{QStringLiteral(":b"), m.main}}), 2);
        // The card's balance is untouched at 1000 fen.
        QCOMPARE(intOf(db, "select Balance from CardInfo where CardID='8001'"), 1000);
    }

    // The receipt's lines in order: payment block credit card, voucher, cheque, cash, member card.
    void receiptLinesInOrder() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        mergedGroup(app);
        // An unplaced line on A02, which must not show up on the receipt.
        addUnplaced(app, QStringLiteral("A02"), {{3, {}}}); // not sold, not printed
        Database &db = app.db();
        const auto g = groupOf(app, QStringLiteral("A01"));
        // The result is filled in by hand: tenders 10 + 5 + 20 + 30 + 33.10 = 98.10, and the card
        // balance of 40 − 33.10 gives the 6.90 printed.
        checkout::Result r;
        r.consumption = yuan("109");
        r.discount = 90;
        r.payable = yuan("98.10");
        r.usedCreditCard = r.usedVoucher = r.usedCheque = r.usedCash = r.usedCard = true;
        r.creditAmount = yuan("10");
        r.creditCardNo = QStringLiteral("6222021234");
        r.voucherAmount = yuan("5");
        r.chequeAmount = yuan("20");
        r.cashAmount = yuan("30");
        r.cardAmount = yuan("33.10");
        r.cardId = QStringLiteral("8001");
        r.memberName = QStringLiteral("张三");
        r.balanceBefore = yuan("40");
        r.points = 10;
        r.tendered = yuan("98.10");
        // Unit prices print without trailing zeros (68, 5.5), while line totals keep two decimals.
        QCOMPARE(checkout::receiptLines(g, checkout::lines(db, g), r),
                 (QStringList{QStringLiteral("餐桌号:A01  房间号:101"),
                              QStringLiteral("开单时间:") + g.openedAt,
                              QStringLiteral("单据号:") + g.mainBill,
                              QStringLiteral("------------------------------"),
                              QStringLiteral("消费项目      单价 数量 金额"),
                              QStringLiteral("足疗          68   1    68.00"),
                              QStringLiteral("可乐          5.5  2    11.00"),
                              QStringLiteral("搓背          30   1    30.00"),
                              QStringLiteral("------------------------------"),
                              QStringLiteral("合    计:109.00"),
                              QStringLiteral("折 扣(%):90"),
                              QStringLiteral("应付金额:98.10"),
                              QStringLiteral("支付方式:信用卡"),
                              QStringLiteral("支付金额:10.00"),
                              QStringLiteral("信用卡号:6222021234"),
                              QStringLiteral("支付方式:代金券"),
                              QStringLiteral("支付金额:5.00"),
                              QStringLiteral("支付方式:支票"),
                              QStringLiteral("支付金额:20.00"),
                              QStringLiteral("支付方式:现金"),
                              QStringLiteral("支付金额:30.00"),
                              QStringLiteral("支付方式:会员卡"),
                              QStringLiteral("支付金额:33.10"),
                              QStringLiteral("会员卡号:8001"),
                              QStringLiteral("会员姓名:张三"),
                              QStringLiteral("卡内余额:6.90"),
                              QStringLiteral("本次积分:10"),
                              QStringLiteral("------------------------------"),
                              QStringLiteral("实际支付:98.10"),
                              QStringLiteral("找零金额:0.00")}));
    }

    // A bill of no consumption: payment refused with nothing written, free settles it with zeros.
    void emptyBill() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        const QString bill = billWith(app, QStringLiteral("A01"), {});
        Database &db = app.db();
        const auto g = groupOf(app, QStringLiteral("A01"));
        QCOMPARE(g.consumption, Money());
        // Consumption is left at its default while 1.00 in cash is tendered; pay refuses with its
        // generic message and writes nothing.
        checkout::Payment p;
        p.tenders.cashAmount = yuan("1");
        const QString before = snapshot(db);
        QCOMPARE(checkout::pay(*app.ctx, g, p, yes).outcome.message, QStringLiteral("结账失败!"));
        QCOMPARE(snapshot(db), before);
        // Free settles the empty bill: FeeTotal 0 and flag 4.
        QVERIFY(checkout::freeBill(*app.ctx, g, QStringLiteral("admin"), QStringLiteral("空单"), yes).ok);
        const Params b{{QStringLiteral(":b"), bill}};
        QCOMPARE(intOf(db, "select FeeTotal from ConsumeMaster where KHConsumeSN=:b", b), 0);
        QCOMPARE(intOf(db, "select JZBZ from ConsumeMaster where KHConsumeSN=:b", b), 4);
    }

    // The group changed after the window read it (a line added at another desk): refused, nothing
    // written.
    void groupChangedMeanwhile() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        billWith(app, QStringLiteral("A01"), {{1, QStringLiteral("07"), 1}});
        Database &db = app.db();
        const auto g = groupOf(app, QStringLiteral("A01"));
        // Every line's RealPay grows by 100 fen after the group was read, so the amount pay checks
        // no longer matches g.
        db.exec(QStringLiteral("update ConsumeDetail set RealPay=RealPay+100"));
        checkout::Payment p;
        p.consumption = g.consumption;
        p.tenders.cashAmount = yuan("100");
        const QString before = snapshot(db);
        // The refusal names the changed bill, and the snapshot shows nothing was written.
        QCOMPARE(checkout::pay(*app.ctx, g, p, yes).outcome.message, QStringLiteral("账单已被修改，请重新结账!"));
        QCOMPARE(snapshot(db), before);
    }
};

// Runs the suite without a GUI application object.
QTEST_GUILESS_MAIN(TestCheckout)
#include "tst_checkout.moc"
