/*
 * Routes every modal run through the stored hook when one is set, otherwise through QDialog::exec.
 */
#include "common/modal.h"

#include <QDialog>

namespace modal {
namespace {
Hook &hook() {
    static Hook h;
    return h;
}
} // namespace

void setHook(Hook h) {
    hook() = std::move(h);
}

int exec(QDialog &dialog) {
    return hook() ? hook()(dialog) : dialog.exec();
}
} // namespace modal
