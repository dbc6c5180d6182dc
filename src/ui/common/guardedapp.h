#pragma once

#include <QApplication>

class Prompts;

// The last guard: an exception that no window action caught is stopped at the top of the event
// loop, logged and shown like every other failure, and the loop goes on.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int &argc, char **argv);

    // Where the message goes; without prompts it is a Qt message box.
    void setPrompts(Prompts *prompts) { m_prompts = prompts; }

    bool notify(QObject *receiver, QEvent *event) override;

private:
    Prompts *m_prompts = nullptr;
};
