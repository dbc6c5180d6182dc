// A member's photo (CustomerInfo.ZP) as it is stored: the photo box of the member dialog and of
// card issue holds only what these give.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// Photos are stored as bitmaps, scaled down to fit a box of 480×640 (aspect kept, never scaled
// up): a phone photo as a bitmap would otherwise be tens of megabytes in the file and in every
// backup of it.
namespace memberphoto {

inline constexpr QSize kBox{480, 640};

// The size a picture of this size is stored at: itself when it fits the box, else the largest
// size of its shape that does (at least one pixel each way).
QSize fitted(const QSize &size);

// The picture of a file as a stored photo; empty when the file is not an image that can be read.
QByteArray fromFile(const QString &path);

// The bytes as they are stored: a picture larger than the box is scaled down and written as a
// bitmap; anything else (a picture that fits, bytes that are no picture, empty) is kept as is.
QByteArray forStorage(const QByteArray &bytes);

} // namespace memberphoto
