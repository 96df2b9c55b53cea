/*
 * Checks what the time loop leaves on disk and on the console for runs of 0 to 100 steps. A test
 * builds a small scene, changes the global config and scene, then calls run(), which opens the
 * stimulus record, writes the receiver header and drives the loop. The assertions afterwards read
 * the files back from a temporary directory made for that test. Settings therefore have to be in
 * place before run(), and files are read only after it returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/run/run_fixture.h"
#include "tests/support/test_support.h"
#include "velmora/driver/stimulus.h"
#include "velmora/driver/time_loop.h"
#include "velmora/output/receiver_trace.h"
#include "velmora/output/stimulus_record.h"

namespace velmora {
namespace {

class TimeLoop : public testing::SmallRun {
protected:
    void SetUp() override {
        testing::SmallRun::SetUp();
        files.runDirectory = testing::makeTemporaryDirectory("velmora-loop");
        files.outputPath = files.runDirectory + "/output.dat";
        files.stimulusPath = files.runDirectory + "/stimulus.out";
    }
    // gtest calls this even after a failed ASSERT, so the directory goes away in that case too.
    // The base class is torn down last, mirroring SetUp().
    void TearDown() override {
        std::filesystem::remove_all(files.runDirectory);
        testing::SmallRun::TearDown();
    }

    // Runs the loop for `steps` steps; returns the console output.
    std::string run(int steps) {
        config.stepCount = steps;
        std::FILE* stimulusFile = openStimulusRecord(files.stimulusPath);
        if (stimulusFile == nullptr) {
            // ASSERT_* cannot be used in a function that returns a value, so the failure is
            // recorded and the empty string returned. The record matters because
            // NoStepsWritesNothing expects an empty string.
            ADD_FAILURE() << "cannot create " << files.stimulusPath;
            return "";
        }
        writeReceiverHeader(files.outputPath);
        // Done here rather than in SetUp() because tests choose their waveform between build() and
        // this call.
        stimulus.stimulusPeak = computeStimulusPeak();
        testing::CapturedConsole console;
        runTimeLoop(files, stimulusFile, 0);
        // Closing flushes buffered lines, so the tests see the whole record when they read the
        // file.
        std::fclose(stimulusFile);
        return console.output();
    }

    std::vector<std::string> snapshotNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(files.runDirectory)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("pic_", 0) == 0) names.push_back(name);
        }
        // Directory iteration has no defined order. With five zero-padded digits, sorting by text
        // is also sorting by number.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> fileLines(const std::string& path) const {
        std::vector<std::string> result;
        std::istringstream in(testing::readFile(path));
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }

    RunPaths files;
};

TEST_F(TimeLoop, RecordsAndSnapshotsFollowTheirDividers) {
    build(3, 3, 3, 1);
    config.receiverDivider = 10;
    config.snapshotDivider = 20;
    const std::string console = run(100);
    const auto records = fileLines(files.outputPath);
    // Steps 0, 10, ..., 90 are recorded: ten records after a single header line, as this scene has
    // no receiver cells.
    ASSERT_EQ(records.size(), 1u + 10u);
    for (int r = 0; r < 10; ++r) {
        const double expected = static_cast<double>(stepTime(10 * r)) * 1e9;
        // std::stod stops at the first space, so only the time column, in nanoseconds, is
        // compared. For r = 0 the tolerance is 0 and the time must be exactly 0.
        EXPECT_NEAR(std::stod(records[1 + r]), expected, 1e-6 * expected) << r;
    }
    // A snapshot's number is its step divided by receiverDivider: step 20 gives 20 / 10 = 2, hence
    // the even numbers.
    EXPECT_EQ(snapshotNames(), (std::vector<std::string>{"pic_00000.dat", "pic_00002.dat", "pic_00004.dat",
                                                         "pic_00006.dat", "pic_00008.dat"}));
    EXPECT_EQ(fileLines(files.stimulusPath).size(), 100u);
    EXPECT_EQ(std::count(console.begin(), console.end(), '\r'), 100);
}

TEST_F(TimeLoop, EqualDividersNumberSnapshotsWithoutGaps) {
    build(3, 3, 3, 1);
    config.receiverDivider = 5;
    config.snapshotDivider = 5;
    run(15);
    // Steps 0, 5 and 10 divided by 5 give 0, 1 and 2.
    EXPECT_EQ(snapshotNames(), (std::vector<std::string>{"pic_00000.dat", "pic_00001.dat", "pic_00002.dat"}));
}

TEST_F(TimeLoop, OneStepRecordsTheInitialFields) {
    build(3, 3, 3, 1);
    scene.receiverCells = {{1, 1, 1, E_total}};
    scene.transmitterCells = {{1, 1, 1}};
    config.stimulusType = 1;  // squared sine: positive from the second step on
    config.stimulusAmplitude = 1.0f;
    config.stimulusFrequency = 1e9f;
    config.stimulusShape = 2.0f;
    run(1);
    const auto records = fileLines(files.outputPath);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2], "0.000000e+00 0.000000e+00");
    EXPECT_EQ(snapshotNames(), std::vector<std::string>{"pic_00000.dat"});
    EXPECT_EQ(fileLines(files.stimulusPath), std::vector<std::string>{"0.000000e+00 0.000000e+00"});
}

TEST_F(TimeLoop, NoStepsWritesNothing) {
    build(3, 3, 3, 0);
    const std::string console = run(0);
    EXPECT_EQ(console, "");
    EXPECT_EQ(fileLines(files.outputPath).size(), 1u);
    EXPECT_EQ(testing::readFile(files.stimulusPath), "");
    EXPECT_TRUE(snapshotNames().empty());
}

TEST_F(TimeLoop, StimulusRecordedEveryStepWithoutTransmitters) {
    build(3, 3, 3, 0);
    config.stimulusType = 2;
    config.stimulusAmplitude = 1.0f;
    config.stimulusFrequency = 1e-11f;
    config.stimulusStart = 5e-11f;
    run(20);
    const auto lines = fileLines(files.stimulusPath);
    ASSERT_EQ(lines.size(), 20u);
    // The text after the space is the stimulus value, here of the fourth step. It must differ from
    // zero even at six printed decimals.
    EXPECT_NE(lines[3].substr(lines[3].find(' ') + 1), "0.000000e+00") << "the waveform runs without cells";
}

}  // namespace
}  // namespace velmora
