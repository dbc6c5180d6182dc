/*
 * Fills one registry by calling each subsystem's register function in turn. add() inserts into a
 * hash, so if two subsystems register the same tile name, the one called later replaces the
 * earlier opener.
 */
#include "app/tileregistry.h"

void registerAllTiles(TileRegistry &registry) {
    registerPremisesTiles(registry);
    registerCatalogueTiles(registry);
    registerReportTiles(registry);
    registerAttendantTiles(registry);
    registerPrintingTiles(registry);
    registerMemberTiles(registry);
    registerCardTiles(registry);
    registerCardLifeTiles(registry);
    registerCardIssueTiles(registry);
    registerSysParamTiles(registry);
    registerOplogViewTiles(registry);
    registerBackupTiles(registry);
    registerOperatorTiles(registry);
    registerSmsSendTiles(registry);
    registerSalesReportTiles(registry);
    registerBillReportTiles(registry);
    registerSmsAccountTiles(registry);
}
