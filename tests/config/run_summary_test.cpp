// Derived values of an accepted configuration (Courant limit, final time step, step
// count, absorber figures) and the run summary with its remarks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/config/config_reader_fixture.h"
#include "tests/support/test_support.h"
#include "velmora/config/configuration.h"
#include "velmora/config/derived_values.h"
#include "velmora/config/layer_grading.h"

namespace velmora::testing {
namespace {

// The text between the first occurrence of `from` and the next "\n" after it.
std::string lineStartingWith(const std::string& text, const std::string& from) {
    const std::size_t start = text.find(from);
    // Returns a visible marker instead of an empty string, so a failing comparison tells which
    // text was not found.
    if (start == std::string::npos) return "<missing: " + from + ">";
    // If no line break follows, `find` gives `npos` and the count becomes huge; `substr` then
    // simply takes the rest of the text.
    return text.substr(start, text.find('\n', start) - start);
}

// The count is the quotient plus one, truncated: 0.5 / 0.125 gives 4 + 1 = 5, and 1e-9 / 3e-9
// gives 1.33, so 1. A simulation length of 0 still makes one step.
TEST(StepCount, QuotientInDoublePrecisionFromSingleValues) {
    const struct {
        float simulationLength, dt;
        int steps;
    } cases[] = {
        {0.5f, 0.125f, 5},
        {1e-9f, 1e-11f, 100},  // 99.99999757... + 1
        {0.0f, 1e-12f, 1},
        {1e-9f, 3e-9f, 1},
    };
    for (const auto& c : cases) {
        const double unrounded = unroundedStepCount(c.simulationLength, c.dt);
        // Checked before the conversion, because converting a double outside the range of int is
        // undefined behaviour.
        ASSERT_TRUE(stepCountFits(unrounded));
        EXPECT_EQ(stepCountOf(unrounded), c.steps) << c.simulationLength << " / " << c.dt;
    }
}

// Truncation goes towards zero, so the fraction doesn't matter at either end: 2147483647.9 becomes
// the largest int and fits, and -2147483648.9 becomes the smallest one.
TEST(StepCount, FitsExactlyWhenItsTruncationFits32Bits) {
    EXPECT_TRUE(stepCountFits(2147483647.9));
    EXPECT_FALSE(stepCountFits(2147483648.0));
    EXPECT_TRUE(stepCountFits(-2147483648.9));
    EXPECT_FALSE(stepCountFits(-2147483649.0));
    EXPECT_FALSE(stepCountFits(std::nan("")));
    // The zero time step makes the quotient infinite, which must be reported as not fitting.
    EXPECT_FALSE(stepCountFits(unroundedStepCount(1.0f, 0.0f)));
}

// The limit is 1 / (c0 * sqrt(1/dx² + 1/dy² + 1/dz²)), which for cubic cells becomes d / (c0 *
// sqrt(3)), about 9.63 ps at 5 mm.
TEST(CourantLimit, IsTheStableStepOfTheGrid) {
    const double d = 0.005;
    EXPECT_FLOAT_EQ(courantLimitOf(0.005f, 0.005f, 0.005f), static_cast<float>(d / (299792458.0 * std::sqrt(3.0))));
    const double anisotropic = 1.0 / (299792458.0 * std::sqrt(1 / (0.002 * 0.002) + 1 / (0.005 * 0.005) + 1 / 1e-4));
    EXPECT_FLOAT_EQ(courantLimitOf(0.01f, 0.005f, 0.002f), static_cast<float>(anisotropic));
    // A positive time step is taken as it is, even above the limit. A negative one is a factor:
    // -0.9 with a limit of 1e-11 gives 0.9e-11.
    EXPECT_EQ(finalTimeStep(2e-12f, 1e-11f), 2e-12f);
    EXPECT_FLOAT_EQ(finalTimeStep(-0.9f, 1e-11f), 0.9e-11f);
}

// The number in the remark is the limit divided by the step: 9.63 ps / 20 ps = 0.48.
TEST_F(ConfigReaderTest, CourantRemarkIsStrictAndShowsTheRatioOfGoodToActualStep) {
    const struct {
        const char* dt;
        std::string remark;
    } cases[] = {
        {"-0.99", "Courant-criterion OK."},
        {"-1", "Courant-criterion NOT OK! (dt / good) <      1"},     // dt is exactly the limit
        {"2e-11", "Courant-criterion NOT OK! (dt / good) <   0.48"},  // limit of 5 mm cells: 9.63 ps
    };
    for (const auto& c : cases) {
        resetProcessState();
        ConfigText text;
        text.dt = c.dt;
        const ReaderRun run = read(text);
        ASSERT_EQ(run.exitCode, returnedNormally);
        EXPECT_EQ(lineStartingWith(run.output, "Courant-criterion"), c.remark) << c.dt;
        if (std::string(c.dt) == "-1") {
            // Exact equality is intended. The factor -1 must give the limit without a rounding
            // difference, or the case would no longer show that a step equal to the limit is
            // reported as not OK.
            EXPECT_EQ(config.dt, config.courantLimit);
        }
    }
}

// The limit is c0 / (10 * f * sqrt(epsilon)). At 1 GHz in epsilon 4 it is about 15 mm and at 3 GHz
// in epsilon 1 about 10 mm, so 5 mm cells pass in both cases.
TEST_F(ConfigReaderTest, CellSizeRemarkComparesWithATenthOfTheShortestWavelength) {
    const struct {
        const char* stimulus;
        const char* materials;
        std::string remark;
    } cases[] = {
        // 3 GHz in epsilon 4: limit 4.9965 mm, below the 5 mm cells.
        {"0 1.0 0 3e9 4 2", "4 0", "Cellsize: NOT OK! Recommended value is at least: 5.00 mm\n\n"},
        {"0 1.0 0 1e9 4 2", "4 0", "Cellsize: OK\n"},
        // A Gaussian's width in seconds is still taken as the frequency.
        // ... and such a width, above a second, gets the remark that it looks like a frequency.
        {"2 1.0 0 3e9 0 2", "4 0",
         "Cellsize: NOT OK! Recommended value is at least: 5.00 mm\n\n"
         "Stimulus: the Gaussian width of 3e+09 s is longer than a second; the width is the standard deviation in "
         "seconds, not a frequency.\n"},
        {"2 1.0 0 3e-11 0 2", "4 0", "Cellsize: OK\n"},
        {"0 1.0 0 3e9 4 2", "1 0", "Cellsize: OK\n"},
    };
    for (const auto& c : cases) {
        resetProcessState();
        ConfigText text;
        text.stimulus = c.stimulus;
        text.materials = {c.materials};
        const ReaderRun run = read(text);
        ASSERT_EQ(run.exitCode, returnedNormally) << run.error;
        // The colon and the blank keep the search from matching the "Cellsizes:" line of the
        // summary. The comparison runs to the end of the output, so an unexpected remark after
        // this one fails too.
        const std::size_t at = run.output.find("Cellsize: ");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(run.output.substr(at), c.remark) << c.stimulus;
    }
}

TEST_F(ConfigReaderTest, AbsorberFiguresFollowTheGradingProfiles) {
    // Two layers of 5 mm: sigma(5 mm) = c/2, s(5 mm) = 1 + 1/4; sigma(10 mm) = c, s = 2.
    ConfigText c;
    ASSERT_EQ(read(c).exitCode, returnedNormally);
    const AbsorberFigures figures = absorberFigures();
    // The sum of conductivity times stretching over the two layers: 0.5 * 1.25 + 1 * 2 = 2.625.
    // The same 2.625 stands in the exponent below, which gives a reflection of about 0.084.
    EXPECT_FLOAT_EQ(figures.absorberSum, 0.5f * 1.25f + 2.0f);
    EXPECT_FLOAT_EQ(figures.reflection, static_cast<float>(std::exp(-2 * 2.625 * 0.005 / (0.002654418729438072 * 4))));
    EXPECT_FLOAT_EQ(figures.minimumWavelength, 0.03f);
    EXPECT_FLOAT_EQ(figures.maxCellSize, 0.005f);
}

// Without layers the sum is 0, and exp(0) is a reflection of 1.
TEST_F(ConfigReaderTest, WithoutLayersTheReflectionIsOne) {
    ConfigText c;
    c.pmlLayers = "0";
    const ReaderRun run = read(c);
    ASSERT_EQ(run.exitCode, returnedNormally);
    EXPECT_EQ(lineStartingWith(run.output, "The derived"),
              "The derived theoretical reflection  (after Fang and Wu) is: 1.000000e+00,");
    EXPECT_EQ(absorberFigures().absorberSum, 0.0f);
}

TEST_F(ConfigReaderTest, WavelengthLineUsesTheLargestCell) {
    ConfigText c;
    // Just dx differs from the baseline. The wavelength doubles from the 30 mm of the absorber
    // figures to 60 mm, so it follows the 10 mm cell and not the 5 mm ones.
    c.cellSizes = "0.01 0.005 0.005";
    c.maxStretching = "1.0";  // the baseline value, stated because the line depends on it
    const ReaderRun run = read(c);
    ASSERT_EQ(run.exitCode, returnedNormally);
    // No blank stands after "is" because the number is padded to five characters, which "60.00"
    // fills completely, whereas " 5.00" shows its padding.
    EXPECT_NE(run.output.find("\nand the minimum absorber wavelength is60.00 mm (freq:  5.00 GHz)\n\n"),
              std::string::npos)
        << run.output;
}

TEST_F(ConfigReaderTest, SummaryListsGridMaterialsAndCells) {
    ConfigText c;
    // Length and step are exact in binary, so the count is surely 4 + 1 = 5. Five steps of 0.125 s
    // give the 6.25e+08 ns of the summary, and the step far above the Courant limit does not get
    // the file refused.
    c.simulationLength = "0.5";
    c.dt = "0.125";
    c.cells = "10 20 30";
    c.cellSizes = "0.01 0.005 0.002";
    c.snapshot = "10 3 5 7";
    c.materials = {"4 0", "2.5 0.125"};
    c.materialBoxes = {};
    // Both boxes run from x = 0 to 4: step 2 gives the 3 cells 0, 2 and 4, and step 1 gives 5,
    // together the 8 transmitters of the summary. The baseline receiver box with step 2 gives the
    // 3 receivers.
    c.transmitterBoxes = {"0 0 0 4 0 0 2", "0 0 0 4 0 0 1"};
    const ReaderRun run = read(c);
    ASSERT_EQ(run.exitCode, returnedNormally) << run.error;
    const std::string banner(66, '*');
    // The comparison stops before the remarks, which have their own tests. The reflection is
    // copied from the output itself, so this test fixes its place in the text but not its value.
    EXPECT_EQ(run.output.substr(0, run.output.find("Remarks:")),
              "Opening configfile " + configPath() +
                  "\n\n"
                  "Settings seem to be alright. Starting the computation.\n\n"
                  "\n" +
                  banner + "\nVelmora Version 6.0 - 3D FDTD simulation with split-field GPML absorbing layers\n" +
                  banner +
                  "\n"
                  "\nConfiguration file: " +
                  configPath() +
                  "\n\n"
                  "Simulation steps: 5 (6.25e+08ns), dt = 1.25e+08ns, output every 5 steps\n\n"
                  "Simulation space: 0.1000 x 0.1000 x 0.0600 m\xB3\n"
                  "Number of cells:\t10\t20\t30\n"
                  "Cellsizes:\t\t0.01m\t0.005m\t0.002m\n\n"
                  "Number of absorbing boundary layers: 2\n"
                  "Maximum conductivity at edge: 1, maximum Stretching: 1\n\n"
                  "\nThe derived theoretical reflection  (after Fang and Wu) is: " +
                  lineStartingWith(run.output, "is: ").substr(4) +
                  "\nand the minimum absorber wavelength is60.00 mm (freq:  5.00 GHz)\n\n"
                  "Number of materials: 4\n"
                  "0:\tEpsilon: 1\tSigma: 0\n"
                  "1:\tperfect conductor\n"
                  "2:\tEpsilon: 4\tSigma: 0\n"
                  "3:\tEpsilon: 2.5\tSigma: 0.125\n"
                  "\nNumber of tranmsitters: 8\n"
                  "\nNumber of receivers: 3\n\n");
}

TEST_F(ConfigReaderTest, SummaryNamesTheLayerGradingOnlyWhenItWasChosen) {
    // Not chosen: the summary above, without a grading line.
    const struct {
        LayerGrading grading;
        const char* line;
    } cases[] = {
        {LayerGrading::staggered, "Layer grading: staggered (each field part graded at its own depth)"},
        {LayerGrading::cell, "Layer grading: cell (electric and magnetic parts of a cell at its layer distance)"},
    };
    for (const auto& c : cases) {
        // The second member marks the grading as chosen; it is what makes the summary print the
        // line.
        layerGrading = {c.grading, true};
        const ReaderRun run = read(ConfigText{});
        // Restored before the ASSERT, because a failing ASSERT leaves the test at once and would
        // pass the choice on to later tests.
        layerGrading = LayerGradingChoice{};
        ASSERT_EQ(run.exitCode, returnedNormally) << run.error;
        EXPECT_NE(run.output.find(std::string("maximum Stretching: 1\n\n") + c.line +
                                  "\n\n\nThe derived theoretical reflection"),
                  std::string::npos)
            << run.output;
    }
}

TEST_F(ConfigReaderTest, WithoutMaterialLinesTheTableHoldsFreeSpaceAndTheConductor) {
    ConfigText c;
    c.materials = {};
    // The baseline box names material 2, which does not exist without a material line, and the
    // file would be refused.
    c.materialBoxes = {};
    const ReaderRun run = read(c);
    ASSERT_EQ(run.exitCode, returnedNormally);
    // The searched text runs on to the next "Number of" heading, so a third record after the
    // conductor would fail the test.
    EXPECT_NE(run.output.find("Number of materials: 2\n0:\tEpsilon: 1\tSigma: 0\n1:\tperfect conductor\n\nNumber of"),
              std::string::npos);
}

}  // namespace
}  // namespace velmora::testing
