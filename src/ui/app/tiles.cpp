#include "app/tileregistry.h"

void registerAllTiles(TileRegistry &registry) {
    registerReportTiles(registry);
    registerAttendantTiles(registry);
}
