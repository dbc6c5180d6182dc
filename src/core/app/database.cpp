#include "app/database.h"

#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif
#include <system_error>

namespace {

DbError::Kind kindOf(int rc) {
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbError::Kind::Busy;
    case SQLITE_CONSTRAINT:
        return DbError::Kind::Constraint;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DbError::Kind::Corrupt;
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return DbError::Kind::IO;
    default:
        return DbError::Kind::Other;
    }
}

QString engineText(sqlite3 *db, int rc) {
    QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    if (msg.isEmpty())
        msg = QString::fromUtf8(sqlite3_errstr(rc));
    return msg;
}

bool syncFile(int fd) {
#ifdef Q_OS_WIN
    return _commit(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

void bindText(sqlite3_stmt *st, int idx, const QString &s, int &rc) {
    const QByteArray t = s.toUtf8();
    rc = sqlite3_bind_text(st, idx, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

} // namespace

DbError::DbError(const QString &message, Kind kind, QString statement)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_statement(std::move(statement)) {}

QString DbError::text() const {
    return QString::fromUtf8(what());
}

int RowSet::column(const QString &name) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RowSet::value(int row, const QString &name) const {
    const int c = column(name);
    if (c < 0 || row < 0 || row >= rows.size())
        return {};
    return rows[row][c];
}

Money RowSet::money(int row, const QString &name) const {
    return Money::fromFen(value(row, name).toLongLong());
}

Statement::Statement(Database &db, const QString &sql) : m_db(&db) {
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db.handle(), utf8.constData(), static_cast<int>(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        db.fail(rc, sql);
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement &&other) noexcept : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)) {}

void Statement::fail(int rc) const {
    const char *sql = m_stmt ? sqlite3_sql(m_stmt) : nullptr;
    m_db->fail(rc, sql ? QString::fromUtf8(sql) : QString());
}

Statement &Statement::bind(const QString &name, const QVariant &value) {
    const QByteArray key = (name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name).toUtf8();
    const int idx = sqlite3_bind_parameter_index(m_stmt, key.constData());
    if (idx == 0) {
        const char *sql = sqlite3_sql(m_stmt);
        throw DbError(QStringLiteral("unknown parameter ") + name, DbError::Kind::Other,
                      sql ? QString::fromUtf8(sql) : QString());
    }
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, idx);
    } else if (value.typeId() == qMetaTypeId<Money>()) {
        rc = sqlite3_bind_int64(m_stmt, idx, value.value<Money>().fen());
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
            rc = sqlite3_bind_int64(m_stmt, idx, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, idx, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            rc = sqlite3_bind_blob(m_stmt, idx, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime:
            bindText(m_stmt, idx, value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), rc);
            break;
        case QMetaType::QDate:
            bindText(m_stmt, idx, value.toDate().toString(QStringLiteral("yyyy-MM-dd")), rc);
            break;
        default:
            bindText(m_stmt, idx, value.toString(), rc);
        }
    }
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement &Statement::bindAll(const Params &params) {
    for (const auto &[k, v] : params)
        bind(k, v);
    return *this;
}

bool Statement::next() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(m_stmt);
    fail(rc);
}

void Statement::exec() {
    while (next()) {
    }
}

void Statement::reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const {
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int i) const {
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

QVariant Statement::value(int i) const {
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(m_stmt, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, i);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i)),
                                 sqlite3_column_bytes(m_stmt, i));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, i)), sqlite3_column_bytes(m_stmt, i));
    default:
        return {};
    }
}

int Statement::indexOf(const QString &name) const {
    const int n = columnCount();
    for (int i = 0; i < n; ++i)
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    const char *sql = sqlite3_sql(m_stmt);
    throw DbError(QStringLiteral("no column ") + name, DbError::Kind::Other, sql ? QString::fromUtf8(sql) : QString());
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
    return Money::fromFen(sqlite3_column_int64(m_stmt, i));
}

Database::Database(sqlite3 *db, QString path, QString password)
    : m_db(db), m_path(std::move(path)), m_password(std::move(password)) {}

Database::~Database() {
    sqlite3_close_v2(m_db);
}

