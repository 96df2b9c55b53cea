// The configuration reader: file handling, the line reader, every row's check and
// warning, and the one verdict.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/config/config_reader_fixture.h"
#include "tests/support/test_support.h"
#include "velmora/config/configuration.h"
#include "velmora/config/configuration_reader.h"

namespace velmora::testing {
namespace {

// Each reader test hands a configuration to `read` or `readPath` and compares the captured exit
// code, standard output and error text with literal expectations; accepted files are also judged
// by the values left in the shared `config` and `scene`. Most inputs come from a `ConfigText`
// whose baseline rows are accepted, so a test changes just the rows it is about. Files with a
// single kind of fault sit in a table that drives one parameterised test, while mixed faults,
// early file ends and long lines have tests of their own. Because `config` outlives a read, a test
// that reads several files resets the process state before each one.
const std::string accepted = "Settings seem to be alright. Starting the computation.\n\n";

TEST_F(ConfigReaderTest, AcceptsTheBaselineAndSetsEveryValue) {
    const ReaderRun run = read(ConfigText{});
    // This has to be an ASSERT: after a refusal the values checked below would say nothing about
    // the reader.
    ASSERT_EQ(run.exitCode, returnedNormally) << run.error;
    EXPECT_EQ(run.error, "");
    // `rfind` with start position 0 can match only at index 0, so this is a prefix test. The run
    // summary that follows the accepted text is left to the summary tests.
    EXPECT_EQ(run.output.rfind("Opening configfile " + configPath() + "\n\n" + accepted, 0), 0u) << run.output;
    EXPECT_EQ(config.maxMemory, 100000000);
    EXPECT_EQ(config.stretchingExponent, 2);
    EXPECT_FLOAT_EQ(config.simulationLength, 1e-9f);
    EXPECT_EQ(config.nx, 10);
    EXPECT_FLOAT_EQ(config.dz, 0.005f);
    EXPECT_EQ(config.receiverDivider, 5);
    EXPECT_EQ(config.snapshotDivider, 10);
    EXPECT_EQ(config.snapshotPlane, 3);
    EXPECT_EQ(config.snapshotPosition, 5);
    EXPECT_EQ(config.snapshotMode, 4);
    EXPECT_EQ(config.pmlLayers, 2);
    // Counts just the material lines of the file. The baseline box still names material 2, because
    // ids 0 and 1 are free space and the perfect conductor.
    EXPECT_EQ(config.materialCount, 1);
    EXPECT_EQ(config.stimulusType, 2);
    EXPECT_FLOAT_EQ(config.stimulusStart, 1e-10f);
    EXPECT_FLOAT_EQ(config.stimulusFrequency, 3e-11f);
    EXPECT_EQ(config.stimulusComponent, 2);
    EXPECT_FLOAT_EQ(config.maxEpsilon, 4.0f);
}

TEST_F(ConfigReaderTest, SkipsCommentsBlankAndIndentedLinesAnywhere) {
    ConfigText c;
    c.format = "  \t\n\n   # indented comment before the first value\n#plain comment\n\n   3";
    // A `#` opens a comment only as the first visible character of a line. Here the row needs one
    // integer, so 5 is taken and the rest of the line, its `#` included, is ignored.
    c.receiverDivider = "\n\t# a comment between rows\n   \n\t5 steps between records # not a comment";
    const ReaderRun run = read(c);
    ASSERT_EQ(run.exitCode, returnedNormally) << run.error;
    EXPECT_EQ(config.receiverDivider, 5);
}

TEST_F(ConfigReaderTest, FileThatCannotBeOpenedEndsWithItsMessage) {
    const std::string missing = runDirectory + "/absent.cfg";
    const ReaderRun run = readPath(missing);
    // An unreadable path ends with its own message alone; the refusal text that closes a faulty
    // file is not expected here.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "Opening configfile " + missing + "\n\n");
    EXPECT_EQ(run.error, "Cannot open file " + missing + ". Please check this!\n");
}

TEST_F(ConfigReaderTest, FormatOtherThanThreeIsRefusedAtOnce) {
    // The rest of each file is full of faults: nothing after the first value is read.
    for (const std::string first : {"2", "4", "three", "99999999999", "# only a comment", ""}) {
        // For the last two entries the first line is skipped as a comment or a blank line, so the
        // following -1 becomes the first value and is refused as the format. The entry 99999999999
        // does not fit into 32 bits and must not wrap into an accepted number.
        SCOPED_TRACE("first value line: " + first);
        // The loop runs several reads inside one test body, so the state left by the previous file
        // has to be cleared by hand.
        resetProcessState();
        const ReaderRun run = read(first + "\n-1\n-1\n-1\n0\n");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.output, "Opening configfile " + configPath() + "\n\n");
        EXPECT_EQ(run.error,
                  "WARNING!!\n\nThis configfile (" + configPath() + ") is NOT suitable for this program.\n\n");
    }
}

// One faulty file, described as an edit of the accepted baseline. `warnings` leaves out the
// closing refusal, which the test appends itself.
struct FaultCase {
    const char* name;
    std::function<void(ConfigText&)> change;
    std::string warnings;  // every warning the file gives, in file order
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `FaultCase`. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class SingleFault : public ConfigReaderTest, public ::testing::WithParamInterface<FaultCase> {};

// Runs once per table entry. The whole error text is compared, so a missing, additional or
// reordered warning fails the case just as a wrong wording does.
TEST_P(SingleFault, PrintsItsWarningsThenTheOneVerdict) {
    ConfigText c;
    GetParam().change(c);
    const ReaderRun run = read(c);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.error, GetParam().warnings + refusal());
    // Output ends after the opening line: a refused file gets neither the accepted text nor a
    // summary.
    EXPECT_EQ(run.output, "Opening configfile " + configPath() + "\n\n");
}

// Entries change as few rows as possible, but a later row that depends on the changed one can add
// warnings of its own, and these belong in the expected text too. Adjacent string literals are
// joined by the compiler, so each one needs its own "\n".
const FaultCase faultCases[] = {
    {"NegativeMemory", [](ConfigText& c) { c.maxMemory = "-1"; }, "WARNING: max. allowed memory is less than 0!\n"},
    {"NegativeConductivity", [](ConfigText& c) { c.maxConductivity = "-0.5"; },
     "WARNING: max. conductivity is less than 0!\n"},
    {"NegativeStretching", [](ConfigText& c) { c.maxStretching = "-1"; }, "WARNING: max. stretching is less than 0!\n"},
    {"ZeroExponent", [](ConfigText& c) { c.stretchingExponent = "0"; },
     "WARNING: stretching-exponent must not be 0!\n"},
    {"NegativeLength", [](ConfigText& c) { c.simulationLength = "-1e-9"; },
     "WARNING: length of simulation is less than 0!\n"},
    {"NegativeCellsEachAxisInTurn",
     [](ConfigText& c) {
         // The baseline snapshot row stays in place, so its position 5 on plane 3 is now checked
         // against nz = -3 and gives the fourth warning.
         c.cells = "-1 -2 -3";
         // No box fits into negative extents, so the lists are emptied to keep box warnings out.
         // Their count rows then become 0, because `ConfigText` writes the list size when no count
         // is set.
         c.materialBoxes = c.transmitterBoxes = c.receiverBoxes = {};
     },
     "WARNING: number of cells in x-direction is less than 0!\n"
     "WARNING: number of cells in y-direction is less than 0!\n"
     "WARNING: number of cells in z-direction is less than 0!\n"
     "WARNING: snapshot plane position is out of range!\n"},
    {"NegativeCellSizes", [](ConfigText& c) { c.cellSizes = "-0.005 0.005 -0.005"; },
     "WARNING: cellsize in x-direction is less than 0!\nWARNING: cellsize in z-direction is less than 0!\n"},
    {"ZeroTimeStep", [](ConfigText& c) { c.dt = "0.0"; }, "WARNING: timestep is 0!\n"},
    {"NegativeReceiverDivider", [](ConfigText& c) { c.receiverDivider = "-5"; },
     "WARNING: receiver plot divider is less than 0!\n"},
    {"ZeroReceiverDivider", [](ConfigText& c) { c.receiverDivider = "0"; }, "WARNING: receiver plot divider is 0!\n"},
    {"NegativeSnapshotDivider", [](ConfigText& c) { c.snapshot = "-10 3 5 4"; },
     "WARNING: snapshot plot divider is less than 0!\n"},
    {"ZeroSnapshotDivider", [](ConfigText& c) { c.snapshot = "0 3 5 4"; }, "WARNING: snapshot plot divider is 0!\n"},
    {"SnapshotsMoreOftenThanRecords", [](ConfigText& c) { c.snapshot = "4 3 5 4"; },
     "WARNING: snapshot plot divider is smaller than the receiver plot divider!\n"},
    {"PlaneFourSkipsThePositionButNotTheMode", [](ConfigText& c) { c.snapshot = "10 4 99 8"; },
     "WARNING: snapshot plane number is not valid!\nWARNING: snapshot mode is not valid!\n"},
    {"PositionEqualToTheExtentOfItsAxis", [](ConfigText& c) { c.snapshot = "10 2 10 4"; },
     "WARNING: snapshot plane position is out of range!\n"},
    {"NegativePosition", [](ConfigText& c) { c.snapshot = "10 1 -1 -1"; },
     "WARNING: snapshot plane position is out of range!\nWARNING: snapshot mode is not valid!\n"},
    {"NegativeLayers", [](ConfigText& c) { c.pmlLayers = "-1"; }, "WARNING: number of PM-Layers is less than 0!\n"},
    {"NegativeMaterialCountMeansNoLines",
     [](ConfigText& c) {
         // The count has to be set explicitly, since the size of a list can't be negative. The
         // emptied list makes the material box count the very next row.
         c.materialCount = "-1";
         c.materials = {};
         // Names material 1, the conductor, which exists without any material line. The baseline
         // box uses id 2, the first material of the file, and would add a warning here.
         c.materialBoxes = {"0 0 0 3 3 3 1"};
     },
     "WARNING: number different materials is less than 0!\n"},
    {"NegativeEpsilonAndSigma",
     [](ConfigText& c) {
         // Warnings number the material lines from 0, so "material 1" is the second line, although
         // its record in the material table is number 3. Both fields of one line are checked and
         // each gives its own warning.
         c.materials = {"4 0", "-2 -1"};
     },
     "WARNING: epsilon for material 1 is less than 0!\nWARNING: sigma for material 1 is less than 0!\n"},
    {"ZeroEpsilon", [](ConfigText& c) { c.materials = {"0 0.5"}; }, "WARNING: epsilon for material 0 is 0!\n"},
    {"MaterialBoxReachingTheExtent",
     [](ConfigText& c) {
         // Corners are cell indices, 0 to 9 on an axis of 10 cells, so the 10 in the second box is
         // the first value outside. The valid box before it shows that the number in the warning
         // is the position in the list.
         c.materialBoxes = {"0 0 0 3 3 3 2", "0 0 0 10 3 3 2"};
     },
     "WARNING: error in material box #1 coordinated\n"},
    {"MaterialBoxWithSwappedCorners", [](ConfigText& c) { c.materialBoxes = {"3 0 0 2 3 3 2"}; },
     "WARNING: error in material box #0 coordinated\n"},
    {"MaterialBoxOfAnUndefinedMaterial",
     [](ConfigText& c) {
         // With one material line the valid ids are 0 to 2. The two boxes take the nearest values
         // outside, 3 and -1, with corners that are in range so that just the material check
         // fires.
         c.materialBoxes = {"0 0 0 1 1 1 3", "0 0 0 1 1 1 -1"};
     },
     "WARNING: material 3 of material box #0 does not exist!\n"
     "WARNING: material -1 of material box #1 does not exist!\n"},
    {"NegativeTransmitterBoxCount",
     [](ConfigText& c) {
         // A negative count reads no box lines, so the list must be empty too; otherwise the
         // stimulus row would be looked for in a box line.
         c.transmitterBoxCount = "-1";
         c.transmitterBoxes = {};
     },
     "WARNING: number of transmitter boxes is less than 0!\n"},
    {"TransmitterBoxesOutsideOrWithoutStep",
     [](ConfigText& c) {
         // The last field is the step, which must not be 0, and box #2 fails by its z of -1. Both
         // faults share one message, and the valid box #1 between them stays silent.
         c.transmitterBoxes = {"5 5 5 5 5 5 0", "5 5 5 5 5 5 1", "0 0 -1 0 0 0 1"};
     },
     "WARNING: error in transmitter box #0 coordinates \nWARNING: error in transmitter box #2 coordinates \n"},
    {"StimulusComponentNine", [](ConfigText& c) { c.stimulus = "2 1.0 1e-10 3e-11 0 9"; },
     "WARNING: stimulus component of the transmitter is out of range\n"},
    {"NegativeReceiverBoxCount",
     [](ConfigText& c) {
         c.receiverBoxCount = "-2";
         c.receiverBoxes = {};
     },
     "WARNING: number of receiver boxes is less than 0!\n"},
    {"ReceiverBoxesOfModeEightOrStepZero",
     [](ConfigText& c) {
         // The fields after the six corners are mode and step. Box #0 fails by mode 8 and box #1
         // by step 0, while its mode 7 is still valid. Box #2 is accepted with mode 0 and with 9,
         // the last index of each axis.
         c.receiverBoxes = {"0 0 0 4 0 0 8 2", "0 0 0 4 0 0 7 0", "0 0 0 9 9 9 0 3"};
     },
     "WARNING: error in receiver box #0 coordinates \nWARNING: error in receiver box #1 coordinates \n"},
    {"StepCountBeyond32Bits",
     [](ConfigText& c) {
         // Both numbers are finite as single-precision values, so the rows are read without a
         // warning. Their quotient of about 1e50 is what exceeds the 32-bit step count.
         c.simulationLength = "1e30";
         c.dt = "1e-20";
     },
     "WARNING: number of simulation steps does not fit into 32 bits!\n"},
    {"LayersBeyondAny64BitEstimate", [](ConfigText& c) { c.pmlLayers = "2000000000"; },
     "WARNING: storage estimate of the grid does not fit into 64 bits!\n"},
    // nz stays 0: the later checks see the value as it stands.
    {"RowWithTooFewFields", [](ConfigText& c) { c.cells = "10 10"; },
     "WARNING: could not read the number of cells nx ny nz!\nWARNING: snapshot plane position is out of range!\n"
     "WARNING: error in material box #0 coordinated\nWARNING: error in transmitter box #0 coordinates \n"
     "WARNING: error in receiver box #0 coordinates \n"},
    {"IntegerBeyond32Bits", [](ConfigText& c) { c.receiverDivider = "4294967301"; },
     "WARNING: could not read the receiver plot divider!\n"},
    {"MemoryBeyond64Bits", [](ConfigText& c) { c.maxMemory = "9223372036854775808"; },
     "WARNING: could not read the max. allowed memory!\n"},
    {"RealThatIsNotFinite",
     [](ConfigText& c) {
         // None of the three is a finite single-precision value; 1e39 is beyond the largest float
         // of about 3.4e38. The warnings come in file order, not in the order of these
         // assignments, and the unread time step does not add the "timestep is 0" warning.
         c.dt = "inf";
         c.maxConductivity = "1e39";
         c.cellSizes = "0.005 nan 0.005";
     },
     "WARNING: could not read the max. conductivity!\nWARNING: could not read the cellsizes dx dy dz!\n"
     "WARNING: could not read the timestep!\n"},
    {"ListLinesThatDoNotParse",
     [](ConfigText& c) {
         // The one-field material line, the box lines without their last field and the `x` in
         // place of a number all count as unreadable. Transmitter box #1 still gets its range
         // warning for the corner -1, so a bad line does not end its list.
         c.materials = {"4"};
         c.materialBoxes = {"0 0 0 3 3 3"};
         c.transmitterBoxes = {"5 5 x 5 5 5 1", "0 0 0 -1 0 0 1"};
         // Five of the six fields; the component is missing, and the whole row is reported instead
         // of the single field.
         c.stimulus = "2 1.0 1e-10 3e-11 0";
         c.receiverBoxes = {"0 0 0 4 0 0 6"};
     },
     "WARNING: could not read epsilon and sigma of material 0!\nWARNING: could not read material box #0!\n"
     "WARNING: could not read transmitter box #0!\nWARNING: error in transmitter box #1 coordinates \n"
     "WARNING: could not read the stimulus type, amplitude, start, frequency, shape and component!\n"
     "WARNING: could not read receiver box #0!\n"},
};

// GoogleTest uses the returned name as the suffix of the test name, so each `name` in the table
// must be unique and consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rows, SingleFault, ::testing::ValuesIn(faultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// The file is written as plain text because `ConfigText` puts out every row and can't end early.
TEST_F(ConfigReaderTest, FileEndingEarlyWarnsOncePerMissingRowAndList) {
    // Ends after the material count: the material list, the box counts, the stimulus
    // and the receiver count are all missing; one warning covers the rest of a list.
    const ReaderRun run = read("3\n1000000\n1\n1\n2\n1e-9\n10 10 10\n0.005 0.005 0.005\n-0.99\n5\n10 3 5 4\n2\n3\n");
    EXPECT_EQ(run.exitCode, 1);
    // Three materials are announced, yet just material 0 is reported. The unreadable box counts
    // give one warning each and no box warnings, so they act as zero.
    EXPECT_EQ(run.error,
              "WARNING: could not read epsilon and sigma of material 0!\n"
              "WARNING: could not read the number of material boxes!\n"
              "WARNING: could not read the number of transmitter boxes!\n"
              "WARNING: could not read the stimulus type, amplitude, start, frequency, shape and component!\n"
              "WARNING: could not read the number of receiver boxes!\n" +
                  refusal());
}

TEST_F(ConfigReaderTest, HugeBoxCountAtTheEndOfTheFileGivesOneWarning) {
    ConfigText c;
    // The largest signed 32-bit value, so the count itself is valid. The file holds one box: #0 is
    // read, #1 meets the end of the file, and the reader must stop there instead of warning about
    // two billion more.
    c.receiverBoxCount = "2147483647";
    const ReaderRun run = read(c);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.error, "WARNING: could not read receiver box #1!\n" + refusal());
}

