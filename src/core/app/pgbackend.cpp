// The server engine: PostgreSQL through libpq, for centres where several workstations share one
// database.

#include "app/dbbackend.h"

#include <libpq-fe.h>

#include <QMutex>
#include <QRegularExpression>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

// Built-in type ids the server reports through PQftype; value() uses them to turn text results
// into numbers, bytes or strings.
constexpr Oid kBoolOid = 16, kByteaOid = 17, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kOidOid = 26,
              kFloat4Oid = 700, kFloat8Oid = 701, kNumericOid = 1700;
// Per-statement savepoint: a failed statement inside a transaction undoes only itself, as it does
// in the embedded engine, instead of spoiling the whole transaction.
const char *const kStatementSavepoint = "tarvel_st";
// Serialises schema creation and migration between workstations (pg_advisory_xact_lock).
constexpr qint64 kSchemaLockKey = 7'423'001;

// Lets Result free each libpq result with PQclear when it goes out of scope, including when an
// error is thrown.
struct ResultDeleter {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Maps SQLSTATE codes to the program's error kinds, either by exact code or by the leading class
// characters; any code not listed is Other.
DbError::Kind kindOfState(const QByteArray &state) {
    if (state == "40001" || state == "40P01" || state == "55P03")
        return DbError::Kind::Busy;
    if (state.startsWith("23"))
        return DbError::Kind::Constraint;
    if (state.startsWith("08") || state.startsWith("57P") || state == "53100")
        return DbError::Kind::IO;
    if (state == "XX001" || state == "XX002")
        return DbError::Kind::Corrupt;
    return DbError::Kind::Other;
}

// Identifiers as written in a text, by their folded spelling: the server folds unquoted names to
// lower case, and the program reads result columns by the names the statement gave them.
void collectNames(const QString &text, QHash<QString, QString> &into) {
    // Compiled once; it matches every word-like token, including keywords and words inside string
    // literals.
    static const QRegularExpression ident(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    auto it = ident.globalMatch(text);
    while (it.hasNext()) {
        const QString w = it.next().captured();
        const QString folded = w.toLower();
        // Only mixed-case words are kept, and the first spelling seen wins: "UserID" stores userid
        // -> UserID, while "select" stores nothing.
        if (w != folded && !into.contains(folded))
            into.insert(folded, w);
    }
}

QMutex &namesLock() {
    static QMutex m;
    return m;
}
// Spellings learned from schema text, shared by all connections in the process and guarded by
// namesLock.
QHash<QString, QString> &learnedNames() {
    static QHash<QString, QString> names;
    return names;
}

// ":name" -> "$n" outside quotes and comments; "::" casts stay. names[n-1] is ":name".
QByteArray translateParams(const QString &sql, QStringList &names) {
    QString out;
    out.reserve(sql.size() + 8);
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // A quoted literal or identifier is copied as it is up to its closing quote, so a colon
        // inside it is never read as a parameter; an unclosed quote copies the rest of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n && sql[j] != c)
                ++j;
            out += QStringView(sql).mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // A line comment is copied through its newline, or to the end of the text when there
            // is none.
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n - 1;
            out += QStringView(sql).mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
            out += QStringLiteral("::");
            ++i;
        } else if (c == QLatin1Char(':') && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            qsizetype j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            // Each use its own number: a name used for a citext and a text column would otherwise
            // need one type for both.
            names << sql.mid(i, j - i);
            out += QLatin1Char('$') + QString::number(names.size());
            // j is one past the name; the loop's ++i lands on it.
            i = j - 1;
        } else {
            out += c;
        }
    }
    return out.toUtf8();
}

class PgBackend;

