/*
 * Adds five report tiles to a TileRegistry. Each key is paired with an opener that builds its
 * report window and runs it through modal::exec.
 */
#include "app/tileregistry.h"
#include "common/modal.h"
#include "reports/uCX_FKXX.h"
#include "reports/uCX_JFWP.h"
#include "reports/ucx_hyzlxx.h"
#include "reports/ucx_kczxx.h"
#include "reports/ucx_kyecx.h"

namespace {
template <typename Window> TileRegistry::Opener opens() {
    // The window is a local, so each call builds a fresh one and destroys it once modal::exec
    // returns.
    return [](AppContext &ctx, QWidget *parent) {
        Window w(ctx, parent);
        modal::exec(w);
    };
}
} // namespace

void registerReportTiles(TileRegistry &registry) {
    registry.add(QStringLiteral("imgCX_KYECX"), opens<Tfrmcx_kyecx>());
    registry.add(QStringLiteral("imgCX_HYXXCX"), opens<Tfrmcx_hyzlxx>());
    registry.add(QStringLiteral("imgCX_CZCX"), opens<Tfrmcx_kczxx>());
    registry.add(QStringLiteral("imgCX_FKCX"), opens<TfrmCX_FKXX>());
    registry.add(QStringLiteral("imgCX_THLPCX"), opens<TfrmCX_JFWP>());
}
