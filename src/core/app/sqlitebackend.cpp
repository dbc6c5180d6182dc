// The embedded engine: an encrypted SQLCipher file (SQLite 3.15 core).

#include "app/dbbackend.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <filesystem>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif
#include <system_error>

namespace {
bool syncFile(int fd) {
#ifdef Q_OS_WIN
    return _commit(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}
} // namespace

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

[[noreturn]] void fail(sqlite3 *db, int rc, const QString &sql = {}) {
    throw DbError(engineText(db, rc), kindOf(rc), sql);
}

class SqliteCursor : public DbCursor {
public:
    SqliteCursor(sqlite3 *db, const QString &sql) : m_db(db) {
        const QByteArray utf8 = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &m_stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            fail(db, rc, sql);
        }
    }
    ~SqliteCursor() override { sqlite3_finalize(m_stmt); }
    SqliteCursor(const SqliteCursor &) = delete;
    SqliteCursor &operator=(const SqliteCursor &) = delete;

    QString sql() const override {
        const char *s = m_stmt ? sqlite3_sql(m_stmt) : nullptr;
        return s ? QString::fromUtf8(s) : QString();
    }

    void bind(const QString &name, const QVariant &value) override {
        const QByteArray key = name.toUtf8();
        const int idx = sqlite3_bind_parameter_index(m_stmt, key.constData());
        if (idx == 0)
            throw DbError(QStringLiteral("unknown parameter ") + name, DbError::Kind::Other, sql());
        int rc = SQLITE_OK;
        switch (value.typeId()) {
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(m_stmt, idx);
            break;
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(m_stmt, idx, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_stmt, idx, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            rc = sqlite3_bind_blob(m_stmt, idx, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray t = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, idx, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        }
        }
        if (rc != SQLITE_OK)
            fail(m_db, rc, sql());
    }

    bool next() override {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        sqlite3_reset(m_stmt);
        fail(m_db, rc, sql());
    }

    void reset() override {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

    int columnCount() const override { return sqlite3_column_count(m_stmt); }
    QString columnName(int i) const override { return QString::fromUtf8(sqlite3_column_name(m_stmt, i)); }

    QVariant value(int i) const override {
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_INTEGER:
            return QVariant::fromValue<qint64>(sqlite3_column_int64(m_stmt, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(m_stmt, i);
        case SQLITE_TEXT:
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i)),
                                     sqlite3_column_bytes(m_stmt, i));
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, i)),
                              sqlite3_column_bytes(m_stmt, i));
        default:
            return {};
        }
    }
    qint64 fen(int i) const override { return sqlite3_column_int64(m_stmt, i); }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

class SqliteBackend : public DbBackend {
public:
    SqliteBackend(sqlite3 *db, QString path, QString password)
        : m_db(db), m_path(std::move(path)), m_password(std::move(password)) {}
    ~SqliteBackend() override { sqlite3_close_v2(m_db); }
    SqliteBackend(const SqliteBackend &) = delete;
    SqliteBackend &operator=(const SqliteBackend &) = delete;

    Database::Engine engine() const override { return Database::Engine::Embedded; }
    QString describe() const override { return m_path; }

    std::unique_ptr<DbCursor> prepare(const QString &sql) override { return std::make_unique<SqliteCursor>(m_db, sql); }

