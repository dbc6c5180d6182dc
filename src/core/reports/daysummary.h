// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/appcontext.h"
#include "app/database.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Per-day sums of the bill lines, kept so that a report over months or years reads a few rows a day
// instead of every line. A day's sums are current while its date is in RptDay: a trigger takes the
// date out whenever a bill opened that day, a bill settled under one opened that day, or a line of
// either changes. refresh() sums every day of a period that is not current again, from the bills,
// by the same rules as the line reports, and marks it current.
//
// RptLineDay (financial report): per day of the settling bill's opening, its operator and state,
// the lines of the bills it settled, not reversed: LineCnt, Num, Cost and Paid (the lines' received
// amounts, each group's payable split over its lines by received::split as the line reports show
// them).
// RptItemDay (sales chart): per day of the line's own bill, its operator and the item name, the
// lines of bills not reversed: Num and RealPay.
//
// A day is midnight to the next midnight of the stored opening texts, which are written in full
// ("yyyy-MM-dd HH:mm:ss").
namespace daysummary {

// Makes the sums of every day from `from` to `to` (both included) current. Rebuilding takes the
// write lock a few days at a time, so the front desk waits at most for one such step; another
// workstation rebuilding the same days at once is waited for, not repeated. progress(done, total)
// follows the days rebuilt (not called when every day is current); when it says false, the days
// summed so far are kept and refresh() stops and returns false.
bool refresh(Database &db, const QDate &from, const QDate &to,
             const std::function<bool(int done, int total)> &progress = {});

// How many days from..to are not current.
int staleDays(Database &db, const QDate &from, const QDate &to);

// One short step of background work: sums, in one transaction of about budgetMs (at least one
// day), the days before `today` that are not current, the latest first, from the first bill's day.
// Returns how many such days are left.
int refreshPast(Database &db, const QDate &today, int budgetMs);

// The day of the first bill (invalid without bills).
QDate firstDay(Database &db);

// What verify() found.
struct Check {
    int days = 0;          // days looked at
    int stale = 0;         // days that were not current, summed now
    QStringList differing; // days ("yyyy-MM-dd") kept as current whose sums were not the lines': summed again
    bool complete = false; // false: cancelled before the last day
    QString text() const;  // what the program tells the operator
};

// Counts every day from..to again from the bills and lines and compares it with the kept sums; a
// day whose sums differ is summed again, a day not current is summed. Works a short step at a time
// under the write lock (the desk's writes wait at most one step). progress(done, total) follows
// the days; when it says false the check stops (what it summed is kept) and is not complete.
Check verify(Database &db, const QDate &from, const QDate &to,
             const std::function<bool(int done, int total)> &progress = {});
// The same over every day there are bills or kept sums for, up to `today`.
Check verify(Database &db, const QDate &today, const std::function<bool(int done, int total)> &progress = {});

// The check with progress through the context's prompts ("正在核对每日营业汇总，请稍候..." and 取消),
// run on a connection of its own on another thread while the window thread shows the progress.
// Throws DbError. The program runs it on demand (数据备份与恢复) and after a restore: call it once
// ctx.db is the connection to the restored data, e.g.
//     const daysummary::Check c = daysummary::verifyWithProgress(ctx);
Check verifyWithProgress(AppContext &ctx);

// Sums every past day that is not current (from the first bill to yesterday) with progress through
// the context's prompts and a working 取消, on a connection of its own on another thread. Start-up
// runs it once after a file was migrated from before schema::kSumsRebuiltAt, so that no report
// waits for history. False when cancelled (the keeper sums the rest later). Throws DbError.
bool sumHistory(AppContext &ctx);

// Runs job(db, progress) on a new connection to the context's database (datamodule::connectDatabase)
// in a thread of its own. Meanwhile this thread shows text with a bar of total steps and 取消
// through ctx.prompts: job's progress(done, total) moves the bar and says false once 取消 was
// pressed. Returns job's answer (false when cancelled); rethrows job's DbError here.
bool inBackground(
    AppContext &ctx, const QString &text, int total,
    const std::function<bool(Database &db, const std::function<bool(int done, int total)> &progress)> &job);

// Keeps the sums of past days current while the program runs, so that the first report over a
// long period reads sums rather than summing every day first. It works in a thread of its own, on
// a connection of its own (a second connection to the file, or a second session on the server),
// in steps of about budgetMs under the write lock with a gap of gapMs after each, so the desk's
// writes wait at most one step and the window thread never waits for it. Once every past day is
// current, or a step fails (logged, and failed() says so first), it stops and says finished() on
// the window thread. Today's sums change with every bill: the reports bring them up to date.
//
// Stop and restart: stop() (also at destruction) waits for the step under way and closes the
// connection; pause() and resume() do the same but resume() starts again only when it was
// running and not finished. Before anything replaces the database file or the server's tables
// (a restore), hold a daysummary::Paused for the replacement: every keeper is stopped while it
// lives and resumed, on a fresh connection to the new data, when it goes.
class Keeper : public QObject {
    Q_OBJECT
public:
    // The connection is opened from the context's settings (datamodule::connectDatabase) at start.
    explicit Keeper(AppContext &ctx, QObject *parent = nullptr);
    ~Keeper() override;
    void start(int budgetMs = 40, int gapMs = 40);
    void stop();
    void pause();
    void resume();
    bool isActive() const; // started and not finished

signals:
    void finished();
    void failed(const QString &text);

private:
    friend class Paused;
    void run(QDate today); // the worker thread
    void halt();           // stops the thread, keeps m_wanted

    AppContext &m_ctx;
    std::unique_ptr<QThread> m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false; // under m_mutex
    bool m_wanted = false;   // started and not stopped by stop()
    bool m_done = false;     // every past day current (or failed)
    int m_budgetMs = 40;
    int m_gapMs = 40;
};

// Every keeper stops while this lives (each waits for its step under way) and starts again when
// it goes. Window thread only.
class Paused {
public:
    Paused();
    ~Paused();
    Paused(const Paused &) = delete;
    Paused &operator=(const Paused &) = delete;

private:
    QList<QPointer<Keeper>> m_paused;
};

// "yyyy-MM-dd" as the summary tables key a day.
QString dayKey(const QDate &day);

} // namespace daysummary
