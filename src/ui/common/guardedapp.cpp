/*
 * Wraps each event delivery in a try block, so an escaping exception is logged and shown through
 * guard, and the event reports unhandled.
 */
#include "common/guardedapp.h"

#include "common/guard.h"

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        const QString what = QStringLiteral("操作");
        // Without prompts, rethrowing inside guard::run sends the exception down its message-box
        // path.
        if (m_prompts)
            guard::report(*m_prompts, what, error);
        else
            guard::run(what, [error] { std::rethrow_exception(error); });
    }
    return false;
}
