/*
 * Turns a core operation's outcome into what the operator sees: its message goes out through the
 * context's prompts, and a refusal puts the focus on the named control. Also builds the Confirm
 * callback, which asks its question through those same prompts.
 */
#include "common/outcomeview.h"

#include "app/appcontext.h"
#include "app/refusal.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QWidget>

namespace outcome {

void focus(QWidget *window, const QString &objectName) {
    if (objectName.isEmpty() || !window)
        return;
    QWidget *w = window->findChild<QWidget *>(objectName);
    // The named control may sit in the top-level window rather than under the widget passed, so
    // the search widens there when the two differ.
    if (!w && window->window() != window)
        w = window->window()->findChild<QWidget *>(objectName);
    if (!w) {
#ifndef NDEBUG
        qFatal("outcome names a control the window lacks: %s", qPrintable(objectName));
#endif
        return;
    }
    w->setFocus();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->selectAll();
    else if (auto *s = qobject_cast<QAbstractSpinBox *>(w))
        s->selectAll();
}

bool show(AppContext &ctx, QWidget *window, const Outcome &o) {
    if (!o.message.isEmpty())
        ctx.prompts->message(QStringLiteral("提示"), o.icon, o.message);
    if (!o.ok)
        focus(window, o.focus);
    return o.ok;
}

} // namespace outcome

Confirm confirmThroughPrompts(AppContext &ctx, Prompts::Button defaultButton, const QString &title) {
    Prompts *prompts = ctx.prompts;
    return [prompts, defaultButton, title](const QString &question) {
        return prompts->question(title, Prompts::Icon::Information, question, defaultButton);
    };
}
