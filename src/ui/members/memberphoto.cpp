#include "members/memberphoto.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace memberphoto {
namespace {

// Reads the picture already scaled to fit: a large JPEG is decoded at the smaller size, which
// is much faster and never holds the whole photo in memory. With the turn the file asks for
// applied, the reader gives the size, and takes the scaled size, as the picture is shown.
QImage readFitted(QImageReader &reader) {
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && fitted(size) != size)
        reader.setScaledSize(fitted(size));
    QImage img = reader.read();
    // A reader that gave no size up front: scale what it read.
    if (!img.isNull() && fitted(img.size()) != img.size())
        img = img.scaled(fitted(img.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return img;
}

QByteArray bitmap(const QImage &img) {
    QByteArray bytes;
    if (img.isNull())
        return bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (!img.convertToFormat(QImage::Format_RGB32).save(&buf, "BMP"))
        bytes.clear();
    return bytes;
}

} // namespace

QSize fitted(const QSize &size) {
    if (size.width() <= kBox.width() && size.height() <= kBox.height())
        return size;
    return size.scaled(kBox, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QByteArray fromFile(const QString &path) {
    QImageReader reader(path);
    return bitmap(readFitted(reader));
}

QByteArray forStorage(const QByteArray &bytes) {
    if (bytes.isEmpty())
        return bytes;
    QByteArray copy = bytes; // QBuffer wants a non-const array; the copy shares the data
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || fitted(size) == size)
        return bytes;
    const QByteArray scaled = bitmap(readFitted(reader));
    // A picture that cannot be decoded after all is kept rather than lost.
    return scaled.isEmpty() ? bytes : scaled;
}

} // namespace memberphoto
