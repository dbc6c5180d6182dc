// tarvel_benchcards: times the reset of every card password to the initial one ("所有卡号"), and a
// card password check after it, on a generated database. The file is changed: run it on a copy.
//
//   tarvel_benchcards --home DIR [--runs 5]
#include "benchsupport.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/datamodule.h"
#include "app/passwords.h"
#include "members/cardpasswords.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Works on a copy, so sorting leaves the caller's samples alone; needs at least one sample. An
// even count averages the two middle values, e.g. {4,1,3,2} sorts to 1,2,3,4 and gives (2+3)/2 =
// 2.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Prints the median with the fastest and slowest run; min_element and max_element, like median,
// need a non-empty vector.
void report(const char *what, const std::vector<double> &ms) {
    std::printf("  %-52s median %8s  min %8s  max %8s ms\n", what, qPrintable(bench::num(median(ms))),
                qPrintable(bench::num(*std::min_element(ms.begin(), ms.end()))),
                qPrintable(bench::num(*std::max_element(ms.begin(), ms.end()))));
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = QCoreApplication::arguments();
    const QString home =
        bench::homeOption(args, "tarvel_benchcards --home DIR [--runs 5]   (changes the file: use a copy)");
    if (home.isEmpty())
        return 2;
    const int runs = bench::countOption(args, QStringLiteral("runs"), 5);
    const QString file = bench::databaseFile(home);
    // Checks for the file first, so a wrong home ends with this message and exit code 2 before any
    // open or migration is tried.
    if (!QFileInfo::exists(file)) {
        std::fprintf(stderr, "no database at %s\n", qPrintable(file));
        return 2;
    }
    try {
        SystemClock clock;
        bench::SilentPrompts prompts;
        AppContext ctx(home, clock, prompts);
        ctx.db = Database::open(file, datamodule::databasePassword(home));
        schema::migrate(*ctx.db); // as the program does when it opens an older file
        Database &db = ctx.database();
        // Counted after migration; with no cards the reset would have nothing to do, so the bench
        // stops with exit code 2.
        const qint64 cards = db.scalar(QStringLiteral("select count(*) from CardInfo")).toLongLong();
        std::printf("tarvel_benchcards: %s (%.1f MiB), %lld cards, load %s\n\n", qPrintable(file),
                    static_cast<double>(QFileInfo(file).size()) / 1048576.0, cards, qPrintable(bench::loadAverage()));
        if (cards == 0) {
            std::fprintf(stderr, "no cards in the file\n");
            return 2;
        }
        // Answers yes to the reset's confirmation so it runs without a prompt.
        const Confirm yes = [](const QString &) { return true; };
        // Every card with a password of its own, as after a year of use: one hash for all (untimed).
        const QString ownHash = passwords::hash(QStringLiteral("123456"));
        std::vector<double> resetEvery, resetAgain, verifyReset, verifyOwn;
        QString card;
        for (int i = 0; i < runs; ++i) {
            // Repeated at the top of each run, outside the timings, so each run's first reset
            // starts from cards that are not on the initial password.
            db.exec(QStringLiteral("update CardInfo set CardPwd=:p"), {{QStringLiteral(":p"), ownHash}});
            // The card with the lowest CardID, checked before and after the reset.
            card = db.scalar(QStringLiteral("select CardID from CardInfo order by CardID")).toString();
            // Timed before the reset, while the card still holds its own hash, so this row
            // measures the hashed check.
            verifyOwn.push_back(
                bench::elapsedMs([&] { (void)cardpasswords::verifyCardPassword(db, card, QStringLiteral("123456")); }));
            resetEvery.push_back(bench::elapsedMs([&] { (void)cardpasswords::resetAllCards(ctx, yes); }));
            // The second reset times the case where every card already carries the initial marker.
            resetAgain.push_back(bench::elapsedMs([&] { (void)cardpasswords::resetAllCards(ctx, yes); }));
            verifyReset.push_back(bench::elapsedMs([&] {
                // A failed check throws out of the timed lambda and ends the bench with exit code
                // 1, so a wrong result is never reported as a timing.
                if (!cardpasswords::verifyCardPassword(db, card, cardpasswords::initialPassword(db)))
                    throw DbError(QStringLiteral("the reset card does not take the initial password"));
            }));
        }
        // Counts rows whose CardPwd equals the initial marker, i.e. the cards the last reset left
        // on the initial password.
        const qint64 marked = db.scalar(QStringLiteral("select count(*) from CardInfo where CardPwd=:m"),
                                        {{QStringLiteral(":m"), cardpasswords::initialMarker()}})
                                  .toLongLong();
        std::printf("%d runs (after the reset %lld of %lld cards carry the initial password)\n", runs, marked, cards);
        report("reset all cards (every card had its own password)", resetEvery);
        report("reset all cards again (every card already reset)", resetAgain);
        report("verifyCardPassword, a card on the initial password", verifyReset);
        report("verifyCardPassword, a card's own password (hash)", verifyOwn);
        datamodule::close(ctx);
    } catch (const DbError &e) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
