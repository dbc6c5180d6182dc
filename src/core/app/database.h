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

class DbBackend;
class DbCursor;

// The one exception type of the data layer. It carries what went wrong in kinds the program can
// act on, the engine's own text and the statement that failed (never the values bound to it).
class DbError : public std::runtime_error {
public:
    enum class Kind {
        Busy,       // another connection holds the lock longer than the busy timeout (or a deadlock)
        Constraint, // a key, unique or not-null rule refused the write
        Corrupt,    // the file is damaged, or not a database, or the key does not fit
        IO,         // the disk or the file system failed (full, read-only, gone), or the server connection was lost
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
// Where name is among a result's column names, ignoring case (the server gives them in lower
// case); -1 when absent.
int columnIndex(const QStringList &columns, const QString &name);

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
    std::unique_ptr<DbCursor> m_cur;
};

// One connection to the database, on either engine: the embedded encrypted file (SQLCipher) or a
// PostgreSQL server shared by several workstations. Everything above this class writes the same
// SQL for both; what differs lives in the two backends (sqlitebackend.cpp, pgbackend.cpp).
class Database {
public:
    enum class Engine { Embedded, PostgreSQL };

    // How long a statement waits for another connection's lock before it fails as Busy.
    static constexpr int kBusyTimeoutMs = 5000;

    // Where a server database is. Empty fields are left to libpq (environment, defaults); a
    // service name (pg_service.conf) or a whole connection string may stand for the rest.
    struct Server {
        QString host, port, name, user, sslMode;
        QString service;          // libpq service name
        QString connection;       // a libpq connection string or URI
        QString schema;           // tables live in this schema instead of the user's default
        QString describe() const; // host, port and name for messages; never a password
    };

    // Opens (creating when absent) an encrypted database file. Throws DbError when the file
    // cannot be opened, the password does not fit, or the file is not a database.
    static std::unique_ptr<Database> open(const QString &path, const QString &password);
    // Connects to a PostgreSQL database. Throws DbError (IO when the server cannot be reached).
    static std::unique_ptr<Database> connect(const Server &server, const QString &password);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    Engine engine() const;
    Statement prepare(const QString &sql);
    void exec(const QString &sql, const Params &params = {});
    void execScript(const QString &sql); // several statements, no parameters
    RowSet query(const QString &sql, const Params &params = {});
    QVariant scalar(const QString &sql, const Params &params = {});

    // Runs an insert and returns the key the database gave the new row (keyColumn names the
    // table's generated key): RETURNING on the server, the row id in the embedded file.
    qint64 insert(const QString &sql, const Params &params, const QString &keyColumn);
    // The key of the last row inserted on this connection into a table with a generated key.
    qint64 lastInsertId();
    int changes() const; // rows changed by the last insert, update or delete
    bool inTransaction() const;
    QString path() const; // the file, or the server and database name
    QString cipherVersion();
    bool tableExists(const QString &name);
    QStringList tables();                      // user tables, as the engine names them
    QStringList columns(const QString &table); // in declared order
    QStringList indexes(const QString &table); // explicitly created indexes
    // The schema's neutral description (see schema.cpp) in this engine's words.
    QString ddl(const QString &neutral) const;
    // After rows were inserted with their keys given: the table's generated keys go on after them.
    void resetKeys(const QString &table);
    // Inside a write transaction: no other connection creates or migrates the schema until it ends.
    void lockSchema();
    // Result columns come back as the schema and the statement spell them, on both engines.
    void learnNames(const QString &text);

    // Writes a consistent encrypted copy of the open database to target: the write-ahead log is
    // moved into the file, and under the write lock the file is copied to a file of its own unique
    // name beside the target, flushed, then renamed over the target in one step. progress(done,
    // total) follows the KiB copied. Must not be called inside a transaction. Embedded only.
    void backupTo(const QString &target, const std::function<void(int done, int total)> &progress = {});
    // Moves everything in the write-ahead log into the data file (a clean exit does this, so a
    // copy of the closed file is complete). Nothing to do on a server.
    void checkpoint();

    DbBackend &backend() const { return *m_backend; }

private:
    friend class Transaction;
    explicit Database(std::unique_ptr<DbBackend> backend);
    std::unique_ptr<DbBackend> m_backend;
    int m_depth = 0;        // open Transaction objects
    int m_savepointSeq = 0; // names the savepoints of inner transactions
};

// Rolls back on destruction unless committed. The outermost transaction owns BEGIN (IMMEDIATE in
// the embedded file), COMMIT and ROLLBACK; a transaction opened while another is open (or while a transaction someone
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

// A prefix search on a case-insensitive text column (CI_TEXT in the schema) that matches typed
// "%", "_" and "\" literally and still walks the column's index: a range on the column narrows
// the rows through the index, the escaped LIKE keeps exactly those that start with the text.
// An empty text matches every row. param names the bound values (":param_lo" and so on).
SqlFilter prefixFilter(const QString &column, const QString &param, const QString &typed);

// "abc%_" -> "abc\%\_%": a prefix pattern for LIKE ... ESCAPE '\' that matches the text as typed.
QString likePrefix(const QString &text);

// A prefix search on a column that is not case-insensitive by declaration (and has no index to
// use): letter case is ignored the same way on both engines, typed wildcards match themselves.
SqlFilter likeFilter(const QString &column, const QString &param, const QString &typed);
