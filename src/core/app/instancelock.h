#pragma once

#include <QString>

class Database;

// Which programs have the database file open. Each holds a shared lock on a file beside the
// database for as long as it runs; an operation that replaces or empties the whole database turns
// its own lock into an exclusive one, which the system grants only while no other program holds
// one. The locks belong to the open file, so a program that ends in any way releases its lock.
class InstanceLock {
public:
    // Takes the shared lock on databasePath + ".lock" (waits a few seconds for an exclusive holder).
    explicit InstanceLock(const QString &databasePath);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    bool held() const { return m_shared || m_exclusive; }
    // True when no other program holds the database; the lock is then exclusive until makeShared.
    bool makeExclusive();
    void makeShared();

    static QString lockPath(const QString &databasePath);

    // This program's own lock on a database file: taken when start-up opens the file, let go when
    // the program closes it. held() is null when it has none (a server database).
    static void hold(const QString &databasePath);
    static InstanceLock *held(const QString &databasePath);
    static void release(const QString &databasePath);

    // Exclusive for the life of the scope; alone() says whether it was granted.
    class Alone {
    public:
        explicit Alone(InstanceLock *lock) : m_lock(lock), m_alone(lock && lock->makeExclusive()) {}
        ~Alone() {
            if (m_alone)
                m_lock->makeShared();
        }
        Alone(const Alone &) = delete;
        Alone &operator=(const Alone &) = delete;
        bool alone() const { return m_alone; }

    private:
        InstanceLock *m_lock;
        bool m_alone;
    };

private:
    bool lock(bool exclusive, bool wait);
    void unlock();

    QString m_path;
#ifdef Q_OS_WIN
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
    bool m_shared = false;
    bool m_exclusive = false;
};

// The same on a database server, where the other programs run on other workstations: each
// program's session holds a shared advisory lock keyed on the database and schema; an exclusive
// one is granted only while no other session holds the shared one. The server lets a session's
// locks go when it ends.
namespace serverinstance {
void hold(Database &db);      // this program's shared lock (not waited for: a restore ends soon)
bool takeAlone(Database &db); // false when another program is connected
void endAlone(Database &db);
} // namespace serverinstance
