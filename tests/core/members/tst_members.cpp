/*
 * Tests the member records module, each database test on its own fresh TestApp database: adding,
 * modifying and removing members, the list, quick-find and picker queries with their keyed paging,
 * the card picker and card filter, and the pure helpers for ID-number typing, storage case and
 * birthday text. The helpers in the anonymous namespace seed rows straight into the tables with
 * SQL (cards, and settled bills with their line, card movement and gift exchange). They read
 * results back as joined strings, so each check compares one string or list. OpLog is read in ID
 * order, so a test can snapshot logRows before a refused operation and compare it afterwards to
 * show nothing was logged. Several tests also check that no transaction is left open after
 * success, failure or an exception.
 */
#include "testsupport.h"

#include "app/database.h"
#include "members/members.h"

#include <QTest>

using members::Member;

namespace {
// Builds a member with every compared field filled in. The ID number defaults to 110101, and later
// checks on that value show a refused or rolled-back change left the record as it was.
Member make(const QString &name, const QString &idNumber = QStringLiteral("110101")) {
    Member m;
    m.customerName = name;
    m.customerId = idNumber;
    m.sex = QStringLiteral("女");
    m.birthDay = QStringLiteral("1990-05-06");
    m.telephone = QStringLiteral("010-1234");
    m.company = QStringLiteral("Acme");
    return m;
}

// Goes through members::add, so the record gets the same trimming and ID-number handling as any
// other add. A refusal aborts the whole test run through qFatal. On success the Outcome value
// carries the new CustID.
qint64 addMember(TestApp &app, const Member &m) {
    const Outcome o = members::add(*app.ctx, m);
    if (!o.ok)
        qFatal("member not added");
    return o.value.toLongLong();
}

// Writes CardInfo directly, bypassing any card-issue logic. The card's CustomerID copy starts as
// 'old', so a test can see whether modify rewrote it. Balance 12345 comes back in
// cardPickerListsEveryCard as Money::fromFen(12345).
void addCard(Database &db, const QString &card, qint64 cust, int type = 1) {
    db.exec(QStringLiteral("insert into CardInfo(CardID,CardType,CardPwd,CardCustID,CustomerID,CardState,Balance) "
                           "values(:c,:t,'secret',:cust,'old',1,12345)"),
            {{QStringLiteral(":c"), card}, {QStringLiteral(":t"), type}, {QStringLiteral(":cust"), cust}});
}

// A settled bill with one line, its card movement and a points exchange, all under one card
// number (empty for a bill paid without a card).
void addHistory(Database &db, const QString &bill, const QString &card) {
    // p[0] is the bill number and p[1] the card number. Statements that use only one placeholder
    // get just that entry.
    const Params p{{QStringLiteral(":sn"), bill}, {QStringLiteral(":c"), card}};
    db.exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,CardID,JZBZ,JZDH) values(:sn,:c,1,:sn)"), p);
    // The line has no card number of its own; historyOf finds its card through the bill.
    db.exec(QStringLiteral("insert into ConsumeDetail(KHConsumeSN) values(:sn)"), {p[0]});
    db.exec(QStringLiteral("insert into CardBill(CardID,OpType,KHConsumeSN) values(:c,'消费',:sn)"), p);
    // The gift exchange row has only a card number and no bill link, so a deletion can reach it
    // only by card.
    db.exec(QStringLiteral("insert into JF_THSP(CardID,ThItemName) values(:c,'毛巾')"), {p[1]});
}

// Takes the single value of a one-row query as an int; used for count(*) checks.
int count(Database &db, const QString &sql) {
    return db.scalar(sql).toInt();
}

// Flattens each OpLog row to user|purview|result|description, so a whole log or its last entry
// compares as plain text.
QStringList logRows(Database &db) {
    QStringList out;
    const RowSet r = db.query(QStringLiteral("select UserID,PurviewID,Result,Description from OpLog order by ID"));
    for (const auto &row : r.rows)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString());
    return out;
}

