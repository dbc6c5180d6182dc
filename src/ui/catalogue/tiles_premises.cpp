/*
 * Registers two tiles, imgXT_FJSZ and imgXT_FJCZSZ. Each runs its own dialog, Tfrmxt_FJSZ or
 * Tfrmxt_CZSZ, modally on the stack, so the dialog is gone once closed.
 */
#include "app/tileregistry.h"
#include "catalogue/uxt_CZSZ.h"
#include "catalogue/uxt_FJSZ.h"
#include "common/modal.h"

void registerPremisesTiles(TileRegistry &registry) {
    registry.add(QStringLiteral("imgXT_FJSZ"), [](AppContext &ctx, QWidget *parent) {
        Tfrmxt_FJSZ dlg(ctx, parent);
        modal::exec(dlg);
    });
    registry.add(QStringLiteral("imgXT_FJCZSZ"), [](AppContext &ctx, QWidget *parent) {
        Tfrmxt_CZSZ dlg(ctx, parent);
        modal::exec(dlg);
    });
}
