/*
 * Tests adding, modifying and deleting operators and saving their permissions. Each slot works on
 * a fresh TestApp database and checks the returned Outcome (ok, message, focus, icon), the stored
 * rows and the OpLog rows written. The helpers at the top read tables directly, so results are
 * checked apart from the operators API. Several slots open a second connection that acts as
 * another workstation, either inside the confirmation callback or between the check and the
 * insert. These show that each operation repeats its checks before writing and never leaves a
 * transaction open. The permission slots then follow the granted rights through login and
 * navigation.
 */
#include "testsupport.h"

#include "app/database.h"
#include "app/login.h"
#include "app/navigation.h"
#include "app/passwords.h"
#include "system/operators.h"

#include <QTest>

#include <thread>

using operators::Operator;

namespace {

// Confirmation that always answers yes, for slots where the question text is not checked.
const Confirm yes = [](const QString &) { return true; };

// Phone and note are fixed, so slots vary only id, name and type; type defaults to 0, which
// typeText shows as 操作员.
Operator make(const QString &id, const QString &name, int type = 0) {
    return {id, name, type, QStringLiteral("0571-88"), QStringLiteral("夜班")};
}

// Orders by ID, which is insertion order, so a slot can compare the exact audit rows or take the
// last one written.
QStringList logRows(Database &db) {
    QStringList out;
    const RowSet r = db.query(QStringLiteral("select UserID,PurviewID,Result,Description from OpLog order by ID"));
    for (const auto &row : r.rows)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString());
    return out;
}

// The query must use :id as its only binding; the result is read as an int, as counts are.
int count(Database &db, const QString &sql, const QString &id) {
    return db.scalar(sql, {{QStringLiteral(":id"), id}}).toInt();
}

// Reads the raw column so slots can check that the plaintext is not stored.
QString storedPassword(Database &db, const QString &id) {
    return db.scalar(QStringLiteral("select UserPwd from Users where UserID=:id"), {{QStringLiteral(":id"), id}})
        .toString();
}

// Rows of an operator as "code/side", ordered.
QStringList purviews(Database &db, const QString &id) {
    QStringList out;
    const RowSet r =
        db.query(QStringLiteral("select PurviewID,QHTBZ from UserPurviews where UserID=:id order by PurviewID,QHTBZ"),
                 {{QStringLiteral(":id"), id}});
    for (const auto &row : r.rows)
        out << QStringLiteral("%1/%2").arg(row[0].toInt()).arg(row[1].toInt());
    return out;
}

// Keeps list order, so slots that compare slices such as mid(20, 4) check the layout of the list,
// not only its contents.
QList<int> codesOf(const QVector<operators::Permission> &list) {
    QList<int> out;
    for (const auto &p : list)
        out << p.code;
    return out;
}

// Bills, card movements and log rows of c01: one settled bill with a line, one open bill.
// His bill, settled by him and handed over, with its line; with withOpenBill one still open, with
// withPendingBill one he settled that is not handed over yet.
void history(TestApp &app, bool withOpenBill, bool withPendingBill = false) {
    Database &db = app.db();
    db.exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,UserID,JZR_ID,JZBZ,JZDH,JZSJ,JJBBZ) values("
                           "'202612010001','c01','c01',1,'202612010001','2026-12-01 09:00:00',1)"));
    db.exec(QStringLiteral("insert into ConsumeDetail(KHConsumeSN,ConItemName) values('202612010001','桑拿')"));
    if (withOpenBill)
        db.exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,UserID,JZBZ,JZDH) values('202612010002','c01',0,"
                               "'202612010002')"));
    if (withPendingBill)
        db.exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,UserID,JZR_ID,JZBZ,JZDH,JZSJ) values("
                               "'202612010003','qt001','c01',4,'202612010003','2026-12-01 09:30:00')"));
    db.exec(QStringLiteral("insert into CardBill(CardID,OpType,OpUser) values('8001','充值','c01')"));
    // Written through the context, like any real log row, so the delete slots can check it
    // survives.
    app.ctx->WriteOpLog(QStringLiteral("c01"), 1003, oplog::kSuccess, QStringLiteral("结帐"));
}