class PgCursor : public DbCursor {
public:
    PgCursor(PgBackend &be, const QString &sql) : m_be(be), m_sql(sql) {
        // Placeholders are translated once. m_values holds one slot per $n, all null until bound,
        // and null slots go to the server as SQL NULL.
        m_pgSql = translateParams(sql, m_names);
        m_values.resize(m_names.size());
        collectNames(sql, m_spelling);
    }
    QString sql() const override { return m_sql; }
    // Setting every occurrence keeps a name used twice bound to one value; a name the statement
    // does not contain throws instead of being ignored.
    void bind(const QString &name, const QVariant &value) override {
        bool found = false;
        for (qsizetype i = 0; i < m_names.size(); ++i) {
            if (m_names[i] == name) {
                m_values[i] = value;
                found = true;
            }
        }
        if (!found)
            throw DbError(QStringLiteral("unknown parameter ") + name, DbError::Kind::Other, m_sql);
    }
    bool next() override {
        // The statement runs on the first next(), so all binds must come before it; later calls
        // step through the stored result.
        if (!m_res)
            execute();
        if (m_row + 1 >= PQntuples(m_res.get()))
            return false;
        ++m_row;
        return true;
    }
    void reset() override {
        // Drops the result and the bindings, so the following next() runs the statement again with
        // the values bound after this.
        m_res.reset();
        m_row = -1;
        for (QVariant &v : m_values)
            v = QVariant();
    }
    int columnCount() const override {
        // columnCount and columnName run the statement if it has not run yet, hence the
        // const_cast.
        if (!m_res)
            const_cast<PgCursor *>(this)->execute();
        return PQnfields(m_res.get());
    }
    QString columnName(int i) const override;
    QVariant value(int i) const override {
        PGresult *r = m_res.get();
        // A null column, a position before the first next(), or no result at all yields an invalid
        // QVariant.
        if (!r || m_row < 0 || PQgetisnull(r, m_row, i))
            return {};
        const char *raw = PQgetvalue(r, m_row, i);
        const int len = PQgetlength(r, m_row, i);
        switch (PQftype(r, i)) {
        case kBoolOid:
            // Booleans arrive as 't' or 'f' and become 1 or 0, the same as integer columns.
            return QVariant::fromValue<qint64>(raw[0] == 't' ? 1 : 0);
        case kInt2Oid:
        case kInt4Oid:
        case kInt8Oid:
        case kOidOid:
            return QVariant::fromValue<qint64>(std::strtoll(raw, nullptr, 10));
        case kFloat4Oid:
        case kFloat8Oid:
            return std::strtod(raw, nullptr);
        case kNumericOid: // sums of integer columns come back as numeric
            // A sum of integers returned as "1250" becomes qint64 1250, while "12.50" becomes a
            // double.
            if (!std::strchr(raw, '.'))
                return QVariant::fromValue<qint64>(std::strtoll(raw, nullptr, 10));
            return std::strtod(raw, nullptr);
        case kByteaOid: {
            size_t n = 0;
            // bytea arrives in the server's text escape form; the unescaped buffer is copied into
            // the QByteArray and then freed with PQfreemem.
            unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(raw), &n);
            QByteArray out(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(n));
            PQfreemem(bytes);
            return out;
        }
        default:
            return QString::fromUtf8(raw, len);
        }
    }
    qint64 fen(int i) const override {
        const QVariant v = value(i);
        if (v.typeId() == QMetaType::Double)
            return std::llround(v.toDouble());
        return v.toLongLong();
    }

private:
    void execute();
    PgBackend &m_be;
    QString m_sql;
    QByteArray m_pgSql;
    QStringList m_names;
    QVector<QVariant> m_values;
    // Mixed-case names written in this statement, consulted before the learned ones when columns
    // are named.
    QHash<QString, QString> m_spelling;
    Result m_res;
    int m_row = -1;
};

class PgBackend : public DbBackend {
public:
    // Takes ownership of the connection and closes it with PQfinish on destruction.
    PgBackend(PGconn *conn, QString describe) : m_conn(conn), m_describe(std::move(describe)) {}
    ~PgBackend() override { PQfinish(m_conn); }
    PgBackend(const PgBackend &) = delete;
    PgBackend &operator=(const PgBackend &) = delete;

    Database::Engine engine() const override { return Database::Engine::PostgreSQL; }
    QString describe() const override { return m_describe; }

