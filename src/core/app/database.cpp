#include "app/database.h"

#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

DbError::DbError(const QString &message) : std::runtime_error(message.toStdString()) {}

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

Statement::Statement(Database &db, const QString &sql) : m_db(&db) {
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db.handle(), utf8.constData(), static_cast<int>(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db.handle())) + QStringLiteral(" [") + sql +
                      QStringLiteral("]"));
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement &&other) noexcept : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)) {}

Statement &Statement::bind(const QString &name, const QVariant &value) {
    const QByteArray key = (name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name).toUtf8();
    const int idx = sqlite3_bind_parameter_index(m_stmt, key.constData());
    if (idx == 0)
        throw DbError(QStringLiteral("unknown parameter ") + name);
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, idx);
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
        case QMetaType::QDateTime: {
            const QByteArray t = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
            rc = sqlite3_bind_text(m_stmt, idx, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDate: {
            const QByteArray t = value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
            rc = sqlite3_bind_text(m_stmt, idx, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray t = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, idx, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        m_db->fail(rc);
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
    m_db->fail(rc);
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
    throw DbError(QStringLiteral("no column ") + name);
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
        const QString msg = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(raw);
        throw DbError(msg);
    }
    std::unique_ptr<Database> db(new Database(raw, path, password));
    if (db->cipherVersion().isEmpty())
        throw DbError(QStringLiteral("数据库引擎不支持加密 (cipher_version 无响应)"));
    const QByteArray key = password.toUtf8();
    if (sqlite3_key(raw, key.constData(), static_cast<int>(key.size())) != SQLITE_OK)
        db->fail(SQLITE_ERROR);
    // The first read proves the password: a wrong key or a foreign file fails here.
    db->scalar(QStringLiteral("select count(*) from sqlite_master"));
    sqlite3_busy_timeout(raw, 30000);
    db->scalar(QStringLiteral("PRAGMA journal_mode=WAL"));
    db->execScript(QStringLiteral("PRAGMA synchronous=FULL; PRAGMA foreign_keys=OFF;"));
    return db;
}

void Database::fail(int rc) const {
    QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
    if (msg.isEmpty())
        msg = QString::fromUtf8(sqlite3_errstr(rc));
    throw DbError(msg);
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
        throw DbError(msg);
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

QString Database::cipherVersion() {
    try {
        return scalar(QStringLiteral("PRAGMA cipher_version")).toString();
    } catch (const DbError &) {
        return {};
    }
}

void Database::backupTo(const QString &target) {
    const QString tmp = target + QStringLiteral(".tmp");
    QFile::remove(tmp);
    // sqlcipher_export copies schema and rows inside one read transaction: a consistent snapshot.
    exec(QStringLiteral("ATTACH DATABASE :file AS bak KEY :key"),
         {{QStringLiteral(":file"), tmp}, {QStringLiteral(":key"), m_password}});
    try {
        scalar(QStringLiteral("SELECT sqlcipher_export('bak')"));
    } catch (const DbError &) {
        execScript(QStringLiteral("DETACH DATABASE bak"));
        QFile::remove(tmp);
        throw;
    }
    execScript(QStringLiteral("DETACH DATABASE bak"));
    QFile::remove(target);
    if (!QFile::rename(tmp, target)) {
        QFile::remove(tmp);
        throw DbError(QStringLiteral("无法写入备份文件 ") + target);
    }
}

Transaction::Transaction(Database &db) : m_db(db) {
    m_db.execScript(QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction() {
    if (m_open) {
        try {
            rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit() {
    m_db.execScript(QStringLiteral("COMMIT"));
    m_open = false;
}

void Transaction::rollback() {
    m_open = false;
    if (m_db.inTransaction())
        m_db.execScript(QStringLiteral("ROLLBACK"));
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
