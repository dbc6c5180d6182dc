#include "testsupport.h"

#include "app/database.h"
#include "schema/schema.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void cipherIsLinked() {
        TestApp app;
        QVERIFY(!app.db().cipherVersion().isEmpty());
    }

    void freshFileHasEveryTableAndSeeds() {
        TestApp app;
        const QStringList expected{QStringLiteral("ConsumeMaster"), QStringLiteral("ConsumeDetail"),
                                   QStringLiteral("SPXX"),          QStringLiteral("K_Room"),
                                   QStringLiteral("ydxxb"),         QStringLiteral("KHGZXX"),
                                   QStringLiteral("ygjbxx"),        QStringLiteral("CustomerInfo"),
                                   QStringLiteral("CardInfo"),      QStringLiteral("RebateInfo"),
                                   QStringLiteral("CardBill"),      QStringLiteral("JF_THSP"),
                                   QStringLiteral("ZKSP"),          QStringLiteral("ConsumeItemInfo"),
                                   QStringLiteral("ItemFL"),        QStringLiteral("ItemDepot"),
                                   QStringLiteral("fwyxx"),         QStringLiteral("TKInfo"),
                                   QStringLiteral("Users"),         QStringLiteral("UserPurviews"),
                                   QStringLiteral("OpLog"),         QStringLiteral("SysParameters"),
                                   QStringLiteral("TXSZ"),          QStringLiteral("smsset"),
                                   QStringLiteral("sendSMS"),       QStringLiteral("ReceiveSMS"),
                                   QStringLiteral("yddxb")};
        QCOMPARE(expected.size(), 27);
        for (const QString &t : expected)
            QVERIFY2(
                app.db().scalar(QStringLiteral("select count(*) from sqlite_master where type='table' and name=:n"),
                                {{QStringLiteral(":n"), t}})
                        .toInt() == 1,
                qPrintable(t));
        QCOMPARE(schema::version(app.db()), schema::kCurrentVersion);
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from Users")).toInt(), 2);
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
            auto db = Database::open(path, QStringLiteral("right"));
            schema::migrate(*db);
        }
        QVERIFY_THROWS_EXCEPTION(DbError, Database::open(path, QStringLiteral("wrong")));
        QFile junk(dir.filePath(QStringLiteral("junk.dat")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        QVERIFY_THROWS_EXCEPTION(DbError, Database::open(junk.fileName(), QStringLiteral("right")));
    }

    void transactionRollsBackUnlessCommitted() {
        TestApp app;
        {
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
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
