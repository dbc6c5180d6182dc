// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/daysummary.h"

#include "frontdesk/received.h"
#include "reports/cardqueries.h"

#include "app/clock.h"
#include "app/errorlog.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QThread>

#include <algorithm>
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

// The statements that sum one day, prepared once for a whole rebuild.
class DayBuilder {
public:
    explicit DayBuilder(Database &db)
        : m_lines(db.prepare(QStringLiteral(
              "select a.UserID,a.JZBZ,a.KHConsumeSN,a.SJXFCJE,ConsumeDetail.ID,RealPay,Num,Cost from (ConsumeMaster a "
              "inner join ConsumeMaster b on a.KHConsumeSN=b.JZDH) inner join ConsumeDetail on "
              "ConsumeDetail.KHConsumeSN=b.KHConsumeSN where a.IsCanceled=0 and a.ConsumeTime >= :d1 and "
              "a.ConsumeTime < :d2 order by a.KHConsumeSN,ConsumeDetail.ID"))),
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
          m_mark(db.prepare(QStringLiteral("insert into RptDay(Day) values(:d)"))) {}

    void build(const QDate &day) {
        const QString key = dayKey(day);
        for (Statement *st : {&m_clear, &m_clearItems}) {
            st->bind(QStringLiteral(":d"), key);
            st->exec();
            st->reset();
        }
        struct Sums {
            qint64 lines = 0, num = 0, cost = 0, paid = 0;
        };
        // Keyed by operator and state, in the order first met (a stable order for the rows).
        QHash<std::pair<QString, int>, int> at;
        QVector<std::pair<std::pair<QString, int>, Sums>> groups;
        // The lines come group by group (the settling bill, then the line): each group's payable is
        // split over its lines as the line reports split it, and its shares go to its sums.
        int groupSums = -1; // where the group's shares go
        QString group;
        Money payable;
        QVector<Money> amounts;
        const auto endGroup = [&] {
            if (groupSums >= 0)
                for (Money share : received::split(payable, amounts))
                    groups[groupSums].second.paid += share.fen();
            amounts.clear();
        };
        m_lines.bind(QStringLiteral(":d1"), cardqueries::dayStart(day));
        m_lines.bind(QStringLiteral(":d2"), cardqueries::dayAfter(day));
        while (m_lines.next()) {
            const std::pair<QString, int> k{m_lines.value(0).toString(), m_lines.value(1).toInt()};
            auto it = at.constFind(k);
            if (it == at.constEnd()) {
                it = at.insert(k, static_cast<int>(groups.size()));
                groups.append({k, Sums{}});
            }
            Sums &s = groups[*it].second;
            if (const QString bill = m_lines.value(2).toString(); groupSums < 0 || bill != group) {
                endGroup();
                group = bill;
                payable = m_lines.money(3);
                groupSums = *it; // the group's operator and state are its settling bill's
            }
            amounts << m_lines.money(5);
            ++s.lines;
            s.num += m_lines.value(6).toLongLong();
            s.cost += m_lines.money(7).fen();
        }
        m_lines.reset();
        endGroup();
        for (const auto &[k, s] : groups) {
            m_addLines.bind(QStringLiteral(":d"), key);
            m_addLines.bind(QStringLiteral(":u"), k.first);
            m_addLines.bind(QStringLiteral(":z"), k.second);
            m_addLines.bind(QStringLiteral(":n"), s.lines);
            m_addLines.bind(QStringLiteral(":num"), s.num);
            m_addLines.bind(QStringLiteral(":cost"), s.cost);
            m_addLines.bind(QStringLiteral(":paid"), s.paid);
            m_addLines.exec();
            m_addLines.reset();
        }
        m_items.bind(QStringLiteral(":d1"), cardqueries::dayStart(day));
        m_items.bind(QStringLiteral(":d2"), cardqueries::dayAfter(day));
        QVector<std::tuple<QString, QString, qint64, qint64>> items;
        while (m_items.next())
            items.append({m_items.value(0).toString(), m_items.value(1).toString(), m_items.value(2).toLongLong(),
                          m_items.value(3).toLongLong()});
        m_items.reset();
        for (const auto &[user, item, num, pay] : items) {
            m_addItems.bind(QStringLiteral(":d"), key);
            m_addItems.bind(QStringLiteral(":u"), user);
            m_addItems.bind(QStringLiteral(":i"), item);
            m_addItems.bind(QStringLiteral(":num"), num);
            m_addItems.bind(QStringLiteral(":pay"), pay);
            m_addItems.exec();
            m_addItems.reset();
        }
        m_mark.bind(QStringLiteral(":d"), key);
        m_mark.exec();
        m_mark.reset();
    }

private:
    Statement m_lines, m_items, m_clear, m_clearItems, m_addLines, m_addItems, m_mark;
};

} // namespace

QString dayKey(const QDate &day) {
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

int staleDays(Database &db, const QDate &from, const QDate &to) {
    return static_cast<int>(staleList(db, from, to).size());
}

namespace {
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

int refreshPast(Database &db, const QDate &today, int budgetMs) {
    const QString first =
        db.query(QStringLiteral("select min(ConsumeTime) from ConsumeMaster")).rows.value(0).value(0).toString();
    const QDate from = QDate::fromString(first.left(10), QStringLiteral("yyyy-MM-dd"));
    QVector<QDate> stale = staleList(db, from, today.addDays(-1));
    if (stale.isEmpty())
        return 0;
    std::reverse(stale.begin(), stale.end()); // the latest days are the likeliest to be asked for
    return static_cast<int>(stale.size()) - step(db, stale, 0, budgetMs);
}

Keeper::Keeper(AppContext &ctx, QObject *parent) : QObject(parent), m_ctx(ctx) {
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &Keeper::tick);
}

void Keeper::start(int intervalMs, int budgetMs) {
    m_budgetMs = budgetMs;
    m_timer.start(intervalMs);
}

bool Keeper::isActive() const {
    return m_timer.isActive();
}

void Keeper::tick() {
    // Never inside someone else's transaction (a dialog's event loop may run while one is open).
    if (!m_ctx.db || m_ctx.db->inTransaction() || (m_gate && !m_gate()))
        return;
    try {
        if (refreshPast(*m_ctx.db, m_ctx.clock->now().date(), m_budgetMs) > 0)
            return;
    } catch (const DbError &e) {
        // The reports sum what they need themselves; the background work just stops.
        errorlog::write(QStringLiteral("每日营业数据汇总"), e);
    }
    m_timer.stop();
    emit finished();
}

} // namespace daysummary
