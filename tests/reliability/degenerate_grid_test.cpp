// Grids that the reader accepts but that hold no SimSpace cell along some axis (an
// extent of 0) inside absorbing layers: each runs to its end like any other accepted
// file. The layers then enclose free space only; no receiver or transmitter can lie in
// such a grid, so the run writes the header line, its records of the time alone and its
// stimulus lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/reliability/child_process.h"
#include "tests/reliability/run_files.h"
#include "tests/run/run_directory.h"

namespace velmora::testing {
namespace {

struct DegenerateGrid {
    std::string name;
    std::string cells;
    std::string pmlLayers;
    std::string snapshot;  // divider plane position mode, on an axis that has cells
};

void PrintTo(const DegenerateGrid& g, std::ostream* os) { *os << g.name; }

class DegenerateGridTest : public ::testing::TestWithParam<DegenerateGrid> {};

TEST_P(DegenerateGridTest, RunsToItsEndWithoutAWarning) {
    const DegenerateGrid& grid = GetParam();
    ConfigurationText c;
    c.cells = grid.cells;
    c.pmlLayers = grid.pmlLayers;
    c.snapshot = grid.snapshot;
    c.simulationLength = "1e-10";
    c.transmitterBoxes = {};
    c.receiverBoxes = {};
    const std::string directory = makeRunDirectory(c);
    const ChildRun run = runVelmoraChild({{directory}});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(run.error, "");
    const std::string trace = readFile(directory + "/output.dat");
    const std::string stimulus = readFile(directory + "/stimulus.out");
    EXPECT_GT(lineCount(stimulus), 0u);
    EXPECT_EQ(lineFault(trace, 1, 1), "");
    EXPECT_EQ(lineCount(trace), 1 + lineCount(stimulus));
    std::filesystem::remove_all(directory);
}

INSTANTIATE_TEST_SUITE_P(EmptySimSpace, DegenerateGridTest,
                         ::testing::Values(DegenerateGrid{"NoCellsAlongX", "0 4 4", "1", "5 2 1 6"},
                                           DegenerateGrid{"NoCellsAlongY", "4 0 4", "2", "5 3 1 6"},
                                           DegenerateGrid{"NoCellsAlongZ", "4 4 0", "2", "5 1 1 6"},
                                           DegenerateGrid{"OnlyOneCellAlongZ", "0 0 1", "1", "5 3 0 6"},
                                           DegenerateGrid{"OnlyOneCellAlongX", "1 0 0", "3", "5 1 0 6"}),
                         [](const ::testing::TestParamInfo<DegenerateGrid>& info) { return info.param.name; });

}  // namespace
}  // namespace velmora::testing
