/*
 * Registers the imgXT_FWYSZ tile; it runs a Tfrmxt_FWYGL dialog modally, which lives only for the
 * call.
 */
#include "app/tileregistry.h"
#include "catalogue/uxt_FWYGL.h"
#include "common/modal.h"

void registerAttendantTiles(TileRegistry &registry) {
    registry.add(QStringLiteral("imgXT_FWYSZ"), [](AppContext &ctx, QWidget *parent) {
        Tfrmxt_FWYGL w(ctx, parent);
        modal::exec(w);
    });
}
