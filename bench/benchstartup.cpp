// tarvel_benchstartup: times the program's start-up on a generated database, up to where the login
// would show (no windows), the memory it then holds, and the backup written at exit.
//
//   tarvel_benchstartup --home DIR [--runs 5] [--backups 3]
#include "benchsupport.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/datamodule.h"
#include "app/login.h"
#include "app/settings.h"
#include "printing/printsettings.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <map>
#include <vector>

namespace {

// One start-up, step by step, as datamodule::open runs it, then the login list.
struct Steps {
    // Step names with their times in ms, in the order they ran; startUpInSteps appends a "total"
    // entry last.
    std::vector<std::pair<QString, double>> ms;
    // Cards the expiry sweep expired during this start-up.
    int expired = 0;
};

// Runs the start-up calls one at a time on ctx, each timed through elapsedMs, filling ctx.db,
// settings and print as it goes. Later steps use the ctx.db the first one sets, so the order must
// stay. The total is the sum of the step times, not a separate clock.
Steps startUpInSteps(AppContext &ctx) {
    Steps s;
    auto step = [&](const char *name, const std::function<void()> &fn) {
        s.ms.emplace_back(QString::fromLatin1(name), bench::elapsedMs(fn));
    };
    const QString path = ctx.databasePath();
    step("Database::open (key, WAL)", [&] { ctx.db = Database::open(path, datamodule::databasePassword(ctx.appDir)); });
    step("schema::migrate (up to date)", [&] { schema::migrate(*ctx.db); });
    step("settings::LoadSysSettings", [&] { ctx.settings = settings::LoadSysSettings(*ctx.db, ctx.appDir); });
    step("printing::LoadPrintSettings", [&] { ctx.print = printing::LoadPrintSettings(ctx.appDir); });
    step("card expiry sweep", [&] { s.expired = bench::expiryAtStartup(*ctx.db, ctx.clock->now()); });
    step("datamodule::ensureNoCardMember", [&] { datamodule::ensureNoCardMember(*ctx.db); });
    step("datamodule::openSms (no gateway)", [&] { datamodule::openSms(ctx); });
    step("login::accountList", [&] { (void)login::accountList(*ctx.db); });
    double total = 0;
    for (const auto &p : s.ms)
        total += p.second;
    s.ms.emplace_back(QStringLiteral("total"), total);
    return s;
}

// Takes v by value, so sorting leaves the caller's vector as it was. An even count averages the
// two middle values: {4, 1, 3, 2} sorts to {1, 2, 3, 4} and gives 2.5. An empty vector gives 0.
double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // progress shows as it happens, also into a file
    const QStringList args = QCoreApplication::arguments();
    const QString home = bench::homeOption(args, "tarvel_benchstartup --home DIR [--runs 5] [--backups 3]");
    if (home.isEmpty())
        return 2;
    // At least two runs, so the whole start-up section always has a median of the runs after the
    // first.
    const int runs = std::max(2, bench::countOption(args, QStringLiteral("runs"), 5));
    const int backups = bench::countOption(args, QStringLiteral("backups"), 3);
    const QString file = bench::databaseFile(home);
    if (!QFileInfo::exists(file)) {
        std::fprintf(stderr, "no database at %s\n", qPrintable(file));
        return 2;
    }
    const qint64 rssBefore = bench::residentKiB();
    const QString loadAtStart = bench::loadAverage();

