/*
 * Implements the engine-neutral data layer over a DbBackend. Database forwards most calls to its
 * backend. Statement wraps one backend cursor and reduces bound values to a few common kinds, and
 * RowSet gathers a whole result in memory. Transaction shares the Database's depth and savepoint
 * counter, so the first open transaction issues BEGIN and inner ones become named savepoints. The
 * filter helpers build where-clause fragments with their bound values from typed search text.
 */
#include "app/database.h"

#include "app/dbbackend.h"

#include <QDate>
#include <QDateTime>

#ifdef __GLIBC__
#include <malloc.h>
#endif

DbError::DbError(const QString &message, Kind kind, QString statement)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_statement(std::move(statement)) {}

QString DbError::text() const {
    return QString::fromUtf8(what());
}

// Linear scan ignoring case; when names repeat, the first match wins.
int columnIndex(const QStringList &columns, const QString &name) {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int RowSet::column(const QString &name) const {
    return columnIndex(columns, name);
}

QVariant RowSet::value(int row, const QString &name) const {
    const int c = column(name);
    // An unknown column or an out-of-range row gives an invalid QVariant rather than throwing.
    if (c < 0 || row < 0 || row >= rows.size())
        return {};
    return rows[row][c];
}

Money RowSet::money(int row, const QString &name) const {
    // A NULL or missing value converts to 0 fen.
    return Money::fromFen(value(row, name).toLongLong());
}

Statement::Statement(Database &db, const QString &sql) : m_cur(db.backend().prepare(sql)) {}

Statement::~Statement() = default;

Statement::Statement(Statement &&other) noexcept : m_cur(std::move(other.m_cur)) {}

Statement &Statement::bind(const QString &name, const QVariant &value) {
    // Both "name" and ":name" are accepted; for example "id" is bound as ":id".
    const QString key = name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
    // Reduced here to the few kinds both engines store, so both bind a value the same way.
    QVariant v;
    if (!value.isValid() || value.isNull()) {
        v = QVariant();
    } else if (value.typeId() == qMetaTypeId<Money>()) {
        v = QVariant::fromValue<qint64>(value.value<Money>().fen());
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            // Every integer width, bool included, is widened to qint64, so true is bound as 1.
            v = QVariant::fromValue<qint64>(value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            v = value.toDouble();
            break;
        case QMetaType::QByteArray:
            v = value.toByteArray();
            break;
        case QMetaType::QDateTime:
            // Same text form as dbDateTime, so bound times compare with stored ones as strings.
            v = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            break;
        case QMetaType::QDate:
            v = value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
            break;
        default:
            v = value.toString();
        }
    }
    m_cur->bind(key, v);
    return *this;
}

Statement &Statement::bindAll(const Params &params) {
    for (const auto &[k, v] : params)
        bind(k, v);
    return *this;
}

bool Statement::next() {
    return m_cur->next();
}

void Statement::exec() {
    // Steps until the cursor reports no more rows; any rows a statement yields are discarded.
    while (next()) {
    }
}

void Statement::reset() {
    m_cur->reset();
}

int Statement::columnCount() const {
    return m_cur->columnCount();
}

QString Statement::columnName(int i) const {
    return m_cur->columnName(i);
}

QVariant Statement::value(int i) const {
    return m_cur->value(i);
}

int Statement::indexOf(const QString &name) const {
    const int n = columnCount();
    for (int i = 0; i < n; ++i)
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    // Unlike RowSet::column, a missing name throws, naming the failing statement.
    throw DbError(QStringLiteral("no column ") + name, DbError::Kind::Other, m_cur->sql());
}

QVariant Statement::value(const QString &name) const {
    return value(indexOf(name));
}
QString Statement::text(const QString &name) const {
    return value(name).toString();
}
qint64 Statement::integer(const QString &name) const {
    return value(name).toLongLong();
}
double Statement::real(const QString &name) const {
    return value(name).toDouble();
}
Money Statement::money(const QString &name) const {
    return money(indexOf(name));
}
Money Statement::money(int i) const {
    // Reads the cursor's integer fen directly rather than going through a QVariant.
    return Money::fromFen(m_cur->fen(i));
}

QString Database::Server::describe() const {
    QStringList parts;
    if (!service.isEmpty())
        parts << QStringLiteral("service=") + service;
    if (!host.isEmpty())
        parts << host + (port.isEmpty() ? QString() : QLatin1Char(':') + port);
    if (!name.isEmpty())
        parts << name;
    // A bare connection string is never printed; only the placeholder shows that one was used.
    if (parts.isEmpty() && !connection.isEmpty())
        parts << QStringLiteral("(connection string)"); // it may carry a password
    // Host "db", port "5432" and name "shop" give "PostgreSQL db:5432 shop".
    return QStringLiteral("PostgreSQL ") + parts.join(QLatin1Char(' '));
}

Database::Database(std::unique_ptr<DbBackend> backend) : m_backend(std::move(backend)) {}

Database::~Database() = default;

std::unique_ptr<Database> Database::open(const QString &path, const QString &password) {
    return std::unique_ptr<Database>(new Database(dbbackend::openSqlite(path, password)));
}

std::unique_ptr<Database> Database::connect(const Server &server, const QString &password) {
    return std::unique_ptr<Database>(new Database(dbbackend::connectPostgres(server, password)));
}

Database::Engine Database::engine() const {
    return m_backend->engine();
}

Statement Database::prepare(const QString &sql) {
    return Statement(*this, sql);
}

void Database::exec(const QString &sql, const Params &params) {
    Statement st(*this, sql);
    st.bindAll(params);
    st.exec();
}

void Database::execScript(const QString &sql) {
    m_backend->execScript(sql);
}

RowSet Database::query(const QString &sql, const Params &params) {
    Statement st(*this, sql);
    st.bindAll(params);
    RowSet rs;
    bool first = true;
    int n = 0;
    while (st.next()) {
        // Column names are read on the first row, after the statement has run.
        if (first) {
            n = st.columnCount();
            for (int i = 0; i < n; ++i)
                rs.columns << st.columnName(i);
            first = false;
        }
        QVector<QVariant> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << st.value(i);
        rs.rows << row;
    }
    // With no rows, names are still read after stepping, so an empty result keeps its headers.
    if (first) {
        n = st.columnCount();
        for (int i = 0; i < n; ++i)
            rs.columns << st.columnName(i);
    }
    return rs;
}

QVariant Database::scalar(const QString &sql, const Params &params) {
    Statement st(*this, sql);
    st.bindAll(params);
    // No row gives an invalid QVariant; a NULL in the first column gives whatever the cursor
    // returns for it.
    return st.next() ? st.value(0) : QVariant();
}

qint64 Database::insert(const QString &sql, const Params &params, const QString &keyColumn) {
    const QString returning = m_backend->returning(keyColumn);
    // An empty clause from the backend means no RETURNING support, so the key comes from
    // lastInsertId after a plain exec.
    if (returning.isEmpty()) {
        exec(sql, params);
        return m_backend->lastInsertId();
    }
    // The clause is appended to the caller's SQL, so sql must end without a semicolon or trailing
    // clause.
    return scalar(sql + returning, params).toLongLong();
}

qint64 Database::lastInsertId() {
    return m_backend->lastInsertId();
}
int Database::changes() const {
    return m_backend->changes();
}
bool Database::inTransaction() const {
    return m_backend->inTransaction();
}
QString Database::path() const {
    return m_backend->describe();
}
QString Database::cipherVersion() {
    return m_backend->cipherVersion();
}
bool Database::tableExists(const QString &name) {
    // Case-insensitive, so "oplog" finds a table the engine names "OpLog".
    return tables().contains(name, Qt::CaseInsensitive);
}
QStringList Database::tables() {
    return m_backend->tables();
}
QStringList Database::columns(const QString &table) {
    return m_backend->columns(table);
}
QStringList Database::indexes(const QString &table) {
    return m_backend->indexes(table);
}
QString Database::ddl(const QString &neutral) const {
    return m_backend->ddl(neutral);
}
void Database::resetKeys(const QString &table) {
    m_backend->resetKeys(table);
}
void Database::lockSchema() {
    m_backend->lockSchema();
}
void Database::learnNames(const QString &text) {
    m_backend->learnNames(text);
}
void Database::checkpoint() {
    m_backend->checkpoint();
}
void Database::backupTo(const QString &target, const std::function<void(int, int)> &progress) {
    m_backend->backupTo(target, progress);
}

Transaction::Transaction(Database &db) : m_db(&db) {
    // A transaction begun outside this class also forces a savepoint, so this object never commits
    // it.
    if (db.m_depth == 0 && !db.inTransaction()) {
        db.m_backend->begin();
    } else {
        // The counter only grows, so names stay unique on the connection: tx1, tx2 and so on.
        m_savepoint = QStringLiteral("tx%1").arg(++db.m_savepointSeq);
        db.execScript(QStringLiteral("SAVEPOINT ") + m_savepoint);
    }
    ++db.m_depth;
}

Transaction::Transaction(Transaction &&other) noexcept
    : m_db(other.m_db), m_savepoint(std::move(other.m_savepoint)), m_open(std::exchange(other.m_open, false)) {}

Transaction::~Transaction() {
    if (m_open) {
        // Errors are swallowed because a destructor may run during unwinding from another
        // exception.
        try {
            rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit() {
    // A second commit, or a commit after rollback, throws instead of silently ending an outer
    // transaction.
    if (!m_open)
        throw DbError(QStringLiteral("transaction already ended"));
    if (m_savepoint.isEmpty())
        m_db->m_backend->commit();
    else
        m_db->execScript(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    m_open = false;
    --m_db->m_depth;
}

void Transaction::rollback() {
    if (!m_open)
        return;
    // Marked ended and depth lowered before any engine call, so a throwing rollback still leaves
    // the count right.
    m_open = false;
    --m_db->m_depth;
    if (m_savepoint.isEmpty()) {
        // When the engine no longer reports an open transaction, nothing is sent.
        if (m_db->inTransaction())
            m_db->m_backend->rollback();
    } else if (m_db->inTransaction()) {
        // Rolling back to a savepoint leaves it defined, so it is released as well to drop it.
        m_db->execScript(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
        m_db->execScript(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    }
}

QString likePrefix(const QString &text) {
    QString out;
    out.reserve(text.size() + 1);
    for (const QChar c : text) {
        // Example: "a_b" gives "a\_b%", so the underscore matches only itself.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('%');
}

SqlFilter prefixFilter(const QString &column, const QString &param, const QString &typed) {
    if (typed.isEmpty())
        return {QStringLiteral("1=1"), {}};
    const QString p = param.startsWith(QLatin1Char(':')) ? param.mid(1) : param;
    // Case-insensitive keys fold A-Z to a-z before comparing (NOCASE in the file, citext on the
    // server), so the range is taken on the folded text.
    QString lo;
    lo.reserve(typed.size());
    for (const QChar c : typed)
        lo += (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ? QChar(c.unicode() + 32) : c;
    const QString like = QStringLiteral("%1 like :%2_like escape '\\'").arg(column, p);
    Params params{{QLatin1Char(':') + p + QStringLiteral("_lo"), lo},
                  {QLatin1Char(':') + p + QStringLiteral("_like"), likePrefix(typed)}};
    const QChar last = lo.back();
    // A surrogate or U+FFFF has no usable successor, so only the lower bound narrows and LIKE does
    // the rest.
    if (last.isSurrogate() || last.unicode() == 0xFFFF)
        return {QStringLiteral("(%1 >= :%2_lo and %3)").arg(column, p, like), params};
    QString hi = lo;
    // The upper bound bumps the last folded character: "ab" gives the range from "ab" up to but
    // not including "ac".
    hi.back() = QChar(last.unicode() + 1);
    params.push_back({QLatin1Char(':') + p + QStringLiteral("_hi"), hi});
    // %1 is used twice for the column; %3 is the already built LIKE fragment.
    return {QStringLiteral("(%1 >= :%2_lo and %1 < :%2_hi and %3)").arg(column, p, like), params};
}

SqlFilter likeFilter(const QString &column, const QString &param, const QString &typed) {
    if (typed.isEmpty())
        return {QStringLiteral("1=1"), {}};
    // Unlike prefixFilter, the colon is kept, because the name is bound as given rather than
    // suffixed.
    const QString p = param.startsWith(QLatin1Char(':')) ? param : QLatin1Char(':') + param;
    // like ignores case in the embedded engine and not on the server; lower() on both sides makes
    // the two agree.
    return {QStringLiteral("lower(%1) like lower(%2) escape '\\'").arg(column, p), {{p, likePrefix(typed)}}};
}

void DbBackend::releaseMemory() {
#ifdef __GLIBC__
    malloc_trim(0); // freed result rows stay resident until the allocator hands them back
#endif
}
