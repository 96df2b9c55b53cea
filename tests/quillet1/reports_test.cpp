// The opening and closing reports, byte for byte except the authorship line and the
// licence notice, whose wording is the project's own.
#include <gtest/gtest.h>

#include "quillet1/reports.h"
#include "tests/quillet1/quillet1_fixture.h"

namespace quillet1 {
namespace {

using testing::TestEnvironment;

// Both reports print this block unchanged, so the two tests share it. The cell sizes are the
// region divided by the cell counts: 0.0229 / 20 = 0.001145 for dy and 0.0102 / 9 = 0.00113333 for
// dz.
const char* const RUN_PARAMETERS =
    "Dynamically allocated 1173832 bytes\n"
    "\n"
    "PLOT_MODULUS = 5\n"
    "rectangular waveguide\n"
    "Stimulus = 1e+10 Hertz continuous plane wave\n"
    "\n"
    "Meshing parameters:\n"
    "132x20x9 cells\n"
    "dx=0.00113333, dy=0.001145, dz=0.00113333 meters\n"
    "0.0229 x 0.0102 x 0.149896 meter^3 simulation region\n"
    "\n";

// The authorship and licence wording is checked only for its layout, so the text is taken in three
// parts: a fixed head, seven loosely checked lines, and an exact remainder.
TEST(Quillet1Reports, OpeningReportShowsTheRunsFigures) {
    TestEnvironment test;
    auto state = testing::makeWaveguide(test.environment);
    printOpeningReport(*state, test.console.file());
    const std::string text = test.console.text();

    const std::string head = "\n\n\n\nQuillet1 version 1.03\n";
    // Stopping here keeps the substr below from starting past the end of a shorter text.
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
    // Authorship line, empty line, three licence lines, two empty lines.
    std::vector<std::string> lines = testing::splitLines(text.substr(head.size()));
    ASSERT_GE(lines.size(), 7u);
    for (int n : {0, 2, 3, 4}) EXPECT_FALSE(lines[n].empty()) << n;
    for (int n : {1, 5, 6}) EXPECT_TRUE(lines[n].empty()) << n;
    // splitLines drops the newlines, so each line counts its size plus one; after seven lines the
    // offset stands at the first character of the bob command.
    std::size_t banner = head.size();
    for (int n = 0; n < 7; ++n) banner += lines[n].size() + 1;

    // The 1000 steps of 2.19002e-12 s make the 2.19002e-09 seconds printed. The sizes in the bob
    // command, 133x21x9, are one more than the cell counts along x and y but not along z.
    EXPECT_EQ(text.substr(banner), std::string("bob -cmap vorelGbry.cmap -s 133x21x9 *.bob\n"
                                               "\n"
                                               "viz Quillet1c.viz\n"
                                               "\n"
                                               "\n") +
                                       RUN_PARAMETERS +
                                       "Time simulated will be 2.19002e-09 seconds, 1000 timesteps\n"
                                       "\n"
                                       "3D output scaling parameters:\n"
                                       "Autoscaling every timestep\n"
                                       "\n"
                                       "\n"
                                       "Following is the iteration number and current\n"
                                       "simulated time for each timestep/iteration of\n"
                                       "the simulation.  For each timestep that 3D data is\n"
                                       "output to file, the maximum and minimum data\n"
                                       "values are printed here with the maximum and\n"
                                       "minimum scaled values in parentheses.\n"
                                       "\n");
}

TEST(Quillet1Reports, ClosingReportShowsTheRangeOverAllFrames) {
    TestEnvironment test;
    auto state = testing::makeWaveguide(test.environment);
    // Set by hand, since no iteration runs here. The values have more digits than the report
    // prints: six significant digits turn -2.858624 into -2.85862 and 0.000123456789 into
    // 0.000123457.
    state->simulationMin = -2.858624;
    state->simulationMax = 0.000123456789;
    printClosingReport(*state, test.console.file());
    EXPECT_EQ(test.console.text(), std::string("\n\n") + RUN_PARAMETERS +
                                       "Time simulated was 2.19002e-09 seconds, 1000 timesteps\n"
                                       "\n"
                                       "3D output scaling parameters:\n"
                                       "Autoscaling every timestep\n"
                                       "\n"
                                       "Minimum output value was -2.85862 \n"
                                       "Maximum output value was 0.000123457 \n"
                                       "\n"
                                       "\n"
                                       "bob -cmap vorelGbry.cmap -s 133x21x9 *.bob\n"
                                       "\n"
                                       "viz Quillet1c.viz\n"
                                       "\n\n\n\n");
}

}  // namespace
}  // namespace quillet1
