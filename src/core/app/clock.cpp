/*
 * Formats times as the database stores them and supplies the real-time clock.
 */
#include "app/clock.h"

QString dbDateTime(const QDateTime &t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString Clock::nowText() const {
    return dbDateTime(now());
}

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}
