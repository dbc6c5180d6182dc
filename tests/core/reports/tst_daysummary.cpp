// SPDX-License-Identifier: GPL-3.0-or-later
// The kept day sums against the lines they are summed from: every kind of write takes its days
// out, the check finds and mends days that drifted anyway, and the background work keeps off the
// window thread.
#include "testsupport.h"

#include "reports/daysummary.h"
#include "reports/financequeries.h"
#include "reports/reportquery.h"
#include "reports/salesqueries.h"
#include "schema/schema.h"
#include "system/backup.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

const Confirm yes = [](const QString &) { return true; };

const QDate kFrom(2026, 11, 20);
const QDate kTo(2026, 11, 30); // today is 2026-12-01

void bill(Database &db, const QString &sn, const QString &time, const QString &user = QStringLiteral("01")) {
    db.exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,ConsumeTime,JZBZ,XFZL,JZDH,UserID,SJXFCJE) "
                           "values(:sn,:t,1,100,:sn,:u,0)"),
            {{QStringLiteral(":sn"), sn}, {QStringLiteral(":t"), time}, {QStringLiteral(":u"), user}});
}

void line(Database &db, const QString &sn, const QString &item, qint64 fen) {
    db.exec(QStringLiteral("insert into ConsumeDetail(KHConsumeSN,ConItemName,Price,Num,Cost,Rebate,RealPay) "
                           "values(:sn,:i,:c,1,:c,100,:c)"),
            {{QStringLiteral(":sn"), sn}, {QStringLiteral(":i"), item}, {QStringLiteral(":c"), fen}});
}

// Bills on three days of the period, settled at their amount (the payable is the lines' sum).
void threeDays(Database &db) {
    bill(db, QStringLiteral("B1"), QStringLiteral("2026-11-21 10:00:00"));
    line(db, QStringLiteral("B1"), QStringLiteral("足疗"), 8800);
    line(db, QStringLiteral("B1"), QStringLiteral("茶水"), 1000);
    bill(db, QStringLiteral("B2"), QStringLiteral("2026-11-24 23:59:59"), QStringLiteral("02"));
    line(db, QStringLiteral("B2"), QStringLiteral("搓背"), 3000);
    bill(db, QStringLiteral("B3"), QStringLiteral("2026-11-28 00:00:00"));
    line(db, QStringLiteral("B3"), QStringLiteral("足疗"), 8800);
    db.exec(QStringLiteral("update ConsumeMaster set SJXFCJE=(select sum(RealPay) from ConsumeDetail where "
                           "ConsumeDetail.KHConsumeSN=ConsumeMaster.KHConsumeSN)"));
}

qint64 count(Database &db, const char *table) {
    return db.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toLongLong();
}

// The financial report and the sales chart over the period, from the kept sums (brought up to
// date first, as the reports do) and by walking the lines: they must agree.
void sameAsTheLines(Database &db, const char *step) {
    financequeries::DetailFilter f;
    for (bool &s : f.states)
        s = false; // every state
    f.from = kFrom;
    f.to = kTo;
    const QStringList fields{QStringLiteral("Num"), QStringLiteral("Cost"), QStringLiteral("SSJE")};
    const ReportQuery kept = financequeries::detailQuery(f);
    QVERIFY2(kept.summary, step);
    ReportQuery walked = kept;
    walked.summary = {};
    const auto a = reportquery::summarize(db, kept, fields);
    const auto b = reportquery::summarize(db, walked, fields);
    QVERIFY2(
        a.rows == b.rows && a.totals == b.totals,
        qPrintable(QStringLiteral("%1: %2 rows kept, %3 walked").arg(QLatin1String(step)).arg(a.rows).arg(b.rows)));
    const RowSet chart = salesqueries::itemSales(db, {}, kFrom, kTo);
    const RowSet lines = db.query(QStringLiteral(
        "select ConItemName,sum(Num) as sl1,sum(RealPay) as je1 from ConsumeDetail inner join ConsumeMaster on "
        "ConsumeDetail.KHConsumeSN=ConsumeMaster.KHConsumeSN where IsCanceled=0 and ConsumeTime >= '2026-11-20' and "
        "ConsumeTime < '2026-12-01' group by ConItemName order by ConItemName"));
    QVERIFY2(chart.rows == lines.rows, step);
}

