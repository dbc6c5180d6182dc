/*
 * Tests cardissue::issue, which checks a Request and then writes a member, a card and the card's
 * opening movement. The helpers seed card types and members, build a fully valid new-member
 * Request, and sum up the written rows and the OpLog as text, so one comparison proves what was
 * kept. Each slot builds its own TestApp logged in as admin, so no state carries from one case to
 * the next. The cases cover the order in which checks refuse, the columns written for new and
 * picked members, a card number taken by another workstation (played by a database trigger),
 * rollback when a write is refused, and joining a transaction the caller already holds.
 */
#include "testsupport.h"

#include "app/database.h"
#include "members/cardissue.h"
#include "members/cardpasswords.h"

#include <QTest>

using cardissue::Request;

namespace {
// Inserts a card type with rebate 90 and fee total 365 and returns the key that db.insert reports
// for the CardType column. checksInOrder deletes a second such type at once to get a key that
// points at nothing.
qint64 addType(Database &db, const QString &name) {
    return db.insert(QStringLiteral("insert into RebateInfo(TypeName,Rebate,FeeTotal) values(:n,90,365)"),
                     {{QStringLiteral(":n"), name}}, QStringLiteral("CardType"));
}

// Inserts a member directly, with fixed sex, mobile 13900000000, address and birthday.
// sameNameMembers relies on that fixed mobile to show which rows the issue left untouched. Returns
// the CustID key.
qint64 addMember(Database &db, const QString &name, const QString &idNumber) {
    return db.insert(QStringLiteral("insert into CustomerInfo(CustomerName,CustomerID,Sex,Mobile,Addr,BirthDay) "
                                    "values(:n,:id,'女','13900000000','老地址','1980-01-02')"),
                     {{QStringLiteral(":n"), name}, {QStringLiteral(":id"), idNumber}}, QStringLiteral("CustID"));
}

// Every field holds a valid value, so a test breaks only what it means to break. The amount
// "500.50" becomes 50050 fen and the points text "20" becomes 20 points. The card defaults to
// "8001".
Request newMember(qint64 type, const QString &card = QStringLiteral("8001")) {
    Request r;
    r.name = QStringLiteral("张三");
    r.sex = QStringLiteral("男");
    r.birthDay = QStringLiteral("1990-05-06");
    r.idNumber = QStringLiteral("110101199005060011");
    r.mobile = QStringLiteral("13800138000");
    r.addr = QStringLiteral("北京路1号");
    r.eMail = QStringLiteral("z@example.com");
    r.cardId = card;
    r.cardType = type;
    r.amountText = QStringLiteral("500.50");
    r.pointsText = QStringLiteral("20");
    r.handledBy = QStringLiteral("小李");
    return r;
}

// Reads the first column of the first row as an int. A null scalar gives 0.
int count(Database &db, const QString &sql) {
    return db.scalar(sql).toInt();
}

// Renders each OpLog row as "user|purview|result|description", ordered by ID, so a test can
// compare the whole log as one list.
QStringList logRows(Database &db) {
    QStringList out;
    const RowSet r = db.query(QStringLiteral("select UserID,PurviewID,Result,Description from OpLog order by ID"));
    for (const auto &row : r.rows)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString());
    return out;
}

// What an issue leaves behind: cards, movements and members other than the no-card one.
QString written(Database &db) {
    // The three counts go into one string so a single QCOMPARE covers them all. A successful
    // new-member issue adds one to each count. checksInOrder expects "cards 2" only because it
    // seeds two cards.
    return QStringLiteral("cards %1 moves %2 members %3")
        .arg(count(db, QStringLiteral("select count(*) from CardInfo")))
        .arg(count(db, QStringLiteral("select count(*) from CardBill")))
        .arg(count(db, QStringLiteral("select count(*) from CustomerInfo where CustLX<>2")));
}

