/*
 * Resets the configuration layer's globals by assigning default-constructed values.
 */
#include "velmora/config/configuration_state.h"

#include "velmora/config/configuration.h"

namespace velmora {

void resetConfigurationState() {
    config = Configuration{};
    // Freed while scene still holds the grid and its extents.
    freeGrid3(scene.materialGrid, scene.materialGrid.d1, scene.materialGrid.d2);
    scene = Scene{};
    fieldStorageTally = MemoryTally{};
}

}  // namespace velmora