// Lines are numbered as they stand in the file, with comments and blank lines counted. An overlong
// line is refused even if it is a comment that would otherwise be skipped.
TEST_F(ConfigReaderTest, LineLongerThan3999CharactersIsRefusedByItsNumber) {
    ConfigText c;
    c.format = "# comment\n\n3";                                   // rows start on line 4
    c.maxConductivity = "1.0" + std::string(3996, ' ');            // 3999 characters: fits
    c.maxStretching = "1.0" + std::string(3997, ' ');              // 4000 characters, line 6
    c.stretchingExponent = "# " + std::string(4100, 'x') + "\n2";  // long comment, line 7
    const ReaderRun run = read(c);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.error,
              "WARNING: line 6 is longer than 3999 characters!\n"
              "WARNING: line 7 is longer than 3999 characters!\n" +
                  refusal());
    EXPECT_FLOAT_EQ(config.maxConductivity, 1.0f);
    EXPECT_EQ(config.stretchingExponent, 2);
}

TEST_F(ConfigReaderTest, ChecksUseTheValuesAsReadAndAllWarningsPrecedeTheVerdict) {
    ConfigText c;
    // Shrinking y to 4 cells also puts the unchanged baseline transmitter at y = 5 outside the
    // grid, which explains the transmitter warning below.
    c.cells = "10 4 10";
    c.snapshot = "10 2 4 4";  // checked against the ny of this file
    c.dt = "0";
    c.materials = {"-1 0", "2 -3"};
    // Two material lines make ids 0 to 3 valid. The corners reach index 3 and still fit the 4
    // cells in y, so the material id is the only fault of this box.
    c.materialBoxes = {"0 0 0 3 3 3 9"};
    c.receiverBoxes = {"0 5 0 0 5 0 1 1"};
    const ReaderRun run = read(c);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.error,
              "WARNING: timestep is 0!\n"
              "WARNING: snapshot plane position is out of range!\n"
              "WARNING: epsilon for material 0 is less than 0!\n"
              "WARNING: sigma for material 1 is less than 0!\n"
              "WARNING: material 9 of material box #0 does not exist!\n"
              "WARNING: error in transmitter box #0 coordinates \n"
              "WARNING: error in receiver box #0 coordinates \n" +
                  refusal());
}