    // The cursor keeps a reference to this backend, so it must not outlive it.
    std::unique_ptr<DbCursor> prepare(const QString &sql) override { return std::make_unique<PgCursor>(*this, sql); }

    DbError errorOf(const PGresult *r, const QString &sql) const {
        // A broken connection is reported as IO, whatever the result says.
        if (PQstatus(m_conn) != CONNECTION_OK)
            return DbError(QStringLiteral("与数据库服务器的连接已断开: ") +
                               QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(),
                           DbError::Kind::IO, sql);
        const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        // The primary message only: the detail line may quote the values of the row.
        const char *primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        const QString text = primary ? QString::fromUtf8(primary) : QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        const QByteArray code = state ? QByteArray(state) : QByteArray();
        // A primary message M with code 23505 becomes "M (23505)" of kind Constraint; with no
        // code, the text stays bare and the kind is Other.
        return DbError(code.isEmpty() ? text
                                      : text + QStringLiteral(" (") + QString::fromLatin1(code) + QLatin1Char(')'),
                       code.isEmpty() ? DbError::Kind::Other : kindOfState(code), sql);
    }

    static bool succeeded(const PGresult *r) {
        // A null result counts as a failure, as does any status other than the three listed.
        const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_EMPTY_QUERY;
    }

    Result simple(const QString &sql) {
        Result r(PQexec(m_conn, sql.toUtf8().constData()));
        if (!succeeded(r.get()))
            throw errorOf(r.get(), sql.size() > 200 ? sql.left(200) + QStringLiteral("...") : sql);
        return r;
    }
    // Runs a statement and discards both its result and any error; it is used only for the
    // savepoint cleanup after a failed statement.
    void quiet(const char *sql) { Result r(PQexec(m_conn, sql)); }

    Result run(const QByteArray &sql, const QString &shown, const QVector<QVariant> &values) {
        const int n = static_cast<int>(values.size());
        std::vector<QByteArray> held(static_cast<size_t>(n));
        std::vector<const char *> ptrs(static_cast<size_t>(n), nullptr);
        std::vector<int> lengths(static_cast<size_t>(n), 0), formats(static_cast<size_t>(n), 0);
        std::vector<Oid> types(static_cast<size_t>(n), 0); // text and whole numbers: typed by their place
        for (int i = 0; i < n; ++i) {
            const QVariant &v = values[i];
            const auto k = static_cast<size_t>(i);
            switch (v.typeId()) {
            // An unset QVariant leaves its pointer null, which the server takes as NULL.
            case QMetaType::UnknownType:
                continue;
            case QMetaType::LongLong:
                held[k] = QByteArray::number(v.toLongLong());
                break;
            case QMetaType::Double:
                // 17 significant digits let the server read back the same double.
                held[k] = QByteArray::number(v.toDouble(), 'g', 17);
                types[k] = kFloat8Oid; // compared with whole-number columns too
                break;
            case QMetaType::QByteArray:
                held[k] = v.toByteArray();
                types[k] = kByteaOid;
                // Bytes are sent in binary format, so they need no escaping.
                formats[k] = 1;
                break;
            default:
                held[k] = v.toString().toUtf8();
            }
            // held lives until run returns, so these pointers stay valid for every attempt below.
            ptrs[k] = held[k].constData();
            lengths[k] = static_cast<int>(held[k].size());
        }
        const bool inTx = PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
        // Inside a transaction, each statement gets its own savepoint, released on success and
        // rolled back on failure.
        if (inTx)
            simple(QStringLiteral("SAVEPOINT ") + QLatin1String(kStatementSavepoint));
        for (int attempt = 0;; ++attempt) {
            Result r(
                PQexecParams(m_conn, sql.constData(), n, types.data(), ptrs.data(), lengths.data(), formats.data(), 0));
            if (succeeded(r.get())) {
                if (inTx)
                    simple(QStringLiteral("RELEASE SAVEPOINT ") + QLatin1String(kStatementSavepoint));
                // m_changes is updated only by INSERT, UPDATE or DELETE; other statements leave
                // the last count in place.
                const QByteArray status(PQcmdStatus(r.get()));
                if (status.startsWith("INSERT") || status.startsWith("UPDATE") || status.startsWith("DELETE"))
                    m_changes = std::atoi(PQcmdTuples(r.get()));
                return r;
            }
            // The error is built before the cleanup statements, which would overwrite the
            // connection message that errorOf can fall back on.
            const DbError e = errorOf(r.get(), shown);
            if (inTx && PQstatus(m_conn) == CONNECTION_OK) {
                // The savepoint name is written out here and must stay equal to
                // kStatementSavepoint.
                quiet("ROLLBACK TO SAVEPOINT tarvel_st");
                quiet("RELEASE SAVEPOINT tarvel_st");
            }
            const char *state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
            const bool conflict = state && (qstrcmp(state, "40001") == 0 || qstrcmp(state, "40P01") == 0);
            // Outside a transaction one statement is all or nothing: a serialization failure or a
            // deadlock left nothing behind, so it is safe to run it again. A short pause first lets
            // the other desk finish, or the same two would meet again at once.
            if (!inTx && conflict && attempt < 2) {
                // At most three runs, with pauses of 25 ms and then 50 ms; a third conflict, or
                // any other error, is thrown.
                std::this_thread::sleep_for(std::chrono::milliseconds(25 * (attempt + 1)));
                continue;
            }
            throw e;
        }
    }

