/*
 * Tests the operation log window. It checks the order of oplogview::list and its operator names,
 * key-based paging through reportquery, moduleCaption's code-to-caption table, and clear, which
 * deletes whole days after a confirmation and logs its own row. Helpers insert rows with explicit
 * times and read them back three ways: as the window lists them, as stored in time order, and the
 * last row written. The test clock fixes the current time, so rows the code writes itself carry
 * that clock's time.
 */
#include "testsupport.h"

#include "app/database.h"
#include "reports/reportquery.h"
#include "system/operators.h"
#include "system/oplogview.h"

#include <QTest>

namespace {
// Every row is a success row with an explicit time; one slot passes an empty time to stand for a
// row written without one.
void addRow(Database &db, const QString &user, int code, const QString &time, const QString &text) {
    db.exec(QStringLiteral("insert into OpLog(UserID,PurviewID,Result,Description,OpTime) "
                           "values(:u,:c,'成功',:d,:t)"),
            {{QStringLiteral(":u"), user},
             {QStringLiteral(":c"), code},
             {QStringLiteral(":d"), text},
             {QStringLiteral(":t"), time}});
}

// Every row's description, newest first, as the window lists them.
QStringList listed(Database &db) {
    QStringList out;
    const RowSet r = oplogview::list(db);
    // Reads the description by column name, so the check does not depend on column order.
    for (int i = 0; i < r.size(); ++i)
        out << r.value(i, QStringLiteral("Description")).toString();
    return out;
}

// Every stored row (whoever wrote it): time and description, in time order.
QStringList stored(Database &db) {
    QStringList out;
    // ID breaks ties inside one second, so rows with equal times keep a fixed order.
    const RowSet r = db.query(QStringLiteral("select OpTime,Description from OpLog order by OpTime,ID"));
    for (const auto &row : r.rows)
        out << row[0].toString() + QLatin1Char('|') + row[1].toString();
    return out;
}

// The newest row by ID as "user|code|result|description|time"; an empty table gives an empty
// string.
QString lastRow(Database &db) {
    const RowSet r = db.query(QStringLiteral("select UserID,PurviewID,Result,Description,OpTime from OpLog "
                                             "order by ID desc limit 1"));
    if (r.isEmpty())
        return {};
    QStringList cells;
    for (const auto &v : r.rows[0])
        cells << v.toString();
    return cells.join(QLatin1Char('|'));
}

// Records every question into *asked and always gives the fixed answer; asked must outlive the
// callback.
Confirm answer(bool yes, QStringList *asked) {
    return [yes, asked](const QString &q) {
        *asked << q;
        return yes;
    };
}
} // namespace

