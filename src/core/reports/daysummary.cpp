// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/daysummary.h"

#include "frontdesk/received.h"
#include "reports/cardqueries.h"

#include "app/clock.h"
#include "app/datamodule.h"
#include "app/errorlog.h"
#include "app/prompts.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QThread>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <tuple>

namespace daysummary {
namespace {

QSet<QString> currentDays(Database &db, const QDate &from, const QDate &to) {
    QSet<QString> out;
    Statement st = db.prepare(QStringLiteral("select Day from RptDay where Day >= :a and Day <= :b"));
    st.bind(QStringLiteral(":a"), dayKey(from));
    st.bind(QStringLiteral(":b"), dayKey(to));
    while (st.next())
        out.insert(st.value(0).toString());
    return out;
}

QVector<QDate> staleList(Database &db, const QDate &from, const QDate &to) {
    QVector<QDate> out;
    if (!from.isValid() || !to.isValid() || from > to)
        return out;
    const QSet<QString> current = currentDays(db, from, to);
    for (QDate d = from; d <= to; d = d.addDays(1))
        if (!current.contains(dayKey(d)))
            out << d;
    return out;
}

// One day's sums, as the summary tables hold them.
struct LineRow {
    QString user;
    int state = 0;
    qint64 lines = 0, num = 0, cost = 0, paid = 0;
    auto key() const { return std::tie(user, state, lines, num, cost, paid); }
    bool operator<(const LineRow &o) const { return key() < o.key(); }
    bool operator==(const LineRow &o) const { return key() == o.key(); }
};
struct ItemRow {
    QString user, item;
    qint64 num = 0, pay = 0;
    auto key() const { return std::tie(user, item, num, pay); }
    bool operator<(const ItemRow &o) const { return key() < o.key(); }
    bool operator==(const ItemRow &o) const { return key() == o.key(); }
};
struct DaySums {
    QVector<LineRow> lines;
    QVector<ItemRow> items;
    void sort() {
        std::sort(lines.begin(), lines.end());
        std::sort(items.begin(), items.end());
    }
    bool operator==(const DaySums &o) const { return lines == o.lines && items == o.items; }
};

// The statements that sum one day, prepared once for a whole rebuild.
class DayBuilder {
public:
    explicit DayBuilder(Database &db)
        : m_lines(db.prepare(QStringLiteral(
              "select a.UserID,a.JZBZ,a.KHConsumeSN,a.SJXFCJE,ConsumeDetail.ID,RealPay,Num,Cost from (ConsumeMaster a "
              "inner join ConsumeMaster b on a.KHConsumeSN=b.JZDH) inner join ConsumeDetail on "
              "ConsumeDetail.KHConsumeSN=b.KHConsumeSN where a.IsCanceled=0 and a.ConsumeTime >= :d1 and "
              "a.ConsumeTime < :d2"))),
          m_items(db.prepare(QStringLiteral(
              "select ConsumeMaster.UserID,ConItemName,sum(Num),sum(RealPay) from ConsumeDetail inner join "
              "ConsumeMaster on ConsumeDetail.KHConsumeSN=ConsumeMaster.KHConsumeSN where IsCanceled=0 and "
              "ConsumeTime >= :d1 and ConsumeTime < :d2 group by ConsumeMaster.UserID,ConItemName"))),
          m_clear(db.prepare(QStringLiteral("delete from RptLineDay where Day=:d"))),
          m_clearItems(db.prepare(QStringLiteral("delete from RptItemDay where Day=:d"))),
          m_addLines(db.prepare(QStringLiteral("insert into RptLineDay(Day,UserID,JZBZ,LineCnt,Num,Cost,Paid) "
                                               "values(:d,:u,:z,:n,:num,:cost,:paid)"))),
          m_addItems(db.prepare(
              QStringLiteral("insert into RptItemDay(Day,UserID,ConItemName,Num,RealPay) values(:d,:u,:i,:num,:pay)"))),
          m_mark(db.prepare(QStringLiteral("insert into RptDay(Day) values(:d)"))),
          m_keptLines(
              db.prepare(QStringLiteral("select UserID,JZBZ,LineCnt,Num,Cost,Paid from RptLineDay where Day=:d"))),
          m_keptItems(
              db.prepare(QStringLiteral("select UserID,ConItemName,Num,RealPay from RptItemDay where Day=:d"))) {}

