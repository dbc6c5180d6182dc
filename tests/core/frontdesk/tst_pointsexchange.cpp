/*
 * Tests the points-exchange desk: loading a member card, listing the gifts a card can afford on a
 * date, exchanging units of a gift for points, and cancelling an exchange one unit at a time. Each
 * test builds an App, which logs in as admin, loads the fixed data below and sets whether stock is
 * kept. The helpers read points, stock, exchange rows and the operation log straight from the
 * database, so tests check what was written. Most failure tests also check that no transaction is
 * left open.
 */
#include "testsupport.h"

#include "app/database.h"
#include "frontdesk/pointsexchange.h"

#include <QTest>

using pointsexchange::Gift;

namespace {
// Today is 2026-12-01. Member 张三 holds card 8001 (in use, 95 points, 123.45 spent) and card 8002 in
// the state given. Gifts, all valid today unless said: 1 毛巾 50 points (stock 3), 2 拖鞋 100 (stock 5),
// 3 浴帽 20 (stock 10), 4 旧礼品 10 (ended yesterday), 5 新礼品 10 (starts tomorrow), 6 单日礼品 10 (today
// only, stock 0).
void addData(Database &db, int otherState = 1) {
    // insert returns the generated key of the named column, and those keys link both cards.
    // Balance and TotalExpenditure are stored in hundredths, so 5050 loads as 50.50 and 12345 as
    // 123.45.
    const qint64 type = db.insert(QStringLiteral("insert into RebateInfo(TypeName,Rebate) values('金卡',90)"), {},
                                  QStringLiteral("CardType"));
    const qint64 zhang = db.insert(QStringLiteral("insert into CustomerInfo(CustomerName,Sex) values('张三','男')"), {},
                                   QStringLiteral("CustID"));
    db.exec(QStringLiteral("insert into CardInfo(CardID,CardType,CardCustID,CardState,Balance,CurrentScore,"
                           "TotalScore,TotalExpenditure) values('8001',:t,:z,1,5050,95,300,12345),"
                           "('8002',:t,:z,:s,0,500,500,0)"),
            {{QStringLiteral(":t"), type}, {QStringLiteral(":z"), zhang}, {QStringLiteral(":s"), otherState}});
    db.exec(
        QStringLiteral("insert into ZKSP(ID,ItemName,jf_num,DefItemSL,ksrq,jsrq) values"
                       "(1,'毛巾',50,3,'2026-11-01','2026-12-31'),(2,'拖鞋',100,5,'2026-11-01','2026-12-31'),"
                       "(3,'浴帽',20,10,'2026-11-01','2026-12-31'),(4,'旧礼品',10,9,'2026-01-01','2026-11-30'),"
                       "(5,'新礼品',10,9,'2026-12-02','2026-12-31'),(6,'单日礼品',10,0,'2026-12-01','2026-12-01')"));
    db.resetKeys(QStringLiteral("ZKSP"));
}

// Current points of a card, 8001 unless another is named.
qint64 points(Database &db, const QString &card = QStringLiteral("8001")) {
    return db
        .scalar(QStringLiteral("select CurrentScore from CardInfo where CardID=:c"), {{QStringLiteral(":c"), card}})
        .toLongLong();
}

double stock(Database &db, qint64 gift) {
    return db.scalar(QStringLiteral("select DefItemSL from ZKSP where ID=:id"), {{QStringLiteral(":id"), gift}})
        .toDouble();
}

int exchanges(Database &db) {
    return db.scalar(QStringLiteral("select count(*) from JF_THSP")).toInt();
}

QStringList logRows(Database &db) {
    QStringList out;
    // Each OpLog row as UserID|PurviewID|Result|Description, in ID order.
    const RowSet r = db.query(QStringLiteral("select UserID,PurviewID,Result,Description from OpLog order by ID"));
    for (const auto &row : r.rows)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString());
    return out;
}

// Builds the Gift from the row as it is now: id, name, points per unit and stock.
// writesRecheckPointsStockAndCard keeps such a value while another connection changes the row, so
// exchange receives figures that are no longer current.
Gift gift(Database &db, qint64 id) {
    const RowSet r = db.query(QStringLiteral("select ItemName,jf_num,DefItemSL from ZKSP where ID=:id"),
                              {{QStringLiteral(":id"), id}});
    return {id, r.value(0, QStringLiteral("ItemName")).toString(), r.value(0, QStringLiteral("jf_num")).toLongLong(),
            r.value(0, QStringLiteral("DefItemSL")).toDouble()};
}

