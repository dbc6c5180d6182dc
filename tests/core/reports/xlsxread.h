#pragma once

// Reads back the first sheet of a workbook written by the export, with the system's unzip, as rows
// of cell texts (shared and inline strings resolved, numbers as written).
#include <QProcess>
#include <QStringList>
#include <QVector>
#include <QXmlStreamReader>

namespace xlsxread {

inline QByteArray member(const QString &path, const QString &name) {
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, name});
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
}

inline int columnIndex(const QString &ref) {
    int n = 0;
    for (const QChar c : ref) {
        if (!c.isLetter())
            break;
        n = n * 26 + (c.unicode() - 'A' + 1);
    }
    return n - 1;
}

inline QVector<QStringList> sheet(const QString &path) {
    QStringList strings;
    QXmlStreamReader ss(member(path, QStringLiteral("xl/sharedStrings.xml")));
    while (!ss.atEnd())
        if (ss.readNext() == QXmlStreamReader::StartElement && ss.name() == QLatin1String("t"))
            strings << ss.readElementText();
    QVector<QStringList> rows;
    QXmlStreamReader xs(member(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString type;
    int col = 0;
    while (!xs.atEnd()) {
        if (xs.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xs.name() == QLatin1String("row")) {
            rows.append(QStringList());
        } else if (xs.name() == QLatin1String("c")) {
            type = xs.attributes().value(QLatin1String("t")).toString();
            col = columnIndex(xs.attributes().value(QLatin1String("r")).toString());
        } else if ((xs.name() == QLatin1String("v") ||
                    (xs.name() == QLatin1String("t") && type == QLatin1String("inlineStr"))) &&
                   !rows.isEmpty()) {
            // Shared strings by number, inline strings (a workbook written row by row) in place.
            const QString v = xs.readElementText();
            QStringList &row = rows.last();
            while (row.size() <= col)
                row << QString();
            row[col] = type == QLatin1String("s") ? strings.value(v.toInt()) : v;
        }
    }
    return rows;
}

} // namespace xlsxread
