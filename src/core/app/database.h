#pragma once

#include "app/money.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The one exception type of the data layer. It carries what went wrong in kinds the program can
// act on, the engine's own text and the statement that failed (never the values bound to it).
class DbError : public std::runtime_error {
public:
    enum class Kind {
        Busy,       // another connection holds the lock longer than the busy timeout
        Constraint, // a key, unique or not-null rule refused the write
        Corrupt,    // the file is damaged, or not a database, or the key does not fit
        IO,         // the disk or the file system failed (full, read-only, gone)
        Other,
    };
    explicit DbError(const QString &message, Kind kind = Kind::Other, QString statement = {});
    QString text() const; // the engine's (or the layer's) own text
    Kind kind() const { return m_kind; }
    QString statement() const { return m_statement; }

private:
    Kind m_kind;
    QString m_statement;
};

using Params = std::vector<std::pair<QString, QVariant>>;

// Rows of one statement, as the grids and tests read them.
struct RowSet {
    QStringList columns;
    QVector<QVector<QVariant>> rows;

    int column(const QString &name) const; // -1 when absent; ignores case
    QVariant value(int row, const QString &name) const;
    Money money(int row, const QString &name) const; // a money column (integer fen)
    int size() const { return static_cast<int>(rows.size()); }
    bool isEmpty() const { return rows.isEmpty(); }
};

class Database;

class Statement {
public:
    Statement(Database &db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&) = delete;

    // Binds a named parameter (":name"). Text stays text; Money is bound as integer fen; a
    // QDateTime is bound as "yyyy-MM-dd HH:mm:ss" and a QDate as "yyyy-MM-dd"; an invalid QVariant
    // is NULL.
    Statement &bind(const QString &name, const QVariant &value);
    Statement &bind(const QString &name, Money value) { return bind(name, QVariant::fromValue(value)); }
    Statement &bindAll(const Params &params);

    bool next();  // steps to the next row; false when done
    void exec();  // runs to completion
    void reset(); // ready to run again with new bindings

    int columnCount() const;
    QString columnName(int i) const;
    QVariant value(int i) const;
    QVariant value(const QString &name) const;
    QString text(const QString &name) const;
    qint64 integer(const QString &name) const;
    double real(const QString &name) const; // rates and quantities, never money
    Money money(const QString &name) const; // a money column (integer fen)
    Money money(int i) const;

private:
    int indexOf(const QString &name) const;
    [[noreturn]] void fail(int rc) const;
    Database *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

class Database {
public:
    // How long a statement waits for another connection's lock before it fails as Busy.
    static constexpr int kBusyTimeoutMs = 5000;

    // Opens (creating when absent) an encrypted database file. Throws DbError when the file
    // cannot be opened, the password does not fit, or the file is not a database.
    static std::unique_ptr<Database> open(const QString &path, const QString &password);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    Statement prepare(const QString &sql);
    void exec(const QString &sql, const Params &params = {});
    void execScript(const QString &sql); // several statements, no parameters
    RowSet query(const QString &sql, const Params &params = {});
    QVariant scalar(const QString &sql, const Params &params = {});

    qint64 lastInsertId() const;
    int changes() const; // rows changed by the last insert, update or delete
    bool inTransaction() const;
    QString path() const { return m_path; }
    QString cipherVersion();
    bool tableExists(const QString &name);

    // Writes a consistent encrypted copy of the open database to target: the write-ahead log is
    // moved into the file, and under the write lock the file is copied to a file of its own unique
    // name beside the target, flushed, then renamed over the target in one step. progress(done,
    // total) follows the KiB copied. Must not be called inside a transaction.
    void backupTo(const QString &target, const std::function<void(int done, int total)> &progress = {});
    // Moves everything in the write-ahead log into the data file (a clean exit does this, so a
    // copy of the closed file is complete).
    void checkpoint();

    sqlite3 *handle() const { return m_db; }
    // Throws the DbError for an engine result code; sql names the statement that failed.
    [[noreturn]] void fail(int rc, const QString &sql = {}) const;

private:
    friend class Transaction;
    Database(sqlite3 *db, QString path, QString password);
    sqlite3 *m_db;
    QString m_path;
    QString m_password;
    int m_depth = 0;         // open Transaction objects
    int m_savepointSeq = 0;  // names the savepoints of inner transactions
};

// Rolls back on destruction unless committed. The outermost transaction owns BEGIN IMMEDIATE,
// COMMIT and ROLLBACK; a transaction opened while another is open (or while a transaction someone
// else began is pending) joins it as a savepoint: its commit releases the savepoint and its
// rollback undoes only its own writes. Nothing commits a transaction it did not open.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    Transaction(Transaction &&other) noexcept;
    Transaction &operator=(Transaction &&) = delete;

    void commit();
    void rollback();
    bool isOutermost() const { return m_savepoint.isEmpty(); }

private:
    Database *m_db;
    QString m_savepoint; // empty for the outermost transaction
    bool m_open = true;
};

// A piece of a where clause and its bound values.
struct SqlFilter {
    QString sql; // e.g. "(CardID >= :kh_lo and CardID < :kh_hi and CardID like :kh_like escape '\')"
    Params params;
};

// A prefix search on a case-insensitive text column (declared COLLATE NOCASE) that matches typed
// "%", "_" and "\" literally and still walks the column's index: a range on the column narrows
// the rows through the index, the escaped LIKE keeps exactly those that start with the text.
// An empty text matches every row. param names the bound values (":param_lo" and so on).
SqlFilter prefixFilter(const QString &column, const QString &param, const QString &typed);

// "abc%_" -> "abc\%\_%": a prefix pattern for LIKE ... ESCAPE '\' that matches the text as typed.
QString likePrefix(const QString &text);
