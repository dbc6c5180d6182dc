#pragma once

#include "app/prompts.h"

#include <QString>

#include <functional>

class AppContext;
class QWidget;
struct Outcome;

namespace outcome {

// Shows a core operation's outcome: its message with its icon under "提示" (nothing for an
// outcome the operator declined), and for a refusal the focus on the named control of the window,
// its text selected when it is a line edit. A debug build stops on a control the window lacks.
// True when the operation succeeded.
bool show(AppContext &ctx, QWidget *window, const Outcome &o);

// Focuses the named control of the window (text selected in a line edit).
void focus(QWidget *window, const QString &objectName);

} // namespace outcome

// The question a core operation asks before it writes; the windows pass one that asks through
// the context's prompts, so that tests answer it from their queue.
using Confirm = std::function<bool(const QString &question)>;

Confirm confirmThroughPrompts(AppContext &ctx, Prompts::Button defaultButton = Prompts::Button::Yes,
                              const QString &title = QStringLiteral("提示"));
