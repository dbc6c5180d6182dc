#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The one exception type of the data layer; carries the engine's own text.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message);
    QString text() const;
};

using Params = std::vector<std::pair<QString, QVariant>>;

// Rows of one statement, as the grids and tests read them.
struct RowSet {
    QStringList columns;
    QVector<QVector<QVariant>> rows;

    int column(const QString &name) const; // -1 when absent; ignores case
    QVariant value(int row, const QString &name) const;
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

    // Binds a named parameter (":name"). Text stays text; a QDateTime is bound as
    // "yyyy-MM-dd HH:mm:ss" and a QDate as "yyyy-MM-dd"; an invalid QVariant is NULL.
    Statement &bind(const QString &name, const QVariant &value);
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
    double real(const QString &name) const;

private:
    int indexOf(const QString &name) const;
    Database *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

class Database {
public:
    // Opens (creating when absent) an encrypted database file. Throws DbError when the
    // file cannot be opened, the password is wrong, or the file is not a database.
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
    int changes() const;
    bool inTransaction() const;
    QString path() const { return m_path; }
    QString cipherVersion();

    // Writes a consistent encrypted copy of the open database to target (temp file, then rename).
    void backupTo(const QString &target);

    sqlite3 *handle() const { return m_db; }
    [[noreturn]] void fail(int rc) const;

private:
    Database(sqlite3 *db, QString path, QString password);
    sqlite3 *m_db;
    QString m_path;
    QString m_password;
};

// Rolls back on destruction unless committed.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();
    void rollback();

private:
    Database &m_db;
    bool m_open = true;
};

// "abc%_" -> "abc\%\_%": a prefix pattern for LIKE ... ESCAPE '\' that matches the text as typed.
QString likePrefix(const QString &text);
