/*
 * Exercises the front-desk consumption window against a test database seeded by centre: opening a
 * bill on a hand card, then adding, requantifying, gifting, deleting and returning lines, placing
 * the order and closing the window. Each test builds its own TestApp, opens a bill through openOn
 * and calls the consumption functions in the order the window would. It then reads the rows back
 * directly through lineOf, busy, stock and snapshot. The assertions rely on seeded data that the
 * tests themselves pin: item 1 is a 68.00 service with a 10% commission, item 2 a service with a
 * commission of 5.00 a unit, item 3 stocked goods starting at 4 units, item 4 tea at price 0,
 * attendant 07 starting at 0 and attendant 08 at 2.
 */
#include "frontdeskfixture.h"

#include "app/datamodule.h"
#include "frontdesk/billing.h"
#include "frontdesk/consumption.h"
#include "frontdesk/handcards.h"
#include "schema/schema.h"

#include <QTest>

using namespace fixture;

namespace {

// A bill opened on A01 and the consumption window's header for it.
consumption::Header openOn(TestApp &app, const QString &card = QStringLiteral("A01")) {
    // The bill must be open before consumption::open can find it through the card. Any failure
    // calls qFatal because every test depends on this starting state.
    const Outcome o = billing::openBill(*app.ctx, {card, 1, {}, handcards::Free});
    if (!o.ok)
        qFatal("open failed: %s", qPrintable(o.message));
    // Its header carries the card, bill number, state and draft id that every later write is
    // given.
    const auto opened = consumption::open(*app.ctx, card);
    if (!opened.outcome.ok)
        qFatal("consumption failed: %s", qPrintable(opened.outcome.message));
    return opened.header;
}

// IDs only grow as lines are inserted, so the maximum is the line written last, including a return
// line that returnLine adds.
qint64 lastLine(Database &db) {
    return intOf(db, "select max(ID) from ConsumeDetail");
}

// Mirrors one ConsumeDetail row. The tests expect rebate 0 on a gifted line, itemFlag 1 on a
// return line, and tcxmid linking a return to its source while the source itself holds -1.
struct LineView {
    qint64 num;
    qint64 cost, pay, tcje; // fen
    int rebate, xd, itemFlag;
    qint64 tcxmid;
};
// Expects the row to exist, since at(0) is read without checking the row count.
LineView lineOf(Database &db, qint64 id) {
    const RowSet r =
        db.query(QStringLiteral("select Num,Cost,RealPay,tcje,Rebate,XDFlg,ItemFlag,tcxmid from ConsumeDetail "
                                "where ID=:id"),
                 {{QStringLiteral(":id"), id}});
    const auto &v = r.rows.at(0);
    return {v[0].toLongLong(), v[1].toLongLong(), v[2].toLongLong(), v[3].toLongLong(),
            v[4].toInt(),      v[5].toInt(),      v[6].toInt(),      v[7].toLongLong()};
}

// Reads the attendant's gzcs counter. The tests expect it to rise by a service line's units when
// the order is placed and to fall again on a return.
qint64 busy(Database &db, const char *fwbh) {
    return db
        .scalar(QStringLiteral("select gzcs from fwyxx where fwbh=:f"),
                {{QStringLiteral(":f"), QString::fromUtf8(fwbh)}})
        .toLongLong();
}
// Only item 3 is read, because it is the one stocked item the tests order and return.
double stock(Database &db) {
    return db.scalar(QStringLiteral("select itemSL from ItemDepot where itemid=3")).toDouble();
}

// What a consumption write may touch: the lines, the counts, the stock, the cards, the log.
QStringList snapshot(Database &db) {
    // Each row becomes one string with its cells joined by '|', so two snapshots compare equal
    // only if every listed table row is unchanged. OpLog contributes only its row count.
    QStringList out;
    for (const char *sql :
         {"select ID,KHConsumeSN,ConsumeItemID,Num,Cost,RealPay,tcje,Rebate,XFFWBH,XDFlg,PrintFlg,"
          "ItemFlag,tcxmid,SM1 from ConsumeDetail order by ID",
          "select fwbh,gzcs from fwyxx order by fwbh", "select itemid,itemSL from ItemDepot",
          "select SP_No,SP_State,KHConsumeSN from SPXX order by SP_No",
          "select KHConsumeSN,JZBZ from ConsumeMaster order by KHConsumeSN", "select count(*) from OpLog"}) {
        const RowSet rs = db.query(QString::fromUtf8(sql));
        for (const auto &row : rs.rows) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << v.toString();
            out << cells.join(QLatin1Char('|'));
        }
    }
    return out;
}

} // namespace