    // The day's sums from its bills and lines.
    DaySums count(const QDate &day) {
        DaySums out;
        // Keyed by operator and state.
        QHash<std::pair<QString, int>, int> at;
        // Each settling bill's group: its payable is split over its lines in line order, as the
        // line reports split it, and its shares go to its operator's and state's sums. The lines
        // are grouped here rather than ordered by the statement: with an ORDER BY the file's
        // engine walks every line instead of the day's bills.
        struct Group {
            int sums = 0;
            Money payable;
            QVector<std::pair<qint64, Money>> lines; // line ID, received amount
        };
        QHash<QString, Group> groups;
        m_lines.bind(QStringLiteral(":d1"), cardqueries::dayStart(day));
        m_lines.bind(QStringLiteral(":d2"), cardqueries::dayAfter(day));
        while (m_lines.next()) {
            const std::pair<QString, int> k{m_lines.value(0).toString(), m_lines.value(1).toInt()};
            auto it = at.constFind(k);
            if (it == at.constEnd()) {
                it = at.insert(k, static_cast<int>(out.lines.size()));
                out.lines.append(LineRow{k.first, k.second});
            }
            LineRow &s = out.lines[*it];
            const QString bill = m_lines.value(2).toString();
            auto g = groups.find(bill);
            if (g == groups.end())
                g = groups.insert(bill, Group{*it, m_lines.money(3), {}});
            g->lines.append({m_lines.value(4).toLongLong(), m_lines.money(5)});
            ++s.lines;
            s.num += m_lines.value(6).toLongLong();
            s.cost += m_lines.money(7).fen();
        }
        m_lines.reset();
        for (Group &g : groups) {
            std::sort(g.lines.begin(), g.lines.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
            QVector<Money> amounts;
            amounts.reserve(g.lines.size());
            for (const auto &l : g.lines)
                amounts << l.second;
            for (Money share : received::split(g.payable, amounts))
                out.lines[g.sums].paid += share.fen();
        }
        m_items.bind(QStringLiteral(":d1"), cardqueries::dayStart(day));
        m_items.bind(QStringLiteral(":d2"), cardqueries::dayAfter(day));
        while (m_items.next())
            out.items.append(ItemRow{m_items.value(0).toString(), m_items.value(1).toString(),
                                     m_items.value(2).toLongLong(), m_items.value(3).toLongLong()});
        m_items.reset();
        out.sort(); // a stable order for the rows
        return out;
    }

    // What the summary tables hold for the day.
    DaySums kept(const QDate &day) {
        DaySums out;
        m_keptLines.bind(QStringLiteral(":d"), dayKey(day));
        while (m_keptLines.next())
            out.lines.append(LineRow{m_keptLines.value(0).toString(), m_keptLines.value(1).toInt(),
                                     m_keptLines.value(2).toLongLong(), m_keptLines.value(3).toLongLong(),
                                     m_keptLines.value(4).toLongLong(), m_keptLines.value(5).toLongLong()});
        m_keptLines.reset();
        m_keptItems.bind(QStringLiteral(":d"), dayKey(day));
        while (m_keptItems.next())
            out.items.append(ItemRow{m_keptItems.value(0).toString(), m_keptItems.value(1).toString(),
                                     m_keptItems.value(2).toLongLong(), m_keptItems.value(3).toLongLong()});
        m_keptItems.reset();
        return out;
    }

    // Replaces the day's rows with sums and marks the day current (the caller took it out of RptDay
    // or found it missing there).
    void write(const QDate &day, const DaySums &sums) {
        const QString key = dayKey(day);
        for (Statement *st : {&m_clear, &m_clearItems}) {
            st->bind(QStringLiteral(":d"), key);
            st->exec();
            st->reset();
        }
        for (const LineRow &s : sums.lines) {
            m_addLines.bind(QStringLiteral(":d"), key);
            m_addLines.bind(QStringLiteral(":u"), s.user);
            m_addLines.bind(QStringLiteral(":z"), s.state);
            m_addLines.bind(QStringLiteral(":n"), s.lines);
            m_addLines.bind(QStringLiteral(":num"), s.num);
            m_addLines.bind(QStringLiteral(":cost"), s.cost);
            m_addLines.bind(QStringLiteral(":paid"), s.paid);
            m_addLines.exec();
            m_addLines.reset();
        }
        for (const ItemRow &s : sums.items) {
            m_addItems.bind(QStringLiteral(":d"), key);
            m_addItems.bind(QStringLiteral(":u"), s.user);
            m_addItems.bind(QStringLiteral(":i"), s.item);
            m_addItems.bind(QStringLiteral(":num"), s.num);
            m_addItems.bind(QStringLiteral(":pay"), s.pay);
            m_addItems.exec();
            m_addItems.reset();
        }
    }

    void mark(const QDate &day) {
        m_mark.bind(QStringLiteral(":d"), dayKey(day));
        m_mark.exec();
        m_mark.reset();
    }

    void build(const QDate &day) {
        write(day, count(day));
        mark(day);
    }

private:
    Statement m_lines, m_items, m_clear, m_clearItems, m_addLines, m_addItems, m_mark, m_keptLines, m_keptItems;
};

} // namespace

QString dayKey(const QDate &day) {
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

int staleDays(Database &db, const QDate &from, const QDate &to) {
    return static_cast<int>(staleList(db, from, to).size());
}

namespace {
// A step under the write lock, and the gap after it in which other writers get in.
constexpr int kStepMs = 50;
constexpr int kGapMs = 30;

// Sums days[done..] in one transaction of about budgetMs (at least one day); returns the index of
// the first day not summed yet.
int step(Database &db, const QVector<QDate> &days, int done, int budgetMs) {
    Transaction tx(db);
    // On the server the triggers' deletes wait for this lock, so a line written while the days
    // are summed takes its day out again once this commits; a writer already under way is
    // waited for here. Two workstations rebuilding at once take turns.
    if (db.engine() == Database::Engine::PostgreSQL)
        db.exec(QStringLiteral("lock table RptDay in exclusive mode"));
    const auto [lo, hi] = std::minmax_element(days.begin() + done, days.end());
    const QSet<QString> current = currentDays(db, *lo, *hi);
    DayBuilder builder(db);
    QElapsedTimer clock;
    clock.start();
    do {
        if (!current.contains(dayKey(days[done])))
            builder.build(days[done]);
        ++done;
    } while (done < days.size() && clock.elapsed() < budgetMs);
    tx.commit();
    return done;
}
} // namespace

bool refresh(Database &db, const QDate &from, const QDate &to, const std::function<bool(int, int)> &progress) {
    const QVector<QDate> stale = staleList(db, from, to);
    if (stale.isEmpty())
        return true;
    const int total = static_cast<int>(stale.size());
    int done = 0;
    if (progress && !progress(0, total))
        return false;
    while (done < total) {
        // One step: as many days as fit in its budget. The server queues a writer behind the step.
        // Another program writing to the same file instead retries for the lock about every 100 ms:
        // it gets a gap that long between steps (or it could miss every gap until it gives up), and
        // longer steps keep the gaps from adding much to the whole.
        const bool server = db.engine() == Database::Engine::PostgreSQL;
        done = step(db, stale, done, server ? 200 : 400);
        if (progress && !progress(done, total) && done < total)
            return false;
        if (done < total && !server)
            QThread::msleep(100);
    }
    return true;
}

QDate firstDay(Database &db) {
    const QString first =
        db.query(QStringLiteral("select min(ConsumeTime) from ConsumeMaster")).rows.value(0).value(0).toString();
    return QDate::fromString(first.left(10), QStringLiteral("yyyy-MM-dd"));
}

int refreshPast(Database &db, const QDate &today, int budgetMs) {
    QVector<QDate> stale = staleList(db, firstDay(db), today.addDays(-1));
    if (stale.isEmpty())
        return 0;
    std::reverse(stale.begin(), stale.end()); // the latest days are the likeliest to be asked for
    return static_cast<int>(stale.size()) - step(db, stale, 0, budgetMs);
}

QString Check::text() const {
    if (!complete)
        return QStringLiteral("核对已取消：已核对 %1 天，其中 %2 天的汇总与消费明细不符，已重新汇总。")
            .arg(days)
            .arg(differing.size());
    if (differing.isEmpty())
        return QStringLiteral("核对完成：共 %1 天，每日营业汇总与消费明细一致。").arg(days);
    return QStringLiteral("核对完成：共 %1 天，其中 %2 天的汇总与消费明细不符，已重新汇总 (%3)。")
        .arg(days)
        .arg(differing.size())
        .arg(differing.mid(0, 10).join(QStringLiteral(", ")) +
             (differing.size() > 10 ? QStringLiteral(" 等") : QString()));
}

QPair<QDate, QDate> keptRange(Database &db, const QDate &today) {
    QDate from = firstDay(db), to = today;
    const RowSet kept = db.query(QStringLiteral(
        "select min(Day),max(Day) from (select Day from RptDay union all select Day from RptLineDay union all "
        "select Day from RptItemDay) k"));
    const QDate lo = QDate::fromString(kept.rows.value(0).value(0).toString(), QStringLiteral("yyyy-MM-dd"));
    const QDate hi = QDate::fromString(kept.rows.value(0).value(1).toString(), QStringLiteral("yyyy-MM-dd"));
    if (lo.isValid() && (!from.isValid() || lo < from))
        from = lo;
    if (hi.isValid() && hi > to)
        to = hi;
    if (!from.isValid())
        from = today;
    return {from, to};
}

Check verify(Database &db, const QDate &from, const QDate &to, const std::function<bool(int, int)> &progress) {
    Check out;
    if (!from.isValid() || !to.isValid() || from > to) {
        out.complete = true;
        return out;
    }
    const int total = static_cast<int>(from.daysTo(to)) + 1;
    if (progress && !progress(0, total))
        return out;
    const bool server = db.engine() == Database::Engine::PostgreSQL;
    QDate day = from;
    while (day <= to) {
        // A few days at a time under the write lock, as refresh() sums them: a bill written
        // meanwhile waits for the step, and its day is taken out again after it.
        {
            Transaction tx(db);
            if (server)
                db.exec(QStringLiteral("lock table RptDay in exclusive mode"));
            const QSet<QString> current = currentDays(db, day, to);
            DayBuilder builder(db);
            QElapsedTimer clock;
            clock.start();
            do {
                DaySums counted = builder.count(day);
                if (!current.contains(dayKey(day))) {
                    builder.write(day, counted);
                    builder.mark(day);
                    ++out.stale;
                } else {
                    DaySums kept = builder.kept(day);
                    counted.sort();
                    kept.sort();
                    if (!(counted == kept)) {
                        builder.write(day, counted);
                        out.differing << dayKey(day);
                    }
                }
                ++out.days;
                day = day.addDays(1);
            } while (day <= to && clock.elapsed() < kStepMs);
            tx.commit();
        }
        if (progress && !progress(out.days, total) && day <= to)
            return out;
        if (day <= to)
            QThread::msleep(kGapMs);
    }
    out.complete = true;
    return out;
}

Check verify(Database &db, const QDate &today, const std::function<bool(int, int)> &progress) {
    const auto [from, to] = keptRange(db, today);
    return verify(db, from, to, progress);
}

// ---- work on a connection of its own --------------------------------------------------------

namespace {
// The keepers alive, for Paused (all of them live on the window thread).
QList<Keeper *> &keepers() {
    static QList<Keeper *> all;
    return all;
}
} // namespace

Keeper::Keeper(AppContext &ctx, QObject *parent) : QObject(parent), m_ctx(ctx) {
    keepers().append(this);
}

Keeper::~Keeper() {
    stop();
    keepers().removeAll(this);
}

void Keeper::start(int budgetMs, int gapMs) {
    if (m_thread)
        return;
    m_budgetMs = budgetMs;
    m_gapMs = gapMs;
    m_stopping = false;
    m_wanted = true;
    const QDate today = m_ctx.clock->now().date();
    m_thread.reset(QThread::create([this, today] { run(today); }));
    m_thread->setObjectName(QStringLiteral("daysummary::Keeper"));
    m_thread->start(QThread::LowPriority);
}

void Keeper::stop() {
    m_wanted = false;
    halt();
}

void Keeper::halt() {
    if (!m_thread)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread->wait();
    m_thread.reset();
}

void Keeper::pause() {
    halt();
}

void Keeper::resume() {
    if (m_wanted && !m_done)
        start(m_budgetMs, m_gapMs);
}

bool Keeper::isActive() const {
    return m_thread && !m_done;
}

void Keeper::run(QDate today) {
#ifdef Q_OS_LINUX
    // Below the window thread when the processors are busy (QThread's priorities do nothing for
    // ordinary threads here; a thread's own nice value does).
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
#endif
    QString failure;
    bool done = false;
    try {
        std::unique_ptr<Database> db = datamodule::connectDatabase(m_ctx);
        // Its own small page cache: the window's connection keeps the large one.
        if (db->engine() == Database::Engine::Embedded)
            db->execScript(QStringLiteral("PRAGMA cache_size=-8192"));
        std::unique_lock<std::mutex> lock(m_mutex);
        int before = -1;
        int busy = 0;
        while (!m_stopping) {
            lock.unlock();
            int left = -1;
            try {
                left = refreshPast(*db, today, m_budgetMs);
                busy = 0;
            } catch (const DbError &e) {
                // Another connection held the lock past the busy timeout (a long report summing
                // its days, a restore): tried again a little later, a few times.
                if (e.kind() != DbError::Kind::Busy || ++busy > 5)
                    throw;
            }
            lock.lock();
            if (left < 0) {
                m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_stopping; });
                continue;
            }
            // Done once a look finds nothing left twice running: a day a write took out while the
            // last step ran is summed too.
            if (left == 0 && before == 0) {
                done = true;
                break;
            }
            before = left;
            if (left == 0)
                continue;
            // The gap lets the desk's writes (and another workstation's) in between steps.
            m_wake.wait_for(lock, std::chrono::milliseconds(m_gapMs), [this] { return m_stopping; });
        }
    } catch (const DbError &e) {
        // The reports sum what they need themselves; the background work just stops.
        errorlog::write(QStringLiteral("每日营业数据汇总"), e);
        failure = e.text();
        done = true;
    }
    if (!done)
        return; // stopped: resume() goes on where this left off
    QMetaObject::invokeMethod(
        this,
        [this, failure] {
            m_done = true;
            if (m_thread) {
                m_thread->wait();
                m_thread.reset();
            }
            if (!failure.isEmpty())
                emit failed(failure);
            emit finished();
        },
        Qt::QueuedConnection);
}

Paused::Paused() {
    for (Keeper *k : keepers()) {
        if (!k->m_thread)
            continue;
        k->pause();
        m_paused.append(k);
    }
}

Paused::~Paused() {
    for (const QPointer<Keeper> &k : m_paused)
        if (k)
            k->resume();
}

bool inBackground(AppContext &ctx, const QString &text, int total,
                  const std::function<bool(Database &, const std::function<bool(int, int)> &)> &job) {
    std::atomic<int> done{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    bool completed = false;
    std::optional<DbError> failure;
    std::unique_ptr<ProgressReport> report = ctx.prompts->progress(text, total);
    if (!report->step(0))
        return false; // 取消 before anything began
    std::thread worker([&] {
        try {
            std::unique_ptr<Database> db = datamodule::connectDatabase(ctx);
            if (db->engine() == Database::Engine::Embedded)
                db->execScript(QStringLiteral("PRAGMA cache_size=-8192"));
            completed = job(*db, [&](int d, int) {
                done = d;
                return !cancel;
            });
        } catch (const DbError &e) {
            failure = e;
        }
        finished = true;
    });
    // The window thread shows progress and answers 取消; it never waits long on the worker.
    while (!finished) {
        if (!report->step(done) && !cancel)
            cancel = true;
        QThread::msleep(10);
    }
    report->step(done);
    report.reset();
    worker.join();
    if (failure)
        throw *failure;
    return completed && !cancel;
}

bool sumHistory(AppContext &ctx) {
    const QDate yesterday = ctx.clock->now().date().addDays(-1);
    const QDate from = firstDay(ctx.database());
    const int total = staleDays(ctx.database(), from, yesterday);
    if (total == 0)
        return true;
    return inBackground(ctx, QStringLiteral("正在汇总每日营业数据，请稍候..."), total,
                        [&](Database &db, const std::function<bool(int, int)> &progress) {
                            return refresh(db, from, yesterday, progress);
                        });
}

Check verifyWithProgress(AppContext &ctx) {
    const auto [from, to] = keptRange(ctx.database(), ctx.clock->now().date());
    Check out;
    const int total = from <= to ? static_cast<int>(from.daysTo(to)) + 1 : 0;
    inBackground(ctx, QStringLiteral("正在核对每日营业汇总，请稍候..."), total,
                 [&](Database &db, const std::function<bool(int, int)> &progress) {
                     out = verify(db, from, to, progress);
                     return out.complete;
                 });
    return out;
}

} // namespace daysummary
