#include "reports/xlsxexport.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <xlsxwriter.h>

namespace xlsx {
namespace {
bool isNumber(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return std::isfinite(v.toDouble());
    default:
        return false;
    }
}

void fail(QString *error, const QString &text) {
    if (error)
        *error = text;
}
} // namespace

bool writeSheet(const QString &path, const QStringList &titles, const QVector<QVector<QVariant>> &rows,
                QString *error) {
    // libxlsxwriter builds the file from scratch; remove the old one first so a read-only leftover
    // shows up as an error here rather than as a half-written file.
    if (QFile::exists(path) && !QFile::remove(path)) {
        fail(error, QStringLiteral("无法替换文件 %1").arg(path));
        return false;
    }
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new(file.constData());
    if (!wb) {
        fail(error, QStringLiteral("无法创建文件 %1").arg(path));
        return false;
    }
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    for (int c = 0; c < titles.size(); ++c)
        worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), titles[c].toUtf8().constData(), bold);
    for (int r = 0; r < rows.size(); ++r) {
        const auto row = static_cast<lxw_row_t>(r + 1);
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant &v = rows[r][c];
            const auto col = static_cast<lxw_col_t>(c);
            if (isNumber(v))
                worksheet_write_number(ws, row, col, v.toDouble(), nullptr);
            else if (!v.isNull() && !v.toString().isEmpty())
                worksheet_write_string(ws, row, col, v.toString().toUtf8().constData(), nullptr);
        }
    }
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        fail(error, QString::fromUtf8(lxw_strerror(rc)));
        return false;
    }
    return true;
}

QString workbookName(const QString &legacyName) {
    const QFileInfo fi(legacyName);
    return fi.completeBaseName() + QStringLiteral(".xlsx");
}
} // namespace xlsx
