/*
 * Draws the board's pictures with QPainter into transparent square pixmaps and keeps each one in a
 * single process-wide cache. The public functions first reduce their arguments to a small range.
 * They then build a 64-bit key with a kind tag from bit 32 up, the reduced value in bits 16 to 31
 * and the size below, and draw only on a cache miss.
 */
#include "frontdesk/boardicons.h"

#include "frontdesk/handcards.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace boardicons {
namespace {

struct Look {
    QColor color;
    QString glyph;
};

Look lookOf(int icon) {
    switch (handcards::iconOf(icon)) {
    case handcards::Consuming:
        return {QColor(0xd0, 0x3a, 0x2c), QStringLiteral("消")};
    case handcards::Opened:
        return {QColor(0x2a, 0x64, 0xc8), QStringLiteral("开")};
    case handcards::Reserved:
        return {QColor(0xe0, 0x8a, 0x00), QStringLiteral("预")};
    default:
        return {QColor(0x2e, 0x9a, 0x48), QStringLiteral("空")};
    }
}

QFont glyphFont(int pixels) {
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(pixels);
    f.setBold(true);
    return f;
}

// The static hash is never cleared, so every key drawn stays for the life of the program; a hit
// returns the stored pixmap without calling draw.
QPixmap cached(quint64 key, const std::function<QPixmap()> &draw) {
    static QHash<quint64, QPixmap> cache;
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    return cache.insert(key, draw()).value();
}

QPixmap drawHandCard(int icon, int size) {
    const Look look = lookOf(icon);
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // A key tag: a rounded body with a cut-off top and the hole the cord runs through.
    QPainterPath tag;
    tag.moveTo(s * 0.30, s * 0.06);
    tag.lineTo(s * 0.70, s * 0.06);
    tag.lineTo(s * 0.90, s * 0.26);
    tag.lineTo(s * 0.90, s * 0.86);
    tag.quadTo(s * 0.90, s * 0.96, s * 0.80, s * 0.96);
    tag.lineTo(s * 0.20, s * 0.96);
    tag.quadTo(s * 0.10, s * 0.96, s * 0.10, s * 0.86);
    tag.lineTo(s * 0.10, s * 0.26);
    tag.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(QPointF(s * 0.5, s * 0.19), s * 0.07, s * 0.07);
    QLinearGradient g(0, 0, 0, s);
    g.setColorAt(0, look.color.lighter(125));
    g.setColorAt(1, look.color.darker(115));
    // Line width grows with size but never drops below one pixel: at size 40 it is 1.25.
    p.setPen(QPen(look.color.darker(150), qMax(1.0, s / 32)));
    p.setBrush(g);
    // Subtracting the hole from the tag leaves the hole unfilled, so the background shows through
    // it.
    p.drawPath(tag.subtracted(hole));
    p.setPen(Qt::white);
    // The character is 9/20 of the size in pixels (18 at the default 40), centred in the lower
    // part of the tag below the hole.
    p.setFont(glyphFont(size * 9 / 20));
    p.drawText(QRectF(0, s * 0.30, s, s * 0.64), Qt::AlignCenter, look.glyph);
    p.end();
    return pm;
}

const QColor kRoomColors[] = {QColor(0x3c, 0x7d, 0xc4), QColor(0x2f, 0x9e, 0x8f), QColor(0x8a, 0x5c, 0xc2),
                              QColor(0xc2, 0x6b, 0x2f), QColor(0x5a, 0x8f, 0x2e), QColor(0xb8, 0x45, 0x7a)};

QPixmap drawRoom(int k, int size) {
    const QColor c = kRoomColors[k];
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPainterPath roof;
    roof.moveTo(s * 0.5, s * 0.06);
    roof.lineTo(s * 0.95, s * 0.44);
    roof.lineTo(s * 0.05, s * 0.44);
    roof.closeSubpath();
    p.setPen(QPen(c.darker(150), qMax(1.0, s / 32)));
    p.setBrush(c.darker(115));
    p.drawPath(roof);
    p.setBrush(c.lighter(140));
    p.drawRect(QRectF(s * 0.16, s * 0.44, s * 0.68, s * 0.50));
    p.setBrush(c);
    p.drawRect(QRectF(s * 0.40, s * 0.60, s * 0.20, s * 0.34)); // door
    p.setBrush(Qt::white);
    p.drawRect(QRectF(s * 0.22, s * 0.52, s * 0.13, s * 0.12)); // windows
    p.drawRect(QRectF(s * 0.65, s * 0.52, s * 0.13, s * 0.12));
    p.end();
    return pm;
}

QPixmap drawSwitch(int picture) {
    const int size = 16;
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2a, 0x64, 0xc8));
    QPolygonF arrow;
    // Picture 0 has its base at y 5 and its tip at y 12, so it points down; any other picture
    // points up.
    if (picture == 0)
        arrow << QPointF(2, 5) << QPointF(14, 5) << QPointF(8, 12);
    else
        arrow << QPointF(2, 11) << QPointF(14, 11) << QPointF(8, 4);
    p.drawPolygon(arrow);
    p.end();
    return pm;
}

} // namespace

QPixmap handCard(int icon, int size) {
    const int i = handcards::iconOf(icon);
    // Example: icon state 2 at size 40 gives the key (1 << 32) | (2 << 16) | 40.
    return cached((quint64(1) << 32) | quint64(i) << 16 | quint64(size), [&] { return drawHandCard(i, size); });
}

int roomCount() {
    return int(std::size(kRoomColors));
}

QPixmap room(int k, int size) {
    // Wraps k into 0..roomCount()-1, negative values included: with six colours, k = -1 gives ((-1
    // % 6) + 6) % 6 = 5 and k = 7 gives 1.
    const int i = ((k % roomCount()) + roomCount()) % roomCount();
    return cached((quint64(2) << 32) | quint64(i) << 16 | quint64(size), [&] { return drawRoom(i, size); });
}

QPixmap linesSwitch(int picture) {
    // Any nonzero picture is folded into 1, so the cache holds at most two switch pictures.
    const int i = picture == 0 ? 0 : 1;
    return cached((quint64(3) << 32) | quint64(i), [&] { return drawSwitch(i); });
}

} // namespace boardicons
