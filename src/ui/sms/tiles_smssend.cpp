/*
 * Registers the four SMS send tiles. Bulk and single send open through their Show functions. The
 * sent-message query and TfrmdxYDDXSZ are built on the stack and run modally, so each window is
 * destroyed before its handler returns.
 */
#include "app/tileregistry.h"
#include "common/modal.h"
#include "sms/ucxDXYFSDX.h"
#include "sms/udxPLFSDX.h"
#include "sms/udxSINGLFSDX.h"
#include "sms/udxYDDXSZ.h"

void registerSmsSendTiles(TileRegistry &registry) {
    registry.add(QStringLiteral("imgXT_DXFS"), [](AppContext &ctx, QWidget *parent) { ShowBulkSms(ctx, parent); });
    registry.add(QStringLiteral("imgDX_SINGLFS"), [](AppContext &ctx, QWidget *parent) { ShowSingleSms(ctx, parent); });
    registry.add(QStringLiteral("imgCX_FSDXCX"), [](AppContext &ctx, QWidget *parent) {
        TfrmcxDXYFSDX w(ctx, parent);
        modal::exec(w);
    });
    registry.add(QStringLiteral("imgDX_YDDX"), [](AppContext &ctx, QWidget *parent) {
        TfrmdxYDDXSZ w(ctx, parent);
        modal::exec(w);
    });
}
