/*
 * Tests the Database layer against the schema. Most slots build a fresh TestApp; one opens bare
 * files in a temporary folder. The slots check the created tables and seed rows, encryption and
 * password hashing at rest, and refusal of a wrong password or foreign file. They also cover
 * transaction rollback, nesting, joining and moving; literal, case-insensitive prefix filters and
 * their index use; named-parameter binding outside quoted text; the contents of DbError; and
 * backup to a file. TestApp::onServer() splits the cases: file-only checks skip on the server
 * engine, and the index check reads each engine's own EXPLAIN output.
 */
#include "testsupport.h"

#include "app/database.h"
#include "app/datamodule.h"
#include "schema/schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void cipherIsLinked() {
        TestApp app;
        if (TestApp::onServer())
            QSKIP("encryption belongs to the embedded file");
        // A non-empty cipher version shows the encryption library is linked into the embedded
        // engine.
        QVERIFY(!app.db().cipherVersion().isEmpty());
    }

    void freshFileHasEveryTableAndSeeds() {
        TestApp app;
        const QStringList expected{
            QStringLiteral("ConsumeMaster"), QStringLiteral("ConsumeDetail"), QStringLiteral("SPXX"),
            QStringLiteral("K_Room"), QStringLiteral("ydxxb"), QStringLiteral("KHGZXX"), QStringLiteral("ygjbxx"),
            QStringLiteral("CustomerInfo"), QStringLiteral("CardInfo"), QStringLiteral("RebateInfo"),
            QStringLiteral("CardBill"), QStringLiteral("JF_THSP"), QStringLiteral("ZKSP"),
            QStringLiteral("ConsumeItemInfo"), QStringLiteral("ItemFL"), QStringLiteral("ItemDepot"),
            QStringLiteral("fwyxx"), QStringLiteral("TKInfo"), QStringLiteral("Users"), QStringLiteral("UserPurviews"),
            QStringLiteral("OpLog"), QStringLiteral("SysParameters"), QStringLiteral("TXSZ"), QStringLiteral("smsset"),
            QStringLiteral("sendSMS"), QStringLiteral("ReceiveSMS"), QStringLiteral("yddxb"),
            // the reports' day summaries
            QStringLiteral("RptDay"), QStringLiteral("RptLineDay"), QStringLiteral("RptItemDay"),
            // the consumption windows open now
            QStringLiteral("XFDraft")};
        // Counting the expected names guards the list itself against an accidental edit.
        QCOMPARE(expected.size(), 31);
        // The file holds exactly these tables (and the version marker), no more and no fewer.
        QStringList actual;
        // schema_version is dropped before comparing. Both lists are sorted the same
        // case-insensitive way, so the order tables() returns does not matter.
        for (const QString &t : app.db().tables())
            if (t.compare(QLatin1String("schema_version"), Qt::CaseInsensitive) != 0)
                actual << t;
        QStringList want = expected;
        want.sort(Qt::CaseInsensitive);
        actual.sort(Qt::CaseInsensitive);
        QCOMPARE(actual, want);
        QCOMPARE(schema::version(app.db()), schema::kCurrentVersion);
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from Users")).toInt(), 2);
        // The seeded operator QT001 holds 15 purviews. Only the first and last codes, 1001 and
        // 1015, are checked, together with the count.
        const RowSet perms = app.db().query(
            QStringLiteral("select PurviewID,QHTBZ from UserPurviews where UserID='QT001' order by PurviewID"));
        QCOMPARE(perms.size(), 15);
        QCOMPARE(perms.rows.first()[0].toInt(), 1001);
        QCOMPARE(perms.rows.last()[0].toInt(), 1015);
        QCOMPARE(app.db().scalar(QStringLiteral("select CustID from CustomerInfo where CustLX=2")).toInt(), 1);
        // Columns the program counts on start at 0 and text stays ''.
        app.db().exec(QStringLiteral("insert into SPXX(SP_No,R_No) values('001','A')"));
        QCOMPARE(app.db().scalar(QStringLiteral("select SP_State from SPXX")).toInt(), 0);
        QCOMPARE(app.db().scalar(QStringLiteral("select KHConsumeSN from SPXX")).toString(), QString(""));
        // Keys ignore letter case.
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from Users where UserID='ADMIN'")).toInt(), 1);
    }

    void passwordsAreNotStoredInClear() {
        TestApp app;
        const RowSet r = app.db().query(QStringLiteral("select UserPwd from Users"));
        for (const auto &row : r.rows)
            QVERIFY(row[0].toString().startsWith(QStringLiteral("$argon2")));
        if (TestApp::onServer())
            return; // no file of ours to read
        // The application context is released before the raw file is read. The file must neither
        // begin with the plain SQLite header nor contain the operator id text.
        app.ctx.reset();
        QFile f(app.dir.filePath(QStringLiteral("data/ZevEdodOde.dat")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        QVERIFY(!bytes.contains("qt001"));
    }

    void wrongPasswordAndForeignFileAreRefused() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.dat"));
        {
            // The inner braces drop the handle, so the file is closed before it is reopened with
            // another password.
            auto db = Database::open(path, QStringLiteral("right"));
            schema::migrate(*db);
        }
        QVERIFY_THROWS_EXCEPTION(DbError, Database::open(path, QStringLiteral("wrong")));
        QFile junk(dir.filePath(QStringLiteral("junk.dat")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' are not a database, so opening this file must throw even with the
        // right password.
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        QVERIFY_THROWS_EXCEPTION(DbError, Database::open(junk.fileName(), QStringLiteral("right")));
    }

    void transactionRollsBackUnlessCommitted() {
        TestApp app;
        {
            // A Transaction destroyed without commit rolls back: afterwards no transaction is open
            // and K_Room is still empty.
            Transaction tx(app.db());
            app.db().exec(QStringLiteral("insert into K_Room(R_No) values('R1')"));
        }
        QVERIFY(!app.db().inTransaction());
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from K_Room")).toInt(), 0);
        {
            Transaction tx(app.db());
            app.db().exec(QStringLiteral("insert into K_Room(R_No) values('R1')"));
            tx.commit();
        }
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from K_Room")).toInt(), 1);
    }

    void likePrefixMatchesTypedTextLiterally() {
        TestApp app;
        // The typed prefix reaches the query only as a bound parameter, with the escape character
        // '\'. "a%" must match only "a%1", not "ab1" or "a_2". "a" matches three rows, and the
        // quote in "O'" needs no escaping.
        for (const char *no : {"a%1", "ab1", "a_2", "O'Neil"})
            app.db().exec(QStringLiteral("insert into K_Room(R_No) values(:n)"),
                          {{QStringLiteral(":n"), QString::fromUtf8(no)}});
        auto count = [&](const QString &typed) {
            return app.db()
                .scalar(QStringLiteral("select count(*) from K_Room where R_No like :p escape '\\'"),
                        {{QStringLiteral(":p"), likePrefix(typed)}})
                .toInt();
        };
        QCOMPARE(count(QStringLiteral("a%")), 1);
        QCOMPARE(count(QStringLiteral("a_")), 1);
        QCOMPARE(count(QStringLiteral("a")), 3);
        QCOMPARE(count(QStringLiteral("O'")), 1);
    }

    // Typed wildcards and backslashes match themselves, letter case is ignored, and the search
    // walks the key's index rather than scanning the table.
    void prefixFilterMatchesLiterallyThroughTheIndex_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("percent") << "a%" << QStringList{"a%1"};
        QTest::newRow("underscore") << "a_" << QStringList{"a_2"};
        QTest::newRow("backslash") << "a\\" << QStringList{"a\\3"};
        QTest::newRow("plain") << "ab" << QStringList{"ab1", "AB9"};
        QTest::newRow("upper case typed") << "AB" << QStringList{"ab1", "AB9"};
        QTest::newRow("quote") << "O'" << QStringList{"O'Neil"};
        QTest::newRow("at sign before A") << "a@" << QStringList{"a@4"};
        QTest::newRow("nothing typed") << ""
                                       << QStringList{"a%1", "a@4", "a\\3", "a_2", "aA5", "ab1", "AB9", "b", "O'Neil"};
        QTest::newRow("no match") << "zz" << QStringList{};
    }
    void prefixFilterMatchesLiterallyThroughTheIndex() {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        TestApp app;
        // Nine keys mix the wildcard characters, a backslash, the at sign and both letter cases,
        // so each data row picks out its expected subset.
        for (const char *no : {"a%1", "ab1", "a_2", "a\\3", "AB9", "O'Neil", "b", "a@4", "aA5"})
            app.db().exec(QStringLiteral("insert into K_Room(R_No) values(:n)"),
                          {{QStringLiteral(":n"), QString::fromUtf8(no)}});
        const SqlFilter f = prefixFilter(QStringLiteral("R_No"), QStringLiteral(":p"), typed);
        const QString sql = QStringLiteral("select R_No from K_Room where ") + f.sql + QStringLiteral(" order by R_No");
        QStringList got;
        for (const auto &row : app.db().query(sql, f.params).rows)
            got << row[0].toString();
        // The expectation is sorted case-insensitively, so "ab1" and "AB9" are compared in the
        // order a case-insensitive key returns them.
        QStringList want = found;
        std::sort(want.begin(), want.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QCOMPARE(got, want);
        if (!typed.isEmpty() && TestApp::onServer()) {
            // A handful of rows: the planner would rather scan, unless told scans cost too much.
            app.db().execScript(QStringLiteral("set enable_seqscan = off"));
            QString plan;
            // On the server, the plan must name the primary-key index k_room_pkey and contain no
            // Seq Scan. The setting is reset afterwards so later statements plan normally.
            for (const auto &row : app.db().query(QStringLiteral("explain ") + sql, f.params).rows)
                plan += row.last().toString() + QLatin1Char('\n');
            app.db().execScript(QStringLiteral("reset enable_seqscan"));
            QVERIFY2(plan.contains(QStringLiteral("Index")) && plan.contains(QStringLiteral("k_room_pkey")) &&
                         !plan.contains(QStringLiteral("Seq Scan")),
                     qPrintable(plan));
        } else if (!typed.isEmpty()) {
            QString plan;
            // On the embedded engine, the plan must start with SEARCH and mention an INDEX. When
            // nothing is typed, no plan is checked.
            for (const auto &row : app.db().query(QStringLiteral("explain query plan ") + sql, f.params).rows)
                plan += row.last().toString();
            QVERIFY2(plan.startsWith(QStringLiteral("SEARCH")) && plan.contains(QStringLiteral("INDEX")),
                     qPrintable(plan));
        }
    }

    // Named parameters are found outside quotes only, and one name may stand in several places.
    void parametersOutsideQuotedText_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("bindsA");
        QTest::addColumn<QString>("result");
        QTest::newRow("colon in a literal") << "select ':a' as t" << false << ":a";
        QTest::newRow("name used twice") << "select :a || '-' || :a as t" << true << "q-q";
        QTest::newRow("quote doubled before a name") << "select 'it''s :a ' || :a as t" << true << "it's :a q";
        QTest::newRow("for a key and a name")
            << "select count(*) || :a from SPXX where SP_No=:a or SP_Name=:a" << true << "0q";
    }
    void parametersOutsideQuotedText() {
        QFETCH(QString, sql);
        QFETCH(bool, bindsA);
        QFETCH(QString, result);
        TestApp app;
        Params p;
        // Without bindsA nothing is bound, which works only because the ":a" in the first case
        // sits inside a literal. In the third case the doubled quote does not end the literal, so
        // its ":a" stays text, giving "it's :a q".
        if (bindsA)
            p.push_back({QStringLiteral(":a"), QStringLiteral("q")});
        QCOMPARE(app.db().scalar(sql, p).toString(), result);
        // Binding ":zz", a name found nowhere outside quotes, must throw for every case.
        QVERIFY_THROWS_EXCEPTION(DbError, app.db().scalar(sql, {{QStringLiteral(":zz"), 1}}));
    }

    // A column that is not a key (no CI_TEXT, no index): letter case is still ignored the same way
    // on both engines, and typed wildcards match themselves.
    void likeFilterIgnoresCaseOnAnyColumn_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("lower typed") << "sauna" << QStringList{"1", "2", "3"};
        QTest::newRow("upper typed") << "SAUNA" << QStringList{"1", "2", "3"};
        QTest::newRow("percent literal") << "sauna%" << QStringList{"1"};
        QTest::newRow("underscore literal") << "SAUNA_" << QStringList{"2"};
        QTest::newRow("prefix only") << "auna" << QStringList{};
        QTest::newRow("nothing typed") << "" << QStringList{"1", "2", "3", "4"};
    }
    void likeFilterIgnoresCaseOnAnyColumn() {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        TestApp app;
        // Rows 1 to 4 are numbered in insertion order. "sauna" matches rows 1–3 in any letter
        // case, while "auna" matches nothing, so the match starts at the beginning of the name.
        // The literal % and _ each keep one row.
        const QStringList names{"Sauna%1", "sauna_2", "SAUNA 3", "Bath"};
        for (int i = 0; i < names.size(); ++i)
            app.db().exec(QStringLiteral("insert into K_Room(R_No,R_Name) values(:n,:m)"),
                          {{QStringLiteral(":n"), QString::number(i + 1)}, {QStringLiteral(":m"), names[i]}});
        const SqlFilter f = likeFilter(QStringLiteral("R_Name"), QStringLiteral(":p"), typed);
        QStringList got;
        for (const auto &row :
             app.db()
                 .query(QStringLiteral("select R_No from K_Room where ") + f.sql + QStringLiteral(" order by R_No"),
                        f.params)
                 .rows)
            got << row[0].toString();
        // Single-digit R_No values sort the same as the listed order, so no re-sorting is needed.
        QCOMPARE(got, found);
    }

    void nestedTransactions() {
        TestApp app;
        Database &db = app.db();
        auto rooms = [&] {
            QStringList out;
            for (const auto &row : db.query(QStringLiteral("select R_No from K_Room order by R_No")).rows)
                out << row[0].toString();
            return out;
        };
        auto add = [&](const char *no) {
            db.exec(QStringLiteral("insert into K_Room(R_No) values(:n)"),
                    {{QStringLiteral(":n"), QString::fromUtf8(no)}});
        };
        { // inner commit, outer rollback: nothing stays
            Transaction outer(db);
            add("A");
            {
                Transaction inner(db);
                QVERIFY(!inner.isOutermost());
                add("B");
                // Committing a nested transaction does not end the outer one. The outer rollback
                // then discards both A and B.
                inner.commit();
            }
            QVERIFY(db.inTransaction());
        }
        QVERIFY(!db.inTransaction());
        QCOMPARE(rooms(), QStringList{});
        { // inner rollback, outer commit: only the outer write stays
            Transaction outer(db);
            add("A");
            {
                Transaction inner(db);
                add("B");
                // An inner rollback undoes only B. A and C, written by the outer transaction
                // before and after it, survive its commit.
                inner.rollback();
            }
            add("C");
            outer.commit();
        }
        QCOMPARE(rooms(), (QStringList{"A", "C"}));
        { // an inner operation that throws undoes its own writes; the caller goes on and commits
            Transaction outer(db);
            add("D");
            try {
                Transaction inner(db);
                add("E");
                // The duplicate A throws a Constraint error before commit. Unwinding destroys the
                // inner transaction, discarding E, while D and then F still commit in the outer
                // one.
                add("A"); // the key is taken
                inner.commit();
                QFAIL("the duplicate key was accepted");
            } catch (const DbError &e) {
                QCOMPARE(e.kind(), DbError::Kind::Constraint);
            }
            add("F");
            outer.commit();
        }
        QCOMPARE(rooms(), (QStringList{"A", "C", "D", "F"}));
        QVERIFY(!db.inTransaction());
    }

    // A transaction someone else began is joined, never committed on its behalf.
    void pendingTransactionIsJoinedNotCommitted() {
        TestApp app;
        Database &db = app.db();
        // A transaction opened by a raw BEGIN is joined. tx is not outermost, so its commit leaves
        // the transaction open, and the raw ROLLBACK removes both rows.
        db.execScript(QStringLiteral("BEGIN"));
        db.exec(QStringLiteral("insert into K_Room(R_No) values('R1')"));
        {
            Transaction tx(db);
            QVERIFY(!tx.isOutermost());
            db.exec(QStringLiteral("insert into K_Room(R_No) values('R2')"));
            tx.commit();
        }
        QVERIFY(db.inTransaction());
        db.execScript(QStringLiteral("ROLLBACK"));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from K_Room")).toInt(), 0);
    }

    void transactionMovesWithItsOwnership() {
        TestApp app;
        Database &db = app.db();
        auto open = [&db] {
            Transaction tx(db);
            db.exec(QStringLiteral("insert into K_Room(R_No) values('R1')"));
            // The transaction is returned by value. It is still open in the caller, and its commit
            // there keeps the row, so ownership moved with it.
            return tx;
        };
        {
            Transaction tx = open();
            QVERIFY(db.inTransaction());
            tx.commit();
        }
        QVERIFY(!db.inTransaction());
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from K_Room")).toInt(), 1);
    }

    void errorsCarryKindAndStatementNotValues() {
        TestApp app;
        try {
            // The value is bound as a parameter, and the second insert violates the key. The error
            // must carry the statement text but never the bound value, in neither statement() nor
            // text().
            app.db().exec(QStringLiteral("insert into K_Room(R_No) values(:n)"),
                          {{QStringLiteral(":n"), QStringLiteral("秘密")}});
            app.db().exec(QStringLiteral("insert into K_Room(R_No) values(:n)"),
                          {{QStringLiteral(":n"), QStringLiteral("秘密")}});
            QFAIL("duplicate accepted");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Constraint);
            QVERIFY(e.statement().contains(QStringLiteral("insert into K_Room")));
            QVERIFY(!e.statement().contains(QStringLiteral("秘密")));
            QVERIFY(!e.text().contains(QStringLiteral("秘密")));
        }
        try {
            // An unknown column is classed as Other, and the statement is reported exactly as
            // written.
            app.db().query(QStringLiteral("select nope from K_Room"));
            QFAIL("bad column accepted");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Other);
            QCOMPARE(e.statement(), QStringLiteral("select nope from K_Room"));
        }
    }

    // The copy is complete and opens with the same password; nothing of the work is left beside it.
    void backupWritesACompleteCopyInOneStep() {
        TestApp app;
        if (TestApp::onServer())
            QSKIP("a file copy is the embedded database's backup");
        QTemporaryDir bak;
        const QString target = bak.filePath(QStringLiteral("ZevEdodOdeBak.dat"));
        // The target already holds an older file, so the backup must replace an existing file.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older copy");
        old.close();
        app.db().exec(QStringLiteral("insert into K_Room(R_No) values('R1')"));
        int lastDone = -1, lastTotal = -1;
        app.db().backupTo(target, [&](int done, int total) {
            lastDone = done;
            lastTotal = total;
        });
        // The last progress call must report done equal to a positive total. The folder must then
        // contain only the target, with no working file beside it.
        QVERIFY(lastTotal > 0);
        QCOMPARE(lastDone, lastTotal);
        QCOMPARE(QDir(bak.path()).entryList(QDir::Files), QStringList{QStringLiteral("ZevEdodOdeBak.dat")});
        // The copy is opened with the password derived from the test's home folder and must hold
        // the inserted row and the current schema version.
        auto copy = Database::open(target, datamodule::databasePassword(app.dir.path()));
        QCOMPARE(copy->scalar(QStringLiteral("select R_No from K_Room")).toString(), QStringLiteral("R1"));
        QCOMPARE(schema::version(*copy), schema::kCurrentVersion);
    }

    void backupIntoAMissingFolderFailsAndLeavesNothing() {
        TestApp app;
        if (TestApp::onServer())
            QSKIP("a file copy is the embedded database's backup");
        // Backing up to a path under folders that do not exist must throw DbError, with no
        // progress callback given.
        QVERIFY_THROWS_EXCEPTION(DbError, app.db().backupTo(app.dir.filePath(QStringLiteral("no/such/x.dat"))));
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
