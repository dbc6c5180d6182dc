// tarvel_benchqueries: times the member and card queries, the start-up card-expiry sweep and the
// handover sums on a generated database, and shows how the engine runs each statement.
//
//   tarvel_benchqueries --home DIR [--runs 7]
#include "benchsupport.h"

#include "app/database.h"
#include "app/datamodule.h"
#include "reports/cardqueries.h"
#include "system/handover.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// One benchmark case: the label printed in the results table and a callable that runs the query
// once. The callable runs once under the statement recorder and again on every timed run, so it
// must do the same work each time.
struct Case {
    QString name;
    std::function<int()> run; // returns the number of rows
};

// Results of one case: the row count from the recorded run, the timing of the timed runs, and the
// statements that the recorded run sent, kept for the plan printout at the end.
struct Measured {
    QString name;
    int rows = 0;
    bench::Timing timing;
    std::vector<bench::StatementRecorder::Recorded> statements;
};

// Runs the case once inside a block that holds a StatementRecorder, keeping that run's row count
// and statements. The block closes before bench::time starts, so the recorder no longer exists
// during the timed runs.
Measured measure(Database &db, const Case &c, int runs) {
    Measured m;
    m.name = c.name;
    {
        bench::StatementRecorder rec(db);
        m.rows = c.run();
        m.statements = rec.statements();
    }
    // The timed runs throw away their row counts; the reported rows always come from the recorded
    // run above.
    m.timing = bench::time(runs, [&] { c.run(); });
    return m;
}

