/*
 * Tests the card report queries: card balance, members, recharges, issued cards and gift
 * exchanges. Each slot creates a TestApp, seeds card types, members, cards and bills through Seed,
 * runs one query, and compares a column (usually CardID) in row order with the expected list.
 * Data-driven slots pair a `_data` function that adds rows with a body that reads them through
 * QFETCH. The balance cases also check that the filter's paged ReportQuery joins up to the same
 * list as the one-shot query, and that typed text is matched literally by every query.
 */
#include "testsupport.h"

#include "app/database.h"
#include "reports/cardqueries.h"

#include <QTest>

using namespace cardqueries;

namespace {
// Card types, members and cards that every case starts from.
struct Seed {
    // Every Seed starts with two card types, 1 and 2, rebate 90 and 95, so a card's TypeName can
    // be checked after the join. Seed keeps only a reference, so the Database must outlive it.
    explicit Seed(Database &db) : db(db) {
        db.exec(QStringLiteral("insert into RebateInfo(CardType,TypeName,Rebate) values(1,'金卡',90),(2,'银卡',95)"));
    }
    // Inserts a member with the given name, id number, KHAH and address; omitted arguments are
    // stored as empty strings. It returns the new row id, which `card` takes as CardCustID.
    int member(const QString &name, const QString &idNo = {}, const QString &hobby = {}, const QString &addr = {}) {
        db.exec(QStringLiteral("insert into CustomerInfo(CustomerName,CustomerID,KHAH,Addr) values(:n,:i,:h,:a)"),
                {{QStringLiteral(":n"), name},
                 {QStringLiteral(":i"), idNo},
                 {QStringLiteral(":h"), hobby},
                 {QStringLiteral(":a"), addr}});
        return static_cast<int>(db.lastInsertId());
    }
    // CustomerID is derived as "ID-" plus the card id, so card "A1" gets "ID-A1"; the id-number
    // prefix case relies on this. The fixed password lets cardPasswordNeverSelected search results
    // for it. The fixed BKRY '小王' is what the issued-cards filter matches. The default creation
    // time falls inside kFrom..kTo.
    void card(const QString &id, int custId, double balance, int state = 1, int score = 0, double spent = 0,
              int type = 1, const QString &created = QStringLiteral("2026-11-28 09:00:00")) {
        db.exec(QStringLiteral("insert into CardInfo(CardID,CardType,CardPwd,CardCustID,CustomerID,CardState,Balance,"
                               "CurrentScore,TotalExpenditure,ZSCORE,BKRY,CreateTime) values(:id,:t,'s3cretPwd',:c,"
                               ":cid,:s,:b,:sc,:sp,5,'小王',:ct)"),
                {{QStringLiteral(":id"), id},
                 {QStringLiteral(":t"), type},
                 {QStringLiteral(":c"), custId},
                 {QStringLiteral(":cid"), QStringLiteral("ID-") + id},
                 {QStringLiteral(":s"), state},
                 {QStringLiteral(":b"), QVariant::fromValue(yuan(balance))},
                 {QStringLiteral(":sc"), score},
                 {QStringLiteral(":sp"), QVariant::fromValue(yuan(spent))},
                 {QStringLiteral(":ct"), created}});
    }
    // Each bill carries OtherBZ '审核甲', which the recharge case reads back. The default user
    // "admin" comes back as UserName 系统管理员. The amount is stored in fen through `yuan`.
    void bill(const QString &card, const QString &type, double amount, const QString &time,
              const QString &user = QStringLiteral("admin")) {
        db.exec(QStringLiteral("insert into CardBill(CardID,OpTime,OpType,OpUser,Amount,OtherBZ) "
                               "values(:c,:t,:ty,:u,:a,'审核甲')"),
                {{QStringLiteral(":c"), card},
                 {QStringLiteral(":t"), time},
                 {QStringLiteral(":ty"), type},
                 {QStringLiteral(":u"), user},
                 {QStringLiteral(":a"), QVariant::fromValue(yuan(amount))}});
    }
    // The fixtures are written in yuan as a person reads them; the columns hold fen.
    static Money yuan(double v) { return Money::parse(QString::number(v, 'f', 2)).value(); }
    // Not owned; it refers to the TestApp's database.
    Database &db;
};

// Collects one column as strings in row order, so comparisons check order as well as membership.
// An empty RowSet gives an empty list.
QStringList column(const RowSet &rs, const QString &name) {
    QStringList out;
    for (int r = 0; r < rs.size(); ++r)
        out << rs.value(r, name).toString();
    return out;
}

// The period is 2026-11-24 to 2026-12-01. The recharge case shows that it takes 11-24 00:00:00 but
// not 11-23 23:59:59, and that it takes 12-02 00:00:00 but not 12-02 00:00:01.
const QDate kFrom(2026, 11, 24);
const QDate kTo(2026, 12, 1);
} // namespace

