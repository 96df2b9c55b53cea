#pragma once
// The scene, built while the configuration file is read: the material table, the
// material grid painted by the material boxes, and the transmitter and receiver cells
// expanded from their boxes.
#include <cstdint>

#include "velmora/config/config_line_reader.h"

namespace velmora {

// The two corners of a box of SimSpace cells; both belong to the box.
struct BoxCorners {
    int x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
};

struct MaterialBox {
    BoxCorners corners;
    int material = 0;
};

struct TransmitterBox {
    BoxCorners corners;
    int step = 0;
};

struct ReceiverBox {
    BoxCorners corners;
    int mode = 0;
    int step = 0;
};

// Both corners inside SimSpace and ordered (x1 <= x2, y1 <= y2, z1 <= z2).
bool boxInsideSimSpace(const BoxCorners& box);

// Cells a box of this step adds: (floor((x2-x1)/step)+1) times the same along y and z
// (a double: the product of three 32-bit extents can leave the 64-bit range).
double boxCellCount(const BoxCorners& box, int step);

// Calls visit(x, y, z) for the cells x1, x1+step, ... <= x2 (outermost), then y, then z.
template <typename Visit>
void forEachBoxCell(const BoxCorners& box, int step, Visit&& visit) {
    for (std::int64_t x = box.x1; x <= box.x2; x += step)
        for (std::int64_t y = box.y1; y <= box.y2; y += step)
            for (std::int64_t z = box.z1; z <= box.z2; z += step)
                visit(static_cast<int>(x), static_cast<int>(y), static_cast<int>(z));
}

// The material lines: fills materialTable (0 free space, 1 perfect conductor, then one
// record per line) and config.maxEpsilon.
void readMaterials(ConfigReader& reader);

// Whether every coordinate of the padded box, -L to n+L along each axis (the outer
// face included), fits a 32-bit cell index; extents and pmlLayers not negative.
bool paddedBoxFitsCellIndices(int nx, int ny, int nz, int pmlLayers);

// Allocates materialGrid (all free space) unless an extent or pmlLayers is negative,
// the padded box does not fit 32-bit cell indices, or the storage estimate exceeds
// maxMemory; returns whether the grid exists to be painted.
bool createMaterialGrid();

// The material box count and lines; each valid box is painted at once when the grid
// exists.
void readMaterialBoxes(ConfigReader& reader, bool paintGrid);

// The transmitter box count and lines, then the check of every box; the valid boxes
// are expanded into transmitterCells when `expandCells` (the material grid exists),
// and their cells counted in transmitterCount either way.
void readTransmitterBoxes(ConfigReader& reader, bool expandCells);

// The receiver box count and lines, checked, expanded and counted the same way.
void readReceiverBoxes(ConfigReader& reader, bool expandCells);

}  // namespace velmora
