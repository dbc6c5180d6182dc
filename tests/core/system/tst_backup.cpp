/*
 * Tests the backup module's backup, restore, initialise and backup-file check against a fresh
 * TestApp per test, on either the embedded database or a server, with server-only or embedded-only
 * cases skipped. The helpers fill, kept and snapshot turn table contents into ordered string
 * lists, so a test can take one before an operation and compare it with one taken after. Refusals
 * are checked for their exact message and focus field, and for leaving rows, live files and the
 * candidate file unchanged. Restore and initialise progress callbacks are recorded and checked for
 * order and final value.
 */
#include "testsupport.h"

#include "app/database.h"
#include "app/datamodule.h"
#include "app/instancelock.h"
#include "app/passwords.h"
#include "app/serverbackup.h"
#include "schema/schema.h"
#include "system/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

namespace {

// Confirm callback that accepts every question, for tests that do not examine what was asked.
const Confirm yes = [](const QString &) { return true; };

// Reads the whole file, or returns an empty array when it cannot be opened, so a missing file and
// an empty file compare equal in the before/after checks.
QByteArray bytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return only from this helper, so a failed write marks the test failed while
// the caller goes on.
void writeBytes(const QString &path, const QByteArray &data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

// The table and condition are spliced into the SQL text, not bound; for example ("OpLog",
// "PurviewID=4050") runs select count(*) from OpLog where PurviewID=4050, and an empty condition
// counts every row.
qint64 count(TestApp &app, const QString &table, const QString &where = {}) {
    return app.db()
        .scalar(QStringLiteral("select count(*) from %1%2").arg(table, where.isEmpty() ? QString() : " where " + where))
        .toLongLong();
}

// True only on a server run where pg_dump or pg_restore cannot be found; embedded runs never skip
// because of it.
bool serverToolsMissing() {
    return TestApp::onServer() && (serverbackup::tool(QStringLiteral("pg_dump")).isEmpty() ||
                                   serverbackup::tool(QStringLiteral("pg_restore")).isEmpty());
}

// Some rows in every kind of table: business data, settings and the kept tables.
void fill(TestApp &app) {
    Database &db = app.db();
    // A second operator with two permissions, so initialisation has more than the admin and qt001
    // to deal with.
    app.addOperator(QStringLiteral("qt002"), QStringLiteral("pw"), {1001, 2030});
    db.exec(QStringLiteral("insert into K_Room(R_No) values('R1')"));
    db.exec(QStringLiteral("insert into SPXX(SP_No,R_No) values('001','R1')"));
    db.exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN) values('202612010001')"));
    db.exec(QStringLiteral("insert into ydxxb(ydbh) values('Y1')"));
    db.exec(QStringLiteral("insert into TKInfo(CardID) values('C1')"));
    db.exec(QStringLiteral("insert into sendSMS(custname) values('张三')"));
    db.exec(QStringLiteral("insert into ReceiveSMS(username) values('张三')"));
    db.exec(QStringLiteral("insert into CustomerInfo(CustomerName,CustomerID,CustLX) values('张三','110',1)"));
    db.exec(QStringLiteral("insert into fwyxx(fwbh,fwy) values('F1','李四')"));
    db.exec(QStringLiteral("insert into yddxb(dxfl,dxrl) values('节日','祝您节日快乐')"));
    db.exec(QStringLiteral("insert into smsset(ipaddr,smsport) values('10.0.0.1','8000')"));
    db.exec(QStringLiteral("insert into SysParameters(PName,PValue) values('ScorePrice','500')"));
    app.setTx(QStringLiteral("消费打印页数"), QStringLiteral("3"));
    // Gives OpLog one row after fill, the count the restore test on a server starts from.
    app.ctx->WriteOpLog(9010, oplog::kSuccess, QStringLiteral("登录"));
}

// What initialisation keeps: the counts of the kept tables and the rows it keeps in the others.
QStringList kept(TestApp &app) {
    // The four fully kept tables are reported by count, then users by UserID and customers by
    // CustID, in a fixed order so that two lists compare as equal.
    QStringList out;
    for (const char *t : {"SysParameters", "smsset", "yddxb", "fwyxx"})
        out << QStringLiteral("%1=%2").arg(QString::fromLatin1(t)).arg(count(app, QString::fromLatin1(t)));
    const RowSet users = app.db().query(QStringLiteral("select UserID from Users order by UserID"));
    for (const auto &r : users.rows)
        out << QStringLiteral("user ") + r[0].toString();
    const RowSet customers = app.db().query(QStringLiteral("select CustomerName from CustomerInfo order by CustID"));
    for (const auto &r : customers.rows)
        out << QStringLiteral("customer ") + r[0].toString();
    return out;
}

// The id is bound as a parameter and the stored UserPwd value is returned as text; an unknown id
// gives an empty string.
QString storedPassword(TestApp &app, const QString &id) {
    return app.db()
        .scalar(QStringLiteral("select UserPwd from Users where UserID=:id"), {{QStringLiteral(":id"), id}})
        .toString();
}

// Every row of the tables that show whether anything changed.
QStringList snapshot(TestApp &app) {
    // Each init statement's table is its third space-separated word, e.g. "delete from K_Room"
    // gives K_Room, so the statements are assumed to start with a verb and "from". qt001's stored
    // password is added last so a password reset also shows as a difference.
    QStringList out = kept(app);
    for (const QString &sql : backup::initStatements()) {
        const QString table = sql.section(QLatin1Char(' '), 2, 2);
        out << QStringLiteral("%1=%2").arg(table).arg(count(app, table));
    }
    out << storedPassword(app, QStringLiteral("qt001"));
    return out;
}

} // namespace