QStringList names(const RowSet &r, const QString &column) {
    QStringList out;
    for (int i = 0; i < r.size(); ++i)
        out << r.value(i, column).toString();
    return out;
}

// One test's app: logged in as admin, data loaded with card 8002 in otherState, and stockKeeping
// set in the context settings, which decide whether stock is checked and changed.
struct App {
    TestApp app;
    App(bool stockKeeping = true, int otherState = 1) {
        app.loginAs(QStringLiteral("admin"));
        addData(app.db(), otherState);
        app.ctx->settings.stockKeeping = stockKeeping;
    }
    Database &db() { return app.db(); }
    AppContext &ctx() { return *app.ctx; }
};

// The exchange of one gift, with the panel showing the card's points as they are.
Outcome exchange(App &a, qint64 giftId, int n, const QString &card = QStringLiteral("8001")) {
    return pointsexchange::exchange(a.ctx(), card, QString::number(points(a.db(), card)), gift(a.db(), giftId), n);
}
} // namespace

class TestPointsExchange : public QObject {
    Q_OBJECT
private slots:
    // Input is trimmed, and states 1 and 0 are loaded. A missing card and states 2, 3 and 4 are
    // refused, each with its own text, and every refusal moves the focus to tsedtKH.
    void loadCard_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("in use, blanks around") << " 8001 " << 1 << "";
        QTest::newRow("missing") << "9999" << 1 << "该会员卡号不存在!";
        QTest::newRow("lost") << "8002" << 2 << "该卡已挂失!";
        QTest::newRow("returned") << "8002" << 3 << "该卡已退!";
        QTest::newRow("expired") << "8002" << 4 << "该卡已过期!";
        QTest::newRow("other state is loaded") << "8002" << 0 << "";
    }
    void loadCard() {
        QFETCH(QString, typed);
        QFETCH(int, state);
        QFETCH(QString, refusal);
        App a(true, state);
        const pointsexchange::Lookup l = pointsexchange::loadCard(a.db(), typed);
        QCOMPARE(l.outcome.message, refusal);
        QCOMPARE(l.outcome.ok, refusal.isEmpty());
        QCOMPARE(l.card.has_value(), refusal.isEmpty());
        if (!refusal.isEmpty()) {
            QCOMPARE(l.outcome.focus, QStringLiteral("tsedtKH"));
            return;
        }
        QCOMPARE(l.card->state, state);
        if (typed.trimmed() == QStringLiteral("8001")) {
            QCOMPARE(l.card->cardId, QStringLiteral("8001"));
            QCOMPARE(l.card->customerName, QStringLiteral("张三"));
            QCOMPARE(l.card->typeName, QStringLiteral("金卡"));
            QCOMPARE(l.card->balance.toString(), QStringLiteral("50.50"));
            QCOMPARE(l.card->score, 95);
            QCOMPARE(l.card->totalExpenditure.toString(), QStringLiteral("123.45"));
        }
        // Only state 1 has a state text; state 0 gives an empty string.
        QCOMPARE(pointsexchange::stateText(state), state == 1 ? QStringLiteral("正在使用") : QString());
    }

    // Gifts are listed whose price fits the points and whose date range holds the day, in ID order
    // and whatever their stock. At 95 points, 拖鞋 at 100 is left out and 100 points take it in. The
    // single-day gift with stock 0 is listed, and 9 points is below every price.
    void giftsAffordableAndValidToday_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("95 points") << 95 << QStringList{"毛巾", "浴帽", "单日礼品"};
        QTest::newRow("100 points") << 100 << QStringList{"毛巾", "拖鞋", "浴帽", "单日礼品"};
        QTest::newRow("9 points") << 9 << QStringList{};
    }
    void giftsAffordableAndValidToday() {
        QFETCH(int, points);
        QFETCH(QStringList, listed);
        App a;
        QCOMPARE(names(pointsexchange::gifts(a.db(), points, QDate(2026, 12, 1)), QStringLiteral("ItemName")), listed);
    }

    // Three units at 20 cost 60: points fall from 95 to 35 and stock from 10 to 7, TotalScore
    // stays 300, and the value returned is the points left.
    void exchangeSeveralUnits() {
        App a;
        const Outcome o = exchange(a, 3, 3);
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(o.value, QStringLiteral("35"));
        QCOMPARE(points(a.db()), 35);
        QCOMPARE(a.db().scalar(QStringLiteral("select TotalScore from CardInfo where CardID='8001'")).toInt(), 300);
        QCOMPARE(stock(a.db(), 3), 7.0);
        const RowSet r = a.db().query(
            QStringLiteral("select ThItemName,jf_num,ThItemDW,CardID,THRQ,dwjf,OpUserID,ThItemSL,KSYJF from JF_THSP"));
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.value(0, QStringLiteral("ThItemName")).toString(), QStringLiteral("浴帽"));
        // jf_num holds the total of 60, dwjf the unit price of 20 and KSYJF the 35 points left;
        // the log names the unit price, not the total.
        QCOMPARE(r.value(0, QStringLiteral("jf_num")).toInt(), 60);
        QCOMPARE(r.value(0, QStringLiteral("ThItemDW")).toString(), QString());
        QCOMPARE(r.value(0, QStringLiteral("CardID")).toString(), QStringLiteral("8001"));
        QCOMPARE(r.value(0, QStringLiteral("THRQ")).toString(), QStringLiteral("2026-12-01 10:00:00"));
        QCOMPARE(r.value(0, QStringLiteral("dwjf")).toInt(), 20);
        QCOMPARE(r.value(0, QStringLiteral("OpUserID")).toString(), QStringLiteral("admin"));
        QCOMPARE(r.value(0, QStringLiteral("ThItemSL")).toDouble(), 3.0);
        QCOMPARE(r.value(0, QStringLiteral("KSYJF")).toInt(), 35);
        QCOMPARE(logRows(a.db()),
                 QStringList{QStringLiteral("admin|1014|成功|积分商品结转成功。兑换商品：[浴帽]兑换积分:[20]")});
        QVERIFY(!a.db().inTransaction());
        // Listed among today's exchanges of the card, and not among tomorrow's.
        QCOMPARE(pointsexchange::exchangesToday(a.db(), QStringLiteral("8001"), QDate(2026, 12, 1)).size(), 1);
        QCOMPARE(pointsexchange::exchangesToday(a.db(), QStringLiteral("8001"), QDate(2026, 12, 2)).size(), 0);
    }

    void withoutStockKeepingOneUnitAndStockUntouched() {
        // A request for 5 units of gift 6, stock 0, writes one unit: points drop by 10 to 85 and
        // stock stays 0.
        App a(false);
        // A gift without stock is exchanged, one unit whatever is asked.
        const Outcome o = exchange(a, 6, 5);
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(points(a.db()), 85);
        QCOMPARE(stock(a.db(), 6), 0.0);
        QCOMPARE(a.db().scalar(QStringLiteral("select ThItemSL from JF_THSP")).toDouble(), 1.0);
    }

    // Every row is refused before anything is written. Points are checked before stock: four
    // towels at 50 cost 200, which 95 points cannot pay, so that row gets the points text. With
    // 500 points the same request passes that check and fails on the stock of 3. Only a points
    // text that is not a number is shown as an error.
    void refusedBeforeWriting_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("pointsText");
        QTest::addColumn<int>("giftId");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("error");
        QTest::newRow("no card") << ""
                                 << "95" << 3 << 1 << "请先选择会员卡号!" << false;
        QTest::newRow("points not a number") << "8001"
                                             << "9x" << 3 << 1 << "卡内积分格式不正确!" << true;
        QTest::newRow("gift without stock") << "8001"
                                            << "95" << 6 << 1 << "库存数量不足，无法兑换!" << false;
        QTest::newRow("two units cost 100 of 95") << "8001"
                                                  << "95" << 1 << 2 << "该会员卡的积分不够,不能进行兑换操作!" << false;
        QTest::newRow("four of a stock of three") << "8001"
                                                  << "95" << 1 << 4 << "该会员卡的积分不够,不能进行兑换操作!" << false;
        QTest::newRow("more than the stock") << "8001"
                                             << "500" << 1 << 4 << "库存数量不足!" << false;
        QTest::newRow("quantity 0") << "8001"
                                    << "95" << 3 << 0 << "请输入兑换商品数量!" << false;
    }
    void refusedBeforeWriting() {
        QFETCH(QString, card);
        QFETCH(QString, pointsText);
        QFETCH(int, giftId);
        QFETCH(int, n);
        QFETCH(QString, refusal);
        QFETCH(bool, error);
        App a;
        // The panel's points decide here, whatever the card holds.
        a.db().exec(QStringLiteral("update CardInfo set CurrentScore=500"));
        const double stockBefore = stock(a.db(), giftId);
        const Outcome o = pointsexchange::exchange(a.ctx(), card, pointsText, gift(a.db(), giftId), n);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, refusal);
        QCOMPARE(o.icon, error ? Prompts::Icon::Error : Prompts::Icon::Information);
        QCOMPARE(points(a.db()), 500);
        QCOMPARE(stock(a.db(), giftId), stockBefore);
        QCOMPARE(exchanges(a.db()), 0);
        QVERIFY(logRows(a.db()).isEmpty());
    }

    void checksBeforeTheQuantity() {
        App a;
        // With the bool true and no gift, the check reports nothing to exchange. With false and a
        // gift, it passes and returns the panel's points text.
        QCOMPARE(pointsexchange::checkExchange(a.ctx(), QStringLiteral("8001"), true, QStringLiteral("95"), {}).message,
                 QStringLiteral("没有可兑换的商品!"));
        const Outcome ok = pointsexchange::checkExchange(a.ctx(), QStringLiteral("8001"), false, QStringLiteral("95"),
                                                         gift(a.db(), 1));
        QVERIFY(ok.ok);
        QCOMPARE(ok.value, QStringLiteral("95"));
    }

    // Another workstation changed the card or the gift after the window showed them: the writes
    // themselves refuse, and nothing is spent.
    void writesRecheckPointsStockAndCard_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("points spent") << "update CardInfo set CurrentScore=39 where CardID='8001'"
                                      << "该会员卡的积分不够,不能进行兑换操作!";
        QTest::newRow("last gift taken") << "update ZKSP set DefItemSL=1 where ID=3"
                                         << "库存数量不足!";
        QTest::newRow("gift deleted") << "delete from ZKSP where ID=3"
                                      << "库存数量不足!";
        QTest::newRow("card lost") << "update CardInfo set CardState=2 where CardID='8001'"
                                   << "该卡已挂失!";
        QTest::newRow("card returned") << "update CardInfo set CardState=3 where CardID='8001'"
                                       << "该卡已退!";
    }
    void writesRecheckPointsStockAndCard() {
        QFETCH(QString, meanwhile);
        QFETCH(QString, refusal);
        App a;
        // The gift is read before another connection changes the row. The exchange then asks for 2
        // units at 20, so 40 points, and is refused against 39 points, a stock of 1, a deleted
        // gift, or a lost or returned card.
        const Gift shown = gift(a.db(), 3);
        auto other = a.app.connectAgain();
        other->exec(meanwhile);
        const qint64 before = points(a.db());
        const double stockBefore = stock(a.db(), 3);
        const Outcome o = pointsexchange::exchange(a.ctx(), QStringLiteral("8001"), QStringLiteral("95"), shown, 2);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, refusal);
        QCOMPARE(points(a.db()), before);
        QCOMPARE(stock(a.db(), 3), stockBefore);
        QCOMPARE(exchanges(a.db()), 0);
        // A refusal met during the writes is logged as a failure, unlike the refusals before
        // writing, which log nothing.
        QCOMPARE(logRows(a.db()),
                 QStringList{QStringLiteral("admin|1014|失败|积分商品结转失败。兑换商品：[浴帽]兑换积分:[20]")});
        QVERIFY(!a.db().inTransaction());
    }

    void lastPointsSpentOnce() {
        App a(false);
        // Both calls pass the panel's 95. The second is refused because the card now holds 45 and
        // 50 do not fit, so the stored points decide.
        const Gift g = gift(a.db(), 1); // 50 of 95: only one of two can be had
        QVERIFY(pointsexchange::exchange(a.ctx(), QStringLiteral("8001"), QStringLiteral("95"), g, 1).ok);
        const Outcome second = pointsexchange::exchange(a.ctx(), QStringLiteral("8001"), QStringLiteral("95"), g, 1);
        QCOMPARE(second.message, QStringLiteral("该会员卡的积分不够,不能进行兑换操作!"));
        QCOMPARE(points(a.db()), 45);
        QCOMPARE(exchanges(a.db()), 1);
    }

    // Whichever of the four writes fails, nothing of the exchange remains. A failure row is logged
    // unless the failing write is the log insert itself, which leaves the log empty.
    void failedWriteRollsBack_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("failureLogged");
        QTest::newRow("points") << "CardInfo"
                                << "update" << true;
        QTest::newRow("stock") << "ZKSP"
                               << "update" << true;
        QTest::newRow("exchange row") << "JF_THSP"
                                      << "insert" << true;
        QTest::newRow("log") << "OpLog"
                             << "insert" << false;
    }
    void failedWriteRollsBack() {
        QFETCH(QString, table);
        QFETCH(QString, operation);
        QFETCH(bool, failureLogged);
        App a;
        a.app.refuseWrites(table, operation, QStringLiteral("disk full"));
        const Outcome o = exchange(a, 3, 2);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("积分商品结转操作失败!"));
        QCOMPARE(o.icon, Prompts::Icon::Error);
        QCOMPARE(points(a.db()), 95);
        QCOMPARE(stock(a.db(), 3), 10.0);
        QCOMPARE(exchanges(a.db()), 0);
        QCOMPARE(logRows(a.db()),
                 failureLogged
                     ? QStringList{QStringLiteral("admin|1014|失败|积分商品结转失败。兑换商品：[浴帽]兑换积分:[20]")}
                     : QStringList{});
        QVERIFY(!a.db().inTransaction());
    }

    // Each cancel returns one unit's 20 points and one unit of stock, and lowers the row's units
    // and jf_num; at 0 units the row is deleted. The log shows jf_num as it stood before each
    // cancel: 60, 40, 20.
    void cancelUnitByUnit() {
        App a;
        QVERIFY(exchange(a, 3, 3).ok);
        const qint64 id = a.db().scalar(QStringLiteral("select ID from JF_THSP")).toLongLong();
        // Clears the exchange's own log row so only cancel rows are compared.
        a.db().exec(QStringLiteral("delete from OpLog"));
        const QList<int> unitsLeft{2, 1, 0};
        for (int i = 0; i < 3; ++i) {
            const Outcome o = pointsexchange::cancelOne(a.ctx(), QStringLiteral("8001"), false, id);
            QVERIFY2(o.ok, qPrintable(o.message));
            QCOMPARE(o.message, QStringLiteral("成功取消商品<浴帽>积分兑换!"));
            QCOMPARE(points(a.db()), 35 + 20 * (i + 1));
            QCOMPARE(o.value, QString::number(35 + 20 * (i + 1)));
            QCOMPARE(stock(a.db(), 3), 8.0 + i);
            const RowSet r = a.db().query(QStringLiteral("select ThItemSL,jf_num from JF_THSP where ID=:id"),
                                          {{QStringLiteral(":id"), id}});
            QCOMPARE(r.size(), unitsLeft[i] > 0 ? 1 : 0);
            if (unitsLeft[i] > 0) {
                QCOMPARE(r.value(0, QStringLiteral("ThItemSL")).toDouble(), double(unitsLeft[i]));
                QCOMPARE(r.value(0, QStringLiteral("jf_num")).toInt(), 20 * unitsLeft[i]);
            }
        }
        QCOMPARE(
            logRows(a.db()),
            (QStringList{QStringLiteral("admin|2070|成功|取消商品积分兑换成功。被兑换商品：[浴帽]兑换积分:[60]"),
                         QStringLiteral("admin|2070|成功|取消商品积分兑换成功。被兑换商品：[浴帽]兑换积分:[40]"),
                         QStringLiteral("admin|2070|成功|取消商品积分兑换成功。被兑换商品：[浴帽]兑换积分:[20]")}));
        // Gone: a fourth cancel gives nothing back.
        const Outcome fourth = pointsexchange::cancelOne(a.ctx(), QStringLiteral("8001"), false, id);
        QCOMPARE(fourth.message, QStringLiteral("取消商品积分兑换操作失败!"));
        QCOMPARE(points(a.db()), 95);
    }

    // With stock keeping off, the exchange leaves stock at 10 and the cancel does not add to it,
    // while the 20 points still come back.
    void cancelWithoutStockKeepingLeavesStock() {
        App a(false);
        QVERIFY(exchange(a, 3, 1).ok);
        const qint64 id = a.db().scalar(QStringLiteral("select ID from JF_THSP")).toLongLong();
        QVERIFY(pointsexchange::cancelOne(a.ctx(), QStringLiteral("8001"), false, id).ok);
        QCOMPARE(points(a.db()), 95);
        QCOMPARE(stock(a.db(), 3), 10.0);
    }

    // A row with no units left, or one made before today, is refused. Points, stock and the row
    // stay as they were, and nothing is logged.
    void cancelRefused_data() {
        QTest::addColumn<QString>("thrq");
        QTest::addColumn<int>("units");
        QTest::newRow("no unit left") << "2026-12-01 09:00:00" << 0;
        QTest::newRow("made yesterday") << "2026-11-30 23:59:59" << 2;
    }
    void cancelRefused() {
        QFETCH(QString, thrq);
        QFETCH(int, units);
        App a;
        const qint64 id = a.db().insert(
            QStringLiteral("insert into JF_THSP(ThItemName,jf_num,CardID,THRQ,dwjf,OpUserID,ThItemSL,KSYJF) "
                           "values('浴帽',:jf,'8001',:t,20,'admin',:n,95)"),
            {{QStringLiteral(":jf"), 20 * units}, {QStringLiteral(":t"), thrq}, {QStringLiteral(":n"), units}},
            QStringLiteral("ID"));
        const Outcome o = pointsexchange::cancelOne(a.ctx(), QStringLiteral("8001"), false, id);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("取消商品积分兑换操作失败!"));
        QCOMPARE(o.icon, Prompts::Icon::Error);
        QCOMPARE(points(a.db()), 95);
        QCOMPARE(stock(a.db(), 3), 10.0);
        QCOMPARE(a.db().scalar(QStringLiteral("select ThItemSL from JF_THSP")).toInt(), units);
        QVERIFY(logRows(a.db()).isEmpty());
        QVERIFY(!a.db().inTransaction());
    }

    void cancelNeedsListAndCard() {
        App a;
        // With the bool true, the cancel is refused without a message; an empty card number gets a
        // prompt to choose one.
        const Outcome none = pointsexchange::cancelOne(a.ctx(), QStringLiteral("8001"), true, 1);
        QVERIFY(!none.ok);
        QVERIFY(none.message.isEmpty());
        QCOMPARE(pointsexchange::cancelOne(a.ctx(), QString(), false, 1).message, QStringLiteral("请先选择会员卡号。"));
    }

    void failedCancelRollsBack_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("operation");
        QTest::newRow("points") << "CardInfo"
                                << "update";
        QTest::newRow("stock") << "ZKSP"
                               << "update";
        QTest::newRow("row gone") << "JF_THSP"
                                  << "delete";
        QTest::newRow("log") << "OpLog"
                             << "insert";
    }
    // One unit is exchanged, leaving 75 points, stock 9 and a one-unit row. Whichever cancel write
    // fails, these stay and the log is unchanged, with no failure row added in any case.
    void failedCancelRollsBack() {
        QFETCH(QString, table);
        QFETCH(QString, operation);
        App a;
        QVERIFY(exchange(a, 3, 1).ok);
        const qint64 id = a.db().scalar(QStringLiteral("select ID from JF_THSP")).toLongLong();
        const QStringList logBefore = logRows(a.db());
        a.app.refuseWrites(table, operation, QStringLiteral("disk full"));
        const Outcome o = pointsexchange::cancelOne(a.ctx(), QStringLiteral("8001"), false, id);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("取消商品积分兑换操作失败!"));
        QCOMPARE(points(a.db()), 75);
        QCOMPARE(stock(a.db(), 3), 9.0);
        QCOMPARE(a.db().scalar(QStringLiteral("select ThItemSL from JF_THSP")).toInt(), 1);
        QCOMPARE(logRows(a.db()), logBefore);
        QVERIFY(!a.db().inTransaction());
    }
};

QTEST_GUILESS_MAIN(TestPointsExchange)
#include "tst_pointsexchange.moc"
