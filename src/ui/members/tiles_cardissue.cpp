/*
 * Registers two tiles: imgHY_FK opens card issue through ShowCardIssue, and imgHY_KCZ runs a
 * TfrmKCZOP window modally.
 */
#include "app/tileregistry.h"
#include "common/modal.h"
#include "members/ukczop.h"
#include "members/uvip_FK.h"

void registerCardIssueTiles(TileRegistry &registry) {
    registry.add(QStringLiteral("imgHY_FK"), [](AppContext &ctx, QWidget *parent) { ShowCardIssue(ctx, parent); });
    registry.add(QStringLiteral("imgHY_KCZ"), [](AppContext &ctx, QWidget *parent) {
        TfrmKCZOP w(ctx, parent);
        modal::exec(w);
    });
}
