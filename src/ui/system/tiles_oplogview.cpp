/*
 * Registers the tile imgCX_ZCRZ, which opens the operation log window TfrmCZLogGL modally.
 */
#include "app/tileregistry.h"
#include "common/modal.h"
#include "system/uCZLogGL.h"

void registerOplogViewTiles(TileRegistry &registry) {
    registry.add(QStringLiteral("imgCX_ZCRZ"), [](AppContext &ctx, QWidget *parent) {
        TfrmCZLogGL w(ctx, parent);
        modal::exec(w);
    });
}
