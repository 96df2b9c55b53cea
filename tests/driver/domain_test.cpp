// The division of the padded box among processes, the planes each stores, the grids
// that store only some planes, and the placement of gathered values.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "velmora/driver/storage/domain.h"
#include "velmora/driver/storage/grid_storage.h"
#include "velmora/driver/storage/process_group.h"

namespace velmora {
namespace {

TEST(DomainCuts, ContiguousRangesOfAboutEqualWorkWithAtLeastOnePlaneEach) {
    // 10 x 6 x 5 cells, 3 layers: planes -3..12.
    const int nx = 10, ny = 6, nz = 5, L = 3;
    for (int parts = 1; parts <= nx + 2 * L; ++parts) {
        const std::vector<int> cuts = cutsByWork(-L, nx + L, parts, nx, ny, nz, L);
        ASSERT_EQ(cuts.size(), static_cast<std::size_t>(parts) + 1);
        EXPECT_EQ(cuts.front(), -L);
        EXPECT_EQ(cuts.back(), nx + L);
        for (int p = 0; p < parts; ++p) EXPECT_LT(cuts[p], cuts[p + 1]) << parts << " parts";
    }
    // Two parts of a symmetric box cut in the middle.
    EXPECT_EQ(cutsByWork(-L, nx + L, 2, nx, ny, nz, L)[1], 5);
    // In a 40^3 box with 8 layers an x-slab plane (3136 cells of whole layer rows) costs
    // less than a plane crossing SimSpace (1600 SimSpace cells and 1536 cells of short
    // layer rows), so a four-way cut gives the outer parts more planes than the inner ones.
    const std::vector<int> four = cutsByWork(-8, 48, 4, 40, 40, 40, 8);
    EXPECT_GT(four[1] - four[0], four[2] - four[1]);
    EXPECT_GT(four[4] - four[3], four[3] - four[2]);
}

TEST(DomainPlanes, OwnedPlanesAndOneGhostOnEachSideInEveryGridsOwnIndices) {
    // A process owning global planes 2..5 of a run with nx = 10, L = 3.
    const int first = 2, end = 6;
    struct Case {
        int origin, d1;   // the grid's global origin and plane count
        int begin, stop;  // expected stored local planes
    };
    const Case cases[] = {
        {0, 10, 1, 7},  // SimSpace and the y- and z-slabs: planes 1..6
        {-3, 3, 0, 0},  // pmlXLow: none
        {10, 4, 0, 0},  // pmlXHigh, electric extent: none
    };
    for (const Case& c : cases) {
        const PlaneRange stored = storedPlanesFor(first, end, c.origin, c.d1);
        EXPECT_EQ(stored.count(), c.stop - c.begin) << c.origin;
        if (stored.count() > 0) {
            EXPECT_EQ(stored.begin, c.begin) << c.origin;
        }
    }
    // At the x-slabs: owning -3..-1 stores pmlXLow whole and SimSpace plane 0 as ghost;
    // the last process stores the outer-face plane of the high slab's electric extent.
    EXPECT_EQ(storedPlanesFor(-3, 0, -3, 3).count(), 3);
    EXPECT_EQ(storedPlanesFor(-3, 0, 0, 10).count(), 1);
    const PlaneRange high = storedPlanesFor(11, 13, 10, 4);
    EXPECT_EQ(high.begin, 0);
    EXPECT_EQ(high.end, 4);
}

TEST(DomainPlanes, MaterialGridKeepsTheFacePlaneThatAnOwnedXSlabExtends) {
    const int nx = 10;
    const PlaneRange low = storedMaterialPlanesFor(-3, -1, nx);  // only pmlXLow planes
    EXPECT_EQ(low.begin, 0);
    EXPECT_EQ(low.end, 1);
    const PlaneRange high = storedMaterialPlanesFor(11, 13, nx);  // only pmlXHigh planes
    EXPECT_EQ(high.begin, nx - 1);
    EXPECT_EQ(high.end, nx);
    const PlaneRange inner = storedMaterialPlanesFor(4, 6, nx);
    EXPECT_EQ(inner.begin, 3);
    EXPECT_EQ(inner.end, 7);
}

TEST(DomainPlanes, AProcessAloneOwnsEveryPlaneOfEveryGrid) {
    resetDomain();
    divideDomain(10, 6, 5, 3);
    EXPECT_TRUE(ownsPlane(-3));
    EXPECT_TRUE(ownsPlane(12));
    EXPECT_EQ(ownerOfPlane(7), 0);
    const PlaneRange all = storedPlanes(0, 10);
    EXPECT_EQ(all.begin, 0);
    EXPECT_EQ(all.end, 10);
    EXPECT_EQ(storedMaterialPlanes().count(), 10);
    resetDomain();
}

TEST(PartialGrid, StoresOnlyItsPlanesAndTalliesTheWholeGrid) {
    MemoryTally tally;
    Grid3 grid = allocateGrid3Planes(6, 3, 4, 2, 4, 1.5f, tally);
    EXPECT_EQ(tally.bytes, grid3Bytes(6, 3, 4));
    EXPECT_EQ(grid.d1, 6);
    EXPECT_EQ(grid.storedSize(), std::size_t{2} * 3 * 4);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(grid[i] != nullptr, i == 2 || i == 3) << i;
    // Stored planes follow one another in `values`, indexed by their plane in the grid.
    EXPECT_EQ(&grid[2][0][0], grid.values);
    EXPECT_EQ(&grid[3][2][3], grid.values + grid.offset(3, 2, 3));
    EXPECT_EQ(grid.offset(3, 0, 0), std::size_t{12});
    EXPECT_EQ(grid[3][2][3], 1.5f);
    freeGrid3(grid, 6, 3);
    EXPECT_EQ(grid.values, nullptr);
}

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

TEST(GatheredValues, PlacedInItemOrderWithEveryBitKept) {
    // Items owned by processes 1, 0, 2, 0, 1; the gathered blocks come in process order.
    const double nan = std::bit_cast<double>(std::uint64_t{0x7ff8000000000123});
    const double negativeNan = std::bit_cast<double>(std::uint64_t{0xfff0000000000001});
    const std::vector<int> owner = {1, 0, 2, 0, 1};
    const std::vector<double> gathered = {-0.0, nan, /* process 1: */ 0.0, negativeNan, /* process 2: */ -1e-310};
    const std::vector<double> ordered = orderByOwner(gathered, owner);
    ASSERT_EQ(ordered.size(), 5u);
    const std::uint64_t expected[] = {bits(0.0), bits(-0.0), bits(-1e-310), bits(nan), bits(negativeNan)};
    for (std::size_t n = 0; n < 5; ++n) EXPECT_EQ(bits(ordered[n]), expected[n]) << n;
    // A gathered count that does not match the owners places nothing.
    EXPECT_TRUE(orderByOwner({1.0}, owner).empty());
}

}  // namespace
}  // namespace velmora