// Each slot builds its own TestApp, so no data, files or settings carry over from one test to the
// next.
class TestBackup : public QObject {
    Q_OBJECT
private slots:
    // The date is formatted as year, month and day with leading zeros after the fixed prefix: 1
    // Dec 2026 gives VipData2026-12-01.
    void proposedName() { QCOMPARE(backup::proposedName(QDate(2026, 12, 1)), QStringLiteral("VipData2026-12-01")); }

    void emptyNamesAreRefused() {
        TestApp app;
        // A name of only spaces is refused like an empty one, and focus names the field the user
        // should go back to.
        const Outcome b = backup::backup(*app.ctx, QStringLiteral("  "), yes);
        QCOMPARE(b.message, QStringLiteral("请先指定目标文件名!"));
        QCOMPARE(b.focus, QStringLiteral("fedtFileName"));
        const Outcome r = backup::restore(*app.ctx, QString(), yes);
        QCOMPARE(r.message, QStringLiteral("请选择备份文件名!"));
        QCOMPARE(r.focus, QStringLiteral("fedtFileName"));
    }

    // Backed up, changed, restored: the change is gone, the restore is in the restored log and the
    // settings are those of the backup.
    void backupChangeRestore() {
        if (serverToolsMissing())
            QSKIP("pg_dump/pg_restore not installed");
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        app.setTx(QStringLiteral("消费打印页数"), QStringLiteral("3"));
        const QString file = app.dir.filePath(QStringLiteral("VipData.dat"));
        QStringList asked;
        // The comma operator records the question and then answers true.
        const Outcome b = backup::backup(*app.ctx, file, [&](const QString &q) { return asked << q, true; });
        QVERIFY2(b.ok, qPrintable(b.message));
        QCOMPARE(b.message, QStringLiteral("备份数据库文件成功!"));
        QCOMPARE(asked, QStringList{QStringLiteral("是否要执行备份操作?")});
        // Exactly one success row for this backup, with the file path inside the description.
        QCOMPARE(count(app, QStringLiteral("OpLog"),
                       QStringLiteral("PurviewID=4050 and Result='成功' and Description='备份数据库成功.数据库名:[%1]'")
                           .arg(file)),
                 1);

        // Changes made after the backup: a new operator and a setting changed both in the database
        // and in memory. The restore must undo both, and the in-memory value going back to 3 shows
        // that the settings were reloaded.
        app.addOperator(QStringLiteral("qt009"), QStringLiteral("pw"), {1001});
        app.setTx(QStringLiteral("消费打印页数"), QStringLiteral("5"));
        app.ctx->settings.consumeCopies = 5;

        asked.clear();
        QVector<int> steps;
        const Outcome r = backup::restore(
            *app.ctx, file, [&](const QString &q) { return asked << q, true; },
            [&steps](int done, int total) {
                steps << done;
                // Each report's done value is recorded; the answer is true only while the reported
                // total equals kRestoreSteps.
                return total == backup::kRestoreSteps;
            });
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.message, QStringLiteral("恢复数据库文件成功!"));
        // Progress that only goes forward and ends at its end; nothing of the work left beside the data.
        QVERIFY(!steps.isEmpty());
        QVERIFY(std::is_sorted(steps.begin(), steps.end()));
        QCOMPARE(steps.last(), backup::kRestoreSteps);
        // The data folder is found from the live database path, and no temporary restore or
        // before-restore file may remain in it.
        const QDir dataDir = QFileInfo(app.ctx->databasePath()).absoluteDir();
        QCOMPARE(dataDir.entryList({QStringLiteral("restore-*"), QStringLiteral("*.before-restore")}, QDir::Files),
                 QStringList());
        QCOMPARE(asked, QStringList{QStringLiteral("是否要执行恢复操作?")});
        QCOMPARE(count(app, QStringLiteral("Users"), QStringLiteral("UserID='qt009'")), 0);
        QCOMPARE(app.ctx->settings.consumeCopies, 3);
        // Newest first, so row 0 is the log entry the restore itself wrote, under the logged-in
        // admin, after the data came back.
        const RowSet last =
            app.db().query(QStringLiteral("select UserID,PurviewID,Result,Description from OpLog order by ID desc"));
        QCOMPARE(last.value(0, QStringLiteral("Description")).toString(),
                 QStringLiteral("恢复数据库成功.源数据库名:[%1]").arg(file));
        QCOMPARE(last.value(0, QStringLiteral("PurviewID")).toInt(), 4050);
        QCOMPARE(last.value(0, QStringLiteral("Result")).toString(), QStringLiteral("成功"));
        QCOMPARE(last.value(0, QStringLiteral("UserID")).toString(), QStringLiteral("admin"));
        // The backup row itself was written after the copy was taken.
        QCOMPARE(count(app, QStringLiteral("OpLog"), QStringLiteral("PurviewID=4050")), 1);
        // The database goes on working, on a connection opened afresh.
        app.addOperator(QStringLiteral("qt010"), QStringLiteral("pw"), {1001});
        // A write after the restore succeeds, so the connection that replaced the old one is
        // usable.
        QCOMPARE(count(app, QStringLiteral("Users"), QStringLiteral("UserID='qt010'")), 1);
    }

    void backupToAnExistingFileIsRefused() {
        TestApp app;
        const QString file = app.dir.filePath(QStringLiteral("there.dat"));
        // An existing target must keep its bytes, and no success or failure row may be logged.
        writeBytes(file, "keep me");
        const Outcome b = backup::backup(*app.ctx, file, yes);
        QVERIFY(!b.ok);
        QCOMPARE(b.message, QStringLiteral("备份数据库文件已存在，操作失败!"));
        QCOMPARE(bytes(file), QByteArray("keep me"));
        QCOMPARE(count(app, QStringLiteral("OpLog"), QStringLiteral("PurviewID=4050")), 0);
    }

    void backupIntoAMissingFolderReportsTheFailure() {
        if (serverToolsMissing())
            QSKIP("pg_dump not installed");
        TestApp app;
        // The folders do not exist, so the dump fails. The failure is logged with the path and no
        // partial file may appear.
        const QString file = app.dir.filePath(QStringLiteral("no/such/folder/b.dat"));
        const Outcome b = backup::backup(*app.ctx, file, yes);
        QVERIFY(!b.ok);
        QVERIFY2(b.message.startsWith(QStringLiteral("备份数据库文件失败!")), qPrintable(b.message));
        QCOMPARE(b.icon, Prompts::Icon::Error);
        QCOMPARE(count(app, QStringLiteral("OpLog"),
                       QStringLiteral("PurviewID=4050 and Result='失败' and Description='备份数据库失败.数据库名:[%1]'")
                           .arg(file)),
                 1);
        QVERIFY(!QFileInfo::exists(file));
    }

    void declinedQuestionsChangeNothing() {
        TestApp app;
        const Confirm no = [](const QString &) { return false; };
        const QString file = app.dir.filePath(QStringLiteral("b.dat"));
        // Declining the backup question gives an empty message and writes no file.
        QVERIFY(backup::backup(*app.ctx, file, no).message.isEmpty());
        QVERIFY(!QFileInfo::exists(file));
        fill(app);
        const QStringList before = snapshot(app);
        // Declining the initialise question returns not ok, with an empty message and no change to
        // any snapshot row.
        const Outcome i = backup::initialise(*app.ctx, QStringLiteral("123"), QStringLiteral("123"), no);
        QVERIFY(!i.ok && i.message.isEmpty());
        QCOMPARE(snapshot(app), before);
    }

    // Each row names how the candidate file is built and the exact refusal expected. An empty
    // message, used for a file that is never created, means only the opening of the message is
    // checked.
    void restoreRefusals_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QString unreadable =
            QStringLiteral("所选文件无法打开：它不是本系统的备份文件，或已损坏，或数据库密码不符，不能恢复!");
        const QString notOurs = QStringLiteral("所选文件不是本系统的备份文件，不能恢复!");
        QTest::newRow("wrong password") << "password" << unreadable;
        QTest::newRow("random bytes") << "random" << unreadable;
        QTest::newRow("truncated to half") << "truncated" << unreadable;
        QTest::newRow("a damaged page") << "damaged" << QStringLiteral("所选备份文件已损坏，不能恢复!");
        QTest::newRow("empty file") << "empty" << notOurs;
        QTest::newRow("another program's database") << "foreign" << notOurs;
        QTest::newRow("a table missing") << "missing table" << notOurs;
        // With kCurrentVersion N, the candidate claims N+1, and both numbers appear in the
        // message.
        QTest::newRow("newer version") << "newer"
                                       << QStringLiteral("备份文件的版本(%1)高于本程序支持的版本(%2)，不能恢复!")
                                              .arg(schema::kCurrentVersion + 1)
                                              .arg(schema::kCurrentVersion);
        QTest::newRow("no such file") << "missing" << QString();
    }
    // The file is checked before anything else: every refusal leaves the live file byte for byte.
    void restoreRefusals() {
        // Byte-level checks of a candidate file only make sense for the embedded database file.
        if (TestApp::onServer())
            QSKIP("restoring a file is for the embedded database");
        QFETCH(QString, kind);
        QFETCH(QString, message);
        TestApp app;
        fill(app);
        // The live database's own password, so for most kinds only the file's content is at fault.
        const QString password = datamodule::databasePassword(app.dir.path());
        const QString good = app.dir.filePath(QStringLiteral("good.dat"));
        // A good copy of the filled database; several kinds start from it.
        app.db().backupTo(good);
        const QString file = app.dir.filePath(QStringLiteral("candidate.dat"));
        if (kind == QLatin1String("password")) {
            // A database that is valid but encrypted under another password; migrate gives it the
            // full schema, so the password is the only difference.
            auto other = Database::open(file, QStringLiteral("not the password"));
            schema::migrate(*other);
        } else if (kind == QLatin1String("random")) {
            // 64 KiB of random bytes.
            QByteArray noise(64 * 1024, '\0');
            for (char &c : noise)
                c = static_cast<char>(QRandomGenerator::global()->bounded(256));
            writeBytes(file, noise);
        } else if (kind == QLatin1String("empty")) {
            writeBytes(file, QByteArray());
        } else if (kind == QLatin1String("foreign")) {
            // Correct password, but it holds only an unrelated table.
            auto other = Database::open(file, password);
            other->execScript(QStringLiteral("create table notes(id integer primary key, body text)"));
        } else if (kind == QLatin1String("missing table")) {
            // A good copy with one of the application's tables dropped.
            QVERIFY(QFile::copy(good, file));
            auto other = Database::open(file, password);
            other->execScript(QStringLiteral("drop table K_Room"));
        } else if (kind == QLatin1String("truncated")) {
            const QByteArray whole = bytes(good);
            // The first half of a good backup.
            writeBytes(file, whole.left(whole.size() / 2));
        } else if (kind == QLatin1String("damaged")) {
            // A few bytes inside the first page of the bill lines: the file opens, its check fails.
            const qint64 page = app.db().scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
            const qint64 root =
                app.db()
                    .scalar(QStringLiteral("select rootpage from sqlite_master where name='ConsumeDetail'"))
                    .toLongLong();
            QByteArray whole = bytes(good);
            // Pages are numbered from 1, so page n starts at (n-1)*page_size. With a page size of
            // 4096 and root page 5, bytes 16432 to 16479 are inverted.
            for (qsizetype i = (root - 1) * page + 48; i < (root - 1) * page + 96; ++i)
                whole[i] = static_cast<char>(~whole[i]);
            writeBytes(file, whole);
        } else if (kind == QLatin1String("newer")) {
            QVERIFY(QFile::copy(good, file));
            auto other = Database::open(file, password);
            // A good copy whose recorded schema version is one above the current one.
            other->exec(QStringLiteral("update schema_version set version=:v"),
                        {{QStringLiteral(":v"), schema::kCurrentVersion + 1}});
        }
        const QString live = app.ctx->databasePath();
        // The checkpoint moves WAL content into the main file, so the before-images below are
        // stable. They cover the live file, its WAL and the candidate.
        app.db().checkpoint();
        const QByteArray liveBefore = bytes(live);
        const QByteArray walBefore = bytes(live + QStringLiteral("-wal"));
        const QByteArray fileBefore = bytes(file);
        const QStringList rows = snapshot(app);

        bool asked = false;
        // The callback sets asked, so the test can show that every refusal comes before any
        // question.
        const Outcome r = backup::restore(*app.ctx, file, [&](const QString &) { return asked = true; });
        QVERIFY(!r.ok);
        // Only the opening of the not-found message is fixed.
        if (message.isEmpty())
            QVERIFY2(r.message.startsWith(QStringLiteral("找不到备份文件")), qPrintable(r.message));
        else
            QCOMPARE(r.message, message);
        QVERIFY(!asked);
        // Live file, WAL, candidate and rows must all be as before.
        QCOMPARE(bytes(live), liveBefore);
        QCOMPARE(bytes(live + QStringLiteral("-wal")), walBefore);
        QCOMPARE(bytes(file), fileBefore);
        QCOMPARE(snapshot(app), rows);
        // Nothing of the check is left in the data folder.
        const QStringList left = QDir(QFileInfo(live).absolutePath()).entryList(QDir::Files);
        for (const QString &name : left)
            QVERIFY2(name.startsWith(QStringLiteral("ZevEdodOde.dat")), qPrintable(name));
    }

    // On a server pg_restore refuses a file that is not its dump, in one transaction: no data changes.
    void serverRestoreOfAForeignFileChangesNoData() {
        // Server-only: the restore goes through pg_restore rather than a file swap.
        if (!TestApp::onServer())
            QSKIP("the server's restore");
        if (serverToolsMissing())
            QSKIP("pg_restore not installed");
        TestApp app;
        fill(app);
        const QString file = app.dir.filePath(QStringLiteral("notes.dat"));
        writeBytes(file, "not a dump at all");
        const QStringList before = snapshot(app);
        const Outcome r = backup::restore(*app.ctx, file, yes);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("备份数据库文件失败!"));
        QStringList after = snapshot(app);
        // The restore's own failure row raises OpLog from 1, fill's row, to 2; mapping it back
        // lets the rest of the lists compare.
        after.replaceInStrings(QStringLiteral("OpLog=2"), QStringLiteral("OpLog=1")); // the failure row
        QCOMPARE(after, before);
        QCOMPARE(count(app, QStringLiteral("OpLog"), QStringLiteral("PurviewID=4050 and Result='失败'")), 1);
    }

    // The copy and check of a backup stop when asked, and leave no copy behind.
    void cancelledCheckLeavesNothing() {
        // The check copies and opens a database file, which exists only for the embedded database.
        if (TestApp::onServer())
            QSKIP("restoring a file is for the embedded database");
        TestApp app;
        const QString file = app.dir.filePath(QStringLiteral("b.dat"));
        app.db().backupTo(file);
        const QString copy = app.dir.filePath(QStringLiteral("work.dat"));
        backup::CheckState state;
        // Cancel is set before the call, so the check stops and must remove any partial copy.
        state.cancel = true;
        const Outcome o = backup::checkBackupFile(file, datamodule::databasePassword(app.dir.path()),
                                                  backup::liveTables(app.db()), copy, &state);
        QVERIFY(!o.ok);
        QVERIFY(!QFile::exists(copy));
        // A full run reports copied and total, read through load(), as both equal to the file
        // size.
        backup::CheckState full;
        QVERIFY(backup::checkBackupFile(file, datamodule::databasePassword(app.dir.path()),
                                        backup::liveTables(app.db()), copy, &full)
                    .ok);
        QCOMPARE(full.copied.load(), QFileInfo(file).size());
        QCOMPARE(full.total.load(), QFileInfo(file).size());
    }

    // A backup of the previous schema version is restorable: it comes back at the current one.
    void olderVersionIsBroughtUpToDate() {
        if (TestApp::onServer())
            QSKIP("restoring a file is for the embedded database");
        TestApp app;
        const QString file = app.dir.filePath(QStringLiteral("old.dat"));
        app.db().backupTo(file);
        {
            // The block ends the connection before the check opens the file again. Renaming the
            // index and setting version 2 stands in for the previous schema.
            auto old = Database::open(file, datamodule::databasePassword(app.dir.path()));
            old->execScript(QStringLiteral("drop index ix_SPXX_Room; create index ix_SPXX_RNo on SPXX(R_No); "
                                           "update schema_version set version=2"));
        }
        // The check without a copy path or state also accepts the older file.
        QVERIFY(
            backup::checkBackupFile(file, datamodule::databasePassword(app.dir.path()), backup::liveTables(app.db()))
                .ok);
        const Outcome r = backup::restore(*app.ctx, file, yes);
        QVERIFY2(r.ok, qPrintable(r.message));
        // The restore migrates the file to the current version, which brings the index back under
        // its current name.
        QCOMPARE(schema::version(app.db()), schema::kCurrentVersion);
        QVERIFY(app.db().indexes(QStringLiteral("SPXX")).contains(QStringLiteral("ix_SPXX_Room")));
    }

    void anotherProgramHoldsTheDatabase() {
        if (serverToolsMissing())
            QSKIP("pg_dump/pg_restore not installed");
        TestApp app;
        // A backup taken first, so a restore has something valid to refuse.
        fill(app);
        const QString file = app.dir.filePath(QStringLiteral("b.dat"));
        QVERIFY(backup::backup(*app.ctx, file, yes).ok);
        const QStringList before = snapshot(app);
        {
            // Another program: a second process on the file, another workstation on the server.
            std::unique_ptr<InstanceLock> otherFile;
            std::unique_ptr<Database> otherSession;
            if (TestApp::onServer()) {
                // On a server, a second session takes the instance hold; on the embedded database,
                // a second InstanceLock on the same path must succeed in holding.
                otherSession = app.connectAgain();
                serverinstance::hold(*otherSession);
            } else {
                otherFile = std::make_unique<InstanceLock>(app.ctx->databasePath());
                QVERIFY(otherFile->held());
            }
            // Restore and initialise both refuse with kOthersOpen, and nothing changes.
            QCOMPARE(backup::restore(*app.ctx, file, yes).message, backup::kOthersOpen);
            QCOMPARE(backup::initialise(*app.ctx, QStringLiteral("1"), QStringLiteral("1"), yes).message,
                     backup::kOthersOpen);
            QCOMPARE(snapshot(app), before);
            // The server lets a session's locks go when its process ends, a moment after the
            // client has gone; the other program lets go of it itself here so the next step
            // does not race that moment.
            if (otherSession)
                otherSession->scalar(QStringLiteral("select pg_advisory_unlock_all()"));
        }
        // Once it has gone the restore runs, and this program is seen by the next one afterwards.
        const Outcome r = backup::restore(*app.ctx, file, yes);
        QVERIFY2(r.ok, qPrintable(r.message));
        // After the restore this program still marks itself as running. A later server session
        // cannot take the database alone, and a later lock can hold but not become exclusive.
        if (TestApp::onServer()) {
            auto late = app.connectAgain();
            QVERIFY(!serverinstance::takeAlone(*late));
        } else {
            InstanceLock late(app.ctx->databasePath());
            QVERIFY(late.held());
            QVERIFY(!late.makeExclusive());
        }
    }

    // Invalid password pairs, each with its message and the field to focus.
    void newPasswordChecks_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("empty") << ""
                               << ""
                               << "请输入前台操作员qt001的新密码!"
                               << "edtPwd1";
        QTest::newRow("different") << "123"
                                   << "124"
                                   << "两次输入的密码不一致，请重新输入!"
                                   << "edtPwd2";
        QTest::newRow("second empty") << "123"
                                      << ""
                                      << "两次输入的密码不一致，请重新输入!"
                                      << "edtPwd2";
    }
    void newPasswordChecks() {
        QFETCH(QString, password);
        QFETCH(QString, again);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestApp app;
        fill(app);
        const QStringList before = snapshot(app);
        bool asked = false;
        // The password check comes before any question, so asked must stay false and no row may
        // change.
        const Outcome o = backup::initialise(*app.ctx, password, again, [&](const QString &) { return asked = true; });
        QCOMPARE(o.message, message);
        QCOMPARE(o.focus, focus);
        QVERIFY(!asked);
        QCOMPARE(snapshot(app), before);
    }

    void initialisationKeepsWhatItKeeps() {
        TestApp app;
        fill(app);
        app.loginAs(QStringLiteral("admin"));
        // Taken before initialising, to show that the admin's password is left alone.
        const QString adminPwd = storedPassword(app, QStringLiteral("admin"));
        QStringList asked;
        QVector<QPair<int, int>> steps;
        const Outcome o = backup::initialise(
            *app.ctx, QStringLiteral("4711"), QStringLiteral("4711"),
            [&](const QString &q) { return asked << q, true; },
            [&](int done, int total) {
                steps.append({done, total});
            });
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(o.message, QStringLiteral("系统初始化完成!"));
        QCOMPARE(asked, (QStringList{QStringLiteral("初始化后,所有数据将被删除,确定要继续此操作吗?"),
                                     QStringLiteral("系统初始化后,所有数据将被删除,确定要进行初始化处理吗?")}));

        // Fill's extra rows are gone. Each kept table holds one row, only admin and qt001 remain,
        // and the customer list holds only the single row initialisation keeps.
        QCOMPARE(kept(app),
                 (QStringList{QStringLiteral("SysParameters=1"), QStringLiteral("smsset=1"), QStringLiteral("yddxb=1"),
                              QStringLiteral("fwyxx=1"), QStringLiteral("user admin"), QStringLiteral("user qt001"),
                              QStringLiteral("customer 无卡会员")}));
        for (const char *t : {"ConsumeMaster", "K_Room", "SPXX", "ydxxb", "TKInfo", "sendSMS", "ReceiveSMS", "TXSZ"})
            QCOMPARE(count(app, QString::fromLatin1(t)), 0);
        const RowSet perms =
            app.db().query(QStringLiteral("select UserID,PurviewID,QHTBZ from UserPurviews order by PurviewID"));
        // qt001 gets 15 permissions numbered consecutively from 1001 to 1015, all with QHTBZ 1.
        QCOMPARE(perms.size(), 15);
        for (int i = 0; i < 15; ++i) {
            QCOMPARE(perms.value(i, QStringLiteral("UserID")).toString(), QStringLiteral("qt001"));
            QCOMPARE(perms.value(i, QStringLiteral("PurviewID")).toInt(), 1001 + i);
            QCOMPARE(perms.value(i, QStringLiteral("QHTBZ")).toInt(), 1);
        }
        const RowSet log = app.db().query(QStringLiteral("select UserID,PurviewID,Result,Description from OpLog"));
        // The initialisation's own log row is the only one left.
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.value(0, QStringLiteral("PurviewID")).toInt(), 2031);
        QCOMPARE(log.value(0, QStringLiteral("Result")).toString(), QStringLiteral("成功"));
        QCOMPARE(log.value(0, QStringLiteral("Description")).toString(), QStringLiteral("系统初始化完成。"));
        QCOMPARE(storedPassword(app, QStringLiteral("admin")), adminPwd);
        // qt001's password now matches the one entered and no longer the initial front-desk one.
        QVERIFY(passwords::verify(storedPassword(app, QStringLiteral("qt001")), QStringLiteral("4711")));
        QVERIFY(!passwords::verify(storedPassword(app, QStringLiteral("qt001")), schema::initialFrontDeskPassword()));

        // The bar moves once per statement and once for the operator reset, to the end.
        const int total = static_cast<int>(backup::initStatements().size()) + 1;
        QCOMPARE(steps.size(), total + 1);
        for (int i = 0; i < steps.size(); ++i)
            QCOMPARE(steps[i], qMakePair(i, total));
    }

    void qt001DeletedBeforeIsNotBroughtBack() {
        TestApp app;
        // With qt001 and all permissions removed first, initialise must not bring either back:
        // only one user and no permissions remain.
        app.db().exec(QStringLiteral("delete from Users where UserID='qt001'"));
        app.db().exec(QStringLiteral("delete from UserPurviews"));
        QVERIFY(backup::initialise(*app.ctx, QStringLiteral("1"), QStringLiteral("1"), yes).ok);
        QCOMPARE(count(app, QStringLiteral("Users")), 1);
        QCOMPARE(count(app, QStringLiteral("UserPurviews")), 0);
    }

    // Refusals placed at the first statement, in the middle, at the last statement, at qt001's
    // permissions and at the log row.
    void failureInTheMiddleLeavesEverything_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("operation");
        QTest::newRow("first statement") << "ConsumeDetail"
                                         << "delete";
        QTest::newRow("half-way") << "OpLog"
                                  << "delete";
        QTest::newRow("last statement") << "K_Room"
                                        << "delete";
        QTest::newRow("qt001's permissions") << "UserPurviews"
                                             << "insert";
        QTest::newRow("the log row") << "OpLog"
                                     << "insert";
    }
    void failureInTheMiddleLeavesEverything() {
        QFETCH(QString, table);
        QFETCH(QString, operation);
        TestApp app;
        fill(app);
        // Gives ConsumeDetail a row, so the first statement's delete has something to remove.
        app.db().exec(QStringLiteral("insert into ConsumeDetail(KHConsumeSN) values('202612010001')"));
        const QStringList before = snapshot(app);
        // Baseline log count, used below to cancel out the failure row.
        const qint64 logRows = count(app, QStringLiteral("OpLog"));
        // From here on, the named operation on the named table fails with the given message.
        app.refuseWrites(table, operation, QStringLiteral("refused"));
        const Outcome o = backup::initialise(*app.ctx, QStringLiteral("9"), QStringLiteral("9"), yes);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("系统初始化操作失败!"));
        QCOMPARE(o.icon, Prompts::Icon::Error);
        // The failed run must not leave a transaction open.
        QVERIFY(!app.db().inTransaction());
        QStringList after = snapshot(app);
        // When the log insert itself is refused, even the failure row cannot be written, so the
        // lists must match exactly.
        if (operation == QLatin1String("insert") && table == QLatin1String("OpLog")) {
            QCOMPARE(after, before); // not even the failure row could be written
        } else {
            // The failure row is the one difference.
            const QString oplog = QStringLiteral("OpLog=%1");
            // With logRows 1, the after-list shows OpLog=2 and is mapped back to OpLog=1.
            after.replaceInStrings(oplog.arg(logRows + 1), oplog.arg(logRows));
            QCOMPARE(after, before);
            QCOMPARE(count(app, QStringLiteral("OpLog"),
                           QStringLiteral("PurviewID=2031 and Result='失败' and Description='系统初始化失败。'")),
                     1);
        }
    }
};

// Builds a main function with no GUI application that runs every private slot of TestBackup.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
