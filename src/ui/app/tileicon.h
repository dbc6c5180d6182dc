#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// Picture tiles are drawn by the program: a rounded badge in the tab's colour with the caption's
// first character; the disabled mode is greyed by Qt.
QIcon tileIcon(const QString &glyph, const QColor &color, int size = 64);
