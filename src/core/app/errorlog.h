#pragma once

#include <QString>

class DbError;

// The failure log in the application folder ("error.log"). Every failure the operator is told
// about, and those kept off the screen (the backup on exit), leave one line here with the time,
// what was being done, the kind, the engine's text and the statement; never a bound value or a
// password.
namespace errorlog {
void setFolder(const QString &folder); // until set, lines go to the process's standard error
QString path();
void write(const QString &what, const DbError &e);
void write(const QString &what, const QString &detail);
QString kindName(const DbError &e);
} // namespace errorlog