// Reads the first value of the statement's first row as text. It is used to pick search values out
// of the data itself.
QString text(Database &db, const QString &sql) {
    return db.scalar(sql).toString();
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // Line buffering flushes at each newline, so a run whose output is redirected to a file still
    // shows each result row as soon as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // progress shows as it happens, also into a file
    const QStringList args = QCoreApplication::arguments();
    // The usage line goes to homeOption. An empty result makes main return 2 before any database
    // is opened.
    const QString home = bench::homeOption(args, "tarvel_benchqueries --home DIR [--runs 7]");
    if (home.isEmpty())
        return 2;
    // --runs sets how many timed runs each case gets, 7 when it is not given.
    const int runs = bench::countOption(args, QStringLiteral("runs"), 7);
    try {
        // The folder's config.ini may name a PostgreSQL server; otherwise its embedded file.
        const auto server = datamodule::serverSettings(home);
        // Both paths take the password from the home folder. A server setting wins over the
        // embedded file.
        auto db = server ? Database::connect(*server, datamodule::databasePassword(home))
                         : Database::open(bench::databaseFile(home), datamodule::databasePassword(home));
        // This flag decides whether the date() handover cases are added and whether the query
        // plans are printed at the end.
        const bool embedded = db->engine() == Database::Engine::Embedded;
        // Taken before any query so it can be printed beside the load at the end, which shows
        // whether the machine was busy during the runs.
        const QString loadAtStart = bench::loadAverage();
        // "Now" is the time the data runs up to, so today, the 30-day windows and the 540-day-old
        // day all fall inside the generated data.
        const QDateTime now = bench::dataNow(*db);
        const QDate today = now.date();
        std::printf("tarvel_benchqueries: %s\n  data up to %s; %lld bills, %lld cards; median of %d runs after one "
                    "warm-up, milliseconds\n\n",
                    qPrintable(db->path()), qPrintable(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                    db->scalar(QStringLiteral("select count(*) from ConsumeMaster")).toLongLong(),
                    db->scalar(QStringLiteral("select count(*) from CardInfo")).toLongLong(), runs);

        // Values to search for, taken from the data itself.
        const QString midCard = text(*db, QStringLiteral("select CardID from CardInfo order by CardID limit 1 offset "
                                                         "(select count(*)/2 from CardInfo)"));
        // The most common first character of names with CustLX=0, so the name search matches many
        // rows.
        const QString surname = text(*db, QStringLiteral("select substr(CustomerName,1,1) from CustomerInfo where "
                                                         "CustLX=0 group by 1 order by count(*) desc limit 1"));
        // The most common two-character start among three-character names, a narrower name search
        // than the one above.
        const QString name2 =
            text(*db, QStringLiteral("select substr(CustomerName,1,2) from CustomerInfo where CustLX=0 "
                                     "and length(CustomerName)=3 group by 1 order by count(*) desc limit 1"));
        // The first 6 characters of one ID number. Below, the first 10 characters of the same kind
        // of row give a narrower ID search.
        const QString idRegion = text(*db, QStringLiteral("select substr(CustomerID,1,6) from CustomerInfo where "
                                                          "CustLX=0 limit 1"));
        const QString idBorn =
            text(*db, QStringLiteral("select substr(CustomerID,1,10) from CustomerInfo where CustLX=0 "
                                     "limit 1"));
        // The card with the longest recharge history.
        const QString busyCard = text(*db, QStringLiteral("select CardID from CardBill where OpType='充值' group by "
                                                          "CardID order by count(*) desc limit 1"));
        // The earliest CardBill time, cut to its first 10 characters and read as yyyy-MM-dd.
        // Together with today it spans the whole recharge history of busyCard.
        const QDate firstDay = QDate::fromString(text(*db, QStringLiteral("select min(OpTime) from CardBill")).left(10),
                                                 QStringLiteral("yyyy-MM-dd"));
        const QDate monthAgo = today.addDays(-30);
        // The handover: a cashier of the shift still open, and a day in the middle of the data.
        const QString cashier = text(*db, QStringLiteral("select JZR_ID from ConsumeMaster where JJBBZ=0 and JZBZ>0 "
                                                         "order by JZSJ desc limit 1"));
        // A day 540 days before the end of the data. midCashier is whoever settled any bill on it,
        // and stays empty when no bill falls on that day.
        const QDate midDay = today.addDays(-540);
        const QString midCashier =
            db->scalar(QStringLiteral("select JZR_ID from ConsumeMaster where JZSJ >= :d and JZSJ < :n limit 1"),
                       {{QStringLiteral(":d"), cardqueries::dayStart(midDay)},
                        {QStringLiteral(":n"), cardqueries::dayAfter(midDay)}})
                .toString();

        // Prefixes of falling selectivity: the card numbers are issued in order, so each added
        // digit keeps about a tenth.
        QStringList cardPrefixes;
        // Lengths 3 to 7 and then the full number. For a card "1234567890" this gives "123",
        // "1234" … "1234567" and "1234567890". Index 1 is the 4-character prefix, index 2 the
        // 5-character one and index 3 the 6-character one.
        for (int len : {3, 4, 5, 6, 7})
            cardPrefixes << midCard.left(len);
        cardPrefixes << midCard;

        // Cases run and print in the order they are pushed here.
        std::vector<Case> cases;
        // Builds a case body: the field and value are copied in, db is held by reference, and the
        // filter is rebuilt on every run. The case's row count is the number of balance rows.
        auto balance = [&](int field, const QString &value) {
            return [&db, field, value] {
                cardqueries::BalanceFilter f;
                f.field = field;
                f.value = value;
                return cardqueries::cardBalance(*db, f).rows.size();
            };
        };
        for (const QString &p : cardPrefixes)
            cases.push_back({QStringLiteral("card balance, card no. '%1'").arg(p), balance(cardqueries::ByCardId, p)});
        cases.push_back(
            {QStringLiteral("card balance, name '%1'").arg(surname), balance(cardqueries::ByName, surname)});
        cases.push_back({QStringLiteral("card balance, name '%1'").arg(name2), balance(cardqueries::ByName, name2)});
        cases.push_back(
            {QStringLiteral("card balance, ID no. '%1'").arg(idRegion), balance(cardqueries::ByIdNumber, idRegion)});
        cases.push_back(
            {QStringLiteral("card balance, ID no. '%1'").arg(idBorn), balance(cardqueries::ByIdNumber, idBorn)});
        cases.push_back({QStringLiteral("card balance, state 正在使用"),
                         balance(cardqueries::ByState, QStringLiteral("正在使用"))});
        // The 5-character prefix is copied into the lambda, while db is captured by reference.
        cases.push_back({QStringLiteral("members, card no. '%1'").arg(cardPrefixes[2]), [&, p = cardPrefixes[2]] {
                             cardqueries::MemberFilter f;
                             f.cardId = p;
                             return cardqueries::members(*db, f).size();
                         }});
        cases.push_back({QStringLiteral("members, name '%1'").arg(name2), [&] {
                             cardqueries::MemberFilter f;
                             f.name = name2;
                             return cardqueries::members(*db, f).size();
                         }});
        // Running from firstDay to today covers every recharge of the card with the most
        // recharges.
        cases.push_back({QStringLiteral("recharges of card %1, all years").arg(busyCard), [&] {
                             cardqueries::RechargeFilter f;
                             f.cardId = busyCard;
                             f.from = firstDay;
                             f.to = today;
                             return cardqueries::recharges(*db, f).rows.size();
                         }});
        // The same recharge query with no card given and a 30-day window.
        cases.push_back({QStringLiteral("recharges, all cards, last 30 days"), [&] {
                             cardqueries::RechargeFilter f;
                             f.from = monthAgo;
                             f.to = today;
                             return cardqueries::recharges(*db, f).rows.size();
                         }});
        cases.push_back({QStringLiteral("issued cards, last 30 days"), [&] {
                             cardqueries::IssueFilter f;
                             f.from = monthAgo;
                             f.to = today;
                             return cardqueries::issuedCards(*db, f).size();
                         }});
        cases.push_back({QStringLiteral("gift exchanges, last 30 days"), [&] {
                             cardqueries::ExchangeFilter f;
                             f.from = monthAgo;
                             f.to = today;
                             return cardqueries::giftExchanges(*db, f).size();
                         }});
        // The same card prefix through the shared prefix filter, on the card table alone: what the
        // column's index gives when the statement lets the engine use it.
        for (const QString &p : {cardPrefixes[1], cardPrefixes[3]}) {
            // A hand-written LIKE … escape on CardInfo alone, timed beside the prefixFilter
            // statement below with the same prefix, so the two rows of the table can be compared
            // directly.
            cases.push_back({QStringLiteral("reference: CardInfo like '%1%' escape").arg(p), [&db, p] {
                                 return db
                                     ->query(
                                         QStringLiteral("select CardID from CardInfo where CardID like :p escape '\\'"),
                                         {{QStringLiteral(":p"), likePrefix(p)}})
                                     .size();
                             }});
            cases.push_back(
                {QStringLiteral("reference: CardInfo prefixFilter('%1')").arg(p), [&db, p] {
                     // prefixFilter returns an SQL fragment and the parameters to bind, here under
                     // :kh. The fragment is appended to a plain select on CardInfo.
                     const SqlFilter f = prefixFilter(QStringLiteral("CardID"), QStringLiteral(":kh"), p);
                     return db->query(QStringLiteral("select CardID from CardInfo where ") + f.sql, f.params).size();
                 }});
        }
        // Start-up card expiry, each run on the same cards: the sweep's own transaction nests in
        // one that is rolled back afterwards.
        cases.push_back({QStringLiteral("start-up card expiry sweep"), [&] {
                             // The sweep runs inside an outer transaction that is rolled back, so
                             // its changes are undone and every run finds the same cards to
                             // expire. n is the count the sweep returns.
                             Transaction outer(*db);
                             const int n = bench::expiryAtStartup(*db, now);
                             outer.rollback();
                             return n;
                         }});
        // The handover sheet as the program reads it: every bill of the cashier not handed over,
        // of any day, through the index of the bills not handed over.
        const QDateTime endOfData(today, QTime(23, 59, 59));
        // totals(...).bills is cast because Case::run returns int.
        cases.push_back(
            {QStringLiteral("handover sheet %1, bills not handed over").arg(cashier),
             [&db, cashier, endOfData] { return static_cast<int>(handover::totals(*db, cashier, endOfData).bills); }});
        // The handover's sums: a range on the settling time against a function of it.
        const QString sums = QStringLiteral(
            "select JZBZ,sum(RealCash) as xjje,sum(ZLJE) as zlje,sum(XYKJE) as xykje,sum(ZPJE) as zpje,sum(DJQJE) as "
            "djqje,sum(HYKJE) as hykje,sum(SJXFCJE) as sjxfje from ConsumeMaster where JZR_ID=:op and JJBBZ=0 and ");
        // Builds the sums query for one cashier and one day. With range set it compares JZSJ with
        // the text "D 00:00:00" and "D+1 00:00:00", which is a half-open range on the column
        // itself. Without it, it compares date(JZSJ) with "D".
        auto handover = [&](const QString &op, const QDate &day, bool range) {
            return [&db, sums, op, day, range] {
                const QString d = day.toString(QStringLiteral("yyyy-MM-dd"));
                if (range)
                    return db
                        ->query(sums + QStringLiteral("JZSJ >= :day and JZSJ < :next group by JZBZ"),
                                {{QStringLiteral(":op"), op},
                                 {QStringLiteral(":day"), d + QStringLiteral(" 00:00:00")},
                                 {QStringLiteral(":next"),
                                  day.addDays(1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")}})
                        .size();
                // The date() form wraps the column in a function, and it is only added when the
                // engine is the embedded one.
                return db
                    ->query(sums + QStringLiteral("date(JZSJ)=:day group by JZBZ"),
                            {{QStringLiteral(":op"), op}, {QStringLiteral(":day"), d}})
                    .size();
            };
        };
        // Today's shift with the open cashier is run in range form, followed below by its date()
        // form when the engine is embedded.
        cases.push_back({QStringLiteral("handover sums %1 %2, JZSJ range").arg(cashier, today.toString(Qt::ISODate)),
                         handover(cashier, today, true)});
        if (embedded) // date() is the embedded engine's own function
            cases.push_back(
                {QStringLiteral("handover sums %1 %2, date(JZSJ)=").arg(cashier, today.toString(Qt::ISODate)),
                 handover(cashier, today, false)});
        // The day 540 days back, with its own cashier, is run in both forms as well.
        cases.push_back(
            {QStringLiteral("handover sums %1 %2, JZSJ range").arg(midCashier, midDay.toString(Qt::ISODate)),
             handover(midCashier, midDay, true)});
        if (embedded)
            cases.push_back(
                {QStringLiteral("handover sums %1 %2, date(JZSJ)=").arg(midCashier, midDay.toString(Qt::ISODate)),
                 handover(midCashier, midDay, false)});

        // Results are kept after the table is printed, because the plan printout walks them again.
        std::vector<Measured> results;
        // The header's column widths match the row format used inside the loop.
        std::printf("%-58s %7s %10s %10s %10s\n", "query", "rows", "median", "min", "max");
        for (const Case &c : cases) {
            results.push_back(measure(*db, c, runs));
            const Measured &m = results.back();
            std::printf("%-58s %7d %10s %10s %10s\n", qPrintable(m.name), m.rows,
                        qPrintable(bench::num(m.timing.medianMs)), qPrintable(bench::num(m.timing.minMs)),
                        qPrintable(bench::num(m.timing.maxMs)));
            // Each row is flushed, so the rows already measured stay visible if a later case
            // throws.
            std::fflush(stdout);
        }

        std::printf("\nload average at the start %s, at the end %s (%d cores)\n", qPrintable(loadAtStart),
                    qPrintable(bench::loadAverage()), QThread::idealThreadCount());
        if (!embedded)
            return 0; // the plans below are read through the embedded engine's statement trace
        // Plans are printed in the same order as the table, one block per case, from the
        // statements recorded in measure.
        std::printf("\nquery plans (EXPLAIN QUERY PLAN of each statement as run, values written in):\n");
        for (const Measured &m : results) {
            std::printf("\n  %s\n", qPrintable(m.name));
            bench::printPlans(*db, m.statements);
        }
    } catch (const DbError &e) {
        // Reports the engine's error text and at most the first 300 characters of the failing
        // statement, then returns 1.
        std::fprintf(stderr, "tarvel_benchqueries: %s\n  %s\n", qPrintable(e.text()),
                     qPrintable(e.statement().left(300)));
        return 1;
    }
    return 0;
}
