// Accepted settings whose numbers stop being finite: a Gaussian width of 0, a stimulus
// beyond the single-precision range, a cell size of 0, a permittivity below 1 that
// breaks the Courant limit, an extreme layer conductivity, a negative exponent of the
// power pulse. Each run stops at the receiver record that first sees a NaN or an
// infinity in the fields (or at once when the stimulus value is one), names that step,
// exits with 255 and leaves only whole lines of finite values: one stimulus line for
// each step before it, and one record for each step before it (and the stopped step's
// own record, when the stimulus stopped the run after that record was written). Where the scene
// holds a permittivity below 1 the summary adds the Courant remark for that material.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/reliability/child_process.h"
#include "tests/reliability/run_files.h"
#include "tests/run/run_directory.h"

namespace velmora::testing {
namespace {

struct UnstableCase {
    std::string name;
    ConfigurationText configuration;
    std::string what;  // the value named by the message
};

void PrintTo(const UnstableCase& c, std::ostream* os) { *os << c.name; }

ConfigurationText with(void (*change)(ConfigurationText&)) {
    ConfigurationText c;
    c.simulationLength = "2e-10";
    change(c);
    return c;
}

bool holdsNonFiniteText(const std::string& text) {
    return text.find("nan") != std::string::npos || text.find("inf") != std::string::npos;
}

class UnstableRunTest : public ::testing::TestWithParam<UnstableCase> {};

TEST_P(UnstableRunTest, StopsAtTheFirstNonFiniteRecordKeepingTheFiniteLines) {
    const std::string directory = makeRunDirectory(GetParam().configuration);
    const ChildRun run = runVelmoraChild({{directory}});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 255) << run.error;
    const std::string opening = "WARNING!!\n\nThe " + GetParam().what + " is not finite (NaN or infinite) at step ";
    const std::string closing = ": the run is unstable and stops here.\n\n";
    const std::size_t at = run.error.find(opening);
    ASSERT_NE(at, std::string::npos) << run.error;
    std::size_t digits = 0;
    const std::size_t step = std::stoul(run.error.substr(at + opening.size()), &digits);
    EXPECT_EQ(run.error.substr(at + opening.size() + digits), closing);
    const std::string trace = readFile(directory + "/output.dat");
    const std::string stimulus = readFile(directory + "/stimulus.out");
    const std::size_t receivers = 3;  // the default receiver box, every step
    EXPECT_EQ(lineFault(trace, 1 + receivers, 1 + receivers), "");
    EXPECT_EQ(lineFault(stimulus, 0, 2), "");
    EXPECT_FALSE(holdsNonFiniteText(trace)) << trace;
    EXPECT_FALSE(holdsNonFiniteText(stimulus)) << stimulus;
    const std::size_t ownRecord = GetParam().what == "stimulus value" ? 1 : 0;
    EXPECT_EQ(lineCount(trace), 1 + receivers + step + ownRecord);
    EXPECT_EQ(lineCount(stimulus), step);
    std::filesystem::remove_all(directory);
}

INSTANTIATE_TEST_SUITE_P(
    NonFiniteNumbers, UnstableRunTest,
    ::testing::Values(
        UnstableCase{"GaussianWidthZero", with([](ConfigurationText& c) { c.stimulus = "2 1 1.5e-10 0 0 2"; }),
                     "stimulus value"},
        UnstableCase{"StimulusBeyondFloatRange",
                     with([](ConfigurationText& c) { c.stimulus = "2 1e38 1.5e-10 3e-11 0 2"; }), "stimulus value"},
        UnstableCase{"CellSizeZero", with([](ConfigurationText& c) {
                         c.cellSizes = "0.005 0 0.005";
                         c.dt = "1e-12";
                     }),
                     "stimulus value"},
        UnstableCase{"PermittivityBelowOneBreaksCourant", with([](ConfigurationText& c) {
                         c.simulationLength = "5e-9";
                         c.materials = {"0.25 0"};
                         c.materialBoxes = {"0 0 0 11 11 11 2"};
                     }),
                     "electric field"},
        UnstableCase{"ExtremeLayerConductivity", with([](ConfigurationText& c) { c.layers = "1e38 1 2"; }),
                     "electric field"},
        UnstableCase{"NegativePowerPulseExponent", with([](ConfigurationText& c) { c.stimulus = "3 1 0 1e9 -1 2"; }),
                     "stimulus value"}),
    [](const ::testing::TestParamInfo<UnstableCase>& info) { return info.param.name; });

struct CourantCase {
    std::string name;
    std::string material;
    std::string dt;
    std::string remark;  // the line after the free-space Courant remark ("" for none)
};

void PrintTo(const CourantCase& c, std::ostream* os) { *os << c.name; }

class LowPermittivityRemarkTest : public ::testing::TestWithParam<CourantCase> {};

TEST_P(LowPermittivityRemarkTest, FollowsTheFreeSpaceCourantRemark) {
    ConfigurationText c;
    c.simulationLength = "1e-11";
    c.dt = GetParam().dt;
    c.materials = {GetParam().material, "0.5 0"};  // the second material is painted nowhere
    c.materialBoxes = {"0 0 0 5 5 5 2"};
    const std::string directory = makeRunDirectory(c);
    const ChildRun run = runVelmoraChild({{directory}});
    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_NE(run.output.find("Remarks:\nCourant-criterion OK.\n" + GetParam().remark + "Cellsize: "),
              std::string::npos)
        << run.output;
    std::filesystem::remove_all(directory);
}

// dx = dy = dz = 0.005 m: the free-space limit is 0.005/(c*sqrt(3)) = 9.629e-12 s.
INSTANTIATE_TEST_SUITE_P(
    CourantRemark, LowPermittivityRemarkTest,
    ::testing::Values(
        CourantCase{"QuarterPermittivityHalvesTheLimit", "0.25 0", "-0.99",
                    "Courant-criterion with epsilon 0.25: the limit shrinks by its square root to 0.004815ns, NOT OK! "
                    "(dt / good) <   0.51\n"},
        CourantCase{"StepStillBelowTheShrunkLimit", "0.9 0", "-0.9",
                    "Courant-criterion with epsilon 0.9: the limit shrinks by its square root to 0.009135ns, OK.\n"},
        CourantCase{"DenserMaterialOnlyNoRemark", "4 0", "-0.99", ""}),
    [](const ::testing::TestParamInfo<CourantCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velmora::testing
