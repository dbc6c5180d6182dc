/*
 * Tests the cardlife operations on existing cards: exchange to a new number, type upgrade,
 * searches for each purpose, loss report and cancel, and return with payout of the balance.
 * Fixture seeds two members, two types and four cards in states 1, 2 and 3, with history rows in
 * several tables. cardOf and historyOf render those rows as text so a single comparison shows what
 * moved. Asked answers the Confirm callback with a fixed reply, records each question and can run
 * a "meanwhile" action at that moment, which lets tests change rows from a second connection
 * between the check and the write. Most tests also check whether a refusal comes before or after
 * the question, that nothing is logged, and that no transaction is left open.
 */
#include "testsupport.h"

#include "app/database.h"
#include "app/errorlog.h"
#include "members/cardlife.h"
#include "members/cardtypes.h"

#include <QFile>
#include <QTest>

using cardlife::LossAction;
using cardlife::Purpose;

namespace {

// A card type with rebate 90 and no fee total; the key comes back from the CardType column.
qint64 addType(Database &db, const QString &name) {
    return db.insert(QStringLiteral("insert into RebateInfo(TypeName,Rebate) values(:n,90)"),
                     {{QStringLiteral(":n"), name}}, QStringLiteral("CardType"));
}

// Members are inserted with FSBZ 1. The defaults for ID number and telephone match zhang in
// Fixture.
qint64 addMember(Database &db, const QString &name, const QString &idNumber = QStringLiteral("110101"),
                 const QString &telephone = QStringLiteral("010-1234")) {
    return db.insert(
        QStringLiteral("insert into CustomerInfo(CustomerName,CustomerID,Telephone,FSBZ) "
                       "values(:n,:id,:tel,1)"),
        {{QStringLiteral(":n"), name}, {QStringLiteral(":id"), idNumber}, {QStringLiteral(":tel"), telephone}},
        QStringLiteral("CustID"));
}

// Describes one card to seed. In these tests state 1 is in use, 2 lost, 3 returned, and the return
// cases also use 4. The balance is given in fen.
struct CardSpec {
    QString id;
    qint64 cust = 0;
    qint64 type = 0;
    int state = 1;
    qint64 balanceFen = 0;
    qint64 score = 0;
};

// Every card gets the password text '!initial', TotalScore equal to its points, and expenditures
// of 700 and 900. Those two fixed values show when a return resets them to zero.
void addCard(Database &db, const CardSpec &c) {
    db.exec(QStringLiteral("insert into CardInfo(CardID,CardType,CardPwd,CardCustID,CardState,Balance,CurrentScore,"
                           "TotalScore,CurrentExpenditure,TotalExpenditure) "
                           "values(:c,:t,'!initial',:cust,:s,:b,:sc,:sc,700,900)"),
            {{QStringLiteral(":c"), c.id},
             {QStringLiteral(":t"), c.type},
             {QStringLiteral(":cust"), c.cust},
             {QStringLiteral(":s"), c.state},
             {QStringLiteral(":b"), QVariant::fromValue(Money::fromFen(c.balanceFen))},
             {QStringLiteral(":sc"), c.score}});
}

// A settled bill paid with the card, its card movement, a points exchange and a credit account
// that copied the card number.
void addHistory(Database &db, const QString &bill, const QString &card) {
    // One bill number serves as the bill key, its settlement number and the credit account's
    // consume number. The same card goes in every table.
    const Params p{{QStringLiteral(":sn"), bill}, {QStringLiteral(":c"), card}};
    db.exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,CardID,JZBZ,JZDH) values(:sn,:c,1,:sn)"), p);
    db.exec(QStringLiteral("insert into CardBill(CardID,OpType,KHConsumeSN,Amount) values(:c,'消费',:sn,100)"), p);
    // JF_THSP needs only the card, so only the second parameter of p is bound.
    db.exec(QStringLiteral("insert into JF_THSP(CardID,ThItemName) values(:c,'毛巾')"), {p[1]});
    db.exec(QStringLiteral("insert into KHGZXX(KHXFSN,CustKH) values(:sn,:c)"), p);
}

// Collects one column of a RowSet as strings, in row order.
QStringList column(const RowSet &rs, const QString &name) {
    QStringList out;
    for (int r = 0; r < rs.size(); ++r)
        out << rs.value(r, name).toString();
    return out;
}

// Per table, the card numbers of its rows.
QString historyOf(Database &db) {
    // Table and column come from fixed names in this file, so they are formatted into the SQL.
    // Sorting by the card column makes the text independent of insertion order.
    const auto cards = [&db](const QString &table, const QString &col) {
        return column(db.query(QStringLiteral("select %2 as c from %1 order by %2").arg(table, col)),
                      QStringLiteral("c"))
            .join(QLatin1Char(','));
    };
    // Right after the Fixture this gives bills, moves and gifts of "A001,A001,B001", credit of
    // "A001,A001,B001" and cards of "A001,B001,L001,R001".
    return QStringLiteral("bills[%1] moves[%2] gifts[%3] credit[%4] cards[%5]")
        .arg(cards(QStringLiteral("ConsumeMaster"), QStringLiteral("CardID")),
             cards(QStringLiteral("CardBill"), QStringLiteral("CardID")),
             cards(QStringLiteral("JF_THSP"), QStringLiteral("CardID")),
             cards(QStringLiteral("KHGZXX"), QStringLiteral("CustKH")),
             cards(QStringLiteral("CardInfo"), QStringLiteral("CardID")));
}

