// The SMPP client against a separate SMPP server process (tests/sms/smpp-peer.pl, Net::SMPP).
#include "sms/smppgateway.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
QString peerScript() {
    // The peer script is located relative to the test data directory compiled in as
    // TARVEL_TEST_DATA.
    return QDir(QStringLiteral(TARVEL_TEST_DATA)).filePath(QStringLiteral("../sms/smpp-peer.pl"));
}

// One run of the peer on a port of its own (or the one given); its log is one line per PDU.
class Peer {
public:
    Peer(const QString &logPath, QStringList options, int port = 0) : m_log(logPath) {
        QStringList args{peerScript(), QStringLiteral("--log"), logPath, QStringLiteral("--port"),
                         QString::number(port)};
        args += options;
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral("perl"), args);
        QByteArray out;
        // waitForReadyRead returns false on a ten-second silence or on exit, which ends the loop
        // even without READY.
        while (!out.contains("READY\n") && m_process.waitForReadyRead(10000))
            out += m_process.readAllStandardOutput();
        for (const QByteArray &line : out.split('\n')) {
            if (line.startsWith("PORT "))
                this->port = line.mid(5).toInt();
            if (line.startsWith("BALANCE_PORT "))
                balancePort = line.mid(13).toInt();
        }
        // A port still at 0 means no PORT line arrived, and qFatal ends the whole run with the
        // peer's stderr.
        if (this->port == 0)
            qFatal("the SMPP peer did not start: %s", m_process.readAllStandardError().constData());
    }
    ~Peer() { stop(); }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    void stop() {
        // Returning early when the process is not running lets a test call stop() itself and the
        // destructor call it again.
        if (m_process.state() == QProcess::NotRunning)
            return;
        // The peer is killed and waited for, so a test that restarts a peer on the same port
        // starts only after this one has exited.
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // Lines of the log, each split at its tabs: command, number, data_coding, esm_class,
    // schedule, hex of short_message.
    QList<QStringList> records(const QString &command = {}) const {
        // The whole log is reread on every call, so QTRY_COMPARE can poll it. A log that is
        // missing or unreadable gives an empty list.
        QFile f(m_log);
        QList<QStringList> out;
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
            // fields.value(0) gives an empty string for a malformed line instead of failing.
            if (command.isEmpty() || fields.value(0) == command)
                out << fields;
        }
        return out;
    }

    int port = 0;
    int balancePort = 0;

private:
    QString m_log;
    QProcess m_process;
};

// These are the credentials the peer accepts unless it is started with other ones; the login cases
// show that other pairs are refused.
const QString kUser = QStringLiteral("tarvel");
const QString kPassword = QStringLiteral("secret");

// Gives text as big-endian UTF-16 in hex, the form the peer logs short_message in; for example "好"
// (U+597D) gives "597d". Characters outside the BMP come out as surrogate pairs.
QString hexUtf16(const QString &text) {
    QStringEncoder enc(QStringEncoder::Utf16BE);
    return QString::fromLatin1(QByteArray(enc.encode(text)).toHex());
}
} // namespace

class TestSmpp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The counter gives each peer in a test its own log file: peer1.tsv, peer2.tsv and so on.
    int m_logs = 0;

    QString newLog() { return m_dir.filePath(QStringLiteral("peer%1.tsv").arg(++m_logs)); }
    std::unique_ptr<Peer> peer(QStringList options = {}, int port = 0) {
        return std::make_unique<Peer>(newLog(), options, port);
    }
    // A handle logged in on the peer.
    static int session(SmppGateway &gw, const Peer &p) {
        const int h = gw.SkOpen(QStringLiteral("127.0.0.1"), p.port);
        if (h == 0 || gw.SkSetTimeout(h, 5000) != 0 || gw.SkLogin(h, kUser, kPassword) != 0)
            qFatal("no session: %s", qPrintable(gw.lastError()));
        return h;
    }

