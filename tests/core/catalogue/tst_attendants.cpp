/*
 * Tests adding, changing, deleting and filtering attendants in the fwyxx table. Each change goes
 * through attendants::add, modify or remove on a TestApp context and returns an Outcome carrying a
 * message, a focus field and an icon. Successful and failed deletes write an OpLog row, as do
 * successful adds and changes. The tests read back both the table and that log. Refusals must
 * leave the table and the log exactly as they were.
 */
#include "testsupport.h"

#include "app/database.h"
#include "catalogue/attendants.h"

#include <QTest>

using attendants::Attendant;

namespace {
// Builds an attendant in which only the number, name and sex vary. The other fields are fixed, so
// the tests compare just the parts they change.
Attendant make(const QString &no, const QString &name, const QString &sex = QStringLiteral("女")) {
    return {no, name, sex, QStringLiteral("高级"), QStringLiteral("1234"), QStringLiteral("备注"), 0};
}

// Each OpLog row is flattened to user|purview|result|description in ID order, so a whole log can
// be compared as one list.
QStringList logRows(Database &db) {
    QStringList out;
    const RowSet r = db.query(QStringLiteral("select UserID,PurviewID,Result,Description from OpLog order by ID"));
    for (const auto &row : r.rows)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString());
    return out;
}
} // namespace

