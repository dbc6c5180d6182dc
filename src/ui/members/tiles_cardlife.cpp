/*
 * Registers four card tiles, imgHY_HK, imgHY_KSJ, imgHY_GSQXGS and imgHY_TK. Each builds its
 * window on the stack with the caller's context and parent and runs it through modal::exec, so the
 * window is destroyed when the lambda returns.
 */
#include "app/tileregistry.h"
#include "common/modal.h"
#include "members/uHYKGSJGOP.h"
#include "members/uTH_TKOP.h"
#include "members/uvip_hk.h"
#include "members/uvip_ksj.h"

void registerCardLifeTiles(TileRegistry &registry) {
    registry.add(QStringLiteral("imgHY_HK"), [](AppContext &ctx, QWidget *parent) {
        Tfrmvip_hk w(ctx, parent);
        modal::exec(w);
    });
    registry.add(QStringLiteral("imgHY_KSJ"), [](AppContext &ctx, QWidget *parent) {
        Tfrmvip_ksj w(ctx, parent);
        modal::exec(w);
    });
    registry.add(QStringLiteral("imgHY_GSQXGS"), [](AppContext &ctx, QWidget *parent) {
        TfrmHYKGSJGOP w(ctx, parent);
        modal::exec(w);
    });
    registry.add(QStringLiteral("imgHY_TK"), [](AppContext &ctx, QWidget *parent) {
        TfrmTH_TKOP w(ctx, parent);
        modal::exec(w);
    });
}
