#pragma once

#include <QMetaType>
#include <QString>

#include <compare>
#include <optional>

// An exact amount of money in fen (1/100 yuan). Every amount the program stores, compares, sums
// or prints goes through this type; a rate times an amount is rounded once, by a named rule.
class Money {
public:
    // How an exact result with a fraction of a fen (or of a yuan) becomes a whole amount.
    enum class Rounding {
        Fen,          // to the nearest fen, an exact half to the even fen
        TruncateYuan, // 取整: the whole yuan, toward zero
        HalfEvenYuan, // 四舍五入: the nearest whole yuan, an exact half to the even yuan
    };

    constexpr Money() = default;
    static constexpr Money fromFen(qint64 fen) { return Money(fen); }
    static constexpr Money fromYuan(qint64 yuan) { return Money(yuan * 100); }

    // Exact parse of typed text: optional sign, digits, and at most two decimals ("12.5", "12.50",
    // "-3", " 7 "). Anything else, more than two decimals or an amount beyond ±10^13 yuan gives none.
    static std::optional<Money> parse(const QString &text);

    constexpr qint64 fen() const { return m_fen; }
    // "0.00", "-3.50": the form every grid, receipt and export shows.
    QString toString() const;
    // The shortest plain decimal form: "12.5", "100", "-0.01".
    QString toPlainString() const;

    constexpr bool isZero() const { return m_fen == 0; }
    constexpr bool isNegative() const { return m_fen < 0; }

    constexpr Money operator+(Money o) const { return Money(m_fen + o.m_fen); }
    constexpr Money operator-(Money o) const { return Money(m_fen - o.m_fen); }
    constexpr Money operator-() const { return Money(-m_fen); }
    Money &operator+=(Money o) {
        m_fen += o.m_fen;
        return *this;
    }
    Money &operator-=(Money o) {
        m_fen -= o.m_fen;
        return *this;
    }
    constexpr bool operator==(const Money &) const = default;
    constexpr auto operator<=>(const Money &) const = default;

    // The amount times a whole quantity: exact.
    constexpr Money times(qint64 quantity) const { return Money(m_fen * quantity); }
    // The amount times numerator / denominator, rounded once by the rule. The denominator must
    // not be 0 (callers guard rates and base scores that can be 0).
    Money scaled(qint64 numerator, qint64 denominator, Rounding rounding = Rounding::Fen) const;
    // The amount times a whole percent (100 is the amount itself), rounded once by the rule.
    Money percent(qint64 pct, Rounding rounding = Rounding::Fen) const { return scaled(pct, 100, rounding); }
    // The amount rounded by the rule (Fen leaves it as it is).
    Money rounded(Rounding rounding) const { return scaled(1, 1, rounding); }

    // numerator / denominator rounded to the nearest integer, an exact half to the even one.
    static qint64 divHalfEven(qint64 numerator, qint64 denominator);
    // numerator / denominator toward zero.
    static qint64 divTruncate(qint64 numerator, qint64 denominator);

private:
    explicit constexpr Money(qint64 fen) : m_fen(fen) {}
    qint64 m_fen = 0;
};

Q_DECLARE_METATYPE(Money)
