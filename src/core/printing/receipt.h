#pragma once

#include "app/money.h"
#include "printing/printsettings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The front-desk receipt page, laid out without a painter: byte counts are those of the system
// code page (GB18030), where a Chinese character takes two bytes, and the page is a list of text
// draws in device pixels that the printer side only has to paint.
namespace receipt {

// The text in GB18030.
QByteArray gbEncode(const QString &text);
// Its length in GB18030 bytes.
int gbBytes(const QString &text);
// fill repeated |n| times (a negative n counts by its magnitude).
QString FillString(const QString &fill, int n);
// text followed by blanks up to width bytes; a text already that long is left as it is.
QString padBytes(const QString &text, int width);

// The heading centred over a width of 19 bytes: (19 - L) div 2 blanks, toward zero, by magnitude.
QString titleLine(const QString &title, int width = 19);
// The closing text as printed lines: one line below 29 bytes, else cut once at least 28 x k bytes
// have been taken for line k; a character is never split, so a line may hold one byte more.
QStringList closingLines(const QString &text);
// A header line of two label-and-value pairs: the first trimmed, and padded to 15 bytes only
// when shorter than 9 bytes; the second follows directly.
QString pairedLine(const QString &first, const QString &second);
// One bill line: the name trimmed and padded to 14 bytes (a name of 14 bytes or more is a row of
// its own, and the item row then starts with 14 blanks), the price as plain number text and the
// quantity each padded to 5 bytes, the amount as "0.00". One or two rows.
QStringList itemLines(const QString &name, Money price, qint64 quantity, Money amount);

inline const QString kRule = QStringLiteral("------------------------------"); // 30 hyphens
inline const QString kItemHeading = QStringLiteral("消费项目      单价 数量 金额");

enum class Font { Title, Body };

struct Draw {
    int x = 0, y = 0; // device pixels, top left of the text
    Font font = Font::Body;
    QString text;
    bool operator==(const Draw &) const = default;
};

struct Page {
    QString jobName;
    FontSpec titleFont, bodyFont;
    QList<Draw> draws;
};

// Pixels per millimetre for a printer's logical dots per inch, rounded to the nearest.
int pixelsPerMm(int dpi);

// The whole page: title, rule, the caller's lines one step apart, and the closing text when asked.
Page layout(const THCPrintInfo &settings, const QStringList &lines, bool withClosingText, int dpiX, int dpiY);

// The consumption ticket of one bill.
struct OrderTicketLine {
    QString name; // already with (赠)/(退)
    Money price;
    qint64 num = 0;
    Money realPay;
};
struct OrderTicket {
    QString handCard, handCardType, room, roomName, openedAt, bill;
    QList<OrderTicketLine> lines;
    Money total;
};
// The ticket's lines after the first rule, down to the total.
QStringList orderTicketLines(const OrderTicket &t);

} // namespace receipt