class TestOpLogView : public QObject {
    Q_OBJECT
private slots:
    void listNewestFirstWithGoneOperators() {
        TestApp app;
        Database &db = app.db();
        app.addOperator(QStringLiteral("op1"), QStringLiteral("1"), {});
        addRow(db, QStringLiteral("op1"), 1001, QStringLiteral("2026-11-30 09:00:00"), QStringLiteral("a"));
        addRow(db, QStringLiteral("admin"), 9010, QStringLiteral("2026-12-01 08:00:00"), QStringLiteral("b"));
        // An operator that no longer exists: listed under the id the row stored.
        addRow(db, QStringLiteral("gone"), 9010, QStringLiteral("2026-12-01 09:00:00"), QStringLiteral("ghost"));
        // Two rows of one second keep the order they were written in, newest first.
        addRow(db, QStringLiteral("admin"), 2024, QStringLiteral("2026-11-30 09:00:00"), QStringLiteral("c"));
        // The operator id matches whatever its letter case.
        addRow(db, QStringLiteral("OP1"), 2025, QStringLiteral("2026-11-29 23:59:59"), QStringLiteral("d"));
        // A row written without a time (by hand, or by an older program) comes last.
        addRow(db, QStringLiteral("admin"), 2024, QString(), QStringLiteral("none"));
        // ghost and b carry the two latest times. c and a share one second, and c, written later,
        // lists first. d is the earliest timed row, and the row without a time is last.
        const QStringList order{"ghost", "b", "c", "a", "d", "none"};
        QCOMPARE(listed(db), order);
        QCOMPARE(reportquery::count(db, oplogview::listQuery()), 6);

        const RowSet r = oplogview::list(db);
        // The list has seven columns: ID, time, operator id and name, code, result and
        // description.
        QCOMPARE(r.columns.size(), 7);
        QCOMPARE(r.value(1, QStringLiteral("OpTime")).toString(), QStringLiteral("2026-12-01 08:00:00"));
        QCOMPARE(r.value(1, QStringLiteral("UserName")).toString(), QStringLiteral("系统管理员"));
        QCOMPARE(r.value(1, QStringLiteral("UserID")).toString(), QStringLiteral("admin"));
        QCOMPARE(r.value(1, QStringLiteral("Result")).toString(), QStringLiteral("成功"));
        QCOMPARE(r.value(1, QStringLiteral("PurviewID")).toInt(), 9010);
        // The OP1 row gets op1's name too, because the name join ignores letter case.
        QCOMPARE(r.value(3, QStringLiteral("UserName")).toString(), QStringLiteral("op1名"));
        QCOMPARE(r.value(4, QStringLiteral("UserName")).toString(), QStringLiteral("op1名"));
        QCOMPARE(r.value(4, QStringLiteral("UserID")).toString(), QStringLiteral("OP1"));
        // With no Users row, the name falls back to the stored id.
        QCOMPARE(r.value(0, QStringLiteral("UserName")).toString(), QStringLiteral("gone"));
        QCOMPARE(r.value(0, QStringLiteral("UserID")).toString(), QStringLiteral("gone"));
        QVERIFY(r.value(0, QStringLiteral("ID")).toLongLong() > 0);

        // Pages by key follow the same order wherever a page ends: inside the tie of one second,
        // on the last timed row, before the row without a time.
        const ReportQuery q = oplogview::listQuery();
        // Sizes 1 to 7 put a page end at every position, including past all six rows; at size 2
        // the pages are {ghost,b}, {c,a}, {d,none}, then an empty page.
        for (int size = 1; size <= 7; ++size) {
            QStringList paged;
            reportquery::After after;
            for (int pages = 0; pages < 8; ++pages) {
                // Eight pages are enough: size 1 needs six full pages and one empty one.
                const RowSet p = reportquery::page(db, q, after, size);
                for (int i = 0; i < p.size(); ++i)
                    paged << p.value(i, QStringLiteral("Description")).toString();
                if (p.size() < size)
                    break;
                // The key of the page's last row is where the next page starts, so ties and the
                // timeless row must come out in the list's own order.
                after = reportquery::keyOf(q, p, p.size() - 1);
            }
            QCOMPARE(paged, order);
        }
    }

    void deletingAnOperatorKeepsTheirRowsListed() {
        // Deleting an operator is an administrative action: the log still shows what they did.
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        app.addOperator(QStringLiteral("op2"), QStringLiteral("1"), {});
        Database &db = app.db();
        addRow(db, QStringLiteral("op2"), 1004, QStringLiteral("2026-11-30 09:00:00"), QStringLiteral("reserved"));
        // Removing the operator must not cascade to their log rows.
        const Outcome o = operators::remove(*app.ctx, QStringLiteral("op2"), QStringLiteral("op2名"),
                                            [](const QString &) { return true; });
        QVERIFY2(o.ok, qPrintable(o.message));
        QVERIFY(!operators::find(db, QStringLiteral("op2")));
        const RowSet r = oplogview::list(db);
        int row = -1;
        for (int i = 0; i < r.size(); ++i)
            if (r.value(i, QStringLiteral("Description")).toString() == QStringLiteral("reserved"))
                row = i;
        QVERIFY(row >= 0);
        // With the user gone, the row lists under its stored id as its name.
        QCOMPARE(r.value(row, QStringLiteral("UserName")).toString(), QStringLiteral("op2"));
        QCOMPARE(r.value(row, QStringLiteral("PurviewID")).toInt(), 1004);
        QCOMPARE(reportquery::count(db, oplogview::listQuery()), r.size());
        // The list applies no filter: it shows every stored row.
        QCOMPARE(r.size(), db.scalar(QStringLiteral("select count(*) from OpLog")).toInt());
    }

