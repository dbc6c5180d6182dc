// Two workstations on one database: each desk has its own connection, as two programs do.

#include "testsupport.h"

#include "app/database.h"
#include "app/datamodule.h"
#include "catalogue/premises.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <latch>
#include <thread>

namespace {

void addRoomRow(Database &db, const QString &no) {
    db.exec(QStringLiteral("insert into K_Room(R_No,R_Name) values(:n,'标准间')"), {{QStringLiteral(":n"), no}});
}

void addFreeCard(Database &db, const QString &no, const QString &room) {
    db.exec(QStringLiteral("insert into SPXX(SP_No,SP_Name,R_No) values(:n,:name,:r)"),
            {{QStringLiteral(":n"), no}, {QStringLiteral(":name"), no}, {QStringLiteral(":r"), room}});
}

qint64 backendPid(Database &db) {
    return db.scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();
}

// Blocks until the server process pid waits for a lock another connection holds.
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

class TestTwoDesks : public QObject {
    Q_OBJECT
private slots:
    // Both desks add the same hand card number at once: the one that writes first wins, the other
    // gets the check's own refusal, and there is one card.
    void sameHandCardAddedAtTwoDesks_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("same text") << "A1"
                                   << "A1";
        QTest::newRow("other letter case") << "A1"
                                           << "a1";
        QTest::newRow("blanks around") << "A1"
                                       << " A1 ";
    }
    void sameHandCardAddedAtTwoDesks() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        TestApp app;
        addRoomRow(app.db(), QStringLiteral("101"));
        auto other = app.connectAgain();
        Outcome otherOutcome;
        // Desk A has passed its check and is asking the operator when desk B saves the same card.
        const Outcome mine = premises::addHandCard(
            app.db(), {second, QStringLiteral("甲"), QStringLiteral("101"), {}}, [&](const QString &) {
                otherOutcome = premises::addHandCard(*other, {first, QStringLiteral("乙"), QStringLiteral("101"), {}},
                                                     [](const QString &) { return true; });
                return true;
            });
        QVERIFY(otherOutcome.ok);
        QVERIFY(!mine.ok);
        QCOMPARE(mine.message, QStringLiteral("该手牌号已经存在!"));
        QCOMPARE(mine.focus, QStringLiteral("edtSP_No"));
        const RowSet rows = app.db().query(QStringLiteral("select SP_No,SP_Name from SPXX"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.value(0, QStringLiteral("SP_Name")).toString(), QStringLiteral("乙"));
    }

    // Desk B opens a bill on a free card (its write not yet committed) while desk A deletes that
    // card: A's delete waits for B. When B commits, the card is in use and stays; when B gives up,
    // the card is free and goes. Never both.
    void deletingACardAnotherDeskIsTaking_data() {
        QTest::addColumn<bool>("otherCommits");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("cardsLeft");
        QTest::newRow("taken first") << true << "该手牌目前为非空闲状态，不能删除!" << 1;
        QTest::newRow("taking undone") << false << "手牌删除成功!" << 0;
    }
    void deletingACardAnotherDeskIsTaking() {
        QFETCH(bool, otherCommits);
        QFETCH(QString, message);
        QFETCH(int, cardsLeft);
        TestApp app;
        if (!TestApp::onServer())
            QSKIP("needs a server that shows which connection waits for a row");
        addRoomRow(app.db(), QStringLiteral("101"));
        addFreeCard(app.db(), QStringLiteral("001"), QStringLiteral("101"));
        auto other = app.connectAgain();
        auto watcher = app.connectAgain();
        const qint64 me = backendPid(app.db());
        auto taking = std::make_unique<Transaction>(*other);
        other->exec(QStringLiteral("update SPXX set SP_State=1,KHConsumeSN='202612010001' where SP_No='001' and "
                                   "SP_State=0"));
        QCOMPARE(other->changes(), 1);
        std::thread desk([&] {
            waitUntilBlocked(*watcher, me);
            if (otherCommits)
                taking->commit();
            else
                taking->rollback();
        });
        const Outcome o =
            premises::deleteHandCard(app.db(), false, QStringLiteral("001"), [](const QString &) { return true; });
        desk.join();
        QCOMPARE(o.message, message);
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from SPXX")).toInt(), cardsLeft);
        if (cardsLeft == 1)
            QCOMPARE(app.db().scalar(QStringLiteral("select SP_State from SPXX")).toInt(), 1);
    }

    // Desk B holds the card's row longer than desk A waits: A's delete is neither done nor
    // refused as if the card were busy; it fails as Busy for the one "try again" message.
    void deleteWaitsThenReportsBusy() {
        TestApp app;
        addRoomRow(app.db(), QStringLiteral("101"));
        addFreeCard(app.db(), QStringLiteral("001"), QStringLiteral("101"));
        auto other = app.connectAgain();
        if (TestApp::onServer()) // test-only: a short wait keeps the run quick
            app.db().execScript(QStringLiteral("set lock_timeout = 300"));
        Transaction holding(*other);
        other->exec(QStringLiteral("update SPXX set BZ='x' where SP_No='001'"));
        DbError::Kind kind = DbError::Kind::Other;
        try {
            premises::deleteHandCard(app.db(), false, QStringLiteral("001"), [](const QString &) { return true; });
            QFAIL("deleted a card another desk holds");
        } catch (const DbError &e) {
            kind = e.kind();
        }
        QCOMPARE(kind, DbError::Kind::Busy);
        holding.rollback();
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from SPXX")).toInt(), 1);
    }

