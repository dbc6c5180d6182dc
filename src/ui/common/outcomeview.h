#pragma once

#include "app/prompts.h"
#include "app/refusal.h"

#include <QString>

#include <functional>

class AppContext;
class QWidget;

namespace outcome {

// Shows a core operation's outcome: its message with its icon under "提示" (nothing for an
// outcome the operator declined), and for a refusal the focus on the named control of the window,
// its text selected when it is a line edit or a spin box. A debug build stops on a control the window lacks.
// True when the operation succeeded.
bool show(AppContext &ctx, QWidget *window, const Outcome &o);

// Focuses the named control of the window (text selected in a line edit or a spin box).
void focus(QWidget *window, const QString &objectName);

} // namespace outcome

// The Confirm a core operation asks before it writes (app/refusal.h): the windows pass this one,
// which asks through the context's prompts, so that tests answer it from their queue.
Confirm confirmThroughPrompts(AppContext &ctx, Prompts::Button defaultButton = Prompts::Button::Yes,
                              const QString &title = QStringLiteral("提示"));
