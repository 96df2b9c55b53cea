// Grid storage: the allocators, their byte tally and the failure rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/test_support.h"
#include "velmora/driver/storage/grid_storage.h"

namespace velmora::testing {
namespace {

// Checks allocation and release of float and index grids together with the byte tally that the
// allocators add to. Each test passes a fresh MemoryTally through the allocators, so the figures
// it compares start from zero. Extents go from ordinary to zero to negative, and calls that may
// end the process run inside runCatchingProcessEnd, which turns that end into a code to compare.
const std::string outOfMemory = "Sorry, but you don't have enough memory installed!";

// The rule counts 4 bytes per pointer entry: for 10 x 20 x 30 that is 10 * 4 + 200 * 4 = 840, plus
// 6000 floats of 4 bytes, giving 24840. Index elements count 2 bytes each, giving 840 + 12000 =
// 12840.
TEST(GridStorage, CountsTheClassicLayoutOfEachGrid) {
    EXPECT_EQ(grid3Bytes(10, 20, 30), 24840);
    EXPECT_EQ(indexGrid3Bytes(10, 20, 30), 12840);
    MemoryTally tally;
    Grid3 values = allocateGrid3(10, 20, 30, 0.0f, tally);
    EXPECT_EQ(tally.bytes, 24840);
    IndexGrid3 indices = allocateIndexGrid3(10, 20, 30, tally);
    EXPECT_EQ(tally.bytes, 24840 + 12840);
    EXPECT_EQ(freeGrid3(values, 10, 20), 0);
    EXPECT_EQ(freeGrid3(indices, 10, 20), 0);
    EXPECT_EQ(tally.bytes, 24840 + 12840);  // releasing counts nothing back
}

TEST(GridStorage, FillsEveryElementUpToTheLastOfTheLastRow) {
    MemoryTally tally;
    Grid3 ones = allocateGrid3(3, 4, 5, 1.0f, tally);
    IndexGrid3 zeros = allocateIndexGrid3(3, 4, 5, tally);
    int ones_seen = 0, zeros_seen = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 5; ++k) {
                ones_seen += ones[i][j][k] == 1.0f;
                zeros_seen += zeros[i][j][k] == 0;
            }
    EXPECT_EQ(ones_seen, 60);
    EXPECT_EQ(zeros_seen, 60);
    EXPECT_EQ(ones[2][3][4], 1.0f);
    // Rows are distinct, writable and indexed [x][y][z].
    ones[1][2][3] = 7.0f;
    // offset locates the element in the flat values block, so nested indexing and the block must
    // reach the same storage.
    EXPECT_EQ(ones.values[ones.offset(1, 2, 3)], 7.0f);
    EXPECT_EQ(ones[1][2][2], 1.0f);
    freeGrid3(ones, 3, 4);
    freeGrid3(zeros, 3, 4);
}

TEST(GridStorage, ZeroExtentsGiveEmptyGridsCountedByTheRule) {
    // With extents 3, 4, 0 the two pointer levels still count 3 * 4 = 12 and 12 * 4 = 48 bytes,
    // although there are no elements.
    const struct {
        int d1, d2, d3;
        std::int64_t floatBytes, indexBytes;
    } cases[] = {
        {0, 5, 5, 0, 0},   {0, -1, -1, 0, 0},  // the walk never reaches the negative extents
        {3, 0, 5, 12, 12}, {3, 0, -1, 12, 12}, {3, 4, 0, 12 + 48, 12 + 48},
    };
    for (const auto& c : cases) {
        MemoryTally tally;
        const int code = runCatchingProcessEnd([&] {
            Grid3 values = allocateGrid3(c.d1, c.d2, c.d3, 1.0f, tally);
            EXPECT_EQ(tally.bytes, c.floatBytes);
            IndexGrid3 indices = allocateIndexGrid3(c.d1, c.d2, c.d3, tally);
            EXPECT_EQ(tally.bytes, c.floatBytes + c.indexBytes);
            freeGrid3(values, c.d1, c.d2);
            freeGrid3(indices, c.d1, c.d2);
        });
        EXPECT_EQ(code, returnedNormally) << c.d1 << " x " << c.d2 << " x " << c.d3;
    }
}

TEST(GridStorage, NegativeExtentReachedByTheWalkEndsWithExitCodeOne) {
    // The last case shows that a negative first extent fails even when the other extents are zero.
    const struct { int d1, d2, d3; } cases[] = {{-1, 4, 5}, {3, -1, 5}, {3, 4, -1}, {-5, 0, 0}};
    for (const auto& c : cases) {
        for (const bool index : {false, true}) {
            CapturedConsole console;
            MemoryTally tally;
            const int code = runCatchingProcessEnd([&] {
                if (index) allocateIndexGrid3(c.d1, c.d2, c.d3, tally);
                else allocateGrid3(c.d1, c.d2, c.d3, 0.0f, tally);
            });
            EXPECT_EQ(code, 1) << c.d1 << " x " << c.d2 << " x " << c.d3;
            EXPECT_EQ(console.output(), outOfMemory);  // on the output stream, no line end
            EXPECT_EQ(console.error(), "");
        }
    }
}

}  // namespace
}  // namespace velmora::testing
