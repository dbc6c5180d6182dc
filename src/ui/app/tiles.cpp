#include "app/tileregistry.h"

void registerAllTiles(TileRegistry &registry) {
    registerCatalogueTiles(registry);
}
