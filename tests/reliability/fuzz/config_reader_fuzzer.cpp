// Coverage-guided fuzzing of the configuration reader (libFuzzer, with AddressSanitizer
// and UndefinedBehaviorSanitizer).
//
// Each input is written to a configuration file and read by readConfiguration, exactly
// as the program reads sim.cfg. The reader ends the process on every refusal; here the
// process end throws ProcessEnded instead, so one refusal does not stop the fuzzer. The
// process-wide configuration is reset after every input. The console goes to /dev/null.
//
// Beyond crashes, hangs, leaks and sanitizer reports, an accepted file is checked for
// what the rest of the program relies on (every cell inside SimSpace, every painted
// index in the material table, cadences above 0, ...); a broken promise aborts.
//
// The cap on maxMemory: fuzz_input.h.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/reliability/fuzz/fuzz_input.h"
#include "velmora/config/config_line_reader.h"
#include "velmora/config/configuration.h"
#include "velmora/config/configuration_reader.h"
#include "velmora/config/configuration_state.h"
#include "velmora/config/scene_setup.h"
#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_end.h"
#include "velmora/driver/storage/storage_estimate.h"

namespace {

using namespace velmora;
using namespace velmora::fuzzing;

bool insideSimSpace(int x, int y, int z) {
    return 0 <= x && x < config.nx && 0 <= y && y < config.ny && 0 <= z && z < config.nz;
}

// What the driver, the solver and the output writers take for granted once the reader
// has returned.
void checkAcceptedConfiguration() {
    require(config.nx >= 0 && config.ny >= 0 && config.nz >= 0 && config.pmlLayers >= 0, "extents not negative");
    require(paddedBoxFitsCellIndices(config.nx, config.ny, config.nz, config.pmlLayers),
            "padded box fits 32-bit indices");
    require(config.receiverDivider > 0 && config.snapshotDivider >= config.receiverDivider, "cadences usable");
    require(config.snapshotPlane >= 1 && config.snapshotPlane <= 3, "snapshot plane valid");
    const int extent = config.snapshotPlane == 1 ? config.nx : config.snapshotPlane == 2 ? config.ny : config.nz;
    require(config.snapshotPosition >= 0 && config.snapshotPosition < extent, "snapshot position inside");
    require(config.snapshotMode >= 0 && config.snapshotMode <= 7, "snapshot mode valid");
    require(config.stimulusComponent >= 0 && config.stimulusComponent <= 8, "stimulus component valid");
    require(std::isfinite(config.dt) && config.dt > 0.0f, "final time step finite and positive");
    require(config.stepCount >= 1, "at least one step");
    require(scene.materialTable.size() == static_cast<std::size_t>(config.materialCount) + 2, "material table size");
    for (std::size_t index = 2; index < scene.materialTable.size(); ++index)
        require(scene.materialTable[index].epsilon > 0.0f, "permittivity positive");

    const StorageEstimate estimate = estimateStorage(config.nx, config.ny, config.nz, config.pmlLayers);
    require(estimate.representable, "storage estimate representable");
    const bool gridCreated = estimate.totalBytes <= config.maxMemory;
    const IndexGrid3& grid = scene.materialGrid;
    if (gridCreated) {
        require(grid.d1 == config.nx && (config.nx == 0 || (grid.d2 == config.ny && grid.d3 == config.nz)),
                "material grid extents");
        for (std::size_t n = 0; n < grid.size(); ++n)
            require(grid.values[n] < scene.materialTable.size(), "painted index has a table entry");
        require(scene.transmitterCount == static_cast<double>(scene.transmitterCells.size()) &&
                    scene.receiverCount == static_cast<double>(scene.receiverCells.size()),
                "counts are the list lengths");
    } else {
        require(grid.values == nullptr && fieldStorageTally.bytes == 0, "no grid beyond the memory limit");
        require(scene.transmitterCells.empty() && scene.receiverCells.empty(), "no cells beyond the memory limit");
    }
    for (const TransmitterCell& cell : scene.transmitterCells)
        require(insideSimSpace(cell.x, cell.y, cell.z), "transmitter cell inside SimSpace");
    for (const ReceiverCell& cell : scene.receiverCells)
        require(insideSimSpace(cell.x, cell.y, cell.z) && cell.mode >= 0 && cell.mode <= 7,
                "receiver cell inside SimSpace with a valid mode");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    prepareFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeFuzzInput(std::string(reinterpret_cast<const char*>(data), size));
    bool accepted = false;
    try {
        readConfiguration(fuzzRunDirectory(), fuzzConfigPath());
        accepted = true;
    } catch (const ProcessEnded& ended) {
        // Every refusal of the reader ends with exit code 1.
        if (ended.exitCode != 1) broken("refusals end with exit code 1");
    }
    if (accepted) checkAcceptedConfiguration();
    resetConfigurationState();
    return 0;
}
