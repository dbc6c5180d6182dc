// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/appcontext.h"
#include "app/database.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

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

// Keeps the sums of past days current while the program runs, a short step at a time, so that the
// first report over a long period reads sums rather than summing every day first. Steps are skipped
// while a transaction is open; once every past day is current (or a step fails, which is logged) it
// stops and says finished(). Today's sums change with every bill: the reports bring them up to date.
class Keeper : public QObject {
    Q_OBJECT
public:
    // The context's connection is looked up at every step (a restore replaces it).
    explicit Keeper(AppContext &ctx, QObject *parent = nullptr);
    void start(int intervalMs = 250, int budgetMs = 40);
    bool isActive() const;
    // Steps run only while this says yes (the program: no dialog open).
    void setGate(std::function<bool()> gate) { m_gate = std::move(gate); }

signals:
    void finished();

private:
    void tick();

    AppContext &m_ctx;
    std::function<bool()> m_gate;
    QTimer m_timer;
    int m_budgetMs = 40;
};

// "yyyy-MM-dd" as the summary tables key a day.
QString dayKey(const QDate &day);

} // namespace daysummary
