/*
 * Writes timestamped failure lines to error.log in the folder setFolder names, or to standard
 * error until one is set or when the file cannot be opened. Both write overloads build a line and
 * pass it to append, which stamps the local time, rotates the file if the new bytes would pass the
 * limit, then appends. The folder and the limit live in function-local statics shared by every
 * call.
 */
#include "app/errorlog.h"

#include "app/database.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace errorlog {
namespace {
QString &folderRef() {
    static QString folder;
    return folder;
}

qint64 &limitRef() {
    // Starts at kRotateBytes until setRotateBytes changes it.
    static qint64 limit = kRotateBytes;
    return limit;
}

// error.log grows to the limit, then becomes error.log.1 (error.log.1 becomes .2, and so on);
// the oldest of kKeptFiles goes. A centre with a failing printer still keeps a bounded folder.
void rotateIfFull(const QString &log, qint64 adding) {
    const QFileInfo info(log);
    // Example: limit 1048576, file at 1048500, 100 bytes to add gives 1048600, so the file rotates
    // and the line starts a new error.log. A missing file never rotates, so one oversized line is
    // still written.
    if (!info.exists() || info.size() + adding <= limitRef())
        return;
    const auto old = [&log](int n) { return log + QLatin1Char('.') + QString::number(n); };
    // The oldest goes first and the rest shift from the top down, so no rename lands on an
    // existing file.
    QFile::remove(old(kKeptFiles));
    for (int n = kKeptFiles - 1; n >= 1; --n)
        if (QFile::exists(old(n)))
            QFile::rename(old(n), old(n + 1));
    QFile::rename(log, old(1));
}

void append(const QString &line) {
    // Stamped with the machine's local time, not the application clock.
    const QByteArray bytes =
        (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + line + QLatin1Char('\n'))
            .toUtf8();
    if (!folderRef().isEmpty()) {
        rotateIfFull(path(), bytes.size());
        QFile f(path());
        if (f.open(QIODevice::Append | QIODevice::Text)) {
            f.write(bytes);
            return;
        }
    }
    // Reached when no folder is set or the file cannot be opened.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}
} // namespace

void setFolder(const QString &folder) {
    folderRef() = folder;
}

void setRotateBytes(qint64 bytes) {
    // Zero or a negative value restores the default.
    limitRef() = bytes > 0 ? bytes : kRotateBytes;
}

QString path() {
    return folderRef().isEmpty() ? QString() : QDir(folderRef()).filePath(QStringLiteral("error.log"));
}

QString kindName(const DbError &e) {
    switch (e.kind()) {
    case DbError::Kind::Busy:
        return QStringLiteral("busy");
    case DbError::Kind::Constraint:
        return QStringLiteral("constraint");
    case DbError::Kind::Corrupt:
        return QStringLiteral("corrupt");
    case DbError::Kind::IO:
        return QStringLiteral("io");
    case DbError::Kind::Other:
        break;
    }
    // Other, and any value the switch does not list, give "other".
    return QStringLiteral("other");
}

void write(const QString &what, const DbError &e) {
    QString line = what + QStringLiteral(" [") + kindName(e) + QStringLiteral("] ") + e.text();
    if (!e.statement().isEmpty())
        line += QStringLiteral(" | ") + e.statement().simplified();
    append(line);
}

void write(const QString &what, const QString &detail) {
    append(what + QStringLiteral(" ") + detail);
}

} // namespace errorlog
