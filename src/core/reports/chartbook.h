// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A new one-sheet workbook that shows a picture: the caption in the first cell and the image file
// (PNG, JPEG or BMP) placed below it. An existing file of that name is replaced. Returns false
// with a reason when the workbook cannot be written or the picture not read.
namespace chartbook {
bool writePicture(const QString &path, const QString &caption, const QString &imagePath, QString *error = nullptr);
} // namespace chartbook
