/*
 * Tests the POS receipt printer: text encoding into printer bytes, parsing of comma-separated
 * command strings, whole receipt sequences, single button operations, error reporting, config
 * loading and writing to real devices. Most tests give PosPrinter a RecordingWriter and a sleep
 * callback that records each wait, so bytes and delays are checked without hardware. The last
 * tests go through DevicePortWriter to a temporary file or a pseudo-terminal. sampleBytes and
 * sampleSleeps hold the expected frame for sample(), shared by the receipt, file and
 * pseudo-terminal tests.
 */
#include "printing/posprinter.h"

#include "app/prompts.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {
// fromHex skips characters that are not hex digits, so a typo here silently shortens the
// expectation.
QByteArray hex(const char *h) {
    return QByteArray::fromHex(h);
}

// Records what each write would have sent; can refuse from a given write on.
class RecordingWriter : public pos::PortWriter {
public:
    QStringList ports;
    QList<QByteArray> writes;
    // failFrom counts attempts, failed ones included; -1 never refuses.
    int failFrom = -1;
    bool write(const QString &port, const QByteArray &bytes) override {
        // A refused write adds an empty entry and no port, so writes.size() counts attempts while
        // ports counts successes. With failFrom 1 the first write goes through and every later one
        // is refused.
        if (failFrom >= 0 && writes.size() >= failFrom) {
            writes << QByteArray();
            return false;
        }
        ports << port;
        writes << bytes;
        return true;
    }
    QByteArray all() const {
        QByteArray b;
        for (const QByteArray &w : writes)
            b += w;
        return b;
    }
};

// Port 0 selects COM1, as creditReceiptSequence checks. RowLength 8 is the width used to centre
// the title and draw the rule. YS 100 is the wait that sampleSleeps expects after each step.
PosSettings sample() {
    PosSettings s;
    s.Port = 0;
    s.TITLE = QStringLiteral("AB");
    s.HYTITLE = QStringLiteral("中");
    s.YS = 100;
    s.RowLength = 8;
    s.JSFOOT = QStringLiteral("OK!");
    return s;
}

// The whole credit settlement receipt frame for sample(), with no lines between.
QByteArray sampleBytes() {
    const QByteArray feed = hex("1b6401");
    return hex("1b40") + hex("1b3219")              // initialise, line spacing
           + hex("1c261c2e2020204142") + feed       // "   AB": (8 - 2) div 2 blanks
           + hex("1c26d6d0") + feed                 // welcome title
           + hex("1c261c2e2d2d2d2d2d2d2d2d") + feed // rule of RowLength hyphens
           + hex("1c261c2e4f4b21") + feed           // footer
           + feed + feed + feed + feed + feed;      // paper feed
}

// 1 + 2 + 2 + 2 + 5 = 12 waits of YS each; initialise and spacing are followed by none.
QList<int> sampleSleeps() {
    // title: feed; welcome: line, feed; rule: line, feed; footer: line, feed; five feeds.
    return QList<int>(12, 100);
}

// QVERIFY only returns from this helper, so the calling test keeps running after a failed open.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class TestPosPrinter : public QObject {
    Q_OBJECT
