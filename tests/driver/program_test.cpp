// Whole-program runs of the built velmora on run directories made by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"
#include "tests/support/text_patterns.h"

namespace velmora::testing {
namespace {

// Starts the built executable as a separate process and checks its exit status, both streams and
// the files it leaves. Every test gets its own temporary directory with an empty run directory
// inside, into which installConfig copies a configuration before run starts the program. The
// working directory is the parent, so the tests pass the relative name run and the expected
// messages hold no temporary path.
class VelmoraProgram : public ::testing::Test {
protected:
    void SetUp() override {
        workDirectory = makeTemporaryDirectory("velmora-program");
        std::filesystem::create_directory(workDirectory + "/run");
    }
    void TearDown() override { std::filesystem::remove_all(workDirectory); }

    void installConfig(const std::string& dataFile, const std::string& name) {
        writeFile(workDirectory + "/run/" + name, readFile(std::string(TEST_SOURCE_DIR) + "/data/" + dataFile));
    }
    ProgramRun run(const std::string& arguments) {
        // The single quotes keep an executable path with spaces together as one word of the
        // command line.
        return runProgram(std::string("'") + VELMORA_EXECUTABLE + "' " + arguments, workDirectory);
    }
    static std::string expected(const std::string& file) {
        return readFile(std::string(TEST_SOURCE_DIR) + "/expected/" + file);
    }

    std::string workDirectory;
};

// The expected output runs from the default-name message to the allocation line. The
// progress lines after it carry a wall-clock estimate, so they are matched by their
// pattern, one per step, followed by the end message.
TEST_F(VelmoraProgram, AcceptedRunPrintsSummaryAndMemoryReportByteForByte) {
    installConfig("point_source.cfg", "sim.cfg");
    const ProgramRun result = run("run");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.error, "");
    const std::string reference = expected("point_source.out");
    // An empty reference would match the empty prefix of any output, so the comparison below would
    // prove nothing.
    ASSERT_FALSE(reference.empty());
    // This must stop the test when the output is too short, because substr throws when its start
    // lies past the end of the string.
    ASSERT_GE(result.output.size(), reference.size());
    EXPECT_EQ(result.output.substr(0, reference.size()), reference);
    EXPECT_TRUE(isProgressThenEnd(result.output.substr(reference.size()), 105))
        << result.output.substr(reference.size());
    EXPECT_TRUE(std::filesystem::exists(workDirectory + "/run/stimulus.out"));
}

TEST_F(VelmoraProgram, SeveralFaultsGiveEveryWarningInFileOrderAndOneVerdict) {
    installConfig("several_faults.cfg", "faulty.cfg");
    const ProgramRun result = run("run faulty.cfg ignored-third-argument");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.output, "Opening configfile run/faulty.cfg\n\n");
    const std::string reference = expected("several_faults.err");
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(result.error, reference);
    EXPECT_FALSE(std::filesystem::exists(workDirectory + "/run/stimulus.out"));
}

TEST_F(VelmoraProgram, MissingRunDirectoryArgumentEndsWithMinusOne) {
    const ProgramRun result = run("");
    // The process status keeps only the low eight bits of the exit code, so -1 arrives here as
    // 255.
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.error,
              "WARNING!!\n\nPlease ensure you provide a valid directory-file name as an argument.\n\n"
              "Usage: velmora [OPTIONS] RUNDIR [CONFIGNAME]   (velmora --help lists the options)\n");
}

}  // namespace
}  // namespace velmora::testing
