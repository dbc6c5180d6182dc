// A member's photo box, shared by the member dialog and card issue.
#pragma once

#include <QByteArray>
#include <QLabel>

class AppContext;

// "imgZP": shows the photo; its right-button menu holds 选取图片 and 清除图片, and a double click
// also chooses. A chosen picture is held as a bitmap, whatever the file was, scaled down to fit
// 480×640 (memberphoto).
class PhotoBox : public QLabel {
    Q_OBJECT
public:
    PhotoBox(AppContext &ctx, const QString &hint, QWidget *parent = nullptr);

    // The photo as it will be stored: empty when there is none.
    QByteArray bytes() const { return m_photo; }
    // Shows stored bytes; a picture larger than 480×640 is scaled down to be stored again.
    void setBytes(const QByteArray &bytes);
    // Puts the picture of a file in the box; false (and "打开文件错误!") when the file is not an
    // image that can be read.
    bool loadFile(const QString &path);
    void choose(); // asks for a file through the prompts
    void clear();

protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    void showPhoto();
    AppContext &m_ctx;
    QByteArray m_photo;
};
