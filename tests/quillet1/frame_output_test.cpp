// The volume frames (c_%06d.bob), the index file Quillet1c.viz and the frame
// extremes appended to the console line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "quillet1/frame_scaling.h"
#include "quillet1/viz_output.h"
#include "tests/quillet1/quillet1_fixture.h"
#include "tests/support/test_support.h"

namespace quillet1 {
namespace {

using testing::TestEnvironment;
using velmora::testing::readFile;

// Writes the frame of `iteration` from the current ez; returns the .bob bytes.
std::string writeFrame(Quillet1State& state, TestEnvironment& test, int iteration) {
    // The iteration is set first because the name read back below is built from it, and the two
    // must agree: 995 gives c_000995.bob. The index file need not be open, as several tests here
    // call this without openVizFile.
    state.iteration = iteration;
    writeEzFrame(state, test.environment);
    char name[32];
    std::snprintf(name, sizeof name, "c_%06d.bob", iteration);
    return readFile(test.path(name));
}

TEST(Quillet1Frames, AllZeroFrameIsAllZeroLevelAndListedWithZeroRange) {
    TestEnvironment test;
    auto state = testing::makeWaveguide(test.environment);
    openVizFile(*state, test.environment);
    std::string bytes = writeFrame(*state, test, 0);
    closeVizFile(*state, test.environment);

    // One byte per ez sample, 133 * 21 * 9 = 25137. A field of zeros has no extreme to scale by,
    // so frameNorm's tiny positive floor keeps the division defined and every sample lands on
    // level 127.
    EXPECT_EQ(bytes, std::string(25137, '\x7f'));
    EXPECT_EQ(test.console.text(), "\t0(127) < ez BoB < 0(127)");
    // The index is read only after closeVizFile, so its text is complete. The bbox line ends with
    // the frame's own extremes, here 0 0.
    EXPECT_EQ(readFile(test.path("Quillet1c.viz")),
              "#Viz V1.0\n"
              "time: 0 2.19002e-12\n"
              "color: vorelGbry.cmap\n"
              "\n"
              "133x21x9 c_000000.bob\n"
              "bbox: 0.0 0.0 0.0 0.1496 0.0229 0.0102 0 0\n");
    EXPECT_EQ(state->simulationMin, 0.0);
    EXPECT_EQ(state->simulationMax, 0.0);
}

TEST(Quillet1Frames, ScalesEachFrameByItsLargerExtremeAndTruncates) {
    TestEnvironment test;
    auto state = testing::makeWaveguide(test.environment);
    openVizFile(*state, test.environment);
    // The larger magnitude, 1.0, sets the scale for both signs, so the negative sample does not
    // reach level 0.
    state->ez[7][3][2] = -0.3;
    state->ez[100][10][8] = 1.0;
    state->ez[50][20][0] = 0.5;
    std::string bytes = writeFrame(*state, test, 995);
    closeVizFile(*state, test.environment);

    // The cast matters where char is signed: level 254 would otherwise read as -2.
    auto at = [&](int i, int j, int k) { return static_cast<unsigned char>(bytes.at(i + 133 * (j + 21 * k))); };
    EXPECT_EQ(at(7, 3, 2), 88);  // 127 - 38.1 = 88.9, truncated
    EXPECT_EQ(at(100, 10, 8), 254);
    EXPECT_EQ(at(50, 20, 0), 190);  // 127 + 63.5
    EXPECT_EQ(at(0, 0, 0), 127);
    EXPECT_EQ(test.console.text(), "\t-0.3(88) < ez BoB < 1(254)");
    std::string index = readFile(test.path("Quillet1c.viz"));
    EXPECT_NE(index.find("133x21x9 c_000995.bob\nbbox: 0.0 0.0 0.0 0.1496 0.0229 0.0102 -0.3 1\n"), std::string::npos)
        << index;
}

TEST(Quillet1Frames, NegativeExtremeCanSetTheScale) {
    TestEnvironment test;
    auto state = testing::makeWaveguide(test.environment);
    state->ez[1][1][1] = -2.0;
    // The positive sample is scaled by 2.0 as well, the magnitude of the negative extreme.
    state->ez[2][2][2] = 0.5;
    std::string bytes = writeFrame(*state, test, 5);
    EXPECT_EQ(static_cast<unsigned char>(bytes.at(1 + 133 * (1 + 21 * 1))), 0);
    EXPECT_EQ(static_cast<unsigned char>(bytes.at(2 + 133 * (2 + 21 * 2))), 158);  // 127 + 31.75
    EXPECT_EQ(test.console.text(), "\t-2(0) < ez BoB < 0.5(158)");
}

TEST(Quillet1Frames, AllPositiveFrameStillMapsZeroTo127) {
    TestEnvironment test;
    auto state = testing::makeWaveguide(test.environment);
    // The loops cover all of ez, leaving no zero sample, and the remainder keeps the values
    // between 0.25 and 0.74. Stretching that range over all levels would put the lowest sample at
    // 0 instead of 169.
    for (int i = 0; i <= state->nx; ++i)
        for (int j = 0; j <= state->ny; ++j)
            for (int k = 0; k < state->nz; ++k) state->ez[i][j][k] = 0.25 + 0.01 * ((i + j + k) % 50);
    std::string bytes = writeFrame(*state, test, 10);
    unsigned char lowest = 255, highest = 0;
    for (char byte : bytes) {
        lowest = std::min(lowest, static_cast<unsigned char>(byte));
        highest = std::max(highest, static_cast<unsigned char>(byte));
    }
    EXPECT_EQ(lowest, 169);  // 127 + 127 * 0.25 / 0.74 = 169.9
    // The largest sample scales to 254 only up to rounding; a result just below it truncates to
    // 253.
    EXPECT_GE(highest, 253);
    EXPECT_LE(highest, 254);
    EXPECT_EQ(test.console.text(), "\t0.25(169) < ez BoB < 0.74(254)");
}

// x varies fastest in the file, then y, then z.
TEST(Quillet1Frames, SamplesAreInXFastestOrder) {
    struct Case {
        int i, j, k;
        std::size_t byte;
    };
    // The byte is i + 133 * j + 2793 * k, with 2793 = 133 * 21. The last case is the far corner:
    // 132 + 2660 + 22344 = 25136, the final byte of the file.
    for (Case c : {Case{1, 0, 0, 1}, Case{0, 1, 0, 133}, Case{0, 0, 1, 2793}, Case{132, 20, 8, 25136}}) {
        TestEnvironment test;
        auto state = testing::makeWaveguide(test.environment);
        state->ez[c.i][c.j][c.k] = 1.0;
        std::string bytes = writeFrame(*state, test, 0);
        std::string expected(25137, '\x7f');
        expected[c.byte] = static_cast<char>(254);
        EXPECT_EQ(bytes, expected) << c.byte;
    }
}

TEST(Quillet1Frames, RunWideExtremesOnlyWiden) {
    TestEnvironment test;
    auto state = testing::makeWaveguide(test.environment);
    struct Step {
        double low, high, simulationMin, simulationMax;
    };
    // One state serves all steps, so the extremes accumulate: the second step's -0.1 leaves the
    // minimum at -0.5, and the third step's 0.3 leaves the maximum at 0.9.
    for (Step s : {Step{-0.5, 0.2, -0.5, 0.2}, Step{-0.1, 0.9, -0.5, 0.9}, Step{-0.7, 0.3, -0.7, 0.9}}) {
        state->ez[3][3][3] = s.low;
        state->ez[4][4][4] = s.high;
        writeFrame(*state, test, 0);
        EXPECT_EQ(state->simulationMin, s.simulationMin);
        EXPECT_EQ(state->simulationMax, s.simulationMax);
    }
}

TEST(Quillet1Frames, ScaledLevelTruncatesTowardZeroAndNeverOverflows) {
    EXPECT_EQ(scaledLevel(-0.3, 127.0), 88);
    EXPECT_EQ(scaledLevel(-1.0, 127.0), 0);
    EXPECT_EQ(scaledLevel(-1.0000001, 127.0), 0);  // -0.0000127 truncates to 0
    // 127 + 126.873 = 253.873, which rounding to nearest would make 254.
    EXPECT_EQ(scaledLevel(0.999, 127.0), 253);
    EXPECT_EQ(truncateTowardZero(-2.9), -2);
    // Converting a double outside the range of int is undefined in C++, so such values must be
    // clamped to the nearest limit and NaN given a fixed result.
    EXPECT_EQ(truncateTowardZero(1e300), 2147483647);
    EXPECT_EQ(truncateTowardZero(-1e300), -2147483647 - 1);
    EXPECT_EQ(truncateTowardZero(std::nan("")), 0);
    // The floor is the double machine epsilon, 2 to the power -52.
    EXPECT_EQ(frameNorm({0.0, 0.0}), 2.220446049250313e-16);
    EXPECT_EQ(frameNorm({-3.0, 2.0}), 3.0);
    EXPECT_EQ(frameNorm({-2.0, 2.0}), 2.0);
}

}  // namespace
}  // namespace quillet1
