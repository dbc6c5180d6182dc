#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// Writes a one-sheet workbook: a row of column titles, then one row per data row. Numbers (int,
// double) are written as numbers, everything else as text. An existing file of that name is
// replaced. Returns false with a reason when the file cannot be written.
namespace xlsx {
bool writeSheet(const QString &path, const QStringList &titles, const QVector<QVector<QVariant>> &rows,
                QString *error = nullptr);

// "hycxkye_data.xls" -> "hycxkye_data.xlsx": exports keep the historic name with the format's extension.
QString workbookName(const QString &legacyName);
} // namespace xlsx
