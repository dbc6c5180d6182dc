/*
 * Holds each bill-entry draft with a lock that the operating system or the database server drops
 * when its holder goes away, so other windows can tell a live draft from an abandoned one. take
 * inserts the XFDraft row, locks it and records the pair of connection and draft id in a
 * process-wide registry; release and the destructor undo these steps. The lock is one byte at the
 * draft's offset in a file beside an embedded database, or a two-key session advisory lock on a
 * server. held asks the registry first, then probes the lock without keeping it.
 */
#include "frontdesk/draftlease.h"

#include "app/database.h"

#include <QFile>

#include <mutex>
#include <set>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#if !defined(F_OFD_SETLK)
#error "draft leases need open file description locks (F_OFD_SETLK)"
#endif
#endif

namespace {

// The leases alive in this program, by connection.
std::mutex &registryMutex() {
    static std::mutex m;
    return m;
}
// Keyed by connection address and draft id, so the same draft number on two connections stays
// apart; every access happens under registryMutex.
std::set<std::pair<const Database *, qint64>> &registry() {
    static std::set<std::pair<const Database *, qint64>> r;
    return r;
}

bool embedded(const Database &db) {
    return db.engine() == Database::Engine::Embedded;
}

// For example, "shop.db" gives "shop.db.drafts"; every connection and process on that database
// shares this one file, with each draft as one byte of it.
QString lockPath(const Database &db) {
    return db.path() + QStringLiteral(".drafts");
}

// On a server the drafts of one schema share the first half of a two-part advisory key; the
// second half is the draft.
const QString kServerKey = QStringLiteral("hashtext(current_schema() || '/XFDraft')");

#ifdef Q_OS_WIN
// OPEN_ALWAYS creates the file on first use, and the share flags let other processes open it at
// the same time.
HANDLE openLockFile(const QString &path) {
    return CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}
// Splits the id across the two 32-bit offset halves, so 4294967301 gives Offset 5 and OffsetHigh
// 1.
OVERLAPPED at(qint64 id) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(static_cast<quint64>(id) & 0xffffffffu);
    o.OffsetHigh = static_cast<DWORD>(static_cast<quint64>(id) >> 32);
    return o;
}
bool tryLock(HANDLE h, qint64 id) {
    OVERLAPPED o = at(id);
    return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o) != 0;
}
#else
int openLockFile(const QString &path) {
    // O_CLOEXEC keeps a started child process from inheriting the descriptor, which with open file
    // description locks would carry the lock along.
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}
struct flock byteOf(qint64 id, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(id);
    fl.l_len = 1;
    fl.l_pid = 0; // required by the open-file-description locks
    return fl;
}
#endif

} // namespace

// The file closes first; the registry entry goes only if take finished and release has not run,
// since release clears m_held. A server advisory lock is left as it is.
DraftLease::~DraftLease() {
    unlockFile();
    if (m_held) {
        const std::lock_guard<std::mutex> guard(registryMutex());
        registry().erase({m_db, m_id});
    }
}

std::unique_ptr<DraftLease> DraftLease::take(Database &db, const QString &bill, const QString &user,
                                             const QString &at) {
    const qint64 id =
        db.insert(QStringLiteral("insert into XFDraft(KHConsumeSN,UserID,Started) values(:bill,:user,:at)"),
                  {{QStringLiteral(":bill"), bill}, {QStringLiteral(":user"), user}, {QStringLiteral(":at"), at}},
                  QStringLiteral("DraftID"));
    // If locking fails, the throw destroys this lease, which closes any file it opened; m_held is
    // still false, so the registry stays untouched.
    std::unique_ptr<DraftLease> lease(new DraftLease(db, id));
    if (!lease->lock(db))
        throw DbError(QStringLiteral("cannot hold draft %1 (%2)").arg(id).arg(lockPath(db)), DbError::Kind::IO);
    {
        const std::lock_guard<std::mutex> guard(registryMutex());
        // Registered only once the lock is held, so ownedHere never reports a draft whose lock was
        // refused.
        registry().insert({&db, id});
    }
    lease->m_held = true;
    return lease;
}

