/*
 * Registers two tiles. The SMS account tile calls ShowSmsAccount and ignores what it returns. The
 * balance tile builds TfrmdxKHYECX on the stack and runs it modally.
 */
#include "app/tileregistry.h"
#include "common/modal.h"
#include "sms/udxKHYECX.h"
#include "sms/udxUserReg.h"

void registerSmsAccountTiles(TileRegistry &registry) {
    registry.add(QStringLiteral("imgXT_DXYHZC"), [](AppContext &ctx, QWidget *parent) { ShowSmsAccount(ctx, parent); });
    registry.add(QStringLiteral("imgCX_DXYECX"), [](AppContext &ctx, QWidget *parent) {
        TfrmdxKHYECX w(ctx, parent);
        modal::exec(w);
    });
}