// Each slot builds and seeds its own TestApp, so no slot depends on rows left by another.
class TestCardQueries : public QObject {
    Q_OBJECT
private slots:
    // Cards C1=100, C2=250.75 and C3=4.5 yuan. "Balance > 100" keeps only C2, while "<= 100" keeps
    // C1 and C3. Balance refuses a decimal, but score and expenditure accept one. A refused value
    // must yield no rows.
    void balanceValueValidation_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("cards");
        // Only these op indexes are exercised; they are passed to cardBalance as plain ints.
        const int gt = 0, eq = 2, le = 4, ne = 5;
        QTest::newRow("balance decimal refused") << int(ByBalance) << gt << "100.5" << false << QStringList{};
        QTest::newRow("balance whole accepted") << int(ByBalance) << gt << "100" << true << QStringList{"C2"};
        QTest::newRow("balance empty refused") << int(ByBalance) << gt << "" << false << QStringList{};
        QTest::newRow("balance text refused") << int(ByBalance) << gt << "1 or 1=1" << false << QStringList{};
        QTest::newRow("balance <=") << int(ByBalance) << le << "100" << true << QStringList{"C1", "C3"};
        QTest::newRow("score decimal accepted") << int(ByScore) << gt << "10.5" << true << QStringList{"C2"};
        QTest::newRow("score =") << int(ByScore) << eq << "3" << true << QStringList{"C1"};
        // C2 spent 12.25 and the others 0, so "<> 12.25" keeps C1 and C3.
        QTest::newRow("spent <> decimal") << int(ByExpenditure) << ne << "12.25" << true << QStringList{"C1", "C3"};
        QTest::newRow("spent not a number") << int(ByExpenditure) << gt << "12,5" << false << QStringList{};
        QTest::newRow("spent inf refused") << int(ByExpenditure) << gt << "inf" << false << QStringList{};
    }
    void balanceValueValidation() {
        QFETCH(int, field);
        QFETCH(int, op);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        QFETCH(QStringList, cards);
        TestApp app;
        Seed s(app.db());
        const int m = s.member(QStringLiteral("张三"));
        s.card(QStringLiteral("C1"), m, 100, 1, 3, 0);
        s.card(QStringLiteral("C2"), m, 250.75, 1, 11, 12.25);
        s.card(QStringLiteral("C3"), m, 4.5, 1, 0, 0);
        // Numeric fields take their operand from the fourth member, so the text member is left
        // empty.
        const Result r = cardBalance(app.db(), {field, QString(), op, value});
        QCOMPARE(r.outcome.ok, accepted);
        // A refused value still returns a RowSet whose columns include Balance, with no rows.
        if (!accepted) {
            QCOMPARE(r.outcome.message, QStringLiteral("输入格式不正确!"));
            QCOMPARE(r.outcome.icon, Prompts::Icon::Error);
            QVERIFY(r.rows.columns.contains(QStringLiteral("Balance")));
        }
        QCOMPARE(column(r.rows, QStringLiteral("CardID")), cards);
    }

    // Text fields match by prefix, and empty text selects every card. State words map to state
    // numbers: 正在使用 to 1, 已挂失的 to 2, 退卡 to 3. A word with no state, such as "xyz", selects state
    // 0, which only Z0 has.
    void balanceByTextFieldsAndStateWords_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("cards");
        QTest::newRow("card prefix") << int(ByCardId) << "A" << QStringList{"A1", "A2"};
        QTest::newRow("empty card = all") << int(ByCardId) << "" << QStringList{"A1", "A2", "B1", "Z0"};
        QTest::newRow("name prefix") << int(ByName) << "李" << QStringList{"B1"};
        QTest::newRow("id number prefix") << int(ByIdNumber) << "ID-A" << QStringList{"A1", "A2"};
        QTest::newRow("type prefix") << int(ByType) << "银" << QStringList{"A2"};
        QTest::newRow("state in use") << int(ByState) << "正在使用" << QStringList{"A1"};
        QTest::newRow("state lost") << int(ByState) << "已挂失的" << QStringList{"A2"};
        QTest::newRow("state returned") << int(ByState) << "退卡" << QStringList{"B1"};
        QTest::newRow("no state word = state 0") << int(ByState) << "xyz" << QStringList{"Z0"};
    }
    void balanceByTextFieldsAndStateWords() {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QStringList, cards);
        TestApp app;
        Seed s(app.db());
        const int zhang = s.member(QStringLiteral("张三"));
        const int li = s.member(QStringLiteral("李四"));
        // Cards are inserted out of order (B1, A2, A1, Z0) so that the card-number ordering is
        // really tested. A2 alone is type 2 (银卡), in state 2.
        s.card(QStringLiteral("B1"), li, 10, 3);
        s.card(QStringLiteral("A2"), zhang, 10, 2, 0, 0, 2);
        s.card(QStringLiteral("A1"), zhang, 10, 1);
        s.card(QStringLiteral("Z0"), zhang, 10, 0);
        // Text fields ignore the operator and the numeric value.
        const Result r = cardBalance(app.db(), {field, value, 0, QString()});
        QVERIFY(r.outcome.ok);
        QCOMPARE(column(r.rows, QStringLiteral("CardID")), cards); // ordered by card number
    }

    // Pages of the card list join up to the whole list, in card order, and the totals are those
    // of every row the filter selects.
    void balancePagesAndTotals() {
        TestApp app;
        Seed fx(app.db());
        const int m = fx.member(QStringLiteral("张三"));
        // Inserts P6 down to P0, with balances of 10.05 × (i+1) yuan, i.e. 1005 fen per step.
        // Scores run 0..6 and each card spent 1 fen.
        for (int i = 0; i < 7; ++i)
            fx.card(QStringLiteral("P%1").arg(6 - i), m, 10.05 * (i + 1), 1, i, 0.01);
        fx.card(QStringLiteral("Q1"), m, 99, 1, 100, 1);
        // Lowercase "p" still selects P0..P6 but not Q1, so the card prefix matches regardless of
        // case.
        const BalanceFilter f{ByCardId, QStringLiteral("p"), 0, {}};
        ReportQuery q;
        QVERIFY(cardBalanceQuery(f, q).ok);
        QStringList paged;
        // Keyset paging: a default After starts at the first row, and each following page starts
        // after the key of the previous page's last row. With 7 rows the pages hold 3, 3 and 1,
        // and the short page ends the loop. If the total were a multiple of 3, a final empty page
        // would end it.
        for (reportquery::After after;;) {
            const RowSet page = reportquery::page(app.db(), q, after, 3);
            paged << column(page, QStringLiteral("CardID"));
            if (page.size() < 3)
                break;
            after = reportquery::keyOf(q, page, page.size() - 1);
        }
        QCOMPARE(paged, column(cardBalance(app.db(), f).rows, QStringLiteral("CardID")));
        QCOMPARE(paged.size(), 7);
        QCOMPARE(paged.first(), QStringLiteral("P0"));
        const QStringList fields{QStringLiteral("Balance"), QStringLiteral("CurrentScore"),
                                 QStringLiteral("TotalExpenditure")};
        // Totals cover every selected row, not one page, and money comes back in fen. Scores give
        // 0+1+…+6 = 21, and spent gives 7 cards × 1 fen = 7.
        const reportquery::Summary t = reportquery::summarize(app.db(), q, fields);
        QCOMPARE(t.rows, 7);
        QCOMPARE(t.totals.value(QStringLiteral("Balance")).toLongLong(), 28140); // 10.05 x (1 + ... + 7), exactly
        QCOMPARE(t.totals.value(QStringLiteral("CurrentScore")).toLongLong(), 21);
        QCOMPARE(t.totals.value(QStringLiteral("TotalExpenditure")).toLongLong(), 7);
        ReportQuery byName;
        // All eight cards, Q1 included, belong to 张三.
        QVERIFY(cardBalanceQuery({ByName, QStringLiteral("张"), 0, {}}, byName).ok);
        QCOMPARE(reportquery::count(app.db(), byName), 8);
        // The fields are card, name, KHAH and address. The page after row index 4 of the first
        // five holds the remaining P5 and P6, in card order.
        const ReportQuery p = membersQuery({QStringLiteral("P"), {}, {}, {}});
        QCOMPARE(reportquery::count(app.db(), p), 7);
        const RowSet five = reportquery::page(app.db(), p, {}, 5);
        QCOMPARE(column(reportquery::page(app.db(), p, reportquery::keyOf(p, five, 4), 5), QStringLiteral("CardID")),
                 (QStringList{"P5", "P6"}));
        // A value the field refuses selects nothing.
        const BalanceFilter bad{ByBalance, {}, 0, QStringLiteral("x")};
        ReportQuery none;
        // Counting `none` after the refusal gives 0, so running the unfilled query anyway selects
        // nothing.
        const Outcome refused = cardBalanceQuery(bad, none);
        QCOMPARE(refused.message, QStringLiteral("输入格式不正确!"));
        QVERIFY(!cardBalance(app.db(), bad).outcome.ok);
        QCOMPARE(reportquery::count(app.db(), none), 0);
    }

    void cardWithoutMemberLeftJoinedOnlyInBalanceQuery() {
        TestApp app;
        Seed s(app.db());
        const int m = s.member(QStringLiteral("王五"));
        s.card(QStringLiteral("K1"), m, 20);
        // Customer 9999 was never inserted, so K2 has no member row.
        s.card(QStringLiteral("K2"), 9999, 30); // its member record is gone
        // The balance query keeps K2 with an empty CustomerName, but still with its TypeName. The
        // members query below drops it.
        const Result r = cardBalance(app.db(), {ByCardId, QString(), 0, QString()});
        QCOMPARE(column(r.rows, QStringLiteral("CardID")), (QStringList{"K1", "K2"}));
        QCOMPARE(r.rows.value(1, QStringLiteral("CustomerName")).toString(), QString());
        QCOMPARE(r.rows.value(1, QStringLiteral("TypeName")).toString(), QStringLiteral("金卡"));
        const RowSet members = cardqueries::members(app.db(), {});
        QCOMPARE(column(members, QStringLiteral("CardID")), QStringList{"K1"});
        QCOMPARE(members.value(0, QStringLiteral("CustomerName")).toString(), QStringLiteral("王五"));
    }

    // Name prefix 张 matches both members. Adding KHAH prefix 足 narrows the result to M2. The
    // address text 北京 matches "北京路1号". Card M3 exists nowhere.
    void memberFilters() {
        TestApp app;
        Seed s(app.db());
        const int a = s.member(QStringLiteral("张三"), QStringLiteral("110"), QStringLiteral("游泳"),
                               QStringLiteral("北京路1号"));
        const int b =
            s.member(QStringLiteral("张四"), QStringLiteral("120"), QStringLiteral("足球"), QStringLiteral("南京路"));
        s.card(QStringLiteral("M1"), a, 0);
        s.card(QStringLiteral("M2"), b, 0);
        QCOMPARE(members(app.db(), {QString(), QStringLiteral("张"), {}, {}}).size(), 2);
        QCOMPARE(column(members(app.db(), {QString(), QStringLiteral("张"), QStringLiteral("足"), {}}),
                        QStringLiteral("CardID")),
                 QStringList{"M2"});
        QCOMPARE(column(members(app.db(), {QString(), {}, {}, QStringLiteral("北京")}), QStringLiteral("CardID")),
                 QStringList{"M1"});
        QCOMPARE(members(app.db(), {QStringLiteral("M3"), {}, {}, {}}).size(), 0);
    }

    // Each typed prefix contains a quote, a LIKE wildcard or a backslash. AB1 is the card that
    // "A%" or "A_" would also match if the wildcard were not escaped. The injection text must
    // select nothing.
    void typedTextMatchedLiterally_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("cards");
        QTest::newRow("quote") << "A'" << QStringList{"A'1"};
        QTest::newRow("percent") << "A%" << QStringList{"A%1"};
        QTest::newRow("underscore") << "A_" << QStringList{"A_1"};
        QTest::newRow("backslash") << "A\\" << QStringList{"A\\1"};
        QTest::newRow("injection") << "' or ''='" << QStringList{};
    }
    void typedTextMatchedLiterally() {
        QFETCH(QString, typed);
        QFETCH(QStringList, cards);
        TestApp app;
        Seed s(app.db());
        const int m = s.member(QStringLiteral("张三"));
        // Every card gets a 充值 bill dated inside the period and the default creation time, so all
        // four queries would list every card if the prefix were ignored.
        for (const char *id : {"A'1", "A%1", "A_1", "A\\1", "AB1"}) {
            s.card(QString::fromLatin1(id), m, 10);
            s.bill(QString::fromLatin1(id), QStringLiteral("充值"), 10, QStringLiteral("2026-11-30 10:00:00"));
        }
        QCOMPARE(column(cardBalance(app.db(), {ByCardId, typed, 0, {}}).rows, QStringLiteral("CardID")), cards);
        QCOMPARE(column(members(app.db(), {typed, {}, {}, {}}), QStringLiteral("CardID")), cards);
        // The recharge report names its card column "cid".
        QCOMPARE(column(recharges(app.db(), {typed, {}, {}, {}, kFrom, kTo}).rows, QStringLiteral("cid")), cards);
        QCOMPARE(column(issuedCards(app.db(), {typed, {}, {}, {}, 0, kFrom, kTo}), QStringLiteral("CardID")), cards);
    }

    // Empty, "0" and blank amounts all mean no amount filter. " 50 " is trimmed and matches only
    // the in-period 50, because the other two 50 充值 bills fall outside the dates and the 50 消费 is
    // not a recharge. The 开户 bill counts as a recharge row. "5元" is refused.
    void rechargeAmountAndDates_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("times");
        const QStringList all{"2026-11-24 00:00:00", "2026-12-01 23:59:59", "2026-12-02 00:00:00"};
        QTest::newRow("empty = all") << "" << true << all;
        QTest::newRow("zero = all") << "0" << true << all;
        QTest::newRow("blank = all") << "  " << true << all;
        QTest::newRow("50") << " 50 " << true << QStringList{"2026-12-01 23:59:59"};
        QTest::newRow("decimal") << "20.5" << true << QStringList{"2026-12-02 00:00:00"};
        QTest::newRow("not a number") << "5元" << false << QStringList{};
    }
    void rechargeAmountAndDates() {
        QFETCH(QString, amount);
        QFETCH(bool, accepted);
        QFETCH(QStringList, times);
        TestApp app;
        Seed s(app.db());
        const int m = s.member(QStringLiteral("张三"));
        s.card(QStringLiteral("R1"), m, 0);
        s.bill(QStringLiteral("R1"), QStringLiteral("开户"), 100, QStringLiteral("2026-11-24 00:00:00"));
        s.bill(QStringLiteral("R1"), QStringLiteral("充值"), 50, QStringLiteral("2026-12-01 23:59:59"));
        // The statement's end bound is "<=" the day after the last day at 00:00:00.
        s.bill(QStringLiteral("R1"), QStringLiteral("充值"), 20.5, QStringLiteral("2026-12-02 00:00:00"));
        s.bill(QStringLiteral("R1"), QStringLiteral("充值"), 50, QStringLiteral("2026-11-23 23:59:59"));
        s.bill(QStringLiteral("R1"), QStringLiteral("消费"), 50, QStringLiteral("2026-11-30 10:00:00"));
        s.bill(QStringLiteral("R1"), QStringLiteral("充值"), 50, QStringLiteral("2026-12-02 00:00:01"));
        const Result r = recharges(app.db(), {QString(), QString(), QString(), amount, kFrom, kTo});
        QCOMPARE(r.outcome.ok, accepted);
        if (!accepted) {
            QCOMPARE(r.outcome.message, QStringLiteral("金额格式不正确!"));
            QCOMPARE(r.outcome.icon, Prompts::Icon::Error);
        }
        // Sorted because this case does not assert row order.
        QStringList got = column(r.rows, QStringLiteral("OpTime"));
        got.sort();
        QCOMPARE(got, times);
        if (accepted) {
            QCOMPARE(r.rows.value(0, QStringLiteral("UserName")).toString(), QStringLiteral("系统管理员"));
            QCOMPARE(r.rows.value(0, QStringLiteral("OtherBZ")).toString(), QStringLiteral("审核甲"));
        }
    }

    void rechargeOperatorAndNameFilters() {
        TestApp app;
        Seed s(app.db());
        // Adds a second operator so that the operator filter has something to tell apart.
        app.addOperator(QStringLiteral("u2"), QStringLiteral("pw"), {});
        s.card(QStringLiteral("R1"), s.member(QStringLiteral("张三")), 0);
        s.card(QStringLiteral("R2"), 9999, 0); // no member: listed unless a name is typed
        s.bill(QStringLiteral("R1"), QStringLiteral("充值"), 10, QStringLiteral("2026-11-30 10:00:00"));
        s.bill(QStringLiteral("R2"), QStringLiteral("充值"), 20, QStringLiteral("2026-11-30 11:00:00"),
               QStringLiteral("u2"));
        // The fields are card, operator, name and amount, followed by the dates. With no filter
        // both bills are listed, the memberless R2 included. A name prefix drops R2.
        QCOMPARE(recharges(app.db(), {{}, {}, {}, {}, kFrom, kTo}).rows.size(), 2);
        QCOMPARE(
            column(recharges(app.db(), {{}, QStringLiteral("u2"), {}, {}, kFrom, kTo}).rows, QStringLiteral("cid")),
            QStringList{"R2"});
        QCOMPARE(
            column(recharges(app.db(), {{}, {}, QStringLiteral("张"), {}, kFrom, kTo}).rows, QStringLiteral("cid")),
            QStringList{"R1"});
    }

    // F1, created exactly at kFrom's midnight, is included, while OLD, one second earlier, is not.
    // Insertion order differs from creation order, so the ordering by issue time is tested.
    void issuedCardsCountAndStates() {
        TestApp app;
        Seed s(app.db());
        const int m = s.member(QStringLiteral("张三"));
        s.card(QStringLiteral("F3"), m, 0, 2, 0, 0, 1, QStringLiteral("2026-11-30 08:00:00"));
        s.card(QStringLiteral("F1"), m, 0, 1, 0, 0, 1, QStringLiteral("2026-11-24 00:00:00"));
        s.card(QStringLiteral("F2"), 9999, 0, 1, 0, 0, 2, QStringLiteral("2026-12-01 18:00:00"));
        s.card(QStringLiteral("OLD"), m, 0, 1, 0, 0, 1, QStringLiteral("2026-11-23 23:59:59"));
        const RowSet all = issuedCards(app.db(), {{}, {}, {}, {}, 0, kFrom, kTo});
        QCOMPARE(column(all, QStringLiteral("CardID")), (QStringList{"F1", "F3", "F2"})); // by issue time
        // The SL values summed over the rows must equal the row count, which is 3 here.
        double count = 0;
        for (int r = 0; r < all.size(); ++r)
            count += all.value(r, QStringLiteral("SL")).toDouble();
        QCOMPARE(count, double(all.size()));
        QCOMPARE(all.value(2, QStringLiteral("CustomerName")).toString(), QString()); // member missing, still listed
        // The fifth field is the state: 2 keeps only F3. Type prefix 银 keeps only F2, the one
        // type-2 card. The fourth field matches BKRY, which is '小王' on every seeded card.
        QCOMPARE(column(issuedCards(app.db(), {{}, {}, {}, {}, 2, kFrom, kTo}), QStringLiteral("CardID")),
                 QStringList{"F3"});
        QCOMPARE(
            column(issuedCards(app.db(), {{}, QStringLiteral("银"), {}, {}, 0, kFrom, kTo}), QStringLiteral("CardID")),
            QStringList{"F2"});
        QCOMPARE(issuedCards(app.db(), {{}, {}, {}, QStringLiteral("小王"), 0, kFrom, kTo}).size(), 3);
        QCOMPARE(issuedCards(app.db(), {{}, {}, {}, QStringLiteral("小李"), 0, kFrom, kTo}).size(), 0);
    }

    void giftExchangesJoinAndFilters() {
        TestApp app;
        Seed s(app.db());
        s.card(QStringLiteral("G1"), s.member(QStringLiteral("张三")), 0);
        s.card(QStringLiteral("G2"), 9999, 0); // no member: the inner join drops it
        const QString ins = QStringLiteral("insert into JF_THSP(CardID,ThItemName,ThItemSL,jf_num,KSYJF,THRQ,OpUserID) "
                                           "values(:c,:n,:q,:j,:k,:t,'admin')");
        // KSYJF is fixed at 100; only the card, gift, quantity, points and time vary.
        auto add = [&](const QString &card, const QString &gift, double q, int jf, const QString &t) {
            app.db().exec(ins, {{QStringLiteral(":c"), card},
                                {QStringLiteral(":n"), gift},
                                {QStringLiteral(":q"), q},
                                {QStringLiteral(":j"), jf},
                                {QStringLiteral(":k"), 100},
                                {QStringLiteral(":t"), t}});
        };
        add(QStringLiteral("G1"), QStringLiteral("毛巾"), 2, 40, QStringLiteral("2026-11-05 10:00:00"));
        add(QStringLiteral("G1"), QStringLiteral("拖鞋"), 1, 30, QStringLiteral("2026-12-01 10:00:00"));
        add(QStringLiteral("G2"), QStringLiteral("毛巾"), 1, 20, QStringLiteral("2026-12-01 10:00:00"));
        add(QStringLiteral("G1"), QStringLiteral("毛巾"), 1, 20, QStringLiteral("2026-10-31 10:00:00"));
        const QDate from(2026, 11, 1);
        // Four exchanges are reduced to two: G2's is dropped by the join, and the 10-31 one falls
        // before `from`. Both remaining rows are G1's.
        const RowSet r = giftExchanges(app.db(), {{}, {}, {}, {}, from, kTo});
        QCOMPARE(r.size(), 2);
        QCOMPARE(r.value(0, QStringLiteral("CustomerName")).toString(), QStringLiteral("张三"));
        QCOMPARE(r.value(0, QStringLiteral("UserName")).toString(), QStringLiteral("系统管理员"));
        QCOMPARE(column(giftExchanges(app.db(), {{}, QStringLiteral("拖"), {}, {}, from, kTo}),
                        QStringLiteral("ThItemName")),
                 QStringList{"拖鞋"});
        // The third and fourth fields, 系统 and 张, keep both rows. Asking for G2 by card still finds
        // nothing because of the join.
        QCOMPARE(giftExchanges(app.db(), {{}, {}, QStringLiteral("系统"), QStringLiteral("张"), from, kTo}).size(), 2);
        QCOMPARE(giftExchanges(app.db(), {QStringLiteral("G2"), {}, {}, {}, from, kTo}).size(), 0);
    }

    void cardPasswordNeverSelected() {
        TestApp app;
        Seed s(app.db());
        const int m = s.member(QStringLiteral("张三"));
        s.card(QStringLiteral("P1"), m, 10);
        s.bill(QStringLiteral("P1"), QStringLiteral("开户"), 10, QStringLiteral("2026-11-30 10:00:00"));
        // A minimal exchange row with only card, time and operator is enough for the gift query to
        // list it.
        app.db().exec(
            QStringLiteral("insert into JF_THSP(CardID,THRQ,OpUserID) values('P1','2026-11-30 10:00:00','admin')"));
        const QVector<RowSet> results{cardBalance(app.db(), {}).rows, members(app.db(), {}),
                                      recharges(app.db(), {{}, {}, {}, {}, kFrom, kTo}).rows,
                                      issuedCards(app.db(), {{}, {}, {}, {}, 0, kFrom, kTo}),
                                      giftExchanges(app.db(), {{}, {}, {}, {}, kFrom, kTo})};
        // Each of the five queries returns its one row with no CardPwd column, and no value in
        // that row equals the seeded password.
        for (const RowSet &rs : results) {
            QCOMPARE(rs.size(), 1);
            QCOMPARE(rs.column(QStringLiteral("CardPwd")), -1);
            for (const QVariant &v : rs.rows[0])
                QVERIFY(v.toString() != QStringLiteral("s3cretPwd"));
        }
    }

    void stateWordsAndTexts() {
        QCOMPARE(cardStateFromWords(QStringLiteral("正在使用")), 1);
        QCOMPARE(cardStateFromWords(QStringLiteral("挂失")), 2);
        QCOMPARE(cardStateFromWords(QStringLiteral("已退卡")), 3);
        QCOMPARE(cardStateFromWords(QStringLiteral("已过期")), 4);
        // 过期 alone maps to 0, although 已过期 maps to 4.
        QCOMPARE(cardStateFromWords(QStringLiteral("过期")), 0);
        QCOMPARE(cardStateText(2), QStringLiteral("已挂失"));
        QCOMPARE(cardStateText(0), QString());
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestCardQueries)
#include "tst_cardqueries.moc"
