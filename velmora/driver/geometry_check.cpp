/*
 * Checks the loaded scene for placements that make a run misleading, and writes its geometry files
 * without stepping. Three checks read the global scene and config and append lines to one shared
 * vector, each through WarningKind objects that cap how many lines a kind may list. The closing
 * count of a kind is appended by its destructor, so it appears when the check function returns.
 * The scene and configuration must therefore be filled before geometryWarnings is called.
 */
#include "velmora/driver/geometry_check.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "velmora/config/configuration.h"
#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_end.h"
#include "velmora/output/geometry_vtk.h"
#include "velmora/output/receiver_trace.h"
#include "velmora/output/simspace_cells.h"
#include "velmora/output/text_file_writer.h"

namespace velmora {

namespace {

constexpr std::size_t warningsPerKind = 10;  // further ones of a kind are counted, not listed

// Collects warnings of one kind, listing the first few.
class WarningKind {
public:
    WarningKind(std::vector<std::string>& out, const char* what) : out_(out), what_(what) {}
    // With 12 warnings of a kind, ten are listed and this adds "... and 2 more". Kinds declared in
    // the same function close in reverse order of declaration.
    ~WarningKind() {
        if (count_ > warningsPerKind)
            out_.push_back(formatText("WARNING: ... and %zu more %s", count_ - warningsPerKind, what_));
    }
    void add(const std::string& line) {
        // Counts before comparing, so the tenth line is still listed and later ones only raise the
        // count.
        if (++count_ <= warningsPerKind) out_.push_back(line);
    }

private:
    // Written to in the destructor, so the vector must outlive this object.
    std::vector<std::string>& out_;
    // Only the pointer is kept; the callers pass string literals, which last for the whole
    // program.
    const char* what_;
    std::size_t count_ = 0;
};

// The coordinates index the grid directly, so callers must pass cells inside SimSpace.
unsigned materialAt(int x, int y, int z) { return scene.materialGrid[x][y][z]; }

void checkReceivers(std::vector<std::string>& out) {
    // One flag per cell makes the test for each receiver a single lookup rather than a scan of all
    // transmitter cells; a cell listed twice just sets its flag again.
    std::vector<bool> driven(simSpaceCellCount(), false);
    for (const TransmitterCell& t : scene.transmitterCells) driven[simSpaceCellIndex(t.x, t.y, t.z)] = true;
    WarningKind inConductor(out, "receivers inside perfect conductors");
    WarningKind onTransmitter(out, "receivers on transmitter cells");
    for (std::size_t r = 0; r < scene.receiverCells.size(); ++r) {
        const ReceiverCell& c = scene.receiverCells[r];
        if (materialAt(c.x, c.y, c.z) == perfectConductorMaterial)
            inConductor.add(
                formatText("WARNING: receiver %zu at cell (%d, %d, %d) lies inside a perfect conductor: "
                           "its %s records zeros",
                           r, c.x, c.y, c.z, fieldModeLabel(c.mode)));
        // Independent of the conductor test, so one receiver can earn both warnings.
        if (driven[simSpaceCellIndex(c.x, c.y, c.z)])
            onTransmitter.add(
                formatText("WARNING: receiver %zu at cell (%d, %d, %d) lies on a transmitter cell: "
                           "it records the stimulus itself",
                           r, c.x, c.y, c.z));
    }
}

void checkTransmitters(std::vector<std::string>& out) {
    WarningKind inConductor(out, "transmitter cells inside perfect conductors");
    for (std::size_t t = 0; t < scene.transmitterCells.size(); ++t) {
        const TransmitterCell& c = scene.transmitterCells[t];
        if (materialAt(c.x, c.y, c.z) == perfectConductorMaterial)
            inConductor.add(
                formatText("WARNING: transmitter cell %zu at (%d, %d, %d) lies inside a perfect conductor: "
                           "its stimulus is lost",
                           t, c.x, c.y, c.z));
    }
}

// Materials other than free space on each of the six faces of SimSpace; the absorbing
// layers take over the material of the nearest SimSpace cell, so these reach into them.
void checkFaces(std::vector<std::string>& out) {
    const int n[3] = {config.nx, config.ny, config.nz};
    const char* const faceNames[3][2] = {{"x-low", "x-high"}, {"y-low", "y-high"}, {"z-low", "z-high"}};
    // One object serves all six faces, so the limit of ten lines is shared between them.
    WarningKind onFace(out, "materials on faces");
    for (int axis = 0; axis < 3; ++axis) {
        // The two axes spanning the face, taken cyclically: axis 1 (y) gives u = 2 (z) and v = 0
        // (x).
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (int side = 0; side < 2; ++side) {
            // The map is ordered, so a face reports its materials by ascending number.
            std::map<unsigned, long long> cells;  // material -> cells on this face
            // In a box one cell thick along this axis, both sides are layer 0 and the same cells
            // are reported for each.
            const int layer = side == 0 ? 0 : n[axis] - 1;
            for (int a = 0; a < n[u]; ++a) {
                for (int b = 0; b < n[v]; ++b) {
                    // Filled by axis number, so c is in x, y, z order whichever axis is fixed.
                    int c[3];
                    c[axis] = layer;
                    c[u] = a;
                    c[v] = b;
                    const unsigned material = materialAt(c[0], c[1], c[2]);
                    if (material != 0) ++cells[material];
                }
            }
            for (const auto& [material, count] : cells)
                onFace.add(
                    formatText("WARNING: material %u fills %lld cells of the %s face of the simulation space: "
                               "the absorbing layers continue it outward",
                               material, count, faceNames[axis][side]));
        }
    }
}

}  // namespace

std::vector<std::string> geometryWarnings() {
    std::vector<std::string> out;
    // An empty box has no faces: a size of 0 would make the high layer -1 in checkFaces.
    if (config.nx <= 0 || config.ny <= 0 || config.nz <= 0) return out;
    checkReceivers(out);
    checkTransmitters(out);
    checkFaces(out);
    return out;
}

int runGeometryCheck(const std::string& runDirectory) {
    const std::vector<std::string> warnings = geometryWarnings();
    for (const std::string& line : warnings) std::fprintf(errorStream(), "%s\n", line.c_str());
    // Pushes the warnings out before the file writing starts, which may end the process.
    std::fflush(errorStream());
    // An empty result means success; otherwise it names what could not be written.
    const std::string failed = writeGeometryFiles(runDirectory);
    if (!failed.empty()) {
        std::fprintf(errorStream(), "WARNING!!\n\nCould not write to %s!\n\n", failed.c_str());
        endProcess(-1);
    }
    std::fprintf(outputStream(),
                 "Geometry check: %zu warning%s; wrote %s/geometry-materials.vti and %s/geometry-cells.vti. "
                 "No time steps were run.\n",
                 warnings.size(), warnings.size() == 1 ? "" : "s", runDirectory.c_str(), runDirectory.c_str());
    return 0;
}

}  // namespace velmora
