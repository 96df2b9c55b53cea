// Coverage-guided fuzzing of the scene file reader (libFuzzer, with AddressSanitizer and
// UndefinedBehaviorSanitizer). Each input is read as a scene.toml by readSceneText; the
// reader returns its errors rather than ending the process. Beyond crashes, hangs, leaks
// and sanitizer reports, an accepted scene is checked for what the configuration reader
// would otherwise refuse: every box and point inside the grid, every material index in
// the table, steps and cadences above 0, modes 0..7. A broken promise aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "velmora/config/scene/scene_file_reader.h"

namespace {

using namespace velmora;

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "scene reader fuzzer: an accepted scene breaks: %s\n", what);
    std::abort();
}

bool inside(const CellBox& b, const SceneConfig& c) {
    return 0 <= b.x1 && b.x1 <= b.x2 && b.x2 < c.nx && 0 <= b.y1 && b.y1 <= b.y2 && b.y2 < c.ny && 0 <= b.z1 &&
           b.z1 <= b.z2 && b.z2 < c.nz;
}

void checkAccepted(const SceneConfig& c) {
    require(c.nx >= 1 && c.ny >= 1 && c.nz >= 1, "grid of at least one cell");
    require(c.dx > 0.0f && c.dy > 0.0f && c.dz > 0.0f, "cell sizes above 0");
    require(c.dt != 0.0f, "time step not 0");
    require(c.simulationLength >= 0.0f, "run length at least 0");
    require(c.pmlLayers >= 0 && c.maxConductivity >= 0.0f && c.maxStretching >= 0.0f, "layer values");
    require(c.stretchingExponent != 0, "stretching exponent not 0");
    require(c.receiverDivider >= 1 && c.snapshotDivider >= c.receiverDivider, "cadences");
    require(c.snapshotPlane >= 1 && c.snapshotPlane <= 3 && c.snapshotMode >= 0 && c.snapshotMode <= 7, "snapshot");
    const int extent = c.snapshotPlane == 1 ? c.nx : c.snapshotPlane == 2 ? c.ny : c.nz;
    require(c.snapshotPosition >= 0 && c.snapshotPosition < extent, "snapshot position in the grid");
    for (const SceneMaterial& m : c.materials) require(m.epsilon > 0.0f && m.sigma >= 0.0f, "material values");
    for (const SceneMaterialBox& b : c.materialBoxes) {
        require(inside(b.cells, c), "material box in the grid");
        require(b.material >= 0 && b.material <= static_cast<int>(c.materials.size()) + 1, "material index");
    }
    for (const SceneCellBox& b : c.transmitterBoxes) require(inside(b.cells, c) && b.step >= 1, "transmitter box");
    for (const SceneCellBox& b : c.receiverBoxes)
        require(inside(b.cells, c) && b.step >= 1 && b.mode >= 0 && b.mode <= 7, "receiver box");
    require(c.stimulusComponent >= 0 && c.stimulusComponent <= 8, "stimulus component");
    require(!configurationText(c, "scene.toml").empty(), "configuration text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const SceneReadResult result = readSceneText(text, "scene.toml");
    if (result.errors.empty()) checkAccepted(result.config);
    return 0;
}
