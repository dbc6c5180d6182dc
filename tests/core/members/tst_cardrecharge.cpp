/*
 * Exercises the card recharge module end to end: finding a card by number or member name,
 * recharging it, refusing bad input, rolling back failed writes, and laying out the printed
 * receipt. Each test builds a fresh TestApp and seeds cards with addCards. It then calls
 * cardrecharge functions and reads the tables back through small query helpers: balance, logRows
 * and moves. The Confirm callbacks stand in for the clerk's answer and record the question asked.
 * One callback also changes the card state mid-question, which shows that the state is read again
 * after confirmation. The last tests check receiptLines text and how receipt::layout places those
 * lines on a page.
 */
#include "testsupport.h"

#include "app/database.h"
#include "members/cardrecharge.h"
#include "printing/receipt.h"

#include <QTest>

using cardrecharge::Receipt;
using cardrecharge::Request;

namespace {
// Type 金卡, member 张三 with card 6001 (balance 50.50) and, for the name search, card 5999 that is
// reported lost; member 李四 with card 6002 in the state given.
void addCards(Database &db, int otherState = 1) {
    // Each insert returns the generated key of the named column, so the cards below can refer to
    // the type and the two members. Balances and issue amounts are stored in fen: 5050 is 50.50
    // and 3000 is 30.00.
    const qint64 type = db.insert(QStringLiteral("insert into RebateInfo(TypeName,Rebate) values('金卡',90)"), {},
                                  QStringLiteral("CardType"));
    const qint64 zhang = db.insert(QStringLiteral("insert into CustomerInfo(CustomerName,Sex) values('张三','男')"), {},
                                   QStringLiteral("CustID"));
    const qint64 li = db.insert(QStringLiteral("insert into CustomerInfo(CustomerName,Sex) values('李四','女')"), {},
                                QStringLiteral("CustID"));
    // The values are bound by name rather than pasted into the SQL. Card 5999 belongs to 张三 too,
    // with a balance of 100 fen. Card 6002 takes the state passed as otherState, so one table row
    // can act as a card that is in use, lost, returned or expired.
    db.exec(QStringLiteral("insert into CardInfo(CardID,CardType,CardCustID,CardState,Balance,KJE) values"
                           "('6001',:t,:z,1,5050,3000),('5999',:t,:z,2,100,100),('6002',:t,:l,:s,900,900)"),
            {{QStringLiteral(":t"), type},
             {QStringLiteral(":z"), zhang},
             {QStringLiteral(":l"), li},
             {QStringLiteral(":s"), otherState}});
}

// The stored Balance is read back as Money so that tests can prove whether money moved, rather
// than trusting the Outcome alone.
Money balance(Database &db, const QString &card) {
    return db.query(QStringLiteral("select Balance from CardInfo where CardID=:c"), {{QStringLiteral(":c"), card}})
        .money(0, QStringLiteral("Balance"));
}

// Each OpLog row is flattened to "user|purview|result|description". Ordering by ID keeps the list
// in write order, so whole-list comparisons also check how many rows there are and in what order.
QStringList logRows(Database &db) {
    QStringList out;
    const RowSet r = db.query(QStringLiteral("select UserID,PurviewID,Result,Description from OpLog order by ID"));
    for (const auto &row : r.rows)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString());
    return out;
}

// The number of CardBill movement rows. Every refused or failed recharge must leave it at zero.
int moves(Database &db) {
    return db.scalar(QStringLiteral("select count(*) from CardBill")).toInt();
}

// Returns a Confirm that always agrees. If a list is given, each question text is appended to it,
// which lets tests prove the question was shown exactly once, or never when a check fails first.
Confirm yes(QStringList *asked = nullptr) {
    return [asked](const QString &q) {
        if (asked)
            *asked << q;
        return true;
    };
}

// Brace-initialises Request in the field order card, amount, approver. An approver that is left
// out is an empty string.
Request request(const QString &card, const QString &amount, const QString &approver = {}) {
    return {card, amount, approver};
}
} // namespace

