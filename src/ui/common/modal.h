#pragma once

#include <functional>

class QDialog;

// Every nested modal window is run through here, so that tests can drive it instead of
// blocking: a test installs a hook that fills the dialog, clicks its buttons and returns a result.
namespace modal {
using Hook = std::function<int(QDialog &)>;
void setHook(Hook hook); // an empty hook restores the normal exec()
int exec(QDialog &dialog);
} // namespace modal
