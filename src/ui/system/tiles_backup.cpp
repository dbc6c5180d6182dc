#include "app/tileregistry.h"
#include "app/uK_YHDL.h"
#include "app/uTarvelxyMain.h"
#include "system/uxt_InitData.h"
#include "system/uxt_dataBackup.h"

#include <QMetaObject>

namespace {
// After a restore or an initialisation the operator may no longer exist: the login is asked again
// as after a shift handover, and without a confirmed login the program ends without the exit
// question. The main window rebuilds its page afterwards, from the event loop, because the page
// that opened the window is still on the stack here.
void loginAgain(AppContext &ctx, QWidget *parent) {
    auto *main = parent ? qobject_cast<TfrmTarvelxyMain *>(parent->window()) : nullptr;
    const bool in = ShowLogin(ctx, parent);
    if (!main)
        return;
    if (in)
        QMetaObject::invokeMethod(
            main, [main] { main->relogged(); }, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(
            main, [main] { main->endWithoutQuestion(); }, Qt::QueuedConnection);
}
} // namespace

void registerBackupTiles(TileRegistry &registry) {
    registry.add(QStringLiteral("imgXT_SJBFHF"), [](AppContext &ctx, QWidget *parent) {
        if (ShowDataBackup(ctx, parent))
            loginAgain(ctx, parent);
    });
    registry.add(QStringLiteral("imgXT_XTCSH"), [](AppContext &ctx, QWidget *parent) {
        if (ShowInitData(ctx, parent))
            loginAgain(ctx, parent);
    });
}
