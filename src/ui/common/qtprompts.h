/*
 * Declares the Qt-backed implementation of the Prompts interface. Each override shows a standard
 * Qt dialog or uses a desktop service, parented to the window that is active at the call. The
 * progress override returns an object whose lifetime bounds its dialog.
 */
#pragma once

#include "app/prompts.h"

class QWidget;

// Prompts shown with Qt dialogs, parented to the active window.
class QtPrompts : public Prompts {
public:
    void message(const QString &title, Icon icon, const QString &text) override;
    bool question(const QString &title, Icon icon, const QString &text, Button defaultButton) override;
    QString openFile(const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFile(const QString &caption, const QString &dir, const QString &filter) override;
    QString folder(const QString &caption, const QString &dir) override;
    bool font(FontChoice &inOut) override;
    QString printer(const QStringList &available, const QString &current) override;
    bool openWithSystem(const QString &path) override;
    std::unique_ptr<ProgressReport> progress(const QString &text, qint64 total) override;
};
