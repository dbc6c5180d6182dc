/*
 * Tests for sysparams, which reads and saves system values kept as name/value rows in the TXSZ
 * table and mirrors saved values into the app context's SysSettings. Each case builds a fresh
 * TestApp and seeds rows with setTx. Where a refusal must be shown to change nothing, the case
 * first reloads ctx->settings through settings::LoadSysSettings so that memory matches the table.
 * It then calls one read or save and checks three things together: the returned Outcome, the TXSZ
 * rows as read back by txRows or tx, and the in-memory settings. Refused input and a failed write
 * must leave both the table and memory as they were.
 */
#include "testsupport.h"

#include "app/database.h"
#include "system/sysparams.h"

#include <QDir>
#include <QTest>

namespace {
// The TXSZ rows as "name=value", in name order; a missing row is left out.
QStringList txRows(Database &db) {
    QStringList out;
    const RowSet r = db.query(QStringLiteral("select TX_Name,TX_Value from TXSZ order by TX_Name"));
    for (const auto &row : r.rows)
        out << row[0].toString() + QLatin1Char('=') + row[1].toString();
    // The query already orders by name, but sorting again gives QString's own ordering,
    // independent of the database collation, which is the order the expected lists in these tests
    // are written in.
    out.sort();
    return out;
}

// Reads one TXSZ value by name through the bound :n parameter.
QString tx(Database &db, const QString &name) {
    return db.scalar(QStringLiteral("select TX_Value from TXSZ where TX_Name=:n"), {{QStringLiteral(":n"), name}})
        .toString();
}

// Compares field by field the seven settings these tests check, to prove that a refused or failed
// save left ctx->settings as it was.
bool sameSettings(const SysSettings &a, const SysSettings &b) {
    return a.consumeCopies == b.consumeCopies && a.rechargeCopies == b.rechargeCopies && a.autoBackup == b.autoBackup &&
           a.backupFolder == b.backupFolder && a.stockKeeping == b.stockKeeping && a.lowBalance == b.lowBalance &&
           a.cardPasswords == b.cardPasswords;
}
} // namespace

class TestSysParams : public QObject {
    Q_OBJECT
private slots:
    // Each row seeds TXSZ and gives the values read must return. The "no rows" row fixes the
    // defaults: one copy for both consume and recharge, 500 fen of low balance, backup and stock
    // keeping off, an empty folder, and card passwords on.
    void readsStoredValuesOrDefaults_data() {
        QTest::addColumn<QStringList>("rows"); // name=value pairs stored before reading
        QTest::addColumn<int>("consume");
        QTest::addColumn<int>("recharge");
        QTest::addColumn<qint64>("lowFen");
        QTest::addColumn<bool>("autoBackup");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("stock");
        QTest::addColumn<bool>("cardPasswords");
        QTest::newRow("no rows") << QStringList() << 1 << 1 << qint64(500) << false << QString() << false << true;
        // The low balance of 12.5 comes back as 1250 fen, so it is held in hundredths. A stored
        // copies value of 0 is kept as 0 and not replaced by the default of 1.
        QTest::newRow("stored") << QStringList{QStringLiteral("消费打印页数=3"),
                                               QStringLiteral("充值打印页数=0"),
                                               QStringLiteral("卡余额不足提醒=12.5"),
                                               QStringLiteral("启用自动备份=是"),
                                               QStringLiteral("数据备份路径=/srv/bak"),
                                               QStringLiteral("是否启用库存=是"),
                                               QStringLiteral("启用卡密码功能项=是")}
                                << 3 << 0 << qint64(1250) << true << QStringLiteral("/srv/bak") << true << true;
        // An explicit off value turns card passwords off, unlike the missing row in "no rows".
        QTest::newRow("switches off") << QStringList{QStringLiteral("启用自动备份=否"),
                                                     QStringLiteral("是否启用库存=否"),
                                                     QStringLiteral("启用卡密码功能项=否")}
                                      << 1 << 1 << qint64(500) << false << QString() << false << false;
        // Only "是" turns a switch on; card passwords are on only while their row is missing.
        QTest::newRow("other text") << QStringList{QStringLiteral("启用自动备份=yes"),
                                                   QStringLiteral("启用卡密码功能项=")}
                                    << 1 << 1 << qint64(500) << false << QString() << false << false;
        // Text that is not a whole number, including an empty value, falls back to the defaults of
        // 1, 1 and 500 fen rather than to zero.
        QTest::newRow("not numbers") << QStringList{QStringLiteral("消费打印页数=two"), QStringLiteral("充值打印页数="),
                                                    QStringLiteral("卡余额不足提醒=abc")}
                                     << 1 << 1 << qint64(500) << false << QString() << false << true;
    }
    void readsStoredValuesOrDefaults() {
        QFETCH(QStringList, rows);
        TestApp app;
        for (const QString &r : rows)
            app.setTx(r.section(QLatin1Char('='), 0, 0), r.section(QLatin1Char('='), 1));
        const sysparams::Values v = sysparams::read(app.db());
        QTEST(v.consumeCopies, "consume");
        QTEST(v.rechargeCopies, "recharge");
        QTEST(v.lowBalance.fen(), "lowFen");
        QTEST(v.autoBackup, "autoBackup");
        QTEST(v.backupFolder, "folder");
        QTEST(v.stockKeeping, "stock");
        QTEST(v.cardPasswords, "cardPasswords");
    }

