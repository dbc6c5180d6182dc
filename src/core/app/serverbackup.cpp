/*
 * Backs up and restores a server database by running pg_dump and pg_restore, and reports their
 * progress. tool locates a program, and requireTool turns a missing one into a DbError. The
 * server's settings become PG* environment variables and command-line arguments. run starts the
 * tool, counts its verbose stderr lines as table steps, and throws on failure. dump writes into a
 * temporary file beside the target and moves it over the target only after pg_dump succeeds.
 */
#include "app/serverbackup.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace serverbackup {
namespace {

// Starts from the system environment, so a PG* variable already set there stays in force whenever
// the matching server field is blank.
QProcessEnvironment environmentFor(const Database::Server &s, const QString &password) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    auto set = [&env](const char *key, const QString &value) {
        if (!value.trimmed().isEmpty())
            env.insert(QString::fromLatin1(key), value.trimmed());
    };
    set("PGHOST", s.host);
    set("PGPORT", s.port);
    set("PGDATABASE", s.name);
    set("PGUSER", s.user);
    set("PGSSLMODE", s.sslMode);
    set("PGSERVICE", s.service);
    set("PGPASSWORD", password);
    return env;
}

// --verbose makes the tools print the per-table lines that run counts as progress.
QStringList commonArguments(const Database::Server &s) {
    QStringList args{QStringLiteral("--verbose")};
    if (!s.connection.trimmed().isEmpty())
        args << QStringLiteral("--dbname=") + s.connection.trimmed();
    if (!s.schema.trimmed().isEmpty())
        args << QStringLiteral("--schema=") + s.schema.trimmed();
    return args;
}

// Runs a tool to its end; each verbose line naming a table's data counts one step.
void run(const QString &program, const QStringList &args, const QProcessEnvironment &env, const QByteArray &stepMarker,
         int total, const std::function<void(int, int)> &progress) {
    QProcess p;
    p.setProcessEnvironment(env);
    // Only stderr is read, since the verbose lines arrive there.
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    if (!p.waitForStarted())
        throw DbError(QStringLiteral("无法启动 ") + QFileInfo(program).fileName(), DbError::Kind::IO);
    int done = 0;
    QByteArray pending, lastLine, lastError;
    auto consume = [&] {
        pending += p.readAllStandardError();
        qsizetype nl;
        // Only complete lines are handled; a partial line waits in pending for its newline, and a
        // last line without one is never examined.
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(nl);
            pending.remove(0, nl + 1);
            lastLine = line;
            // A case-sensitive byte match; the last such line becomes the failure message.
            if (line.contains("error"))
                lastError = line;
            if (line.contains(stepMarker)) {
                ++done;
                // Clamped, so more marker lines than db.tables() counts never push done past
                // total.
                if (progress)
                    progress(qMin(done, total), total);
            }
        }
    };
    // Polling every 100 ms reports progress while the tool runs; the run as a whole has no
    // timeout.
    while (!p.waitForFinished(100))
        consume();
    consume();
    // A crash or nonzero exit fails, quoting the last line containing error, else the last line of
    // all.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw DbError(QFileInfo(program).fileName() + QStringLiteral(" 失败: ") +
                          QString::fromUtf8(lastError.isEmpty() ? lastLine : lastError).trimmed(),
                      DbError::Kind::Other);
    // Completes the bar even when fewer marker lines arrived than total, for example when --schema
    // limits the tables.
    if (progress)
        progress(total, total);
}

QString requireTool(const QString &name) {
    const QString path = tool(name);
    if (path.isEmpty())
        throw DbError(QStringLiteral("没有找到 PostgreSQL 的 %1 程序，无法备份或恢复服务器上的数据库。请安装 "
                                     "postgresql-client。")
                          .arg(name),
                      DbError::Kind::Other);
    return path;
}

} // namespace

QString tool(const QString &name) {
    // When set, only that folder is tried: a program missing there gives empty, with no fallback
    // to PATH.
    const QString only = qEnvironmentVariable("TARVEL_PG_BIN");
    if (!only.isEmpty()) {
        const QString p = QDir(only).filePath(name);
        return QFileInfo(p).isExecutable() ? p : QString();
    }
    const QString inPath = QStandardPaths::findExecutable(name);
    if (!inPath.isEmpty())
        return inPath;
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    // Numeric collation sorts versions descending, so 16 comes before 12 and 9.6, whereas plain
    // text order would put 9.6 first.
    std::sort(versions.begin(), versions.end(),
              [&](const QString &a, const QString &b) { return numeric.compare(a, b) > 0; });
    for (const QString &v : versions) {
        const QString p = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(v, name);
        if (QFileInfo(p).isExecutable())
            return p;
    }
    return {};
}

void dump(Database &db, const Database::Server &server, const QString &password, const QString &target,
          const std::function<void(int, int)> &progress) {
    const QString program = requireTool(QStringLiteral("pg_dump"));
    const QFileInfo info(target);
    // For target /b/x.dump the part file is /b/x.dump. plus six random characters, in the same
    // folder as the target.
    QTemporaryFile tmp(info.absoluteDir().filePath(info.fileName() + QStringLiteral(".XXXXXX")));
    // Kept on disk for pg_dump to fill and for the rename below; closed first so that only pg_dump
    // writes it.
    tmp.setAutoRemove(false);
    if (!tmp.open())
        throw DbError(QStringLiteral("无法写入备份文件 ") + QDir::toNativeSeparators(target), DbError::Kind::IO);
    const QString part = tmp.fileName();
    tmp.close();
    QStringList args = commonArguments(server);
    args << QStringLiteral("--format=custom") << QStringLiteral("--file=") + part;
    try {
        run(program, args, environmentFor(server, password), "dumping contents of table",
            static_cast<int>(db.tables().size()), progress);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    // QFile::rename does not overwrite an existing file, so the old target is removed first.
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        throw DbError(QStringLiteral("无法写入备份文件 ") + QDir::toNativeSeparators(target), DbError::Kind::IO);
    }
}

void restore(Database &db, const Database::Server &server, const QString &password, const QString &source,
             const std::function<void(int, int)> &progress) {
    const QString program = requireTool(QStringLiteral("pg_restore"));
    if (!QFileInfo(source).isReadable())
        throw DbError(QStringLiteral("无法读取备份文件 ") + QDir::toNativeSeparators(source), DbError::Kind::IO);
    QStringList args = commonArguments(server);
    // pg_restore needs --dbname to restore into a database; this uses the server name, or postgres
    // when that is blank.
    if (server.connection.trimmed().isEmpty())
        args << QStringLiteral("--dbname=") +
                    (server.name.trimmed().isEmpty() ? QStringLiteral("postgres") : server.name.trimmed());
    // --if-exists keeps --clean from erroring on objects that are absent; --no-owner skips
    // restoring ownership.
    args << QStringLiteral("--clean") << QStringLiteral("--if-exists") << QStringLiteral("--single-transaction")
         << QStringLiteral("--no-owner") << source;
    run(program, args, environmentFor(server, password), "processing data for table",
        static_cast<int>(db.tables().size()), progress);
}

} // namespace serverbackup
