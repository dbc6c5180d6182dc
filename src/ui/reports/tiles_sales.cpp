// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tileregistry.h"
#include "common/modal.h"
#include "reports/uCX_JBXX.h"
#include "reports/uCX_XF.h"
#include "reports/uCX_YDXX.h"
#include "reports/ucx_khxfczxx.h"
#include "reports/ucx_spkccx.h"
#include "reports/ucx_xsskxx.h"

namespace {
// The lambda captures nothing and is made once per window type. Every call constructs a new Window
// from the given context and parent, and that window is destroyed when modal::exec returns.
template <typename Window> TileRegistry::Opener opens() {
    return [](AppContext &ctx, QWidget *parent) {
        Window w(ctx, parent);
        modal::exec(w);
    };
}
} // namespace

// Registers six tiles, each key string passed to registry.add as written. The openers differ only
// in the window type they build.
void registerSalesReportTiles(TileRegistry &registry) {
    registry.add(QStringLiteral("imgCX_YYYCX"), opens<Tfrmcx_xsskxx>());
    registry.add(QStringLiteral("imgCX_KCCX"), opens<Tfrmcx_spkccx>());
    registry.add(QStringLiteral("imgCX_XFCZCX"), opens<Tfrmcx_khxfczxx>());
    registry.add(QStringLiteral("imgCX_YDKHCX"), opens<TfrmCX_YDXX>());
    registry.add(QStringLiteral("imgCX_YGJJB"), opens<TfrmCX_JBXX>());
    registry.add(QStringLiteral("imgCX_CWBB"), opens<TfrmCX_XF>());
}