private slots:
    void gettextSwitchesModes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("letter then chinese") << "A中" << hex("1c261c2e411c26d6d0");
        QTest::newRow("ascii only") << "Hi 1" << hex("1c261c2e48692031");
        QTest::newRow("chinese only stays double-byte") << "中文" << hex("1c26d6d0cec4");
        QTest::newRow("control chars after ascii go double-byte") << "A\r\nB" << hex("1c261c2e411c260d0a1c2e42");
        QTest::newRow("control chars after chinese unchanged") << "中\n" << hex("1c26d6d00a");
        QTest::newRow("DEL is printable here") << QString(QChar(127)) << hex("1c261c2e7f");
        // Empty text still yields two bytes, not an empty array.
        QTest::newRow("empty") << "" << hex("1c26");
    }
    void gettextSwitchesModes() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(pos::gettext(text), bytes);
    }

    void setprintTokens_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("bad");
        // Commands are comma-separated decimal bytes 0..255 or the case-sensitive word TEXT. TEXT
        // expands to gettext of the text passed to setprint, here "A". Empty tokens are skipped,
        // and the first bad token is reported.
        QTest::newRow("initialise") << "27,64" << hex("1b40") << "";
        QTest::newRow("text") << "TEXT" << hex("1c261c2e41") << "";
        QTest::newRow("text between bytes") << "27,TEXT,10" << hex("1b1c261c2e410a") << "";
        QTest::newRow("empty command") << "" << QByteArray() << "";
        QTest::newRow("empty tokens skipped") << ",27,,64," << hex("1b40") << "";
        QTest::newRow("bounds") << "0,255" << hex("00ff") << "";
        QTest::newRow("word") << "x" << QByteArray() << "x";
        QTest::newRow("too big for a byte") << "27,256" << QByteArray() << "256";
        QTest::newRow("negative") << "-1" << QByteArray() << "-1";
        QTest::newRow("text is case-sensitive") << "text" << QByteArray() << "text";
        QTest::newRow("first bad token named") << "27,x,y" << QByteArray() << "x";
    }
    void setprintTokens() {
        QFETCH(QString, command);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, bad);
        const pos::Command c = pos::setprint(command, QStringLiteral("A"));
        QCOMPARE(c.badToken, bad);
        QCOMPARE(c.ok(), bad.isEmpty());
        // Bytes are compared only on success; a failed command's bytes are not checked.
        if (c.ok())
            QCOMPARE(c.bytes, bytes);
    }

    // The receipt is opened and then closed with no lines between. Every write goes to COM1, and
    // command() keeps the last command string sent.
    void creditReceiptSequence() {
        RecordingWriter w;
        QList<int> sleeps;
        pos::PosPrinter p(sample(), w, [&](int ms) { sleeps << ms; });
        QVERIFY(p.openCreditReceipt());
        QVERIFY(p.closeCreditReceipt());
        QCOMPARE(w.all(), sampleBytes());
        QCOMPARE(sleeps, sampleSleeps());
        QCOMPARE(w.ports, QStringList(w.ports.size(), QStringLiteral("COM1")));
        QCOMPARE(p.command(), QStringLiteral("27,100,1")); // the last command sent
    }

    // A whitespace-only welcome and an empty footer are each dropped with their feed, leaving 11
    // writes instead of the 15 behind sampleBytes.
    void blankWelcomeAndFooterSkipped() {
        PosSettings s = sample();
        s.HYTITLE = QStringLiteral("  ");
        s.JSFOOT = QString();
        RecordingWriter w;
        pos::PosPrinter p(s, w, [](int) {});
        QVERIFY(p.openCreditReceipt());
        QVERIFY(p.closeCreditReceipt());
        QCOMPARE(w.writes.size(), 2 + 2 + 2 + 5); // init, spacing, title+feed, rule+feed, five feeds
    }

    void singleOperations_data() {
        QTest::addColumn<int>("op");
        QTest::addColumn<QByteArray>("bytes");
        // op picks the handler: 0 sends the current command, 1 prints the item text, 2 opens the
        // cash drawer, 3 prints the free text.
        QTest::newRow("send") << 0 << hex("1b40");
        QTest::newRow("item line") << 1 << hex("1c261c2e58") + hex("1b6401");
        QTest::newRow("cash drawer") << 2 << hex("1b70006496");
        QTest::newRow("free line") << 3 << hex("1c26d6d0") + hex("1b6401");
    }
    void singleOperations() {
        QFETCH(int, op);
        QFETCH(QByteArray, bytes);
        RecordingWriter w;
        pos::PosPrinter p(sample(), w, [](int) {});
        p.setItemText(QStringLiteral("X"));
        p.setFreeText(QStringLiteral("中"));
        const pos::Result r = op == 0   ? p.fbtnSendClick()
                              : op == 1 ? p.btnSPClick()
                              : op == 2 ? p.btnQXClick()
                                        : p.btnOtherClick();
        QVERIFY(r);
        QCOMPARE(w.all(), bytes);
    }

    // A malformed command abandons the operation: nothing is written, no wait follows.
    void malformedCommandStops() {
        RecordingWriter w;
        QList<int> sleeps;
        pos::PosPrinter p(sample(), w, [&](int ms) { sleeps << ms; });
        // abc is the first bad token, so it is the one named in the message.
        p.setCommand(QStringLiteral("27,abc,64"));
        const pos::Result r = p.fbtnSendClick();
        QVERIFY(!r);
        QCOMPARE(r.title, QStringLiteral("错误"));
        QCOMPARE(r.text, QStringLiteral("输入命令格式错误：abc"));
        QVERIFY(w.writes.isEmpty());
        QVERIFY(sleeps.isEmpty());
    }

    // A port that fails is reported once, and the rest of the receipt is not sent into it.
    void portFailureReportedOnce() {
        RecordingWriter w;
        // Only the first write succeeds. The second is refused and nothing more is attempted, so
        // writes holds one real entry and one empty entry, and no wait has happened yet.
        w.failFrom = 1;
        QList<int> sleeps;
        pos::PosPrinter p(sample(), w, [&](int ms) { sleeps << ms; });
        const pos::Result r = p.openCreditReceipt();
        QVERIFY(!r);
        QCOMPARE(r.text, QStringLiteral("打开打印端口失败!"));
        QCOMPARE(w.writes.size(), 2);
        QVERIFY(sleeps.isEmpty());
    }

    void portOutsideRangeSelectsNone_data() {
        QTest::addColumn<int>("port");
        // Port 0 gives COM1, 2 gives COM3 and 4 gives LPT1 in the other tests. 6 and -1 give no
        // port name, and an operation then fails before writing.
        QTest::newRow("6") << 6;
        QTest::newRow("-1") << -1;
    }
    void portOutsideRangeSelectsNone() {
        QFETCH(int, port);
        PosSettings s = sample();
        s.Port = port;
        RecordingWriter w;
        pos::PosPrinter p(s, w, [](int) {});
        QVERIFY(p.port().isEmpty());
        const pos::Result r = p.btnQXClick();
        QVERIFY(!r);
        QCOMPARE(r.text, QStringLiteral("没有设置打印端口!"));
        QVERIFY(w.writes.isEmpty());
    }

    void loaderKeepsAPortOutOfRange() {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("config.ini")), "[Pos]\r\nPort=9\r\n");
        // The loader keeps Port 9 as read and leaves rejecting it to PosPrinter.
        QCOMPARE(printing::LoadPosSettings(dir.path()).Port, 9);
    }

    void defaultDevices_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("device");
        // Without config.ini, COMn maps to /dev/ttyS(n-1) and LPTn to /dev/lp(n-1); for example,
        // COM4 maps to /dev/ttyS3.
        QTest::newRow("COM1") << "COM1"
                              << "/dev/ttyS0";
        QTest::newRow("COM4") << "COM4"
                              << "/dev/ttyS3";
        QTest::newRow("LPT1") << "LPT1"
                              << "/dev/lp0";
        QTest::newRow("LPT2") << "LPT2"
                              << "/dev/lp1";
    }
    void defaultDevices() {
        QFETCH(QString, port);
        QFETCH(QString, device);
        QTemporaryDir dir; // no config.ini
        QCOMPARE(pos::DevicePortWriter::fromConfig(dir.path())->device(port), device);
    }

    // The port overridden in config.ini to a file: the receipt's bytes land in it, in order.
    void bytesWrittenToAFile() {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("lpt1.bin"));
        // The file is created first because the writer does not create a missing device, as
        // missingDeviceFails shows.
        writeFile(out, QByteArray());
        // lpt1device points LPT1 at the file, and Port=4 selects LPT1, so the whole frame lands
        // there.
        writeFile(dir.filePath(QStringLiteral("config.ini")),
                  "[Pos]\r\nPort=4\r\nTITLE=AB\r\nHYTITLE=中\r\nRowLength=8\r\nJSFOOT=OK!\r\nlpt1device=" +
                      out.toUtf8() + "\r\n");
        const PosSettings settings = printing::LoadPosSettings(dir.path());
        auto writer = pos::DevicePortWriter::fromConfig(dir.path());
        QCOMPARE(writer->device(QStringLiteral("LPT1")), out);
        pos::PosPrinter p(settings, *writer, [](int) {});
        QVERIFY(p.openCreditReceipt());
        QVERIFY(p.closeCreditReceipt());
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), sampleBytes());
    }

    // A device that does not exist is not created, and the write says it failed.
    void missingDeviceFails() {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("nothing"));
        pos::DevicePortWriter w({{QStringLiteral("com2"), out}});
        QVERIFY(!w.write(QStringLiteral("COM2"), hex("1b40")));
        // The failed open must not leave a file behind at the mapped path.
        QVERIFY(!QFile::exists(out));
    }

    void failureShownWithItsTitle() {
        RecordingWriter w;
        pos::PosPrinter p(sample(), w, [](int) {});
        p.setCommand(QStringLiteral("27,1000"));
        RecordingPrompts prompts;
        // Only a failed Result is shown; 1000 does not fit in a byte. The default Result adds no
        // prompt.
        pos::show(prompts, p.fbtnSendClick());
        pos::show(prompts, pos::Result{});
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown[0].title, QStringLiteral("错误"));
        QCOMPARE(prompts.shown[0].icon, Prompts::Icon::Error);
        QCOMPARE(prompts.shown[0].text, QStringLiteral("输入命令格式错误：1000"));
    }

    // A serial line stood in for by a pseudo-terminal: the other end reads the exact bytes.
    void bytesThroughAPseudoTerminal() {
        int master = -1, slave = -1;
        char name[256] = {};
        QCOMPARE(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        // Raw mode stops the terminal from translating newlines and other bytes, so the master
        // reads exactly what was written.
        termios raw{};
        QCOMPARE(::tcgetattr(slave, &raw), 0);
        ::cfmakeraw(&raw);
        QCOMPARE(::tcsetattr(slave, TCSANOW, &raw), 0);

        pos::DevicePortWriter w({{QStringLiteral("COM3"), QString::fromLocal8Bit(name)}});
        PosSettings s = sample();
        // Port 2 selects COM3, which the writer maps to the pseudo-terminal's slave name.
        s.Port = 2;
        pos::PosPrinter p(s, w, [](int) {});
        QVERIFY(p.openCreditReceipt());
        QVERIFY(p.closeCreditReceipt());

        const QByteArray expected = sampleBytes();
        QByteArray got;
        // Reads until the whole frame has arrived. A 5-second poll timeout or a failed read ends
        // the loop, so a short write fails the comparison instead of hanging.
        while (got.size() < expected.size()) {
            pollfd pfd{master, POLLIN, 0};
            if (::poll(&pfd, 1, 5000) <= 0)
                break;
            char buf[256];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, n);
        }
        ::close(slave);
        ::close(master);
        // Comparing hex text gives a readable difference when the bytes do not match.
        QCOMPARE(got.toHex(' '), expected.toHex(' '));
    }
};

QTEST_GUILESS_MAIN(TestPosPrinter)
#include "tst_posprinter.moc"
