/*
 * Registers the tile imgXT_XTCSSZ, which opens the system parameter window Tfrmxt_paramsz modally.
 */
#include "app/tileregistry.h"
#include "common/modal.h"
#include "system/uxt_paramsz.h"

void registerSysParamTiles(TileRegistry &registry) {
    registry.add(QStringLiteral("imgXT_XTCSSZ"), [](AppContext &ctx, QWidget *parent) {
        Tfrmxt_paramsz w(ctx, parent);
        modal::exec(w);
    });
}
