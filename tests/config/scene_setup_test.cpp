// The scene built while reading: material table, painted material grid, transmitter
// and receiver cells.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "tests/config/config_reader_fixture.h"
#include "tests/support/test_support.h"
#include "velmora/config/configuration.h"
#include "velmora/config/scene_setup.h"

namespace velmora::testing {
namespace {

using Cell = std::tuple<int, int, int>;

// Turns the cells of the global scene into tuples, which compare directly with the expected lists.
// The order is kept because the tests check it, and repeated cells stay repeated.
std::vector<Cell> transmitterCells() {
    std::vector<Cell> cells;
    for (const TransmitterCell& c : scene.transmitterCells) cells.emplace_back(c.x, c.y, c.z);
    return cells;
}

// Counts the cells of materialGrid holding each index 0..3.
std::vector<int> materialCensus() {
    // The bounds-checked at() throws on an index above 3, so a stray material index ends the test
    // instead of writing past the census.
    std::vector<int> census(4, 0);
    for (int x = 0; x < config.nx; ++x)
        for (int y = 0; y < config.ny; ++y)
            for (int z = 0; z < config.nz; ++z) ++census.at(scene.materialGrid[x][y][z]);
    return census;
}

// The default grid has 10 cells along each axis, so all 1000 cells must hold index 0, and the
// storage tally must match the size computed for such an index grid.
TEST_F(ConfigReaderTest, GridWithoutMaterialBoxesIsFreeSpaceAndCounted) {
    ConfigText c;
    c.materialBoxes = {};
    ASSERT_EQ(read(c).exitCode, returnedNormally);
    EXPECT_EQ(materialCensus(), (std::vector<int>{1000, 0, 0, 0}));
    EXPECT_EQ(fieldStorageTally.bytes, indexGrid3Bytes(10, 10, 10));
}

// Corners are inclusive, so 0..3 and 2..5 are 4 cells per axis and 64 cells per box, with 2..3 in
// common, which is 8 cells. The later box keeps its 64, the earlier one is left with 56, the
// single cell makes 1, and 879 stay free space.
TEST_F(ConfigReaderTest, LaterMaterialBoxWinsWhereBoxesOverlap) {
    ConfigText c;
    c.materials = {"4 0", "9 0.5"};
    c.materialBoxes = {"0 0 0 3 3 3 2", "2 2 2 5 5 5 3", "9 9 9 9 9 9 1"};
    ASSERT_EQ(read(c).exitCode, returnedNormally);
    EXPECT_EQ(scene.materialGrid[0][0][0], 2);
    EXPECT_EQ(scene.materialGrid[3][3][3], 3);  // in both boxes
    EXPECT_EQ(scene.materialGrid[2][2][1], 2);
    EXPECT_EQ(scene.materialGrid[5][5][5], 3);
    EXPECT_EQ(scene.materialGrid[9][9][9], 1);  // one-cell box: one cell
    EXPECT_EQ(materialCensus(), (std::vector<int>{1000 - 64 - 64 + 8 - 1, 1, 64 - 8, 64}));
}

// The limit stops the allocation but not the reading: the run is accepted with an empty grid. Code
// that uses materialGrid after reading must therefore allow for null planes.
TEST_F(ConfigReaderTest, GridBeyondTheMemoryLimitIsNeitherAllocatedNorPainted) {
    ConfigText c;
    c.cells = "2000 2000 2000";
    c.maxMemory = "1000000";
    c.materialBoxes = {"0 0 0 1999 1999 1999 2"};
    const ReaderRun accepted = read(c);
    ASSERT_EQ(accepted.exitCode, returnedNormally) << accepted.error;
    EXPECT_EQ(scene.materialGrid.planes, nullptr);
    EXPECT_EQ(fieldStorageTally.bytes, 0);

    // The boxes are still checked, with every warning.
    resetProcessState();
    // The last valid index is 1999, so 2000 is one cell too far. The warning shows that box checks
    // do not depend on the grid having been allocated.
    c.materialBoxes = {"0 0 0 2000 0 0 2"};
    const ReaderRun refused = read(c);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.error, "WARNING: error in material box #0 coordinated\n" + refusal());
}

TEST_F(ConfigReaderTest, NegativeExtentIsRefusedAtTheVerdictWithoutAnAllocation) {
    ConfigText c;
    c.cells = "10 -10 10";
    c.snapshot = "10 1 5 4";
    // With no boxes left, the negative cell count is the only thing to warn about, and the error
    // text can be compared as a whole.
    c.materialBoxes = c.transmitterBoxes = c.receiverBoxes = {};
    const ReaderRun run = read(c);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output.find("Sorry"), std::string::npos);
    EXPECT_EQ(run.error, "WARNING: number of cells in y-direction is less than 0!\n" + refusal());
    EXPECT_EQ(fieldStorageTally.bytes, 0);
}