    void execScript(const QString &sql) override {
        char *err = nullptr;
        const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_free(err);
            throw DbError(msg, kindOf(rc), sql.size() > 200 ? sql.left(200) + QStringLiteral("...") : sql);
        }
    }

    QVariant scalar(const QString &sql, const QString &param = {}) {
        SqliteCursor c(m_db, sql);
        if (!param.isNull())
            c.bind(QStringLiteral(":p"), param);
        return c.next() ? c.value(0) : QVariant();
    }

    QString returning(const QString &) const override { return {}; }
    qint64 lastInsertId() override { return sqlite3_last_insert_rowid(m_db); }
    int changes() const override { return sqlite3_changes(m_db); }
    bool inTransaction() const override { return sqlite3_get_autocommit(m_db) == 0; }
    // The write lock is taken at the start, so a transaction never fails half-way for a lock.
    void begin() override { execScript(QStringLiteral("BEGIN IMMEDIATE")); }
    void commit() override { execScript(QStringLiteral("COMMIT")); }
    void rollback() override { execScript(QStringLiteral("ROLLBACK")); }

    QStringList names(const QString &sql, const QString &param = {}, int column = 0) {
        SqliteCursor c(m_db, sql);
        if (!param.isNull())
            c.bind(QStringLiteral(":p"), param);
        QStringList out;
        while (c.next())
            out << c.value(column).toString();
        return out;
    }
    QStringList tables() override {
        return names(QStringLiteral("select name from sqlite_master where type='table' and name not like 'sqlite_%'"));
    }
    QStringList columns(const QString &table) override {
        QString quoted = table;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return names(QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted), {}, 1);
    }
    QStringList indexes(const QString &table) override {
        return names(
            QStringLiteral("select name from sqlite_master where type='index' and tbl_name=:p and sql is not null"),
            table);
    }

    QString ddl(const QString &neutral) const override {
        static const QHash<QString, QString> words{
            {QStringLiteral("CI_TEXT"), QStringLiteral("TEXT COLLATE NOCASE")},
            {QStringLiteral("AUTO_ID"), QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")},
            {QStringLiteral("NOW_TEXT"), QStringLiteral("TEXT DEFAULT (datetime('now','localtime'))")},
            {QStringLiteral("ROW_ORDER"), QString()}, // every table has its rowid
        };
        return dbbackend::translateDdl(neutral, words);
    }
    void lockSchema() override {} // BEGIN IMMEDIATE already holds the file's write lock

    QString cipherVersion() override {
        try {
            return scalar(QStringLiteral("PRAGMA cipher_version")).toString();
        } catch (const DbError &) {
            return {};
        }
    }

    void checkpoint() override { execScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); }
    void releaseMemory() override {
        sqlite3_db_release_memory(m_db);
        DbBackend::releaseMemory();
    }
    void *nativeHandle() const override { return m_db; }

    void backupTo(const QString &target, const std::function<void(int, int)> &progress) override;

    sqlite3 *m_db;
    QString m_path;
    QString m_password;
};

void SqliteBackend::backupTo(const QString &target, const std::function<void(int, int)> &progress) {
    if (inTransaction())
        throw DbError(QStringLiteral("backup inside an open transaction"));
    const QFileInfo info(target);
    // A name of its own beside the target: two programs closing together never share a file.
    QTemporaryFile tmpFile(info.absoluteDir().filePath(info.fileName() + QStringLiteral(".XXXXXX")));
    tmpFile.setAutoRemove(true);
    if (!tmpFile.open())
        throw DbError(QStringLiteral("无法写入备份文件 ") + QDir::toNativeSeparators(target), DbError::Kind::IO);

    // A consistent snapshot as a plain copy of the encrypted file: with the log moved into the file
    // and the write lock held, nobody can change the file while it is copied. Copying pages through
    // the engine decrypts and encrypts each one and takes six times longer on a large file.
    const QString wal = m_path + QStringLiteral("-wal");
    for (int attempt = 0;; ++attempt) {
        checkpoint();
        begin();
        if (QFileInfo(wal).size() == 0)
            break;
        // Another program wrote between the checkpoint and the lock: let it go and try again.
        rollback();
        if (attempt == 20)
            throw DbError(QStringLiteral("数据库一直在被写入，无法备份"), DbError::Kind::Busy);
    }
    struct Unlock {
        SqliteBackend *b;
        ~Unlock() {
            try {
                b->rollback(); // nothing was written under the lock
            } catch (...) {
            }
        }
    } unlock{this};
    QFile source(m_path);
    if (!source.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取数据库文件 ") + QDir::toNativeSeparators(m_path), DbError::Kind::IO);
    const qint64 total = source.size();
    const int totalKiB = static_cast<int>((total + 1023) >> 10);
    qint64 copied = 0;
    while (copied < total) {
        const QByteArray chunk = source.read(4 << 20);
        if (chunk.isEmpty() || tmpFile.write(chunk) != chunk.size())
            throw DbError(QStringLiteral("无法写入备份文件 ") + QDir::toNativeSeparators(target), DbError::Kind::IO);
        copied += chunk.size();
        if (progress)
            progress(static_cast<int>((copied + 1023) >> 10), totalKiB);
    }
    if (!tmpFile.flush() || !syncFile(tmpFile.handle()))
        throw DbError(QStringLiteral("无法写入备份文件 ") + QDir::toNativeSeparators(target), DbError::Kind::IO);
    tmpFile.close();
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(tmpFile.fileName()).toStdString(),
                            QFile::encodeName(target).toStdString(), ec);
    if (ec)
        throw DbError(QStringLiteral("无法写入备份文件 ") + QDir::toNativeSeparators(target), DbError::Kind::IO);
    tmpFile.setAutoRemove(false); // it has become the target
}

} // namespace

