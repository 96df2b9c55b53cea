/*
 * Writes receiver traces, snapshot planes and stimulus records through the real output functions,
 * then compares the text on disk with exact expectations. Each test gets a fresh temporary
 * directory from the fixture, and most first call build(), which fills the shared process-wide
 * config, scene and fields that the writers read. A test then changes a few of those globals,
 * writes, and reads the file back as a string. Failure cases instead capture the console and turn
 * the end of the process into a return code.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "tests/run/run_fixture.h"
#include "tests/support/test_support.h"
#include "velmora/output/receiver_trace.h"
#include "velmora/output/snapshot_file.h"
#include "velmora/output/stimulus_record.h"

namespace velmora {
namespace {

// A final newline adds no empty entry, so the size of the result equals the number of lines
// written.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Extraction skips runs of whitespace, so the blank that ends each snapshot row does not count as
// a field.
std::size_t countFields(const std::string& line) {
    std::istringstream in(line);
    std::size_t count = 0;
    for (std::string field; in >> field;) ++count;
    return count;
}

// The directory is made after the base class has reset the process state and removed before it is
// reset again, so neither files nor globals carry over to the next test.
class OutputFiles : public testing::SmallRun {
protected:
    void SetUp() override {
        testing::SmallRun::SetUp();
        directory = testing::makeTemporaryDirectory("velmora-output");
    }
    void TearDown() override {
        std::filesystem::remove_all(directory);
        testing::SmallRun::TearDown();
    }
    std::string directory;
};

TEST_F(OutputFiles, ReceiverHeaderNamesPositionCellAndMode) {
    build(4, 3, 8, 1);
    // Positions are cell index times the 1 cm cell size, so cell 2 prints as 0.02m. The second
    // receiver gives its mode as the bare number 9, which the header must print as E_total.
    scene.receiverCells = {{2, 0, 5, E_z}, {1, 2, 3, 9}, {0, 0, 0, H_total}};
    const std::string path = directory + "/output.dat";
    writeReceiverHeader(path);
    EXPECT_EQ(testing::readFile(path),
              "# Output at the following positions\n"
              "# Receiver 0 at 0.02m (2) 0m (0) 0.05m (5) Mode: E_z\n"
              "# Receiver 1 at 0.01m (1) 0.02m (2) 0.03m (3) Mode: E_total\n"
              "# Receiver 2 at 0m (0) 0m (0) 0m (0) Mode: H_total\n");
}

TEST_F(OutputFiles, RecordHoldsTimeInNanosecondsAndOneProbeValuePerReceiver) {
    build(4, 4, 4, 1);
    // Two receivers share a cell and component on purpose: each must still get its own column.
    scene.receiverCells = {{1, 1, 1, E_x}, {1, 1, 1, E_x}, {2, 2, 2, H_y}};
    fields.Ex[1][1][1] = -2.5f;
    fields.Hy[2][2][2] = 1.25e-3f;
    const std::string path = directory + "/output.dat";
    writeReceiverHeader(path);
    appendReceiverRecord(path, 0.0f);
    appendReceiverRecord(path, 2.5e-11f);
    const auto text = lines(testing::readFile(path));
    // One title line, three receiver lines and two records make six, so the records are text[4]
    // and text[5].
    ASSERT_EQ(text.size(), 6u);
    EXPECT_EQ(text[4], "0.000000e+00 -2.500000e+00 -2.500000e+00 1.250000e-03");
    // 2.5e-11 s is 0.025 ns. Only the 12 characters of the time column are compared.
    EXPECT_EQ(text[5].substr(0, 12), "2.500000e-02");
}

TEST_F(OutputFiles, RecordWithoutReceiversHoldsOnlyTheTime) {
    build(2, 2, 2, 0);
    const std::string path = directory + "/output.dat";
    writeReceiverHeader(path);
    appendReceiverRecord(path, 1e-9f);
    EXPECT_EQ(testing::readFile(path), "# Output at the following positions\n1.000000e+00\n");
}

TEST_F(OutputFiles, SnapshotNumberIsTheStepOverTheReceiverDivider) {
    build(2, 2, 2, 0);
    struct Case {
        int receiverDivider, step;
        const char* name;
    };
    // The number is padded to at least five digits, not cut to five: step 20 over divider 10 gives
    // 00002, while step 100000 keeps all six digits.
    for (const Case& c : {Case{1, 0, "/pic_00000.dat"}, Case{1, 10, "/pic_00010.dat"}, Case{10, 20, "/pic_00002.dat"},
                          Case{1, 100000, "/pic_100000.dat"}}) {
        config.receiverDivider = c.receiverDivider;
        EXPECT_EQ(snapshotPath("run", c.step), std::string("run") + c.name);
    }
}

TEST_F(OutputFiles, PlaneOfConstantXCoversTheLayers) {
    build(3, 20, 30, 8);
    config.snapshotPlane = 1;
    config.snapshotPosition = 1;
    config.snapshotMode = E_y;
    fields.Ey[1][0][0] = 3.0f;            // y = 0, z = 0: row 8, column 8
    // This corner value is set only in the low-z layer grid, not in fields.Ey, so it reaches the
    // file only if the plane also reads the layers' storage.
    fields.pmlZLow.Eyz[1][0][0] = -1.5f;  // y = -8, z = -8: row 0, column 0
    const auto rows = lines(snapshotText());
    // Rows run along z and columns along y, each widened by 8 layers at both ends: 30 + 16 = 46
    // rows and 20 + 16 = 36 columns.
    ASSERT_EQ(rows.size(), 46u);
    for (const std::string& row : rows) EXPECT_EQ(countFields(row), 36u);
    std::istringstream row8(rows[8]), row0(rows[0]);
    std::vector<std::string> values8, values0;
    for (std::string v; row8 >> v;) values8.push_back(v);
    for (std::string v; row0 >> v;) values0.push_back(v);
    EXPECT_EQ(values8[8], "3.000000e+00");
    EXPECT_EQ(values0[0], "-1.500000e+00");
    EXPECT_EQ(rows[0].back(), ' ') << "every value is followed by a blank";
}

TEST_F(OutputFiles, PlanesOfConstantYAndZCoverSimSpaceOnly) {
    build(20, 30, 5, 2);
    config.snapshotPlane = 3;
    // Index 4 is the last z plane of 5. With the 2 layers included the plane would be 34 by 24
    // instead of 30 by 20.
    config.snapshotPosition = 4;
    auto rows = lines(snapshotText());
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(countFields(rows[0]), 20u);
    config.snapshotPlane = 2;
    config.snapshotPosition = 29;
    rows = lines(snapshotText());
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(countFields(rows[4]), 20u);
}

TEST_F(OutputFiles, SnapshotThatCannotBeCreatedEndsTheRun) {
    build(2, 2, 2, 0);
    testing::CapturedConsole console;
    // The subdirectory "missing" is never created, so opening the snapshot file in it fails.
    const int code = testing::runCatchingProcessEnd([&] { writeSnapshot(directory + "/missing", 0); });
    EXPECT_EQ(code, -1);
    EXPECT_EQ(console.error(), "Cannot generate " + directory + "/missing/pic_00000.dat. Dying.\n");
}

TEST_F(OutputFiles, StimulusLinesAreFlushedAsTheyAreWritten) {
    const std::string path = directory + "/stimulus.out";
    std::FILE* file = openStimulusRecord(path);
    ASSERT_NE(file, nullptr);
    appendStimulusLine(file, path, 0.0f, 0.0f);
    appendStimulusLine(file, path, 1e-10f, 2.5f);
    // The file is read while the stream is still open, so the lines are there only if each append
    // flushed them. Times are in nanoseconds: 1e-10 s prints as 0.1.
    EXPECT_EQ(testing::readFile(path), "0.000000e+00 0.000000e+00\n1.000000e-01 2.500000e+00\n");
    std::fclose(file);
}

TEST_F(OutputFiles, WritesThatFailAreReportedWithTheFileName) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    build(2, 2, 2, 0);
    struct Case {
        std::function<void()> write;
        std::string message;
    };
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // With full buffering a short line fits in the buffer, so the device's error appears only at
    // the flush. setvbuf has to come before any other operation on the stream.
    std::setvbuf(full, nullptr, _IOFBF, 4096);
    const std::vector<Case> cases = {
        {[] { appendReceiverRecord("/dev/full", 0.0f); }, "WARNING!!\n\nCould not write to /dev/full!\n"},
        {[] { writeReceiverHeader("/dev/full"); }, "WARNING!!\n\nCould not write to /dev/full!\n\n"},
        {[&] { appendStimulusLine(full, "/dev/full", 0.0f, 1.0f); },
         "WARNING!!\n\nCould not write to file /dev/full!\n\n"},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps one case's message out of the next comparison.
        testing::CapturedConsole console;
        EXPECT_EQ(testing::runCatchingProcessEnd(c.write), -1);
        EXPECT_EQ(console.error(), c.message);
    }
    std::fclose(full);
}

}  // namespace
}  // namespace velmora
