// The region rule of the padded box and the component value at a global cell, used by
// the probe and by every update that reads a neighbour owned by another region.
#include "velmora/solver/field_regions.h"

#include "velmora/config/configuration.h"

namespace velmora {

namespace {

bool inside(const Grid3& grid, int a, int b, int c) {
    return a >= 0 && a < grid.d1 && b >= 0 && b < grid.d2 && c >= 0 && c < grid.d3;
}

}  // namespace

double componentAt(Component component, int I, int J, int K) {
    const CellOwner owner = ownerOfCell(I, J, K);
    if (owner.slab == nullptr) {
        const Grid3& total = simSpaceGrid(component);
        if (!inside(total, owner.a, owner.b, owner.c)) return 0.0;
        return static_cast<double>(total[owner.a][owner.b][owner.c]);
    }
    const SplitParts parts = splitParts(*owner.slab, component);
    if (!inside(*parts.first, owner.a, owner.b, owner.c)) return 0.0;
    return static_cast<double>((*parts.first)[owner.a][owner.b][owner.c]) +
           static_cast<double>((*parts.second)[owner.a][owner.b][owner.c]);
}

}  // namespace velmora
