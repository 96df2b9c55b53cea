#pragma once
// Shape of the six absorbing slabs: where each lies in the padded box and which
// extents its grids have. Internal to the solver.
#include <array>

#include "velmora/solver/field_storage.h"

namespace velmora {

enum class Axis { x, y, z };

struct Extent3 {
    int x, y, z;
    int along(Axis axis) const { return axis == Axis::x ? x : axis == Axis::y ? y : z; }
};

struct SlabGeometry {
    PmlSlab* slab;
    // Global coordinates of local index [0][0][0]: I = a + origin.x, and so on.
    Extent3 origin;
    // One entry per cell of the slab (magnetic parts, coefficients, material).
    Extent3 hExtent;
    // The electric parts and their integrals: the H extent plus the outer-face planes
    // that the magnetic update of the outermost cells reads.
    Extent3 eExtent;
    // First local index that the electric update visits along x, y, z: 1 where local
    // index 0 lies on a low outer face of the box (those entries are the wall), else 0.
    Extent3 eStart;
};

// The six slabs in the fixed order pmlXLow, pmlXHigh, pmlZLow, pmlZHigh, pmlYLow,
// pmlYHigh, for the current configuration.
std::array<SlabGeometry, 6> slabGeometries();

// The cell size along an axis (dx, dy or dz), widened to double.
double cellSize(Axis axis);

}  // namespace velmora
