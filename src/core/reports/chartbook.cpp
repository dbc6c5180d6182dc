// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/chartbook.h"

#include <QFile>

#include <xlsxwriter.h>

namespace chartbook {

bool writePicture(const QString &path, const QString &caption, const QString &imagePath, QString *error) {
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (QFile::exists(path) && !QFile::remove(path))
        return fail(QStringLiteral("无法替换文件 %1").arg(path));
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new(file.constData());
    if (!wb)
        return fail(QStringLiteral("无法创建文件 %1").arg(path));
    // The caption is the workbook's title as well, which spreadsheet programs show for it.
    QByteArray title = caption.toUtf8();
    lxw_doc_properties props{};
    props.title = title.data();
    workbook_set_properties(wb, &props);
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    worksheet_write_string(ws, 0, 0, title.constData(), nullptr);
    // Printed, the chart is as wide as it is on screen: landscape, on one A4 page.
    worksheet_set_landscape(ws);
    worksheet_set_paper(ws, 9); // A4
    worksheet_fit_to_pages(ws, 1, 1);
    const QByteArray image = QFile::encodeName(imagePath);
    const lxw_error placed = worksheet_insert_image(ws, 2, 0, image.constData());
    const lxw_error closed = workbook_close(wb);
    if (placed != LXW_NO_ERROR) {
        QFile::remove(path);
        return fail(QString::fromUtf8(lxw_strerror(placed)));
    }
    if (closed != LXW_NO_ERROR)
        return fail(QString::fromUtf8(lxw_strerror(closed)));
    return true;
}

} // namespace chartbook
