// Runs ended from outside while they write records of more than a megabyte (80,000
// receivers): SIGINT, SIGTERM and SIGHUP let the write under way finish, name the step
// and end with 128 + the signal; a file-size limit (`ulimit -f`, SIGXFSZ at its default
// action) cuts the file back to its last whole line, names the file and the step and
// ends with 255. Every file left is the beginning of an undisturbed run's file in whole
// lines, and no other file appears in the run directory. SIGKILL cannot be caught:
// there only the last line may be torn.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/child_process.h"
#include "tests/reliability/run_files.h"
#include "tests/run/run_directory.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t receivers = 40 * 40 * 50;
constexpr std::size_t columns = 1 + receivers;  // also the number of header lines

// Records of 80,001 numbers (1.1 MB) every step: about 30 steps for the undisturbed
// reference, about 3000 (a minute) for the runs the test ends, which write the same
// files up to their end.
ConfigurationText largeRecords(const char* simulationLength) {
    ConfigurationText c;
    c.cells = "40 40 50";
    c.pmlLayers = "2";
    c.simulationLength = simulationLength;
    c.snapshot = "10 3 25 6";
    c.transmitterBoxes = {"20 20 25 20 20 25 1"};
    c.receiverBoxes = {"0 0 0 39 39 49 6 1"};
    return c;
}

struct Interruption {
    std::string name;
    int signal;               // sent once the third record is being written (0: none)
    long long fileSizeLimit;  // bytes (-1: none)
    int exitCode;             // -1: ended by the signal
    std::string message;      // the error stream's text after "<run directory>/" ("" for SIGKILL)
};

void PrintTo(const Interruption& c, std::ostream* os) { *os << c.name; }

// Drops a last line without its line end.
std::string wholeLines(const std::string& text) { return text.substr(0, text.rfind('\n') + 1); }

class InterruptedRunTest : public ::testing::TestWithParam<Interruption> {
protected:
    static void SetUpTestSuite() {
        referenceDirectory = new std::string(makeRunDirectory(largeRecords("3e-10")));
        const ChildRun run = runVelmoraChild({{*referenceDirectory}});
        ASSERT_EQ(run.exitCode, 0) << run.error;
    }
    static void TearDownTestSuite() {
        fs::remove_all(*referenceDirectory);
        delete referenceDirectory;
    }
    static std::string* referenceDirectory;
};

std::string* InterruptedRunTest::referenceDirectory = nullptr;

TEST_P(InterruptedRunTest, LeavesWholeLinesAndNamesTheStep) {
    const Interruption& c = GetParam();
    const std::string referenceTrace = readFile(*referenceDirectory + "/output.dat");
    const std::string referenceStimulus = readFile(*referenceDirectory + "/stimulus.out");
    const std::size_t steps = lineCount(referenceStimulus);
    const std::size_t headerEnd = referenceTrace.find('\n', referenceTrace.rfind("# Receiver")) + 1;
    const std::size_t recordBytes = (referenceTrace.size() - headerEnd) / steps;
    ASSERT_GT(recordBytes, 1000000u);
    const std::size_t headerBytes = headerEnd;

    const std::string directory = makeRunDirectory(largeRecords("3e-8"));
    ChildOptions options{{directory}};
    options.fileSizeLimit = c.fileSizeLimit;
    options.fileSizeSignalIgnored = false;
    options.timeLimitSeconds = 120.0;
    const auto start = std::chrono::steady_clock::now();
    if (c.signal != 0) {
        options.signalToSend = c.signal;
        // Once two records are on disk, the third is being written.
        options.signalWhen = [&] {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(directory + "/output.dat", error);
            const std::uintmax_t traceBytes = error ? 0 : size;
            return traceBytes >= headerBytes + 2 * recordBytes + recordBytes / 3 ||
                   std::chrono::steady_clock::now() - start >= std::chrono::seconds(60);
        };
    }
    const ChildRun run = runVelmoraChild(options);

    if (c.exitCode < 0) {
        EXPECT_EQ(run.signal, c.signal);
    } else {
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitCode, c.exitCode);
        std::string expected = c.message;
        const std::size_t at = expected.find("@");
        if (at != std::string::npos) expected.replace(at, 1, directory);
        EXPECT_NE(run.error.find(expected), std::string::npos) << run.error;
    }
    std::string trace = readFile(directory + "/output.dat");
    std::string stimulus = readFile(directory + "/stimulus.out");
    if (c.signal == SIGKILL) {
        trace = wholeLines(trace);
        stimulus = wholeLines(stimulus);
    }
    EXPECT_EQ(lineFault(trace, columns, columns), "");
    EXPECT_EQ(lineFault(stimulus, 0, 2), "");
    EXPECT_TRUE(isLinePrefix(trace, referenceTrace));
    EXPECT_TRUE(isLinePrefix(stimulus, referenceStimulus));
    EXPECT_FALSE(run.hung);
    EXPECT_LT(lineCount(stimulus), steps) << "the run was not cut short";
    const std::vector<std::string> expectedNames = fileNames(*referenceDirectory);
    for (const std::string& name : fileNames(directory))
        EXPECT_TRUE(std::binary_search(expectedNames.begin(), expectedNames.end(), name)) << name;
    fs::remove_all(directory);
}

const std::string stopped = ": every file ends with a whole line. The run stops here.\n\n";

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedRunTest,
    ::testing::Values(
        Interruption{"Sigint", SIGINT, -1, 130, "after @/output.dat was written" + stopped},
        Interruption{"Sigterm", SIGTERM, -1, 143, "after @/output.dat was written" + stopped},
        Interruption{"Sighup", SIGHUP, -1, 129, "after @/output.dat was written" + stopped},
        Interruption{"FileSizeLimitInTheHeader", 0, 2000000, 255,
                     "Could not write to @/output.dat!\n\nSIGXFSZ (file-size limit) before the first step: the file "
                     "was cut back to its last whole line.\n"},
        Interruption{"FileSizeLimitInARecord", 0, 12000000, 255,
                     "Could not write to @/output.dat!\nSIGXFSZ (file-size limit) at step "}),
    [](const ::testing::TestParamInfo<Interruption>& info) { return info.param.name; });

// What the readers rely on: after SIGKILL only the last line may be torn.
INSTANTIATE_TEST_SUITE_P(Uncatchable, InterruptedRunTest,
                         ::testing::Values(Interruption{"Sigkill", SIGKILL, -1, -1, ""}),
                         [](const ::testing::TestParamInfo<Interruption>& info) { return info.param.name; });

}  // namespace
}  // namespace velmora::testing