    void savesCopies_data() {
        QTest::addColumn<QString>("consume");
        QTest::addColumn<QString>("recharge");
        // fedtxfys goes with a refused consume value and fedtczys with a refused recharge value.
        QTest::addColumn<QString>("focus"); // empty: saved
        QTest::newRow("both") << QStringLiteral("2") << QStringLiteral("3") << QString();
        // Surrounding spaces are trimmed and zero is accepted, so the accepted range starts at 0.
        QTest::newRow("zero and spaces") << QStringLiteral(" 0 ") << QStringLiteral("10") << QString();
        QTest::newRow("consume empty") << QString() << QStringLiteral("3") << QStringLiteral("fedtxfys");
        QTest::newRow("recharge empty") << QStringLiteral("2") << QStringLiteral(" ") << QStringLiteral("fedtczys");
        // Negative, decimal and partly alphabetic counts are all refused, each pointing focus at
        // its own box.
        QTest::newRow("negative") << QStringLiteral("-1") << QStringLiteral("3") << QStringLiteral("fedtxfys");
        QTest::newRow("decimal") << QStringLiteral("2") << QStringLiteral("1.5") << QStringLiteral("fedtczys");
        QTest::newRow("letters") << QStringLiteral("2a") << QStringLiteral("3") << QStringLiteral("fedtxfys");
    }
    void savesCopies() {
        QFETCH(QString, consume);
        QFETCH(QString, recharge);
        QFETCH(QString, focus);
        TestApp app;
        app.setTx(QStringLiteral("消费打印页数"), QStringLiteral("4")); // one row updated, one inserted
        // Reloading makes memory match the seeded row, so that `before` is a real snapshot and the
        // refusal branch can show it survived.
        app.ctx->settings = settings::LoadSysSettings(app.db(), app.ctx->appDir);
        const SysSettings before = app.ctx->settings;
        const Outcome o = sysparams::saveCopies(*app.ctx, consume, recharge);
        if (!focus.isEmpty()) {
            QVERIFY(!o.ok);
            QCOMPARE(o.message, QStringLiteral("打印页数输入不正确。"));
            QCOMPARE(o.icon, Prompts::Icon::Error);
            QCOMPARE(o.focus, focus);
            // On refusal nothing is written: the seeded row is the only one left, and the recharge
            // row was never inserted.
            QCOMPARE(txRows(app.db()), QStringList{QStringLiteral("消费打印页数=4")});
            QVERIFY(sameSettings(app.ctx->settings, before));
            return;
        }
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("打印页数设置完成!"));
        // The stored text is the trimmed input, for example " 0 " is stored as "0" and held in
        // memory as 0.
        QCOMPARE(tx(app.db(), QStringLiteral("消费打印页数")), consume.trimmed());
        QCOMPARE(tx(app.db(), QStringLiteral("充值打印页数")), recharge.trimmed());
        QCOMPARE(app.ctx->settings.consumeCopies, consume.trimmed().toInt());
        QCOMPARE(app.ctx->settings.rechargeCopies, recharge.trimmed().toInt());
    }

    void savesLowBalance_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored"); // empty: refused
        // Accepted amounts are stored with exactly two decimals (7.5 becomes 7.50, 0 becomes
        // 0.00). Empty text, letters, more than two decimals and a minus sign are all refused.
        QTest::newRow("one decimal") << QStringLiteral("7.5") << QStringLiteral("7.50");
        QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("0.00");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("letters") << QStringLiteral("abc") << QString();
        QTest::newRow("three decimals") << QStringLiteral("1.234") << QString();
        QTest::newRow("negative") << QStringLiteral("-1") << QString();
    }
    void savesLowBalance() {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        TestApp app;
        app.setTx(QStringLiteral("卡余额不足提醒"), QStringLiteral("3"));
        // The seeded value of 3 is loaded into memory, so the refusal branch can check that both
        // the table and memory still hold it.
        app.ctx->settings = settings::LoadSysSettings(app.db(), app.ctx->appDir);
        const Outcome o = sysparams::saveLowBalance(*app.ctx, text);
        if (stored.isEmpty()) {
            QVERIFY(!o.ok);
            QCOMPARE(o.message, QStringLiteral("余额输入不正确。"));
            QCOMPARE(o.icon, Prompts::Icon::Error);
            QCOMPARE(o.focus, QStringLiteral("fedtje"));
            QCOMPARE(tx(app.db(), QStringLiteral("卡余额不足提醒")), QStringLiteral("3"));
            QCOMPARE(app.ctx->settings.lowBalance, Money::fromYuan(3));
            return;
        }
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("余额不足提醒设置完成!"));
        QCOMPARE(tx(app.db(), QStringLiteral("卡余额不足提醒")), stored);
        // Memory holds the parse of the stored text, so the table and memory agree to the fen.
        QCOMPARE(app.ctx->settings.lowBalance, *Money::parse(stored));
    }

    void savesBackupFolder() {
        TestApp app;
        // The default folder is "backup" under the application directory.
        const QString defaultFolder = QDir(app.ctx->appDir).filePath(QStringLiteral("backup"));
        QCOMPARE(sysparams::defaultBackupFolder(app.ctx->appDir), defaultFolder);

        // Switching on with a folder writes both the switch row and the folder row.
        Outcome o = sysparams::saveBackup(*app.ctx, true, QStringLiteral("/srv/bak"));
        QCOMPARE(o.message, QStringLiteral("路径备份设置完成!"));
        QCOMPARE(txRows(app.db()),
                 (QStringList{QStringLiteral("启用自动备份=是"), QStringLiteral("数据备份路径=/srv/bak")}));
        QVERIFY(app.ctx->settings.autoBackup);
        QCOMPARE(app.ctx->settings.backupFolder, QStringLiteral("/srv/bak"));

        // Off stores an empty folder, whatever the box held; in memory the default takes its place.
        o = sysparams::saveBackup(*app.ctx, false, QStringLiteral("/srv/bak"));
        QVERIFY(o.ok);
        QCOMPARE(txRows(app.db()), (QStringList{QStringLiteral("启用自动备份=否"), QStringLiteral("数据备份路径=")}));
        QVERIFY(!app.ctx->settings.autoBackup);
        QCOMPARE(app.ctx->settings.backupFolder, defaultFolder);
        // read returns the stored empty folder as it is. Only the in-memory settings put the
        // default in its place.
        QCOMPARE(sysparams::read(app.db()).backupFolder, QString());
    }

    void savesSwitches_data() {
        QTest::addColumn<bool>("cardPasswords"); // else stock keeping
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("message");
        // Each switch has its own message for on and for off.
        QTest::newRow("stock on") << false << true << QStringLiteral("设置完成，库存已启用!");
        QTest::newRow("stock off") << false << false << QStringLiteral("设置完成，库存已取消!");
        QTest::newRow("passwords on") << true << true << QStringLiteral("设置完成，卡密码功能已启用!");
        QTest::newRow("passwords off") << true << false << QStringLiteral("设置完成，卡密码功能已取消!");
    }
    void savesSwitches() {
        QFETCH(bool, cardPasswords);
        QFETCH(bool, on);
        QFETCH(QString, message);
        TestApp app;
        const QString name = cardPasswords ? QStringLiteral("启用卡密码功能项") : QStringLiteral("是否启用库存");
        // Memory starts at the opposite of the final value, so the last check can pass only if the
        // final save changed it.
        app.ctx->settings.stockKeeping = !on;
        app.ctx->settings.cardPasswords = !on;
        // Saved twice: the first save inserts the row, the second updates it.
        for (bool value : {!on, on}) {
            const Outcome o = cardPasswords ? sysparams::saveCardPasswords(*app.ctx, value)
                                            : sysparams::saveStockKeeping(*app.ctx, value);
            QVERIFY(o.ok);
            // Only the final save's message is checked, because the first save sets the opposite
            // value.
            if (value == on)
                QCOMPARE(o.message, message);
        }
        // A single row after two saves shows that the second save updated the row instead of
        // adding a duplicate.
        QCOMPARE(txRows(app.db()),
                 QStringList{name + QLatin1Char('=') + (on ? QStringLiteral("是") : QStringLiteral("否"))});
        QCOMPARE(cardPasswords ? app.ctx->settings.cardPasswords : app.ctx->settings.stockKeeping, on);
    }

    // The second row fails: the first is rolled back with it and memory keeps the old settings.
    void failedWriteChangesNothing() {
        TestApp app;
        app.setTx(QStringLiteral("充值打印页数"), QStringLiteral("2"));
        app.ctx->settings = settings::LoadSysSettings(app.db(), app.ctx->appDir);
        const SysSettings before = app.ctx->settings;
        // Updates to TXSZ now fail with "disk full". saveCopies has to update the seeded recharge
        // row, so it throws DbError.
        app.refuseWrites(QStringLiteral("TXSZ"), QStringLiteral("update"), QStringLiteral("disk full"));
        QVERIFY_THROWS_EXCEPTION(DbError, sysparams::saveCopies(*app.ctx, QStringLiteral("5"), QStringLiteral("6")));
        // Only the seeded row remains, so the consume row written in the same save did not survive
        // the failure.
        QCOMPARE(txRows(app.db()), QStringList{QStringLiteral("充值打印页数=2")});
        QVERIFY(sameSettings(app.ctx->settings, before));
        // Nothing is left pending: the next save commits on its own.
        QVERIFY(sysparams::saveStockKeeping(*app.ctx, true).ok);
        QVERIFY(app.ctx->settings.stockKeeping);
        // The recharge count in memory is still 2, so the failed save's 6 never reached memory.
        QCOMPARE(app.ctx->settings.rechargeCopies, 2);
        // A separate connection sees the new value, so it was committed and not left inside a
        // transaction opened by the failed save.
        QCOMPARE(app.connectAgain()
                     ->scalar(QStringLiteral("select TX_Value from TXSZ where TX_Name=:n"),
                              {{QStringLiteral(":n"), QStringLiteral("是否启用库存")}})
                     .toString(),
                 QStringLiteral("是"));
    }
};

QTEST_MAIN(TestSysParams)
#include "tst_sysparams.moc"
