/*
 * Tests how datalocation chooses the data home and resources folder. Each case builds Inputs from
 * an executable folder, an optional --home and a system setting file written under a temporary
 * root, then checks isInstalled, the resolved home and its Source, the resources folder, and any
 * refusal. The cases show the precedence: --home wins, a build tree uses the executable's folder
 * and ignores the setting, and an installed program takes the setting's absolute Home or else the
 * user's folder. An unreadable setting or a relative Home refuses.
 */
#include "app/datalocation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using datalocation::Source;

// Registers Source as a metatype so it can serve as a QTest data column.
Q_DECLARE_METATYPE(datalocation::Source)

class TestDataLocation : public QObject {
    Q_OBJECT
    QTemporaryDir m_root;

    QString at(const QString &relative) const { return QDir(m_root.path()).filePath(relative); }

    // The system setting file as the case wants it: "absent", "unreadable" (a folder in its place,
    // which even root cannot read as a file) or the text to write.
    QString systemConfig(const QString &kind) const {
        // The folder name hashes the kind, so each distinct setting text gets its own file; rows
        // with the same kind reuse and rewrite it.
        const QString path = at(QStringLiteral("etc-%1/config.ini").arg(qHash(kind)));
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (kind == QLatin1String("absent"))
            return path;
        if (kind == QLatin1String("unreadable")) {
            QDir().mkpath(path);
            return path;
        }
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(kind.toUtf8());
        return path;
    }

private slots:
    void resolve_data() {
        QVERIFY(m_root.isValid());
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expectedHome");
        QTest::addColumn<Source>("source");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("refused");

        const QString build = QStringLiteral("/work/tarvel/build/bin");
        const QString bin = QStringLiteral("/usr/bin");
        const QString user = QStringLiteral("/home/cashier/.local/share/tarvel");
        const QString shared = QStringLiteral("[Paths]\nHome=/srv/tarvel\n");
        // clang-format off
        QTest::newRow("build tree: the executable's folder") << build << "" << "absent" << build << Source::BuildTree << false << false;
        QTest::newRow("build tree ignores the system setting") << build << "" << shared << build << Source::BuildTree << false << false;
        QTest::newRow("build tree, unreadable setting is not read") << build << "" << "unreadable" << build << Source::BuildTree << false << false;
        QTest::newRow("build tree with --home") << build << "/tmp/t" << "absent" << "/tmp/t" << Source::HomeOption << false << false;
        QTest::newRow("installed, no setting: the user's folder") << bin << "" << "absent" << user << Source::UserFolder << true << false;
        // A trailing slash on the executable folder still counts as the installed bin folder.
        QTest::newRow("installed, trailing slash still installed") << bin + "/" << "" << "absent" << user << Source::UserFolder << true << false;
        QTest::newRow("installed, shared folder from the setting") << bin << "" << shared << "/srv/tarvel" << Source::SystemSetting << true << false;
        QTest::newRow("installed, setting with blanks and other case") << bin << "" << "[paths]\nhome =  /srv/till/ \n" << "/srv/till" << Source::SystemSetting << true << false;
        QTest::newRow("installed, setting without Home") << bin << "" << "[Other]\nHome=/srv/x\n" << user << Source::UserFolder << true << false;
        QTest::newRow("installed, empty Home") << bin << "" << "[Paths]\nHome=\n" << user << Source::UserFolder << true << false;
        QTest::newRow("installed, --home wins over the setting") << bin << "/data/t" << shared << "/data/t" << Source::HomeOption << true << false;
        QTest::newRow("installed, --home wins over an unreadable setting") << bin << "/data/t" << "unreadable" << "/data/t" << Source::HomeOption << true << false;
        // For refused rows, resolve's early return leaves expectedHome and source unchecked.
        QTest::newRow("installed, unreadable setting refuses") << bin << "" << "unreadable" << "" << Source::BuildTree << true << true;
        QTest::newRow("installed, relative Home refuses") << bin << "" << "[Paths]\nHome=tarvel\n" << "" << Source::BuildTree << true << true;
        // "/opt/usr/bin" only ends like "/usr/bin", so it is a build tree and the setting is
        // ignored.
        QTest::newRow("a folder merely named like bin is not installed") << "/opt/usr/bin" << "" << shared << "/opt/usr/bin" << Source::BuildTree << false << false;
        // clang-format on
    }
    void resolve() {
        QFETCH(QString, exe);
        QFETCH(QString, home);
        QFETCH(QString, setting);
        QFETCH(QString, expectedHome);
        QFETCH(Source, source);
        QFETCH(bool, installed);
        QFETCH(bool, refused);

        datalocation::Inputs in;
        in.executableFolder = exe;
        in.installedBinFolder = QStringLiteral("/usr/bin");
        in.installedDataFolder = QStringLiteral("/usr/share/tarvel");
        in.homeOption = home;
        in.systemConfig = systemConfig(setting);
        in.userDataFolder = QStringLiteral("/home/cashier/.local/share/tarvel");

        QCOMPARE(datalocation::isInstalled(in), installed);
        const datalocation::Folders f = datalocation::resolve(in);
        QCOMPARE(f.refusal.isEmpty(), !refused);
        if (refused) {
            // A refusal must name the setting file in native separators and leave home empty.
            QVERIFY(f.refusal.contains(QDir::toNativeSeparators(in.systemConfig)));
            QVERIFY(f.home.isEmpty());
            return;
        }
        QCOMPARE(f.home, expectedHome);
        QCOMPARE(f.source, source);
        // Shipped files are read from the installed folder only when installed.
        QCOMPARE(f.resources, installed ? QStringLiteral("/usr/share/tarvel") : QString());
    }

    void relativeHomeOptionBecomesAbsolute() {
        datalocation::Inputs in;
        in.executableFolder = QStringLiteral("/usr/bin");
        in.installedBinFolder = QStringLiteral("/usr/bin");
        in.homeOption = QStringLiteral("till");
        in.userDataFolder = QStringLiteral("/home/cashier/.local/share/tarvel");
        // A relative --home is resolved against the current directory and cleaned, e.g. "till"
        // becomes "<cwd>/till".
        QCOMPARE(datalocation::resolve(in).home, QDir::cleanPath(QDir::current().filePath(QStringLiteral("till"))));
    }

    void installedWithoutAUserFolderRefuses() {
        datalocation::Inputs in;
        in.executableFolder = QStringLiteral("/usr/bin");
        in.installedBinFolder = QStringLiteral("/usr/bin");
        const datalocation::Folders f = datalocation::resolve(in);
        QVERIFY(f.home.isEmpty());
        // An installed program with no setting and no user folder refuses, and the message points
        // to --home.
        QVERIFY(f.refusal.contains(QStringLiteral("--home")));
    }
};

QTEST_GUILESS_MAIN(TestDataLocation)
#include "tst_datalocation.moc"
