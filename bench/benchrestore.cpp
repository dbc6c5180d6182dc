// Restore benchmark: the check of a backup file (a copy opened with the password, the engine's
// quick check, tables, columns and schema version) and the whole restore (copy and check on a
// thread of their own, the checked copy renamed over the closed live file, fresh connection, log
// row, settings), next to a plain file copy of the same backup (the floor: what the disk alone
// costs).
//
//   tarvel_benchrestore --home DIR --backup FILE [--runs 5]
//
// Replaces the home's data with the backup's on every run: use a generated home and a backup of it.

#include "benchsupport.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/datamodule.h"
#include "app/instancelock.h"
#include "system/backup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {
const Confirm yes = [](const QString &) { return true; };

void row(const char *what, const bench::Timing &t, double mib) {
    std::printf("%-28s median %9s ms  min %9s ms  max %9s ms  %8s MiB/s  (%d runs)\n", what,
                qPrintable(bench::num(t.medianMs)), qPrintable(bench::num(t.minMs)), qPrintable(bench::num(t.maxMs)),
                qPrintable(bench::num(t.medianMs > 0 ? mib * 1000.0 / t.medianMs : 0, 1)), t.runs);
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = QCoreApplication::arguments();
    const QString homeArg = bench::option(args, QStringLiteral("home"));
    const QString backupArg = bench::option(args, QStringLiteral("backup"));
    if (homeArg.isEmpty() || backupArg.isEmpty()) {
        std::fprintf(stderr, "usage: tarvel_benchrestore --home DIR --backup FILE [--runs 5]\n");
        return 2;
    }
    const QString home = QDir(homeArg).absolutePath();
    const QString file = QFileInfo(backupArg).absoluteFilePath();
    const int runs = std::max(1, bench::option(args, QStringLiteral("runs"), QStringLiteral("5")).toInt());
    try {
        FixedClock clock(QDateTime::currentDateTime());
        bench::SilentPrompts prompts;
        AppContext ctx(home, clock, prompts);
        InstanceLock::hold(bench::databaseFile(home));
        ctx.db = bench::openHome(home);
        if (ctx.db->engine() != Database::Engine::Embedded) {
            std::fprintf(stderr, "a file is restored into the embedded database only\n");
            return 2;
        }
        ctx.operatorId = QStringLiteral("admin");
        const double mib = static_cast<double>(QFileInfo(file).size()) / (1024.0 * 1024.0);
        std::printf("backup %s: %s MiB; load %s\n", qPrintable(QDir::toNativeSeparators(file)),
                    qPrintable(bench::num(mib, 1)), qPrintable(bench::loadAverage()));

        const QString password = datamodule::databasePassword(home);
        const QStringList tables = backup::liveTables(*ctx.db);
        const bench::Timing check = bench::time(runs, [&] {
            const Outcome o = backup::checkBackupFile(file, password, tables);
            if (!o)
                throw DbError(QStringLiteral("the backup is refused: ") + o.message);
        });
        const bench::Timing restore = bench::time(runs, [&] {
            const Outcome o = backup::restore(ctx, file, yes);
            if (!o)
                throw DbError(QStringLiteral("the restore failed: ") + o.message);
        });
        QTemporaryDir scratch(QFileInfo(bench::databaseFile(home)).absolutePath() + QStringLiteral("/copy-XXXXXX"));
        const QString copy = scratch.filePath(QStringLiteral("copy.dat"));
        const bench::Timing floor = bench::time(runs, [&] {
            QFile::remove(copy);
            if (!QFile::copy(file, copy))
                throw DbError(QStringLiteral("cannot copy the backup"));
        });
        row("check", check, mib);
        row("check + restore + reopen", restore, mib);
        row("floor: file copy", floor, mib);
        std::printf("restore / floor %sx\n",
                    qPrintable(bench::num(floor.medianMs > 0 ? restore.medianMs / floor.medianMs : 0, 1)));
        return 0;
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
}
