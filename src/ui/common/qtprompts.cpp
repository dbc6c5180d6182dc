/*
 * Implements the prompts interface with standard Qt dialogs, each parented to whichever window is
 * active when it opens. A question is true only when Yes is clicked. Progress goes through an
 * object that owns a QProgressDialog and a longjob scope for that dialog, and destroying the
 * object closes the dialog.
 */
#include "common/qtprompts.h"

#include "common/longjob.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QUrl>

namespace {
// Null when no window of the application is active; the dialogs then open without a parent.
QWidget *parentWindow() {
    return QApplication::activeWindow();
}

QMessageBox::Icon toQt(Prompts::Icon icon) {
    switch (icon) {
    case Prompts::Icon::Warning:
        return QMessageBox::Warning;
    case Prompts::Icon::Error:
        return QMessageBox::Critical;
    case Prompts::Icon::Question:
        return QMessageBox::Question;
    default:
        return QMessageBox::Information;
    }
}

// A progress dialog with "取消"; it shows only once the task has run for half a second, and
// closes with this object, when the task ends. While it lives the task owns the program: events
// are pumped for the dialog alone (longjob).
class DialogProgress : public ProgressReport {
public:
    // QProgressDialog takes an int range, so the total is capped: a total of 3'000'000'000 gives a
    // maximum of 1'000'000'000. m_dialog is declared before m_job, so it exists when the scope is
    // built and outlives it.
    DialogProgress(const QString &text, qint64 total)
        : m_dialog(text, QStringLiteral("取消"), 0, static_cast<int>(std::min<qint64>(total, 1'000'000'000)),
                   parentWindow()),
          m_job(&m_dialog) {
        m_dialog.setObjectName(QStringLiteral("dlgProgress"));
        m_dialog.setWindowTitle(QStringLiteral("提示"));
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setMinimumDuration(500);
        // With auto close and auto reset off, the dialog stays up at its maximum and goes only
        // when this object is destroyed.
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setValue(0);
    }
    bool step(qint64 done) override {
        // done is capped at the same maximum as the range, so a count past the cap keeps the bar
        // full. Returns false once cancel has been clicked.
        m_dialog.setValue(static_cast<int>(std::min<qint64>(done, m_dialog.maximum())));
        QCoreApplication::processEvents(); // lets "取消" be clicked
        return !m_dialog.wasCanceled();
    }

private:
    QProgressDialog m_dialog;
    longjob::Scope m_job;
};
} // namespace

std::unique_ptr<ProgressReport> QtPrompts::progress(const QString &text, qint64 total) {
    return std::make_unique<DialogProgress>(text, total);
}

void QtPrompts::message(const QString &title, Icon icon, const QString &text) {
    QMessageBox box(toQt(icon), title, text, QMessageBox::Ok, parentWindow());
    box.setAccessibleName(title);
    box.exec();
}

bool QtPrompts::question(const QString &title, Icon icon, const QString &text, Button defaultButton) {
    QMessageBox box(toQt(icon), title, text, QMessageBox::Yes | QMessageBox::No, parentWindow());
    box.setDefaultButton(defaultButton == Button::Yes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString QtPrompts::openFile(const QString &caption, const QString &dir, const QString &filter) {
    return QFileDialog::getOpenFileName(parentWindow(), caption, dir, filter);
}

QString QtPrompts::saveFile(const QString &caption, const QString &dir, const QString &filter) {
    return QFileDialog::getSaveFileName(parentWindow(), caption, dir, filter);
}

QString QtPrompts::folder(const QString &caption, const QString &dir) {
    return QFileDialog::getExistingDirectory(parentWindow(), caption, dir);
}

bool QtPrompts::font(FontChoice &inOut) {
    QFont initial(inOut.family, inOut.pointSize);
    initial.setBold(inOut.bold);
    initial.setItalic(inOut.italic);
    initial.setUnderline(inOut.underline);
    initial.setStrikeOut(inOut.strikeOut);
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial, parentWindow());
    // A cancelled dialog leaves inOut untouched.
    if (!ok)
        return false;
    inOut.family = f.family();
    inOut.pointSize = f.pointSize();
    inOut.bold = f.bold();
    inOut.italic = f.italic();
    inOut.underline = f.underline();
    inOut.strikeOut = f.strikeOut();
    return true;
}

QString QtPrompts::printer(const QStringList &available, const QString &current) {
    bool ok = false;
    // indexOf gives -1 when current is not offered, and the clamp to 0 then preselects the first
    // printer. A cancelled choice returns an empty string.
    const int idx = std::max<qsizetype>(0, available.indexOf(current));
    const QString p = QInputDialog::getItem(parentWindow(), QStringLiteral("选择打印机"), QStringLiteral("打印机:"),
                                            available, static_cast<int>(idx), false, &ok);
    return ok ? p : QString();
}

bool QtPrompts::openWithSystem(const QString &path) {
    // False when the desktop has no handler that opens the file.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
