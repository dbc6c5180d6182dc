#pragma once

#include "app/prompts.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class Database;

// Small helpers shared by the benchmark programs: options, timing, plans and memory.
namespace bench {

// The value of "--name VALUE" (or "--name=VALUE") in the arguments, else fallback.
QString option(const QStringList &args, const QString &name, const QString &fallback = {});
// A count option ("--runs 5"): at least 1.
int countOption(const QStringList &args, const QString &name, int fallback);
// The --home folder as an absolute path; empty, after printing usage to stderr, when it is missing.
QString homeOption(const QStringList &args, const char *usage);

// Folder of the generated database and its password, as the program finds them.
QString databaseFile(const QString &home);
// The home's database as the program opens it: the server its config.ini names, else the file;
// then the schema migrated as at start-up.
std::unique_ptr<Database> openHome(const QString &home);

struct Timing {
    double medianMs = 0, minMs = 0, maxMs = 0, p99Ms = 0; // p99 by nearest rank
    int runs = 0;
};
// The median, fastest, slowest and 99th percentile of timings in ms (all 0 for none).
Timing timing(std::vector<double> ms);
// One untimed warm-up call, then runs timed calls.
Timing time(int runs, const std::function<void()> &fn);
double elapsedMs(const std::function<void()> &fn);

// Records the statements that run on db while it lives, with their bound values written in
// (sqlite3_expanded_sql), so that their plans can be shown afterwards.
class StatementRecorder {
public:
    struct Recorded {
        QString sql;      // as prepared, with its parameters
        QString expanded; // with the bound values written in
    };
    explicit StatementRecorder(Database &db);
    ~StatementRecorder();
    StatementRecorder(const StatementRecorder &) = delete;
    StatementRecorder &operator=(const StatementRecorder &) = delete;
    const std::vector<Recorded> &statements() const { return m_statements; }

private:
    static int onTrace(unsigned kind, void *self, void *stmt, void *sql);
    Database &m_db;
    std::vector<Recorded> m_statements;
};

// "EXPLAIN QUERY PLAN" of sql, one line per step, nested steps indented.
QStringList queryPlan(Database &db, const QString &sql);
// Prints the plan of each distinct statement (the same statement run with other values counts
// once), under the statement with its values.
void printPlans(Database &db, const std::vector<StatementRecorder::Recorded> &statements, int maxSqlChars = 260);

// VmRSS and VmHWM of this process in KiB, from /proc/self/status (0 when unreadable).
qint64 residentKiB();
qint64 peakResidentKiB();

// "Now" of a generated database: the opening time of its newest bill, so that the start-up rules
// see the data as the centre's program would on that evening, whenever the benchmark runs.
QDateTime dataNow(Database &db);

// The card-expiry sweep the program runs at start-up. Both benchmarks call it through here only.
int expiryAtStartup(Database &db, const QDateTime &now);

// Answers nothing and shows nothing: start-up runs without a person at the screen.
class SilentPrompts : public Prompts {
public:
    void message(const QString &, Icon, const QString &) override {}
    bool question(const QString &, Icon, const QString &, Button) override { return false; }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString folder(const QString &, const QString &) override { return {}; }
    bool font(FontChoice &) override { return false; }
    QString printer(const QStringList &, const QString &) override { return {}; }
    bool openWithSystem(const QString &) override { return false; }
};

// The first three fields of /proc/loadavg: other work on the machine skews every timing.
QString loadAverage();

// "12.34" with the given decimals, right-aligned in width.
QString num(double v, int decimals = 2, int width = 0);

} // namespace bench
