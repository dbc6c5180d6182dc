/*
 * Registers the imgXT_XFSPSZ tile; it runs a TfrmXT_SPSZ window modally, which is destroyed on
 * close.
 */
#include "app/tileregistry.h"
#include "catalogue/uXT_SPSZ.h"
#include "common/modal.h"

void registerCatalogueTiles(TileRegistry &registry) {
    registry.add(QStringLiteral("imgXT_XFSPSZ"), [](AppContext &ctx, QWidget *parent) {
        TfrmXT_SPSZ window(ctx, parent);
        modal::exec(window);
    });
}
