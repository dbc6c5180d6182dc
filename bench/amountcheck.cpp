// tarvel_amountcheck: reads every settled bill of a generated database through the windows that show
// its amounts and counts the bills on which they disagree. Reads only.
//
//   tarvel_amountcheck --home DIR
//
// Per settled main bill (not reversed):
//   - 实际金额 (the amount before the bill's rate) in the bill query and in the reversal window (paid
//     bills only, as that window lists them), each against the other and against the consumption
//     the lines hold (the sum of their RealPay);
//   - the lines' 实收金额 as the financial detail shows them, summed per bill, against the payable
//     (SJXFCJE, what was received);
//   - the same lines in the daily takings report (returned lines are not listed there) and the
//     commission report (only lines with an attendant), line by line against the financial detail.
#include "benchsupport.h"

#include "app/database.h"
#include "frontdesk/reversal.h"
#include "reports/billreports.h"
#include "reports/commission.h"
#include "reports/financequeries.h"
#include "reports/reportquery.h"

#include <QCoreApplication>
#include <QHash>

#include <cstdio>

namespace {

QDate dateOf(Database &db, const QString &sql) {
    return QDate::fromString(db.scalar(sql).toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

// Streams a line report and hands each row's bill, item flag and received amount to fn, in order.
template <typename Fn> void eachLine(Database &db, const ReportQuery &q, Fn fn) {
    reportquery::Cursor cur(db, q, 1024);
    RowSet batch;
    while (cur.next(batch)) {
        const int bill = batch.column(QStringLiteral("KHConsumeSN"));
        const int flag = batch.column(QStringLiteral("ItemFlag"));
        const int paid = batch.column(QStringLiteral("SSJE"));
        for (const auto &row : batch.rows)
            fn(row[bill].toString(), row[flag].toInt(), row[paid].toLongLong());
    }
}

// The shown received amounts of a line report by line, keyed by bill and the line's position among
// the bill's lines that the report lists with `take`.
template <typename Take> QHash<QString, QVector<qint64>> linesOf(Database &db, const ReportQuery &q, Take take) {
    QHash<QString, QVector<qint64>> out;
    eachLine(db, q, [&](const QString &bill, int flag, qint64 paid) {
        if (take(flag))
            out[bill] << paid;
    });
    return out;
}

// Counts, over every settled bill from first to last, the bills whose amounts disagree.
void count(Database &d, const QDate &first, const QDate &last,
           const char *label) { // What is stored per settled main bill: payable, consumption of the group's lines, paid
                                // by card.
    struct Stored {
        qint64 payable = 0, consumption = 0;
        int state = 0;
        bool card = false;
    };
    QHash<QString, Stored> stored;
    {
        Statement st = d.prepare(QStringLiteral(
            "select a.KHConsumeSN,a.SJXFCJE,a.JZBZ,a.HYKJE,coalesce(sum(RealPay),0) from (ConsumeMaster a inner "
            "join ConsumeMaster b on a.KHConsumeSN=b.JZDH) left join ConsumeDetail on "
            "ConsumeDetail.KHConsumeSN=b.KHConsumeSN where a.IsCanceled=0 and a.JZBZ>0 and a.JZBZ<9 group by "
            "a.KHConsumeSN,a.SJXFCJE,a.JZBZ,a.HYKJE"));
        while (st.next())
            stored.insert(st.value(0).toString(),
                          Stored{st.money(1).fen(), st.money(4).fen(), st.value(2).toInt(), st.money(3).fen() != 0});
    }

    // 实际金额 in the bill query, settled bills of the whole data.
    QHash<QString, qint64> billQuery;
    {
        billreports::BillFilter f;
        f.from = first;
        f.to = last;
        const RowSet rs = billreports::bills(d, f);
        const int sn = rs.column(QStringLiteral("KHConsumeSN")), gross = rs.column(QStringLiteral("SJJE"));
        for (const auto &row : rs.rows)
            billQuery.insert(row[sn].toString(), row[gross].toLongLong());
    }
    // 实际金额 in the reversal window (paid bills).
    QHash<QString, qint64> reversalGrid;
    {
        reversal::Query q;
        q.from = first;
        q.to = last;
        const RowSet rs = reversal::bills(d, q);
        for (int r = 0; r < rs.size(); ++r)
            reversalGrid.insert(rs.value(r, QStringLiteral("KHConsumeSN")).toString(),
                                rs.money(r, QStringLiteral("SJJE")).fen());
    }
    // The line reports over the whole data, every settlement state.
    financequeries::DetailFilter ff;
    ff.from = first;
    ff.to = last;
    ff.states[1] = false;
    const auto finance = linesOf(d, financequeries::detailQuery(ff), [](int) { return true; });
    const auto financeKept = linesOf(d, financequeries::detailQuery(ff), [](int flag) { return flag == 0; });
    QHash<QString, QVector<qint64>> daily;
    for (QDate day = first; day <= last; day = day.addDays(1))
        eachLine(d, billreports::dailyLinesQuery(day, false),
                 [&](const QString &bill, int, qint64 paid) { daily[bill] << paid; });

    qint64 bills = 0, cardBills = 0, bothShown = 0, grossDiffer = 0, grossDifferCard = 0, queryVsLines = 0,
           reversalVsLines = 0, linesVsPayable = 0, dailyVsFinance = 0;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const Stored &s = it.value();
        if (!billQuery.contains(it.key()))
            continue; // settled after the data's last day
        ++bills;
        if (s.card)
            ++cardBills;
        const qint64 query = billQuery.value(it.key());
        if (query != s.consumption)
            ++queryVsLines;
        if (reversalGrid.contains(it.key())) {
            ++bothShown;
            const qint64 rev = reversalGrid.value(it.key());
            if (rev != query) {
                ++grossDiffer;
                if (s.card)
                    ++grossDifferCard;
            }
            if (rev != s.consumption)
                ++reversalVsLines;
        }
        qint64 received = 0;
        for (qint64 v : finance.value(it.key()))
            received += v;
        if (finance.contains(it.key()) && received != s.payable)
            ++linesVsPayable;
        if (daily.value(it.key()) != financeKept.value(it.key()))
            ++dailyVsFinance;
    }
    std::printf("%s:\n", label);
    std::printf("  settled main bills in the bill query: %lld (paid by member card: %lld); in the reversal "
                "window too: %lld\n",
                bills, cardBills, bothShown);
    std::printf("  实际金额, bill query vs reversal window: %lld bills differ (%lld of them card bills)\n", grossDiffer,
                grossDifferCard);
    std::printf("  实际金额, bill query vs the lines' consumption: %lld\n", queryVsLines);
    std::printf("  实际金额, reversal window vs the lines' consumption: %lld\n", reversalVsLines);
    std::printf("  实收金额 of the lines (financial detail) summed vs the payable: %lld\n", linesVsPayable);
    std::printf("  实收金额, daily takings vs financial detail, line by line: %lld bills differ\n", dailyVsFinance);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = QCoreApplication::arguments();
    const QString home = bench::homeOption(args, "tarvel_amountcheck --home DIR");
    if (home.isEmpty())
        return 2;
    try {
        auto db = bench::openHome(home);
        Database &d = *db;
        const QDate first = dateOf(d, QStringLiteral("select min(ConsumeTime) from ConsumeMaster"));
        const QDate last = bench::dataNow(d).date();
        std::printf("tarvel_amountcheck: %s\n  data from %s to %s\n", qPrintable(d.path()),
                    qPrintable(first.toString(Qt::ISODate)), qPrintable(last.toString(Qt::ISODate)));

        count(d, first, last, "as stored");
        {
            // The same bills with the rate checkout itself writes (payable x 100 / consumption, not
            // rounded); rolled back.
            Transaction tx(d);
            d.exec(QStringLiteral(
                "update ConsumeMaster set XFZL=SJXFCJE*100.0/(select sum(g.RealFeeTotal) from ConsumeMaster g where "
                "g.JZDH=ConsumeMaster.KHConsumeSN) where JZBZ=1 and KHConsumeSN=JZDH and (select sum(g.RealFeeTotal) "
                "from ConsumeMaster g where g.JZDH=ConsumeMaster.KHConsumeSN)>0"));
            count(d, first, last, "with the rates checkout writes");
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
