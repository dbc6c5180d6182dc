#pragma once

#include <QString>

#include <memory>

class Database;

// Who is still entering the lines of a bill. Every consumption window registers a draft (an
// XFDraft row) and holds it with a lock that the system lets go when the program ends in any way:
// a byte of the file beside the database, locked through the open file itself (so two connections
// of one process hold different drafts), or a session advisory lock on a server. The lines a
// window has not placed carry its draft (ConsumeDetail.XDDraft); only a draft nobody holds any
// more has lost its writer, and only its lines may be discarded by another window.
class DraftLease {
public:
    ~DraftLease();
    DraftLease(const DraftLease &) = delete;
    DraftLease &operator=(const DraftLease &) = delete;

    // Inside the caller's write transaction: a new XFDraft row for the bill, held from here on.
    // Throws DbError when the lock cannot be taken.
    static std::unique_ptr<DraftLease> take(Database &db, const QString &bill, const QString &user, const QString &at);

    qint64 id() const { return m_id; }
    // Lets the draft go (the window closed). On a server this needs the connection, so it is done
    // here and never by the destructor, which only lets go of the file's lock.
    void release(Database &db);

    // Whether a running program holds the draft (this one included). Draft 0 is no one's.
    static bool held(Database &db, qint64 id);
    // Whether this connection holds the draft through a lease still alive in this program.
    static bool ownedHere(const Database &db, qint64 id);

private:
    DraftLease(const Database &db, qint64 id) : m_db(&db), m_id(id) {}
    bool lock(Database &db);
    void unlockFile();

    const Database *m_db; // only to tell this connection's leases apart; never used to run SQL
    qint64 m_id;
    bool m_held = false;
#ifdef Q_OS_WIN
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};