    void moduleCaption_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("caption");
        QTest::newRow("front desk") << 1001 << QStringLiteral("客户开单");
        QTest::newRow("split") << 1006 << QStringLiteral("客户拆单");
        QTest::newRow("void") << 1009 << QStringLiteral("客户免退单");
        QTest::newRow("credit") << 1012 << QStringLiteral("挂账付款");
        QTest::newRow("back office") << 2024 << QStringLiteral("操作日志");
        QTest::newRow("loss") << 2007 << QStringLiteral("卡挂失/解挂处理");
        QTest::newRow("card return") << 2010 << QStringLiteral("退卡处理");
        QTest::newRow("card type deletion") << 2030 << QString();
        QTest::newRow("single sms") << 2043 << QString();
        QTest::newRow("reservation sms") << 2044 << QString();
        QTest::newRow("points exchange cancelled") << 2070 << QString();
        QTest::newRow("permissions and backup") << 4050 << QStringLiteral("权限管理");
        QTest::newRow("backup code") << 4060 << QStringLiteral("数据备份与恢复");
        QTest::newRow("login") << 9010 << QStringLiteral("系统登录");
        QTest::newRow("exit") << 9090 << QStringLiteral("退出系统");
        // Code 0, like the other codes without a caption, gives an empty string.
        QTest::newRow("no code") << 0 << QString();
    }
    void moduleCaption() {
        QFETCH(int, code);
        QFETCH(QString, caption);
        QCOMPARE(oplogview::moduleCaption(code), caption);
    }

    void clearRemovesWholeDays_data() {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<int>("removed");
        // "before" and "tomorrow" each sit one second outside the first test range. Every range
        // covers whole days from 00:00:00 to the end of the last day, so "first" and "today" both
        // fall inside.
        const QStringList all{"2026-10-31 23:59:59|before", "2026-11-01 00:00:00|first", "2026-11-15 12:00:00|middle",
                              "2026-12-01 09:59:59|today", "2026-12-02 00:00:00|tomorrow"};
        QTest::newRow("both ends whole") << QDate(2026, 11, 1) << QDate(2026, 12, 1) << QStringList{all[0], all[4]}
                                         << 3;
        QTest::newRow("one day") << QDate(2026, 11, 15) << QDate(2026, 11, 15)
                                 << QStringList{all[0], all[1], all[3], all[4]} << 1;
        QTest::newRow("today only") << QDate(2026, 12, 1) << QDate(2026, 12, 1)
                                    << QStringList{all[0], all[1], all[2], all[4]} << 1;
        QTest::newRow("no row in range") << QDate(2026, 11, 2) << QDate(2026, 11, 14) << all << 0;
        // A reversed range deletes nothing, yet the clear still succeeds and logs a count of 0.
        QTest::newRow("from after to") << QDate(2026, 12, 1) << QDate(2026, 11, 1) << all << 0;
    }
    void clearRemovesWholeDays() {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, kept);
        QFETCH(int, removed);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Database &db = app.db();
        // The same rows as in the data function, in the same order.
        const QStringList rows{"2026-10-31 23:59:59|before", "2026-11-01 00:00:00|first", "2026-11-15 12:00:00|middle",
                               "2026-12-01 09:59:59|today", "2026-12-02 00:00:00|tomorrow"};
        for (const QString &r : rows)
            addRow(db, QStringLiteral("admin"), 2001, r.section(QLatin1Char('|'), 0, 0),
                   r.section(QLatin1Char('|'), 1));
        QStringList asked;
        const Outcome o = oplogview::clear(*app.ctx, from, to, answer(true, &asked));
        QVERIFY(o.ok);
        QCOMPARE(asked, QStringList{QStringLiteral("确认要删除操作日志吗?")});
        // The clearing's own row is written after the delete, at the clock's time.
        const QString logRow = QStringLiteral("2026-12-01 10:00:00|清除操作日志成功.日期[%1至%2],共%3条")
                                   .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate))
                                   .arg(removed);
        QStringList expected = kept; // every case keeps tomorrow's row, the last by time
        // The clearing row's time falls between "today" and "tomorrow", so it goes in just before
        // the last entry.
        expected.insert(expected.size() - 1, logRow);
        QCOMPARE(stored(db), expected);
        // Written as admin under code 2024, stamped with the clock's time.
        QCOMPARE(lastRow(db), QStringLiteral("admin|2024|成功|") + logRow.section(QLatin1Char('|'), 1) +
                                  QStringLiteral("|2026-12-01 10:00:00"));
    }

    void clearTodayKeepsOnlyItsOwnRow() {
        // The login's row of today goes with the rest of the day; the clearing's row stays.
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        app.ctx->WriteOpLog(9010, oplog::kSuccess, QStringLiteral("登录成功,进入系统."));
        // The clock moves on, so the clearing comes after the login row it removes, and the count
        // is 1.
        app.clock.advanceSecs(60);
        QStringList asked;
        const QDate today = app.clock.now().date();
        QVERIFY(oplogview::clear(*app.ctx, today, today, answer(true, &asked)).ok);
        QCOMPARE(listed(app.db()), QStringList{QStringLiteral("清除操作日志成功.日期[2026-12-01至2026-12-01],共1条")});
    }

    void clearDeclinedChangesNothing() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        addRow(app.db(), QStringLiteral("admin"), 2001, QStringLiteral("2026-11-20 10:00:00"), QStringLiteral("a"));
        const QStringList before = stored(app.db());
        QStringList asked;
        const Outcome o = oplogview::clear(*app.ctx, QDate(2026, 11, 1), QDate(2026, 12, 1), answer(false, &asked));
        QVERIFY(!o.ok);
        QVERIFY(o.message.isEmpty());
        // The question is asked once; declining writes nothing, not even a log row.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(stored(app.db()), before);
    }

    void clearFailureRollsBackAndIsLogged() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        addRow(app.db(), QStringLiteral("admin"), 2001, QStringLiteral("2026-11-20 10:00:00"), QStringLiteral("a"));
        addRow(app.db(), QStringLiteral("admin"), 2001, QStringLiteral("2026-11-21 10:00:00"), QStringLiteral("b"));
        // The delete fails part-way: no row may go.
        app.refuseWrites(QStringLiteral("OpLog"), QStringLiteral("delete"), QStringLiteral("log locked"),
                         QStringLiteral("after"));
        const QStringList before = stored(app.db());
        QStringList asked;
        const Outcome o = oplogview::clear(*app.ctx, QDate(2026, 11, 1), QDate(2026, 12, 1), answer(true, &asked));
        QVERIFY(!o.ok);
        QCOMPARE(o.icon, Prompts::Icon::Error);
        // The message starts with fixed text and carries the database's error text after a line
        // break.
        QVERIFY2(o.message.startsWith(QStringLiteral("清除操作日志失败!\n")), qPrintable(o.message));
        QVERIFY2(o.message.contains(QStringLiteral("log locked")), qPrintable(o.message));
        // The two original rows remain; the third row is the failure entry.
        QCOMPARE(stored(app.db()).mid(0, 2), before);
        QCOMPARE(stored(app.db()).size(), 3);
        QCOMPARE(lastRow(app.db()),
                 QStringLiteral("admin|2024|失败|清除操作日志失败.日期[2026-11-01至2026-12-01]|2026-12-01 10:00:00"));
    }

    void clearRefusesAnInvalidDate() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        QStringList asked;
        // An invalid from date is refused before the question is asked, and nothing is stored, not
        // even a log row.
        const Outcome o = oplogview::clear(*app.ctx, QDate(), QDate(2026, 12, 1), answer(true, &asked));
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("请选择要删除的日期范围!"));
        QVERIFY(asked.isEmpty());
        QVERIFY(stored(app.db()).isEmpty());
    }
};

QTEST_MAIN(TestOpLogView)
#include "tst_oplogview.moc"