QStringList logRows(Database &db) {
    QStringList out;
    const RowSet r = db.query(QStringLiteral("select UserID,PurviewID,Result,Description from OpLog order by ID"));
    for (const auto &row : r.rows)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString());
    return out;
}

// One card's state, balance (fen), points, expenditures and type, as one text.
QString cardOf(Database &db, const QString &card) {
    // A001 renders as "1/12345/50/700/900/" followed by the gold key; Balance reads back as fen.
    const RowSet r = db.query(QStringLiteral("select CardState,Balance,CurrentScore,CurrentExpenditure,"
                                             "TotalExpenditure,CardType from CardInfo where CardID=:c"),
                              {{QStringLiteral(":c"), card}});
    // A missing card renders as "none", so a test can tell a removed card from a changed one.
    if (r.isEmpty())
        return QStringLiteral("none");
    QStringList parts;
    for (const QVariant &v : r.rows[0])
        parts << v.toString();
    return parts.join(QLatin1Char('/'));
}

// Answers every question with answer and keeps the questions.
struct Asked {
    QStringList questions;
    // A false answer lets a test decline the operation and check that nothing changed.
    bool answer = true;
    std::function<void()> meanwhile = {}; // what another workstation does while the question is open
    // The callback captures this, so the Asked object must outlive the operation call. The
    // "meanwhile" action runs after the question is recorded and before the answer is returned,
    // which is when the operation waits on the user.
    Confirm confirm() {
        return [this](const QString &q) {
            questions << q;
            if (meanwhile)
                meanwhile();
            return answer;
        };
    }
};

// Two members, two types and four cards: A001 (金卡, balance 123.45, 50 points, in use) with history,
// B001 of the same member (in use) with history, L001 lost, R001 returned.
struct Fixture {
    TestApp app;
    // Keys of the two types and the two members, filled by the constructor for tests to use.
    qint64 gold = 0, silver = 0, zhang = 0, li = 0;
    Fixture() {
        app.loginAs(QStringLiteral("admin"));
        Database &db = app.db();
        gold = addType(db, QStringLiteral("金卡"));
        silver = addType(db, QStringLiteral("银卡"));
        zhang = addMember(db, QStringLiteral("张三"), QStringLiteral("110101"), QStringLiteral("010-1234"));
        li = addMember(db, QStringLiteral("李四"), QStringLiteral("220202"), QStringLiteral("021-5678"));
        // A001 holds 12345 fen, that is 123.45, and 50 points. B001 belongs to the same member so
        // an exchange can be seen to leave it alone.
        addCard(db, {QStringLiteral("A001"), zhang, gold, 1, 12345, 50});
        addCard(db, {QStringLiteral("B001"), zhang, silver, 1, 500, 3});
        // L001 is lost (state 2) and R001 returned (state 3); both belong to li.
        addCard(db, {QStringLiteral("L001"), li, gold, 2, 2000, 7});
        addCard(db, {QStringLiteral("R001"), li, silver, 3, 0, 9});
        // Two bills on A001 and one on B001 give each table in historyOf rows for more than one
        // card.
        addHistory(db, QStringLiteral("202612010001"), QStringLiteral("A001"));
        addHistory(db, QStringLiteral("202612010002"), QStringLiteral("A001"));
        addHistory(db, QStringLiteral("202612010003"), QStringLiteral("B001"));
    }
    Database &db() { return app.db(); }
};

} // namespace

class TestCardLife : public QObject {
    Q_OBJECT
private slots:
    // ---- exchange

    void exchangeMovesEverythingToTheNewNumber_data() {
        QTest::addColumn<QString>("card");
        // "before" is the card's state, balance, points and both expenditures; the type key is
        // appended at run time.
        QTest::addColumn<QString>("before");
        QTest::newRow("in use") << "A001"
                                << "1/12345/50/700/900";
        // A lost card may be exchanged, and the new number comes back in state 1.
        QTest::newRow("lost comes back in use") << "L001"
                                                << "2/2000/7/700/900";
    }
    void exchangeMovesEverythingToTheNewNumber() {
        QFETCH(QString, card);
        QFETCH(QString, before);
        Fixture f;
        Database &db = f.db();
        // Gives L001 history of its own so both rows can show history moving with the number.
        addHistory(db, QStringLiteral("202612010004"), QStringLiteral("L001"));
        const QString type =
            db.scalar(QStringLiteral("select CardType from CardInfo where CardID=:c"), {{QStringLiteral(":c"), card}})
                .toString();
        QCOMPARE(cardOf(db, card), before + QLatin1Char('/') + type);
        const QString otherBefore = cardOf(db, QStringLiteral("B001"));
        const int moves = db.scalar(QStringLiteral("select count(*) from CardBill")).toInt();

        Asked asked;
        const Outcome o = cardlife::exchange(*f.app.ctx, card, QStringLiteral("9001"), asked.confirm());
        // Only one question is asked, and the operation completes.
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("换卡操作完成!"));
        QCOMPARE(asked.questions, QStringList{QStringLiteral("确认要进行换卡操作吗?")});