bool DraftLease::lock(Database &db) {
    // pg_try_advisory_lock(int, int) returns at once, true when taken; the lock lasts for the
    // session, which is why release needs the connection.
    if (!embedded(db))
        return db
            .scalar(QStringLiteral("select pg_try_advisory_lock(%1, cast(:id as integer))").arg(kServerKey),
                    {{QStringLiteral(":id"), m_id}})
            .toBool();
#ifdef Q_OS_WIN
    HANDLE h = openLockFile(lockPath(db));
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // Kept even when the lock is refused, so the destructor closes it.
    m_handle = h;
    return tryLock(h, m_id);
#else
    m_fd = openLockFile(lockPath(db));
    if (m_fd < 0)
        return false;
    struct flock fl = byteOf(m_id, F_WRLCK);
    int rc;
    // F_OFD_SETLK never waits; only a signal interruption retries, and any other failure, a
    // conflicting lock included, returns false.
    do
        rc = ::fcntl(m_fd, F_OFD_SETLK, &fl);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
#endif
}

void DraftLease::unlockFile() {
    // Closing the file lets its lock go.
#ifdef Q_OS_WIN
    if (m_handle)
        CloseHandle(static_cast<HANDLE>(m_handle));
    m_handle = nullptr;
#else
    // Resetting to -1 makes a second call, such as release followed by the destructor, close
    // nothing.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
#endif
}

void DraftLease::release(Database &db) {
    if (!m_held)
        return;
    {
        const std::lock_guard<std::mutex> guard(registryMutex());
        // The entry goes before the unlock, so ownedHere stops answering for the draft even when
        // the server call fails.
        registry().erase({m_db, m_id});
    }
    m_held = false;
    if (embedded(db)) {
        unlockFile();
        return;
    }
    try {
        db.scalar(QStringLiteral("select pg_advisory_unlock(%1, cast(:id as integer))").arg(kServerKey),
                  {{QStringLiteral(":id"), m_id}});
    } catch (const DbError &) {
        // a connection that is gone holds nothing any more
    }
}

bool DraftLease::ownedHere(const Database &db, qint64 id) {
    const std::lock_guard<std::mutex> guard(registryMutex());
    return registry().count({&db, id}) > 0;
}

bool DraftLease::held(Database &db, qint64 id) {
    if (id <= 0)
        return false;
    if (ownedHere(db, id))
        return true;
    // A two-key lock shows in pg_locks with its halves as classid and objid and objsubid 2; the
    // mask turns a negative hash into the unsigned value classid holds, so -1 becomes 4294967295.
    if (!embedded(db))
        return db.scalar(QStringLiteral("select count(*) from pg_locks where locktype='advisory' and granted and "
                                        "objsubid=2 and database=(select oid from pg_database where "
                                        "datname=current_database()) and classid=cast(cast(%1 as bigint) & "
                                        "4294967295 as oid) and objid=cast(:id as oid)")
                             .arg(kServerKey),
                         {{QStringLiteral(":id"), id}})
                   .toLongLong() > 0;
#ifdef Q_OS_WIN
    HANDLE h = openLockFile(lockPath(db));
    if (h == INVALID_HANDLE_VALUE)
        return true; // cannot tell: keep the lines
    // The probe takes the byte and frees it at once; success means nobody held it.
    const bool free = tryLock(h, id);
    if (free) {
        OVERLAPPED o = at(id);
        UnlockFileEx(h, 0, 1, 0, &o);
    }
    CloseHandle(h);
    return !free;
#else
    const int fd = openLockFile(lockPath(db));
    if (fd < 0)
        return true; // cannot tell: keep the lines
    struct flock fl = byteOf(id, F_WRLCK);
    int rc;
    do
        rc = ::fcntl(fd, F_OFD_GETLK, &fl);
    while (rc != 0 && errno == EINTR);
    ::close(fd);
    // F_OFD_GETLK leaves l_type as F_UNLCK only when the lock could be placed; a failing call
    // counts as held.
    return rc != 0 || fl.l_type != F_UNLCK;
#endif
}