class TestCardRecharge : public QObject {
    Q_OBJECT
private slots:
    // otherState only affects card 6002. An empty message means the lookup is expected to succeed.
    // The card column is the card expected in the result, which may be present even when the
    // lookup fails.
    void lookup_data() {
        QTest::addColumn<int>("by");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("otherState");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("card");
        QTest::newRow("by number") << int(cardrecharge::ByCardId) << "6001" << 1 << ""
                                   << "6001";
        // "600" is a prefix of 6001 yet finds nothing, so number searches match exactly.
        QTest::newRow("number is exact") << int(cardrecharge::ByCardId) << "600" << 1 << "不存在该会员卡信息!"
                                         << "";
        // 张三 owns both 6001 (in use) and 5999 (lost). The name search returns 6001, so a card in
        // use is preferred over the lost one.
        QTest::newRow("by name: the card in use") << int(cardrecharge::ByName) << "张三" << 1 << ""
                                                  << "6001";
        QTest::newRow("name is exact") << int(cardrecharge::ByName) << "张" << 1 << "不存在该会员卡信息!"
                                       << "";
        // The quote text is bound as a value and matches no card, so it cannot widen the search.
        QTest::newRow("quote is text") << int(cardrecharge::ByCardId) << "6001' or '1'='1" << 1 << "不存在该会员卡信息!"
                                       << "";
        // A lost card is still returned with its details, but ok is false and the message explains
        // why it cannot be recharged.
        QTest::newRow("lost") << int(cardrecharge::ByCardId) << "5999" << 1 << "该会员卡号已挂失,不能进行充值操作!"
                              << "5999";
        // 李四's only card is 6002, here put in state 2, so the name search finds it and reports it
        // as lost.
        QTest::newRow("lost, by name") << int(cardrecharge::ByName) << "李四" << 2
                                       << "该会员卡号已挂失,不能进行充值操作!"
                                       << "6002";
        QTest::newRow("returned") << int(cardrecharge::ByCardId) << "6002" << 3 << "该会员已退卡,不能进行充值操作!"
                                  << "6002";
        QTest::newRow("expired") << int(cardrecharge::ByCardId) << "6002" << 4 << "该会员卡号已过期,不能进行充值操作!"
                                 << "6002";
    }
    void lookup() {
        QFETCH(int, by);
        QFETCH(QString, text);
        QFETCH(int, otherState);
        QFETCH(QString, message);
        QFETCH(QString, card);
        TestApp app;
        addCards(app.db(), otherState);
        const cardrecharge::Lookup l = cardrecharge::lookup(app.db(), cardrecharge::SearchBy(by), text);
        QCOMPARE(l.outcome.ok, message.isEmpty());
        QCOMPARE(l.outcome.message, message);
        // When no card is found, the empty QString stands in, so one comparison covers both
        // outcomes.
        QCOMPARE(l.card ? l.card->cardId : QString(), card);
        // Every refused lookup sends focus back to the card entry field, named tsedtKH.
        if (!message.isEmpty())
            QCOMPARE(l.outcome.focus, QStringLiteral("tsedtKH"));
        // Only the in-use card of 张三 is checked in full; its name, type name and balance come from
        // the joined member and type rows.
        if (card == QStringLiteral("6001")) {
            QCOMPARE(l.card->customerName, QStringLiteral("张三"));
            QCOMPARE(l.card->typeName, QStringLiteral("金卡"));
            QCOMPARE(l.card->balance, Money::fromFen(5050));
        }
    }

