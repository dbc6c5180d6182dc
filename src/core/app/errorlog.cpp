#include "app/errorlog.h"

#include "app/database.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace errorlog {
namespace {
QString &folderRef() {
    static QString folder;
    return folder;
}

void append(const QString &line) {
    const QByteArray bytes =
        (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + line + QLatin1Char('\n'))
            .toUtf8();
    if (!folderRef().isEmpty()) {
        QFile f(path());
        if (f.open(QIODevice::Append | QIODevice::Text)) {
            f.write(bytes);
            return;
        }
    }
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}
} // namespace

void setFolder(const QString &folder) {
    folderRef() = folder;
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