// Another workstation taking the card number between the check and the write: the card appears
// as soon as the movement of the issue is written.
void takeNumberMeanwhile(Database &db) {
    // PostgreSQL needs a plpgsql function behind its trigger, while the other engine takes the
    // insert inline. Either way, a CardInfo row with the movement's card number, type 1 and state
    // 1 appears inside the issue's own writes. The number is therefore free when issue checks it
    // and taken by the time the card key is hit.
    if (db.engine() == Database::Engine::PostgreSQL)
        db.execScript(QStringLiteral(
            "create function take_number() returns trigger language plpgsql as $$ begin "
            "insert into CardInfo(CardID,CardType,CardState) values (new.CardID,1,1); return new; end $$; "
            "create trigger take_number after insert on CardBill for each row execute function take_number();"));
    else
        db.execScript(QStringLiteral("create trigger take_number after insert on CardBill begin "
                                     "insert into CardInfo(CardID,CardType,CardState) values (new.CardID,1,1); end"));
}
} // namespace

// Each slot creates its own TestApp and database, so rows seeded in one slot never reach another.
class TestCardIssue : public QObject {
    Q_OBJECT
private slots:
    // Each case breaks its own check and every later one: only the first is reported.
    void checksInOrder_data() {
        // "breaks" names the first check to fail; "message" and "focus" are what the Outcome must
        // carry. "errorIcon" is true only for the two amount rows, which expect the Error icon
        // instead of Information.
        QTest::addColumn<QString>("breaks");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("errorIcon");
        QTest::newRow("no type") << "type"
                                 << "请先选择一个卡类型!"
                                 << "fcomboType" << false;
        QTest::newRow("no number") << "number"
                                   << "请输入会员卡号!"
                                   << "fedtKH" << false;
        QTest::newRow("number taken") << "taken"
                                      << "卡号已经存在,请重新输入!"
                                      << "fedtKH" << false;
        // The seeded card is "AB7" in state 3 and the request asks for "ab7". The number counts as
        // taken whatever the letter case, and even though that card is in state 3.
        QTest::newRow("number taken, other case") << "takenCase"
                                                  << "卡号已经存在,请重新输入!"
                                                  << "fedtKH" << false;
        QTest::newRow("amount not a number") << "amount"
                                             << "金额输入不对，请确认!"
                                             << "fedtJE" << true;
        // "1.005" has three decimals and is refused with the same message and icon as text that is
        // not a number.
        QTest::newRow("amount of three decimals") << "amount3"
                                                  << "金额输入不对，请确认!"
                                                  << "fedtJE" << true;
        QTest::newRow("points not whole") << "points"
                                          << "赠送积分输入不正确!"
                                          << "tedtZSJF" << false;
        QTest::newRow("blank name") << "name"
                                    << "请输入客户姓名!"
                                    << "tsedtXM" << false;
        // Last in the order: the type key is checked for existence only after every field has
        // passed.
        QTest::newRow("type deleted meanwhile") << "typeGone"
                                                << "该卡类型已被删除,请重新选择!"
                                                << "fcomboType" << false;
    }
    void checksInOrder() {
        QFETCH(QString, breaks);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(bool, errorIcon);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Database &db = app.db();
        // The second type is deleted straight away, so "gone" is a key with no RebateInfo row
        // behind it.
        const qint64 type = addType(db, QStringLiteral("金卡"));
        const qint64 gone = addType(db, QStringLiteral("旧卡"));
        db.exec(QStringLiteral("delete from RebateInfo where CardType=:k"), {{QStringLiteral(":k"), gone}});
        // Two existing cards: "8001" for the plain taken case and "AB7" for the case-insensitive
        // one. Nothing the issue writes should change these two rows.
        db.exec(QStringLiteral("insert into CardInfo(CardID,CardType,CardState) values('8001',1,1),('AB7',1,3)"));

        // The request starts from the free number "8002", so it would pass every check until the
        // loop breaks something.
        Request r = newMember(type, QStringLiteral("8002"));
        const QStringList order{QStringLiteral("type"),    QStringLiteral("number"), QStringLiteral("taken"),
                                QStringLiteral("amount"),  QStringLiteral("points"), QStringLiteral("name"),
                                QStringLiteral("typeGone")};
        // The two variant rows break the same step as their base row, so they start the loop
        // there. "takenCase" starts at "taken" and "amount3" starts at "amount".
        const QString first = breaks == QStringLiteral("takenCase") ? QStringLiteral("taken")
                              : breaks == QStringLiteral("amount3") ? QStringLiteral("amount")
                                                                    : breaks;
        // From the chosen step to the end of the list, every later check is broken too. Only the
        // first message may come out. For example, breaks="points" sets the points to "1.5",
        // blanks the name and points the type at "gone", yet the points message is expected.
        for (qsizetype i = order.indexOf(first); i < order.size(); ++i) {
            const QString &b = order[i];
            if (b == QStringLiteral("type"))
                r.cardType = -1;
            else if (b == QStringLiteral("number"))
                r.cardId.clear();
            else if (b == QStringLiteral("taken") && !r.cardId.isEmpty())
                r.cardId = breaks == QStringLiteral("takenCase") ? QStringLiteral("ab7") : QStringLiteral("8001");
            else if (b == QStringLiteral("amount"))
                r.amountText = breaks == QStringLiteral("amount3") ? QStringLiteral("1.005") : QStringLiteral("12,5");
            else if (b == QStringLiteral("points"))
                r.pointsText = QStringLiteral("1.5");
            else if (b == QStringLiteral("name"))
                r.name = QStringLiteral("   ");
            else if (b == QStringLiteral("typeGone") && r.cardType >= 0)
                r.cardType = gone;
        }
        const Outcome o = cardissue::issue(*app.ctx, r);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, message);
        QCOMPARE(o.focus, focus);
        QCOMPARE(o.icon, errorIcon ? Prompts::Icon::Error : Prompts::Icon::Information);
        // A refused check writes nothing and logs nothing, not even a failure row. Write failures,
        // by contrast, leave a failure row (see numberTakenWhileWriting).
        QCOMPARE(written(db), QStringLiteral("cards 2 moves 0 members 0"));
        QVERIFY(logRows(db).isEmpty());
    }

    void newMemberGetsCard() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Database &db = app.db();
        // Stores the initial card password under the name
        // cardpasswords::initialPasswordParameter() returns. The success message quotes this
        // value.
        db.exec(QStringLiteral("insert into SysParameters(PName,PValue) values(:n,'2580')"),
                {{QStringLiteral(":n"), cardpasswords::initialPasswordParameter()}});
        const qint64 type = addType(db, QStringLiteral("金卡"));
        Request r = newMember(type);
        r.name = QStringLiteral(" 张三 "); // stored as typed
        // The photo bytes must come back unchanged from the ZP column.
        r.photo = QByteArray("BM-photo");
        const Outcome o = cardissue::issue(*app.ctx, r);
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(o.message, QStringLiteral("发卡成功! 卡初始密码是2580"));
        // On success, o.value holds the CustID of the member that received the card.
        const qint64 cust = o.value.toLongLong();

        const RowSet m = db.query(QStringLiteral("select CustomerName,CustomerID,Sex,Mobile,Addr,BirthDay,E_Mail,ZP,"
                                                 "OPBZ,CustLX,FSBZ from CustomerInfo where CustID=:id"),
                                  {{QStringLiteral(":id"), cust}});
        QCOMPARE(m.size(), 1);
        QCOMPARE(m.value(0, QStringLiteral("CustomerName")).toString(), QStringLiteral(" 张三 "));
        QCOMPARE(m.value(0, QStringLiteral("CustomerID")).toString(), r.idNumber);
        QCOMPARE(m.value(0, QStringLiteral("Sex")).toString(), QStringLiteral("男"));
        QCOMPARE(m.value(0, QStringLiteral("Mobile")).toString(), r.mobile);
        QCOMPARE(m.value(0, QStringLiteral("Addr")).toString(), r.addr);
        QCOMPARE(m.value(0, QStringLiteral("BirthDay")).toString(), QStringLiteral("1990-05-06"));
        QCOMPARE(m.value(0, QStringLiteral("E_Mail")).toString(), r.eMail);
        QCOMPARE(m.value(0, QStringLiteral("ZP")).toByteArray(), QByteArray("BM-photo"));
        // OPBZ stays empty and CustLX is 0. FSBZ becomes 1 for a member who now holds a card,
        // while a member without one shows 0 (see sameNameMembers).
        QCOMPARE(m.value(0, QStringLiteral("OPBZ")).toString(), QString());
        QCOMPARE(m.value(0, QStringLiteral("CustLX")).toInt(), 0);
        QCOMPARE(m.value(0, QStringLiteral("FSBZ")).toInt(), 1);

        const RowSet c = db.query(
            QStringLiteral("select CardID,CardType,CardPwd,CustomerID,CardCustID,CardState,Balance,CurrentScore,"
                           "TotalScore,KJE,CurrentExpenditure,TotalExpenditure,BKRY,ZSCORE,CreateTime from CardInfo"));
        QCOMPARE(c.size(), 1);
        QCOMPARE(c.value(0, QStringLiteral("CardID")).toString(), QStringLiteral("8001"));
        QCOMPARE(c.value(0, QStringLiteral("CardType")).toLongLong(), type);
        // The card keeps only the marker from cardpasswords::initialMarker(), not the password.
        // Verification below goes through the parameter in force.
        QCOMPARE(c.value(0, QStringLiteral("CardPwd")).toString(), cardpasswords::initialMarker());
        QCOMPARE(c.value(0, QStringLiteral("CustomerID")).toString(), r.idNumber);
        QCOMPARE(c.value(0, QStringLiteral("CardCustID")).toLongLong(), cust);
        QCOMPARE(c.value(0, QStringLiteral("CardState")).toInt(), 1);
        // "500.50" is parsed to 50050 fen and written to both Balance and KJE.
        QCOMPARE(c.money(0, QStringLiteral("Balance")), Money::fromFen(50050));
        QCOMPARE(c.money(0, QStringLiteral("KJE")), Money::fromFen(50050));
        // The gift of 20 points goes into the current, total and gift score columns alike, while
        // both expenditures start at zero.
        QCOMPARE(c.value(0, QStringLiteral("CurrentScore")).toInt(), 20);
        QCOMPARE(c.value(0, QStringLiteral("TotalScore")).toInt(), 20);
        QCOMPARE(c.value(0, QStringLiteral("ZSCORE")).toInt(), 20);
        QCOMPARE(c.money(0, QStringLiteral("CurrentExpenditure")), Money());
        QCOMPARE(c.money(0, QStringLiteral("TotalExpenditure")), Money());
        QCOMPARE(c.value(0, QStringLiteral("BKRY")).toString(), QStringLiteral("小李"));
        QVERIFY(!c.value(0, QStringLiteral("CreateTime")).toString().isEmpty());

        const RowSet b =
            db.query(QStringLiteral("select CardID,OpTime,OpType,OpUser,Amount,Description from CardBill"));
        QCOMPARE(b.size(), 1);
        QCOMPARE(b.value(0, QStringLiteral("CardID")).toString(), QStringLiteral("8001"));
        // The time comes from TestApp's clock, not the wall clock, so it can be compared exactly.
        QCOMPARE(b.value(0, QStringLiteral("OpTime")).toString(), QStringLiteral("2026-12-01 10:00:00"));
        QCOMPARE(b.value(0, QStringLiteral("OpType")).toString(), QStringLiteral("开户"));
        QCOMPARE(b.value(0, QStringLiteral("OpUser")).toString(), QStringLiteral("admin"));
        // The opening movement records the opening balance as its amount, and its description
        // names the 20 gift points.
        QCOMPARE(b.money(0, QStringLiteral("Amount")), c.money(0, QStringLiteral("Balance")));
        QCOMPARE(b.value(0, QStringLiteral("Description")).toString(), QStringLiteral("开户时赠送积分20"));

        // Logged under purview 2002 with the name exactly as typed, blanks included.
        QCOMPARE(logRows(db), QStringList{QStringLiteral("admin|2002|成功|发卡成功.客户姓名[ 张三 ],卡号[8001]")});
        // The initial password in force opens the new card; nothing else does.
        QVERIFY(cardpasswords::verifyCardPassword(db, QStringLiteral("8001"), QStringLiteral("2580")));
        QVERIFY(!cardpasswords::verifyCardPassword(db, QStringLiteral("8001"), QStringLiteral("41307")));
    }

    // Two members of one name: the card goes to the one picked, and a new member of that name is a
    // row of its own.
    void sameNameMembers() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Database &db = app.db();
        const qint64 type = addType(db, QStringLiteral("金卡"));
        // Two members share a name and differ only by ID number, so the card must follow custId
        // and never the name.
        const qint64 first = addMember(db, QStringLiteral("张三"), QStringLiteral("111"));
        const qint64 second = addMember(db, QStringLiteral("张三"), QStringLiteral("222"));

        Request picked = newMember(type, QStringLiteral("8001"));
        picked.existingMember = true;
        picked.custId = second;
        picked.name = QStringLiteral("张三改"); // edits in the member part are not stored
        picked.mobile = QStringLiteral("000");
        // The ID number still reaches the card row (checked below), even though the member row
        // keeps its own.
        picked.idNumber = QStringLiteral("222-card");
        Outcome o = cardissue::issue(*app.ctx, picked);
        QVERIFY2(o.ok, qPrintable(o.message));
        // For a picked member, o.value returns the custId that was given rather than a new key.
        QCOMPARE(o.value.toLongLong(), second);

        // A new-member request with the same name inserts a fresh row. Issue never matches an
        // existing member by name.
        const Outcome fresh = cardissue::issue(*app.ctx, newMember(type, QStringLiteral("8002")));
        QVERIFY(fresh.ok);
        const qint64 third = fresh.value.toLongLong();
        QVERIFY(third != first && third != second);

        const RowSet cards =
            db.query(QStringLiteral("select CardID,CardCustID,CustomerID from CardInfo order by CardID"));
        QCOMPARE(cards.value(0, QStringLiteral("CardCustID")).toLongLong(), second);
        QCOMPARE(cards.value(0, QStringLiteral("CustomerID")).toString(), QStringLiteral("222-card"));
        QCOMPARE(cards.value(1, QStringLiteral("CardCustID")).toLongLong(), third);

        const RowSet members = db.query(QStringLiteral("select CustID,CustomerName,CustomerID,Mobile,FSBZ from "
                                                       "CustomerInfo where CustLX<>2 order by CustID"));
        QCOMPARE(members.size(), 3);
        // The first member is untouched with FSBZ 0. The picked member gains FSBZ 1 but keeps its
        // old mobile and ID. The third row carries the request's ID number and mobile.
        const QStringList expected{QStringLiteral("张三|111|13900000000|0"), QStringLiteral("张三|222|13900000000|1"),
                                   QStringLiteral("张三|110101199005060011|13800138000|1")};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(QStringLiteral("%1|%2|%3|%4")
                         .arg(members.value(i, QStringLiteral("CustomerName")).toString(),
                              members.value(i, QStringLiteral("CustomerID")).toString(),
                              members.value(i, QStringLiteral("Mobile")).toString(),
                              members.value(i, QStringLiteral("FSBZ")).toString()),
                     expected[i]);
    }

    void idNumberCheckCharacterIsStoredUpperCase() {
        // A new member and its card; then an existing member, whose number goes on the card only.
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Database &db = app.db();
        const qint64 type = addType(db, QStringLiteral("金卡"));
        Request r = newMember(type, QStringLiteral("8001"));
        // A lowercase check character "x" at the end of the ID number is stored as "X".
        r.idNumber = QStringLiteral("11010119900506001x");
        const Outcome o = cardissue::issue(*app.ctx, r);
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(db.scalar(QStringLiteral("select CustomerID from CustomerInfo where CustID=:id"),
                           {{QStringLiteral(":id"), o.value.toLongLong()}})
                     .toString(),
                 QStringLiteral("11010119900506001X"));
        const qint64 old = addMember(db, QStringLiteral("李四"), QStringLiteral("320101198001010021"));
        Request picked = newMember(type, QStringLiteral("8002"));
        picked.existingMember = true;
        picked.custId = old;
        // For a picked member, the upper-cased number goes only into CardInfo.CustomerID. The
        // member row keeps the number it had.
        picked.idNumber = QStringLiteral("32010119800101002x");
        QVERIFY(cardissue::issue(*app.ctx, picked).ok);
        const RowSet cards = db.query(QStringLiteral("select CustomerID from CardInfo order by CardID"));
        QCOMPARE(cards.value(0, QStringLiteral("CustomerID")).toString(), QStringLiteral("11010119900506001X"));
        QCOMPARE(cards.value(1, QStringLiteral("CustomerID")).toString(), QStringLiteral("32010119800101002X"));
        QCOMPARE(db.scalar(QStringLiteral("select CustomerID from CustomerInfo where CustID=:id"),
                           {{QStringLiteral(":id"), old}})
                     .toString(),
                 QStringLiteral("320101198001010021"));
    }

    void secondCardForMember() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Database &db = app.db();
        const qint64 type = addType(db, QStringLiteral("金卡"));
        // The first issue creates the member; its CustID then feeds a second issue as a picked
        // member.
        const Outcome o = cardissue::issue(*app.ctx, newMember(type, QStringLiteral("8001")));
        QVERIFY(o.ok);
        Request again = newMember(type, QStringLiteral("8002"));
        again.existingMember = true;
        again.custId = o.value.toLongLong();
        QVERIFY(cardissue::issue(*app.ctx, again).ok);
        // Both cards point at one CardCustID, and no second member row appears.
        QCOMPARE(count(db, QStringLiteral("select count(distinct CardCustID) from CardInfo")), 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from CardInfo")), 2);
        QCOMPARE(count(db, QStringLiteral("select count(*) from CustomerInfo where CustLX<>2")), 1);
    }

    void amountsAndPointsUnbounded_data() {
        // The amount and points texts go in as typed; "fen" and "score" are what the card and
        // movement must end up holding.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("points");
        QTest::addColumn<qint64>("fen");
        QTest::addColumn<int>("score");
        QTest::newRow("zero") << "0"
                              << "0" << qint64(0) << 0;
        QTest::newRow("zero with decimals") << "0.00"
                                            << "0" << qint64(0) << 0;
        // Negative values are accepted: "-12.5" becomes -1250 fen and "-3" becomes -3 points.
        QTest::newRow("negative") << "-12.5"
                                  << "-3" << qint64(-1250) << -3;
        // Blanks around both numbers are ignored: " 7 " becomes 700 fen.
        QTest::newRow("blanks around") << " 7 "
                                       << " 4 " << qint64(700) << 4;
        // The smallest step, 0.01, is exactly 1 fen.
        QTest::newRow("one fen") << "0.01"
                                 << "1" << qint64(1) << 1;
    }
    void amountsAndPointsUnbounded() {
        QFETCH(QString, amount);
        QFETCH(QString, points);
        QFETCH(qint64, fen);
        QFETCH(int, score);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Request r = newMember(addType(app.db(), QStringLiteral("金卡")));
        r.amountText = amount;
        r.pointsText = points;
        QVERIFY(cardissue::issue(*app.ctx, r).ok);
        // The same amount must appear in Balance and KJE on the card and in Amount on the
        // movement.
        const RowSet c = app.db().query(QStringLiteral("select Balance,KJE,CurrentScore,ZSCORE from CardInfo"));
        QCOMPARE(c.money(0, QStringLiteral("Balance")), Money::fromFen(fen));
        QCOMPARE(c.money(0, QStringLiteral("KJE")), Money::fromFen(fen));
        QCOMPARE(c.value(0, QStringLiteral("CurrentScore")).toInt(), score);
        QCOMPARE(c.value(0, QStringLiteral("ZSCORE")).toInt(), score);
        QCOMPARE(app.db().query(QStringLiteral("select Amount from CardBill")).money(0, QStringLiteral("Amount")),
                 Money::fromFen(fen));
    }

    // The key of the card refuses a number taken after the check, with the same words.
    void numberTakenWhileWriting() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Database &db = app.db();
        const Request r = newMember(addType(db, QStringLiteral("金卡")));
        // The trigger goes in after the request is built. "8001" is still free when issue checks
        // it, so only the write can refuse.
        takeNumberMeanwhile(db);
        const Outcome o = cardissue::issue(*app.ctx, r);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("卡号已经存在,请重新输入!"));
        QCOMPARE(o.focus, QStringLiteral("fedtKH"));
        // The rollback also removes the CardInfo row the trigger inserted, so nothing is left
        // behind.
        QCOMPARE(written(db), QStringLiteral("cards 0 moves 0 members 0"));
        // Unlike a refused check, a failed write leaves a failure row naming the member and the
        // card number.
        QCOMPARE(logRows(db), QStringList{QStringLiteral("admin|2002|失败|发卡失败.客户姓名[张三],卡号[8001]")});
    }

    // Any statement failing undoes the whole issue, leaves the failure row and propagates.
    void failedWriteRollsBack_data() {
        // Each row refuses one statement of the issue ("operation" on "table"). "existing"
        // switches to a picked member, whose FSBZ update is one of the writes.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("existing");
        QTest::newRow("movement") << "CardBill"
                                  << "insert" << false;
        QTest::newRow("new member") << "CustomerInfo"
                                    << "insert" << false;
        QTest::newRow("card") << "CardInfo"
                              << "insert" << false;
        QTest::newRow("card, existing member") << "CardInfo"
                                               << "insert" << true;
        QTest::newRow("existing member's flag") << "CustomerInfo"
                                                << "update" << true;
    }
    void failedWriteRollsBack() {
        QFETCH(QString, table);
        QFETCH(QString, operation);
        QFETCH(bool, existing);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Database &db = app.db();
        Request r = newMember(addType(db, QStringLiteral("金卡")));
        if (existing) {
            r.existingMember = true;
            // Only in the picked-member rows does this member exist; the others have no member
            // until the issue writes one.
            r.custId = addMember(db, QStringLiteral("张三"), QStringLiteral("111"));
        }
        // From now on this statement on this table throws a DbError whose text contains "disk
        // full".
        app.refuseWrites(table, operation, QStringLiteral("disk full"));
        // Taken after the seeding, so the comparison looks only at what the issue itself did.
        const QString before = written(db);
        bool threw = false;
        try {
            // The DbError is not turned into an Outcome; it passes through issue to the caller.
            cardissue::issue(*app.ctx, r);
        } catch (const DbError &e) {
            threw = true;
            QVERIFY2(e.text().contains(QStringLiteral("disk full")), qPrintable(e.text()));
        }
        QVERIFY(threw);
        QCOMPARE(written(db), before);
        // No member is left flagged as a card holder, including the picked member whose flag
        // update was undone.
        QCOMPARE(count(db, QStringLiteral("select count(*) from CustomerInfo where FSBZ=1")), 0);
        // The failure row survives even though every other write was rolled back.
        QCOMPARE(logRows(db), QStringList{QStringLiteral("admin|2002|失败|发卡失败.客户姓名[张三],卡号[8001]")});
        // The transaction issue opened is closed again after the exception.
        QVERIFY(!db.inTransaction());
    }

    // A member deleted at another desk after being picked gets no card.
    void pickedMemberDeletedMeanwhile() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Database &db = app.db();
        Request r = newMember(addType(db, QStringLiteral("金卡")));
        r.existingMember = true;
        r.custId = addMember(db, QStringLiteral("张三"), QStringLiteral("111"));
        // The member is deleted after being picked, so its custId points at nothing when issue
        // runs.
        db.exec(QStringLiteral("delete from CustomerInfo where CustID=:id"), {{QStringLiteral(":id"), r.custId}});
        const Outcome o = cardissue::issue(*app.ctx, r);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("该会员资料已被删除,请重新选取!"));
        // Refused before any write: no card, no movement, and the deleted member is not recreated.
        QCOMPARE(written(db), QStringLiteral("cards 0 moves 0 members 0"));
    }

    // An issue joins a transaction its caller has open and leaves the commit to it.
    void joinsOpenTransaction() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Database &db = app.db();
        const Request r = newMember(addType(db, QStringLiteral("金卡")));
        {
            // The caller's transaction is open before issue runs.
            Transaction outer(db);
            QVERIFY(cardissue::issue(*app.ctx, r).ok);
            // Issue did not commit or close the caller's transaction.
            QVERIFY(db.inTransaction());
        }
        // Leaving the scope without a commit rolls the outer transaction back, and the issue's
        // rows go with it.
        QCOMPARE(written(db), QStringLiteral("cards 0 moves 0 members 0"));
    }
};

// Runs the slots without a GUI application object. The moc include that follows is needed because
// the Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestCardIssue)
#include "tst_cardissue.moc"