    // A statement run on its own that the server picks as the victim of a deadlock changed
    // nothing, so it is run once more and goes through once the other desk is done.
    void deadlockedStatementIsRunOnceMore() {
        TestApp app;
        if (!TestApp::onServer())
            QSKIP("the embedded file takes one writer at a time and never deadlocks");
        addRoomRow(app.db(), QStringLiteral("1"));
        addRoomRow(app.db(), QStringLiteral("2"));
        auto other = app.connectAgain();
        auto watcher = app.connectAgain();
        const qint64 me = backendPid(app.db());
        // The server fails the session whose deadlock check runs first; on a busy machine that could
        // be the other desk's. Its check is put off, so this desk's statement is always the one failed.
        other->exec(QStringLiteral("set deadlock_timeout = '60s'"));
        auto holding = std::make_unique<Transaction>(*other);
        other->exec(QStringLiteral("update K_Room set BZ='b' where R_No='2'"));
        QString otherFailure;
        std::thread desk([&] {
            try {
                waitUntilBlocked(*watcher, me);
                // Now each waits for the other: the server breaks the cycle by failing one of them.
                other->exec(QStringLiteral("update K_Room set BZ='b' where R_No='1'"));
                holding->commit();
            } catch (const DbError &e) {
                otherFailure = e.text();
            }
        });
        bool failed = false;
        try {
            app.db().exec(QStringLiteral("update K_Room set BZ='a' where R_No in ('1','2')"));
        } catch (const DbError &) {
            failed = true;
        }
        desk.join();
        QVERIFY2(otherFailure.isEmpty(), qPrintable(otherFailure));
        QVERIFY(!failed);
        QCOMPARE(app.db().changes(), 2);
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from K_Room where BZ='a'")).toInt(), 2);
    }

    // Two programs started together on a database without tables: both start, the schema and its
    // seed rows are created once.
    void twoProgramsStartTogetherOnAnEmptyDatabase() {
        QTemporaryDir dir;
        QString schemaName;
        if (TestApp::onServer()) {
            schemaName = QStringLiteral("e%1").arg(QCoreApplication::applicationPid());
            QFile ini(dir.filePath(QStringLiteral("config.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(QStringLiteral("[Database]\nEngine=postgresql\nConnection=%1\nSchema=%2\n")
                          .arg(TestApp::serverConnection(), schemaName)
                          .toUtf8());
        }
        {
            FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
            RecordingPrompts p1, p2;
            AppContext a(dir.path(), clock, p1), b(dir.path(), clock, p2);
            std::latch ready(2);
            QString failures;
            auto start = [&](AppContext &ctx) {
                ready.arrive_and_wait();
                try {
                    datamodule::open(ctx);
                } catch (const DbError &e) {
                    failures += e.text();
                }
            };
            std::thread first(start, std::ref(a)), second(start, std::ref(b));
            first.join();
            second.join();
            QVERIFY2(failures.isEmpty(), qPrintable(failures));
            QCOMPARE(schema::version(b.database()), schema::kCurrentVersion);
            QCOMPARE(a.database().scalar(QStringLiteral("select count(*) from Users")).toInt(), 2);
            QCOMPARE(a.database().scalar(QStringLiteral("select count(*) from CustomerInfo")).toInt(), 1);
            datamodule::close(a);
            datamodule::close(b);
        }
        if (!schemaName.isEmpty()) {
            Database::Server s;
            s.connection = TestApp::serverConnection();
            auto admin = Database::connect(s, {});
            admin->execScript(admin
                                  ->scalar(QStringLiteral("select format('drop schema %I cascade', cast(:s as text))"),
                                           {{QStringLiteral(":s"), schemaName}})
                                  .toString());
        }
    }

    // The connection is cut half-way through a transaction: the statement after the cut fails as
    // a lost connection (IO), and nothing the transaction wrote before it is in the database.
    void lostConnectionLeavesNothingHalfWritten_data() {
        QTest::addColumn<int>("writesBefore");
        QTest::newRow("cut after one write") << 1;
        QTest::newRow("cut after three writes") << 3;
    }
    void lostConnectionLeavesNothingHalfWritten() {
        QFETCH(int, writesBefore);
        TestApp app;
        if (!TestApp::onServer())
            QSKIP("an embedded file has no connection to lose");
        auto desk = app.connectAgain();
        auto admin = app.connectAgain();
        const qint64 pid = backendPid(*desk);
        DbError::Kind kind = DbError::Kind::Other;
        try {
            Transaction tx(*desk);
            for (int i = 0; i < writesBefore; ++i)
                addRoomRow(*desk, QStringLiteral("R%1").arg(i));
            QVERIFY(admin->scalar(QStringLiteral("select pg_terminate_backend(:pid)"), {{QStringLiteral(":pid"), pid}})
                        .toBool());
            addFreeCard(*desk, QStringLiteral("001"), QStringLiteral("R0"));
            tx.commit();
            QFAIL("wrote on a connection that was cut");
        } catch (const DbError &e) {
            kind = e.kind();
        }
        QCOMPARE(kind, DbError::Kind::IO);
        QVERIFY(!desk->inTransaction());
        QCOMPARE(admin->scalar(QStringLiteral("select count(*) from K_Room")).toInt(), 0);
        QCOMPARE(admin->scalar(QStringLiteral("select count(*) from SPXX")).toInt(), 0);
        // Every later statement on the cut connection says the same.
        try {
            desk->scalar(QStringLiteral("select count(*) from K_Room"));
            QFAIL("read on a connection that was cut");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::IO);
        }
    }
};

QTEST_GUILESS_MAIN(TestTwoDesks)
#include "tst_twodesks.moc"
