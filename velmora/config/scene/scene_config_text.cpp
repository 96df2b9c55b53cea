/*
 * Turns a SceneConfig into the text of a configuration file. The values are streamed in the row
 * order the configuration reader expects, so a row moved, added or dropped here must be matched
 * there. Each list is preceded by its element count, which tells the reader how many rows follow.
 * Text after a # is there for people only: names of materials and field modes never carry a value
 * back.
 */
#include "velmora/config/scene/scene_config.h"

#include <sstream>

#include "velmora/config/configuration.h"
#include "velmora/config/shortest_float_text.h"

namespace velmora {

namespace {

// Six cell indices in the order x1 y1 z1 x2 y2 z2, with no trailing blank; callers add the
// separator before the next field.
std::string box(const CellBox& b) {
    std::ostringstream out;
    out << b.x1 << ' ' << b.y1 << ' ' << b.z1 << ' ' << b.x2 << ' ' << b.y2 << ' ' << b.z2;
    return out.str();
}

// The range test keeps an invalid mode from indexing outside fieldModeNames. The result goes only
// into a comment, so "?" does not alter what is read back.
const char* modeName(int mode) { return mode >= 0 && mode <= 7 ? fieldModeNames[mode] : "?"; }

}  // namespace

// The scene mark has to stay the very first output, since it identifies files written from a
// scene. Reals go through shortestFloatText because the stream's default six digits could lose
// bits of a single-precision value.
std::string configurationText(const SceneConfig& s, const std::string& scenePath) {
    std::ostringstream out;
    out << sceneConfigurationMark << scenePath << "\n"
        << "# (it runs as the scene with --layer-grading=" << s.layerGrading << ")\n"
        << "# format number\n3\n"
        << "# maxMemory in bytes\n"
        << s.maxMemory << "\n"
        << "# absorbing layers: conductivity at the outer edge (S/m), maximum stretching, exponent\n"
        << shortestFloatText(s.maxConductivity) << "\n"
        << shortestFloatText(s.maxStretching) << "\n"
        << s.stretchingExponent << "\n"
        << "# simulated time (s)\n"
        << shortestFloatText(s.simulationLength) << "\n"
        << "# cells along x, y, z\n"
        << s.nx << ' ' << s.ny << ' ' << s.nz << "\n"
        << "# cell sizes (m)\n"
        << shortestFloatText(s.dx) << ' ' << shortestFloatText(s.dy) << ' ' << shortestFloatText(s.dz) << "\n"
        << "# time step (s; negative: that fraction of the Courant limit)\n"
        << shortestFloatText(s.dt) << "\n"
        << "# a receiver record every so many steps\n"
        << s.receiverDivider << "\n"
        << "# snapshot: divider, plane (1 x, 2 y, 3 z), position (cell), mode\n"
        << s.snapshotDivider << ' ' << s.snapshotPlane << ' ' << s.snapshotPosition << ' ' << s.snapshotMode << "\n"
        << "# absorbing layers on each side\n"
        << s.pmlLayers << "\n"
        << "# materials: epsilon sigma (index 2 and up)\n"
        << s.materials.size() << "\n";
    // The position in the list fixes the material's index: the first entry is 2, because 0 and 1
    // are taken by free space and the perfect conductor. Reordering the list would change what the
    // material boxes refer to.
    for (std::size_t k = 0; k < s.materials.size(); ++k)
        out << shortestFloatText(s.materials[k].epsilon) << ' ' << shortestFloatText(s.materials[k].sigma) << "   # "
            << k + 2 << ": " << s.materials[k].name << "\n";
    out << "# material boxes: x1 y1 z1 x2 y2 z2 material\n" << s.materialBoxes.size() << "\n";
    for (const SceneMaterialBox& b : s.materialBoxes)
        out << box(b.cells) << ' ' << b.material << "   # " << b.materialName << "\n";
    out << "# transmitter boxes: x1 y1 z1 x2 y2 z2 step\n" << s.transmitterBoxes.size() << "\n";
    for (const SceneCellBox& b : s.transmitterBoxes) out << box(b.cells) << ' ' << b.step << "\n";
    out << "# stimulus: type amplitude start frequency shape component\n"
        << s.stimulusType << ' ' << shortestFloatText(s.stimulusAmplitude) << ' ' << shortestFloatText(s.stimulusStart)
        << ' ' << shortestFloatText(s.stimulusFrequency) << ' ' << shortestFloatText(s.stimulusShape) << ' '
        << s.stimulusComponent << "\n"
        << "# receiver boxes: x1 y1 z1 x2 y2 z2 mode step\n"
        << s.receiverBoxes.size() << "\n";
    // Receiver rows carry the mode before the step, whereas transmitter rows have only the step
    // after the box.
    for (const SceneCellBox& b : s.receiverBoxes)
        out << box(b.cells) << ' ' << b.mode << ' ' << b.step << "   # " << modeName(b.mode) << "\n";
    return out.str();
}

}  // namespace velmora
