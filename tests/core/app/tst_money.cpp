/*
 * Tests Money, an amount kept as a whole count of fen. It covers parsing typed text, showing it
 * with two decimals or plainly, exact sums and comparisons, and percentages rounded half to even
 * at the fen or at the whole yuan. It also covers divHalfEven, a whole-number division. Each _data
 * function lists rows that the matching slot reads with QFETCH.
 */
#include "app/money.h"

#include <QTest>

using R = Money::Rounding;

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    // Parsing accepts an optional minus, digits and at most two decimals, with blanks around and a
    // missing digit on either side of the point. Anything else gives no value: a third decimal, a
    // grouping comma, an exponent, full-width digits, or an amount too large for the fen count.
    void parseAndShow_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("fen");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one decimal") << "12.5" << true << qint64(1250) << "12.50";
        QTest::newRow("two decimals") << "12.50" << true << qint64(1250) << "12.50";
        QTest::newRow("negative whole") << "-3" << true << qint64(-300) << "-3.00";
        QTest::newRow("blanks around") << " 7 " << true << qint64(700) << "7.00";
        QTest::newRow("leading point") << ".5" << true << qint64(50) << "0.50";
        QTest::newRow("trailing point") << "8." << true << qint64(800) << "8.00";
        QTest::newRow("one fen below zero") << "-0.01" << true << qint64(-1) << "-0.01";
        QTest::newRow("zero") << "0" << true << qint64(0) << "0.00";
        QTest::newRow("three decimals refused") << "1.005" << false << qint64(0) << "";
        QTest::newRow("empty refused") << "" << false << qint64(0) << "";
        QTest::newRow("sign alone refused") << "-" << false << qint64(0) << "";
        QTest::newRow("letters refused") << "12a" << false << qint64(0) << "";
        QTest::newRow("exponent refused") << "1e3" << false << qint64(0) << "";
        QTest::newRow("comma refused") << "1,000" << false << qint64(0) << "";
        QTest::newRow("full-width digits refused") << "１２" << false << qint64(0) << "";
        QTest::newRow("beyond range refused") << "99999999999999999999" << false << qint64(0) << "";
    }
    // Invalid rows stop after the has_value check, so their fen and shown columns are never read.
    void parseAndShow() {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(qint64, fen);
        QFETCH(QString, shown);
        const auto m = Money::parse(typed);
        QCOMPARE(m.has_value(), valid);
        if (!valid)
            return;
        QCOMPARE(m->fen(), fen);
        QCOMPARE(m->toString(), shown);
        QCOMPARE(Money::parse(m->toString()), m); // what is shown reads back the same
    }

    // toPlainString drops trailing zeros after the point, and the point too when nothing remains.
    // So 1250 fen shows as 12.5 and 10000 fen as 100.
    void plainText_data() {
        QTest::addColumn<qint64>("fen");
        QTest::addColumn<QString>("plain");
        QTest::newRow("whole") << qint64(10000) << "100";
        QTest::newRow("tenths") << qint64(1250) << "12.5";
        QTest::newRow("fen") << qint64(-1) << "-0.01";
    }
    void plainText() {
        QFETCH(qint64, fen);
        QFETCH(QString, plain);
        QCOMPARE(Money::fromFen(fen).toPlainString(), plain);
    }

    // A hundred yuan less three times 33.33 is one fen, exactly, and equals one fen.
    void sumsAreExact() {
        // Counted in fen, 10000 − 3 × 3333 leaves exactly 1 fen, with no leftover from binary
        // fractions.
        const Money third = *Money::parse(QStringLiteral("33.33"));
        const Money rest = Money::fromYuan(100) - third - third - third;
        QCOMPARE(rest, Money::fromFen(1));
        QCOMPARE(rest.toString(), QStringLiteral("0.01"));
        // A default Money is zero and starts the running sum. Ten steps of 10 fen give 100 fen,
        // one yuan.
        Money sum;
        for (int i = 0; i < 10; ++i)
            sum += *Money::parse(QStringLiteral("0.1"));
        QCOMPARE(sum, Money::fromYuan(1));
        QVERIFY(Money::fromFen(-1) < Money());
        QVERIFY(Money::fromYuan(2) > *Money::parse(QStringLiteral("1.99")));
    }

    // Amounts whose exact half-price falls on half a fen: each rounds to the even fen, where
    // binary doubles went either way (1.005 down, 10.005 up).
    void halfFenTiesGoToEven_data() {
        // Each amount is twice a tie, so 50 percent lands exactly on half a fen. For example, 2.01
        // gives 1.005, which goes to the even 1.00, and 0.27 gives 0.135, which goes up to the
        // even 0.14. 125.60 at 90 is exactly 113.04.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("pct");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1.005") << "2.01" << 50 << "1.00";
        QTest::newRow("10.005") << "20.01" << 50 << "10.00";
        QTest::newRow("0.125") << "0.25" << 50 << "0.12";
        QTest::newRow("8.345") << "16.69" << 50 << "8.34";
        QTest::newRow("0.135 up to even") << "0.27" << 50 << "0.14";
        QTest::newRow("negative tie") << "-0.25" << 50 << "-0.12";
        QTest::newRow("above half") << "10.01" << 15 << "1.50"; // 1.5015
        QTest::newRow("discount 90") << "125.60" << 90 << "113.04";
    }
    void halfFenTiesGoToEven() {
        QFETCH(QString, amount);
        QFETCH(int, pct);
        QFETCH(QString, expected);
        QCOMPARE(Money::parse(amount)->percent(pct).toString(), expected);
    }

    // The payment window's three modes: 不抹零 (to the fen), 取整 (whole yuan toward zero),
    // 四舍五入 (nearest whole yuan, an exact half to the even yuan).
    void paymentRounding_data() {
        // Each row lists one product under the three Rounding modes. At 90 percent, 125.60 gives
        // 113.04: Fen keeps it, and both yuan modes give 113. The exact halves 112.5 and 113.5 go
        // to the even yuan, 112 and 114. For −3.70, truncation moves toward zero to −3, while
        // half-even rounds to −4.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("pct");
        QTest::addColumn<QString>("none");
        QTest::addColumn<QString>("truncated");
        QTest::addColumn<QString>("halfEven");
        QTest::newRow("125.60 at 90") << "125.60" << 90 << "113.04"
                                      << "113.00"
                                      << "113.00";
        QTest::newRow("112.5 down to even") << "112.50" << 100 << "112.50"
                                            << "112.00"
                                            << "112.00";
        QTest::newRow("113.5 up to even") << "113.50" << 100 << "113.50"
                                          << "113.00"
                                          << "114.00";
        QTest::newRow("2.5 to 2") << "2.50" << 100 << "2.50"
                                  << "2.00"
                                  << "2.00";
        QTest::newRow("3.5 to 4") << "3.50" << 100 << "3.50"
                                  << "3.00"
                                  << "4.00";
        QTest::newRow("half a yuan after discount") << "25.00" << 90 << "22.50"
                                                    << "22.00"
                                                    << "22.00";
        // The yuan modes round the exact product, not a product already rounded to the fen.
        QTest::newRow("just above a half yuan") << "1.01" << 50 << "0.50"
                                                << "0.00"
                                                << "1.00";
        QTest::newRow("negative truncates toward zero") << "-3.70" << 100 << "-3.70"
                                                        << "-3.00"
                                                        << "-4.00";
    }
    void paymentRounding() {
        QFETCH(QString, amount);
        QFETCH(int, pct);
        QFETCH(QString, none);
        QFETCH(QString, truncated);
        QFETCH(QString, halfEven);
        const Money m = *Money::parse(amount);
        QCOMPARE(m.percent(pct, R::Fen).toString(), none);
        QCOMPARE(m.percent(pct, R::TruncateYuan).toString(), truncated);
        QCOMPARE(m.percent(pct, R::HalfEvenYuan).toString(), halfEven);
    }

    // Dividing fen counts: 2500/1000 = 2.5 goes to 2, 3500/1000 = 3.5 goes to 4, 3499/1000 goes to
    // 3, and −25/10 = −2.5 goes to −2. A zero divisor throws std::domain_error.
    void wholeDivisionForPoints() {
        // Points: the payable divided by the base score, to the nearest whole, halves to even.
        QCOMPARE(Money::divHalfEven(Money::fromYuan(25).fen(), Money::fromYuan(10).fen()), qint64(2));
        QCOMPARE(Money::divHalfEven(Money::fromYuan(35).fen(), Money::fromYuan(10).fen()), qint64(4));
        QCOMPARE(Money::divHalfEven(Money::fromFen(3499).fen(), Money::fromYuan(10).fen()), qint64(3));
        QCOMPARE(Money::divHalfEven(-25, 10), qint64(-2));
        QVERIFY_THROWS_EXCEPTION(std::domain_error, Money::divHalfEven(1, 0));
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