// One step serves all three axes and counts from the first corner, so the far corner is visited
// only if the step lands on it: 0..4 by 3 gives 0 and 3. The box 1..5, 1..4, 1..3 by 2 gives 3 * 2
// * 2 = 12 cells.
TEST_F(ConfigReaderTest, ExpandsTransmitterBoxesWithOneStepForAllAxes) {
    const struct {
        std::vector<std::string> boxes;
        std::vector<Cell> cells;
    } cases[] = {
        {{"0 0 0 4 0 0 2"}, {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}},
        {{"0 0 0 4 0 0 3"}, {{0, 0, 0}, {3, 0, 0}}},
        {{"7 8 9 7 8 9 5"}, {{7, 8, 9}}},
        // x outermost, z innermost
        {{"0 0 0 1 1 1 1"}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}}},
        {{"1 1 1 5 4 3 2"},
         {{1, 1, 1},
          {1, 1, 3},
          {1, 3, 1},
          {1, 3, 3},
          {3, 1, 1},
          {3, 1, 3},
          {3, 3, 1},
          {3, 3, 3},
          {5, 1, 1},
          {5, 1, 3},
          {5, 3, 1},
          {5, 3, 3}}},
        // Box after box in file order; an invalid box in between adds nothing; overlaps repeat.
        {{"0 0 0 4 0 0 2", "0 0 0 0 0 0 0", "9 0 0 9 4 0 1", "4 0 0 4 0 0 1"},
         {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {9, 0, 0}, {9, 1, 0}, {9, 2, 0}, {9, 3, 0}, {9, 4, 0}, {4, 0, 0}}},
    };
    for (const auto& c : cases) {
        resetProcessState();
        ConfigText text;
        text.transmitterBoxes = c.boxes;
        // The exit code is left unchecked because the last case contains an invalid box, and only
        // the collected cells matter here.
        read(text);
        EXPECT_EQ(transmitterCells(), c.cells) << c.boxes.front();
    }
}

// Keeps the computed count in step with the loop that visits the cells. For the box 1,2,3 to
// 40,17,9 and step 7 both must give 6 * 3 * 1 = 18, and step 100 leaves just the first corner.
TEST(BoxCellCount, MatchesTheExpansion) {
    resetProcessState();
    config.nx = config.ny = config.nz = 50;
    for (const BoxCorners box : {BoxCorners{0, 0, 0, 4, 0, 0}, BoxCorners{1, 2, 3, 40, 17, 9},
                                 BoxCorners{49, 49, 49, 49, 49, 49}, BoxCorners{0, 0, 0, 49, 49, 49}}) {
        for (int step : {1, 2, 3, 7, 100}) {
            double visited = 0;
            forEachBoxCell(box, step, [&visited](int, int, int) { ++visited; });
            EXPECT_EQ(boxCellCount(box, step), visited) << "step " << step;
        }
    }
    // This test changes the global config without the fixture, so it restores the state itself.
    resetProcessState();
}

TEST_F(ConfigReaderTest, ReceiverCellsCarryTheModeOfTheirBox) {
    ConfigText c;
    c.receiverBoxes = {"0 0 0 4 0 0 6 2", "1 1 1 1 1 2 0 1"};
    ASSERT_EQ(read(c).exitCode, returnedNormally);
    // Stops here on a wrong count, as the loop below indexes five cells.
    ASSERT_EQ(scene.receiverCells.size(), 5u);
    const ReceiverCell expected[] = {{0, 0, 0, 6}, {2, 0, 0, 6}, {4, 0, 0, 6}, {1, 1, 1, 0}, {1, 1, 2, 0}};
    for (std::size_t i = 0; i < 5; ++i) {
        const ReceiverCell& cell = scene.receiverCells[i];
        EXPECT_EQ(std::tie(cell.x, cell.y, cell.z, cell.mode),
                  std::tie(expected[i].x, expected[i].y, expected[i].z, expected[i].mode));
    }
}

// The largest permittivity starts from free space, so a material of 0.5 leaves it at 1, and the
// order of the materials does not matter. The table holds two entries ahead of the listed
// materials, hence size + 2.
TEST_F(ConfigReaderTest, MaterialTableAndLargestPermittivity) {
    const struct {
        std::vector<std::string> materials;
        float maxEpsilon;
    } cases[] = {
        {{}, 1.0f},
        {{"4 0", "9 0"}, 9.0f},
        {{"9 0", "4 0"}, 9.0f},
        {{"0.5 0"}, 1.0f},
    };
    for (const auto& c : cases) {
        resetProcessState();
        ConfigText text;
        text.materials = c.materials;
        text.materialBoxes = {};
        ASSERT_EQ(read(text).exitCode, returnedNormally);
        EXPECT_EQ(config.maxEpsilon, c.maxEpsilon);
        ASSERT_EQ(scene.materialTable.size(), c.materials.size() + 2);
        EXPECT_EQ(scene.materialTable[0].epsilon, 1.0f);
        EXPECT_EQ(scene.materialTable[1].epsilon, 0.0f);
    }
}

}  // namespace
}  // namespace velmora::testing
