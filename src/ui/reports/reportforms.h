// SPDX-License-Identifier: GPL-3.0-or-later
// Small pieces the report and query windows share.
#pragma once

#include <QDateEdit>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QTimeEdit>
#include <QWidget>

namespace reportforms {

inline QDateEdit *dateEdit(const QString &objectName, QWidget *parent) {
    auto *d = new QDateEdit(parent);
    d->setObjectName(objectName);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The style sheet's padding and drop-down button leave the size hint a little short: the date
    // itself always shows in full, with room before the button.
    d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 50);
    return d;
}

inline QTimeEdit *timeEdit(const QString &objectName, QWidget *parent) {
    auto *t = new QTimeEdit(parent);
    t->setObjectName(objectName);
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return t;
}

// Fills the main window's working area (left + 11, top + 9, to 11 short of the screen's right
// edge, 19 short of the area's height) and cannot be maximised beyond it.
inline void fillClientArea(QWidget *w, const QRect &area) {
    if (!area.isValid())
        return;
    const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : area.right() + 1;
    const QRect target(area.left() + 11, area.top() + 9, screenWidth - area.left() - 22, area.height() - 19);
    w->setMaximumSize(target.size());
    w->resize(target.size());
    w->move(target.topLeft());
}

} // namespace reportforms
