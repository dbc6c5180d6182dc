/*
 * Converts between typed text, fen and displayed text, and divides with explicit rounding so each
 * scaled amount is rounded once. parse builds the value digit by digit from ASCII digits only.
 * scaled multiplies in fen and hands the exact quotient to divHalfEven or divTruncate.
 */
#include "app/money.h"

#include <cstdlib>
#include <stdexcept>

namespace {
constexpr qint64 kMaxYuan = 10'000'000'000'000LL; // 10^13 yuan: far beyond any takings, far below overflow
}

std::optional<Money> Money::parse(const QString &text) {
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    qint64 yuan = 0;
    int digits = 0;
    // isDigit also accepts non-ASCII digits, hence the code point check. The bound is tested after
    // each digit, so the value never grows past about 10^14 before parse refuses.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++digits) {
        yuan = yuan * 10 + (t[i].unicode() - '0');
        if (yuan > kMaxYuan)
            return std::nullopt;
    }
    qint64 fraction = 0;
    int decimals = 0;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++decimals) {
            if (decimals == 2)
                return std::nullopt;
            fraction = fraction * 10 + (t[i].unicode() - '0');
        }
    }
    // Both "5." and ".5" pass; a bare sign or empty text does not. "12.5" gives yuan 12 and
    // fraction 5, scaled to 50, so 1250 fen.
    if (i != t.size() || digits + decimals == 0)
        return std::nullopt;
    if (decimals == 1)
        fraction *= 10;
    const qint64 fen = yuan * 100 + fraction;
    return Money(negative ? -fen : fen);
}

QString Money::toString() const {
    // Works on the magnitude so that -5 fen prints as "-0.05", with the sign in front of the whole
    // number.
    const qint64 a = m_fen < 0 ? -m_fen : m_fen;
    QString s =
        QString::number(a / 100) + QLatin1Char('.') + QString::number(a % 100).rightJustified(2, QLatin1Char('0'));
    return m_fen < 0 ? QLatin1Char('-') + s : s;
}

QString Money::toPlainString() const {
    QString s = toString();
    // "12.50" becomes "12.5", "100.00" becomes "100", and "0.05" stays as it is.
    if (s.endsWith(QLatin1String(".00")))
        return s.left(s.size() - 3);
    if (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    return s;
}

qint64 Money::divHalfEven(qint64 numerator, qint64 denominator) {
    if (denominator == 0)
        throw std::domain_error("Money: division by zero");
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    // For 7/2: q is 3 and r is 1; twice r equals 2 and q is odd, so the result is 4. 5/2 stays 2,
    // and -7/2 gives -4.
    qint64 q = numerator / denominator;
    qint64 r = numerator % denominator; // same sign as the numerator
    const qint64 twice = 2 * (r < 0 ? -r : r);
    if (twice > denominator || (twice == denominator && (q % 2 != 0)))
        q += numerator < 0 ? -1 : 1;
    return q;
}

qint64 Money::divTruncate(qint64 numerator, qint64 denominator) {
    if (denominator == 0)
        throw std::domain_error("Money: division by zero");
    return numerator / denominator;
}

Money Money::scaled(qint64 numerator, qint64 denominator, Rounding rounding) const {
    // The exact value is m_fen * numerator / denominator fen; |fen| stays below 10^15 and rates
    // below 10^4, so the product fits in 64 bits.
    const qint64 n = m_fen * numerator;
    switch (rounding) {
    case Rounding::Fen:
        return Money(divHalfEven(n, denominator));
    case Rounding::TruncateYuan:
        // Dividing by denominator*100 yields whole yuan, then multiplying by 100 goes back to fen:
        // 1999 fen truncates to 1900. Under HalfEvenYuan, 1950 goes to 2000 and 2050 also goes to
        // 2000.
        return Money(divTruncate(n, denominator * 100) * 100);
    case Rounding::HalfEvenYuan:
        return Money(divHalfEven(n, denominator * 100) * 100);
    }
    return Money(divHalfEven(n, denominator));
}