class TestAttendants : public QObject {
    Q_OBJECT
private slots:
    void addStoresAsTypedAndLogs() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        // The number and name are given with a trailing and a leading blank to show that add
        // stores them exactly as typed.
        const Outcome o = attendants::add(*app.ctx, make(QStringLiteral("007 "), QStringLiteral(" 小红")));
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("增加服务员成功!"));
        const auto a = attendants::find(app.db(), QStringLiteral("007 "));
        QVERIFY(a);
        QCOMPARE(a->fwy, QStringLiteral(" 小红"));
        QCOMPARE(a->zjhm, QStringLiteral("1234"));
        // The trailing blank is part of the number: the bare digits are another attendant.
        QVERIFY(!attendants::find(app.db(), QStringLiteral("007")));
        QVERIFY(attendants::add(*app.ctx, make(QStringLiteral("007"), QStringLiteral("小兰"))).ok);
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from fwyxx")).toInt(), 2);
        // Two separate success rows show that "007 " and "007" were added as distinct attendants.
        QCOMPARE(logRows(app.db()), (QStringList{QStringLiteral("admin|2041|成功|增加服务员成功.服务员编号:[007 ]"),
                                                 QStringLiteral("admin|2041|成功|增加服务员成功.服务员编号:[007]")}));
    }

    // The checks run in a fixed order: a blank number, then a number already taken, then a missing
    // name. Each row is built so that an earlier check would fire first if the order changed.
    void addRefusalsInOrder_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no number") << ""
                                   << ""
                                   << "请输入服务员编号!"
                                   << "fedtID";
        QTest::newRow("blank number") << "  "
                                      << "某"
                                      << "请输入服务员编号!"
                                      << "fedtID";
        QTest::newRow("taken before name") << "A01"
                                           << ""
                                           << "您输入的服务员编号已被使用,请输入别的编号!"
                                           << "fedtID";
        // The fixture already holds "A01", so "a01" is refused, which shows the duplicate check
        // ignores letter case.
        QTest::newRow("taken ignoring case") << "a01"
                                             << "某"
                                             << "您输入的服务员编号已被使用,请输入别的编号!"
                                             << "fedtID";
        QTest::newRow("no name") << "A02"
                                 << ""
                                 << "请输入服务员姓名!"
                                 << "fedtXM";
    }
    void addRefusalsInOrder() {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestApp app;
        QVERIFY(attendants::add(*app.ctx, make(QStringLiteral("A01"), QStringLiteral("甲"))).ok);
        // The count is taken after the setup add, so any extra log row written by the refused add
        // would show up.
        const int logs = logRows(app.db()).size();
        const Outcome o = attendants::add(*app.ctx, make(number, name));
        QVERIFY(!o.ok);
        QCOMPARE(o.message, message);
        QCOMPARE(o.focus, focus);
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from fwyxx")).toInt(), 1);
        QCOMPARE(logRows(app.db()).size(), logs);
    }

    void modifyKeepsNumberAndLogs() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        QVERIFY(attendants::add(*app.ctx, make(QStringLiteral("A01"), QStringLiteral("甲"))).ok);
        // An empty name is refused on modify as well, with the same message and focus as on add.
        Outcome o = attendants::modify(*app.ctx, make(QStringLiteral("A01"), QString()));
        QCOMPARE(o.message, QStringLiteral("请输入服务员姓名!"));
        QCOMPARE(o.focus, QStringLiteral("fedtXM"));
        Attendant changed = make(QStringLiteral("A01"), QStringLiteral("乙"), QStringLiteral("男"));
        changed.bz = QStringLiteral("夜班");
        o = attendants::modify(*app.ctx, changed);
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("修改服务员信息完成!"));
        const auto a = attendants::find(app.db(), QStringLiteral("A01"));
        QCOMPARE(a->fwy, QStringLiteral("乙"));
        QCOMPARE(a->xb, QStringLiteral("男"));
        QCOMPARE(a->bz, QStringLiteral("夜班"));
        QCOMPARE(logRows(app.db()).last(), QStringLiteral("admin|2041|成功|修改服务员成功.服务员工号:[A01]"));
    }

    void deleteBusyAttendantAndLog() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        QVERIFY(attendants::add(*app.ctx, make(QStringLiteral("B01"), QStringLiteral("忙人"))).ok);
        app.db().exec(QStringLiteral("update fwyxx set gzcs=2"));
        const RowSet before = attendants::list(app.db());
        // gzcs 2 is shown as busy, and remove still deletes the attendant.
        QCOMPARE(attendants::stateText(before.value(0, QStringLiteral("gzcs")).toInt()), QStringLiteral("正忙"));
        QVERIFY(attendants::remove(*app.ctx, QStringLiteral("B01"), QStringLiteral("忙人")).ok);
        QCOMPARE(attendants::list(app.db()).size(), 0);
        QCOMPARE(logRows(app.db()).last(), QStringLiteral("admin|2041|成功|删除服务员成功.服务员姓名:[忙人]"));
        QVERIFY(!app.db().inTransaction());
    }

    void deleteFailureRollsBackAndLogsFailure() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        QVERIFY(attendants::add(*app.ctx, make(QStringLiteral("B01"), QStringLiteral("甲"))).ok);
        // A failing statement after the delete: the delete and its success row must not survive.
        app.refuseWrites(QStringLiteral("fwyxx"), QStringLiteral("delete"), QStringLiteral("locked"),
                         QStringLiteral("after"));
        // The statement that follows the delete fails with "locked", so the whole delete is rolled
        // back.
        const Outcome o = attendants::remove(*app.ctx, QStringLiteral("B01"), QStringLiteral("甲"));
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("删除服务员出错!"));
        QCOMPARE(o.icon, Prompts::Icon::Error);
        QCOMPARE(attendants::list(app.db()).size(), 1);
        const QStringList logs = logRows(app.db());
        // Two rows remain: the setup add's success and this failure. A success row written during
        // the delete would make it three.
        QCOMPARE(logs.size(), 2);
        QCOMPARE(logs.last(), QStringLiteral("admin|2041|失败|删除服务员失败.服务员姓名:[甲]"));
        QVERIFY(!app.db().inTransaction());
    }

    // The typed text must match the start of the number, ignoring letter case. % and _ count as
    // plain characters, not as LIKE wildcards, and a quote needs no escaping.
    void numberFilterIsLiteralPrefix_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("match");
        QTest::newRow("empty") << ""
                               << "A01" << true;
        QTest::newRow("prefix") << "A0"
                                << "A01" << true;
        QTest::newRow("case") << "a0"
                              << "A01" << true;
        QTest::newRow("not prefix") << "01"
                                    << "A01" << false;
        QTest::newRow("percent literal") << "%"
                                         << "A01" << false;
        QTest::newRow("percent matches itself") << "%"
                                                << "%1" << true;
        QTest::newRow("underscore literal") << "A_"
                                            << "A01" << false;
        QTest::newRow("quote") << "A'"
                               << "A'1" << true;
    }
    void numberFilterIsLiteralPrefix() {
        QFETCH(QString, typed);
        QFETCH(QString, number);
        QFETCH(bool, match);
        QCOMPARE(attendants::numberMatches(number, typed), match);
    }
};

QTEST_GUILESS_MAIN(TestAttendants)
#include "tst_attendants.moc"
