/*
 * Keeps a lock on a file named after the database plus ".lock" so that programs sharing one
 * database can see each other. Every instance holds a shared lock from construction to
 * destruction, and makeExclusive trades it for an exclusive one only while no other process holds
 * any. A process-wide map keyed by absolute path owns this program's one lock per database: hold
 * creates it, and release destroys it, which unlocks and closes the file. The serverinstance
 * functions do the same job with PostgreSQL advisory locks held by the session, keyed on a hash of
 * the database and schema names.
 */
#include "app/instancelock.h"

#include "app/database.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <map>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

QString InstanceLock::lockPath(const QString &databasePath) {
    return databasePath + QStringLiteral(".lock");
}

namespace {
// A function-local static built on first use; entries own their locks, so erasing one runs the
// destructor.
std::map<QString, std::unique_ptr<InstanceLock>> &ownLocks() {
    static std::map<QString, std::unique_ptr<InstanceLock>> locks;
    return locks;
}
// Keys by absolute path, so "db.sqlite" and "./db.sqlite" given from the same working directory
// find the same entry.
QString key(const QString &databasePath) {
    return QFileInfo(databasePath).absoluteFilePath();
}
} // namespace

void InstanceLock::hold(const QString &databasePath) {
    // operator[] inserts an empty pointer for a new key; an existing lock is kept, so a second
    // hold for the same file does nothing.
    auto &lock = ownLocks()[key(databasePath)];
    if (!lock)
        lock = std::make_unique<InstanceLock>(databasePath);
}

InstanceLock *InstanceLock::held(const QString &databasePath) {
    const auto found = ownLocks().find(key(databasePath));
    return found == ownLocks().end() ? nullptr : found->second.get();
}

void InstanceLock::release(const QString &databasePath) {
    ownLocks().erase(key(databasePath));
}

InstanceLock::InstanceLock(const QString &databasePath) : m_path(lockPath(databasePath)) {
#ifdef Q_OS_WIN
    // OPEN_ALWAYS creates the file when it is missing; the full sharing mode lets other programs
    // open the same file, since only the byte lock below has to exclude them.
    HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(m_path.utf16()), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    m_handle = h;
#else
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return;
#endif
    // A restore running in another program holds it exclusively for a moment.
    for (int attempt = 0; attempt < 50 && !m_shared; ++attempt) {
        // Up to 50 tries 100 ms apart, about five seconds in all; if every try fails the object
        // stays unheld and held() is false.
        m_shared = lock(false, false);
        if (!m_shared)
            QThread::msleep(100);
    }
}

InstanceLock::~InstanceLock() {
    unlock();
#ifdef Q_OS_WIN
    if (m_handle)
        CloseHandle(static_cast<HANDLE>(m_handle));
#else
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

// Locks one byte at offset zero on Windows and the whole file with flock elsewhere; wait=false
// asks the system to refuse at once instead of blocking.
bool InstanceLock::lock(bool exclusive, bool wait) {
#ifdef Q_OS_WIN
    if (!m_handle)
        return false;
    OVERLAPPED at{};
    DWORD flags = exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if (!wait)
        flags |= LOCKFILE_FAIL_IMMEDIATELY;
    return LockFileEx(static_cast<HANDLE>(m_handle), flags, 0, 1, 0, &at) != 0;
#else
    if (m_fd < 0)
        return false;
    int op = exclusive ? LOCK_EX : LOCK_SH;
    if (!wait)
        op |= LOCK_NB;
    // flock is retried when a signal interrupts it, so false means a real refusal or error.
    int rc;
    do
        rc = ::flock(m_fd, op);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
#endif
}

void InstanceLock::unlock() {
    // Nothing to release when neither flag is set, for example after a failed start.
    if (!held())
        return;
#ifdef Q_OS_WIN
    OVERLAPPED at{};
    UnlockFileEx(static_cast<HANDLE>(m_handle), 0, 1, 0, &at);
#else
    ::flock(m_fd, LOCK_UN);
#endif
    m_shared = m_exclusive = false;
}

bool InstanceLock::makeExclusive() {
    if (m_exclusive)
        return true;
    // Changing the kind of lock is not atomic on either system: ours is let go first, so a
    // refusal takes the shared one back.
    unlock();
    if (lock(true, false)) {
        m_exclusive = true;
        return true;
    }
    m_shared = lock(false, false);
    return false;
}

void InstanceLock::makeShared() {
    if (!m_exclusive)
        return;
    unlock();
    m_shared = lock(false, false);
}

namespace serverinstance {
namespace {
// The key is an SQL expression evaluated on the server, so every program on the same database and
// schema computes the same number.
const QString kKey = QStringLiteral("hashtext(current_database() || '/' || current_schema())");
} // namespace

void hold(Database &db) {
    if (db.engine() == Database::Engine::PostgreSQL)
        db.scalar(QStringLiteral("select pg_try_advisory_lock_shared(%1)").arg(kKey));
}

bool takeAlone(Database &db) {
    // A session never conflicts with its own locks: only the other programs' shared ones count.
    return db.scalar(QStringLiteral("select pg_try_advisory_lock(%1)").arg(kKey)).toBool();
}

void endAlone(Database &db) {
    // Releases the exclusive advisory lock; the shared one taken by hold stays with the session.
    db.scalar(QStringLiteral("select pg_advisory_unlock(%1)").arg(kKey));
}
} // namespace serverinstance
