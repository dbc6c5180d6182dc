#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// A long task's progress, shown while this object lives. step() tells how far the task is and
// says false once the person asked to stop it.
class ProgressReport {
public:
    virtual ~ProgressReport() = default;
    virtual bool step(qint64 done) = 0;
};

// Everything that asks a person something goes through here: message boxes, questions, file,
// folder, font and printer choices, and opening a file with the system's program. The real one
// shows Qt dialogs; tests record what was shown and answer from a queue.
class Prompts {
public:
    enum class Icon { Information, Warning, Error, Question };
    enum class Button { Yes, No };

    struct FontChoice {
        QString family;
        int pointSize = 9;
        bool bold = false, italic = false, underline = false, strikeOut = false;
        quint32 color = 0;
    };

    virtual ~Prompts() = default;

    virtual void message(const QString &title, Icon icon, const QString &text) = 0;
    // Yes/No; defaultButton is the preselected answer.
    virtual bool question(const QString &title, Icon icon, const QString &text, Button defaultButton) = 0;
    // Empty text when cancelled.
    virtual QString openFile(const QString &caption, const QString &dir, const QString &filter) = 0;
    virtual QString saveFile(const QString &caption, const QString &dir, const QString &filter) = 0;
    virtual QString folder(const QString &caption, const QString &dir) = 0;
    virtual bool font(FontChoice &inOut) = 0;
    virtual QString printer(const QStringList &available, const QString &current) = 0;
    virtual bool openWithSystem(const QString &path) = 0;
    // Progress of a task of total steps under text, with a way to cancel it. By default nothing
    // is shown and nothing stops the task.
    virtual std::unique_ptr<ProgressReport> progress(const QString &text, qint64 total);

    // The house style: title "提示" and the information icon.
    void info(const QString &text) { message(QStringLiteral("提示"), Icon::Information, text); }
    void error(const QString &text) { message(QStringLiteral("提示"), Icon::Error, text); }
    bool ask(const QString &text, Button def = Button::Yes) {
        return question(QStringLiteral("提示"), Icon::Information, text, def);
    }
};