    try {
        // The data's own evening is "now", so the expiry sweep sees what the centre's program would.
        QDateTime now;
        {
            // A throwaway connection only to read the data's "now"; the braces close it before any
            // timed start-up.
            auto db = Database::open(file, datamodule::databasePassword(home));
            now = bench::dataNow(*db);
        }
        // Every stepped run, every whole run and the backup see this same fixed time.
        FixedClock clock(now);
        bench::SilentPrompts prompts;
        std::printf("tarvel_benchstartup: %s (%.1f MiB), clock %s\n\n", qPrintable(file),
                    static_cast<double>(QFileInfo(file).size()) / 1048576.0,
                    qPrintable(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));

        // 1. Start-up step by step; the very first one after generating expires the cards due.
        std::map<QString, std::vector<double>> byStep;
        // byStep is a map and lists names alphabetically; order keeps the first run's step
        // sequence for printing.
        std::vector<QString> order;
        int expiredFirst = -1;
        qint64 rssAfterStartup = 0;
        for (int i = 0; i < runs; ++i) {
            AppContext ctx(home, clock, prompts);
            const Steps s = startUpInSteps(ctx);
            // Memory is read on the first run while its context is still open, before close.
            if (i == 0) {
                expiredFirst = s.expired;
                rssAfterStartup = bench::residentKiB();
                for (const auto &p : s.ms)
                    order.push_back(p.first);
            }
            for (const auto &p : s.ms)
                byStep[p.first].push_back(p.second);
            // Closed before the next run, so each start-up opens from a closed database.
            datamodule::close(ctx);
        }
        std::printf("start-up steps (ms)                  first   median   (%d runs; the sweep expired %d cards "
                    "on the first)\n",
                    runs, expiredFirst);
        for (const QString &name : order) {
            // Every name in order came from the first run, and each run records the same steps, so
            // v is non-empty and v.front() is the first run's time.
            const auto &v = byStep[name];
            std::printf("  %-34s %8s %8s\n", qPrintable(name), qPrintable(bench::num(v.front())),
                        qPrintable(bench::num(median(v))));
        }
        // 2. The real start-up, whole: datamodule::open and the login list, then close.
        std::vector<double> whole;
        qint64 rssAfterFirst = 0;
        for (int i = 0; i < runs; ++i) {
            AppContext ctx(home, clock, prompts);
            whole.push_back(bench::elapsedMs([&] {
                datamodule::open(ctx);
                (void)login::accountList(ctx.database());
            }));
            if (i == 0)
                rssAfterFirst = bench::residentKiB();
            datamodule::close(ctx);
        }
        // The first start-up is reported apart; the median covers runs 2 to n, never empty because
        // runs is at least 2.
        std::printf("\ndatamodule::open + login list, %d start-ups (ms): first %s, median of the others %s\n", runs,
                    qPrintable(bench::num(whole.front())),
                    qPrintable(bench::num(median(std::vector<double>(whole.begin() + 1, whole.end())))));

        // The stepped runs came first, so rssAfterStartup was read before rssAfterFirst even
        // though it prints after it.
        std::printf("\nresident memory: %lld KiB before opening, %lld KiB after the first start-up, %lld KiB after "
                    "the stepped ones; peak %lld KiB\n",
                    static_cast<long long>(rssBefore), static_cast<long long>(rssAfterFirst),
                    static_cast<long long>(rssAfterStartup), static_cast<long long>(bench::peakResidentKiB()));

        // 3. The exit backup into a temporary folder.
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tarvel-backup-XXXXXX"));
        // An invalid QTemporaryDir means the folder could not be created; the error goes through
        // the same DbError handler as database errors.
        if (!dir.isValid())
            throw DbError(QStringLiteral("no temporary folder for the backup"));
        AppContext ctx(home, clock, prompts);
        datamodule::open(ctx);
        // The target lies inside the temporary folder, which QTemporaryDir removes with its
        // contents when dir leaves scope at the end of the try block.
        const QString target = datamodule::backupTarget(dir.path());
        std::printf("\nexit backup Database::backupTo -> %s\n", qPrintable(target));
        for (int i = 0; i < backups; ++i) {
            int calls = 0, pages = 0;
            const double ms = bench::elapsedMs([&] {
                // The callback counts its calls and keeps the last total as the page count; the
                // done count is unused.
                ctx.db->backupTo(target, [&](int done, int total) {
                    ++calls;
                    pages = total;
                    Q_UNUSED(done);
                });
            });
            // The size is read after the backup. The rate divides MiB by seconds: 40 MiB in 400 ms
            // gives 100 MiB/s.
            const double mib = static_cast<double>(QFileInfo(target).size()) / 1048576.0;
            std::printf("  run %d: %s ms, %d pages, %.1f MiB, %.0f MiB/s, %d progress calls\n", i + 1,
                        qPrintable(bench::num(ms)), pages, mib, mib / (ms / 1000.0), calls);
            std::fflush(stdout);
        }
        // Close is timed on its own, after the backups, on the same context they used.
        const double closeMs = bench::elapsedMs([&] { datamodule::close(ctx); });
        std::printf("  datamodule::close afterwards: %s ms\n", qPrintable(bench::num(closeMs)));
        std::printf("peak resident memory over the whole run: %lld KiB\n",
                    static_cast<long long>(bench::peakResidentKiB()));
        std::printf("load average at the start %s, at the end %s (%d cores)\n", qPrintable(loadAtStart),
                    qPrintable(bench::loadAverage()), QThread::idealThreadCount());
    } catch (const DbError &e) {
        // The failing statement is cut to 300 characters, so a long SQL text does not flood
        // stderr.
        std::fprintf(stderr, "tarvel_benchstartup: %s\n  %s\n", qPrintable(e.text()),
                     qPrintable(e.statement().left(300)));
        return 1;
    }
    return 0;
}
