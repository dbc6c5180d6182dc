/*
 * Adds three bill report tiles to a TileRegistry. Each key is paired with an opener that builds
 * its report window on the stack and runs it through modal::exec.
 */
#include "app/tileregistry.h"
#include "common/modal.h"
#include "reports/uCX_RBB.h"
#include "reports/uCX_fwytc.h"
#include "reports/uxf_CXZD.h"

namespace {
template <typename Window> TileRegistry::Opener opens() {
    return [](AppContext &ctx, QWidget *parent) {
        Window w(ctx, parent);
        modal::exec(w);
    };
}
} // namespace

void registerBillReportTiles(TileRegistry &registry) {
    registry.add(QStringLiteral("imgCX_YYRBB"), opens<TfrmCX_RBB>());
    registry.add(QStringLiteral("imgCX_XFZDCX"), opens<Tfrmxf_CXZD>());
    registry.add(QStringLiteral("imgCX_FWYTCCX"), opens<TfrmCX_fwytc>());
}
