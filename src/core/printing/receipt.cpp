/*
 * Does the GB18030 byte arithmetic that the receipt text relies on, and turns lines into a page of
 * draws. gbEncode is the one measure: padding, centring, item rows and the cut of the closing text
 * all count its bytes, not characters. layout walks down the page from Top at a fixed step,
 * placing the title, a rule, the caller's lines and, when asked, the closing lines.
 */
#include "printing/receipt.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cmath>
#include <stdexcept>

namespace receipt {
namespace {
QString gbDecode(const QByteArray &bytes) {
    QStringDecoder dec("GB18030");
    return dec.decode(bytes);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length in bytes of the character that starts at i: one below 0x80, four for a GB18030
// four-byte sequence (a lead byte followed by a digit), else two.
int unitLength(const QByteArray &b, int i) {
    const auto c = static_cast<unsigned char>(b[i]);
    if (c < 0x80)
        return 1;
    if (i + 1 < b.size() && isDigit(b[i + 1]))
        return 4;
    return 2;
}
} // namespace

QByteArray gbEncode(const QString &text) {
    QStringEncoder enc("GB18030");
    // It throws rather than returning empty bytes, which would make every width calculation count
    // zero.
    if (!enc.isValid())
        throw std::runtime_error("GB18030 encoder not available");
    return enc.encode(text);
}

int gbBytes(const QString &text) {
    return static_cast<int>(gbEncode(text).size());
}

QString FillString(const QString &fill, int n) {
    return fill.repeated(std::abs(n));
}

QString padBytes(const QString &text, int width) {
    const int len = gbBytes(text);
    // Widths count bytes, so two two-byte characters (4 bytes) padded to width 5 get one blank,
    // and "ab" padded to width 5 gets three.
    return len >= width ? text : text + QString(width - len, QLatin1Char(' '));
}

QString titleLine(const QString &title, int width) {
    // A title of four two-byte characters is 8 bytes, so width 19 gives (19-8)/2 = 5 blanks. A
    // 25-byte title gives -3, and so 3 blanks.
    return FillString(QStringLiteral(" "), (width - gbBytes(title)) / 2) + title;
}

QStringList closingLines(const QString &text) {
    const QByteArray b = gbEncode(text);
    const int n = static_cast<int>(b.size());
    if (n < 29)
        return {text};
    QStringList out;
    QByteArray line;
    int taken = 0;
    // k numbers the line in progress, and each cut falls at a running total of 28k bytes. A line
    // that took 29 bytes therefore leaves 27 for the next one. For 30 ASCII bytes the lines are 28
    // and 2 bytes.
    int k = 1;
    while (taken < n) {
        const int len = std::min(unitLength(b, taken), n - taken);
        line += b.mid(taken, len);
        taken += len;
        if (taken >= 28 * k) {
            out << gbDecode(line);
            line.clear();
            ++k;
        }
    }
    if (!line.isEmpty())
        out << gbDecode(line);
    return out;
}

QString pairedLine(const QString &first, const QString &second) {
    const QString a = first.trimmed();
    // "餐桌号:5" is 3 x 2 + 2 = 8 bytes, so it gets 7 blanks to reach 15. A first pair of 9 bytes or
    // more is followed directly by the second.
    return (gbBytes(a) < 9 ? padBytes(a, 15) : a) + second;
}

QStringList itemLines(const QString &name, Money price, qint64 quantity, Money amount) {
    QStringList out;
    const QString n = name.trimmed();
    QString row;
    if (gbBytes(n) >= 14) {
        out << n;
        row = QString(14, QLatin1Char(' '));
    } else {
        row = padBytes(n, 14);
    }
    row += padBytes(price.toPlainString(), 5) + padBytes(QString::number(quantity), 5) + amount.toString();
    out << row;
    return out;
}

int pixelsPerMm(int dpi) {
    // dpi / 25.4 to the nearest whole pixel, in integers: (dpi * 10 + 127) div 254.
    return (dpi * 10 + 127) / 254;
}

Page layout(const THCPrintInfo &s, const QStringList &lines, bool withClosingText, int dpiX, int dpiY) {
    Page page;
    page.jobName = s.PrinterTitle;
    page.titleFont = s.TitleFont;
    page.bodyFont = s.BodyFont;
    // Millimetres are converted with the rounded whole pixels per mm. At 300 dpi that is 12, so a
    // Left of 4 is 48 pixels and a RowSpace of 4 steps down 48 pixels per line.
    const int x = s.Left * pixelsPerMm(dpiX);
    const int step = s.RowSpace * pixelsPerMm(dpiY);
    int y = s.Top * pixelsPerMm(dpiY);

    page.draws << Draw{x, y, Font::Title, titleLine(s.PrinterTitle)};
    y += step;
    page.draws << Draw{x, y, Font::Body, kRule};
    y += step;
    for (const QString &l : lines) {
        page.draws << Draw{x, y, Font::Body, l};
        y += step;
    }
    if (withClosingText && !s.PrinterWelcome.isEmpty()) {
        const QStringList closing = closingLines(s.PrinterWelcome);
        for (const QString &l : closing) {
            page.draws << Draw{x, y, Font::Body, l};
            y += step;
        }
    }
    return page;
}

QStringList orderTicketLines(const OrderTicket &t) {
    QStringList out;
    out << pairedLine(QStringLiteral("餐桌号:") + t.handCard.trimmed(), QStringLiteral("  餐桌类型:") + t.handCardType);
    out << pairedLine(QStringLiteral("房间号:") + t.room.trimmed(), QStringLiteral("  房间类型:") + t.roomName);
    out << QStringLiteral("开单时间:") + t.openedAt;
    out << QStringLiteral("单据号:") + t.bill;
    out << kRule;
    out << kItemHeading;
    for (const OrderTicketLine &l : t.lines)
        out << itemLines(l.name, l.price, l.num, l.realPay);
    out << kRule;
    out << QStringLiteral("本次消费金额:") + t.total.toString();
    return out;
}

} // namespace receipt