// Every slot builds a fresh TestApp, so no test sees another test's rows.
class TestConsumption : public QObject {
    Q_OBJECT
private slots:
    // Add a service and goods, change a quantity, order: lines, commission, attendant, stock,
    // the card's state, the log row and the ticket.
    void addChangeAndOrder() {
        // Logging in as admin is needed by the tests that check OpLog rows or card states.
        // attendantCountNeverBelowZero and itemFilter skip it.
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        Database &db = app.db();
        const auto h = openOn(app);
        // A freshly opened bill without lines leaves the card in state 2. Adding the first line
        // turns it to 1.
        QCOMPARE(h.state, 2);
        QCOMPARE(h.cardType, QStringLiteral("男宾"));
        QCOMPARE(h.roomName, QStringLiteral("贵宾厅"));
        // A service line without an attendant is refused with a message rather than stored.
        QCOMPARE(consumption::addLine(*app.ctx, h, 1, {}).message, QStringLiteral("请选择服务员!"));
        const Outcome first = consumption::addLine(*app.ctx, h, 1, QStringLiteral("07"));
        QVERIFY(first.ok);
        // The outcome's value matches the card state read on the next line.
        QCOMPARE(first.value, QStringLiteral("1"));
        QCOMPARE(cardState(db, h.card), 1);
        const qint64 service = lastLine(db);
        // 6800 fen × 10% = 680 fen for one unit.
        QCOMPARE(lineOf(db, service).tcje, 680); // 10 % of 68.00
        QVERIFY(consumption::setQuantity(*app.ctx, service, 3).ok);
        LineView l = lineOf(db, service);
        // 3 × 6800 = 20400 fen. Cost, pay and the 10% commission of 2040 are all recomputed from
        // the new quantity.
        QCOMPARE(l.cost, 20400);
        QCOMPARE(l.pay, 20400);
        QCOMPARE(l.tcje, 2040);
        QVERIFY(consumption::addLine(*app.ctx, h, 3, QStringLiteral("07")).ok); // goods take no attendant
        const qint64 goods = lastLine(db);
        // The attendant passed with goods is dropped, so XFFWBH stays empty.
        QCOMPARE(
            db.scalar(QStringLiteral("select XFFWBH from ConsumeDetail where ID=:id"), {{":id", goods}}).toString(),
            QString());
        QVERIFY(consumption::addLine(*app.ctx, h, 2, QStringLiteral("08")).ok);
        QVERIFY(consumption::setQuantity(*app.ctx, lastLine(db), 2).ok);
        // Two units at 5.00 commission each give 1000 fen. The line's pay of 6000 shows up in the
        // total below.
        QCOMPARE(lineOf(db, lastLine(db)).tcje, 1000); // 5.00 a unit
        // Sum of the three lines' pay: 20400 for the service, 550 for one unit of goods and 6000
        // for item 2.
        QCOMPARE(consumption::RefreshTotals(db, h.bill).realPay, Money::fromFen(20400 + 550 + 6000));

        const consumption::Order order = consumption::placeOrder(*app.ctx, h);
        QVERIFY2(order.outcome.ok, qPrintable(order.outcome.message));
        // Attendant 07 gains the 3 units of its line. Attendant 08 goes from 2 to 4 with its 2
        // units.
        QCOMPARE(busy(db, "07"), 3);
        QCOMPARE(busy(db, "08"), 4);
        // One unit of goods leaves the seeded stock of 4.
        QCOMPARE(stock(db), 3.0);
        // Placing the order marks every line both ordered and printed.
        QCOMPARE(intOf(db, "select count(*) from ConsumeDetail where XDFlg=1 and PrintFlg=1"), 3);
        QCOMPARE(db.scalar(QStringLiteral("select Description from OpLog where PurviewID=1002")).toString(),
                 QStringLiteral("消费下单。账单号[%1]，手牌号[A01]，房间号[101]").arg(h.bill));
        // The ticket has one entry per line, in line order, with the service first. Its total
        // equals the bill's pay, 26950 fen.
        QCOMPARE(order.ticket.lines.size(), 3);
        QCOMPARE(order.ticket.lines[0].name, QStringLiteral("足疗"));
        QCOMPARE(order.ticket.lines[0].num, 3);
        QCOMPARE(order.ticket.total, Money::fromFen(26950));
        // Ordered lines are fixed.
        QVERIFY(!consumption::setQuantity(*app.ctx, service, 1).ok);
        QVERIFY(!consumption::deleteLine(*app.ctx, h, service).ok);
        // Here close returns 1 because the bill still holds its ordered lines.
        QCOMPARE(consumption::close(*app.ctx, h), 1);
    }

    // Returning 2 of 5: the return line, the marked source, the attendant, the stock and the
    // second return's limit.
    void returnTwoOfFive() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        Database &db = app.db();
        // Stock is raised to 10 so that 5 units can be ordered and 2 returned without a refusal.
        exec(db, "update ItemDepot set itemSL=10 where itemid=3");
        const auto h = openOn(app);
        QVERIFY(consumption::addLine(*app.ctx, h, 1, QStringLiteral("07")).ok);
        const qint64 service = lastLine(db);
        QVERIFY(consumption::setQuantity(*app.ctx, service, 5).ok);
        QVERIFY(consumption::addLine(*app.ctx, h, 3, {}).ok);
        const qint64 goods = lastLine(db);
        QVERIFY(consumption::setQuantity(*app.ctx, goods, 5).ok);
        QVERIFY(consumption::placeOrder(*app.ctx, h).outcome.ok);
        QCOMPARE(busy(db, "07"), 5);
        QCOMPARE(stock(db), 5.0);