// Collects one named column over every row as strings. A NULL becomes an empty QString through
// QVariant::toString, which is how a member without a card shows as "" in the expectations.
QStringList column(const RowSet &rs, const QString &name) {
    QStringList out;
    for (int r = 0; r < rs.size(); ++r)
        out << rs.value(r, name).toString();
    return out;
}

// Per table, the card numbers of the rows (bills and lines by their bill's card).
QString historyOf(Database &db) {
    // Lines are joined to their bill and sorted by its card, so a line whose bill is gone drops
    // out of the inner join.
    const QString lines = column(db.query(QStringLiteral("select ConsumeMaster.CardID as c from ConsumeDetail inner "
                                                         "join ConsumeMaster on ConsumeDetail.KHConsumeSN="
                                                         "ConsumeMaster.KHConsumeSN order by ConsumeMaster.CardID")),
                                 QStringLiteral("c"))
                              .join(QLatin1Char(','));
    // The table name is spliced in with arg rather than bound; only the fixed names below are
    // passed.
    const auto cards = [&db](const QString &table) {
        return column(db.query(QStringLiteral("select CardID as c from %1 order by CardID").arg(table)),
                      QStringLiteral("c"))
            .join(QLatin1Char(','));
    };
    // The cash bill's empty card number sorts first, which gives the leading comma in
    // bills[,A1,A2,B1]. A single row with an empty card joins to an empty string, so bills[] can
    // still hold one cash bill.
    return QStringLiteral("bills[%1] lines[%2] moves[%3] gifts[%4] cards[%5]")
        .arg(cards(QStringLiteral("ConsumeMaster")), lines, cards(QStringLiteral("CardBill")),
             cards(QStringLiteral("JF_THSP")), cards(QStringLiteral("CardInfo")));
}
} // namespace