private slots:
    void initTestCase() {
        // Tests run on the server are skipped, since this suite needs a local perl peer.
        if (TestApp::onServer())
            QSKIP("speaks to a local SMPP peer and touches no database");
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFile::exists(peerScript()), qPrintable(peerScript()));
    }

    void login_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right account") << kUser << kPassword << true;
        QTest::newRow("wrong password") << kUser << QStringLiteral("nope") << false;
        QTest::newRow("unknown account") << QStringLiteral("other") << kPassword << false;
    }
    void login() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        auto p = peer();
        SmppGateway gw;
        const int h = gw.SkOpen(QStringLiteral("127.0.0.1"), p->port);
        QVERIFY(h != 0);
        QCOMPARE(gw.SkSetTimeout(h, 5000), 0);
        // Both the wrong password and the unknown account give Refused, yet exactly one bind is
        // logged, so the refusal comes from the peer and not from the client.
        QCOMPARE(gw.SkLogin(h, user, password), accepted ? 0 : int(SmppGateway::Refused));
        const auto binds = p->records(QStringLiteral("bind_transceiver"));
        QCOMPARE(binds.size(), 1);
        QCOMPARE(binds[0].value(1), user);
        // Only a bound session sends and keeps alive.
        QCOMPARE(gw.SkKeepAlive(h) == 0, accepted);
    }

    void openFailsWithoutGateway() {
        auto p = peer();
        const int port = p->port;
        // The peer is stopped but its port is kept, so the open is aimed at a port with nothing
        // listening.
        p->stop();
        SmppGateway gw;
        QCOMPARE(gw.SkOpen(QStringLiteral("127.0.0.1"), port), 0);
        QVERIFY(!gw.lastError().isEmpty());
    }

    void tooLongRefusedBeforeBinding_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("reason");
        // reason is the limit expected in the error text: 15 characters for the id and 8 for the
        // password. The peer is started with exactly these credentials, so only the client's own
        // check can refuse them.
        QTest::newRow("16-character id") << QStringLiteral("a234567890123456") << kPassword << QStringLiteral("15");
        QTest::newRow("9-character password") << kUser << QStringLiteral("123456789") << QStringLiteral("8");
    }
    void tooLongRefusedBeforeBinding() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, reason);
        auto p = peer({QStringLiteral("--system-id"), user, QStringLiteral("--password"), password});
        SmppGateway gw;
        const int h = gw.SkOpen(QStringLiteral("127.0.0.1"), p->port);
        QVERIFY(h != 0);
        QCOMPARE(gw.SkLogin(h, user, password), int(SmppGateway::TooLong));
        QVERIFY2(gw.lastError().contains(reason), qPrintable(gw.lastError()));
        QVERIFY(!gw.lastError().contains(password));                 // never repeats the password
        QCOMPARE(gw.SkKeepAlive(h), int(SmppGateway::NotConnected)); // nothing bound meanwhile
        // No bind reached the peer, so the length check runs before anything is sent.
        QVERIFY(p->records(QStringLiteral("bind_transceiver")).isEmpty());
    }

    void chineseTextAsUcs2() {
        auto p = peer();
        SmppGateway gw;
        const int h = session(gw, *p);
        // This twelve-character text fits in one part, so esm_class stays 0 and short_message is
        // the plain UTF-16BE text with no header.
        const QString text = QStringLiteral("欢迎光临，本周会员八折！");
        QByteArray b1, b2;
        QCOMPARE(gw.SkMultiSend(h, 101, {}, {}, QStringLiteral("13800000001"), text, b1, b2), 0);
        // b1 returns the accepted numbers in the same CRLF-separated form as the input.
        QCOMPARE(b1, QByteArray("13800000001"));
        const auto subs = p->records(QStringLiteral("submit_sm"));
        QCOMPARE(subs.size(), 1);
        QCOMPARE(subs[0].value(1), QStringLiteral("13800000001"));
        QCOMPARE(subs[0].value(2), QStringLiteral("8")); // data_coding UCS-2
        QCOMPARE(subs[0].value(3), QStringLiteral("0"));
        QCOMPARE(subs[0].value(4), QString()); // at once
        QCOMPARE(subs[0].value(5), hexUtf16(text));
    }

    void longTextInConcatenatedParts() {
        auto p = peer();
        SmppGateway gw;
        const int h = session(gw, *p);
        QString text;
        // The test expects 200 UTF-16 units to split into three parts. Even i gives a lowercase
        // letter and odd i gives one of U+6D75 to U+6D7B, all inside the BMP.
        for (int i = 0; i < 200; ++i)
            text += i % 2 ? QChar(0x6D74 + i % 7) : QChar(u'a' + i % 26);
        QByteArray b1, b2;
        QCOMPARE(gw.SkMultiSend(h, 101, {}, {}, QStringLiteral("13800000001\r\n13800000002"), text, b1, b2), 0);
        QCOMPARE(b1, QByteArray("13800000001\r\n13800000002"));
        const auto subs = p->records(QStringLiteral("submit_sm"));
        QCOMPARE(subs.size(), 6); // three parts for each number
        QSet<QString> references;
        for (int number = 0; number < 2; ++number) {
            QByteArray joined;
            QString reference;
            for (int part = 0; part < 3; ++part) {
                const QStringList &r = subs[number * 3 + part];
                QCOMPARE(r.value(3), QStringLiteral("64")); // esm_class with a user data header
                QCOMPARE(r.value(2), QStringLiteral("8"));
                const QByteArray sm = QByteArray::fromHex(r.value(5).toLatin1());
                // Each part starts with a 6-byte header: header length 5, element 0 (concatenation
                // with a one-byte reference), element length 3, then the reference, the part count
                // and the part number.
                QCOMPARE(sm.left(3), QByteArray("\x05\x00\x03", 3));
                if (part == 0)
                    reference = QString::number(quint8(sm[3]));
                // Every part of one message carries the reference of its first part.
                QCOMPARE(QString::number(quint8(sm[3])), reference);
                QCOMPARE(int(sm[4]), 3);
                QCOMPARE(int(sm[5]), part + 1);
                // After the header, each part holds at most kPartUnits UTF-16 units of two bytes
                // each.
                QVERIFY(sm.size() - 6 <= 2 * SmppGateway::kPartUnits);
                joined += sm.mid(6);
            }
            references.insert(reference);
            // Joining the payloads in part order gives back the whole text.
            QCOMPARE(QString::fromLatin1(joined.toHex()), hexUtf16(text));
        }
        QCOMPARE(references.size(), 2); // each message its own reference
    }

    void characterOutsideBmpStaysInOnePart() {
        // The emoji is a surrogate pair that would start at the last unit of the first part. It
        // moves whole into the second part, so the first part holds only kPartUnits - 1 units
        // after its 6-byte header.
        QString text(SmppGateway::kPartUnits - 1, QLatin1Char('a'));
        text += QStringLiteral("😀") + QString(20, QLatin1Char('b'));
        const QByteArrayList parts = SmppGateway::ucs2Parts(text, 9);
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].size(), 6 + 2 * (SmppGateway::kPartUnits - 1));
        QCOMPARE(QString::fromLatin1((parts[0].mid(6) + parts[1].mid(6)).toHex()), hexUtf16(text));
    }

    void scheduledSend_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("expected");
        // The expected form is YYMMDDhhmmss, a tenths digit, the UTC offset in quarter hours and
        // its sign. UTC+8 is 32 quarter hours, and UTC-3:30 is 12600 s / 900 = 14 with '-'. The
        // wall-clock time is kept as given.
        QTest::newRow("UTC+8") << 8 * 3600 << QStringLiteral("261201093000032+");
        QTest::newRow("UTC") << 0 << QStringLiteral("261201093000000+");
        QTest::newRow("UTC-3:30") << -(3 * 3600 + 1800) << QStringLiteral("261201093000014-");
    }
    void scheduledSend() {
        QFETCH(int, offset);
        QFETCH(QString, expected);
        auto p = peer();
        SmppOptions o;
        // QTimeZone(int) is a fixed offset from UTC in seconds.
        o.zone = QTimeZone(offset);
        SmppGateway gw(o);
        const int h = session(gw, *p);
        QByteArray b1, b2;
        QCOMPARE(gw.SkMultiSend(h, 101, QStringLiteral("2026-12-01 09:30:00"), {}, QStringLiteral("13800000001"),
                                QStringLiteral("预约提醒"), b1, b2),
                 0);
        const auto subs = p->records(QStringLiteral("submit_sm"));
        QCOMPARE(subs.size(), 1);
        QCOMPARE(subs[0].value(4), expected);
    }

    void unreadableSendTimeSendsNothing() {
        auto p = peer();
        SmppGateway gw;
        const int h = session(gw, *p);
        QByteArray b1, b2;
        // Month 13 cannot be read, so the call fails before any submit: b1 stays empty and the
        // peer logs nothing.
        QVERIFY(gw.SkMultiSend(h, 101, QStringLiteral("2026-13-01 09:30"), {}, QStringLiteral("13800000001"),
                               QStringLiteral("x"), b1, b2) != 0);
        QVERIFY(b1.isEmpty());
        QVERIFY(p->records(QStringLiteral("submit_sm")).isEmpty());
    }

    void partialAcceptance() {
        // The peer refuses the number ending in 9. Accepted numbers go to b1 and refused ones to
        // b2, CRLF-joined. The call still returns 0 because some numbers were accepted.
        auto p = peer({QStringLiteral("--refuse-suffix"), QStringLiteral("9")});
        SmppGateway gw;
        const int h = session(gw, *p);
        QByteArray b1, b2;
        const QString mobiles = QStringLiteral("13800000001\r\n13800000009\r\n13800000002\r\n13800000001");
        QCOMPARE(gw.SkMultiSend(h, 101, {}, {}, mobiles, QStringLiteral("你好"), b1, b2), 0);
        QCOMPARE(b1, QByteArray("13800000001\r\n13800000002"));
        QCOMPARE(b2, QByteArray("13800000009"));
        // The repeated number went out once.
        QCOMPARE(p->records(QStringLiteral("submit_sm")).size(), 3);
    }

    void connectionDroppedMidSend_data() {
        QTest::addColumn<int>("dropAfter");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("sent");
        // The peer drops the connection on submit dropAfter + 1. If some numbers went through, the
        // call returns 0 with them in b1. If none did, it returns NotConnected.
        QTest::newRow("after two") << 2 << 0 << QByteArray("13800000001\r\n13800000002");
        QTest::newRow("at the first") << 0 << int(SmppGateway::NotConnected) << QByteArray();
    }
    void connectionDroppedMidSend() {
        QFETCH(int, dropAfter);
        QFETCH(int, result);
        QFETCH(QByteArray, sent);
        auto p = peer({QStringLiteral("--drop-after"), QString::number(dropAfter)});
        SmppGateway gw;
        const int h = session(gw, *p);
        QByteArray b1, b2;
        const QString mobiles = QStringLiteral("13800000001\r\n13800000002\r\n13800000003\r\n13800000004");
        QCOMPARE(gw.SkMultiSend(h, 101, {}, {}, mobiles, QStringLiteral("你好"), b1, b2), result);
        QCOMPARE(b1, sent);
        // No number appears in both lists. Splitting b2 at '\n' and trimming removes the '\r' from
        // each number.
        for (const QByteArray &n : b2.split('\n'))
            QVERIFY(!b1.contains(n.trimmed()));
        // The submit the peer dropped on is the last one it saw.
        QCOMPARE(p->records(QStringLiteral("submit_sm")).size(), dropAfter + 1);
    }

    void silentPeerTimesOut() {
        // The silent peer accepts the TCP connection but never answers a PDU.
        auto p = peer({QStringLiteral("--silent")});
        SmppGateway gw;
        const int h = gw.SkOpen(QStringLiteral("127.0.0.1"), p->port);
        QVERIFY(h != 0); // the connection itself is accepted
        QCOMPARE(gw.SkSetTimeout(h, 300), 0);
        QElapsedTimer t;
        t.start();
        QVERIFY(gw.SkLogin(h, kUser, kPassword) != 0);
        // Bounded by the handle's time-out, not by the 5 s default.
        QVERIFY2(t.elapsed() < SmppGateway::kDefaultTimeoutMs, qPrintable(QString::number(t.elapsed())));
        // The error text names the 300 ms time-out that expired.
        QVERIFY(gw.lastError().contains(QStringLiteral("300")));
    }

    void keepAliveAfterPeerRestart() {
        auto first = peer();
        SmppGateway gw;
        // The handle outlives its peer. After the restart on the same port, SkKeepAlive binds
        // again and then sends one enquire_link, as the second peer's log shows.
        const int h = session(gw, *first);
        QCOMPARE(gw.SkKeepAlive(h), 0);
        const int port = first->port;
        first->stop();
        auto second = peer({}, port);
        QCOMPARE(second->port, port);
        QCOMPARE(gw.SkKeepAlive(h), 0);
        QCOMPARE(second->records(QStringLiteral("bind_transceiver")).size(), 1);
        QCOMPARE(second->records(QStringLiteral("enquire_link")).size(), 1);
        // A send on the same handle goes through the new session too.
        QByteArray b1, b2;
        QCOMPARE(gw.SkMultiSend(h, 101, {}, {}, QStringLiteral("13800000001"), QStringLiteral("好"), b1, b2), 0);
        QCOMPARE(b1, QByteArray("13800000001"));
    }

    void keepAliveWithPeerGone() {
        auto p = peer();
        SmppGateway gw;
        const int h = session(gw, *p);
        p->stop();
        // With nothing listening, there is no peer to reconnect to, so the keep-alive fails.
        QVERIFY(gw.SkKeepAlive(h) != 0);
    }

    void answersTheGatewaysRequests() {
        // With --ping, the peer sends its own enquire_link and deliver_sm before each submit
        // response, one pair per number. QTRY allows for the peer's log lagging behind.
        auto p = peer({QStringLiteral("--ping")});
        SmppGateway gw;
        const int h = session(gw, *p);
        QByteArray b1, b2;
        QCOMPARE(
            gw.SkMultiSend(h, 101, {}, {}, QStringLiteral("13800000001\r\n13800000002"), QStringLiteral("好"), b1, b2),
            0);
        QCOMPARE(b1, QByteArray("13800000001\r\n13800000002"));
        // The peer's requests that came before each response were answered while waiting for it.
        QTRY_COMPARE(p->records(QStringLiteral("enquire_link_resp")).size(), 2);
        QTRY_COMPARE(p->records(QStringLiteral("deliver_sm_resp")).size(), 2);
    }

    void answersTheGatewaysRequestsBetweenCalls() {
        auto p = peer({QStringLiteral("--greet")});
        SmppGateway gw;
        // The answers must appear while QTRY_COMPARE waits, with no gateway call in between.
        session(gw, *p); // the peer asks right after the bind, and the client makes no further call
        QTRY_COMPARE(p->records(QStringLiteral("enquire_link_resp")).size(), 1);
        QTRY_COMPARE(p->records(QStringLiteral("deliver_sm_resp")).size(), 1);
    }

    void keepAliveAsyncReportsOnTheCallersThread() {
        auto p = peer();
        SmppGateway gw;
        const int h = session(gw, *p);
        QObject context;
        QList<int> results;
        QThread *caller = nullptr;
        // The lambda captures locals by reference. That is valid because QTRY_COMPARE waits here
        // until it has run.
        gw.keepAliveAsync(h, &context, [&](int r) {
            results << r;
            caller = QThread::currentThread();
        });
        QTRY_COMPARE(results, QList<int>{0});
        QCOMPARE(caller, QThread::currentThread());
        QCOMPARE(p->records(QStringLiteral("enquire_link")).size(), 1);
    }

    void keepAliveAsyncAfterContextGone() {
        auto p = peer();
        SmppGateway gw;
        const int h = session(gw, *p);
        bool called = false;
        {
            QObject context;
            // context is destroyed as the block ends, before the asynchronous keep-alive can
            // report.
            gw.keepAliveAsync(h, &context, [&](int) { called = true; });
        }
        QTRY_COMPARE(p->records(QStringLiteral("enquire_link")).size(), 1);
        QCOMPARE(gw.SkKeepAlive(h), 0); // the worker is past the first one
        // processEvents delivers anything still queued, so a late callback would have set called
        // by now.
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }

    void logoutUnbindsAndDoesNotComeBack() {
        auto p = peer();
        SmppGateway gw;
        const int h = session(gw, *p);
        // Logging out sends unbind. Afterwards the keep-alive fails without binding again, as the
        // unchanged bind count shows.
        QCOMPARE(gw.SkLogout(h), 0);
        QCOMPARE(p->records(QStringLiteral("unbind")).size(), 1);
        QVERIFY(gw.SkKeepAlive(h) != 0);
        QCOMPARE(p->records(QStringLiteral("bind_transceiver")).size(), 1);
        QCOMPARE(gw.SkClose(h), 0);
        // The first close forgets the handle, so closing it again gives UnknownHandle.
        QCOMPARE(gw.SkClose(h), int(SmppGateway::UnknownHandle));
    }

    void balance_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("balance");
        // The peer serves answer as its balance over HTTP. Text that is not a number fails, and
        // value ends at -1.
        QTest::newRow("whole number") << QStringLiteral("12345") << true << 12345;
        QTest::newRow("not a number") << QStringLiteral("abc") << false << -1;
    }
    void balance() {
        QFETCH(QString, answer);
        QFETCH(bool, ok);
        QFETCH(int, balance);
        auto p = peer({QStringLiteral("--balance"), answer});
        SmppOptions o;
        // The balance address is built from the HTTP port the peer reported at startup.
        o.balanceUrl = QStringLiteral("http://127.0.0.1:%1/balance").arg(p->balancePort);
        SmppGateway gw(o);
        const int h = session(gw, *p);
        int value = -1;
        QCOMPARE(gw.SkQueryAccu(h, &value) == 0, ok);
        QCOMPARE(value, balance);
        QCOMPARE(p->records(QStringLiteral("balance_query")).size(), 1);
    }

    void balanceWithoutAddressFails() {
        auto p = peer();
        SmppGateway gw;
        const int h = session(gw, *p);
        int value = -1;
        // Without a balanceUrl, the query fails with NoBalanceAddress and leaves value untouched.
        // Handle 0 is what a failed SkOpen returns, and it is refused too.
        QCOMPARE(gw.SkQueryAccu(h, &value), int(SmppGateway::NoBalanceAddress));
        QCOMPARE(value, -1);
        QVERIFY(gw.SkQueryAccu(0, &value) != 0);
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication without a GUI, which supplies the event loop that
// QTRY_COMPARE and the asynchronous callbacks rely on.
QTEST_GUILESS_MAIN(TestSmpp)
#include "tst_smpp.moc"