    void execScript(const QString &sql) override { simple(sql); }

    // Appended to an INSERT so that the server returns the generated key.
    QString returning(const QString &keyColumn) const override { return QStringLiteral(" returning ") + keyColumn; }
    qint64 lastInsertId() override {
        try {
            // lastval() fails while this session has not drawn from any sequence; inside a
            // transaction, the per-statement savepoint keeps that failure from spoiling the
            // transaction.
            PgCursor c(*this, QStringLiteral("select lastval()"));
            return c.next() ? c.value(0).toLongLong() : 0;
        } catch (const DbError &e) {
            if (e.kind() == DbError::Kind::IO)
                throw;
            return 0; // nothing inserted with a generated key on this connection yet
        }
    }
    int changes() const override { return m_changes; }
    bool inTransaction() const override {
        const PGTransactionStatusType s = PQtransactionStatus(m_conn);
        // A transaction that has failed but not yet ended still counts, so callers must still end
        // it with commit or rollback.
        return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
    }
    void begin() override { simple(QStringLiteral("BEGIN")); }
    void commit() override {
        // The status text reveals a commit that the server turned into a rollback, which PQexec
        // reports as a success.
        const Result r = simple(QStringLiteral("COMMIT"));
        // COMMIT of a transaction spoilt by an error answers ROLLBACK instead of failing.
        if (qstrcmp(PQcmdStatus(r.get()), "COMMIT") != 0)
            throw DbError(QStringLiteral("事务已被数据库服务器回滚"), DbError::Kind::Other, QStringLiteral("COMMIT"));
    }
    void rollback() override { simple(QStringLiteral("ROLLBACK")); }

    QStringList names(const QString &sql, const QString &param = {}) {
        PgCursor c(*this, sql);
        // A null param means the query has no :p to bind.
        if (!param.isNull())
            c.bind(QStringLiteral(":p"), param);
        QStringList out;
        while (c.next())
            out << spell(c.value(0).toString(), {});
        return out;
    }
    QStringList tables() override {
        return names(QStringLiteral("select table_name from information_schema.tables where "
                                    "table_schema=current_schema() and table_type='BASE TABLE' order by table_name"));
    }
    QStringList columns(const QString &table) override {
        // Tables are stored under folded names, hence lower(:p) applied to the caller's spelling.
        return names(QStringLiteral("select column_name from information_schema.columns where "
                                    "table_schema=current_schema() and table_name=lower(:p) order by ordinal_position"),
                     table);
    }
    QStringList indexes(const QString &table) override {
        // The backslash makes LIKE match a literal underscore, leaving out names ending in _pkey
        // or _key.
        return names(QStringLiteral("select indexname from pg_indexes where schemaname=current_schema() and "
                                    "tablename=lower(:p) and indexname not like '%\\_pkey' and indexname not like "
                                    "'%\\_key'"),
                     table);
    }

