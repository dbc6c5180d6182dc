/*
 * Turns text into its byte-shifted stored form and back, and reports whether the machine has a
 * running network interface other than loopback.
 */
#include "app/util.h"

#include <QNetworkInterface>
#include <QStringDecoder>
#include <QStringEncoder>

QString ScrambleText(const QString &text, bool encode) {
    if (text.isEmpty())
        return {};
    QByteArray bytes;
    if (encode) {
        QStringEncoder enc("GB18030");
        bytes = enc.encode(text);
    } else {
        // Decoding expects the Latin-1 text that encoding returns, one character per shifted byte.
        bytes = text.toLatin1();
    }
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The shift is the 1-based position modulo 256: index 0 shifts by 1 and index 255 by 0.
        // For example, 'A' (0x41) at index 0 becomes 0x42, and 0xFF at index 0 wraps to 0x00,
        // which decoding turns back into 0xFF.
        const int pos = static_cast<int>((i + 1) % 256);
        const auto b = static_cast<unsigned char>(bytes[i]);
        bytes[i] = static_cast<char>(encode ? (b + pos) & 0xFF : (b - pos + 256) & 0xFF);
    }
    if (encode)
        return QString::fromLatin1(bytes);
    QStringDecoder dec("GB18030");
    return dec.decode(bytes);
}

bool IsNetworkPresent() {
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : all) {
        const auto f = i.flags();
        if (f.testFlag(QNetworkInterface::IsUp) && f.testFlag(QNetworkInterface::IsRunning) &&
            !f.testFlag(QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}
