/*
 * Registers tile "imgXT_DYJSZ", which opens TfrmKPrintSetNew modally and ignores its result.
 */
#include "app/tileregistry.h"
#include "common/modal.h"
#include "printing/uKPrintSetNew.h"

void registerPrintingTiles(TileRegistry &registry) {
    registry.add(QStringLiteral("imgXT_DYJSZ"), [](AppContext &ctx, QWidget *parent) {
        TfrmKPrintSetNew dlg(ctx, parent);
        modal::exec(dlg);
    });
}