    QString ddl(const QString &neutral) const override {
        // citext compares like the embedded NOCASE; in the "C" collation its order is the order of
        // the code points, so a prefix is one range of the index.
        static const QHash<QString, QString> words{
            {QStringLiteral("CI_TEXT"), QStringLiteral("citext COLLATE \"C\"")},
            {QStringLiteral("AUTO_ID"), QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")},
            {QStringLiteral("NOW_TEXT"),
             QStringLiteral("TEXT DEFAULT (to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS'))")},
            {QStringLiteral("ROW_ORDER"), QStringLiteral("rowid BIGINT GENERATED BY DEFAULT AS IDENTITY,")},
            {QStringLiteral("INTEGER"), QStringLiteral("BIGINT")},
            {QStringLiteral("REAL"), QStringLiteral("DOUBLE PRECISION")},
            {QStringLiteral("BLOB"), QStringLiteral("BYTEA")},
        };
        // When CI_TEXT appears, the citext extension is created first, because the translated text
        // uses that type.
        QString out = dbbackend::translateDdl(neutral, words);
        if (neutral.contains(QStringLiteral("CI_TEXT")))
            out.prepend(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext;\n"));
        return out;
    }
    // Points each identity column's sequence one past the largest key in the table: a maximum of
    // 41 gives 42, and an empty table gives 1.
    void resetKeys(const QString &table) override {
        // The names come from the catalogue and are quoted by the server (%I, %L).
        PgCursor c(*this, QStringLiteral(
                              "select format('select setval(pg_get_serial_sequence(%L, %L), coalesce(max(%I), 0) + 1, "
                              "false) from %I', table_name, column_name, column_name, table_name) from "
                              "information_schema.columns where table_schema=current_schema() and "
                              "table_name=lower(:t) and is_identity='YES'"));
        c.bind(QStringLiteral(":t"), table);
        QStringList statements;
        while (c.next())
            statements << c.value(0).toString();
        // All generated statements are read first, then run one by one.
        for (const QString &sql : statements)
            simple(sql);
    }
    // A transaction-level advisory lock: it is held until the surrounding transaction commits or
    // rolls back, so another workstation's migration waits until then.
    void lockSchema() override { simple(QStringLiteral("select pg_advisory_xact_lock(%1)").arg(kSchemaLockKey)); }
    void learnNames(const QString &text) override {
        QMutexLocker lock(&namesLock());
        collectNames(text, learnedNames());
    }
    // A name found in the statement wins, then one learned from the schema; otherwise the server's
    // folded spelling is kept.
    QString spell(const QString &name, const QHash<QString, QString> &statement) const {
        const auto it = statement.constFind(name);
        if (it != statement.constEnd())
            return *it;
        QMutexLocker lock(&namesLock());
        return learnedNames().value(name, name);
    }

    QString cipherVersion() override { return {}; }
    void checkpoint() override {}
    void *nativeHandle() const override { return m_conn; }
    void backupTo(const QString &, const std::function<void(int, int)> &) override {
        throw DbError(QStringLiteral("服务器上的数据库不能复制为文件，请在备份窗口用 pg_dump 备份。"),
                      DbError::Kind::Other);
    }

    PGconn *m_conn;
    QString m_describe;
    int m_changes = 0;
};

QString PgCursor::columnName(int i) const {
    if (!m_res)
        const_cast<PgCursor *>(this)->execute();
    return m_be.spell(QString::fromUtf8(PQfname(m_res.get(), i)), m_spelling);
}

void PgCursor::execute() {
    // The bound values are sent again on each run, and the row position restarts before the first
    // row.
    m_res = m_be.run(m_pgSql, m_sql, m_values);
    m_row = -1;
}

// Installed as the notice processor, so server notices are dropped instead of printed to standard
// error.
void noNotices(void *, const char *) {}

} // namespace

namespace dbbackend {

std::unique_ptr<DbBackend> connectPostgres(const Database::Server &server, const QString &password) {
    std::vector<std::pair<QByteArray, QByteArray>> kv;
    // Blank settings are left out and values are trimmed, so an empty field never overrides the
    // connection string.
    auto add = [&kv](const char *key, const QString &value) {
        if (!value.trimmed().isEmpty())
            kv.emplace_back(key, value.trimmed().toUtf8());
    };
    // A connection string goes first as dbname (libpq expands it); the single settings after it
    // override what it says.
    add("dbname", server.connection);
    add("service", server.service);
    add("host", server.host);
    add("port", server.port);
    add("dbname", server.name);
    add("user", server.user);
    add("sslmode", server.sslMode);
    add("password", password);
    // Fixed settings: UTF-8 text both ways, a name the server shows for the session, and a
    // 10-second connect limit.
    kv.emplace_back("client_encoding", "UTF8");
    kv.emplace_back("application_name", "tarvel");
    kv.emplace_back("connect_timeout", "10");
    std::vector<const char *> keys, values;
    for (const auto &[k, v] : kv) {
        keys.push_back(k.constData());
        values.push_back(v.constData());
    }
    // libpq reads both arrays up to their null entry.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // The final 1 makes libpq expand the first dbname as a connection string.
    PGconn *conn = PQconnectdbParams(keys.data(), values.data(), 1);
    // libpq returns a null connection only when it cannot allocate one.
    if (!conn)
        throw DbError(QStringLiteral("无法连接数据库服务器: 内存不足"), DbError::Kind::IO);
    if (PQstatus(conn) != CONNECTION_OK) {
        // The message is copied before PQfinish frees the connection that owns it.
        const QString msg = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        throw DbError(QStringLiteral("无法连接数据库服务器 %1: %2").arg(server.describe(), msg), DbError::Kind::IO);
    }
    PQsetNoticeProcessor(conn, noNotices, nullptr);
    // A bare number for lock_timeout is read by the server as milliseconds.
    auto be = std::make_unique<PgBackend>(conn, server.describe());
    // A row another workstation holds is waited for as long as the embedded engine waits for the file.
    be->simple(QStringLiteral("SET lock_timeout = %1").arg(Database::kBusyTimeoutMs));
    if (!server.schema.trimmed().isEmpty()) {
        // The name comes from a file: the server quotes it (%I), it is never pasted in here.
        PgCursor create(*be, QStringLiteral("select format('create schema if not exists %I', cast(:s as text))"));
        // The name is bound as a parameter and quoted by format on the server; the resulting
        // statement runs only if the schema is missing.
        create.bind(QStringLiteral(":s"), server.schema.trimmed());
        create.next();
        const QString sql = create.value(0).toString();
        PgCursor exists(*be, QStringLiteral("select count(*) from pg_namespace where nspname=:s"));
        exists.bind(QStringLiteral(":s"), server.schema.trimmed());
        exists.next();
        if (exists.value(0).toLongLong() == 0) {
            try {
                be->simple(sql);
            } catch (const DbError &) {
                // Two programs starting together both found no schema: the server lets one create it
                // and fails the other on its catalogue key. The schema is there either way.
                PgCursor again(*be, QStringLiteral("select count(*) from pg_namespace where nspname=:s"));
                again.bind(QStringLiteral(":s"), server.schema.trimmed());
                again.next();
                // The creation error is passed on only when the schema is still absent.
                if (again.value(0).toLongLong() == 0)
                    throw;
            }
        }
        // false makes the setting last for the whole session, not just one transaction;
        // unqualified names resolve in the schema first, then in public.
        PgCursor path(
            *be, QStringLiteral("select set_config('search_path', format('%I, public', cast(:s as text)), false)"));
        path.bind(QStringLiteral(":s"), server.schema.trimmed());
        path.next();
    }
    return be;
}

} // namespace dbbackend