std::unique_ptr<Database> Database::open(const QString &path, const QString &password) {
    sqlite3 *raw = nullptr;
    const QByteArray file = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(file.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = engineText(raw, rc);
        sqlite3_close_v2(raw);
        throw DbError(msg, kindOf(rc));
    }
    std::unique_ptr<Database> db(new Database(raw, path, password));
    sqlite3_extended_result_codes(raw, 1);
    // Before the first read: a lock held by another program is waited for a few seconds, not forever.
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    if (db->cipherVersion().isEmpty())
        throw DbError(QStringLiteral("数据库引擎不支持加密 (cipher_version 无响应)"));
    const QByteArray key = password.toUtf8();
    if (sqlite3_key(raw, key.constData(), static_cast<int>(key.size())) != SQLITE_OK)
        db->fail(SQLITE_ERROR);
    // The first read proves the password: a wrong key or a foreign file fails here.
    try {
        db->scalar(QStringLiteral("select count(*) from sqlite_master"));
    } catch (const DbError &e) {
        if (e.kind() == DbError::Kind::Corrupt)
            throw DbError(QStringLiteral("数据库密码不匹配，或该文件不是本程序的数据库。"), DbError::Kind::Corrupt);
        throw;
    }
    db->execScript(QStringLiteral("PRAGMA cache_size=-16384"));
    const QString mode = db->scalar(QStringLiteral("PRAGMA journal_mode=WAL")).toString();
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        throw DbError(QStringLiteral("无法启用数据库的预写日志 (journal_mode=%1)").arg(mode), DbError::Kind::IO);
    db->execScript(QStringLiteral("PRAGMA synchronous=FULL; PRAGMA foreign_keys=OFF;"));
    return db;
}

void Database::fail(int rc, const QString &sql) const {
    throw DbError(engineText(m_db, rc), kindOf(rc), sql);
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
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw DbError(msg, kindOf(rc), sql.size() > 200 ? sql.left(200) + QStringLiteral("...") : sql);
    }
}

RowSet Database::query(const QString &sql, const Params &params) {
    Statement st(*this, sql);
    st.bindAll(params);
    RowSet rs;
    const int n = st.columnCount();
    for (int i = 0; i < n; ++i)
        rs.columns << st.columnName(i);
    while (st.next()) {
        QVector<QVariant> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << st.value(i);
        rs.rows << row;
    }
    return rs;
}

QVariant Database::scalar(const QString &sql, const Params &params) {
    Statement st(*this, sql);
    st.bindAll(params);
    return st.next() ? st.value(0) : QVariant();
}

qint64 Database::lastInsertId() const {
    return sqlite3_last_insert_rowid(m_db);
}
int Database::changes() const {
    return sqlite3_changes(m_db);
}
bool Database::inTransaction() const {
    return sqlite3_get_autocommit(m_db) == 0;
}

bool Database::tableExists(const QString &name) {
    return scalar(QStringLiteral("select count(*) from sqlite_master where type='table' and name=:n"),
                  {{QStringLiteral(":n"), name}})
               .toInt() > 0;
}

QString Database::cipherVersion() {
    try {
        return scalar(QStringLiteral("PRAGMA cipher_version")).toString();
    } catch (const DbError &) {
        return {};
    }
}

