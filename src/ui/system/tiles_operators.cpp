/*
 * Registers the tile imgXT_CZYGL, which opens the operator window Tfrmxt_CZYGL modally.
 */
#include "app/tileregistry.h"
#include "common/modal.h"
#include "system/uxt_CZYGL.h"

void registerOperatorTiles(TileRegistry &registry) {
    registry.add(QStringLiteral("imgXT_CZYGL"), [](AppContext &ctx, QWidget *parent) {
        Tfrmxt_CZYGL w(ctx, parent);
        modal::exec(w);
    });
}
