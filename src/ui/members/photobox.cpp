// A member's photo box, shared by the member dialog and card issue.
#include "members/photobox.h"

#include "app/appcontext.h"
#include "app/prompts.h"
#include "common/guard.h"
#include "members/memberphoto.h"

#include <QAction>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QPixmap>

namespace {
// Builds a file dialog filter from every format the loaded Qt image readers support: formats bmp
// and png give "图片文件 (*.bmp *.png)".
QString imageFilter() {
    QStringList patterns;
    for (const QByteArray &f : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(f);
    return QStringLiteral("图片文件 (%1)").arg(patterns.join(QLatin1Char(' ')));
}
} // namespace

// The box is fixed at 120×150. ActionsContextMenu makes the right-button menu list the actions
// added below. Choosing runs under guard::run, clearing does not.
PhotoBox::PhotoBox(AppContext &ctx, const QString &hint, QWidget *parent) : QLabel(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("imgZP"));
    setToolTip(hint);
    setAccessibleName(QStringLiteral("照片"));
    setAccessibleDescription(hint);
    setFixedSize(120, 150);
    setFrameShape(QFrame::StyledPanel);
    setAlignment(Qt::AlignCenter);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *chooseAction = new QAction(QStringLiteral("选取图片"), this);
    chooseAction->setObjectName(QStringLiteral("mnuChoosePhoto"));
    auto *clearAction = new QAction(QStringLiteral("清除图片"), this);
    clearAction->setObjectName(QStringLiteral("mnuClearPhoto"));
    addAction(chooseAction);
    addAction(clearAction);
    connect(chooseAction, &QAction::triggered, this,
            [this] { guard::run(m_ctx, QStringLiteral("选取图片"), [this] { choose(); }); });
    connect(clearAction, &QAction::triggered, this, [this] { clear(); });
}

void PhotoBox::setBytes(const QByteArray &bytes) {
    // A photo stored before photos were scaled is scaled here, so saving the record shrinks it.
    m_photo = memberphoto::forStorage(bytes);
    showPhoto();
}

void PhotoBox::showPhoto() {
    const QImage img = QImage::fromData(m_photo);
    if (img.isNull()) {
        // QLabel::clear is named because PhotoBox::clear would empty m_photo. Bytes that cannot be
        // decoded stay in m_photo but show nothing.
        QLabel::clear();
        return;
    }
    // The picture is scaled to the contents rect, inside the frame, keeping its shape.
    setPixmap(QPixmap::fromImage(img).scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool PhotoBox::loadFile(const QString &path) {
    const QByteArray bytes = memberphoto::fromFile(path);
    if (bytes.isEmpty()) {
        m_ctx.prompts->info(QStringLiteral("打开文件错误!"));
        return false;
    }
    // fromFile already fits the box, so forStorage in setBytes leaves these bytes unchanged.
    setBytes(bytes);
    return true;
}

void PhotoBox::choose() {
    const QString path = m_ctx.prompts->openFile(QStringLiteral("选取图片"), m_ctx.appDir, imageFilter());
    // An empty path means the dialog was cancelled; the photo stays as it was.
    if (!path.isEmpty())
        loadFile(path);
}

void PhotoBox::clear() {
    setBytes({});
}

void PhotoBox::mouseDoubleClickEvent(QMouseEvent *) {
    // The event itself is not used; any double click opens the chooser.
    guard::run(m_ctx, QStringLiteral("选取图片"), [this] { choose(); });
}
