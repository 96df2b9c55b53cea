#pragma once
// The whole state of the field solver: the total fields of SimSpace and the six
// absorbing slabs of PMLSpace, which together tile the padded box of
// (nx+2L) x (ny+2L) x (nz+2L) cells, L = pmlLayers.
#include <cstdint>
#include <string>
#include <vector>

#include "velmora/driver/storage/grid_storage.h"

namespace velmora {

// The 28 grids of one absorbing slab. A component's value in a slab is the sum of its
// two split parts (Ex = Exy + Exz, ...).
struct PmlSlab {
    Grid3 Exy, Exz, Eyx, Eyz, Ezx, Ezy;        // E extent
    Grid3 Hxy, Hxz, Hyx, Hyz, Hzx, Hzy;        // H extent
    Grid3 sigmaX, sigmaY, sigmaZ;              // H extent, electric layer conductivity
    Grid3 sigmaStarX, sigmaStarY, sigmaStarZ;  // H extent, magnetic layer conductivity
    Grid3 stretchX, stretchY, stretchZ;        // H extent, coordinate stretching (1 = none)
    // H extent, the stretching that acts on the magnetic parts. In the cell grading these
    // are the grids stretchX, stretchY, stretchZ themselves (the same storage, not in the
    // catalogue); the staggered grading gives them storage of their own, since there the
    // magnetic parts are stretched at their own depths (layer_grading.h).
    Grid3 stretchStarX, stretchStarY, stretchStarZ;
    IndexGrid3 material;                                   // H extent, material index
    Grid3 ExyInt, ExzInt, EyxInt, EyzInt, EzxInt, EzyInt;  // E extent, time integrals
};

struct FieldStorage {
    Grid3 Ex, Ey, Ez, Hx, Hy, Hz;  // nx x ny x nz
    PmlSlab pmlXLow, pmlXHigh, pmlZLow, pmlZHigh, pmlYLow, pmlYHigh;
    // Set when allocateFieldStorage starts: only then does the catalogue of the current
    // configuration describe grids to release (a rejected configuration may hold extents
    // that the catalogue cannot even form).
    bool catalogueAllocated = false;
};

inline FieldStorage fields;

// One grid of the catalogue: its name ("Ex", "pmlXLow.sigmaStarY", ...), the grid
// (exactly one of `grid` and `indexGrid` is set), its extents for the current
// configuration, its initial value and the global x-plane of its local plane 0.
struct CatalogueEntry {
    std::string name;
    Grid3* grid;
    IndexGrid3* indexGrid;
    int d1, d2, d3;
    float fill;
    int xOrigin;
};

// The 174 grids in allocation order: the six SimSpace components, the split fields,
// the conductivities, the stretch factors, the materials, the time integrals.
std::vector<CatalogueEntry> fieldCatalogue();

// Allocates the 174 grids in catalogue order into fieldStorageTally, each with the planes
// this process stores (all of them for a process alone); the tally counts whole grids. With the staggered
// layer grading it then allocates the 18 magnetic stretch grids (stretchStarX, Y, Z of
// every slab, orientations x, z, y, low before high, fill 1.0) into the tally as well;
// with the cell grading they share the storage of the stretch grids. The fast step's
// plan is emptied until the set-up builds it for the new storage.
void allocateFieldStorage();

// The bytes that the planes stored by the process owning the global x-planes
// [first, end) take (materialGrid, the 174 grids and the magnetic stretch grids of the
// staggered grading), by the tally's rule.
std::int64_t storedBytesFor(int first, int end);

// Releases, in allocation order, every grid except the six SimSpace components (the
// magnetic stretch grids last, where they have storage of their own), and empties the
// fast step's plan.
void releaseSlabGrids();

// Releases every grid of the catalogue, the SimSpace components too, for scenes built
// and torn down within one process (tests, benchmarks).
void releaseFieldStorage();

}  // namespace velmora
