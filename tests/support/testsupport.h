#pragma once

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/prompts.h"
#include "common/modal.h"

#include <QQueue>
#include <QTemporaryDir>
#include <QVector>
#include <QWidget>

#include <memory>

// The control of w with this objectName; a missing control ends the test run with its name.
template <typename T> T *child(QWidget &w, const QString &name) {
    T *c = w.findChild<T *>(name);
    if (!c)
        qFatal("no control %s", qPrintable(name));
    return c;
}
template <typename T> T *child(QWidget &w, const char *name) {
    return child<T>(w, QString::fromLatin1(name));
}

// Installs a modal hook for the life of the guard; the normal exec() is back when it goes, also
// when a check fails half-way.
class ModalHookGuard {
public:
    ModalHookGuard() = default;
    explicit ModalHookGuard(modal::Hook hook) { modal::setHook(std::move(hook)); }
    ~ModalHookGuard() { modal::setHook({}); }
    ModalHookGuard(const ModalHookGuard &) = delete;
    ModalHookGuard &operator=(const ModalHookGuard &) = delete;
    void set(modal::Hook hook) { modal::setHook(std::move(hook)); }
};

// Records every prompt and answers questions from a queue (Yes when the queue is empty).
class RecordingPrompts : public Prompts {
public:
    struct Shown {
        QString kind; // "message" or "question"
        QString title;
        Icon icon;
        QString text;
        Button defaultButton = Button::Yes; // of a question
    };
    QVector<Shown> shown;
    QQueue<bool> answers;
    QQueue<QString> files; // answers for file, folder and printer choices
    QStringList opened;

    void message(const QString &title, Icon icon, const QString &text) override;
    bool question(const QString &title, Icon icon, const QString &text, Button defaultButton) override;
    QString openFile(const QString &, const QString &, const QString &) override { return nextFile(); }
    QString saveFile(const QString &, const QString &, const QString &) override { return nextFile(); }
    QString folder(const QString &, const QString &) override { return nextFile(); }
    bool font(FontChoice &) override { return false; }
    QString printer(const QStringList &, const QString &) override { return nextFile(); }
    bool openWithSystem(const QString &path) override {
        opened << path;
        return true;
    }
    // Records each progress shown (its text) and every step; cancels once a step reaches
    // cancelProgressAt (never while it is negative).
    QStringList progressTexts;
    QVector<qint64> progressSteps;
    qint64 cancelProgressAt = -1;
    std::unique_ptr<ProgressReport> progress(const QString &text, qint64 total) override;

    QString lastText() const { return shown.isEmpty() ? QString() : shown.back().text; }
    QStringList texts() const;
    void clear() { shown.clear(); }

private:
    QString nextFile() { return files.isEmpty() ? QString() : files.dequeue(); }
};

// An SMS gateway that counts its calls and answers as told.
class FakeSmsGateway : public SmsGateway {
public:
    int opens = 0, logins = 0, keepAlives = 0, logouts = 0, closes = 0;
    int openHandle = 7;  // what SkOpen returns (0: the gateway cannot be reached)
    int loginResult = 0; // 0: accepted
    int keepAliveResult = 0;
    QString lastPassword;
    int SkOpen(const QString &, int) override { return ++opens, openHandle; }
    int SkSetTimeout(int, int) override { return 0; }
    int SkLogin(int, const QString &, const QString &pwd) override {
        ++logins;
        lastPassword = pwd;
        return loginResult;
    }
    int SkQueryAccu(int, int *) override { return 0; }
    int SkMultiSend(int, int, const QString &, const QString &, const QString &, const QString &, QByteArray &,
                    QByteArray &) override {
        return 0;
    }
    int SkKeepAlive(int) override { return ++keepAlives, keepAliveResult; }
    int SkLogout(int) override { return ++logouts, 0; }
    int SkClose(int) override { return ++closes, 0; }
};

// A fresh application folder with its own encrypted database, a fixed clock and recorded prompts.
// Run with TARVEL_TEST_ENGINE=postgresql (the pg_ tests of ctest), the database is a schema of its
// own on the server TARVEL_TEST_PG names instead, dropped when the case ends.
class TestApp {
public:
    explicit TestApp(const QDateTime &now = QDateTime(QDate(2026, 12, 1), QTime(10, 0, 0)));
    ~TestApp();

    // Whether this run's databases are on the PostgreSQL test server.
    static bool onServer();
    // The libpq connection string of the test server (TARVEL_TEST_PG).
    static QString serverConnection();

    // Another connection to the same database, as a second workstation has.
    std::unique_ptr<Database> connectAgain();
    // Makes every operation ("insert", "update" or "delete") on the table fail with message, at
    // timing "before" or "after" the row is written, in the engine's own trigger language.
    void refuseWrites(const QString &table, const QString &operation, const QString &message,
                      const QString &timing = QStringLiteral("before"));

    QTemporaryDir dir;
    FixedClock clock;
    RecordingPrompts prompts;
    std::unique_ptr<AppContext> ctx;

    Database &db() { return ctx->database(); }
    // Logs in without the dialog; the operator must exist.
    void loginAs(const QString &userId);
    // Adds an operator with a password and permission codes.
    void addOperator(const QString &id, const QString &password, const QList<int> &codes, int type = 0);
    void setTx(const QString &name, const QString &value);

private:
    QString m_schema; // on the server: this case's schema
};
