// The built program's console options: they answer without a display and touch no data.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestCommandLine : public QObject {
    Q_OBJECT

    struct Run {
        // -1 marks a run that did not end normally, for instance one killed at the timeout or one
        // that crashed.
        int code = -1;
        QString out, err;
    };

    // No display of any kind: a window or a QApplication would make the program fail here.
    static Run run(const QStringList &args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these variables the program has no display to reach, so any attempt to open a
        // window makes it fail.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TARVEL_EXE), args);
        // After 60 seconds the process is killed; its exit status is then not NormalExit, so its
        // code reads as -1.
        if (!p.waitForFinished(60000))
            p.kill();
        Run r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private slots:
    void version_data() {
        QTest::addColumn<QString>("option");
        QTest::newRow("long") << "--version";
        QTest::newRow("short") << "-v";
    }
    void version() {
        QFETCH(QString, option);
        QTemporaryDir home;
        const Run r = run({QStringLiteral("--home"), home.path(), option});
        QCOMPARE(r.code, 0);
        // An exact comparison: the output is the single version line with its newline and nothing
        // more.
        QCOMPARE(r.out, QStringLiteral("tarvel " TARVEL_VERSION "\n"));
        // An empty home folder shows that the option was answered before any configuration or
        // database was written.
        QVERIFY(QDir(home.path()).isEmpty());
    }

    void help_data() {
        QTest::addColumn<QString>("option");
        QTest::newRow("long") << "--help";
        QTest::newRow("short") << "-h";
    }
    void help() {
        QFETCH(QString, option);
        QTemporaryDir home;
        // Here the option comes before --home, so the home folder is honoured wherever it stands
        // on the line.
        const Run r = run({option, QStringLiteral("--home"), home.path()});
        QCOMPARE(r.code, 0);
        for (const QString &s : {QStringLiteral("--home"), QStringLiteral("--copy-to-postgres"),
                                 QStringLiteral("--version"), QStringLiteral("TARVEL_DB_PASSWORD"),
                                 QStringLiteral("tarvel/config.ini"), QStringLiteral(".local/share/tarvel")})
            QVERIFY2(r.out.contains(s), qPrintable(s));
        // The folder this run would use, and nothing written there: no database was opened.
        QVERIFY2(r.out.contains(QDir::cleanPath(home.path()) + QStringLiteral(" (--home")), qPrintable(r.out));
        QVERIFY(QDir(home.path()).isEmpty());
    }

    void helpFromTheBuildTreeNamesTheExecutablesFolder() {
        const Run r = run({QStringLiteral("--help")});
        QCOMPARE(r.code, 0);
        // canonicalPath resolves links and relative parts, so the folder matches the one the
        // program prints.
        const QString folder = QFileInfo(QStringLiteral(TARVEL_EXE)).canonicalPath();
        QVERIFY2(r.out.contains(folder + QStringLiteral(" (程序所在的文件夹)")), qPrintable(r.out));
    }

    void unknownOptionIsRefusedOnTheConsole() {
        const Run r = run({QStringLiteral("--no-such-option"), QStringLiteral("--help")});
        // An unknown option gives exit code 2 and a message on stderr; the --help after it is not
        // answered, so stdout stays empty.
        QCOMPARE(r.code, 2);
        QVERIFY(r.err.contains(QStringLiteral("no-such-option")));
        QVERIFY(r.out.isEmpty());
    }
};

// QTEST_GUILESS_MAIN creates only a core application, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
