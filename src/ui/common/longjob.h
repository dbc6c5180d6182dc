#pragma once

#include <QPointer>
#include <QWidget>

// A long job on the window thread pumps events so that its progress paints and its 取消 can be
// clicked. While it does, nothing else may act: a click, key, wheel or close meant for any window
// other than the job's own dialog is dropped (not queued, so a double-click never opens a window
// twice or acts after the job), and the windows' timers skip their turn (they ask running()).
namespace longjob {

class Scope {
public:
    // allowed: the one window that takes input while the job runs (its progress dialog), or none.
    explicit Scope(QWidget *allowed = nullptr);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    QPointer<QWidget> m_allowed;
};

// True while a Scope lives.
bool running();

} // namespace longjob
