/*
 * Shared helpers for the benchmark programs: command-line options, the home's database, timing
 * statistics, SQL statement tracing with query plans, and process memory and load read from /proc.
 * time makes one untimed warm-up call, then collects elapsedMs samples, which timing reduces to
 * median, min, max and nearest-rank p99. StatementRecorder hooks the embedded engine's statement
 * trace for as long as it lives. printPlans passes the statements it recorded to queryPlan.
 */
#include "benchsupport.h"

#include "app/database.h"
#include "app/datamodule.h"
#include "app/dbbackend.h"
#include "schema/schema.h"

#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {

QString option(const QStringList &args, const QString &name, const QString &fallback) {
    const QString flag = QStringLiteral("--") + name;
    // Starts at 1 to skip the program name. A bare flag at the end with no value matches neither
    // form and falls through to the fallback.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == flag && i + 1 < args.size())
            return args[i + 1];
        if (args[i].startsWith(flag + QLatin1Char('=')))
            return args[i].mid(flag.size() + 1);
    }
    return fallback;
}

int countOption(const QStringList &args, const QString &name, int fallback) {
    // A non-numeric value converts to 0 and is raised to 1, so "--runs abc" gives 1.
    return std::max(1, option(args, name, QString::number(fallback)).toInt());
}

QString homeOption(const QStringList &args, const char *usage) {
    const QString home = option(args, QStringLiteral("home"));
    if (home.isEmpty()) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return {};
    }
    // A relative folder is resolved against the current working directory.
    return QDir(home).absolutePath();
}

std::unique_ptr<Database> openHome(const QString &home) {
    const auto server = datamodule::serverSettings(home);
    // Settings that name a server win; otherwise the embedded file is opened. Both use the home's
    // password.
    auto db = server ? Database::connect(*server, datamodule::databasePassword(home))
                     : Database::open(databaseFile(home), datamodule::databasePassword(home));
    schema::migrate(*db);
    return db;
}

QString databaseFile(const QString &home) {
    return QDir(home).filePath(QStringLiteral("data/ZevEdodOde.dat"));
}

double elapsedMs(const std::function<void()> &fn) {
    QElapsedTimer t;
    t.start();
    fn();
    // Dividing nanoseconds by 1e6 keeps sub-millisecond resolution in the result.
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

Timing timing(std::vector<double> ms) {
    Timing t;
    t.runs = static_cast<int>(ms.size());
    if (ms.empty())
        return t;
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    t.minMs = ms.front();
    t.maxMs = ms.back();
    t.medianMs = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    // Nearest rank: index ceil(0.99 n) - 1, capped at n - 1. For n = 5 that is index 4, the
    // slowest run.
    t.p99Ms = ms[std::min(n - 1, static_cast<size_t>(std::ceil(0.99 * static_cast<double>(n))) - 1)];
    return t;
}

Timing time(int runs, const std::function<void()> &fn) {
    fn(); // warm-up: statement caches and the pages the query touches
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(runs));
    for (int i = 0; i < runs; ++i)
        ms.push_back(elapsedMs(fn));
    return timing(std::move(ms));
}

StatementRecorder::StatementRecorder(Database &db) : m_db(db) {
    if (db.engine() != Database::Engine::Embedded)
        return; // the trace is the embedded engine's; nothing is recorded on a server
    // Registers this as the callback context, which is why copying is deleted and the destructor
    // unregisters the trace before the object goes.
    sqlite3_trace_v2(static_cast<sqlite3 *>(db.backend().nativeHandle()), SQLITE_TRACE_STMT,
                     &StatementRecorder::onTrace, this);
}

StatementRecorder::~StatementRecorder() {
    if (m_db.engine() != Database::Engine::Embedded)
        return;
    sqlite3_trace_v2(static_cast<sqlite3 *>(m_db.backend().nativeHandle()), 0, nullptr, nullptr);
}

// Records a statement only when both its prepared and its expanded text are available;
// sqlite3_free accepts a null expanded pointer.
int StatementRecorder::onTrace(unsigned kind, void *self, void *stmt, void *) {
    if (kind != SQLITE_TRACE_STMT)
        return 0;
    auto *rec = static_cast<StatementRecorder *>(self);
    auto *st = static_cast<sqlite3_stmt *>(stmt);
    const char *sql = sqlite3_sql(st);
    char *expanded = sqlite3_expanded_sql(st);
    if (sql && expanded)
        rec->m_statements.push_back({QString::fromUtf8(sql), QString::fromUtf8(expanded)});
    sqlite3_free(expanded);
    return 0;
}

QStringList queryPlan(Database &db, const QString &sql) {
    // 3.15 reports (selectid, order, from, detail); the select id shows the nesting.
    const RowSet rs = db.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    QStringList out;
    for (const auto &row : rs.rows) {
        // Indents two spaces per unit of the first column and shows the last column, so a row with
        // 1 in the first column is indented by two spaces.
        const int depth = row.value(0).toInt();
        out << QString(2 * depth, QLatin1Char(' ')) + row.value(rs.size() ? rs.columns.size() - 1 : 0).toString();
    }
    return out;
}

void printPlans(Database &db, const std::vector<StatementRecorder::Recorded> &statements, int maxSqlChars) {
    // At least 80 characters, so the 40 kept from the start still leave room for the end.
    maxSqlChars = std::max(maxSqlChars, 80);
    QSet<QString> seen;
    for (const auto &rec : statements) {
        // Deduplicated by the prepared text, so repeats with other bound values print once.
        if (seen.contains(rec.sql))
            continue;
        seen.insert(rec.sql);
        const QString trimmed = rec.expanded.trimmed();
        const QString verb = trimmed.section(QLatin1Char(' '), 0, 0).toLower();
        if (verb != QLatin1String("select") && verb != QLatin1String("update") && verb != QLatin1String("delete"))
            continue;
        QString shown = trimmed.simplified();
        // The select list is long and alike; the tables and conditions are at the end.
        if (shown.size() > maxSqlChars)
            shown = shown.left(40) + QStringLiteral(" ... ") + shown.right(maxSqlChars - 40);
        // With the default 260, a long statement shows as its first 40 characters, " ... ", then
        // its last 220.
        std::printf("    sql:  %s\n", qPrintable(shown));
        // The plan is taken for the expanded text, so it is planned with the values actually
        // bound.
        for (const QString &line : queryPlan(db, trimmed))
            std::printf("    plan: %s\n", qPrintable(line));
    }
}

namespace {
qint64 statusKiB(const char *key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix(key);
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}
} // namespace

qint64 residentKiB() {
    return statusKiB("VmRSS:");
}
qint64 peakResidentKiB() {
    return statusKiB("VmHWM:");
}

QDateTime dataNow(Database &db) {
    const QString t = db.scalar(QStringLiteral("select max(ConsumeTime) from ConsumeMaster")).toString();
    const QDateTime at = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // An empty ConsumeMaster gives a null max that does not parse, so the current time is used
    // instead.
    return at.isValid() ? at : QDateTime::currentDateTime();
}

int expiryAtStartup(Database &db, const QDateTime &now) {
    return datamodule::expireCards(db, now);
}

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    // Returns "?" when the file cannot be read.
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

QString num(double v, int decimals, int width) {
    return QStringLiteral("%1").arg(v, width, 'f', decimals);
}

} // namespace bench
