#include "testsupport.h"

#include "app/database.h"
#include "app/dbcopy.h"
#include "app/login.h"
#include "reports/daysummary.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QTest>

namespace {

// An embedded centre with a little of everything, money in odd fen.
std::unique_ptr<Database> embeddedCentre(const QString &path) {
    auto db = Database::open(path, QStringLiteral("centre"));
    schema::migrate(*db);
    db->execScript(QStringLiteral(
        "insert into K_Room(R_No,R_Name) values('A1','一楼'),('B2','二楼');"
        "insert into SPXX(SP_No,R_No,SP_State) values('001','A1',0),('002','B2',1);"
        "insert into Users(UserID,UserName) values('b01','乙'),('a01','甲');"
        "insert into RebateInfo(TypeName,Rebate,FeeTotal) values('金卡',90,365);"
        "insert into CardInfo(CardID,CardType,Balance,KJE,CreateTime) values('K1',1,100001,3333,'2026-01-01 00:00:00'),"
        "('K2',1,7,0,'2026-02-01 00:00:00');"
        "insert into ConsumeItemInfo(Description,TM,UnitPrice) values('足疗','ZL',8846),('搓背','CB',1999);"
        "delete from ConsumeItemInfo where TM='ZL';"
        "insert into CustomerInfo(CustomerName,ZP) values('张三',x'00ff10');"
        "insert into ConsumeMaster(KHConsumeSN,ConsumeTime,JZDH) values('S1','2026-11-30 10:00:00','S1');"
        "insert into ConsumeDetail(KHConsumeSN,ConItemName,Num,Cost) values('S1','足疗',1,8846);"
        "insert into RptDay(Day) values('2026-11-30');"
        "insert into RptLineDay(Day,LineCnt,Num,Cost,Paid) values('2026-11-30',1,1,8846,8846);"));
    return db;
}

// An empty schema of its own on the test server; dropped at the end.
struct EmptyServerDatabase {
    QString schema;
    std::unique_ptr<Database> db;
    EmptyServerDatabase() {
        static int seq = 0;
        schema = QStringLiteral("c%1_%2").arg(QCoreApplication::applicationPid()).arg(++seq);
        db = connectTo(schema);
    }
    ~EmptyServerDatabase() {
        db.reset();
        try {
            auto admin = connectTo({});
            admin->execScript(admin
                                  ->scalar(QStringLiteral("select format('drop schema %I cascade', cast(:s as text))"),
                                           {{QStringLiteral(":s"), schema}})
                                  .toString());
        } catch (const DbError &) {
        }
    }
    static std::unique_ptr<Database> connectTo(const QString &schema) {
        Database::Server s;
        s.connection = TestApp::serverConnection();
        s.schema = schema;
        return Database::connect(s, {});
    }
};

} // namespace

class TestDbCopy : public QObject {
    Q_OBJECT
private slots:
    void init() {
        if (!TestApp::onServer())
            QSKIP("copies into a PostgreSQL server: runs with the server");
    }

    // Every row arrives with its keys and money; keys still ignore letter case, the order rows
    // were added in is kept, and new rows get keys after the copied ones.
    void copiesEveryTableWithItsKeysAndMoney() {
        QTemporaryDir dir;
        auto from = embeddedCentre(dir.filePath(QStringLiteral("centre.dat")));
        EmptyServerDatabase target;
        const QStringList report = dbcopy::copyAll(*from, *target.db);
        QVERIFY(report.contains(QStringLiteral("K_Room: 2 行")));
        Database &to = *target.db;
        QCOMPARE(schema::version(to), schema::kCurrentVersion);
        for (const QString &t : from->tables()) {
            if (schema::isSummaryTable(t))
                continue;
            const QString count = QStringLiteral("select count(*) from %1").arg(t);
            QCOMPARE(to.scalar(count).toLongLong(), from->scalar(count).toLongLong());
        }
        QCOMPARE(to.scalar(QStringLiteral("select sum(Balance) from CardInfo")).toLongLong(), 100008);
        QCOMPARE(to.scalar(QStringLiteral("select R_Name from K_Room where R_No='a1'")).toString(),
                 QStringLiteral("一楼"));
        QCOMPARE(login::accountList(to), (QStringList{"admin", "qt001", "b01", "a01"}));
        QCOMPARE(to.scalar(QStringLiteral("select ConsumeItemID from ConsumeItemInfo where TM='CB'")).toLongLong(), 2);
        QCOMPARE(to.insert(QStringLiteral("insert into ConsumeItemInfo(Description) values('茶')"), {},
                           QStringLiteral("ConsumeItemID")),
                 3);
        QCOMPARE(to.scalar(QStringLiteral("select ZP from CustomerInfo where CustomerName='张三'")).toByteArray(),
                 QByteArray::fromHex("00ff10"));
        QVERIFY(!to.inTransaction());
        // The day summaries stay behind (the server sums its days when a report asks), and its
        // triggers are back: a day marked current is taken out by a change to a line of it.
        QCOMPARE(to.scalar(QStringLiteral("select count(*) from RptDay")).toInt(), 0);
        QCOMPARE(to.scalar(QStringLiteral("select count(*) from RptLineDay")).toInt(), 0);
        to.exec(QStringLiteral("insert into RptDay(Day) values('2026-11-30')"));
        to.exec(QStringLiteral("update ConsumeDetail set Num=2 where KHConsumeSN='S1'"));
        QCOMPARE(to.scalar(QStringLiteral("select count(*) from RptDay")).toInt(), 0);
    }

