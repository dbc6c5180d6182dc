#pragma once

#include <QString>
#include <QtGlobal>

class DbError;

// The failure log in the application folder ("error.log"). Every failure the operator is told
// about, and those kept off the screen (the backup on exit), leave one line here with the time,
// what was being done, the kind, the engine's text and the statement; never a bound value or a
// password. The log is bounded: at kRotateBytes it moves to error.log.1 (the older ones to .2 ..
// .kKeptFiles, the oldest dropped) and a new error.log begins.
namespace errorlog {
inline constexpr qint64 kRotateBytes = 1024 * 1024;
inline constexpr int kKeptFiles = 3;
void setRotateBytes(qint64 bytes);     // tests: a small limit; 0 restores kRotateBytes
void setFolder(const QString &folder); // until set, lines go to the process's standard error
QString path();
void write(const QString &what, const DbError &e);
void write(const QString &what, const QString &detail);
QString kindName(const DbError &e);
} // namespace errorlog
