/*
 * Registers the imgHY_XGHYXX tile, which runs a TfrmVip_KyZL window modally on the stack.
 */
#include "app/tileregistry.h"
#include "common/modal.h"
#include "members/uVip_KyZL.h"

void registerMemberTiles(TileRegistry &registry) {
    registry.add(QStringLiteral("imgHY_XGHYXX"), [](AppContext &ctx, QWidget *parent) {
        TfrmVip_KyZL w(ctx, parent);
        modal::exec(w);
    });
}
