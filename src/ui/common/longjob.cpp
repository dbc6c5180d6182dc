/*
 * One application-wide event filter, created by the first Scope and deleted with the last, drops
 * input to every window except the allowed widget of the innermost Scope. Scopes nest as a stack
 * in allowed: each constructor pushes and each destructor pops the last entry, so they must end in
 * reverse order. running() is true exactly while the filter exists.
 */
#include "common/longjob.h"

#include <QApplication>
#include <QEvent>
#include <QVector>

namespace longjob {
namespace {

bool isInput(QEvent::Type t) {
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

class InputGate : public QObject {
public:
    QVector<QPointer<QWidget>> allowed; // innermost job last

    bool eventFilter(QObject *watched, QEvent *event) override {
        // Events that are not input, and receivers that are not widgets, pass through.
        if (!isInput(event->type()) || !watched->isWidgetType())
            return false;
        const QWidget *target = static_cast<QWidget *>(watched)->window();
        // Only the innermost job's dialog takes input: an outer job's dialog waits as well.
        const QWidget *open = allowed.isEmpty() ? nullptr : allowed.last().data();
        // With no allowed widget, or one already destroyed (the QPointer is then null), all input
        // is dropped.
        if (open && (target == open || open->isAncestorOf(target)))
            return false;
        event->ignore();
        // Returning true consumes the event, so it is dropped rather than delivered later.
        return true;
    }
};

InputGate *&gate() {
    static InputGate *g = nullptr;
    return g;
}

} // namespace

Scope::Scope(QWidget *allowed) : m_allowed(allowed) {
    InputGate *&g = gate();
    if (!g) {
        g = new InputGate;
        // Without an application nothing is installed, but the stack is still kept so that
        // running() stays true.
        if (qApp)
            qApp->installEventFilter(g);
    }
    g->allowed.push_back(m_allowed);
}

Scope::~Scope() {
    InputGate *&g = gate();
    if (!g)
        return;
    g->allowed.removeLast();
    if (g->allowed.isEmpty()) {
        if (qApp)
            qApp->removeEventFilter(g);
        delete g;
        g = nullptr;
    }
}

bool running() {
    return gate() != nullptr;
}

} // namespace longjob
