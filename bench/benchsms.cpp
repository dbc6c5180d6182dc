// Times one SMS batch of 1,000 numbers through the SMPP client to the local test peer
// (tests/sms/smpp-peer.pl), one submit_sm and its response at a time, and a Chinese text of
// one part and one of three parts.
#include "sms/smppgateway.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>

#include <cstdio>

namespace {
// Starts the test peer under perl and reads its standard output until a "READY" line appears or 10
// s pass with no new output. It then returns the number on its "PORT " line, or 0 when no such
// line came, which main treats as a failed start.
int startPeer(QProcess &peer) {
    peer.start(QStringLiteral("perl"), {QStringLiteral(TARVEL_SMPP_PEER)});
    QByteArray out;
    while (!out.contains("READY\n") && peer.waitForReadyRead(10000))
        out += peer.readAllStandardOutput();
    for (const QByteArray &line : out.split('\n'))
        if (line.startsWith("PORT "))
            return line.mid(5).toInt();
    return 0;
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QProcess peer;
    const int port = startPeer(peer);
    if (port == 0) {
        std::fputs("the SMPP peer did not start (is libnet-smpp-perl installed?)\n", stderr);
        return 1;
    }
    QStringList numbers;
    // Each number is the fixed prefix and i padded to four digits, so i = 7 gives 13800000007 and
    // the thousand numbers are all distinct.
    for (int i = 0; i < 1000; ++i)
        numbers << QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0'));
    const QString mobiles = numbers.join(QStringLiteral("\r\n"));
    const QString shortText = QStringLiteral("本周会员八折，欢迎光临！");
    const QString longText = shortText.repeated(14); // 168 characters: three parts

    int status = 0;
    for (const QString &text : {shortText, longText}) {
        // A fresh gateway and login for each text, so each batch is timed over its own session.
        SmppGateway gw;
        const int h = gw.SkOpen(QStringLiteral("127.0.0.1"), port);
        if (h == 0 || gw.SkLogin(h, QStringLiteral("tarvel"), QStringLiteral("secret")) != 0) {
            std::fprintf(stderr, "no session: %s\n", qPrintable(gw.lastError()));
            status = 1;
            break;
        }
        QByteArray sent, unsent;
        QElapsedTimer t;
        t.start();
        const int r = gw.SkMultiSend(h, 101, {}, {}, mobiles, text, sent, unsent);
        const qint64 ms = t.elapsed();
        const auto parts = SmppGateway::ucs2Parts(text, 0).size();
        // The rate is submit_sm calls per second: 1000 numbers times the parts, over the elapsed
        // ms. For example, 3 parts in 1500 ms gives 3,000,000 / 1500 = 2000. Sent counts
        // newline-separated entries, and 0 when it is empty.
        out << QStringLiteral("1000 numbers, %1 part(s) each: %2 ms (%3 submit_sm per second), result %4, sent %5")
                   .arg(parts)
                   .arg(ms)
                   .arg(ms > 0 ? 1000 * parts * 1000 / ms : 0)
                   .arg(r)
                   .arg(sent.isEmpty() ? 0 : sent.count('\n') + 1)
            << Qt::endl;
        gw.SkLogout(h);
        gw.SkClose(h);
    }
    // The peer is killed and waited for, so it does not outlive the benchmark.
    peer.kill();
    peer.waitForFinished();
    return status;
}