// Each slot that touches the database builds its own TestApp, so no state carries between tests.
// Each data-driven slot has a _data slot that QTest runs first to supply its rows.
class TestMembers : public QObject {
    Q_OBJECT
private slots:
    // Adding must trim the name, keep the photo bytes exactly, default CustLX and FSBZ to 0, and
    // write one success log row under the logged-in user.
    void addStoresTheRecordAndLogs() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Member m = make(QStringLiteral("  张三 "));
        // The explicit length 9 keeps the embedded NUL; the C-string constructor alone would stop
        // at it.
        m.photo = QByteArray("BM\0\x01\xff raw", 9);
        const Outcome o = members::add(*app.ctx, m);
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("增加会员成功!"));
        const auto back = members::find(app.db(), o.value.toLongLong());
        QVERIFY(back);
        QCOMPARE(back->customerName, QStringLiteral("张三"));
        QCOMPARE(back->birthDay, QStringLiteral("1990-05-06"));
        QCOMPARE(back->telephone, QStringLiteral("010-1234"));
        QCOMPARE(back->photo, m.photo);
        QCOMPARE(back->custLx, 0);
        QCOMPARE(back->fsbz, 0);
        QCOMPARE(logRows(app.db()), QStringList{QStringLiteral("admin|2001|成功|增加会员成功.会员姓名:[张三]")});
        // Without a picture the photo is NULL, not an empty value.
        const qint64 plain = addMember(app, make(QStringLiteral("李四")));
        QCOMPARE(count(app.db(),
                       QStringLiteral("select count(*) from CustomerInfo where ZP is null and CustID=%1").arg(plain)),
                 1);
        // Add's writes must be committed, not left pending in an open transaction.
        QVERIFY(!app.db().inTransaction());
    }

    // Both add and modify must refuse an empty or whitespace-only name, tabs included, and point
    // the focus at the name box.
    void blankNameIsRefused_data() {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("name");
        QTest::newRow("add empty") << false << "";
        QTest::newRow("add blanks") << false << "   ";
        QTest::newRow("modify empty") << true << "";
        QTest::newRow("modify blanks") << true << " \t ";
    }
    void blankNameIsRefused() {
        QFETCH(bool, modify);
        QFETCH(QString, name);
        TestApp app;
        const qint64 id = addMember(app, make(QStringLiteral("王五")));
        const QStringList logs = logRows(app.db());
        // The ID number 999 differs from the stored one, so an unchanged 110101 below shows that
        // modify wrote nothing.
        Member m = make(name, QStringLiteral("999"));
        m.custId = id;
        const Outcome o = modify ? members::modify(*app.ctx, m) : members::add(*app.ctx, m);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("请输入会员姓名!"));
        QCOMPARE(o.focus, QStringLiteral("fedtCustomerName"));
        // Only the member added above has CustLX=0, so a refused add inserted no row.
        QCOMPARE(count(app.db(), QStringLiteral("select count(*) from CustomerInfo where CustLX=0")), 1);
        QCOMPARE(members::find(app.db(), id)->customerId, QStringLiteral("110101"));
        // An identical log shows a refused name writes no OpLog row.
        QCOMPARE(logRows(app.db()), logs);
    }

    // Member a has two cards and b one. Modify must rewrite the CustomerID copy on both of a's
    // cards, leave B1's 'old', keep FSBZ as stored, and trim the new name.
    void modifyChangesTheIdNumberOnEveryCard() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const qint64 a = addMember(app, make(QStringLiteral("甲")));
        const qint64 b = addMember(app, make(QStringLiteral("乙")));
        // FSBZ is changed directly in the table, so the test can show modify leaves it alone
        // rather than taking the value in m.
        app.db().exec(QStringLiteral("update CustomerInfo set FSBZ=1 where CustID=:id"), {{QStringLiteral(":id"), a}});
        addCard(app.db(), QStringLiteral("A1"), a);
        addCard(app.db(), QStringLiteral("A2"), a);
        addCard(app.db(), QStringLiteral("B1"), b);
        Member m = make(QStringLiteral(" 甲二 "), QStringLiteral("3201-88"));
        m.custId = a;
        // A remark with an apostrophe must survive the round trip unchanged.
        m.bz = QStringLiteral("it's");
        const Outcome o = members::modify(*app.ctx, m);
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("修改会员成功!"));
        const auto back = members::find(app.db(), a);
        QCOMPARE(back->customerName, QStringLiteral("甲二"));
        QCOMPARE(back->customerId, QStringLiteral("3201-88"));
        QCOMPARE(back->bz, QStringLiteral("it's"));
        QCOMPARE(back->fsbz, 1); // left as it was
        const RowSet cards = app.db().query(QStringLiteral("select CardID,CustomerID from CardInfo order by CardID"));
        // Ordered by CardID as A1, A2, B1, so only B1 keeps its seeded 'old'.
        QCOMPARE(column(cards, QStringLiteral("CustomerID")), (QStringList{"3201-88", "3201-88", "old"}));
        QCOMPARE(logRows(app.db()).last(), QStringLiteral("admin|2001|成功|修改会员成功.会员姓名:[甲二]"));
    }

    // The table gives the rule. Both key sets take any number of ASCII digits, empty included. An
    // X or x is accepted only as the 18th and last character after seventeen digits. DigitsAndDash
    // adds hyphens, but never alongside an X. Blanks, other letters and full-width digits are
    // refused by both.
    void idNumberKeys_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("digits");        // the card issue box
        QTest::addColumn<bool>("digitsAndDash"); // the member dialog's box
        QTest::newRow("empty") << QString() << true << true;
        QTest::newRow("digits") << QStringLiteral("110101199005060012") << true << true;
        QTest::newRow("longer digits") << QStringLiteral("1101011990050600123") << true << true;
        QTest::newRow("dash") << QStringLiteral("3201-88") << false << true;
        QTest::newRow("check X") << QStringLiteral("11010119900506001X") << true << true;
        QTest::newRow("check x") << QStringLiteral("11010119900506001x") << true << true;
        QTest::newRow("X too early") << QStringLiteral("1101011990050601X") << false << false;
        QTest::newRow("X alone") << QStringLiteral("X") << false << false;
        QTest::newRow("after X") << QStringLiteral("11010119900506001X2") << false << false;
        QTest::newRow("X in the middle") << QStringLiteral("110101199005060X12") << false << false;
        QTest::newRow("X after a dash") << QStringLiteral("1101011990-506001X") << false << false;
        QTest::newRow("other letter") << QStringLiteral("11010119900506001Y") << false << false;
        QTest::newRow("blank") << QStringLiteral("1101 01") << false << false;
        QTest::newRow("full-width digit") << QStringLiteral("１１") << false << false;
    }
    void idNumberKeys() {
        QFETCH(QString, text);
        QFETCH(bool, digits);
        QFETCH(bool, digitsAndDash);
        QCOMPARE(members::idNumberTypable(text, members::IdKeys::Digits), digits);
        QCOMPARE(members::idNumberTypable(text, members::IdKeys::DigitsAndDash), digitsAndDash);
    }

    void idNumberCheckCharacterIsStoredUpperCase() {
        // On the member and on every copy on its cards, when added and when changed.
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const qint64 a = addMember(app, make(QStringLiteral("甲"), QStringLiteral("11010119900506001x")));
        // The lowercase check character typed on add is stored uppercase.
        QCOMPARE(members::find(app.db(), a)->customerId, QStringLiteral("11010119900506001X"));
        addCard(app.db(), QStringLiteral("A1"), a);
        Member m = make(QStringLiteral("甲"), QStringLiteral("32010119800101002x"));
        m.custId = a;
        QVERIFY(members::modify(*app.ctx, m).ok);
        QCOMPARE(members::find(app.db(), a)->customerId, QStringLiteral("32010119800101002X"));
        // The copy on card A1 is uppercased as well, not just the member row.
        QCOMPARE(app.db().scalar(QStringLiteral("select CustomerID from CardInfo where CardID='A1'")).toString(),
                 QStringLiteral("32010119800101002X"));
        // A dashed number without a check character passes through idNumberToStore unchanged.
        QCOMPARE(members::idNumberToStore(QStringLiteral("3201-88")), QStringLiteral("3201-88"));
    }

    void modifyIsOneTransaction() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const qint64 a = addMember(app, make(QStringLiteral("甲")));
        addCard(app.db(), QStringLiteral("A1"), a);
        const QStringList logs = logRows(app.db());
        // The second write fails: the first must not stay.
        app.refuseWrites(QStringLiteral("CardInfo"), QStringLiteral("update"), QStringLiteral("card locked"));
        Member m = make(QStringLiteral("甲二"), QStringLiteral("777"));
        m.custId = a;
        // Modify lets the DbError escape instead of returning a failed Outcome; remove below
        // reports the same kind of failure through its Outcome.
        QVERIFY_THROWS_EXCEPTION(DbError, members::modify(*app.ctx, m));
        QCOMPARE(members::find(app.db(), a)->customerName, QStringLiteral("甲"));
        QCOMPARE(members::find(app.db(), a)->customerId, QStringLiteral("110101"));
        // No log row is written when modify throws.
        QCOMPARE(logRows(app.db()), logs);
        QVERIFY(!app.db().inTransaction());
    }

    void modifyOfAGoneMemberChangesNothing() {
        TestApp app;
        const qint64 a = addMember(app, make(QStringLiteral("甲")));
        addCard(app.db(), QStringLiteral("A1"), a);
        // The member row is deleted directly, so card A1 points at a member that is gone. Modify
        // must throw instead of updating only the card.
        app.db().exec(QStringLiteral("delete from CustomerInfo where CustID=:id"), {{QStringLiteral(":id"), a}});
        Member m = make(QStringLiteral("甲二"), QStringLiteral("777"));
        m.custId = a;
        QVERIFY_THROWS_EXCEPTION(DbError, members::modify(*app.ctx, m));
        QCOMPARE(app.db().scalar(QStringLiteral("select CustomerID from CardInfo")).toString(), QStringLiteral("old"));
        // Nor can the no-card member be changed through here.
        m.custId = 1;
        QVERIFY_THROWS_EXCEPTION(DbError, members::modify(*app.ctx, m));
        // ID 1 is the no-card member already present in the fresh database, and its name stays as
        // it was.
        QCOMPARE(members::find(app.db(), 1)->customerName, QStringLiteral("无卡会员"));
    }

    void removeDeletesTheMemberAndTheHistoryOfItsCards_data() {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("history");
        QTest::addColumn<int>("membersLeft");
        // Cash bills carry an empty card number: never matched by a member's deletion.
        QTest::newRow("without a card") << "无卡"
                                        << "bills[,A1,A2,B1] lines[,A1,A2,B1] moves[,A1,A2,B1] gifts[,A1,A2,B1] "
                                           "cards[A1,A2,B1]"
                                        << 2;
        // Removing 甲 takes the A1 history and the lowercase a2 history, leaving B1 and the cash
        // bill. membersLeft is 2 in both rows because exactly one of the three added members goes.
        QTest::newRow("with two cards") << "甲"
                                        << "bills[,B1] lines[,B1] moves[,B1] gifts[,B1] cards[B1]" << 2;
    }
    void removeDeletesTheMemberAndTheHistoryOfItsCards() {
        QFETCH(QString, who);
        QFETCH(QString, history);
        QFETCH(int, membersLeft);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const qint64 a = addMember(app, make(QStringLiteral("甲")));
        const qint64 b = addMember(app, make(QStringLiteral("乙")));
        const qint64 none = addMember(app, make(QStringLiteral("无卡")));
        addCard(app.db(), QStringLiteral("A1"), a);
        addCard(app.db(), QStringLiteral("A2"), a);
        addCard(app.db(), QStringLiteral("B1"), b);
        addHistory(app.db(), QStringLiteral("202612010001"), QStringLiteral("A1"));
        addHistory(app.db(), QStringLiteral("202612010002"), QStringLiteral("a2")); // card numbers ignore case
        addHistory(app.db(), QStringLiteral("202612010003"), QStringLiteral("B1"));
        addHistory(app.db(), QStringLiteral("202612010004"), QString());
        // The data has only two cases: 甲, or else the member added without a card.
        const qint64 id = who == QStringLiteral("甲") ? a : none;
        const Outcome o = members::remove(*app.ctx, id, who);
        QVERIFY(o.ok);
        // Both sides are uppercased because a surviving a2 row keeps its lowercase card number.
        QCOMPARE(historyOf(app.db()).toUpper(), history.toUpper());
        QVERIFY(!members::find(app.db(), id));
        // Three members were added and one removed, so 2 remain with CustLX=0.
        QCOMPARE(count(app.db(), QStringLiteral("select count(*) from CustomerInfo where CustLX=0")), membersLeft);
        QVERIFY(members::find(app.db(), 1)); // the no-card member stays
        QCOMPARE(logRows(app.db()).last(), QStringLiteral("admin|2001|成功|删除客户成功.客户姓名:[%1]").arg(who));
        QVERIFY(!app.db().inTransaction());
    }

    void removeFailureRollsBackEverything() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const qint64 a = addMember(app, make(QStringLiteral("甲")));
        addCard(app.db(), QStringLiteral("A1"), a);
        addHistory(app.db(), QStringLiteral("202612010001"), QStringLiteral("A1"));
        const QString before = historyOf(app.db());
        // The last statement fails after every card-keyed delete has run.
        app.refuseWrites(QStringLiteral("CustomerInfo"), QStringLiteral("delete"), QStringLiteral("locked"),
                         QStringLiteral("after"));
        // Unlike modify, remove turns the database failure into a failed Outcome and logs a
        // failure row.
        const Outcome o = members::remove(*app.ctx, a, QStringLiteral("甲"));
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("删除客户操作失败!"));
        // A history equal to the snapshot shows that every card-keyed delete before the failing
        // statement was rolled back.
        QCOMPARE(historyOf(app.db()), before);
        QVERIFY(members::find(app.db(), a));
        QCOMPARE(logRows(app.db()).last(), QStringLiteral("admin|2001|失败|删除客户失败.客户姓名:[甲]"));
        // No success row is kept from the failed attempt.
        QCOMPARE(logRows(app.db()).filter(QStringLiteral("删除客户成功")).size(), 0);
        QVERIFY(!app.db().inTransaction());
    }

    // Remove refuses ID 1, so its row and the cash bill with an empty card number both stay.
    void removeNeverTakesTheNoCardMember() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        addHistory(app.db(), QStringLiteral("202612010004"), QString());
        const Outcome o = members::remove(*app.ctx, 1, QStringLiteral("无卡会员"));
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("删除客户操作失败!"));
        QVERIFY(members::find(app.db(), 1));
        // bills[] and the rest here are the cash bill's empty card number joined alone, not empty
        // tables.
        QCOMPARE(historyOf(app.db()), QStringLiteral("bills[] lines[] moves[] gifts[] cards[]"));
    }

    // Two cards for 甲 give two rows and 乙, who has no card, gives one with an empty CardID. A1
    // comes before A2 although it was inserted second.
    void listHasOneRowPerCardAndNamedColumns() {
        TestApp app;
        const qint64 a = addMember(app, make(QStringLiteral("甲")));
        const qint64 b = addMember(app, make(QStringLiteral("乙")));
        addCard(app.db(), QStringLiteral("A2"), a);
        addCard(app.db(), QStringLiteral("A1"), a);
        Q_UNUSED(b);
        const RowSet rs = members::list(app.db(), {});
        QCOMPARE(column(rs, QStringLiteral("CustomerName")), (QStringList{"甲", "甲", "乙"}));
        QCOMPARE(column(rs, QStringLiteral("CardID")), (QStringList{"A1", "A2", ""}));
        // The count query agrees with the list: 3 rows from 2 members.
        QCOMPARE(reportquery::count(app.db(), members::listQuery({})), 3);
        // Neither the photo nor the card password may appear as a column, in any letter case.
        for (const QString &c : rs.columns) {
            QVERIFY2(c.compare(QStringLiteral("ZP"), Qt::CaseInsensitive) != 0, qPrintable(c));
            QVERIFY2(c.compare(QStringLiteral("CardPwd"), Qt::CaseInsensitive) != 0, qPrintable(c));
        }
        // Column CustomerID here is the member's own 110101, not the card copy 'old'.
        QCOMPARE(rs.value(0, QStringLiteral("CustomerID")).toString(), QStringLiteral("110101")); // the member's
        // Pages by key follow each other in the same order, past the member without a card.
        const ReportQuery q = members::listQuery({});
        const RowSet first = reportquery::page(app.db(), q, {}, 1);
        // Page size 1 from an empty key gives A1, and the key of row 0 of each page starts the
        // next page, so the second page holds A2.
        const RowSet second = reportquery::page(app.db(), q, reportquery::keyOf(q, first, 0), 1);
        QCOMPARE(column(second, QStringLiteral("CardID")), QStringList{"A2"});
        // A third page of size 2 holds only 乙, the member without a card, so keyed paging carries
        // on past the last card row.
        const RowSet third = reportquery::page(app.db(), q, reportquery::keyOf(q, second, 0), 2);
        QCOMPARE(column(third, QStringLiteral("CustomerName")), QStringList{"乙"});
    }

    void quickFindIsALiteralPrefix_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("names");
        // An empty value lists every added member in insertion order; the no-card member with ID 1
        // is not among them.
        QTest::newRow("empty lists all") << int(members::ByCardId) << "" << QStringList{"张三", "张%", "李_四", "王五"};
        // k1 finds card K100, so card numbers are matched without regard to case.
        QTest::newRow("card prefix") << int(members::ByCardId) << "k1" << QStringList{"张三"};
        QTest::newRow("name") << int(members::ByName) << "张" << QStringList{"张三", "张%"};
        // % and _ are matched as themselves, never as SQL wildcards.
        QTest::newRow("percent is itself") << int(members::ByName) << "张%" << QStringList{"张%"};
        QTest::newRow("underscore is itself") << int(members::ByName) << "李_" << QStringList{"李_四"};
        QTest::newRow("underscore not any") << int(members::ByName) << "_" << QStringList{};
        // A quote raises no error and simply matches no name.
        QTest::newRow("quote") << int(members::ByName) << "王'" << QStringList{};
        QTest::newRow("id number") << int(members::ByIdNumber) << "3201" << QStringList{"李_四"};
        QTest::newRow("company ignores case") << int(members::ByCompany) << "acme" << QStringList{"张三", "张%"};
        QTest::newRow("mobile") << int(members::ByMobile) << "139" << QStringList{"王五"};
        // The backslash is matched literally against the e-mail a\b@x.
        QTest::newRow("e-mail backslash") << int(members::ByEmail) << "a\\" << QStringList{"李_四"};
        QTest::newRow("address") << int(members::ByAddress) << "北京" << QStringList{"张%"};
    }
    void quickFindIsALiteralPrefix() {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QStringList, names);
        TestApp app;
        Member m = make(QStringLiteral("张三"));
        m.company = QStringLiteral("ACME");
        // Only 张三 gets a card, K100.
        addCard(app.db(), QStringLiteral("K100"), addMember(app, m));
        m = make(QStringLiteral("张%"));
        m.addr = QStringLiteral("北京路");
        addMember(app, m);
        m = make(QStringLiteral("李_四"), QStringLiteral("320101"));
        m.company = QStringLiteral("Other");
        m.eMail = QStringLiteral("a\\b@x");
        addMember(app, m);
        m = make(QStringLiteral("王五"));
        // 王五 has no company, so 'acme' finds only the two members with ACME or Acme.
        m.company.clear();
        m.mobile = QStringLiteral("13900001111");
        addMember(app, m);
        const members::ListFilter f{field, value};
        const RowSet rs = members::list(app.db(), f);
        QCOMPARE(column(rs, QStringLiteral("CustomerName")), names);
        // The count query must apply the same filter as the list.
        QCOMPARE(reportquery::count(app.db(), members::listQuery(f)), names.size());
    }

    void pickerSearchesAndFilters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("issued");
        QTest::addColumn<QStringList>("names");
        // Name and phone are matched literally, so % and _ stand only for themselves. Only 张三 has
        // FSBZ=1, so NotIssued gives the other two and IssuedOnly with 张 gives 张三. The no-card
        // member is never listed.
        QTest::newRow("all") << ""
                             << "" << int(members::AllMembers) << QStringList{"张三", "张%", "李_四"};
        QTest::newRow("name prefix") << "张"
                                     << "" << int(members::AllMembers) << QStringList{"张三", "张%"};
        QTest::newRow("percent literal") << "张%"
                                         << "" << int(members::AllMembers) << QStringList{"张%"};
        QTest::newRow("underscore literal") << "李_"
                                            << "" << int(members::AllMembers) << QStringList{"李_四"};
        QTest::newRow("underscore not any") << "_"
                                            << "" << int(members::AllMembers) << QStringList{};
        QTest::newRow("phone") << ""
                               << "021" << int(members::AllMembers) << QStringList{"张%"};
        QTest::newRow("phone percent") << ""
                                       << "%" << int(members::AllMembers) << QStringList{"李_四"};
        QTest::newRow("not issued") << ""
                                    << "" << int(members::NotIssued) << QStringList{"张%", "李_四"};
        QTest::newRow("issued") << "张"
                                << "" << int(members::IssuedOnly) << QStringList{"张三"};
    }
    void pickerSearchesAndFilters() {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(int, issued);
        QFETCH(QStringList, names);
        TestApp app;
        const qint64 a = addMember(app, make(QStringLiteral("张三")));
        app.db().exec(QStringLiteral("update CustomerInfo set FSBZ=1 where CustID=:id"), {{QStringLiteral(":id"), a}});
        Member m = make(QStringLiteral("张%"));
        m.telephone = QStringLiteral("021-555");
        addMember(app, m);
        m = make(QStringLiteral("李_四"));
        m.telephone = QStringLiteral("%77");
        addMember(app, m);
        const members::PickerFilter f{name, phone, issued};
        const RowSet rs = members::pickerRows(app.db(), f);
        QCOMPARE(column(rs, QStringLiteral("CustomerName")), names);
        QCOMPARE(reportquery::count(app.db(), members::pickerQuery(f)), names.size());
        // The picker rows never carry the photo column.
        QVERIFY(rs.column(QStringLiteral("ZP")) < 0);
    }

    void cardPickerListsEveryCard() {
        TestApp app;
        // The single RebateInfo row supplies the type name read back for the first card.
        app.db().exec(QStringLiteral("insert into RebateInfo(TypeName,Rebate) values('金卡',90)"));
        const qint64 a = addMember(app, make(QStringLiteral("甲")));
        addCard(app.db(), QStringLiteral("5123"), a);
        addCard(app.db(), QStringLiteral("0012"), a);
        // Cards are listed by CardID, including one whose member 999 does not exist (empty name)
        // and one with CardState 3.
        addCard(app.db(), QStringLiteral("1200"), 999); // a card whose member is gone is still listed
        app.db().exec(QStringLiteral("update CardInfo set CardState=3 where CardID='5123'"));
        const RowSet rs = members::cards(app.db());
        QCOMPARE(column(rs, QStringLiteral("CardID")), (QStringList{"0012", "1200", "5123"}));
        QCOMPARE(column(rs, QStringLiteral("CustomerName")), (QStringList{"甲", "", "甲"}));
        QCOMPARE(rs.value(0, QStringLiteral("TypeName")).toString(), QStringLiteral("金卡"));
        // The integer Balance 12345 written by addCard comes back as that many fen.
        QCOMPARE(rs.money(0, QStringLiteral("Balance")), Money::fromFen(12345));
        // The card password is never returned as a column.
        QVERIFY(rs.column(QStringLiteral("CardPwd")) < 0);
    }

    void cardFilterIsALiteralContains_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("match");
        QTest::newRow("blank") << "  "
                               << "0012" << true;
        QTest::newRow("prefix") << "12"
                                << "1200" << true;
        QTest::newRow("at the end") << "12"
                                    << "0012" << true;
        QTest::newRow("inside") << "12"
                                << "5123" << true;
        QTest::newRow("not there") << "12"
                                   << "1302" << false;
        QTest::newRow("blanks around") << " 12 "
                                       << "1200" << true;
        QTest::newRow("letter case") << "vip"
                                     << "VIP01" << true;
        QTest::newRow("percent") << "%"
                                 << "1200" << false;
        QTest::newRow("percent itself") << "%1"
                                        << "%1200" << true;
        QTest::newRow("underscore") << "1_"
                                    << "1200" << false;
    }
    void cardFilterIsALiteralContains() {
        QFETCH(QString, typed);
        QFETCH(QString, card);
        QFETCH(bool, match);
        QCOMPARE(members::cardMatches(card, typed), match);
    }

    void birthDayKeepsWhatThePickerCannotShow_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("saved");
        // The picker's date replaces the stored birthday when the stored text parses as a date or
        // date-time, even if unchanged. Text that does not parse, the empty string included, is
        // kept unless the user changed the picker.
        QTest::newRow("parsed, unchanged") << "1990-05-06" << false << "2001-02-03";
        QTest::newRow("parsed, changed") << "1990-05-06" << true << "2001-02-03";
        QTest::newRow("text kept") << "五月初六" << false << "五月初六";
        QTest::newRow("text replaced") << "五月初六" << true << "2001-02-03";
        QTest::newRow("empty kept") << "" << false << "";
        QTest::newRow("date-time") << "1990-05-06 00:00:00" << false << "2001-02-03";
    }
    void birthDayKeepsWhatThePickerCannotShow() {
        QFETCH(QString, stored);
        QFETCH(bool, changed);
        QFETCH(QString, saved);
        QCOMPARE(members::birthDayToStore(stored, changed, QDate(2001, 2, 3)), saved);
        // A date-time with a non-midnight time still parses to its date.
        QCOMPARE(members::parseBirthDay(QStringLiteral("1990-05-06 12:00:00")), QDate(1990, 5, 6));
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestMembers)
#include "tst_members.moc"