    // The after value is in fen, starting from 5050. For example, 5050 + 10000 = 15050, 5050 + 50
    // = 5100, and 5050 − 2000 = 3050. The row -60.00 gives 5050 − 6000 = −950, so a negative
    // amount may take the balance below zero.
    void recharge_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("approver");
        QTest::addColumn<qint64>("after");
        QTest::newRow("50.50 + 100") << "100"
                                     << "王经理" << qint64(15050);
        QTest::newRow("with decimals") << "0.5"
                                       << "" << qint64(5100);
        QTest::newRow("negative lowers") << "-20"
                                         << "" << qint64(3050);
        QTest::newRow("below zero") << "-60.00"
                                    << "" << qint64(-950);
    }
    void recharge() {
        QFETCH(QString, amount);
        QFETCH(QString, approver);
        QFETCH(qint64, after);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Database &db = app.db();
        addCards(db);
        QStringList asked;
        Receipt done;
        // Passing &done asks recharge to fill a Receipt; the refusal tests leave this argument
        // out.
        const Outcome o =
            cardrecharge::recharge(*app.ctx, request(QStringLiteral("6001"), amount, approver), yes(&asked), &done);
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(o.message, QStringLiteral("充值完成!"));
        // Exactly one question is asked, and only after every input check has passed.
        QCOMPARE(asked, QStringList{QStringLiteral("确认要进行充值操作吗?")});
        QCOMPARE(balance(db, QStringLiteral("6001")), Money::fromFen(after));
        // Money::parse is dereferenced directly because every amount in recharge_data is valid.
        const Money paid = *Money::parse(amount);
        // Nothing else of the card changes: the issue amount stays.
        QCOMPARE(
            db.query(QStringLiteral("select KJE from CardInfo where CardID='6001'")).money(0, QStringLiteral("KJE")),
            Money::fromFen(3000));
        // The member's other card, 5999, keeps its 100 fen, so only the requested card is updated.
        QCOMPARE(balance(db, QStringLiteral("5999")), Money::fromFen(100));

        const RowSet b =
            db.query(QStringLiteral("select CardID,OpTime,OpType,OpUser,Amount,Description,OtherBZ from CardBill"));
        QCOMPARE(b.size(), 1);
        QCOMPARE(b.value(0, QStringLiteral("CardID")).toString(), QStringLiteral("6001"));
        // OpTime comes from the TestApp clock, not from wall time, so it can be compared exactly.
        QCOMPARE(b.value(0, QStringLiteral("OpTime")).toString(), QStringLiteral("2026-12-01 10:00:00"));
        QCOMPARE(b.value(0, QStringLiteral("OpType")).toString(), QStringLiteral("充值"));
        QCOMPARE(b.value(0, QStringLiteral("OpUser")).toString(), QStringLiteral("admin"));
        QCOMPARE(b.money(0, QStringLiteral("Amount")), paid);
        // The description embeds the amount exactly as typed: "0.5" stays "0.5" rather than
        // becoming "0.50". The log line below does the same.
        QCOMPARE(b.value(0, QStringLiteral("Description")).toString(), QStringLiteral("客户充值%1元").arg(amount));
        QCOMPARE(b.value(0, QStringLiteral("OtherBZ")).toString(), approver);
        // Purview 2003 marks recharges in the operation log, and a success writes exactly one row.
        QCOMPARE(logRows(db),
                 QStringList{QStringLiteral("admin|2003|成功|充值成功.卡号[6001],充值金额:%1").arg(amount)});

        QCOMPARE(done.cardId, QStringLiteral("6001"));
        QCOMPARE(done.customerName, QStringLiteral("张三"));
        // The receipt holds the balance read before the update (5050) as well as the new one, so
        // it can print both.
        QCOMPARE(done.before, Money::fromFen(5050));
        QCOMPARE(done.amount, paid);
        QCOMPARE(done.after, Money::fromFen(after));
        QCOMPARE(done.approver, approver);
        QCOMPARE(done.at, app.clock.now());
    }

    // The card is checked before the amount. Card rows pass the non-numeric amount "x" and still
    // get the card message. Only an unparseable amount shows the Error icon; the others show
    // Information. Focus goes to tsedtKH for card faults and to tsedtJE for amount faults.
    void refusals_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("otherState");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("errorIcon");
        QTest::newRow("no card") << "" << 1 << "x"
                                 << "请输入卡号!"
                                 << "tsedtKH" << false;
        QTest::newRow("card gone") << "7000" << 1 << "x"
                                   << "不存在该卡号!"
                                   << "tsedtKH" << false;
        QTest::newRow("lost") << "6002" << 2 << "x"
                              << "无效的卡号!"
                              << "tsedtKH" << false;
        QTest::newRow("returned") << "6002" << 3 << "x"
                                  << "无效的卡号!"
                                  << "tsedtKH" << false;
        QTest::newRow("expired") << "6002" << 4 << "x"
                                 << "无效的卡号!"
                                 << "tsedtKH" << false;
        // The middle character is the letter O, not zero, so the amount fails to parse.
        QTest::newRow("amount not a number") << "6002" << 1 << "1O0"
                                             << "充值金额输入不正确!"
                                             << "tsedtJE" << true;
        // More than two decimals cannot be held in fen, so the amount is rejected as unparseable
        // rather than rounded.
        QTest::newRow("three decimals") << "6002" << 1 << "1.001"
                                        << "充值金额输入不正确!"
                                        << "tsedtJE" << true;
        QTest::newRow("empty amount") << "6002" << 1 << ""
                                      << "充值金额输入不正确!"
                                      << "tsedtJE" << true;
        QTest::newRow("zero") << "6002" << 1 << "0"
                              << "充值金额不能为零!"
                              << "tsedtJE" << false;
        // "-0.00" parses, but to zero, so it gets the zero message and not the format message.
        QTest::newRow("zero with decimals") << "6002" << 1 << "-0.00"
                                            << "充值金额不能为零!"
                                            << "tsedtJE" << false;
    }
    // No refusal asks the question, moves card 6002's 900 fen, writes a movement, or writes a log
    // row.
    void refusals() {
        QFETCH(QString, card);
        QFETCH(int, otherState);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(bool, errorIcon);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        addCards(app.db(), otherState);
        QStringList asked;
        const Outcome o = cardrecharge::recharge(*app.ctx, request(card, amount), yes(&asked));
        QVERIFY(!o.ok);
        QCOMPARE(o.message, message);
        QCOMPARE(o.focus, focus);
        QCOMPARE(o.icon, errorIcon ? Prompts::Icon::Error : Prompts::Icon::Information);
        QVERIFY(asked.isEmpty());
        QCOMPARE(balance(app.db(), QStringLiteral("6002")), Money::fromFen(900));
        QCOMPARE(moves(app.db()), 0);
        QVERIFY(logRows(app.db()).isEmpty());
    }

    // A "no" answer gives ok false with an empty message, so there is nothing to show. The balance
    // and CardBill stay unchanged.
    void answeredNo() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        addCards(app.db());
        const Outcome o = cardrecharge::recharge(*app.ctx, request(QStringLiteral("6001"), QStringLiteral("10")),
                                                 [](const QString &) { return false; });
        QVERIFY(!o.ok);
        QVERIFY(o.message.isEmpty());
        QCOMPARE(balance(app.db(), QStringLiteral("6001")), Money::fromFen(5050));
        QCOMPARE(moves(app.db()), 0);
    }

    // The card reported lost at another desk while the question was open takes no money.
    void stateChangedBeforeWrite() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Database &db = app.db();
        addCards(db);
        // The callback marks 6001 as lost while the question is still open and then agrees.
        // recharge must read the state again after confirming, refuse with the invalid-card
        // message, and, unlike the checks before the question, log a failure row.
        const Outcome o = cardrecharge::recharge(
            *app.ctx, request(QStringLiteral("6001"), QStringLiteral("10")), [&db](const QString &) {
                db.exec(QStringLiteral("update CardInfo set CardState=2 where CardID='6001'"));
                return true;
            });
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("无效的卡号!"));
        QCOMPARE(balance(db, QStringLiteral("6001")), Money::fromFen(5050));
        QCOMPARE(moves(db), 0);
        QCOMPARE(logRows(db), QStringList{QStringLiteral("admin|2003|失败|充值失败.卡号[6001],充值金额:10")});
    }

    // Each row makes one of the two writes of a recharge fail: the balance update on CardInfo or
    // the movement insert on CardBill.
    void failedWriteRollsBack_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("operation");
        QTest::newRow("balance") << "CardInfo"
                                 << "update";
        QTest::newRow("movement") << "CardBill"
                                  << "insert";
    }
    void failedWriteRollsBack() {
        QFETCH(QString, table);
        QFETCH(QString, operation);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Database &db = app.db();
        addCards(db);
        // From this point the chosen operation on that table fails with the given error text.
        app.refuseWrites(table, operation, QStringLiteral("disk full"));
        Receipt done;
        // A marker value shows that a failed recharge leaves the receipt exactly as it was passed
        // in.
        done.cardId = QStringLiteral("untouched");
        const Outcome o =
            cardrecharge::recharge(*app.ctx, request(QStringLiteral("6001"), QStringLiteral("100")), yes(), &done);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("充值失败!"));
        QCOMPARE(o.icon, Prompts::Icon::Error);
        // Whichever write failed, the balance and the movement are both undone, so the two writes
        // share one transaction.
        QCOMPARE(balance(db, QStringLiteral("6001")), Money::fromFen(5050));
        QCOMPARE(moves(db), 0);
        QCOMPARE(logRows(db), QStringList{QStringLiteral("admin|2003|失败|充值失败.卡号[6001],充值金额:100")});
        QCOMPARE(done.cardId, QStringLiteral("untouched"));
        // The failure must not leave the transaction open for later calls on the same database.
        QVERIFY(!db.inTransaction());
    }

    // Ten lines are checked: card and name, date and time, three amounts with a blank line after
    // each, the approver, and the cardholder signature line. Amounts always show two decimals, so
    // 100 yuan prints as 100.00.
    void receiptLines() {
        Receipt r;
        r.cardId = QStringLiteral("6001");
        r.customerName = QStringLiteral("张三");
        // The time prints to the minute, and 09:05:59 shows as 09:05, so seconds are dropped
        // rather than rounded.
        r.at = QDateTime(QDate(2026, 3, 4), QTime(9, 5, 59));
        r.before = Money::fromFen(5050);
        // With no approver set, the approver line prints underscores as a space to sign in.
        r.amount = Money::fromYuan(100);
        r.after = Money::fromFen(15050);
        const QStringList expected{
            QStringLiteral("卡号:6001  姓名:张三"),
            QStringLiteral("日期:2026-03-04  时间:09:05"),
            QStringLiteral("充值前金额:        50.50元"),
            QString(),
            QStringLiteral("本次充值金额:      100.00元"),
            QString(),
            QStringLiteral("充值后金额:        150.50元"),
            QString(),
            QStringLiteral("审核人员:______"),
            QStringLiteral("持卡人签名:"),
        };
        QCOMPARE(cardrecharge::receiptLines(r), expected);
        r.approver = QStringLiteral("王经理");
        // Index 8 is the approver line; once a name is set it replaces the underscores.
        QCOMPARE(cardrecharge::receiptLines(r).at(8), QStringLiteral("审核人员:王经理"));
    }

    // The card part is padded to 15 bytes only while it is shorter than 9 bytes.
    void receiptCardPart_data() {
        // The counts treat each Chinese character as two bytes. "卡号:" is 5 bytes, so "7" gives 6
        // bytes and 9 spaces of padding, while "123" gives 8 bytes and 7 spaces. "1234" reaches 9
        // bytes and gets no padding.
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("line");
        QTest::newRow("one character") << "7"
                                       << QStringLiteral("卡号:7") + QString(9, QLatin1Char(' ')) + "  姓名:张三";
        QTest::newRow("8 bytes") << "123" << QStringLiteral("卡号:123") + QString(7, QLatin1Char(' ')) + "  姓名:张三";
        QTest::newRow("9 bytes") << "1234" << QStringLiteral("卡号:1234  姓名:张三");
        QTest::newRow("10 bytes") << "12345" << QStringLiteral("卡号:12345  姓名:张三");
        // " 7 " loses its trailing space but keeps the one after the colon. That makes 7 bytes, so
        // 8 spaces are added.
        QTest::newRow("pair trimmed") << " 7 "
                                      << QStringLiteral("卡号: 7") + QString(8, QLatin1Char(' ')) + "  姓名:张三";
    }
    void receiptCardPart() {
        QFETCH(QString, card);
        QFETCH(QString, line);
        Receipt r;
        r.cardId = card;
        r.customerName = QStringLiteral("张三");
        QCOMPARE(cardrecharge::receiptLines(r).at(0), line);
    }

    // On the page: heading (step 0), rule (1), the lines from step 2, the closing text from step 12.
    void receiptPage_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("blanks");
        QTest::newRow("9 bytes") << QStringLiteral("水韵浴场A") << 5;
        QTest::newRow("19 bytes") << QStringLiteral("水韵浴场水韵浴场ABC") << 0;
        QTest::newRow("20 bytes") << QStringLiteral("水韵浴场水韵浴场水韵") << 0;
        QTest::newRow("21 bytes") << QStringLiteral("水韵浴场水韵浴场水韵A") << 1;
    }
    void receiptPage() {
        QFETCH(QString, title);
        QFETCH(int, blanks);
        THCPrintInfo s;
        s.PrinterTitle = title;
        s.PrinterWelcome = QStringLiteral("欢迎光临");
        s.Top = 1;
        s.Left = 2;
        s.RowSpace = 5;
        Receipt r;
        r.cardId = QStringLiteral("6001");
        const QStringList lines = cardrecharge::receiptLines(r);
        // At 254 dots per inch there are 10 pixels per millimetre. Top 1 mm becomes 10 pixels,
        // Left 2 mm becomes 20 pixels, and RowSpace 5 mm becomes a 50-pixel step.
        const receipt::Page page = receipt::layout(s, lines, true, 254, 254); // 10 pixels a millimetre
        // The 13 draws are the heading, the rule, the ten receipt lines and the closing text.
        QCOMPARE(page.draws.size(), 13);
        QCOMPARE(page.draws[0].text, QString(blanks, QLatin1Char(' ')) + title);
        QCOMPARE(page.draws[1].text, receipt::kRule);
        for (int step = 2; step <= 11; ++step) {
            QCOMPARE(page.draws[step].text, lines[step - 2]);
            // Rows start at the top margin and advance one step each. Step 2, the first receipt
            // line, sits at 10 + 2×50 = 110.
            QCOMPARE(page.draws[step].y, 10 + step * 50);
            QCOMPARE(page.draws[step].x, 20);
        }
        QCOMPARE(page.draws[12].text, QStringLiteral("欢迎光临"));
        QCOMPARE(page.draws[12].y, 10 + 12 * 50);
    }
};

// A GUI-less main: these tests need no widget or GUI application object.
QTEST_GUILESS_MAIN(TestCardRecharge)
#include "tst_cardrecharge.moc"
