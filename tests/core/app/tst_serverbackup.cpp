/*
 * Tests serverbackup::dump and restore on a TestApp's server database. The server settings come
 * from datamodule::serverSettings, read from the app's directory. Restoring a dump made before
 * later changes must bring the old rows back. A missing client program must fail with its name and
 * leave no file, and a damaged dump must leave the database as it was. init skips every test
 * unless the app runs against a server.
 */
#include "testsupport.h"

#include "app/database.h"
#include "app/datamodule.h"
#include "app/serverbackup.h"

#include <QDir>
#include <QTest>

class TestServerBackup : public QObject {
    Q_OBJECT
private slots:
    void init() {
        if (!TestApp::onServer())
            QSKIP("pg_dump and pg_restore back up a server database");
    }

    // A dump brings the database back as it was when the dump was made, with progress to the end.
    void dumpThenRestoreBringsBackTheRows() {
        TestApp app;
        app.db().exec(QStringLiteral("insert into K_Room(R_No,R_Name) values('R1','大厅')"));
        const auto server = datamodule::serverSettings(app.dir.path());
        QVERIFY(server.has_value());
        const QString file = app.dir.filePath(QStringLiteral("centre.dump"));
        // Both start at −1, so the checks fail if the callback never runs. The last call must
        // report done equal to total, with total above 20.
        int lastDone = -1, lastTotal = -1;
        serverbackup::dump(app.db(), *server, {}, file, [&](int done, int total) {
            lastDone = done;
            lastTotal = total;
        });
        QVERIFY(lastTotal > 20);
        QCOMPARE(lastDone, lastTotal);
        // Only centre.dump itself may remain; no other file whose name starts with it is left in
        // the directory.
        QCOMPARE(QDir(app.dir.path()).entryList({QStringLiteral("centre.dump*")}), QStringList{"centre.dump"});
        app.db().exec(QStringLiteral("insert into K_Room(R_No,R_Name) values('R2','包间')"));
        app.db().exec(QStringLiteral("update K_Room set R_Name='改' where R_No='R1'"));
        serverbackup::restore(app.db(), *server, {}, file);
        // R2 is gone and R1 has its old name, so restore replaces the rows instead of merging with
        // them.
        QCOMPARE(app.db().query(QStringLiteral("select R_No,R_Name from K_Room order by rowid")).rows,
                 (QVector<QVector<QVariant>>{{QStringLiteral("R1"), QStringLiteral("大厅")}}));
        // Keys still ignore letter case and new rows get new keys after the restore.
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from K_Room where R_No='r1'")).toInt(), 1);
        QVERIFY(app.db().insert(QStringLiteral("insert into ConsumeItemInfo(Description) values('茶')"), {},
                                QStringLiteral("ConsumeItemID")) > 0);
    }

    // Without the client programs the backup is refused with a message that says what is missing.
    void missingToolsAreReported_data() {
        QTest::addColumn<bool>("restoring");
        QTest::newRow("dump") << false;
        QTest::newRow("restore") << true;
    }
    void missingToolsAreReported() {
        QFETCH(bool, restoring);
        TestApp app;
        QTemporaryDir empty;
        // The variable points at an empty directory, so neither tool can be found there. It is
        // unset after the call, before the checks.
        qputenv("TARVEL_PG_BIN", QFile::encodeName(empty.path()));
        const auto server = datamodule::serverSettings(app.dir.path());
        const QString file = app.dir.filePath(QStringLiteral("centre.dump"));
        QString text;
        try {
            if (restoring)
                serverbackup::restore(app.db(), *server, {}, file);
            else
                serverbackup::dump(app.db(), *server, {}, file);
        } catch (const DbError &e) {
            text = e.text();
        }
        qunsetenv("TARVEL_PG_BIN");
        QVERIFY2(text.contains(restoring ? QStringLiteral("pg_restore") : QStringLiteral("pg_dump")), qPrintable(text));
        // The refused call must leave no dump file, whether it was dump or restore.
        QVERIFY(!QFile::exists(file));
    }

    // A damaged dump changes nothing.
    void aBrokenDumpLeavesTheDatabaseAsItWas() {
        TestApp app;
        app.db().exec(QStringLiteral("insert into K_Room(R_No) values('R1')"));
        const auto server = datamodule::serverSettings(app.dir.path());
        const QString file = app.dir.filePath(QStringLiteral("centre.dump"));
        serverbackup::dump(app.db(), *server, {}, file);
        // Cutting the file to its first half damages the dump. R2 is added afterwards, so a count
        // of 2 shows that the failed restore changed nothing.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray bytes = f.readAll();
        f.resize(0);
        f.write(bytes.left(bytes.size() / 2));
        f.close();
        app.db().exec(QStringLiteral("insert into K_Room(R_No) values('R2')"));
        QVERIFY_THROWS_EXCEPTION(DbError, serverbackup::restore(app.db(), *server, {}, file));
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from K_Room")).toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TestServerBackup)
#include "tst_serverbackup.moc"
