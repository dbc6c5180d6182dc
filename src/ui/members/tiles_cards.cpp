/*
 * Registers five tiles. imgHY_XGKMM and imgXT_XGHYMM both open ShowPasswordDialog and differ only
 * in the key passed, VIPMM or YHMM. The other three each run a window modally on the stack:
 * imgXT_MMCSH runs Tfrmxt_mmcsh, imgXT_KLXSZ runs Tfrmxf_KLXGL, and imgXT_JFGZSZ runs Tfrmxf_jfgl.
 */
#include "app/tileregistry.h"
#include "common/modal.h"
#include "members/uxf_KLXGL.h"
#include "members/uxf_jfgl.h"
#include "members/uxt_XGMM.h"
#include "members/uxt_mmcsh.h"

void registerCardTiles(TileRegistry &registry) {
    registry.add(QStringLiteral("imgHY_XGKMM"),
                 [](AppContext &ctx, QWidget *parent) { ShowPasswordDialog(ctx, QStringLiteral("VIPMM"), parent); });
    registry.add(QStringLiteral("imgXT_XGHYMM"),
                 [](AppContext &ctx, QWidget *parent) { ShowPasswordDialog(ctx, QStringLiteral("YHMM"), parent); });
    registry.add(QStringLiteral("imgXT_MMCSH"), [](AppContext &ctx, QWidget *parent) {
        Tfrmxt_mmcsh w(ctx, parent);
        modal::exec(w);
    });
    registry.add(QStringLiteral("imgXT_KLXSZ"), [](AppContext &ctx, QWidget *parent) {
        Tfrmxf_KLXGL w(ctx, parent);
        modal::exec(w);
    });
    registry.add(QStringLiteral("imgXT_JFGZSZ"), [](AppContext &ctx, QWidget *parent) {
        Tfrmxf_jfgl w(ctx, parent);
        modal::exec(w);
    });
}