TEST_F(ConfigReaderTest, AcceptsWhatThePassingChecksAllow) {
    ConfigText c;
    c.maxMemory = "5000000000000";  // beyond 32 bits
    c.stretchingExponent = "-2";    // negative exponents are valid
    // A negative time step is a factor of the Courant limit, so -0.5 asks for half of it; the last
    // check of this test confirms that.
    c.dt = "-0.5";
    c.materialBoxCount = "-3";  // no warning, no boxes
    c.materialBoxes = {};
    c.stimulus = "7 1.0 1e-10 3e-11 0 1";  // an unknown type is a zero stimulus
    const ReaderRun run = read(c);
    ASSERT_EQ(run.exitCode, returnedNormally) << run.error;
    EXPECT_EQ(config.maxMemory, 5000000000000);
    EXPECT_EQ(config.stretchingExponent, -2);
    EXPECT_FLOAT_EQ(config.dt, 0.5f * config.courantLimit);
}

// The name is what follows the last slash and the directory is what stands before it, so
// "run//sim.cfg" gives "run/" and "sim.cfg". A bare file name gives the directory ".", and a run
// directory that is not part of the path must not show up in the result.
TEST(VerdictPath, ShowsTheConfigurationPathOnce) {
    struct Case {
        std::string runDirectory, configPath, directory, name;
    };
    const Case cases[] = {
        {"run", "run/sim.cfg", "run", "sim.cfg"},
        {"run/", "run//sim.cfg", "run/", "sim.cfg"},
        {"/tmp/a b", "/tmp/a b/other.cfg", "/tmp/a b", "other.cfg"},
        {"elsewhere", "some/dir/x.cfg", "some/dir", "x.cfg"},
        {"elsewhere", "x.cfg", ".", "x.cfg"},
    };
    for (const Case& c : cases) {
        const VerdictPath path = verdictPathOf(c.runDirectory, c.configPath);
        EXPECT_EQ(path.directory, c.directory) << c.configPath;
        EXPECT_EQ(path.name, c.name) << c.configPath;
    }
}

TEST_F(ConfigReaderTest, ShippedPointSourceExampleIsAccepted) {
    // `PROJECT_SOURCE_DIR` must be defined by the build as a string. It makes the path independent
    // of the directory the tests are started from.
    const ReaderRun run = readPath(std::string(PROJECT_SOURCE_DIR) + "/examples/point-source/sim.cfg");
    ASSERT_EQ(run.exitCode, returnedNormally) << run.error;
    EXPECT_EQ(run.error, "");
    // These figures repeat the contents of the example, so a change to its grid, layers or boxes
    // has to be made here as well. The step count has just a lower bound.
    EXPECT_EQ(config.nx, 40);
    EXPECT_EQ(config.pmlLayers, 8);
    EXPECT_EQ(scene.transmitterCells.size(), 1u);
    EXPECT_EQ(scene.receiverCells.size(), 5u);
    EXPECT_GT(config.stepCount, 100);
}

}  // namespace
}  // namespace velmora::testing