namespace dbbackend {

QString translateDdl(const QString &neutral, const QHash<QString, QString> &words) {
    static const QRegularExpression word(QStringLiteral("\\b[A-Z_]+\\b"));
    QString out;
    out.reserve(neutral.size() + neutral.size() / 4);
    qsizetype at = 0;
    auto it = word.globalMatch(neutral);
    while (it.hasNext()) {
        const auto m = it.next();
        const auto found = words.constFind(m.captured());
        if (found == words.constEnd())
            continue;
        out += QStringView(neutral).mid(at, m.capturedStart() - at);
        out += *found;
        at = m.capturedEnd();
    }
    out += QStringView(neutral).mid(at);
    return out;
}

namespace {
std::unique_ptr<DbBackend> openOnce(const QString &path, const QString &password) {
    sqlite3 *raw = nullptr;
    const QByteArray file = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(file.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = engineText(raw, rc);
        sqlite3_close_v2(raw);
        throw DbError(msg, kindOf(rc));
    }
    auto db = std::make_unique<SqliteBackend>(raw, path, password);
    sqlite3_extended_result_codes(raw, 1);
    // Before the first read: a lock held by another program is waited for a few seconds, not forever.
    sqlite3_busy_timeout(raw, Database::kBusyTimeoutMs);
    if (db->cipherVersion().isEmpty())
        throw DbError(QStringLiteral("数据库引擎不支持加密 (cipher_version 无响应)"));
    const QByteArray key = password.toUtf8();
    if (sqlite3_key(raw, key.constData(), static_cast<int>(key.size())) != SQLITE_OK)
        fail(raw, SQLITE_ERROR);
    // The first read proves the password: a wrong key or a foreign file fails here.
    try {
        db->scalar(QStringLiteral("select count(*) from sqlite_master"));
    } catch (const DbError &e) {
        if (e.kind() == DbError::Kind::Corrupt)
            throw DbError(QStringLiteral("数据库密码不匹配，或该文件不是本程序的数据库。"), DbError::Kind::Corrupt);
        throw;
    }
    // 16 MiB of page cache per connection: the reports read a year no slower than with more, and
    // what a larger cache fills stays resident for as long as the program runs.
    db->execScript(QStringLiteral("PRAGMA cache_size=-16384; PRAGMA temp_store=MEMORY"));
    const QString mode = db->scalar(QStringLiteral("PRAGMA journal_mode=WAL")).toString();
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        throw DbError(QStringLiteral("无法启用数据库的预写日志 (journal_mode=%1)").arg(mode), DbError::Kind::IO);
    // recursive_triggers: the row INSERT OR REPLACE removes fires its delete triggers too (the kept
    // day sums count on that). No trigger of ours writes the table it is on, so nothing recurses.
    db->execScript(QStringLiteral("PRAGMA synchronous=FULL; PRAGMA foreign_keys=OFF; PRAGMA recursive_triggers=ON;"));
    return db;
}
} // namespace

std::unique_ptr<DbBackend> openSqlite(const QString &path, const QString &password) {
    // Two programs starting together on a new file: the one that did not write the first page may
    // have read the file while it was still empty and takes it for a foreign file. A file that was
    // empty when we came is opened again once the other has written it.
    const QFileInfo before(path);
    const bool wasEmpty = !before.exists() || before.size() == 0;
    for (int attempt = 0;; ++attempt) {
        try {
            return openOnce(path, password);
        } catch (const DbError &e) {
            if (!wasEmpty || e.kind() != DbError::Kind::Corrupt || attempt == 20)
                throw;
            sqlite3_sleep(50);
        }
    }
}

} // namespace dbbackend