void Database::checkpoint() {
    execScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

void Database::backupTo(const QString &target, const std::function<void(int, int)> &progress) {
    const QFileInfo info(target);
    // A name of its own beside the target: two programs closing together never share a file.
    QTemporaryFile tmpFile(info.absoluteDir().filePath(info.fileName() + QStringLiteral(".XXXXXX")));
    tmpFile.setAutoRemove(true);
    if (!tmpFile.open())
        throw DbError(QStringLiteral("无法写入备份文件 ") + QDir::toNativeSeparators(target), DbError::Kind::IO);

    // A consistent snapshot as a plain copy of the encrypted file: with the log moved into the file
    // and the write lock held, nobody can change the file while it is copied. Copying pages through
    // the engine decrypts and encrypts each one and takes twenty times longer on a large file.
    const QString wal = m_path + QStringLiteral("-wal");
    Transaction lock = [this, &wal] {
        for (int attempt = 0;; ++attempt) {
            checkpoint();
            Transaction tx(*this);
            if (!tx.isOutermost())
                throw DbError(QStringLiteral("backup inside an open transaction"));
            if (QFileInfo(wal).size() == 0)
                return tx;
            // Another program wrote between the checkpoint and the lock: let it go and try again.
            if (attempt == 20)
                throw DbError(QStringLiteral("数据库一直在被写入，无法备份"), DbError::Kind::Busy);
        }
    }();
    QFile source(m_path);
    if (!source.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取数据库文件 ") + QDir::toNativeSeparators(m_path), DbError::Kind::IO);
    const qint64 total = source.size();
    const int totalKiB = static_cast<int>((total + 1023) >> 10);
    QByteArray chunk;
    qint64 copied = 0;
    while (copied < total) {
        chunk = source.read(4 << 20);
        if (chunk.isEmpty() || tmpFile.write(chunk) != chunk.size())
            throw DbError(QStringLiteral("无法写入备份文件 ") + QDir::toNativeSeparators(target), DbError::Kind::IO);
        copied += chunk.size();
        if (progress)
            progress(static_cast<int>((copied + 1023) >> 10), totalKiB);
    }
    if (!tmpFile.flush() || !syncFile(tmpFile.handle()))
        throw DbError(QStringLiteral("无法写入备份文件 ") + QDir::toNativeSeparators(target), DbError::Kind::IO);
    lock.rollback(); // nothing was written under it
    tmpFile.close();
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(tmpFile.fileName()).toStdString(),
                            QFile::encodeName(target).toStdString(), ec);
    if (ec)
        throw DbError(QStringLiteral("无法写入备份文件 ") + QDir::toNativeSeparators(target), DbError::Kind::IO);
    tmpFile.setAutoRemove(false); // it has become the target
}

Transaction::Transaction(Database &db) : m_db(&db) {
    if (db.m_depth == 0 && !db.inTransaction()) {
        db.execScript(QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        m_savepoint = QStringLiteral("tx%1").arg(++db.m_savepointSeq);
        db.execScript(QStringLiteral("SAVEPOINT ") + m_savepoint);
    }
    ++db.m_depth;
}

Transaction::Transaction(Transaction &&other) noexcept
    : m_db(other.m_db), m_savepoint(std::move(other.m_savepoint)), m_open(std::exchange(other.m_open, false)) {}

Transaction::~Transaction() {
    if (m_open) {
        try {
            rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit() {
    if (!m_open)
        throw DbError(QStringLiteral("transaction already ended"));
    if (m_savepoint.isEmpty())
        m_db->execScript(QStringLiteral("COMMIT"));
    else
        m_db->execScript(QStringLiteral("RELEASE ") + m_savepoint);
    m_open = false;
    --m_db->m_depth;
}

void Transaction::rollback() {
    if (!m_open)
        return;
    m_open = false;
    --m_db->m_depth;
    if (m_savepoint.isEmpty()) {
        if (m_db->inTransaction())
            m_db->execScript(QStringLiteral("ROLLBACK"));
    } else if (m_db->inTransaction()) {
        m_db->execScript(QStringLiteral("ROLLBACK TO ") + m_savepoint + QStringLiteral("; RELEASE ") + m_savepoint);
    }
}

QString likePrefix(const QString &text) {
    QString out;
    out.reserve(text.size() + 1);
    for (const QChar c : text) {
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
    // NOCASE folds A-Z to a-z before comparing, so the range is taken on the folded text.
    QString lo;
    lo.reserve(typed.size());
    for (const QChar c : typed)
        lo += (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ? QChar(c.unicode() + 32) : c;
    const QString like = QStringLiteral("%1 like :%2_like escape '\\'").arg(column, p);
    Params params{{QLatin1Char(':') + p + QStringLiteral("_lo"), lo},
                  {QLatin1Char(':') + p + QStringLiteral("_like"), likePrefix(typed)}};
    const QChar last = lo.back();
    if (last.isSurrogate() || last.unicode() == 0xFFFF)
        return {QStringLiteral("(%1 >= :%2_lo and %3)").arg(column, p, like), params};
    QString hi = lo;
    hi.back() = QChar(last.unicode() + 1);
    params.push_back({QLatin1Char(':') + p + QStringLiteral("_hi"), hi});
    return {QStringLiteral("(%1 >= :%2_lo and %1 < :%2_hi and %3)").arg(column, p, like), params};
}
