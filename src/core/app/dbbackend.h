#pragma once

// What each engine supplies behind Database and Statement. Only the data layer includes this.

#include "app/database.h"

#include <QHash>

// One prepared statement. Values arrive already reduced to null, qint64, double, QString or
// QByteArray (Statement::bind does that for both engines).
class DbCursor {
public:
    virtual ~DbCursor() = default;
    virtual void bind(const QString &name, const QVariant &value) = 0; // name starts with ':'
    virtual bool next() = 0;
    virtual void reset() = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int i) const = 0;
    virtual QVariant value(int i) const = 0;
    virtual qint64 fen(int i) const = 0;
    virtual QString sql() const = 0;
};

class DbBackend {
public:
    virtual ~DbBackend() = default;
    virtual Database::Engine engine() const = 0;
    virtual QString describe() const = 0;
    virtual std::unique_ptr<DbCursor> prepare(const QString &sql) = 0;
    virtual void execScript(const QString &sql) = 0;
    // " returning key" where the engine hands back the new key with the insert; empty otherwise.
    virtual QString returning(const QString &keyColumn) const = 0;
    virtual qint64 lastInsertId() = 0;
    virtual int changes() const = 0;
    virtual bool inTransaction() const = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual QStringList tables() = 0;
    virtual QStringList columns(const QString &table) = 0;
    virtual QStringList indexes(const QString &table) = 0;
    virtual QString ddl(const QString &neutral) const = 0;
    virtual void lockSchema() = 0;
    virtual void resetKeys(const QString &) {} // the embedded file takes the next key after the largest
    virtual void learnNames(const QString &) {}
    virtual QString cipherVersion() = 0;
    virtual void backupTo(const QString &target, const std::function<void(int, int)> &progress) = 0;
    virtual void checkpoint() = 0;
    // Gives back what a long read left behind: the engine's cache of this connection and the heap
    // the program no longer uses (a report window closed).
    virtual void releaseMemory();
    // The engine's own connection (sqlite3 * or PGconn *), for the benchmarks' statement tracing only.
    virtual void *nativeHandle() const = 0;
};

namespace dbbackend {
std::unique_ptr<DbBackend> openSqlite(const QString &path, const QString &password);
std::unique_ptr<DbBackend> connectPostgres(const Database::Server &server, const QString &password);
// Replaces the neutral schema words (CI_TEXT, AUTO_ID, NOW_TEXT, ROW_ORDER and the plain types).
QString translateDdl(const QString &neutral, const QHash<QString, QString> &words);
} // namespace dbbackend
