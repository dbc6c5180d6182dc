#include "app/tileregistry.h"

void registerAllTiles(TileRegistry &registry) {
    (void)registry;
}
