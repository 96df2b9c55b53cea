// The byte tally of a whole run's storage: materialGrid and the 174 grids of the
// field and absorbing-layer catalogue, by the extents of each slab.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "velmora/driver/storage/grid_storage.h"

namespace velmora {
namespace {

struct Extent {
    int d1, d2, d3;
};

struct SlabExtents {
    Extent h, e;
};

// H and E extents of the six slabs for an n x n x n SimSpace with L layers.
std::vector<SlabExtents> slabExtents(int n, int L) {
    const int padded = n + 2 * L;
    return {
        {{L, padded, padded}, {L, padded + 1, padded + 1}},      // x low
        {{L, padded, padded}, {L + 1, padded + 1, padded + 1}},  // x high
        {{n, padded, L}, {n, padded + 1, L}},                    // z low
        {{n, padded, L}, {n, padded + 1, L + 1}},                // z high
        {{n, L, n}, {n, L, n}},                                  // y low
        {{n, L, n}, {n, L + 1, n}},                              // y high
    };
}

// Allocates every grid as a run does (6 SimSpace components; per slab 12 grids of the
// E extent, 15 real and 1 index grid of the H extent), returns the grid count.
int allocateCatalogue(int n, int L, MemoryTally& tally) {
    std::vector<Grid3> grids;
    std::vector<IndexGrid3> indexGrids;
    std::vector<Extent> extents;
    const auto add = [&](const Extent& x, float fill) {
        grids.push_back(allocateGrid3(x.d1, x.d2, x.d3, fill, tally));
        extents.push_back(x);
    };
    for (int c = 0; c < 6; ++c) add({n, n, n}, 0.0f);
    for (const SlabExtents& slab : slabExtents(n, L)) {
        for (int g = 0; g < 12; ++g) add(slab.e, 0.0f);
        for (int g = 0; g < 12; ++g) add(slab.h, 0.0f);  // split parts and conductivities
        for (int g = 0; g < 3; ++g) add(slab.h, 1.0f);   // stretching
        indexGrids.push_back(allocateIndexGrid3(slab.h.d1, slab.h.d2, slab.h.d3, tally));
    }
    for (std::size_t g = 0; g < grids.size(); ++g) freeGrid3(grids[g], extents[g].d1, extents[g].d2);
    for (IndexGrid3& grid : indexGrids) freeGrid3(grid, 0, 0);
    return static_cast<int>(grids.size() + indexGrids.size());
}

std::int64_t catalogueBytesByRule(int n, int L) {
    const auto bytes = [](const Extent& x) { return grid3Bytes(x.d1, x.d2, x.d3); };
    std::int64_t total = 6 * grid3Bytes(n, n, n);
    for (const SlabExtents& slab : slabExtents(n, L))
        total += 12 * bytes(slab.e) + 15 * bytes(slab.h) + indexGrid3Bytes(slab.h.d1, slab.h.d2, slab.h.d3);
    return total;
}

TEST(FieldCatalogueTally, MaterialGridAndCatalogueOfATenCellCube) {
    const struct {
        int layers;
        std::int64_t tally;
    } cases[] = {{2, 300648}, {0, 73864}};  // zero layers: many empty grids, still counted
    for (const auto& c : cases) {
        MemoryTally tally;
        IndexGrid3 materialGrid = allocateIndexGrid3(10, 10, 10, tally);
        EXPECT_EQ(allocateCatalogue(10, c.layers, tally), 174);
        EXPECT_EQ(tally.bytes, c.tally) << c.layers << " layers";
        EXPECT_EQ(indexGrid3Bytes(10, 10, 10) + catalogueBytesByRule(10, c.layers), c.tally);
        freeGrid3(materialGrid, 10, 10);
    }
}

}  // namespace
}  // namespace velmora
