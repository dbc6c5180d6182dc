/*
 * Draws a square icon of the given size: a rounded badge inset 2 pixels, shaded top to bottom from
 * a lighter to a darker tone of the colour, with the glyph in bold white at 9/20 of the size (28
 * pixels for 64) centred on it.
 */
#include "app/tileicon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

QIcon tileIcon(const QString &glyph, const QColor &color, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, color.lighter(130));
    g.setColorAt(1, color.darker(110));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, size - 4, size - 4), size / 5.0, size / 5.0);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(size * 9 / 20);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    p.end();
    QIcon icon(pm);
    return icon;
}