    // Given today, the copy sums every past day on the server once it is in, with progress: the
    // first report there reads kept sums. A bill written in another form than the full opening
    // time would have stopped the copy (the server refuses it); the file's upgrade wrote it in full.
    void copySumsEveryPastDay() {
        QTemporaryDir dir;
        auto from = embeddedCentre(dir.filePath(QStringLiteral("centre.dat")));
        from->exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,ConsumeTime,JZDH) "
                                  "values('S0','2026-11-20 09:00:00','S0')"));
        EmptyServerDatabase target;
        QVector<int> days;
        dbcopy::copyAll(
            *from, *target.db,
            [&](const QString &table, int done, int total) {
                if (table == QStringLiteral("每日营业汇总")) {
                    QCOMPARE(total, 11);
                    days << done;
                }
            },
            QDate(2026, 12, 1));
        QVERIFY(!days.isEmpty());
        QCOMPARE(days.back(), 11);
        QCOMPARE(daysummary::staleDays(*target.db, QDate(2026, 11, 20), QDate(2026, 11, 30)), 0);
        QCOMPARE(target.db->scalar(QStringLiteral("select Cost from RptLineDay where Day='2026-11-30'")).toLongLong(),
                 8846);
    }

    // A second copy into the same database is refused and changes nothing there.
    void refusesADatabaseThatIsNotEmpty() {
        QTemporaryDir dir;
        auto from = embeddedCentre(dir.filePath(QStringLiteral("centre.dat")));
        EmptyServerDatabase target;
        dbcopy::copyAll(*from, *target.db);
        target.db->exec(QStringLiteral("insert into K_Room(R_No) values('C3')"));
        try {
            dbcopy::copyAll(*from, *target.db);
            QFAIL("copied into a database that has tables");
        } catch (const DbError &e) {
            QVERIFY2(e.text().contains(QStringLiteral("不是空的")), qPrintable(e.text()));
        }
        QCOMPARE(target.db->scalar(QStringLiteral("select count(*) from K_Room")).toInt(), 3);
    }

    // A failure half-way leaves the server database empty: the copy is one transaction.
    void aFailureHalfWayLeavesTheTargetEmpty() {
        QTemporaryDir dir;
        auto from = embeddedCentre(dir.filePath(QStringLiteral("centre.dat")));
        // Two keys apart in the file (NOCASE folds A to Z only) and one key on the test server,
        // whose citext folds é as well (scripts/pgtest-server creates it with a UTF-8 locale).
        from->exec(QStringLiteral("insert into SPXX(SP_No,R_No) values(:a,'A1')"),
                   {{QStringLiteral(":a"), QStringLiteral("x\u00e9")}});
        from->exec(QStringLiteral("insert into SPXX(SP_No,R_No) values(:a,'A1')"),
                   {{QStringLiteral(":a"), QStringLiteral("X\u00c9")}});
        EmptyServerDatabase target;
        QVERIFY_THROWS_EXCEPTION(DbError, dbcopy::copyAll(*from, *target.db));
        QVERIFY(!target.db->inTransaction());
        QCOMPARE(schema::version(*target.db), 0);
        QVERIFY(target.db->tables().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDbCopy)
#include "tst_dbcopy.moc"
