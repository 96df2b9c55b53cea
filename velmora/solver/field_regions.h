#pragma once
// Which region of the padded box owns a cell, and the value of a field component at
// any cell of the box.
//
// The padded box -L <= I < nx+L, -L <= J < ny+L, -L <= K < nz+L (L = pmlLayers) is
// tiled by SimSpace and six absorbing slabs. A cell belongs to the first region of
// this list whose condition it meets:
//   pmlXLow  I < 0      [I+L][J+L][K+L]
//   pmlXHigh I >= nx    [I-nx][J+L][K+L]
//   pmlZLow  K < 0      [I][J+L][K+L]
//   pmlZHigh K >= nz    [I][J+L][K-nz]
//   pmlYLow  J < 0      [I][J+L][K]
//   pmlYHigh J >= ny    [I][J-ny][K]
//   SimSpace otherwise  [I][J][K]
// So the x-slabs own every edge and corner they touch, the z-slabs the four edges
// parallel to x, and the y-slabs only the cells in front of the two y faces.
#include "velmora/config/configuration.h"
#include "velmora/solver/field_storage.h"

namespace velmora {

enum class Region { pmlXLow, pmlXHigh, pmlZLow, pmlZHigh, pmlYLow, pmlYHigh, simSpace };

// The owner of a cell and the cell's local index [a][b][c] there. `slab` is null for
// SimSpace.
struct CellOwner {
    Region region;
    PmlSlab* slab;
    int a, b, c;
};

// Always inlined: the fast step's wide kernels must not share an out-of-line copy.
[[gnu::always_inline]] inline CellOwner ownerOfCell(int I, int J, int K) {
    const int nx = config.nx, ny = config.ny, nz = config.nz, L = config.pmlLayers;
    if (I < 0) return {Region::pmlXLow, &fields.pmlXLow, I + L, J + L, K + L};
    if (I >= nx) return {Region::pmlXHigh, &fields.pmlXHigh, I - nx, J + L, K + L};
    if (K < 0) return {Region::pmlZLow, &fields.pmlZLow, I, J + L, K + L};
    if (K >= nz) return {Region::pmlZHigh, &fields.pmlZHigh, I, J + L, K - nz};
    if (J < 0) return {Region::pmlYLow, &fields.pmlYLow, I, J + L, K};
    if (J >= ny) return {Region::pmlYHigh, &fields.pmlYHigh, I, J - ny, K};
    return {Region::simSpace, nullptr, I, J, K};
}

enum class Component { Ex, Ey, Ez, Hx, Hy, Hz };

// The value of a component at cell (I, J, K): the SimSpace total, or in a slab the sum
// of the component's two split parts, formed in double precision. A position whose
// local index lies outside the grid of its owner reads 0: that is the conducting wall
// beyond the box (and, with no layers at all, the wall just below the low faces of
// SimSpace).
double componentAt(Component component, int I, int J, int K);

// The two split parts of a component in a slab (Ex: Exy, Exz; Hz: Hzx, Hzy; ...).
// Always inlined, as ownerOfCell: a constant component folds the choice away in the
// kernels' per-row look-ups.
struct SplitParts {
    Grid3* first;
    Grid3* second;
};
[[gnu::always_inline]] inline SplitParts splitParts(PmlSlab& slab, Component component) {
    switch (component) {
        case Component::Ex: return {&slab.Exy, &slab.Exz};
        case Component::Ey: return {&slab.Eyx, &slab.Eyz};
        case Component::Ez: return {&slab.Ezx, &slab.Ezy};
        case Component::Hx: return {&slab.Hxy, &slab.Hxz};
        case Component::Hy: return {&slab.Hyx, &slab.Hyz};
        case Component::Hz: break;
    }
    return {&slab.Hzx, &slab.Hzy};
}

// The SimSpace total grid of a component.
[[gnu::always_inline]] inline Grid3& simSpaceGrid(Component component) {
    switch (component) {
        case Component::Ex: return fields.Ex;
        case Component::Ey: return fields.Ey;
        case Component::Ez: return fields.Ez;
        case Component::Hx: return fields.Hx;
        case Component::Hy: return fields.Hy;
        case Component::Hz: break;
    }
    return fields.Hz;
}

}  // namespace velmora