// The opening-time check taken off, as a file of version 8 has it.
void dropTimeCheck(Database &db) {
    if (db.engine() == Database::Engine::PostgreSQL)
        db.exec(QStringLiteral("alter table ConsumeMaster drop constraint ck_ConsumeMaster_time"));
    else
        db.execScript(QStringLiteral("drop trigger tr_ConsumeMaster_time_ins; drop trigger tr_ConsumeMaster_time_upd"));
}

} // namespace

class TestDaySummary : public QObject {
    Q_OBJECT
private slots:
    // INSERT OR REPLACE removes the old row without a DELETE: its day must go out all the same.
    void replaceTakesTheOldRowsDayOut_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("bill moved to another day")
            << "insert or replace into ConsumeMaster(KHConsumeSN,ConsumeTime,JZBZ,XFZL,JZDH,UserID,SJXFCJE) "
               "values('B1','2026-11-25 08:00:00',1,100,'B1','01',9800)";
        QTest::newRow("line moved to another bill")
            << "insert or replace into ConsumeDetail(ID,KHConsumeSN,ConItemName,Price,Num,Cost,Rebate,RealPay) "
               "select ID,'B3',ConItemName,Price,Num,Cost,Rebate,RealPay from ConsumeDetail where KHConsumeSN='B2'";
    }
    void replaceTakesTheOldRowsDayOut() {
        TestApp app;
        if (TestApp::onServer())
            QSKIP("INSERT OR REPLACE is the embedded engine's statement");
        QFETCH(QString, sql);
        Database &db = app.db();
        threeDays(db);
        sameAsTheLines(db, "seeded");
        db.exec(sql);
        sameAsTheLines(db, "replaced");
        // A second connection (as the keeper has) follows the same rule.
        auto other = app.connectAgain();
        daysummary::refresh(db, kFrom, kTo);
        other->exec(QStringLiteral("insert or replace into ConsumeMaster(KHConsumeSN,ConsumeTime,JZBZ,XFZL,JZDH,"
                                   "UserID,SJXFCJE) values('B3','2026-11-29 08:00:00',1,100,'B3','01',0)"));
        sameAsTheLines(db, "replaced on another connection");
    }

    // TRUNCATE fires no row trigger: every kept day goes.
    void truncateTakesEveryDayOut_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("lines") << "truncate ConsumeDetail";
        QTest::newRow("bills and lines") << "truncate ConsumeMaster, ConsumeDetail";
    }
    void truncateTakesEveryDayOut() {
        TestApp app;
        if (!TestApp::onServer())
            QSKIP("TRUNCATE is the server's statement (the file's DELETE without WHERE fires the triggers)");
        QFETCH(QString, sql);
        Database &db = app.db();
        threeDays(db);
        sameAsTheLines(db, "seeded");
        db.exec(sql);
        QCOMPARE(daysummary::staleDays(db, kFrom, kTo), static_cast<int>(kFrom.daysTo(kTo)) + 1);
        QCOMPARE(count(db, "RptLineDay") + count(db, "RptItemDay"), 0);
        sameAsTheLines(db, "truncated");
    }

    // A bill's day is the first ten characters of its opening time, and a day's sums take the
    // times from its midnight to the next: only the full form keeps both the same. Other forms are
    // refused when written, on a new bill and on a changed one.
    void openingTimeOnlyInFullForm_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("taken");
        QTest::newRow("full") << "2026-11-25 10:00:00" << true;
        QTest::newRow("midnight") << "2026-11-25 00:00:00" << true;
        QTest::newRow("date only") << "2026-11-25" << false; // would fall into the 24th's sums
        QTest::newRow("T") << "2026-11-25T10:00:00" << false;
        QTest::newRow("no seconds") << "2026-11-25 10:00" << false;
        QTest::newRow("one-digit hour") << "2026-11-25 9:00:00" << false;
        QTest::newRow("one-digit day") << "2026-11-5 10:00:00" << false;
        QTest::newRow("slashes") << "2026/11/25 10:00:00" << false;
        QTest::newRow("milliseconds") << "2026-11-25 10:00:00.123" << false;
        QTest::newRow("hour 24") << "2026-11-25 24:00:00" << false;
        QTest::newRow("empty") << "" << false;
    }
    void openingTimeOnlyInFullForm() {
        QFETCH(QString, time);
        QFETCH(bool, taken);
        TestApp app;
        Database &db = app.db();
        threeDays(db);
        daysummary::refresh(db, kFrom, kTo);
        for (const QString &sql :
             {QStringLiteral("insert into ConsumeMaster(KHConsumeSN,ConsumeTime,JZDH) values('N1',:t,'N1')"),
              QStringLiteral("update ConsumeMaster set ConsumeTime=:t where KHConsumeSN='B2'")}) {
            bool refused = false;
            try {
                db.exec(sql, {{QStringLiteral(":t"), time}});
            } catch (const DbError &e) {
                refused = true;
                QCOMPARE(e.kind(), DbError::Kind::Constraint);
            }
            QVERIFY2(refused != taken, qPrintable(sql));
        }
        db.exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,ConsumeTime,JZDH) values('N2',NULL,'N2')"));
        sameAsTheLines(db, "after the writes");
    }

    // A file of version 8 with times in other forms: the upgrade writes them in full, keeps (and
    // logs) what it cannot read, drops every kept day, and start-up sums history once with progress.
    void upgradeWritesTimesInFullAndSumsHistory() {
        TestApp app;
        Database &db = app.db();
        threeDays(db);
        daysummary::refresh(db, kFrom, kTo);
        dropTimeCheck(db);
        bill(db, QStringLiteral("T1"), QStringLiteral("2026-11-26T09:30:00"));
        line(db, QStringLiteral("T1"), QStringLiteral("茶水"), 500);
        bill(db, QStringLiteral("T2"), QStringLiteral("2026-11-27"));
        line(db, QStringLiteral("T2"), QStringLiteral("茶水"), 700);
        bill(db, QStringLiteral("T3"), QStringLiteral("2026/11/29 8:05:00"));
        bill(db, QStringLiteral("T4"), QStringLiteral("不详"));
        // Summed before the upgrade, and drifted: these must not survive it.
        db.exec(QStringLiteral("insert into RptDay(Day) values('2026-11-26')"));
        db.exec(QStringLiteral("update RptLineDay set Paid=Paid+1"));
        db.exec(QStringLiteral("update schema_version set version=8"));

        QCOMPARE(schema::migrate(db), 8);
        QCOMPARE(schema::version(db), schema::kCurrentVersion);
        const auto time = [&db](const char *sn) {
            return db
                .scalar(QStringLiteral("select ConsumeTime from ConsumeMaster where KHConsumeSN=:sn"),
                        {{QStringLiteral(":sn"), QString::fromLatin1(sn)}})
                .toString();
        };
        QCOMPARE(time("T1"), QStringLiteral("2026-11-26 09:30:00"));
        QCOMPARE(time("T2"), QStringLiteral("2026-11-27 00:00:00"));
        QCOMPARE(time("T3"), QStringLiteral("2026-11-29 08:05:00"));
        QCOMPARE(time("T4"), QStringLiteral("不详")); // history is not thrown away
        QFile log(QDir(app.dir.path()).filePath(QStringLiteral("error.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(QStringLiteral("T4 [不详]")));
        QCOMPARE(count(db, "RptDay") + count(db, "RptLineDay") + count(db, "RptItemDay"), 0);
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec(QStringLiteral("update ConsumeMaster set ConsumeTime='2026-11-26' "
                                                                 "where KHConsumeSN='T1'")));

        // What start-up does after such an upgrade: every past day from the first bill's, on another
        // connection, while this thread shows the progress.
        app.prompts.progressTexts.clear();
        app.prompts.progressSteps.clear();
        QVERIFY(daysummary::sumHistory(*app.ctx));
        QCOMPARE(app.prompts.progressTexts, QStringList{QStringLiteral("正在汇总每日营业数据，请稍候...")});
        QCOMPARE(app.prompts.progressSteps.back(), 10); // 11-21 .. 11-30
        QCOMPARE(daysummary::staleDays(db, QDate(2026, 11, 21), kTo), 0);
        QCOMPARE(daysummary::staleDays(db, QDate(2026, 12, 1), QDate(2026, 12, 1)), 1); // not today
        sameAsTheLines(db, "after the upgrade");
        // Nothing left: no progress shown at all.
        app.prompts.progressTexts.clear();
        QVERIFY(daysummary::sumHistory(*app.ctx));
        QVERIFY(app.prompts.progressTexts.isEmpty());
    }

    // 取消 stops the history: what was summed stays, the rest is left for the keeper.
    void historyCancelled() {
        TestApp app;
        Database &db = app.db();
        for (int d = 0; d < 40; ++d) {
            const QString sn = QStringLiteral("H%1").arg(d);
            bill(db, sn, QDate(2026, 10, 1).addDays(d).toString(QStringLiteral("yyyy-MM-dd 12:00:00")));
            line(db, sn, QStringLiteral("足疗"), 100 + d);
        }
        app.prompts.cancelProgressAt = 0;
        QVERIFY(!daysummary::sumHistory(*app.ctx));
        QVERIFY(daysummary::staleDays(db, QDate(2026, 10, 1), kTo) > 0);
    }

    // Initialisation empties the bills: the sums summed from them go too.
    void initialisationClearsTheSums() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Database &db = app.db();
        threeDays(db);
        daysummary::refresh(db, kFrom, kTo);
        QVERIFY(count(db, "RptLineDay") > 0 && count(db, "RptItemDay") > 0);
        QVERIFY(backup::initialise(*app.ctx, QStringLiteral("1"), QStringLiteral("1"), yes).ok);
        QCOMPARE(count(db, "RptDay"), 0);
        QCOMPARE(count(db, "RptLineDay"), 0);
        QCOMPARE(count(db, "RptItemDay"), 0);
    }

    // Sums changed behind the triggers' back (or by a hole not known yet) are found by the check,
    // which sums those days again; days not current are summed; days without bills but with kept
    // rows are cleared.
    void checkFindsAndMendsDriftedDays() {
        TestApp app;
        Database &db = app.db();
        threeDays(db);
        daysummary::refresh(db, kFrom, kTo);
        db.exec(QStringLiteral("update RptLineDay set Paid=Paid+1 where Day='2026-11-21'"));
        db.exec(QStringLiteral("delete from RptItemDay where Day='2026-11-24'"));
        db.exec(QStringLiteral("insert into RptItemDay(Day,UserID,ConItemName,Num,RealPay) "
                               "values('2026-11-22','01','幽灵',1,100)"));
        db.exec(QStringLiteral("delete from RptDay where Day='2026-11-28'"));

        const daysummary::Check c = daysummary::verify(db, app.clock.now().date());
        QVERIFY(c.complete);
        QCOMPARE(c.differing, (QStringList{QStringLiteral("2026-11-21"), QStringLiteral("2026-11-22"),
                                           QStringLiteral("2026-11-24")}));
        QCOMPARE(c.days, 12); // 11-20 (kept, without bills) to today
        QCOMPARE(c.stale, 2); // 11-28, and today
        QVERIFY(c.text().contains(QStringLiteral("3 天")));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from RptItemDay where ConItemName='幽灵'")).toInt(), 0);
        sameAsTheLines(db, "mended");
        const daysummary::Check again = daysummary::verify(db, app.clock.now().date());
        QVERIFY(again.complete);
        QVERIFY(again.differing.isEmpty());
        QCOMPARE(again.stale, 0);
        QCOMPARE(again.text(), QStringLiteral("核对完成：共 12 天，每日营业汇总与消费明细一致。"));
    }

    // Through the prompts, on another connection: progress to the last day, and 取消 that works.
    void checkWithProgress() {
        TestApp app;
        Database &db = app.db();
        threeDays(db);
        daysummary::refresh(db, kFrom, kTo);
        db.exec(QStringLiteral("update RptLineDay set Num=Num+1 where Day='2026-11-28'"));
        const daysummary::Check c = daysummary::verifyWithProgress(*app.ctx);
        QVERIFY(c.complete);
        QCOMPARE(c.differing, QStringList{QStringLiteral("2026-11-28")});
        QCOMPARE(app.prompts.progressTexts, QStringList{QStringLiteral("正在核对每日营业汇总，请稍候...")});
        QCOMPARE(app.prompts.progressSteps.back(), 12);
        sameAsTheLines(db, "checked");

        app.prompts.cancelProgressAt = 0;
        const daysummary::Check cancelled = daysummary::verifyWithProgress(*app.ctx);
        QVERIFY(!cancelled.complete);
        QVERIFY(cancelled.text().startsWith(QStringLiteral("核对已取消")));
    }

    // The keeper sums on its own thread and connection: the window thread's event loop keeps
    // running while it works, and the desk's writes meanwhile are waited for, never refused.
    void keeperWorksBesideTheDesk() {
        TestApp app; // today is 2026-12-01
        Database &db = app.db();
        for (int d = 0; d < 200; ++d) {
            const QString sn = QStringLiteral("K%1").arg(d);
            bill(db, sn, QDate(2026, 5, 1).addDays(d).toString(QStringLiteral("yyyy-MM-dd 12:00:00")));
            line(db, sn, QStringLiteral("足疗"), 100 + d);
        }
        bill(db, QStringLiteral("T1"), QStringLiteral("2026-12-01 09:00:00"));
        daysummary::Keeper keeper(*app.ctx);
        QSignalSpy finished(&keeper, &daysummary::Keeper::finished);
        QSignalSpy failed(&keeper, &daysummary::Keeper::failed);
        keeper.start(5, 1);
        QVERIFY(keeper.isActive());
        int writes = 0;
        while (finished.isEmpty() && writes < 100) {
            Transaction tx(db); // the desk writes a line to a past day while the keeper works
            line(db, QStringLiteral("K%1").arg(writes % 200), QStringLiteral("茶水"), 10);
            tx.commit();
            ++writes;
            QTest::qWait(1);
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        QCOMPARE(failed.count(), 0);
        QVERIFY(!keeper.isActive());
        QVERIFY(writes > 0);
        // Days the desk wrote to after the keeper summed them are stale again; the rest are summed.
        const int stale = daysummary::staleDays(db, QDate(2026, 5, 1), kTo);
        QVERIFY(daysummary::staleDays(db, QDate(2026, 12, 1), QDate(2026, 12, 1)) == 1);
        QVERIFY2(stale <= 1, qPrintable(QString::number(stale))); // a write before finished() arrived
        const daysummary::Check c = daysummary::verify(db, QDate(2026, 5, 1), kTo);
        QVERIFY(c.differing.isEmpty()); // what it kept is what the lines say
    }

    // Stopped (as before a restore replaces the file) it closes its connection and does nothing
    // more; resumed, it goes on to the end.
    void keeperPausesAndResumes() {
        TestApp app;
        Database &db = app.db();
        for (int d = 0; d < 60; ++d) {
            const QString sn = QStringLiteral("P%1").arg(d);
            bill(db, sn, QDate(2026, 9, 1).addDays(d).toString(QStringLiteral("yyyy-MM-dd 12:00:00")));
            line(db, sn, QStringLiteral("足疗"), 100);
        }
        daysummary::Keeper keeper(*app.ctx);
        QSignalSpy finished(&keeper, &daysummary::Keeper::finished);
        keeper.start(1, 50);
        int kept = 0;
        {
            daysummary::Paused paused;
            kept = static_cast<int>(count(db, "RptDay"));
            QTest::qWait(200);
            QCOMPARE(count(db, "RptDay"), kept); // nothing while paused
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        QCOMPARE(daysummary::staleDays(db, QDate(2026, 9, 1), kTo), 0);
        keeper.resume(); // finished: nothing to start again
        QVERIFY(!keeper.isActive());
    }
};

QTEST_MAIN(TestDaySummary)
#include "tst_daysummary.moc"
