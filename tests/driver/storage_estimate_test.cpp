// The storage estimate of a run from its grid dimensions.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "velmora/driver/storage/storage_estimate.h"

namespace velmora {
namespace {

TEST(StorageEstimate, RuleOfThumbPerCellTruncated) {
    const struct {
        int nx, ny, nz, layers;
        std::int64_t sim, pml;
    } cases[] = {
        {10, 10, 10, 2, 27300, 274312},  // 2375 layer cells * 115.5 = 274312.5
        {10, 10, 10, 0, 27300, 38230},   // the +1 planes: 331 cells even without layers
        {0, 0, 0, 0, 0, 115},
        {40, 40, 40, 8, 1747200, 13997791},  // 121193 layer cells
        {1, 2, 3, 1, 163, 13167},            // 114 layer cells
        // Beyond 32 bits: a cube of 1000 cells with 10 layers.
        {1000, 1000, 1000, 10, 27300000000, 7430376145},
    };
    for (const auto& c : cases) {
        const StorageEstimate e = estimateStorage(c.nx, c.ny, c.nz, c.layers);
        EXPECT_EQ(e.simSpaceBytes, c.sim) << c.nx << " " << c.layers;
        EXPECT_EQ(e.pmlSpaceBytes, c.pml) << c.nx << " " << c.layers;
        EXPECT_EQ(e.totalBytes, c.sim + c.pml);
        EXPECT_TRUE(e.representable);
    }
    EXPECT_EQ(estimateStorage(10, 10, 10, 2).totalBytes, 301612);
}

TEST(StorageEstimate, FiguresBeyondSixtyFourBitsAreHeldAtTheLimit) {
    const StorageEstimate huge = estimateStorage(2000000000, 2000000000, 2000000000, 0);
    EXPECT_FALSE(huge.representable);
    EXPECT_EQ(huge.totalBytes, std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE(estimateStorage(10, 10, 10, 2000000000).representable);
    // Negative extents give figures, not undefined behaviour.
    EXPECT_TRUE(estimateStorage(-10, 10, 10, 2).representable);
    EXPECT_LT(estimateStorage(-10, 10, 10, 2).simSpaceBytes, 0);
}

}  // namespace
}  // namespace velmora