        // With nothing returned yet, all 5 ordered units can be returned.
        QCOMPARE(consumption::returnable(db, service), 5);
        QVERIFY(consumption::returnLine(*app.ctx, service, 2, QStringLiteral("客人不满意")).ok);
        const qint64 ret = lastLine(db);
        const LineView r = lineOf(db, ret);
        QCOMPARE(r.num, -2);
        // -2 × 6800 = -13600 fen for both cost and pay.
        QCOMPARE(r.cost, -13600);
        QCOMPARE(r.pay, -13600);
        // The commission is the source line's 3400 scaled by the return's pay over the source's
        // pay.
        QCOMPARE(r.tcje, -1360); // 3400 × (−13600 / 34000)
        QCOMPARE(r.itemFlag, 1);
        QCOMPARE(r.xd, 1);
        QCOMPARE(r.tcxmid, service);
        // The source line is marked with -1, while the return line points back to it by ID.
        QCOMPARE(lineOf(db, service).tcxmid, -1);
        // The reason is stored behind a fixed prefix in SM1.
        QCOMPARE(db.scalar(QStringLiteral("select SM1 from ConsumeDetail where ID=:id"), {{":id", ret}}).toString(),
                 QStringLiteral("退单原因：客人不满意"));
        QCOMPARE(busy(db, "07"), 3);
        // The limit shrinks by what has been returned: 5 − 2 = 3, so asking for 4 is refused.
        QCOMPARE(consumption::returnable(db, service), 3);
        QCOMPARE(consumption::returnLine(*app.ctx, service, 4, QStringLiteral("再退")).message,
                 QStringLiteral("退消数量应小于等于可退数量!"));
        QVERIFY(consumption::returnLine(*app.ctx, goods, 2, QStringLiteral("未开封")).ok);
        // Returning goods puts the units back in stock: 5 + 2 = 7.
        QCOMPARE(stock(db), 7.0);
        // Returns are not logged; the one order is.
        QCOMPARE(intOf(db, "select count(*) from OpLog where PurviewID=1002"), 1);
    }

    // Each row gives the returnable count, the requested quantity and the reason, and expects a
    // message and the name of the field to focus. An empty message and focus mean the return
    // passes.
    void returnDialogChecks_data() {
        QTest::addColumn<qint64>("returnable");
        QTest::addColumn<qint64>("qty");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("more than left") << qint64(3) << qint64(4) << "x"
                                        << "退消数量应小于等于可退数量!"
                                        << "fedtNum";
        // With 0 returnable and an empty reason, the limit message wins, so the limit is checked
        // before the reason.
        QTest::newRow("limit before reason") << qint64(0) << qint64(1) << ""
                                             << "退消数量应小于等于可退数量!"
                                             << "fedtNum";
        QTest::newRow("zero") << qint64(3) << qint64(0) << "x"
                              << "请输入退消数量!"
                              << "fedtNum";
        // A reason of only spaces counts as blank.
        QTest::newRow("blank reason") << qint64(3) << qint64(3) << "  "
                                      << "原因不能为空!"
                                      << "edtReason";
        // Returning exactly the returnable count is allowed.
        QTest::newRow("all of it") << qint64(3) << qint64(3) << "x"
                                   << ""
                                   << "";
    }
    void returnDialogChecks() {
        QFETCH(qint64, returnable);
        QFETCH(qint64, qty);
        QFETCH(QString, reason);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // checkReturn takes plain values, so no database or app is needed here.
        const Outcome o = consumption::checkReturn(returnable, qty, reason);
        QCOMPARE(o.message, message);
        QCOMPARE(o.focus, focus);
    }

    // Gifts cannot be returned; a line with a return cannot be gifted; the buttons follow.
    void giftAndReturnExclusions() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        Database &db = app.db();
        const auto h = openOn(app);
        // Item 4 needs no attendant.
        QVERIFY(consumption::addLine(*app.ctx, h, 4, {}).ok);
        const qint64 tea = lastLine(db);
        QVERIFY(consumption::addLine(*app.ctx, h, 1, QStringLiteral("07")).ok);
        const qint64 service = lastLine(db);
        // Gifting sets the line's rebate to 0.
        QVERIFY(consumption::toggleGift(*app.ctx, tea).ok);
        QCOMPARE(lineOf(db, tea).rebate, 0);
        QVERIFY(consumption::placeOrder(*app.ctx, h).outcome.ok);
        // A gifted line cannot be returned even after it is ordered.
        QCOMPARE(consumption::returnLine(*app.ctx, tea, 1, QStringLiteral("x")).message,
                 QStringLiteral("该项目不能退单!"));
        QVERIFY(consumption::returnLine(*app.ctx, service, 1, QStringLiteral("x")).ok);
        // Once a line has had units returned it can no longer be gifted.
        QCOMPARE(consumption::toggleGift(*app.ctx, service).message, QStringLiteral("该项目不能赠送!"));
        // The return line itself cannot be gifted either.
        QCOMPARE(consumption::toggleGift(*app.ctx, lastLine(db)).message, QStringLiteral("该项目不能赠送!"));
        // An ordered line may be gifted, and given back.
        QVERIFY(consumption::addLine(*app.ctx, h, 1, QStringLiteral("07")).ok);
        QVERIFY(consumption::placeOrder(*app.ctx, h).outcome.ok);
        // placeOrder adds no lines, so the newest line is still the service added just before it.
        const qint64 third = lastLine(db);
        QVERIFY(consumption::toggleGift(*app.ctx, third).ok);
        // A gift drops the pay to 0. Toggling again restores 6800, the price of one unit.
        QCOMPARE(lineOf(db, third).pay, 0);
        QVERIFY(consumption::toggleGift(*app.ctx, third).ok);
        QCOMPARE(lineOf(db, third).pay, 6800);

        // Rows come back in insertion order: tea, the returned service, its return line, then the
        // third line. The expected rules below are matched to them by index.
        const RowSet rows = consumption::lines(db, h.bill);
        struct Expect {
            bool gift, ret, del;
            const char *caption;
        };
        // Every line here is ordered, so none can be deleted. Only the gifted tea shows the
        // caption for cancelling a gift.
        const Expect expect[] = {{true, false, false, "取消赠送"}, // ordered gift
                                 {false, true, false, "赠送"},     // returned from
                                 {false, false, false, "赠送"},    // the return line
                                 {true, true, false, "赠送"}};     // ordered
        QCOMPARE(rows.size(), 4);
        for (int i = 0; i < rows.size(); ++i) {
            const auto r = consumption::rulesFor(rows, i);
            QCOMPARE(r.canGift, expect[i].gift);
            QCOMPARE(r.canReturn, expect[i].ret);
            QCOMPARE(r.canDelete, expect[i].del);
            QCOMPARE(r.giftCaption, QString::fromUtf8(expect[i].caption));
        }
        // An index of -1, meaning nothing is selected, still yields the plain gift caption.
        QCOMPARE(consumption::rulesFor(rows, -1).giftCaption, QStringLiteral("赠送"));
        // Rebate 0, the value a gift sets, and item flag 1, the value a return line carries, each
        // add a marker to the name.
        QCOMPARE(consumption::itemText(QStringLiteral("茶水"), 0, 1), QStringLiteral("茶水(赠)(退)"));
    }

    // A commission by percent of a line paid 0: its return carries commission 0.
    void returnOfAZeroPricedLine() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        const auto h = openOn(app);
        // Item 5 pays 0 while its commission is a percentage, so the proportion the return uses
        // has a zero pay to scale by. The test expects 0 commission.
        QVERIFY(consumption::addLine(*app.ctx, h, 5, QStringLiteral("07")).ok);
        const qint64 id = lastLine(app.db());
        QVERIFY(consumption::placeOrder(*app.ctx, h).outcome.ok);
        QVERIFY(consumption::returnLine(*app.ctx, id, 1, QStringLiteral("x")).ok);
        const LineView r = lineOf(app.db(), lastLine(app.db()));
        QCOMPARE(r.num, -1);
        QCOMPARE(r.tcje, 0);
    }

    void stockRefusals() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        Database &db = app.db();
        const auto h = openOn(app);
        QVERIFY(consumption::addLine(*app.ctx, h, 3, {}).ok);
        // Two lines of the same goods, 3 and 2 units, each fit the stock of 4 alone but not
        // together. The refusal shows the check sums every line of the item.
        QVERIFY(consumption::setQuantity(*app.ctx, lastLine(db), 3).ok);
        QVERIFY(consumption::addLine(*app.ctx, h, 3, {}).ok);
        QVERIFY(consumption::setQuantity(*app.ctx, lastLine(db), 2).ok);
        QVERIFY(consumption::addLine(*app.ctx, h, 1, QStringLiteral("07")).ok);
        const auto refused = consumption::placeOrder(*app.ctx, h);
        QCOMPARE(refused.outcome.message, QStringLiteral("商品<可乐>库存不足,不能完成消费操作!"));
        // The refused order writes nothing: no line is ordered, no attendant count or stock
        // changes, and no OpLog row is added.
        QCOMPARE(intOf(db, "select count(*) from ConsumeDetail where XDFlg=1"), 0);
        QCOMPARE(busy(db, "07"), 0);
        QCOMPARE(stock(db), 4.0);
        QCOMPARE(intOf(db, "select count(*) from OpLog where PurviewID=1002"), 0);
        exec(db, "update ItemDepot set itemSL=0 where itemid=3");
        // With stock at 0, even adding a line of the goods is refused.
        QCOMPARE(consumption::addLine(*app.ctx, h, 3, {}).message, QStringLiteral("库存不足，无法销售!"));
        // The same checks run before the window asks for an attendant.
        QCOMPARE(consumption::checkAdd(*app.ctx, 3).message, QStringLiteral("库存不足，无法销售!"));
        // An unknown item ID is refused by both checkAdd and addLine.
        QCOMPARE(consumption::checkAdd(*app.ctx, 999).message, QStringLiteral("没有消费项目!"));
        QVERIFY(consumption::checkAdd(*app.ctx, 1).ok);
        QCOMPARE(consumption::addLine(*app.ctx, h, 999, {}).message, QStringLiteral("没有消费项目!"));
        // Without stock keeping, neither check applies.
        app.ctx->settings.stockKeeping = false;
        QVERIFY(consumption::addLine(*app.ctx, h, 3, {}).ok);
        QVERIFY(consumption::placeOrder(*app.ctx, h).outcome.ok);
        QCOMPARE(stock(db), 0.0);
    }

    // Attendant 08 starts at 2. A delta of -2 gives 0, -5 is clamped to 0 rather than going to -3,
    // and +3 gives 5.
    void attendantCountNeverBelowZero_data() {
        QTest::addColumn<qint64>("delta");
        QTest::addColumn<qint64>("after");
        QTest::newRow("down to 0") << qint64(-2) << qint64(0);
        QTest::newRow("below 0") << qint64(-5) << qint64(0);
        QTest::newRow("up") << qint64(3) << qint64(5);
    }
    void attendantCountNeverBelowZero() {
        QFETCH(qint64, delta);
        QFETCH(qint64, after);
        TestApp app;
        centre(app);
        consumption::AdjustAttendantLoad(app.db(), QStringLiteral("08"), delta);
        QCOMPARE(busy(app.db(), "08"), after);
        // An unknown attendant number changes nothing and inserts no row, so the table keeps its 2
        // seeded attendants.
        consumption::AdjustAttendantLoad(app.db(), QStringLiteral("99"), delta); // no such attendant: nothing
        QCOMPARE(intOf(app.db(), "select count(*) from fwyxx"), 2);
    }

    // A failing order changes nothing and is reported and logged.
    void failedOrderRollsBack() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        Database &db = app.db();
        const auto h = openOn(app);
        QVERIFY(consumption::addLine(*app.ctx, h, 1, QStringLiteral("07")).ok);
        QVERIFY(consumption::addLine(*app.ctx, h, 3, {}).ok);
        // Makes updates of ConsumeDetail fail, so placeOrder fails partway through its writes.
        app.refuseWrites(QStringLiteral("ConsumeDetail"), QStringLiteral("update"), QStringLiteral("disk full"));
        const auto o = consumption::placeOrder(*app.ctx, h);
        QCOMPARE(o.outcome.message, QStringLiteral("下单失败!"));
        // The attendant count, stock and both unordered lines are back as they were, so the whole
        // order was undone.
        QCOMPARE(busy(db, "07"), 0);
        QCOMPARE(stock(db), 4.0);
        QCOMPARE(intOf(db, "select count(*) from ConsumeDetail where XDFlg=0"), 2);
        // The failure is still logged, with a failed result.
        QCOMPARE(db.scalar(QStringLiteral("select Result from OpLog where PurviewID=1002")).toString(),
                 QStringLiteral("失败"));
    }

    // Closing discards what was not ordered; the card shows 2 without lines, 1 with a merged bill.
    // Lines a crashed session left unordered are gone when the window opens again.
    void closeAndReopen() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        Database &db = app.db();
        const auto h = openOn(app);
        QVERIFY(consumption::addLine(*app.ctx, h, 4, {}).ok);
        QCOMPARE(cardState(db, h.card), 1);
        // Closing deletes the unordered line. With no lines left, the card returns to state 2.
        QCOMPARE(consumption::close(*app.ctx, h), 2);
        QCOMPARE(cardState(db, h.card), 2);
        QCOMPARE(intOf(db, "select count(*) from ConsumeDetail"), 0);

        QVERIFY(consumption::addLine(*app.ctx, h, 4, {}).ok); // left behind by a crash
        // Deleting the header and leaving an unordered line reproduces what a crashed session
        // leaves behind.
        exec(db, "delete from ConsumeMaster");                // and the header lost
        const auto again = consumption::open(*app.ctx, h.card);
        QVERIFY(again.outcome.ok);
        QCOMPARE(intOf(db, "select count(*) from ConsumeDetail"), 0);
        // Reopening discards the leftover line and writes a fresh open header whose JZDH equals
        // its own bill number.
        QCOMPARE(intOf(db, "select count(*) from ConsumeMaster where JZDH=KHConsumeSN and JZBZ=0"), 1);

        // A second header pointing at this bill through JZDH makes it a merged main bill. Close
        // then returns 1 even though it has no lines.
        exec(db, "insert into ConsumeMaster(KHConsumeSN,JZDH) values('M1',:b)", {{":b", h.bill}});
        QCOMPARE(consumption::close(*app.ctx, again.header), 1);

        // Deleting a line ID that does not exist fails.
        QVERIFY(consumption::deleteLine(*app.ctx, h, 12345).ok == false);
        exec(db, "update SPXX set KHConsumeSN='' where SP_No='A01'");
        // A card that holds no bill number, and a card that does not exist, are each refused with
        // their own message.
        QCOMPARE(consumption::open(*app.ctx, h.card).outcome.message, QStringLiteral("没有对应的单据号!"));
        QCOMPARE(consumption::open(*app.ctx, QStringLiteral("Z9")).outcome.message,
                 QStringLiteral("未找到该手牌的相关信息!"));
    }

    void deletingTheLastLineReopens() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        const auto h = openOn(app);
        QVERIFY(consumption::addLine(*app.ctx, h, 4, {}).ok);
        QVERIFY(consumption::addLine(*app.ctx, h, 4, {}).ok);
        const qint64 second = lastLine(app.db());
        // Deleting while another line remains returns an empty value and leaves the card state
        // alone.
        QCOMPARE(consumption::deleteLine(*app.ctx, h, second - 1).value, QString());
        // Deleting the last line returns "2", and the card reads back as state 2.
        QCOMPARE(consumption::deleteLine(*app.ctx, h, second).value, QStringLiteral("2"));
        QCOMPARE(cardState(app.db(), h.card), 2);
    }

    // Another desk settled the bill (or put it on account, cancelled it, let it go free, settled
    // it under a merged main bill) while this window stayed open: every write is refused with the
    // state's text and writes nothing, no count, no stock, no log row. A hand card that no longer
    // holds the bill refuses what goes through the card.
    void writesOnABillNoLongerOpen_data() {
        // Each row names a write, the JZBZ value another desk left on the header, and the message
        // expected back.
        QTest::addColumn<QString>("write");
        QTest::addColumn<int>("jzbz"); // -1: the bill is open but the card holds another one
        QTest::addColumn<QString>("message");
        const QString settled = QStringLiteral("该账单已结账，不能再修改!");
        for (const char *write : {"add", "quantity", "gift", "delete", "attendant", "return", "place"})
            QTest::newRow(write) << write << 1 << settled;
        QTest::newRow("place, on account") << "place" << 2 << "该账单已挂账，不能再修改!";
        QTest::newRow("place, cancelled") << "place" << 3 << "该账单已退单，不能再修改!";
        QTest::newRow("place, free") << "place" << 4 << "该账单已免单，不能再修改!";
        QTest::newRow("place, merged and settled") << "place" << 9 << settled;
        // Only add and place go through the card, so only they are checked with a card that has
        // moved to another bill.
        QTest::newRow("add, card moved on") << "add" << -1 << "该手牌状态已改变，请刷新后重试!";
        QTest::newRow("place, card moved on") << "place" << -1 << "该手牌状态已改变，请刷新后重试!";
    }
    void writesOnABillNoLongerOpen() {
        QFETCH(QString, write);
        QFETCH(int, jzbz);
        QFETCH(QString, message);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        Database &db = app.db();
        const auto h = openOn(app);
        // The setup leaves one ordered service line, on which 07 counts 1 unit, plus unordered
        // goods and an unordered line for 08. Each write then has a line it applies to.
        QVERIFY(consumption::addLine(*app.ctx, h, 1, QStringLiteral("07")).ok);
        const qint64 placed = lastLine(db);
        QVERIFY(consumption::placeOrder(*app.ctx, h).outcome.ok);
        QVERIFY(consumption::addLine(*app.ctx, h, 3, {}).ok);
        const qint64 goods = lastLine(db);
        QVERIFY(consumption::addLine(*app.ctx, h, 2, QStringLiteral("08")).ok);
        const qint64 service = lastLine(db);
        QCOMPARE(busy(db, "07"), 1);
        if (jzbz < 0) {
            // The bill's header stays open, but the card now names a different bill number.
            exec(db, "update SPXX set KHConsumeSN='202612019999' where SP_No='A01'");
        } else {
            // as the other desk's settlement leaves it
            exec(db, "update ConsumeMaster set JZBZ=:s where KHConsumeSN=:b", {{":s", jzbz}, {":b", h.bill}});
            exec(db, "update SPXX set SP_State=0,KHConsumeSN='' where SP_No='A01'");
            // Attendant 07 is reset because the settlement in this scenario clears the counts held
            // by the bill's ordered lines.
            exec(db, "update fwyxx set gzcs=0 where fwbh='07'");
        }
        // Taken after the change, so the comparison below isolates what the refused write did.
        const QStringList before = snapshot(db);
        Outcome o;
        if (write == QLatin1String("add"))
            o = consumption::addLine(*app.ctx, h, 1, QStringLiteral("07"));
        else if (write == QLatin1String("quantity"))
            o = consumption::setQuantity(*app.ctx, goods, 2);
        else if (write == QLatin1String("gift"))
            o = consumption::toggleGift(*app.ctx, placed);
        else if (write == QLatin1String("delete"))
            o = consumption::deleteLine(*app.ctx, h, goods);
        else if (write == QLatin1String("attendant"))
            o = consumption::changeAttendant(*app.ctx, service, QStringLiteral("07"));
        else if (write == QLatin1String("return"))
            o = consumption::returnLine(*app.ctx, placed, 1, QStringLiteral("x"));
        else
            o = consumption::placeOrder(*app.ctx, h).outcome;
        QVERIFY(!o.ok);
        QCOMPARE(o.message, message);
        // Identical snapshots mean no line, attendant count, stock, card, header or log row was
        // changed.
        QCOMPARE(snapshot(db), before);
        // Closing the window leaves a settled bill as it was settled.
        consumption::close(*app.ctx, h);
        // Only the settled-state rows are checked. Closing leaves the two unordered lines rather
        // than discarding them.
        if (jzbz > 0)
            QCOMPARE(intOf(db, "select count(*) from ConsumeDetail where XDFlg=0"), 2);
    }

    // A return of a line whose commission is a fixed amount a unit carries (-k) × c / n of the
    // line's commission c over its n units, rounded once to the fen (an exact half to the even
    // fen); a second return takes its share of the same c.
    void returnCommissionByQuantity_data() {
        // Each row gives the line's units, the commission it was placed with, the units returned
        // first, and the commission expected on the first return and on a return of the rest.
        QTest::addColumn<qint64>("units");
        QTest::addColumn<qint64>("commission"); // the placed line's tcje, fen
        QTest::addColumn<qint64>("first");      // units returned, then the rest
        QTest::addColumn<qint64>("firstTcje");
        QTest::addColumn<qint64>("restTcje");
        QTest::newRow("whole fen a unit") << qint64(3) << qint64(1500) << qint64(2) << qint64(-1000) << qint64(-500);
        // A third: 1000 / 3 = 333.33 gives -333, and 2 × 1000 / 3 = 666.67 gives -667. Each return
        // is rounded on its own share of the same c.
        QTest::newRow("a third") << qint64(3) << qint64(1000) << qint64(1) << qint64(-333) << qint64(-667);
        // 1002 / 4 = 250.5 rounds to the even 250, and 3 × 1002 / 4 = 751.5 rounds to the even
        // 752.
        QTest::newRow("halves to even") << qint64(4) << qint64(1002) << qint64(1) << qint64(-250) << qint64(-752);
        // Returning every unit at once leaves nothing for a second return, so its expected
        // commission is unused.
        QTest::newRow("all at once") << qint64(3) << qint64(1500) << qint64(3) << qint64(-1500) << qint64(0);
    }
    void returnCommissionByQuantity() {
        QFETCH(qint64, units);
        QFETCH(qint64, commission);
        QFETCH(qint64, first);
        QFETCH(qint64, firstTcje);
        QFETCH(qint64, restTcje);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        Database &db = app.db();
        const auto h = openOn(app);
        QVERIFY(consumption::addLine(*app.ctx, h, 2, QStringLiteral("08")).ok); // 搓背: 5.00 a unit
        const qint64 id = lastLine(db);
        QVERIFY(consumption::setQuantity(*app.ctx, id, units).ok);
        // Before the order, the commission follows the current rate: 500 fen a unit.
        QCOMPARE(lineOf(db, id).tcje, 500 * units);
        // A line placed under an earlier rate keeps its own commission.
        exec(db, "update ConsumeDetail set tcje=:t where ID=:id", {{":t", commission}, {":id", id}});
        QVERIFY(consumption::placeOrder(*app.ctx, h).outcome.ok);
        QVERIFY(consumption::returnLine(*app.ctx, id, first, QStringLiteral("x")).ok);
        LineView r = lineOf(db, lastLine(db));
        QCOMPARE(r.num, -first);
        QCOMPARE(r.tcje, firstTcje);
        // The return line carries itemtcb 2, which the tests expect for the fixed-amount-per-unit
        // case.
        QCOMPARE(db.scalar(QStringLiteral("select itemtcb from ConsumeDetail where ID=:id"), {{":id", lastLine(db)}})
                     .toInt(),
                 2);
        if (first < units) {
            QVERIFY(consumption::returnLine(*app.ctx, id, units - first, QStringLiteral("y")).ok);
            r = lineOf(db, lastLine(db));
            QCOMPARE(r.num, first - units);
            QCOMPARE(r.tcje, restTcje);
        }
        QCOMPARE(lineOf(db, id).tcje, commission); // the placed line keeps its commission
        // Ordering added the line's units and the returns removed them all, so attendant 08 is
        // back at 2.
        QCOMPARE(busy(db, "08"), 2);               // 2 at the start, every unit back
    }

    // A file of the fifth version gains the column that names a line's window and the table of
    // open windows, on either engine; its unplaced lines have no window, so the next window to
    // open on the bill discards them and keeps the placed ones.
    void fifthVersionFileGainsTheDraftColumn() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        centre(app);
        // A bill is opened directly through billing. The consumption window must not open before
        // the file is rewritten, so it can be the first to see the migrated data.
        QVERIFY(billing::openBill(*app.ctx, {QStringLiteral("A01"), 1, {}, handcards::Free}).ok);
        {
            Database &db = app.db();
            // The bill number is read from the card so the inserted lines belong to the bill the
            // card holds.
            const QString bill = db.scalar(QStringLiteral("select KHConsumeSN from SPXX where SP_No='A01'")).toString();
            // The summary triggers are removed before the table is dropped and rebuilt, then
            // created again on the new table.
            schema::dropSummaryTriggers(db);
            db.execScript(QStringLiteral("drop table XFDraft; drop table ConsumeDetail;"));
            // The script goes through db.ddl, so the same text serves either engine. The rebuilt
            // ConsumeDetail lacks the XDDraft column.
            db.execScript(db.ddl(QStringLiteral(
                "CREATE TABLE ConsumeDetail (ID AUTO_ID, KHConsumeSN CI_TEXT NOT NULL DEFAULT '', ConsumeItemID "
                "INTEGER NOT NULL DEFAULT 0, ConItemName TEXT NOT NULL DEFAULT '', Unit TEXT NOT NULL DEFAULT '', "
                "ItemFLBH CI_TEXT NOT NULL DEFAULT '', Price INTEGER NOT NULL DEFAULT 0, Num INTEGER NOT NULL "
                "DEFAULT 0, Cost INTEGER NOT NULL DEFAULT 0, Rebate INTEGER NOT NULL DEFAULT 0, RealPay INTEGER NOT "
                "NULL DEFAULT 0, XDFlg INTEGER NOT NULL DEFAULT 0, PrintFlg INTEGER NOT NULL DEFAULT 0, ItemFlag "
                "INTEGER NOT NULL DEFAULT 0, SM1 TEXT NOT NULL DEFAULT '', XFFWBH TEXT NOT NULL DEFAULT '', tcje "
                "INTEGER NOT NULL DEFAULT 0, itemtcb INTEGER NOT NULL DEFAULT 0, tcxmid INTEGER NOT NULL DEFAULT 0);"
                "CREATE INDEX ix_ConsumeDetail_SN ON ConsumeDetail(KHConsumeSN);")));
            schema::createSummaryTriggers(db);
            // One ordered tea line and one unordered goods line, neither tied to a window.
            exec(db,
                 "insert into ConsumeDetail(KHConsumeSN,ConsumeItemID,ConItemName,Price,Num,Cost,Rebate,RealPay,"
                 "XDFlg,PrintFlg) values(:b,4,'茶水',0,1,0,100,0,1,1),(:b,3,'可乐',550,1,550,100,550,0,0)",
                 {{":b", bill}});
            exec(db, "update schema_version set version=5");
        }
        // Closing and reopening the data module runs the schema upgrade from version 5.
        datamodule::close(*app.ctx);
        datamodule::open(*app.ctx);
        Database &db = app.db();
        QCOMPARE(schema::version(db), schema::kCurrentVersion);
        QVERIFY(db.columns(QStringLiteral("ConsumeDetail")).contains(QStringLiteral("XDDraft"), Qt::CaseInsensitive));
        // Both existing lines get XDDraft 0, which ties them to no window.
        QCOMPARE(intOf(db, "select count(*) from ConsumeDetail where XDDraft=0"), 2);
        const auto opened = consumption::open(*app.ctx, QStringLiteral("A01"));
        QVERIFY(opened.outcome.ok);
        // Opening the window registers a draft id, with one XFDraft row naming it.
        QVERIFY(opened.header.draft > 0);
        QCOMPARE(intOf(db, "select count(*) from XFDraft where DraftID=:d", {{":d", opened.header.draft}}), 1);
        const RowSet left = consumption::lines(db, opened.header.bill);
        // The unordered goods line is discarded and the ordered tea line is kept.
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.value(0, QStringLiteral("ConItemName")).toString(), QStringLiteral("茶水"));
        consumption::close(*app.ctx, opened.header);
        // Closing removes the window's XFDraft row.
        QCOMPARE(intOf(db, "select count(*) from XFDraft"), 0);
    }

    void itemFilter_data() {
        // Each row gives a category code and an item code, and expects the names of the matching
        // items in their listed order.
        QTest::addColumn<QString>("flh");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("names");
        // "0000" matches every category, and an empty code matches every item.
        QTest::newRow("all") << "0000"
                             << "" << QStringList{"足疗", "搓背", "可乐", "茶水", "赠品按摩"};
        QTest::newRow("category") << "02"
                                  << "" << QStringList{"可乐", "茶水"};
        // An empty category with the code "k" still filters by code, matching regardless of letter
        // case.
        QTest::newRow("code, any case") << ""
                                        << "k" << QStringList{"可乐"};
        QTest::newRow("both") << "01"
                              << "c" << QStringList{"搓背"};
        // "%" is matched as a literal character, not as an SQL wildcard, so nothing matches.
        QTest::newRow("wildcards are text") << "0000"
                                            << "%" << QStringList{};
    }
    void itemFilter() {
        QFETCH(QString, flh);
        QFETCH(QString, code);
        QFETCH(QStringList, names);
        TestApp app;
        centre(app);
        QStringList got;
        for (const auto &i : consumption::items(app.db()))
            if (consumption::itemMatches(i, flh, code))
                got << i.name;
        QCOMPARE(got, names);
        // Three categories are listed, with the all-categories entry first.
        QCOMPARE(consumption::categories(app.db()).size(), 3);
        QCOMPARE(consumption::categories(app.db()).first().name, QStringLiteral("全部分类"));
    }
};

// Runs the test class without a GUI application object.
QTEST_GUILESS_MAIN(TestConsumption)
#include "tst_consumption.moc"
