/*
 * Tests how the program starts, opens and closes its database, reads its settings and backs up on
 * exit. Most cases build a TestApp fixture, change rows, the schema or config.ini, and then call
 * datamodule::close and datamodule::open to replay start-up on that state. Data-driven cases pair
 * a _data slot that adds columns and rows with a slot that fetches them in the same column order.
 * Cases that depend on the engine ask TestApp::onServer and either skip or check a server-side
 * equivalent. Tests that read the database password clear or restore TARVEL_DB_PASSWORD so that
 * later tests see no leftover value.
 */
#include "testsupport.h"

#include "app/database.h"
#include "app/datamodule.h"
#include "app/login.h"
#include "app/settings.h"
#include "app/util.h"
#include "printing/printsettings.h"
#include "schema/schema.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {
// On a failed open, QVERIFY marks the test failed and returns only from this helper, so the
// calling test goes on running with the file unwritten.
void writeFile(const QString &path, const QByteArray &text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}
} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // With no SysParameters rows, every field takes its default, and the backup folder is built
    // from the application directory that is passed in.
    void settingsDefaultsWithoutRows() {
        TestApp app;
        const SysSettings s = settings::LoadSysSettings(app.db(), app.dir.path());
        QCOMPARE(s.consumeCopies, 1);
        QCOMPARE(s.rechargeCopies, 1);
        QCOMPARE(s.autoBackup, false);
        QCOMPARE(s.stockKeeping, false);
        QCOMPARE(s.lowBalance, Money::fromYuan(5));
        QCOMPARE(s.cardPasswords, true);
        QCOMPARE(s.baseScore, Money::fromYuan(10));
        QCOMPARE(s.backupFolder, QDir(app.dir.path()).filePath(QStringLiteral("backup")));
    }

    // Each value is written as text and parsed into its typed field: "3" becomes 3 copies, and
    // "12.5" becomes 1250 fen of low balance.
    void settingsFromRows() {
        TestApp app;
        app.setTx(settings::kConsumeCopies, QStringLiteral("3"));
        app.setTx(settings::kAutoBackup, QStringLiteral("是"));
        app.setTx(settings::kBackupFolder, QStringLiteral("/srv/bak"));
        app.setTx(settings::kStockKeeping, QStringLiteral("是"));
        app.setTx(settings::kLowBalance, QStringLiteral("12.5"));
        app.setTx(settings::kCardPasswords, QStringLiteral("yes")); // anything but 是 is off
        // BaseScore is inserted with plain SQL rather than setTx and is read back as 250 fen. Its
        // stored text is therefore taken as fen, unlike LowBalance, whose "12.5" is taken as yuan.
        app.db().exec(QStringLiteral("insert into SysParameters(PName,PValue) values('BaseScore','250')"));
        const SysSettings s = settings::LoadSysSettings(app.db(), app.dir.path());
        QCOMPARE(s.consumeCopies, 3);
        QVERIFY(s.autoBackup);
        QCOMPARE(s.backupFolder, QStringLiteral("/srv/bak"));
        QVERIFY(s.stockKeeping);
        QCOMPARE(s.lowBalance, Money::fromFen(1250));
        QVERIFY(!s.cardPasswords);
        QCOMPARE(s.baseScore, Money::fromFen(250));
    }

    // One bad value must not stop the loader. Unparsable numbers fall back to their defaults, and
    // the settings after them still load. An empty backup folder falls back to the directory's
    // backup subfolder.
    void malformedCopyCountFallsBackAndLaterSettingsStillLoad() {
        TestApp app;
        app.setTx(settings::kConsumeCopies, QStringLiteral("two"));
        app.setTx(settings::kLowBalance, QStringLiteral("abc"));
        app.setTx(settings::kCardPasswords, QStringLiteral("否"));
        app.setTx(settings::kBackupFolder, QString());
        const SysSettings s = settings::LoadSysSettings(app.db(), app.dir.path());
        QCOMPARE(s.consumeCopies, 1);
        QCOMPARE(s.lowBalance, Money::fromYuan(5));
        QVERIFY(!s.cardPasswords);
        QCOMPARE(s.backupFolder, QDir(app.dir.path()).filePath(QStringLiteral("backup")));
    }

    // FeeTotal on the card type is compared against the card's age in days. A FeeTotal of 0 means
    // no expiry at all, even after 4000 days. A card in state 3 is left as it is, while states 1
    // and 2 are moved to 4 once they are past the limit.
    void cardExpiry_data() {
        QTest::addColumn<int>("feeTotal");
        QTest::addColumn<int>("ageDays");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("expected");
        QTest::newRow("30 of 30 stays") << 30 << 30 << 1 << 1;
        QTest::newRow("31 of 30 expires") << 30 << 31 << 1 << 4;
        QTest::newRow("lost card expires too") << 30 << 31 << 2 << 4;
        QTest::newRow("returned untouched") << 30 << 400 << 3 << 3;
        QTest::newRow("never expires") << 0 << 4000 << 1 << 1;
    }
    void cardExpiry() {
        QFETCH(int, feeTotal);
        QFETCH(int, ageDays);
        QFETCH(int, state);
        QFETCH(int, expected);
        TestApp app;
        app.db().exec(QStringLiteral("insert into RebateInfo(TypeName,Rebate,FeeTotal) values('金卡',90,:f)"),
                      {{QStringLiteral(":f"), feeTotal}});
        // The extra minute puts each age just past a whole number of days. The 30-of-30 row
        // therefore shows that a part day beyond the limit does not yet expire a card.
        const QDateTime created = app.clock.now().addDays(-ageDays).addSecs(-60);
        app.db().exec(QStringLiteral("insert into CardInfo(CardID,CardType,CardState,CreateTime) values('C1',1,:s,:t)"),
                      {{QStringLiteral(":s"), state}, {QStringLiteral(":t"), created}});
        datamodule::expireCards(app.db(), app.clock.now());
        QCOMPARE(app.db().scalar(QStringLiteral("select CardState from CardInfo")).toInt(), expected);
        // expireCards must end its transaction on success as well as on failure.
        QVERIFY(!app.db().inTransaction());
    }

    void failedExpiryIsRolledBack() {
        TestApp app;
        app.db().exec(QStringLiteral("insert into RebateInfo(TypeName,FeeTotal) values('A',1)"));
        app.db().exec(
            QStringLiteral("insert into CardInfo(CardID,CardType,CreateTime) values('C1',1,'2020-01-01 00:00:00')"));
        // Every update to CardInfo now fails with the text "x", so expireCards hits an error
        // partway through its work.
        app.refuseWrites(QStringLiteral("CardInfo"), QStringLiteral("update"), QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(DbError, datamodule::expireCards(app.db(), app.clock.now()));
        QVERIFY(!app.db().inTransaction());
        // The card was inserted without a CardState, and it still holds that default of 0, which
        // shows the failed update was rolled back.
        QCOMPARE(app.db().scalar(QStringLiteral("select CardState from CardInfo")).toInt(), 0);
    }

    // A failing expiry at start-up is rolled back and logged; start-up goes on to the no-card
    // member and the login.
    void startUpGoesOnPastAFailedExpiry() {
        TestApp app;
        app.db().exec(QStringLiteral("insert into RebateInfo(TypeName,FeeTotal) values('A',1)"));
        app.db().exec(QStringLiteral(
            "insert into CardInfo(CardID,CardType,CardState,CreateTime) values('C1',1,1,'2020-01-01 00:00:00')"));
        // Removing the no-card member means the reopen must create it again. That shows start-up
        // got past the failing expiry.
        app.db().exec(QStringLiteral("delete from CustomerInfo where CustLX=2"));
        app.refuseWrites(QStringLiteral("CardInfo"), QStringLiteral("update"), QStringLiteral("disk full"));
        // The reopen runs the full start-up path: expiry, which fails with "disk full", then
        // creation of the no-card member. The test then checks the error log and an admin login.
        datamodule::close(*app.ctx);
        datamodule::open(*app.ctx);
        QCOMPARE(app.db().scalar(QStringLiteral("select CardState from CardInfo")).toInt(), 1);
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from CustomerInfo where CustLX=2")).toInt(), 1);
        QFile log(app.dir.filePath(QStringLiteral("error.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(QStringLiteral("disk full")));
        // The admin account still logs in with the initial password after the failed expiry.
        QVERIFY(login::confirm(*app.ctx, QStringLiteral("admin"), schema::initialAdminPassword()).ok);
    }

    // A file written by a newer program is refused before anything is written, and stays as it was.
    void newerSchemaIsRefusedAndUntouched() {
        TestApp app;
        app.db().execScript(
            QStringLiteral("update schema_version set version=99; create table FutureThing(x integer)"));
        datamodule::close(*app.ctx);
        // A server's data cannot be compared as file bytes, so this branch reconnects instead. It
        // checks that the raised version and the extra table were both left in place.
        if (TestApp::onServer()) {
            try {
                datamodule::open(*app.ctx);
                QFAIL("a newer database was opened");
            } catch (const DbError &e) {
                QVERIFY2(e.text().contains(QStringLiteral("高于本程序支持的版本")), qPrintable(e.text()));
            }
            QVERIFY(!app.ctx->db);
            auto other = app.connectAgain();
            QCOMPARE(other->scalar(QStringLiteral("select max(version) from schema_version")).toInt(), 99);
            QVERIFY(other->tableExists(QStringLiteral("FutureThing")));
            return;
        }
        // The whole file is read before the open attempt. A byte-for-byte match afterwards proves
        // that nothing at all was written, not only that the schema is intact.
        QFile file(app.ctx->databasePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        try {
            datamodule::open(*app.ctx);
            QFAIL("a newer file was opened");
        } catch (const DbError &e) {
            QVERIFY2(e.text().contains(QStringLiteral("高于本程序支持的版本")), qPrintable(e.text()));
        }
        QVERIFY(!app.ctx->db);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    // A file of the first release keeps money as REAL yuan: it is migrated in one transaction to
    // fen, rows, keys and texts kept.
    void olderSchemaIsMigratedToFen() {
        TestApp app;
        if (TestApp::onServer())
            QSKIP("the first release only ever wrote embedded files");
        Database &db = app.db();
        // These REAL yuan values have two decimal places or fewer. After migration, each one
        // should equal its value times 100 as an integer, for example 100.1 becoming 10010 and
        // 0.07 becoming 7.
        db.execScript(QStringLiteral(
            "update schema_version set version=1;"
            "insert into CardInfo(CardID,CardType,CardState,Balance,KJE,CreateTime) values('C1',1,1,100.1,33.33,"
            "'2026-01-01 00:00:00');"
            "insert into ConsumeMaster(KHConsumeSN,FeeTotal,SJXFCJE,RealCash,XFZL,JZDH) values('202612010001',"
            "125.6,113.04,0.07,90,'202612010001');"
            "insert into ConsumeItemInfo(Description,UnitPrice,tcfs,tcjeb) values('足疗',88.46,1,12.5);"
            "insert into K_Room(R_No,R_Name) values('A1','一楼');"));
        datamodule::close(*app.ctx);
        datamodule::open(*app.ctx);
        Database &after = app.db();
        QCOMPARE(schema::version(after), schema::kCurrentVersion);
        const RowSet card = after.query(QStringLiteral("select Balance,KJE,CardState from CardInfo"));
        QCOMPARE(card.money(0, QStringLiteral("Balance")), Money::fromFen(10010));
        QCOMPARE(card.money(0, QStringLiteral("KJE")), Money::fromFen(3333));
        QCOMPARE(card.value(0, QStringLiteral("CardState")).toInt(), 1);
        const RowSet bill = after.query(QStringLiteral("select FeeTotal,SJXFCJE,RealCash,XFZL from ConsumeMaster"));
        QCOMPARE(bill.money(0, QStringLiteral("FeeTotal")), Money::fromFen(12560));
        QCOMPARE(bill.money(0, QStringLiteral("SJXFCJE")), Money::fromFen(11304));
        QCOMPARE(bill.money(0, QStringLiteral("RealCash")), Money::fromFen(7));
        // XFZL is the one column here that stays a REAL, because it holds a rate rather than
        // money.
        QCOMPARE(bill.value(0, QStringLiteral("XFZL")).toDouble(), 90.0); // a rate, not money
        QCOMPARE(after.scalar(QStringLiteral("select UnitPrice from ConsumeItemInfo")).toLongLong(), 8846);
        // tcjeb is converted as money (12.5 becomes 1250), while tcfs is not checked here.
        QCOMPARE(after.scalar(QStringLiteral("select tcjeb from ConsumeItemInfo")).toLongLong(), 1250);
        // typeof confirms the column now stores integers, rather than REAL values that merely
        // compare equal.
        QCOMPARE(after.scalar(QStringLiteral("select typeof(Balance) from CardInfo")).toString(),
                 QStringLiteral("integer"));
        // Keys still ignore letter case, indexes and seeds are all there, and new rows get new ids.
        QCOMPARE(after.scalar(QStringLiteral("select R_Name from K_Room where R_No='a1'")).toString(),
                 QStringLiteral("一楼"));
        QVERIFY(
            after.scalar(QStringLiteral("select count(*) from sqlite_master where name='ix_CardInfo_Live'")).toInt() ==
            1);
        QCOMPARE(after.scalar(QStringLiteral("select count(*) from Users")).toInt(), 2);
        // No object whose name matches the pattern '%_v1' may remain in sqlite_master after the
        // migration.
        QCOMPARE(after.scalar(QStringLiteral("select count(*) from sqlite_master where name like '%_v1'")).toInt(), 0);
        after.exec(QStringLiteral("insert into ConsumeItemInfo(Description) values('搓背')"));
        // The one migrated row holds id 1, so a new row getting id 2 shows that the rowid sequence
        // carried over.
        QCOMPARE(after.lastInsertId(), 2);
    }

    // A file of the third version gains the index of the lines an attendant served, on either
    // engine; a new file has it from the start.
    void thirdVersionGainsTheAttendantLinesIndex() {
        TestApp app;
        const QString index = QStringLiteral("ix_ConsumeDetail_SNFW");
        QVERIFY(app.db().indexes(QStringLiteral("ConsumeDetail")).contains(index, Qt::CaseInsensitive));
        // Dropping the index and lowering the version makes the next open run the upgrade from
        // version 3.
        app.db().execScript(QStringLiteral("drop index ix_ConsumeDetail_SNFW; update schema_version set version=3;"));
        datamodule::close(*app.ctx);
        datamodule::open(*app.ctx);
        QCOMPARE(schema::version(app.db()), schema::kCurrentVersion);
        QVERIFY(app.db().indexes(QStringLiteral("ConsumeDetail")).contains(index, Qt::CaseInsensitive));
    }

    // A file of the fourth version gains the reports' day summaries and their triggers, on either
    // engine: a day marked current is taken out again by a line written on it.
    void fourthVersionGainsTheDaySummaries() {
        TestApp app;
        // The triggers are dropped before their tables, then the version is set to 4, so that the
        // reopen rebuilds the day summaries from scratch.
        schema::dropSummaryTriggers(app.db());
        app.db().execScript(QStringLiteral("drop table RptDay; drop table RptLineDay; drop table RptItemDay; "
                                           "update schema_version set version=4;"));
        datamodule::close(*app.ctx);
        datamodule::open(*app.ctx);
        Database &db = app.db();
        QCOMPARE(schema::version(db), schema::kCurrentVersion);
        // The RptDay row is inserted after the bill it belongs to. That leaves the detail line
        // below as the only write that can remove it.
        db.execScript(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,ConsumeTime,JZDH) values('S1',"
                                     "'2026-11-30 10:00:00','S1'); insert into RptDay(Day) values('2026-11-30');"));
        db.exec(QStringLiteral("insert into ConsumeDetail(KHConsumeSN,ConItemName,Num) values('S1','足疗',1)"));
        // Writing a detail line on a day removes that day's summary rows, so RptDay and RptLineDay
        // are both empty.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from RptDay")).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from RptLineDay")).toInt(), 0);
    }

    // Two programs starting together on an empty folder: both start, one creates the schema.
    void twoProgramsStartingOnAnEmptyFolder() {
        QTemporaryDir dir;
        FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
        RecordingPrompts p1, p2;
        // Two contexts share one folder but have separate prompt recorders, standing in for two
        // programs started on the same data.
        AppContext a(dir.path(), clock, p1), b(dir.path(), clock, p2);
        datamodule::open(a);
        datamodule::open(b);
        // The second open finds the schema that the first one created. Both seeded Users rows
        // appear once, not twice.
        QCOMPARE(schema::version(b.database()), schema::kCurrentVersion);
        QCOMPARE(b.database().scalar(QStringLiteral("select count(*) from Users")).toInt(), 2);
        datamodule::close(b);
        datamodule::close(a);
    }

    // A clean close leaves everything in the data file: a copy of the file alone is complete.
    void closeCheckpointsTheLog() {
        TestApp app;
        if (TestApp::onServer())
            QSKIP("the write-ahead log is the embedded file's");
        app.db().exec(QStringLiteral("insert into K_Room(R_No) values('R1')"));
        datamodule::close(*app.ctx);
        QTemporaryDir other;
        // Only the main data file is copied, without any log file beside it, so the row can be
        // present in the copy only if close checkpointed it.
        QVERIFY(QFile::copy(app.ctx->databasePath(), other.filePath(QStringLiteral("copy.dat"))));
        auto copy =
            Database::open(other.filePath(QStringLiteral("copy.dat")), datamodule::databasePassword(app.dir.path()));
        QCOMPARE(copy->scalar(QStringLiteral("select count(*) from K_Room")).toInt(), 1);
        // The context is reopened so that the fixture can close it again when it is destroyed.
        datamodule::open(*app.ctx);
    }

    void iniValuesAreTrimmed() {
        QTemporaryDir dir;
        // The environment variable takes precedence over config.ini, so it is cleared to make the
        // ini value the one that is read.
        qunsetenv("TARVEL_DB_PASSWORD");
        writeFile(dir.filePath(QStringLiteral("config.ini")), "[Database]\nPassword = spaced  \n");
        QCOMPARE(datamodule::databasePassword(dir.path()), QStringLiteral("spaced"));
    }

    void startingTwiceKeepsOneNoCardMember() {
        TestApp app;
        // Creating the no-card member directly and then again through open still leaves exactly
        // one such row, so creation must check for an existing member.
        datamodule::ensureNoCardMember(app.db());
        datamodule::close(*app.ctx);
        datamodule::open(*app.ctx);
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from CustomerInfo where CustLX=2")).toInt(), 1);
    }

    void scrambleRoundTrip_data() {
        QTest::addColumn<QString>("plain");
        QTest::newRow("ascii") << QStringLiteral("secret12");
        QTest::newRow("chinese") << QStringLiteral("密码测试");
        // The long repeated text of characters near the top of the byte range exercises
        // wrap-around in the scrambler.
        QTest::newRow("high bytes wrap") << QString(QStringLiteral("ÿþ短信")).repeated(40);
        QTest::newRow("empty") << QString();
    }
    void scrambleRoundTrip() {
        QFETCH(QString, plain);
        const QString stored = ScrambleText(plain, true);
        // The empty input is only round-tripped, because scrambling it may still give an empty
        // string.
        if (!plain.isEmpty())
            QVERIFY(stored != plain);
        QCOMPARE(ScrambleText(stored, false), plain);
    }

    // Both branches of the gateway start-up, whatever network this machine has.
    void smsGateway_data() {
        QTest::addColumn<bool>("network");
        QTest::addColumn<int>("handle");
        QTest::addColumn<int>("loginResult");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("network, login accepted") << true << 7 << 0 << true;
        QTest::newRow("network, login refused") << true << 7 << 1 << false;
        QTest::newRow("network, gateway unreachable") << true << 0 << 0 << false;
        QTest::newRow("no network") << false << 7 << 0 << false;
    }
    void smsGateway() {
        QFETCH(bool, network);
        QFETCH(int, handle);
        QFETCH(int, loginResult);
        QFETCH(bool, loggedIn);
        FakeSmsGateway gw; // outlives the fixture, which closes the gateway
        gw.openHandle = handle;
        gw.loginResult = loginResult;
        TestApp app;
        app.ctx->gateway = &gw;
        // Network presence is injected as a callable so that both branches run on any machine.
        app.ctx->networkPresent = [network] { return network; };
        datamodule::openSms(*app.ctx);
        QCOMPARE(gw.opens, 0); // empty smsset: never opened
        QVERIFY(app.ctx->sms.address.isEmpty());

        // The password is stored scrambled, and openSms must unscramble it back to "pw" before
        // handing it to the gateway.
        app.db().exec(
            QStringLiteral("insert into smsset(ipaddr,smsport,smsuser,userpwd) values('10.0.0.1','8080','u',:p)"),
            {{QStringLiteral(":p"), ScrambleText(QStringLiteral("pw"), true)}});
        datamodule::openSms(*app.ctx);
        QCOMPARE(app.ctx->sms.password, QStringLiteral("pw"));
        // The gateway is opened only when a network is present, and login is attempted only when
        // the open returned a nonzero handle.
        QCOMPARE(gw.opens, network ? 1 : 0);
        QCOMPARE(gw.logins, network && handle != 0 ? 1 : 0);
        QCOMPARE(app.ctx->sms.loggedIn, loggedIn);
        if (!loggedIn)
            return;
        QCOMPARE(gw.lastPassword, QStringLiteral("pw"));
        // A successful login records the fixed clock's time as the last keep-alive.
        QCOMPARE(app.ctx->sms.lastKeepAlive, app.clock.now());
        datamodule::close(*app.ctx);
        QCOMPARE(gw.logouts, 1);
        QCOMPARE(gw.closes, 1);
        // Closing the context logs out, closes the gateway and resets the handle to 0.
        QCOMPARE(app.ctx->sms.handle, 0);
    }

    void printSettingsDefaults() {
        QTemporaryDir dir;
        // A fresh directory has no config.ini, so every print and POS value below is a built-in
        // default.
        const PrintSettings p = printing::LoadPrintSettings(dir.path());
        for (const THCPrintInfo *r : {&p.HCPrintSettings, &p.CUSTPrintSettings}) {
            QCOMPARE(r->Top, 4);
            QCOMPARE(r->Left, 4);
            QCOMPARE(r->RowSpace, 4);
            QVERIFY(r->PrinterName.isEmpty());
            QVERIFY(!r->IsUsed);
        }
        QCOMPARE(p.HCPrintSettings.BodyFont.face, QStringLiteral("宋体"));
        QCOMPARE(p.HCPrintSettings.BodyFont.size, 9);
        QCOMPARE(p.CUSTPrintSettings.TitleFont.size, 12);
        QVERIFY(p.CUSTPrintSettings.TitleFont.bold);
        QCOMPARE(p.CUSTPrintSettings.BodyFont.size, 8);
        const PosSettings pos = printing::LoadPosSettings(dir.path());
        QCOMPARE(pos.YS, 100);
        QCOMPARE(pos.RowLength, 32);
        QCOMPARE(pos.JSFOOT, QStringLiteral("此小票是您消费凭证，请妥善保管!"));
    }

    void printSettingsFromFile() {
        QTemporaryDir dir;
        // The file uses CRLF line endings and mixes valid values with non-numeric ones, to check
        // parsing and fallbacks in each section.
        writeFile(dir.filePath(QStringLiteral("config.ini")),
                  "[hcprint]\r\nIsUsed=1\r\nPrinterName=Kitchen\r\nFontSize=11\r\nTop=x\r\n"
                  "[CUSTPrint]\r\nfontbold=0\r\nFontItalic=1\r\nPrinterWelcome=欢迎再来\r\nRowSpace=6\r\n"
                  "[Pos]\r\nPort=4\r\nYS=abc\r\nRowLength=wide\r\n");
        const PrintSettings p = printing::LoadPrintSettings(dir.path());
        QVERIFY(!p.HCPrintSettings.IsUsed); // the kitchen switch is always off after a load
        QCOMPARE(p.HCPrintSettings.PrinterName, QStringLiteral("Kitchen"));
        QCOMPARE(p.HCPrintSettings.BodyFont.size, 11);
        QCOMPARE(p.HCPrintSettings.Top, 4); // not a whole number
        // fontbold=0 does not clear the title font's bold flag, while FontItalic=1 does set italic
        // on the title font.
        QVERIFY(p.CUSTPrintSettings.TitleFont.bold);
        QVERIFY(p.CUSTPrintSettings.TitleFont.italic);
        QCOMPARE(p.CUSTPrintSettings.PrinterWelcome, QStringLiteral("欢迎再来"));
        QCOMPARE(p.CUSTPrintSettings.RowSpace, 6);
        const PosSettings pos = printing::LoadPosSettings(dir.path());
        QCOMPARE(pos.Port, 4);
        // A non-numeric YS keeps its default of 100, while a non-numeric RowLength becomes 0
        // instead of its default of 32.
        QCOMPARE(pos.YS, 100);
        QCOMPARE(pos.RowLength, 0);
    }

    // [Database] Engine=postgresql picks the server; anything else, or nothing, the embedded file.
    void engineFromIni_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("described");
        QTest::newRow("no file section") << QByteArray("[Pos]\nPort=1\n") << false << QString();
        QTest::newRow("password only") << QByteArray("[Database]\nPassword=x\n") << false << QString();
        QTest::newRow("other engine") << QByteArray("[Database]\nEngine=sqlite\nHost=h\n") << false << QString();
        // The Engine value is matched after trimming and without regard to letter case. The
        // description shows host, port and database name, but never the user or password.
        QTest::newRow("server") << QByteArray("[Database]\nEngine = PostgreSQL \nHost=db1\nPort=5433\nName=centre\n"
                                              "User=desk\nSSLMode=require\nPassword=secret\n")
                                << true << "PostgreSQL db1:5433 centre";
        QTest::newRow("service") << QByteArray("[Database]\nEngine=postgresql\nService=tarvel\n") << true
                                 << "PostgreSQL service=tarvel";
        QTest::newRow("connection string") << QByteArray("[Database]\nEngine=postgresql\n"
                                                         "Connection=host=db1 password=secret\n")
                                           << true << "PostgreSQL (connection string)";
    }
    void engineFromIni() {
        QFETCH(QByteArray, ini);
        QFETCH(bool, server);
        QFETCH(QString, described);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("config.ini")), ini);
        const auto s = datamodule::serverSettings(dir.path());
        QCOMPARE(s.has_value(), server);
        if (!s)
            return;
        QCOMPARE(s->describe(), described);
        // No description may carry the password, including the one given inside a connection
        // string.
        QVERIFY(!s->describe().contains(QStringLiteral("secret")));
    }

    // A server that cannot be reached is reported as such before login, never with the password.
    void unreachableServerIsReported() {
        QTemporaryDir dir;
        // The host is a path in the empty temporary directory, where no server socket exists. The
        // connection therefore fails locally, without reaching a network.
        writeFile(dir.filePath(QStringLiteral("config.ini")),
                  "[Database]\nEngine=postgresql\nHost=" + QFile::encodeName(dir.filePath(QStringLiteral("nosocket"))) +
                      "\nName=centre\nPassword=secret\n");
        qunsetenv("TARVEL_DB_PASSWORD");
        FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
        RecordingPrompts prompts;
        AppContext ctx(dir.path(), clock, prompts);
        try {
            datamodule::open(ctx);
            QFAIL("opened a server that is not there");
        } catch (const DbError &e) {
            // The failure is reported as an IO error. The message names the database "centre" and
            // leaves the password out.
            QCOMPARE(e.kind(), DbError::Kind::IO);
            QVERIFY2(e.text().contains(QStringLiteral("无法打开数据库")) && e.text().contains(QStringLiteral("centre")),
                     qPrintable(e.text()));
            QVERIFY(!e.text().contains(QStringLiteral("secret")));
        }
        QVERIFY(!ctx.db);
    }

    void databasePasswordSetting() {
        QTemporaryDir dir;
        qunsetenv("TARVEL_DB_PASSWORD");
        // With neither config.ini nor the environment variable, the built-in default password is
        // returned.
        QCOMPARE(datamodule::databasePassword(dir.path()), QStringLiteral("Pelmorquixal"));
        writeFile(dir.filePath(QStringLiteral("config.ini")), "[Database]\nPassword=fromini\n");
        QCOMPARE(datamodule::databasePassword(dir.path()), QStringLiteral("fromini"));
        // The environment variable overrides the ini value, and it is cleared afterwards so that
        // later tests read the ini or default value again.
        qputenv("TARVEL_DB_PASSWORD", "fromenv");
        QCOMPARE(datamodule::databasePassword(dir.path()), QStringLiteral("fromenv"));
        qunsetenv("TARVEL_DB_PASSWORD");
    }

    void unopenableDatabaseIsReported() {
        TestApp app;
        if (TestApp::onServer())
            QSKIP("the test server trusts its local socket, whatever the password");
        datamodule::close(*app.ctx);
        // A wrong password for the embedded file makes open throw and leaves no database on the
        // context.
        qputenv("TARVEL_DB_PASSWORD", "another");
        try {
            datamodule::open(*app.ctx);
            QFAIL("opened with the wrong password");
        } catch (const DbError &e) {
            QVERIFY(e.text().contains(QStringLiteral("无法打开数据库文件")));
        }
        qunsetenv("TARVEL_DB_PASSWORD");
        QVERIFY(!app.ctx->db);
        datamodule::open(*app.ctx); // the fixture's destructor closes it again
    }

    void backupTargetSeparator_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("no separator") << QStringLiteral("/srv/bak");
        QTest::newRow("slash") << QStringLiteral("/srv/bak/");
        QTest::newRow("blanks") << QStringLiteral("  /srv/bak  ");
    }
    void backupTargetSeparator() {
        QFETCH(QString, folder);
        // Surrounding blanks are trimmed, and a separator is added only when the folder does not
        // already end in one, so all three rows give the same target.
        QCOMPARE(datamodule::backupTarget(folder), QStringLiteral("/srv/bak/ZevEdodOdeBak.dat"));
        // A folder ending in a backslash keeps it as its separator rather than gaining a forward
        // slash.
        QCOMPARE(datamodule::backupTarget(QStringLiteral("C:\\bak\\")), QStringLiteral("C:\\bak\\ZevEdodOdeBak.dat"));
    }

    void exitBackupIsAReadableCopy() {
        TestApp app;
        const QString folder = app.dir.filePath(QStringLiteral("bak"));
        app.ctx->settings.autoBackup = true;
        app.ctx->settings.backupFolder = folder;
        QVERIFY(!datamodule::backupOnExit(*app.ctx)); // folder missing: nothing written
        QVERIFY(QDir().mkpath(folder));
        if (TestApp::onServer()) {
            // A server is backed up with its own tools, never as a file on exit.
            QVERIFY(!datamodule::backupOnExit(*app.ctx));
            QVERIFY(QDir(folder).isEmpty());
            return;
        }
        app.db().exec(QStringLiteral("insert into K_Room(R_No,R_Name) values('101','大厅')"));
        QVERIFY(datamodule::backupOnExit(*app.ctx));
        app.db().exec(QStringLiteral("insert into K_Room(R_No,R_Name) values('102','包间')"));
        QVERIFY(datamodule::backupOnExit(*app.ctx)); // replaces the older copy
        auto copy =
            Database::open(folder + QStringLiteral("/ZevEdodOdeBak.dat"), datamodule::databasePassword(app.dir.path()));
        QCOMPARE(copy->scalar(QStringLiteral("select count(*) from K_Room")).toInt(), 2);
        app.ctx->settings.autoBackup = false;
        // With autoBackup off, nothing is written even though the folder exists.
        QVERIFY(!datamodule::backupOnExit(*app.ctx));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