// PostgreSQL server process of this connection; waitUntilBlocked matches it against pg_locks.
qint64 backendPid(Database &db) {
    return db.scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();
}

// Polls from a separate connection until the given backend holds an ungranted lock, that is, until
// it waits on another transaction. It gives up after 3000 tries of 5 ms (about 15 s) and returns
// anyway, so a slot cannot hang.
void waitUntilBlocked(Database &watcher, qint64 pid) {
    for (int i = 0; i < 3000; ++i) {
        if (watcher
                .scalar(QStringLiteral("select count(*) from pg_locks where pid=:pid and not granted"),
                        {{QStringLiteral(":pid"), pid}})
                .toInt() > 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

class TestOperators : public QObject {
    Q_OBJECT
private slots:
    // Logged in as admin so the 2029 log row carries admin as the acting user.
    void addHashesPasswordAndLogs() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Outcome o = operators::add(*app.ctx, make(QStringLiteral("c01"), QStringLiteral("小张"), 1),
                                         QStringLiteral("s3cret"), QStringLiteral("s3cret"));
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("增加操作员成功!"));
        const auto op = operators::find(app.db(), QStringLiteral("c01"));
        QVERIFY(op);
        QCOMPARE(op->name, QStringLiteral("小张"));
        QCOMPARE(op->type, 1);
        QCOMPARE(op->tele, QStringLiteral("0571-88"));
        QCOMPARE(op->bz, QStringLiteral("夜班"));
        const QString stored = storedPassword(app.db(), QStringLiteral("c01"));
        QVERIFY(!stored.contains(QStringLiteral("s3cret")));
        // The hash must still verify against the typed text, so this is a real password hash and
        // not a scrambled copy.
        QVERIFY(passwords::verify(stored, QStringLiteral("s3cret")));
        QCOMPARE(logRows(app.db()).last(), QStringLiteral("admin|2029|成功|增加操作员成功.操作员工号:[c01]"));
        // The list never carries the password column.
        QCOMPARE(operators::list(app.db()).column(QStringLiteral("UserPwd")), -1);
        // typeText maps the stored type value: 1 gives 管理员 and 0 gives 操作员.
        QCOMPARE(operators::typeText(op->type), QStringLiteral("管理员"));
        QCOMPARE(operators::typeText(0), QStringLiteral("操作员"));
    }

    // In each row a later field is also bad, so the expected message proves the order of the
    // checks: id present, id unused, name present, then passwords equal. Focus names the widget
    // the window returns to.
    void addRefusalsInOrder_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no id before all") << ""
                                          << ""
                                          << "a"
                                          << "b"
                                          << "请输入操作员工号!"
                                          << "fedtID";
        QTest::newRow("blank id") << "  "
                                  << "某"
                                  << ""
                                  << ""
                                  << "请输入操作员工号!"
                                  << "fedtID";
        QTest::newRow("taken before name and password") << "qt001"
                                                        << ""
                                                        << "a"
                                                        << "b"
                                                        << "您输入的工号已被使用,请输入别的工号!"
                                                        << "fedtID";
        QTest::newRow("taken ignoring case") << "QT001"
                                             << "某"
                                             << ""
                                             << ""
                                             << "您输入的工号已被使用,请输入别的工号!"
                                             << "fedtID";
        // A name of a single space counts as missing, as the blank id of two spaces does.
        QTest::newRow("no name before password") << "c02"
                                                 << " "
                                                 << "a"
                                                 << "b"
                                                 << "请输入操作员姓名!"
                                                 << "fedtXM";
        // The check is case-sensitive: "a" and "A" differ.
        QTest::newRow("passwords differ") << "c02"
                                          << "某"
                                          << "a"
                                          << "A"
                                          << "请确认操作员密码是否正确?"
                                          << "fedtMM";
    }
    void addRefusalsInOrder() {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestApp app;
        // TestApp seeds users such as admin and qt001, so the slot compares against the count
        // before the call rather than against zero.
        const int users = app.db().scalar(QStringLiteral("select count(*) from Users")).toInt();
        const Outcome o = operators::add(*app.ctx, make(id, name), password, confirmation);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, message);
        QCOMPARE(o.focus, focus);
        // A refusal must write neither a user row nor an OpLog row.
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from Users")).toInt(), users);
        QCOMPARE(logRows(app.db()).size(), 0);
    }

    // Another workstation adds the same id between this one's check and its insert: the insert
    // waits for the other, then gives the check's own refusal, not a database error.
    void sameIdAddedAtAnotherWorkstation() {
        TestApp app;
        // Without the server's lock view, waitUntilBlocked could not tell when the add is waiting.
        if (!TestApp::onServer())
            QSKIP("needs a server that shows which connection waits for a row");
        // other opens a transaction and inserts 'C01' without committing, so the add's own check
        // cannot see that row yet.
        auto other = app.connectAgain();
        // A third connection is needed: the main one will be blocked and other holds the open
        // transaction.
        auto watcher = app.connectAgain();
        const qint64 me = backendPid(app.db());
        auto adding = std::make_unique<Transaction>(*other);
        other->exec(QStringLiteral("insert into Users(UserID,UserName) values('C01','别处')"));
        // The commit happens only once the main connection is seen waiting on a lock, so it lands
        // between the add's check and its insert every time.
        std::thread desk([&] {
            waitUntilBlocked(*watcher, me);
            adding->commit();
        });
        const Outcome o = operators::add(*app.ctx, make(QStringLiteral("c01"), QStringLiteral("这里")),
                                         QStringLiteral("p"), QStringLiteral("p"));
        // Joined before any assertion, so the thread's captured references are still valid when it
        // runs.
        desk.join();
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("您输入的工号已被使用,请输入别的工号!"));
        QCOMPARE(o.focus, QStringLiteral("fedtID"));
        // The other workstation's row stays with its own name, so the refused insert overwrote
        // nothing.
        QCOMPARE(operators::find(app.db(), QStringLiteral("c01"))->name, QStringLiteral("别处"));
        // The refused add must have ended its transaction.
        QVERIFY(!app.db().inTransaction());
    }

    void modifyKeepsOrReplacesPassword() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        app.addOperator(QStringLiteral("c01"), QStringLiteral("old"), {1001});
        const QString before = storedPassword(app.db(), QStringLiteral("c01"));
        // The marker is what an untouched password box holds; sending it in both boxes asks to
        // keep the stored hash.
        const QString marker = operators::unchangedMarker();

        // The name is checked before the passwords are compared.
        Outcome o = operators::modify(*app.ctx, make(QStringLiteral("c01"), QString()), marker, marker);
        QCOMPARE(o.message, QStringLiteral("请输入操作员姓名!"));
        QCOMPARE(o.focus, QStringLiteral("fedtXM"));
        // One box retyped, the other still the marker: they differ.
        o = operators::modify(*app.ctx, make(QStringLiteral("c01"), QStringLiteral("乙")), QStringLiteral("new"),
                              marker);
        QCOMPARE(o.message, QStringLiteral("请确认操作员密码是否正确?"));
        QCOMPARE(o.focus, QStringLiteral("fedtMM"));
        QCOMPARE(logRows(app.db()).size(), 0);

        // Both boxes still hold the marker, so the stored hash must stay byte for byte while name
        // and type change.
        o = operators::modify(*app.ctx, make(QStringLiteral("c01"), QStringLiteral("乙"), 1), marker, marker);
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("修改操作员信息完成!"));
        QCOMPARE(storedPassword(app.db(), QStringLiteral("c01")), before);
        QCOMPARE(operators::find(app.db(), QStringLiteral("c01"))->name, QStringLiteral("乙"));
        QCOMPARE(operators::find(app.db(), QStringLiteral("c01"))->type, 1);

        // The same new text in both boxes replaces the hash; the real login confirms that the new
        // password works.
        QVERIFY(operators::modify(*app.ctx, make(QStringLiteral("c01"), QStringLiteral("乙")), QStringLiteral("new"),
                                  QStringLiteral("new"))
                    .ok);
        QVERIFY(passwords::verify(storedPassword(app.db(), QStringLiteral("c01")), QStringLiteral("new")));
        QVERIFY(login::confirm(*app.ctx, QStringLiteral("c01"), QStringLiteral("new")).ok);
        // Filtered to 2029 because other rows may exist; only the two successful modifies are
        // logged, and neither refusal is.
        QCOMPARE(logRows(app.db()).filter(QStringLiteral("|2029|")),
                 (QStringList{QStringLiteral("admin|2029|成功|修改操作员成功.操作员工号:[c01]"),
                              QStringLiteral("admin|2029|成功|修改操作员成功.操作员工号:[c01]")}));
    }

    void modifyRefusesAdminAndVanishedOperator() {
        TestApp app;
        const QString marker = operators::unchangedMarker();
        const QString adminPwd = storedPassword(app.db(), QStringLiteral("admin"));
        // Matching passwords do not help: admin is refused before anything is written, and its
        // hash is unchanged.
        Outcome o = operators::modify(*app.ctx, make(QStringLiteral("admin"), QStringLiteral("x")), QStringLiteral("1"),
                                      QStringLiteral("1"));
        QCOMPARE(o.message, QStringLiteral("超级管理员不能修改!"));
        QCOMPARE(storedPassword(app.db(), QStringLiteral("admin")), adminPwd);
        // An id with no user row gets its own refusal; the marker keeps this from failing on the
        // password check first.
        o = operators::modify(*app.ctx, make(QStringLiteral("gone"), QStringLiteral("x")), marker, marker);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("该操作员已不存在!"));
        QCOMPARE(logRows(app.db()).size(), 0);
        // Both refusals must leave no transaction open.
        QVERIFY(!app.db().inTransaction());
    }

    void deleteKeepsBooksAndAuditTrail() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        // 2030 is granted too, so the removal of purview rows is checked across both sides.
        app.addOperator(QStringLiteral("c01"), QStringLiteral("p"), {1001, 2030});
        history(app, false);
        QString asked;
        const Outcome o = operators::remove(*app.ctx, QStringLiteral("c01"), QStringLiteral("小张"),
                                            [&](const QString &q) { return asked = q, true; });
        QVERIFY(o.ok);
        QCOMPARE(asked, QStringLiteral("删除用户将会删除该用户所关连的所有项!\n是否删除操作员<小张>?"));
        QVERIFY(!operators::find(app.db(), QStringLiteral("c01")));
        QCOMPARE(purviews(app.db(), QStringLiteral("c01")), QStringList{});
        // His settled bill with its line, his card movement and his log row stay.
        QCOMPARE(count(app.db(), QStringLiteral("select count(*) from ConsumeMaster where UserID=:id"), "c01"), 1);
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from ConsumeDetail")).toInt(), 1);
        QCOMPARE(count(app.db(), QStringLiteral("select count(*) from CardBill where OpUser=:id"), "c01"), 1);
        QCOMPARE(count(app.db(), QStringLiteral("select count(*) from OpLog where UserID=:id"), "c01"), 1);
        // The delete's log row names the display name passed in, not the id.
        QCOMPARE(logRows(app.db()).last(), QStringLiteral("admin|2029|成功|删除操作员成功.操作员姓名:[小张]"));
        // The other operators keep their rights.
        QCOMPARE(purviews(app.db(), QStringLiteral("qt001")).size(), 15);
        QVERIFY(!app.db().inTransaction());
    }

    // Rows pair a refusal with conditions that would also trigger later checks, proving this
    // order: admin protection, then current login, then open bills, then settled bills not handed
    // over. Admin and login comparisons ignore letter case.
    void deleteRefusals_data() {
        QTest::addColumn<QString>("loggedIn");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("openBill");
        QTest::addColumn<bool>("pendingBill");
        QTest::addColumn<QString>("message");
        QTest::newRow("admin") << "c01"
                               << "admin" << false << false << "超级管理员不能被删除!";
        QTest::newRow("admin any case") << "c01"
                                        << "Admin" << false << false << "超级管理员不能被删除!";
        QTest::newRow("logged in") << "c01"
                                   << "c01" << false << false << "不能删除当前登录的操作员!";
        QTest::newRow("logged in before open bills") << "c01"
                                                     << "C01" << true << true << "不能删除当前登录的操作员!";
        QTest::newRow("open bill") << "admin"
                                   << "c01" << true << true << "操作员<小张>开的账单还没有结账,不能删除该操作员!";
        QTest::newRow("settled bill not handed over")
            << "admin"
            << "c01" << false << true << "该操作员还有未交班的账单，不能删除!";
    }
    // Every refusal happens before the question is asked, changes nothing, and uses the error
    // icon.
    void deleteRefusals() {
        QFETCH(QString, loggedIn);
        QFETCH(QString, target);
        QFETCH(bool, openBill);
        QFETCH(bool, pendingBill);
        QFETCH(QString, message);
        TestApp app;
        // c01 is created before loginAs, so the logged-in user can be c01 himself.
        app.addOperator(QStringLiteral("c01"), QStringLiteral("p"), {1001, 2029});
        history(app, openBill, pendingBill);
        app.loginAs(loggedIn);
        // Counted after login, since logging in may itself write rows.
        const int logs = logRows(app.db()).size();
        bool asked = false;
        const Outcome o =
            operators::remove(*app.ctx, target, QStringLiteral("小张"), [&](const QString &) { return asked = true; });
        QVERIFY(!o.ok);
        QCOMPARE(o.message, message);
        QCOMPARE(o.icon, Prompts::Icon::Error);
        QVERIFY(!asked);
        // target may differ from c01 in letter case; find still resolves it, so lookups ignore
        // case.
        QVERIFY(operators::find(app.db(), target));
        // Two rows: the codes granted at setup.
        QCOMPARE(purviews(app.db(), QStringLiteral("c01")).size(), 2);
        QCOMPARE(logRows(app.db()).size(), logs);
    }

    void deleteDeclinedChangesNothing() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        app.addOperator(QStringLiteral("c01"), QStringLiteral("p"), {1001});
        const Outcome o = operators::remove(*app.ctx, QStringLiteral("c01"), QStringLiteral("小张"),
                                            [](const QString &) { return false; });
        QVERIFY(!o.ok);
        // A declined question gives an empty message, so there is nothing to show, and nothing is
        // written.
        QVERIFY(o.message.isEmpty());
        QVERIFY(operators::find(app.db(), QStringLiteral("c01")));
        QCOMPARE(logRows(app.db()).size(), 0);
    }

    // While the question is open another workstation opens a bill for him: the delete repeats the
    // check and refuses.
    void billOpenedWhileAskingStopsTheDelete() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        app.addOperator(QStringLiteral("c01"), QStringLiteral("p"), {1001});
        auto other = app.connectAgain();
        const Outcome o =
            operators::remove(*app.ctx, QStringLiteral("c01"), QStringLiteral("小张"), [&](const QString &) {
                // Inserted through the other connection inside the callback, after the delete's
                // first checks passed and before its writes.
                other->exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,UserID,JZBZ) "
                                           "values('202612010009','c01',0)"));
                return true;
            });
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("操作员<小张>开的账单还没有结账,不能删除该操作员!"));
        QVERIFY(operators::find(app.db(), QStringLiteral("c01")));
        // The front code granted at setup is still stored with side 1, so no partial delete
        // happened.
        QCOMPARE(purviews(app.db(), QStringLiteral("c01")), QStringList{"1001/1"});
        QCOMPARE(logRows(app.db()).size(), 0);
        QVERIFY(!app.db().inTransaction());
    }

    // While the question is open another desk settles a bill under his name: the delete repeats
    // the check, refuses and leaves him for the handover.
    void billSettledWhileAskingStopsTheDelete() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        app.addOperator(QStringLiteral("c01"), QStringLiteral("p"), {1001});
        history(app, false);
        auto other = app.connectAgain();
        const Outcome o =
            operators::remove(*app.ctx, QStringLiteral("c01"), QStringLiteral("小张"), [&](const QString &) {
                // The settler is written as 'C01' in capitals, so the repeated check must ignore
                // letter case. No handover flag is set.
                other->exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,UserID,JZR_ID,JZBZ,JZDH,JZSJ) values("
                                           "'202612010009','qt001','C01',1,'202612010009','2026-12-01 10:00:00')"));
                return true;
            });
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("该操作员还有未交班的账单，不能删除!"));
        QVERIFY(operators::find(app.db(), QStringLiteral("c01")));
        QCOMPARE(purviews(app.db(), QStringLiteral("c01")), QStringList{"1001/1"});
        QVERIFY(!app.db().inTransaction());
    }

    void deleteFailureRollsBackAndLogsFailure() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        app.addOperator(QStringLiteral("c01"), QStringLiteral("p"), {1001});
        // A failing statement after the operator's row went: neither that nor the success row stays.
        app.refuseWrites(QStringLiteral("UserPurviews"), QStringLiteral("delete"), QStringLiteral("locked"));
        // The operator row goes first; the purview delete then fails, and the whole removal is
        // rolled back.
        const Outcome o = operators::remove(*app.ctx, QStringLiteral("c01"), QStringLiteral("小张"), yes);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("删除操作员出错!"));
        QCOMPARE(o.icon, Prompts::Icon::Error);
        QVERIFY(operators::find(app.db(), QStringLiteral("c01")));
        // Only the failure row remains: the success row was undone with the rollback, and the
        // failure row is written outside it.
        QCOMPARE(logRows(app.db()), QStringList{QStringLiteral("admin|2029|失败|删除操作员失败.操作员姓名:[小张]")});
        QVERIFY(!app.db().inTransaction());
    }

    void permissionListsFollowCardPasswords() {
        // The front list is 1001 to 1015, 15 codes in order.
        const QList<int> front = codesOf(operators::frontPermissions());
        QCOMPARE(front.size(), 15);
        QCOMPARE(front.first(), 1001);
        QCOMPARE(front.last(), 1015);
        const auto back = operators::backPermissions(true);
        QCOMPARE(back.size(), 42);
        // The back list is not in numeric order: 2040 sits between 2023 and 2024, and 2039 comes
        // last.
        QCOMPARE(codesOf(back).mid(20, 4), (QList<int>{2022, 2023, 2040, 2024}));
        QCOMPARE(codesOf(back).last(), 2039);
        // Backup and restore is offered under the code its tile checks.
        const auto backup = std::find_if(back.begin(), back.end(), [](const auto &p) { return p.code == 2030; });
        QVERIFY(backup != back.end());
        QCOMPARE(backup->caption, QStringLiteral("数据备份恢复"));
        // 4060 is never offered; backup and restore appears as 2030 instead.
        QVERIFY(!codesOf(back).contains(4060));
        // Without card passwords, 2004 and 2009 drop out: 42 becomes 40.
        const QList<int> noCardPasswords = codesOf(operators::backPermissions(false));
        QCOMPARE(noCardPasswords.size(), 40);
        QVERIFY(!noCardPasswords.contains(2004));
        QVERIFY(!noCardPasswords.contains(2009));
    }

    void saveRewritesShownCodesOnly() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        // 2004 and 2009 are hidden while card passwords are off; 2006 is no code of any list.
        app.addOperator(QStringLiteral("c01"), QStringLiteral("p"), {1001, 1002, 2001, 2004, 2009, 4060});
        // Side 2 is written by hand because 2006 belongs to no list and could not be granted
        // through them.
        app.db().exec(QStringLiteral("insert into UserPurviews(UserID,PurviewID,QHTBZ) values('c01',2006,2)"));
        const QList<int> front = codesOf(operators::frontPermissions());
        const QList<int> back = codesOf(operators::backPermissions(false));
        // granted reads the stored rows per side; a stored 4060 is reported as 2030.
        const auto held = operators::granted(app.db(), QStringLiteral("c01"));
        QCOMPARE(held.front, (QSet<int>{1001, 1002}));
        QVERIFY(held.back.contains(2030)); // the stored 4060 ticks backup and restore
        QVERIFY(!held.back.contains(4060));

        QString asked;
        const Outcome o =
            operators::savePermissions(*app.ctx, QStringLiteral("c01"), QStringLiteral("小张"), front, back,
                                       {1003, 1002}, {2011, 2030}, [&](const QString &q) { return asked = q, true; });
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("用户授权操作成功,新权限将在下次登录时生效!"));
        QCOMPARE(asked, QStringLiteral("确认要给操作员<小张>授权吗?"));
        QCOMPARE(purviews(app.db(), QStringLiteral("c01")),
                 (QStringList{"1002/1", "1003/1", "2004/2", "2006/2", "2009/2", "2011/2", "2030/2"}));
        // The 4050 row names the acting user, admin, not the operator being changed.
        QCOMPARE(logRows(app.db()).last(), QStringLiteral("admin|4050|成功|权限修改成功,操作员工号:<admin>"));
        QVERIFY(!app.db().inTransaction());
    }

    void saveNothingTickedEmptiesWhatWasShown() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        app.addOperator(QStringLiteral("c01"), QStringLiteral("p"), {1001, 2004, 2029});
        const Outcome o = operators::savePermissions(*app.ctx, QStringLiteral("c01"), QStringLiteral("小张"),
                                                     codesOf(operators::frontPermissions()),
                                                     codesOf(operators::backPermissions(true)), {}, {}, yes);
        QVERIFY(o.ok);
        QCOMPARE(purviews(app.db(), QStringLiteral("c01")), QStringList{});
        // With no rows left, login's access mask for c01 is 0.
        QCOMPARE(login::accessMask(app.db(), QStringLiteral("c01")), 0);
    }

    void saveRefusals() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const QList<int> front = codesOf(operators::frontPermissions());
        // An empty id is refused with focus on the operator grid.
        Outcome o = operators::savePermissions(*app.ctx, {}, {}, front, {}, {1001}, {}, yes);
        QCOMPARE(o.message, QStringLiteral("没有要授权的操作员!"));
        QCOMPARE(o.focus, QStringLiteral("DBGridEh1"));
        o = operators::savePermissions(*app.ctx, QStringLiteral("admin"), {}, front, {}, {1001}, {}, yes);
        QCOMPARE(o.message, QStringLiteral("超级管理员拥有最高权限，不用再设置权限."));
        o = operators::savePermissions(*app.ctx, QStringLiteral("qt001"), QStringLiteral("前台"), front, {}, {1001}, {},
                                       [](const QString &) { return false; });
        QVERIFY(!o.ok);
        QVERIFY(o.message.isEmpty());
        // Declining leaves qt001's 15 seeded rows and writes no log row.
        QCOMPARE(purviews(app.db(), QStringLiteral("qt001")).size(), 15);
        QCOMPARE(logRows(app.db()).size(), 0);
    }

    // The operator is deleted at another workstation while the question is open: no rows are
    // written for an operator who no longer exists.
    void saveForOperatorDeletedMeanwhile() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        auto other = app.connectAgain();
        const QList<int> front = codesOf(operators::frontPermissions());
        // Two passes, one with ticks and one with none, so both the insert path and the
        // delete-only path must notice the vanished operator.
        for (const QList<int> &ticked : {QList<int>{1001, 1002}, QList<int>{}}) {
            app.addOperator(QStringLiteral("c01"), QStringLiteral("p"), {1001});
            const Outcome o = operators::savePermissions(*app.ctx, QStringLiteral("c01"), QStringLiteral("小张"), front,
                                                         {}, ticked, {}, [&](const QString &) {
                                                             // Deleted through the other connection inside the
                                                             // callback, after the question and before any
                                                             // purview row is written.
                                                             other->exec(QStringLiteral("delete from Users"
                                                                                        " where UserID='c01'"));
                                                             return true;
                                                         });
            QVERIFY(!o.ok);
            QCOMPARE(o.message, QStringLiteral("该操作员已不存在!"));
            QCOMPARE(purviews(app.db(), QStringLiteral("c01")), QStringList{"1001/1"}); // the old row, untouched
            // The orphaned purview row is removed so the next pass starts with only the row it
            // adds.
            app.db().exec(QStringLiteral("delete from UserPurviews"));
            QVERIFY(!app.db().inTransaction());
        }
        QCOMPARE(logRows(app.db()).size(), 0);
    }

    void saveFailureRollsBackAndLogsFailure() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        app.addOperator(QStringLiteral("c01"), QStringLiteral("p"), {1001});
        // Inserts into UserPurviews now fail, so the save fails after its deletes.
        app.refuseWrites(QStringLiteral("UserPurviews"), QStringLiteral("insert"), QStringLiteral("locked"));
        const Outcome o = operators::savePermissions(*app.ctx, QStringLiteral("c01"), QStringLiteral("小张"),
                                                     codesOf(operators::frontPermissions()), {}, {1002}, {}, yes);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("用户授权操作失败!"));
        // The deleted 1001 row is back, so the deletes and inserts share one rolled-back
        // transaction.
        QCOMPARE(purviews(app.db(), QStringLiteral("c01")), QStringList{"1001/1"});
        // The failure row uses code 4050 and again names the acting user.
        QCOMPARE(logRows(app.db()), QStringList{QStringLiteral("admin|4050|失败|权限修改失败,操作员工号:<admin>")});
        QVERIFY(!app.db().inTransaction());
    }

    // A stored 4060 row grants backup and restore, checked as 2030, like a saved 2030 row.
    void oldBackupCodeStillGrantsBackup_data() {
        QTest::addColumn<int>("stored");
        QTest::newRow("old code") << 4060;
        QTest::newRow("common code") << 2030;
    }
    void oldBackupCodeStillGrantsBackup() {
        QFETCH(int, stored);
        TestApp app;
        // 2029 sits beside the backup code; the mask checked below is 2 for this pair.
        app.addOperator(QStringLiteral("b01"), QStringLiteral("p"), {2029, stored});
        QVERIFY(login::confirm(*app.ctx, QStringLiteral("b01"), QStringLiteral("p")).ok);
        // Permissions are loaded after the login, as the application would do.
        app.ctx->LoadPermissions();
        QVERIFY(app.ctx->HasPermission(2030));
        // Storing either code grants only 2030; the neighbouring 2031 stays denied.
        QVERIFY(!app.ctx->HasPermission(2031));
        const auto &tiles = navigation::backOfficeTiles();
        // The tile is found by its object name; tileEnabled then applies the same check.
        const auto backup = std::find_if(tiles.begin(), tiles.end(),
                                         [](const auto &t) { return t.objectName == QStringLiteral("imgXT_SJBFHF"); });
        QVERIFY(navigation::tileEnabled(*app.ctx, *backup));
        QCOMPARE(app.ctx->user.accessMask, 2);
        // The permission prompt asking for backup and restore accepts either row.
        QVERIFY(login::checkUser2(app.db(), QStringLiteral("b01"), true, QStringLiteral("p"), 2030).ok);
        QVERIFY(!login::checkUser2(app.db(), QStringLiteral("b01"), true, QStringLiteral("p"), 2031).ok);
    }

    // A new operator given front-desk rights only logs in to the front desk and holds exactly them.
    void newFrontDeskOperatorHoldsOnlyWhatWasGranted() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        QVERIFY(operators::add(*app.ctx, make(QStringLiteral("f01"), QStringLiteral("前台新人")), QStringLiteral("pw"),
                               QStringLiteral("pw"))
                    .ok);
        // The back list is shown with nothing ticked, so no back-office row is written.
        QVERIFY(operators::savePermissions(*app.ctx, QStringLiteral("f01"), QStringLiteral("前台新人"),
                                           codesOf(operators::frontPermissions()),
                                           codesOf(operators::backPermissions(true)), {1001, 1002, 1003}, {}, yes)
                    .ok);
        QVERIFY(login::confirm(*app.ctx, QStringLiteral("f01"), QStringLiteral("pw")).ok);
        app.ctx->LoadPermissions();
        // Permissions hold exactly the three ticked codes, as strings, in this order.
        QCOMPARE(app.ctx->permissions, (QStringList{"1001", "1002", "1003"}));
        // With front rights only, navigation goes straight to the front desk and offers no switch.
        QCOMPARE(navigation::decide(app.ctx->user).mode, navigation::FrontDesk);
        QVERIFY(!navigation::decide(app.ctx->user).showSwitch);
        for (const auto &t : navigation::backOfficeTiles())
            QVERIFY2(!navigation::tileEnabled(*app.ctx, t), qPrintable(t.objectName));
        QVERIFY(!app.ctx->HasPermission(1004));
    }
};

QTEST_MAIN(TestOperators)
#include "tst_operators.moc"