        // Balance, points and type moved with the number; the card is in use.
        QCOMPARE(cardOf(db, QStringLiteral("9001")), QStringLiteral("1") + before.mid(1) + QLatin1Char('/') + type);
        QCOMPARE(cardOf(db, card), QStringLiteral("none"));
        QCOMPARE(cardOf(db, QStringLiteral("B001")), otherBefore);
        // The old number is gone from the history; credit accounts keep the number they were given.
        const QString history = historyOf(db);
        // Bills, movements and gifts of the exchanged card switch to "9001", while other cards'
        // rows stay. KHGZXX.CustKH keeps "A001" and "L001" in both cases.
        const QString expected = card == QStringLiteral("A001")
                                     ? QStringLiteral("bills[9001,9001,B001,L001] moves[9001,9001,B001,L001] "
                                                      "gifts[9001,9001,B001,L001] credit[A001,A001,B001,L001] "
                                                      "cards[9001,B001,L001,R001]")
                                     : QStringLiteral("bills[9001,A001,A001,B001] moves[9001,A001,A001,B001] "
                                                      "gifts[9001,A001,A001,B001] credit[A001,A001,B001,L001] "
                                                      "cards[9001,A001,B001,R001]");
        QCOMPARE(history, expected);
        // No money moved and nothing is logged.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from CardBill")).toInt(), moves);
        QVERIFY(logRows(db).isEmpty());
    }

    void exchangeRefusals_data() {
        // Refusals about the old card focus "fedtoldkh"; refusals about the new number focus
        // "fedtnewkh".
        QTest::addColumn<QString>("oldCard");
        QTest::addColumn<QString>("newCard");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no old card") << ""
                                     << "9001"
                                     << "请输入原会员卡号!"
                                     << "fedtoldkh";
        QTest::newRow("old card unknown") << "A00"
                                          << "9001"
                                          << "原会员卡号不存在!"
                                          << "fedtoldkh";
        QTest::newRow("old card returned") << "R001"
                                           << "9001"
                                           << "已停用的会员卡号不能进行换卡操作!"
                                           << "fedtoldkh";
        QTest::newRow("no new number") << "A001"
                                       << ""
                                       << "请输入新会员卡号!"
                                       << "fedtnewkh";
        QTest::newRow("new number taken") << "A001"
                                          << "B001"
                                          << "该卡号已存在，请重新输入！"
                                          << "fedtnewkh";
        // "a001" counts as taken because it matches A001 whatever the letter case.
        QTest::newRow("new number is the old one") << "A001"
                                                   << "a001"
                                                   << "该卡号已存在，请重新输入！"
                                                   << "fedtnewkh";
        // The quotes are bound as data, so the whole text is looked up as one card number and is
        // not found.
        QTest::newRow("quote is data") << "A001' or '1'='1"
                                       << "9001"
                                       << "原会员卡号不存在!"
                                       << "fedtoldkh";
    }
    void exchangeRefusals() {
        QFETCH(QString, oldCard);
        QFETCH(QString, newCard);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Fixture f;
        const QString before = historyOf(f.db());
        Asked asked;
        const Outcome o = cardlife::exchange(*f.app.ctx, oldCard, newCard, asked.confirm());
        QVERIFY(!o.ok);
        QCOMPARE(o.message, message);
        QCOMPARE(o.focus, focus);
        // Every refusal here comes before the question, and no history changes.
        QVERIFY(asked.questions.isEmpty());
        QCOMPARE(historyOf(f.db()), before);
    }

    void exchangeDeclinedChangesNothing() {
        Fixture f;
        const QString before = historyOf(f.db());
        Asked asked;
        // Declining gives a failed Outcome with no message, and nothing is written.
        asked.answer = false;
        const Outcome o =
            cardlife::exchange(*f.app.ctx, QStringLiteral("A001"), QStringLiteral("9001"), asked.confirm());
        QVERIFY(!o.ok);
        QVERIFY(o.message.isEmpty());
        QCOMPARE(historyOf(f.db()), before);
    }

    // Another workstation acts while the question is open: the write itself refuses.
    void exchangeGuardsAgainstAnotherWorkstation_data() {
        // "meanwhile" is SQL run on a second connection while the question is open; "message" is
        // the refusal the write must then give.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("message");
        QTest::newRow("new number issued") << "insert into CardInfo(CardID,CardType,CardState) values('9001',1,1)"
                                           << "该卡号已存在，请重新输入！";
        QTest::newRow("old card returned") << "update CardInfo set CardState=3 where CardID='A001'"
                                           << "已停用的会员卡号不能进行换卡操作!";
        QTest::newRow("old card exchanged") << "update CardInfo set CardID='8001' where CardID='A001'"
                                            << "原会员卡号不存在!";
    }
    void exchangeGuardsAgainstAnotherWorkstation() {
        QFETCH(QString, meanwhile);
        QFETCH(QString, message);
        Fixture f;
        // A second connection, so its changes arrive as if from another workstation.
        auto other = f.app.connectAgain();
        Asked asked;
        asked.meanwhile = [&] { other->exec(meanwhile); };
        // The cards section is dropped because the "new number issued" row adds card 9001, which
        // would otherwise differ.
        const auto historyBefore = [&f] { return historyOf(f.db()).section(QStringLiteral(" cards["), 0, 0); };
        const QString before = historyBefore();
        const Outcome o =
            cardlife::exchange(*f.app.ctx, QStringLiteral("A001"), QStringLiteral("9001"), asked.confirm());
        QVERIFY(!o.ok);
        QCOMPARE(o.message, message);
        QCOMPARE(historyBefore(), before);
        QVERIFY(!f.db().inTransaction());
    }

    void exchangeRollsBackWhenAWriteFails() {
        Fixture f;
        const QString before = historyOf(f.db());
        // An update of ConsumeMaster is refused, and the DbError passes out of exchange.
        f.app.refuseWrites(QStringLiteral("ConsumeMaster"), QStringLiteral("update"), QStringLiteral("disk says no"));
        Asked asked;
        QVERIFY_THROWS_EXCEPTION(
            DbError, cardlife::exchange(*f.app.ctx, QStringLiteral("A001"), QStringLiteral("9001"), asked.confirm()));
        QCOMPARE(historyOf(f.db()), before);
        // A001 keeps its state, balance and points, and the history is as before.
        QCOMPARE(cardOf(f.db(), QStringLiteral("A001")).left(10), QStringLiteral("1/12345/50"));
        QVERIFY(!f.db().inTransaction());
    }

    void exchangeJoinsAnOpenTransaction() {
        Fixture f;
        Transaction outer(f.db());
        Asked asked;
        QVERIFY(cardlife::exchange(*f.app.ctx, QStringLiteral("A001"), QStringLiteral("9001"), asked.confirm()).ok);
        QVERIFY(f.db().inTransaction());
        // Rolling back the outer transaction undoes the exchange: 9001 is gone and A001 is back.
        outer.rollback();
        QCOMPARE(cardOf(f.db(), QStringLiteral("9001")), QStringLiteral("none"));
        QVERIFY(cardOf(f.db(), QStringLiteral("A001")) != QStringLiteral("none"));
    }

    void findForExchange_data() {
        // "field" is a cardlife search field as an int. "card" is the card expected to be found;
        // "message" is the refusal expected when nothing is found.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("card");    // found
        QTest::addColumn<QString>("message"); // else refused with
        // A card number matches by prefix, and the first matching card is taken.
        QTest::newRow("first card starting with the digits") << int(cardlife::ByCardId) << "A0"
                                                             << "A001"
                                                             << "";
        QTest::newRow("letter case ignored") << int(cardlife::ByCardId) << "b0"
                                             << "B001"
                                             << "";
        // Lost cards can be found for exchange.
        QTest::newRow("lost card is found") << int(cardlife::ByCardId) << "L"
                                            << "L001"
                                            << "";
        QTest::newRow("by the member's name") << int(cardlife::ByName) << "张"
                                              << "A001"
                                              << "";
        QTest::newRow("empty card number") << int(cardlife::ByCardId) << ""
                                           << ""
                                           << "请输入会员卡号!";
        QTest::newRow("empty name") << int(cardlife::ByName) << ""
                                    << ""
                                    << "请输入会员姓名!";
        QTest::newRow("no such card") << int(cardlife::ByCardId) << "C"
                                      << ""
                                      << "没有该会员卡信息!";
        // "%" is matched literally, so it finds nothing instead of matching every card.
        QTest::newRow("percent is literal") << int(cardlife::ByCardId) << "%"
                                            << ""
                                            << "没有该会员卡信息!";
        // A returned card is found but refused.
        QTest::newRow("returned card") << int(cardlife::ByCardId) << "R001"
                                       << ""
                                       << "已停用的会员卡号不能进行换卡操作!";
        // li owns L001 and R001; L001 comes first and can be exchanged, so it is the one returned.
        QTest::newRow("lost card of the name first by number") << int(cardlife::ByName) << "李"
                                                               << "L001"
                                                               << "";
    }
    void findForExchange() {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QString, card);
        QFETCH(QString, message);
        Fixture f;
        const cardlife::Lookup l = cardlife::findForExchange(f.db(), field, value);
        // ok holds exactly when no message is expected, and on a refusal l.card.cardId stays
        // empty.
        QCOMPARE(l.outcome.ok, message.isEmpty());
        QCOMPARE(l.outcome.message, message);
        QCOMPARE(l.card.cardId, card);
        if (card == QStringLiteral("A001")) {
            // For A001 the lookup also carries the member's name, the balance as Money, the points
            // and the type name.
            QCOMPARE(l.card.customerName, QStringLiteral("张三"));
            QCOMPARE(l.card.balance, Money::fromFen(12345));
            QCOMPARE(l.card.score, qint64(50));
            QCOMPARE(l.card.typeName, QStringLiteral("金卡"));
        }
        if (!l.outcome.ok)
            QCOMPARE(l.outcome.focus, QStringLiteral("fedtoldkh"));
    }

    // ---- upgrade

    void upgrade_data() {
        QTest::addColumn<QString>("card");
        // "none" leaves the key at -1. "deleted" creates a type and deletes it, giving a key with
        // no row.
        QTest::addColumn<QString>("type"); // "gold", "silver", "none", "deleted"
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("asked");
        QTest::newRow("in use to silver") << "A001"
                                          << "silver"
                                          << "" << true;
        // Returned and lost cards can be upgraded as well as cards in use.
        QTest::newRow("returned card upgradable") << "R001"
                                                  << "gold"
                                                  << "" << true;
        QTest::newRow("lost card upgradable") << "L001"
                                              << "silver"
                                              << "" << true;
        // Upgrading to the current type is refused before the question.
        QTest::newRow("same type") << "A001"
                                   << "gold"
                                   << "新会员卡类型不能跟原类型相同!" << false;
        QTest::newRow("no card") << ""
                                 << "silver"
                                 << "请先选择要升级的卡号!" << false;
        QTest::newRow("no type") << "A001"
                                 << "none"
                                 << "请选择新会员卡类型!" << false;
        QTest::newRow("type deleted") << "A001"
                                      << "deleted"
                                      << "该卡类型已被删除,请重新选择!" << false;
    }
    void upgrade() {
        QFETCH(QString, card);
        QFETCH(QString, type);
        QFETCH(QString, message);
        QFETCH(bool, asked);
        Fixture f;
        Database &db = f.db();
        qint64 key = -1;
        if (type == QStringLiteral("gold"))
            key = f.gold;
        else if (type == QStringLiteral("silver"))
            key = f.silver;
        else if (type == QStringLiteral("deleted")) {
            key = addType(db, QStringLiteral("临时"));
            db.exec(QStringLiteral("delete from RebateInfo where CardType=:k"), {{QStringLiteral(":k"), key}});
        }
        // The rendered card is taken first so a refusal can be shown to change nothing.
        const QString before = card.isEmpty() ? QString() : cardOf(db, card);
        Asked a;
        const Outcome o = cardlife::upgrade(*f.app.ctx, card, key, a.confirm());
        QCOMPARE(o.ok, message.isEmpty());
        QCOMPARE(o.message, message);
        QCOMPARE(int(a.questions.size()), asked ? 1 : 0);
        if (asked)
            QCOMPARE(a.questions.first(), QStringLiteral("确认要升级卡类型吗?"));
        // The first five fields stay and only the type changes. A001 to silver gives
        // "1/12345/50/700/900/" followed by the silver key.
        if (o.ok) {
            // Only the type changed.
            QCOMPARE(cardOf(db, card),
                     before.section(QLatin1Char('/'), 0, 4) + QLatin1Char('/') + QString::number(key));
        } else {
            if (!card.isEmpty())
                QCOMPARE(cardOf(db, card), before);
            // Only the missing-card refusal has no focus; the type refusals focus "ComboBolx".
            QCOMPARE(o.focus,
                     message == QStringLiteral("请先选择要升级的卡号!") ? QString() : QStringLiteral("ComboBolx"));
        }
        // Upgrades write no log row, whether they succeed or not.
        QVERIFY(logRows(db).isEmpty());
    }

    void upgradeRefusesATypeDeletedWhileAsking() {
        Fixture f;
        Database &db = f.db();
        const qint64 temp = addType(db, QStringLiteral("临时"));
        Asked a;
        // The type is deleted while the question is open, so only the write can notice it.
        a.meanwhile = [&] {
            db.exec(QStringLiteral("delete from RebateInfo where CardType=:k"), {{QStringLiteral(":k"), temp}});
        };
        const Outcome o = cardlife::upgrade(*f.app.ctx, QStringLiteral("A001"), temp, a.confirm());
        QVERIFY(!o.ok);
        // The refusal uses cardtypes::goneMessage(), and A001 keeps the gold type.
        QCOMPARE(o.message, cardtypes::goneMessage());
        QCOMPARE(o.focus, QStringLiteral("ComboBolx"));
        QCOMPARE(db.scalar(QStringLiteral("select CardType from CardInfo where CardID='A001'")).toLongLong(), f.gold);
    }

    // ---- searches

    void search_data() {
        // "purpose" and "field" are ints of cardlife's Purpose and search field; "cards" lists the
        // expected card numbers in result order.
        QTest::addColumn<int>("purpose");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("cards");
        const int upgrade = int(Purpose::Upgrade), report = int(Purpose::ReportLoss), cancel = int(Purpose::CancelLoss),
                  ret = int(Purpose::Return);
        // With ByCardId and an empty value, the upgrade search lists cards in all four states.
        QTest::newRow("upgrade: every state, by name")
            << upgrade << int(cardlife::ByCardId) << "" << QStringList{"A001", "B001", "L001", "R001"};
        // The ID number matches by prefix: "2202" finds li's "220202", so both of li's cards come
        // back.
        QTest::newRow("upgrade: id number prefix")
            << upgrade << int(cardlife::ByIdNumber) << "2202" << QStringList{"L001", "R001"};
        // "_" is matched literally, so "A_01" does not find A001.
        QTest::newRow("upgrade: underscore is literal")
            << upgrade << int(cardlife::ByCardId) << "A_01" << QStringList{};
        // The loss report lists only cards in use, so "L" finds nothing although L001 exists.
        QTest::newRow("report loss: in use only")
            << report << int(cardlife::ByCardId) << "" << QStringList{"A001", "B001"};
        QTest::newRow("report loss: lost card not listed") << report << int(cardlife::ByCardId) << "L" << QStringList{};
        QTest::newRow("cancel loss: lost only") << cancel << int(cardlife::ByName) << "" << QStringList{"L001"};
        // The return search needs the whole card number, so "A00" finds nothing. A returned card
        // never comes back.
        QTest::newRow("return: whole card number") << ret << int(cardlife::ByCardId) << "A001" << QStringList{"A001"};
        QTest::newRow("return: partial card number finds nothing")
            << ret << int(cardlife::ByCardId) << "A00" << QStringList{};
        QTest::newRow("return: returned card never listed")
            << ret << int(cardlife::ByCardId) << "R001" << QStringList{};
        // An empty name lists A001, B001 and L001, and leaves out the returned R001.
        QTest::newRow("return: by name, by state")
            << ret << int(cardlife::ByName) << "" << QStringList{"A001", "B001", "L001"};
        // The telephone matches by prefix: "021" finds li's card that is not returned.
        QTest::newRow("return: telephone prefix") << ret << int(cardlife::ByTelephone) << "021" << QStringList{"L001"};
        QTest::newRow("return: quote is data") << ret << int(cardlife::ByCardId) << "A001' or '1'='1" << QStringList{};
    }
    void search() {
        QFETCH(int, purpose);
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QStringList, cards);
        Fixture f;
        const RowSet rs = cardlife::search(f.db(), Purpose(purpose), field, value);
        QCOMPARE(column(rs, QStringLiteral("CardID")), cards);
        // Whatever the purpose, the result carries these columns, and CardPwd is never among them.
        for (const QString &c : {QStringLiteral("ZJH"), QStringLiteral("Balance"), QStringLiteral("CurrentScore"),
                                 QStringLiteral("TypeName"), QStringLiteral("CardState"), QStringLiteral("CardType")})
            QVERIFY2(rs.column(c) >= 0, qPrintable(c));
        QCOMPARE(rs.column(QStringLiteral("CardPwd")), -1);
    }

    void searchShowsTheCardsValues() {
        Fixture f;
        const RowSet rs = cardlife::search(f.db(), Purpose::Return, cardlife::ByCardId, QStringLiteral("A001"));
        QCOMPARE(rs.size(), 1);
        QCOMPARE(rs.value(0, QStringLiteral("CustomerName")).toString(), QStringLiteral("张三"));
        // ZJH shows the member's CustomerID, and Balance reads back as Money.
        QCOMPARE(rs.value(0, QStringLiteral("ZJH")).toString(), QStringLiteral("110101"));
        QCOMPARE(rs.money(0, QStringLiteral("Balance")), Money::fromFen(12345));
        QCOMPARE(rs.value(0, QStringLiteral("CurrentScore")).toInt(), 50);
        QCOMPARE(rs.value(0, QStringLiteral("TypeName")).toString(), QStringLiteral("金卡"));
        QCOMPARE(rs.value(0, QStringLiteral("CardState")).toInt(), 1);
    }

    // ---- loss report

    void reportLossThenCancel() {
        Fixture f;
        Database &db = f.db();
        // The clock is set so OPSJ can be compared exactly.
        f.app.clock.set(QDateTime(QDate(2026, 12, 3), QTime(15, 20, 5)));
        Asked a;
        Outcome o = cardlife::changeLoss(*f.app.ctx, LossAction::Report, false, QStringLiteral("A001"), a.confirm());
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("挂失成功!"));
        QCOMPARE(a.questions, QStringList{QStringLiteral("确认要挂失卡号<A001>?")});
        QCOMPARE(cardOf(db, QStringLiteral("A001")).left(10), QStringLiteral("2/12345/50"));
        // OPSJ keeps the clock's day with the time at midnight.
        QCOMPARE(db.scalar(QStringLiteral("select OPSJ from CardInfo where CardID='A001'")).toString(),
                 QStringLiteral("2026-12-03 00:00:00"));
        // Listed only under the cancelling choice now.
        QCOMPARE(column(cardlife::search(db, Purpose::ReportLoss, cardlife::ByCardId, {}), QStringLiteral("CardID")),
                 QStringList{QStringLiteral("B001")});
        QCOMPARE(column(cardlife::search(db, Purpose::CancelLoss, cardlife::ByCardId, {}), QStringLiteral("CardID")),
                 (QStringList{QStringLiteral("A001"), QStringLiteral("L001")}));

        // A later day on the clock shows OPSJ being rewritten by the cancel.
        f.app.clock.set(QDateTime(QDate(2026, 12, 9), QTime(8, 0, 0)));
        o = cardlife::changeLoss(*f.app.ctx, LossAction::Cancel, false, QStringLiteral("A001"), a.confirm());
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("卡解挂成功!"));
        QCOMPARE(a.questions.last(), QStringLiteral("确认要解挂卡号<A001>?"));
        QCOMPARE(cardOf(db, QStringLiteral("A001")).left(10), QStringLiteral("1/12345/50"));
        QCOMPARE(db.scalar(QStringLiteral("select OPSJ from CardInfo where CardID='A001'")).toString(),
                 QStringLiteral("2026-12-09 00:00:00"));
        // Both actions are logged under purview 2007, in the order they happened.
        QCOMPARE(logRows(db), (QStringList{QStringLiteral("admin|2007|成功|挂失成功.挂失卡号[A001]"),
                                           QStringLiteral("admin|2007|成功|解挂完成.解挂的卡号[A001]")}));
    }

    void lossRefusals_data() {
        QTest::addColumn<int>("action");
        // "listEmpty" says the caller's list of cards is empty, which is refused before the card
        // is looked at. "asked" is true for the rows where the guarded write refuses after the
        // question.
        QTest::addColumn<bool>("listEmpty");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("asked");
        const int report = int(LossAction::Report), cancel = int(LossAction::Cancel);
        QTest::newRow("report: empty list") << report << true << ""
                                            << "没有要挂失的卡号!" << false;
        QTest::newRow("report: no card") << report << false << ""
                                         << "请先选择要挂失的卡号!" << false;
        QTest::newRow("cancel: empty list") << cancel << true << ""
                                            << "没有要解挂的卡号!" << false;
        QTest::newRow("cancel: no card") << cancel << false << ""
                                         << "请先选择要解挂的卡号!" << false;
        // Listed before another workstation changed them: the guarded update refuses.
        QTest::newRow("report: card already lost") << report << false << "L001" << cardlife::changedMessage() << true;
        QTest::newRow("report: returned card") << report << false << "R001" << cardlife::changedMessage() << true;
        QTest::newRow("cancel: card in use") << cancel << false << "A001" << cardlife::changedMessage() << true;
        // X001 does not exist, and is refused the same way as a card in the wrong state.
        QTest::newRow("cancel: card gone") << cancel << false << "X001" << cardlife::changedMessage() << true;
    }
    void lossRefusals() {
        QFETCH(int, action);
        QFETCH(bool, listEmpty);
        QFETCH(QString, card);
        QFETCH(QString, message);
        QFETCH(bool, asked);
        Fixture f;
        // Everything these actions could change, joined into one string.
        const QString before = historyOf(f.db()) + cardOf(f.db(), QStringLiteral("L001")) +
                               cardOf(f.db(), QStringLiteral("A001")) + cardOf(f.db(), QStringLiteral("R001"));
        Asked a;
        const Outcome o = cardlife::changeLoss(*f.app.ctx, LossAction(action), listEmpty, card, a.confirm());
        QVERIFY(!o.ok);
        QCOMPARE(o.message, message);
        QCOMPARE(a.questions.isEmpty(), !asked);
        QCOMPARE(historyOf(f.db()) + cardOf(f.db(), QStringLiteral("L001")) + cardOf(f.db(), QStringLiteral("A001")) +
                     cardOf(f.db(), QStringLiteral("R001")),
                 before);
        QVERIFY(logRows(f.db()).isEmpty());
        // No refusal leaves a transaction open, including those after the question.
        QVERIFY(!f.db().inTransaction());
    }

    void lossDeclinedChangesNothing() {
        Fixture f;
        Asked a;
        a.answer = false;
        const Outcome o =
            cardlife::changeLoss(*f.app.ctx, LossAction::Report, false, QStringLiteral("A001"), a.confirm());
        QVERIFY(!o.ok);
        QVERIFY(o.message.isEmpty());
        // Declining leaves A001 in state 1 and writes no log row.
        QCOMPARE(cardOf(f.db(), QStringLiteral("A001")).left(1), QStringLiteral("1"));
        QVERIFY(logRows(f.db()).isEmpty());
    }

    // ---- return

    void returnPaysOutTheBalance_data() {
        // "asked" says whether the payout question comes first. "log" is the expected OpLog
        // description.
        QTest::addColumn<qint64>("balanceFen");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("log");
        // Only a positive balance is asked about, and the log shows it without trailing zeros:
        // 12050 fen as "120.5", 300 fen as "3".
        QTest::newRow("120.50 asks first")
            << qint64(12050) << 1 << true << "客户退卡 退卡卡号[C001] 卡余额:[120.5]卡内积分[42]";
        QTest::newRow("0.01 asks first") << qint64(1) << 1 << true
                                         << "客户退卡 退卡卡号[C001] 卡余额:[0.01]卡内积分[42]";
        // With nothing to pay out there is no question, and the log names only the card.
        QTest::newRow("0 asks nothing") << qint64(0) << 1 << false << "客户退卡 退卡卡号[C001]";
        // Nothing is asked and the negative balance is recorded as the amount paid out.
        QTest::newRow("negative asks nothing") << qint64(-550) << 1 << false << "客户退卡 退卡卡号[C001]";
        // A lost card can be returned, and an expired card in state 4 as well.
        QTest::newRow("lost card") << qint64(300) << 2 << true << "客户退卡 退卡卡号[C001] 卡余额:[3]卡内积分[42]";
        QTest::newRow("expired card") << qint64(0) << 4 << false << "客户退卡 退卡卡号[C001]";
    }
    void returnPaysOutTheBalance() {
        QFETCH(qint64, balanceFen);
        QFETCH(int, state);
        QFETCH(bool, asked);
        QFETCH(QString, log);
        Fixture f;
        Database &db = f.db();
        // C001 is added to the Fixture with the state and balance of the row and 42 points.
        addCard(db, {QStringLiteral("C001"), f.zhang, f.gold, state, balanceFen, 42});
        const int moves = db.scalar(QStringLiteral("select count(*) from CardBill")).toInt();
        f.app.clock.set(QDateTime(QDate(2026, 12, 5), QTime(9, 30, 0)));
        Asked a;
        const Outcome o = cardlife::returnCard(*f.app.ctx, false, QStringLiteral("C001"), a.confirm());
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("卡操作成功，退卡完成!"));
        QCOMPARE(a.questions,
                 asked ? QStringList{QStringLiteral("此用户卡的余额不为零,是否清退用户金额?")} : QStringList{});
        // Returned, emptied, points kept.
        QCOMPARE(cardOf(db, QStringLiteral("C001")), QStringLiteral("3/0/42/0/0/%1").arg(f.gold));
        const RowSet bill =
            db.query(QStringLiteral("select CardID,OpTime,OpType,OpUser,Amount,Description from CardBill "
                                    "where OpType='退卡'"));
        QCOMPARE(bill.size(), 1);
        QCOMPARE(bill.value(0, QStringLiteral("CardID")).toString(), QStringLiteral("C001"));
        QCOMPARE(bill.value(0, QStringLiteral("OpTime")).toString(), QStringLiteral("2026-12-05 09:30:00"));
        QCOMPARE(bill.value(0, QStringLiteral("OpUser")).toString(), QStringLiteral("admin"));
        // The return movement records the former balance as paid out, negative balances included.
        QCOMPARE(bill.money(0, QStringLiteral("Amount")), Money::fromFen(balanceFen));
        QCOMPARE(bill.value(0, QStringLiteral("Description")).toString(), QStringLiteral("为客户办理退卡.卡号[C001]"));
        // Exactly one movement is added; the card's earlier movements stay.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from CardBill")).toInt(), moves + 1);
        // Logged under purview 2010.
        QCOMPARE(logRows(db), QStringList{QStringLiteral("admin|2010|成功|") + log});
        // Never listed again, so never returned twice.
        QVERIFY(cardlife::search(db, Purpose::Return, cardlife::ByCardId, QStringLiteral("C001")).isEmpty());
    }

    void returnRefusals_data() {
        QTest::addColumn<bool>("listEmpty");
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("message");
        // An empty list and an empty card are refused before any question.
        QTest::newRow("empty list") << true << "" << true << "没有要退的会员卡号!";
        QTest::newRow("no card") << false << "" << true << "请先选择要退的会员卡号!";
        // A001 has a balance, so it is asked about, and the answer no gives a failed Outcome with
        // no message.
        QTest::newRow("declined payout") << false << "A001" << false << "";
        // R001 is already returned and X001 does not exist; both reach the guarded write and get
        // cardlife::changedMessage().
        QTest::newRow("returned meanwhile") << false << "R001" << true << cardlife::changedMessage();
        QTest::newRow("card gone") << false << "X001" << true << cardlife::changedMessage();
    }
    void returnRefusals() {
        QFETCH(bool, listEmpty);
        QFETCH(QString, card);
        QFETCH(bool, answer);
        QFETCH(QString, message);
        Fixture f;
        const QString before = historyOf(f.db()) + cardOf(f.db(), QStringLiteral("A001"));
        Asked a;
        a.answer = answer;
        const Outcome o = cardlife::returnCard(*f.app.ctx, listEmpty, card, a.confirm());
        QVERIFY(!o.ok);
        QCOMPARE(o.message, message);
        QCOMPARE(historyOf(f.db()) + cardOf(f.db(), QStringLiteral("A001")), before);
        QVERIFY(logRows(f.db()).isEmpty());
    }

    // The balance changed at another workstation while the question was open: the payout would not
    // match what the card held, so nothing is written.
    void returnGuardsTheBalance() {
        Fixture f;
        auto other = f.app.connectAgain();
        Asked a;
        a.meanwhile = [&] {
            // Adds 1000 fen from the second connection while the question is open.
            other->exec(QStringLiteral("update CardInfo set Balance=Balance+1000 where CardID='A001'"));
        };
        const Outcome o = cardlife::returnCard(*f.app.ctx, false, QStringLiteral("A001"), a.confirm());
        QVERIFY(!o.ok);
        QCOMPARE(o.message, cardlife::changedMessage());
        // 12345 plus 1000 gives 13345: the other workstation's change stays and nothing is paid
        // out.
        QCOMPARE(cardOf(f.db(), QStringLiteral("A001")).left(10), QStringLiteral("1/13345/50"));
        QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from CardBill where OpType='退卡'")).toInt(), 0);
        QVERIFY(logRows(f.db()).isEmpty());
    }

    void returnFailureIsReportedAndRolledBack() {
        Fixture f;
        // Refuses the return's movement insert. Unlike exchange, returnCard turns the DbError into
        // a failed Outcome.
        f.app.refuseWrites(QStringLiteral("CardBill"), QStringLiteral("insert"), QStringLiteral("disk says no"));
        const QString before = cardOf(f.db(), QStringLiteral("A001"));
        Asked a;
        const Outcome o = cardlife::returnCard(*f.app.ctx, false, QStringLiteral("A001"), a.confirm());
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("退卡失败!"));
        // The failure is shown with the Error icon, the card is unchanged and no OpLog row is
        // written.
        QCOMPARE(o.icon, Prompts::Icon::Error);
        QCOMPARE(cardOf(f.db(), QStringLiteral("A001")), before);
        QVERIFY(logRows(f.db()).isEmpty());
        QVERIFY(!f.db().inTransaction());
        // The error log file at errorlog::path() records the operation's name together with the
        // database's error text.
        QFile log(errorlog::path());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY(text.contains(QStringLiteral("退卡")));
        QVERIFY(text.contains(QStringLiteral("disk says no")));
    }
};

// Runs the slots without a GUI application object. The moc include is needed for the Q_OBJECT
// class declared in this file.
QTEST_GUILESS_MAIN(TestCardLife)
#include "tst_cardlife.moc"
