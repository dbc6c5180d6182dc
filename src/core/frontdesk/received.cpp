#include "frontdesk/received.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace received {
namespace {

// a x b / c as a quotient rounded down and a remainder in [0, c), for c > 0. The product of a
// payable and a line's amount passes 64 bits only beyond ten million yuan each: where the compiler
// has 128-bit integers they carry it.
#if defined(__SIZEOF_INT128__)
__extension__ typedef __int128 Wide;
#else
typedef qint64 Wide;
#endif
struct Division {
    qint64 quotient = 0, remainder = 0;
};
Division mulDiv(qint64 a, qint64 b, qint64 c) {
    const Wide n = static_cast<Wide>(a) * b;
    Wide q = n / c, r = n % c;
    if (r < 0) {
        --q;
        r += c;
    }
    return {static_cast<qint64>(q), static_cast<qint64>(r)};
}

} // namespace

QVector<Money> split(Money payable, const QVector<Money> &amounts) {
    const int n = static_cast<int>(amounts.size());
    QVector<Money> out(n);
    if (n == 0)
        return out;
    QVector<qint64> weights(n);
    qint64 total = 0;
    for (int i = 0; i < n; ++i)
        total += weights[i] = amounts[i].fen();
    if (total == 0) {
        if (payable.isZero())
            return out;
        std::fill(weights.begin(), weights.end(), 1);
        total = n;
    }
    // The same shares with the signs of the amounts' sum taken out of the divisor.
    qint64 p = payable.fen();
    if (total < 0) {
        total = -total;
        p = -p;
    }
    QVector<qint64> remainders(n);
    qint64 left = payable.fen();
    for (int i = 0; i < n; ++i) {
        const Division d = mulDiv(p, weights[i], total);
        out[i] = Money::fromFen(d.quotient);
        remainders[i] = d.remainder;
        left -= d.quotient;
    }
    // 0 <= left < n: the remainders sum to left x total, each below total.
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return remainders[a] > remainders[b]; });
    for (int k = 0; k < left && k < n; ++k)
        out[order[k]] += Money::fromFen(1);
    return out;
}

QHash<QString, QVector<Line>> groupLines(Database &db, const QStringList &mainBills) {
    QHash<QString, QVector<Line>> out;
    // A few hundred bound values at a time: the embedded engine takes at most 999 in a statement.
    constexpr int kChunk = 200;
    QStringList unique;
    {
        QSet<QString> seen;
        for (const QString &b : mainBills)
            if (!seen.contains(b)) {
                seen.insert(b);
                unique << b;
            }
    }
    for (int at = 0; at < unique.size(); at += kChunk) {
        const int count = std::min(kChunk, static_cast<int>(unique.size()) - at);
        QStringList names;
        Params params;
        for (int i = 0; i < count; ++i) {
            names << QStringLiteral(":g%1").arg(i);
            params.emplace_back(names.back(), unique[at + i]);
        }
        const QString sql =
            QStringLiteral("select b.JZDH,ConsumeDetail.ID,RealPay from ConsumeMaster b inner join "
                           "ConsumeDetail on ConsumeDetail.KHConsumeSN=b.KHConsumeSN where b.JZDH in (") +
            names.join(QLatin1Char(',')) + QStringLiteral(")");
        Statement st = db.prepare(sql);
        st.bindAll(params);
        while (st.next())
            out[st.value(0).toString()].append(Line{st.value(1).toLongLong(), st.money(2)});
    }
    for (auto it = out.begin(); it != out.end(); ++it)
        std::sort(it->begin(), it->end(), [](const Line &a, const Line &b) { return a.id < b.id; });
    return out;
}

QHash<qint64, Money> shares(Money payable, const QVector<Line> &lines) {
    QVector<Money> amounts;
    amounts.reserve(lines.size());
    for (const Line &l : lines)
        amounts << l.amount;
    const QVector<Money> parts = split(payable, amounts);
    QHash<qint64, Money> out;
    out.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i)
        out.insert(lines[i].id, parts[i]);
    return out;
}

QString consumptionSql(const QString &mainBill) {
    return QStringLiteral("(select coalesce(sum(g.RealFeeTotal),0) from ConsumeMaster g where g.JZDH=%1)")
        .arg(mainBill);
}

QString rateText(double rate, int rebate, int decimals) {
    // Ten-thousandths of a percent, times the rebate: percent x 10^6, exact in 64 bits.
    const qint64 units = std::isfinite(rate) ? std::llround(rate * 10000.0) * rebate : 0;
    decimals = std::clamp(decimals, 0, 6);
    qint64 scale = 1;
    for (int i = decimals; i < 6; ++i)
        scale *= 10;
    const qint64 shown = Money::divHalfEven(units, scale); // the rate x 10^decimals
    if (decimals == 0)
        return QString::number(shown);
    qint64 unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    const qint64 whole = (shown < 0 ? -shown : shown) / unit, part = (shown < 0 ? -shown : shown) % unit;
    return (shown < 0 ? QStringLiteral("-") : QString()) + QString::number(whole) + QLatin1Char('.') +
           QString::number(part).rightJustified(decimals, QLatin1Char('0'));
}

} // namespace received
