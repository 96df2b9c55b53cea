// Writes that fail in the middle of a run: output.dat, a snapshot file and stimulus.out
// each linked to /dev/full (a disk with no space left), and output.dat outgrowing a
// file-size limit part-way through a record. The run ends with a message naming the
// file and exit code 255, and everything written before is kept: every file left is
// the beginning of the same file of an undisturbed run, in whole lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/child_process.h"
#include "tests/reliability/run_files.h"
#include "tests/run/run_directory.h"

namespace velmora::testing {
namespace {

// 12^3 cells with 4 layers, about 125 steps: a receiver record every step, a snapshot
// of a z plane (12 x 12 values) every 10 steps.
ConfigurationText faultedScene() {
    ConfigurationText c;
    c.simulationLength = "1.2e-9";
    c.snapshot = "10 3 6 6";
    return c;
}

struct FailedWrite {
    const char* name;
    const char* linkedToDevFull;  // a run file made a link to /dev/full, or nullptr
    long long fileSizeLimit;      // bytes per file, or -1
    const char* failingFile;      // the file the message names
    const char* message;          // with %s for the path of the failing file
    int records;                  // receiver records kept (-1: measured, at least one)
    int stimulusLines;            // stimulus lines kept (-1: as many as records)
    int snapshots;                // snapshot files kept (-1: one per 10 records begun)
};

void PrintTo(const FailedWrite& c, std::ostream* os) { *os << c.name; }

const FailedWrite failedWrites[] = {
    // The header cannot be written: only the empty stimulus record exists.
    {"OutputDatOnAFullDisk", "output.dat", -1, "output.dat", "WARNING!!\n\nCould not write to %s!\n\n", 0, 0, 0},
    // Step 10: its record is written, then its snapshot fails.
    {"SnapshotOnAFullDisk", "pic_00010.dat", -1, "pic_00010.dat", "Cannot generate %s. Dying.\n", 11, 10, 1},
    // Step 0: record and snapshot are written, then its stimulus line fails.
    {"StimulusRecordOnAFullDisk", "stimulus.out", -1, "stimulus.out", "WARNING!!\n\nCould not write to file %s!\n\n", 1,
     0, 1},
    // The trace reaches 6000 bytes part-way through a record (the snapshots take 1884
    // bytes, the stimulus record about 3400): the torn record is cut off again.
    {"OutputDatBeyondAFileSizeLimit", nullptr, 6000, "output.dat", "WARNING!!\n\nCould not write to %s!\n", -1, -1, -1},
};

class FailedWrites : public ::testing::TestWithParam<FailedWrite> {
protected:
    static void SetUpTestSuite() {
        referenceDirectory = new std::string(makeRunDirectory(faultedScene()));
        const ChildRun run = runVelmoraChild({{*referenceDirectory}});
        ASSERT_EQ(run.exitCode, 0) << run.error;
    }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(*referenceDirectory);
        delete referenceDirectory;
    }
    void TearDown() override {
        if (!directory.empty()) std::filesystem::remove_all(directory);
    }
    static std::string reference(const std::string& name) { return readFile(*referenceDirectory + "/" + name); }

    static std::string* referenceDirectory;
    std::string directory;
};

std::string* FailedWrites::referenceDirectory = nullptr;

TEST_P(FailedWrites, EndWithTheFileNamedAndKeepEverythingWrittenBefore) {
    const FailedWrite& c = GetParam();
    if (c.linkedToDevFull != nullptr && !std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    directory = makeRunDirectory(faultedScene());
    if (c.linkedToDevFull != nullptr) std::filesystem::create_symlink("/dev/full", directory + "/" + c.linkedToDevFull);
    ChildOptions options{{directory}};
    options.fileSizeLimit = c.fileSizeLimit;
    const ChildRun run = runVelmoraChild(options);

    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 255);
    const std::string failingPath = directory + "/" + c.failingFile;
    std::string message = c.message;
    message.replace(message.find("%s"), 2, failingPath);
    EXPECT_EQ(run.error, message);

    // Every file left is the beginning of the undisturbed run's file: the snapshots
    // whole, the trace and the stimulus record in whole lines.
    const std::size_t headerLines = lineCount(reference("output.dat")) - lineCount(reference("stimulus.out"));
    std::size_t records = 0, stimulusLines = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name == "sim.cfg" || entry.is_symlink()) continue;
        const std::string left = readFile(entry.path().string());
        SCOPED_TRACE(name);
        if (name == "output.dat") {
            EXPECT_TRUE(isLinePrefix(left, reference(name)));
            // A record has a column for the time and one per receiver, as many as the
            // header has lines.
            EXPECT_EQ(lineFault(left, headerLines, headerLines), "");
            records = lineCount(left) - std::min(lineCount(left), headerLines);
        } else if (name == "stimulus.out") {
            EXPECT_TRUE(isLinePrefix(left, reference(name)));
            stimulusLines = lineCount(left);
        } else {
            EXPECT_EQ(left, reference(name)) << "a snapshot written before the fault";
        }
    }
    if (c.records >= 0) {
        EXPECT_EQ(records, static_cast<std::size_t>(c.records));
    } else {
        // The limit cut the trace part-way through the run.
        EXPECT_GT(records, 0u);
        EXPECT_LT(records, lineCount(reference("stimulus.out")));
    }
    EXPECT_EQ(stimulusLines, c.stimulusLines >= 0 ? static_cast<std::size_t>(c.stimulusLines) : records);
    std::size_t snapshots = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        snapshots += entry.path().filename().string().rfind("pic_", 0) == 0 && !entry.is_symlink();
    EXPECT_EQ(snapshots, c.snapshots >= 0 ? static_cast<std::size_t>(c.snapshots) : (records + 9) / 10);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedWrites, ::testing::ValuesIn(failedWrites),
                         [](const ::testing::TestParamInfo<FailedWrite>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace velmora::testing
