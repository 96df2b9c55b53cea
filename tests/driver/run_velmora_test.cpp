// The entry of velmora run in-process: command line, paths, the stimulus record and
// the memory limit, in the order of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/config/config_text.h"
#include "tests/support/test_support.h"
#include "velmora/config/configuration.h"
#include "velmora/driver/process_state.h"
#include "velmora/driver/run_velmora.h"

namespace velmora::testing {
namespace {

// Calls runVelmora inside the test process and checks what a whole run prints, writes and leaves
// in the process-wide state. The fixture resets that state and makes a fresh run directory, a test
// writes a configuration into it, and run builds the argument list and captures the result. Tests
// that run twice must reset the state in between and read the files of the first run before the
// second one overwrites them. Expected paths, step counts and the storage tally are read from the
// globals after the run.
const std::string defaultMessage =
    "There was no configname given, using default \xB4"
    "sim.cfg\xB4"
    ".\n";

struct EntryRun {
    int exitCode;  // the code the process ended with, or the one runVelmora returned
    std::string output, error;
};

class RunVelmoraTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetProcessState();
        runDirectory = makeTemporaryDirectory("velmora-entry");
    }
    void TearDown() override {
        resetProcessState();
        std::filesystem::remove_all(runDirectory);
    }

    // The arguments are taken by value because argv needs pointers to writable characters. They
    // point into these strings, so the vector must stay unchanged until runVelmora is done.
    EntryRun run(std::vector<std::string> arguments) {
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        // argv ends with a null pointer, as for main, which the count passed below leaves out.
        argv.push_back(nullptr);
        CapturedConsole console;
        int returned = returnedNormally;
        const int ended =
            runCatchingProcessEnd([&] { returned = runVelmora(static_cast<int>(arguments.size()), argv.data()); });
        // A normal return yields the value of runVelmora itself; otherwise the code the process
        // would have ended with is used. Tests therefore need not know which way a failure left
        // the program.
        return {ended == returnedNormally ? returned : ended, console.output(), console.error()};
    }
    void writeConfig(const ConfigText& config, const std::string& name = "sim.cfg") {
        writeFile(runDirectory + "/" + name, config.text());
    }
    std::string stimulusPath() const { return runDirectory + "/stimulus.out"; }

    std::string runDirectory;
};

TEST_F(RunVelmoraTest, WithoutArgumentsEndsWithMinusOne) {
    const EntryRun result = run({"velmora"});
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.error,
              "WARNING!!\n\nPlease ensure you provide a valid directory-file name as an argument.\n\n"
              "Usage: velmora [OPTIONS] RUNDIR [CONFIGNAME]   (velmora --help lists the options)\n");
}

// Progress lines end in a carriage return and not a line feed, so they are counted by their
// opening words.
std::size_t progressLineCount(const std::string& output) {
    std::size_t count = 0;
    for (std::size_t at = output.find("Working... "); at != std::string::npos; at = output.find("Working... ", at + 1))
        ++count;
    return count;
}

TEST_F(RunVelmoraTest, StatsEndsTheRunWithWallTimeStepsAndRate) {
    writeConfig(ConfigText{});
    const EntryRun plain = run({"velmora", runDirectory});
    ASSERT_EQ(plain.exitCode, 0) << plain.error;
    const std::string finished = "\n\n*********** FINISHED ***************\n\n";
    EXPECT_EQ(plain.output.substr(plain.output.size() - finished.size()), finished) << "no line without --stats";

    // The second run shares this process with the first, so without the reset it would start from
    // the state the first one left.
    resetProcessState();
    const EntryRun stats = run({"velmora", "--stats", runDirectory});
    ASSERT_EQ(stats.exitCode, 0) << stats.error;
    const std::size_t end = stats.output.rfind(finished);
    ASSERT_NE(end, std::string::npos);
    // Only the text before the first progress line can be compared between runs, since the
    // progress lines carry wall-clock estimates.
    const std::size_t loop = plain.output.find("Working... ");
    EXPECT_EQ(stats.output.substr(0, loop), plain.output.substr(0, loop)) << "the same report before the loop";
    const std::string last = stats.output.substr(end + finished.size());
    double wallSeconds = -1.0, rate = -1.0;
    int steps = -1, consumed = 0;
    // sscanf does not count %n in its result, so three means that both times and the step count
    // were read. consumed then holds the characters used, and comparing it with the full length
    // shows that nothing follows the line.
    ASSERT_EQ(std::sscanf(last.c_str(), "Statistics: wall time %lf s, %d steps, %lf Mcells/s\n%n", &wallSeconds, &steps,
                          &rate, &consumed),
              3)
        << last;
    EXPECT_EQ(static_cast<std::size_t>(consumed), last.size()) << "the last line: " << last;
    EXPECT_EQ(steps, config.stepCount);
    EXPECT_GT(wallSeconds, 0.0);
    EXPECT_GT(rate, 0.0);
}

TEST_F(RunVelmoraTest, ProgressIntervalLimitsHowOftenTheLineIsRewritten) {
    writeConfig(ConfigText{});
    const EntryRun everyStep = run({"velmora", "--progress=0", runDirectory});
    ASSERT_EQ(everyStep.exitCode, 0) << everyStep.error;
    EXPECT_EQ(progressLineCount(everyStep.output), static_cast<std::size_t>(config.stepCount));
    // Read now, because the next run writes output.dat in the same directory again.
    const std::string records = readFile(runDirectory + "/output.dat");

    resetProcessState();
    const EntryRun rare = run({"velmora", "--progress=3600", runDirectory});
    ASSERT_EQ(rare.exitCode, 0) << rare.error;
    EXPECT_EQ(progressLineCount(rare.output), 1u) << "the first step only";
    EXPECT_NE(rare.output.find("(Step #0, Complete: 0.00%)"), std::string::npos);
    EXPECT_EQ(readFile(runDirectory + "/output.dat"), records) << "the run's files do not change";
}

// Volume frames beside the plane snapshots: at every tenth step, E_x of the plane z = 5
// the same values as the plane snapshot of E_x written at that step, and every other file
// of the run the same as without them.
TEST_F(RunVelmoraTest, VolumeSnapshotsAreWrittenBesideTheRunsOtherFiles) {
    writeConfig(ConfigText{});  // 10 x 10 x 10 cells; snapshot of E_x at z = 5 every 10 steps
    ASSERT_EQ(run({"velmora", runDirectory}).exitCode, 0);
    // The list is taken before the volume run, so it holds the configuration and the plain run's
    // files but no volume frames. Names are sorted before the contents are read, which keeps both
    // vectors in step by index.
    std::vector<std::string> plainFiles;
    for (const auto& entry : std::filesystem::directory_iterator(runDirectory))
        plainFiles.push_back(entry.path().filename().string());
    std::sort(plainFiles.begin(), plainFiles.end());
    std::vector<std::string> plainContents;
    for (const std::string& name : plainFiles) plainContents.push_back(readFile(runDirectory + "/" + name));

    resetProcessState();
    const EntryRun volume = run({"velmora", "--volume=10:E_x,E_total", runDirectory});
    ASSERT_EQ(volume.exitCode, 0) << volume.error;
    for (std::size_t f = 0; f < plainFiles.size(); ++f)
        EXPECT_EQ(readFile(runDirectory + "/" + plainFiles[f]), plainContents[f]) << plainFiles[f];
    int frames = 0;
    double largest = 0.0;
    for (int step = 0; step < config.stepCount; ++step) {
        // The step is padded with zeros to six digits, so step 10 gives volume_000010.vti. The
        // padding length is unsigned and holds for steps of up to six digits.
        const std::string name = runDirectory + "/volume_" + std::string(6 - std::to_string(step).size(), '0') +
                                 std::to_string(step) + ".vti";
        // This also checks that the steps between the tenth ones have no frame.
        EXPECT_EQ(std::filesystem::exists(name), step % 10 == 0) << name;
        if (step % 10 != 0) continue;
        ++frames;
        const std::string file = readFile(name);
        // The marker is four characters long, ending in the underscore that opens appended data in
        // a VTK file; the eight bytes after it are skipped to reach the first value.
        const std::size_t data = file.find("   _") + 4 + 8;  // E_x comes first
        char picture[32];
        // Plane files are numbered by step / 5, so the frame of step 20 is compared with
        // pic_00004.dat.
        std::snprintf(picture, sizeof picture, "/pic_%05d.dat", step / 5);
        std::FILE* plane = std::fopen((runDirectory + picture).c_str(), "r");
        ASSERT_NE(plane, nullptr) << picture;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                double text = 0.0;
                ASSERT_EQ(std::fscanf(plane, "%lf", &text), 1);
                largest = std::max(largest, std::abs(text));
                float value = 0.0f;
                // x runs fastest, then y, then z, so x = 3, y = 2 on plane 5 is element 3 + 10 *
                // (2 + 50) = 523, at byte 2092. memcpy is used because the data may start at an
                // address not aligned for a float.
                std::memcpy(&value, file.data() + data + 4 * (x + 10 * (y + 10 * 5)), 4);
                // The relative part allows for decimal rounding in the text file, and the small
                // constant keeps the tolerance above zero where the field is zero.
                EXPECT_NEAR(value, text, 1e-6 * std::abs(text) + 1e-30) << name << " x " << x << " y " << y;
            }
        std::fclose(plane);
    }
    EXPECT_GT(frames, 1);
    EXPECT_GT(largest, 0.0) << "the frames compared hold a field";
    // The series file must list each frame once, so its DataSet entries are counted against the
    // frames found on disk.
    const std::string series = readFile(runDirectory + "/volume.pvd");
    std::size_t listed = 0;
    for (std::size_t at = series.find("<DataSet "); at != std::string::npos; at = series.find("<DataSet ", at + 1))
        ++listed;
    EXPECT_EQ(listed, static_cast<std::size_t>(frames));
}

// The bytes of the allocation line, or -1 without one.
long long allocatedBytes(const std::string& output) {
    const std::size_t at = output.find("Allocated ");
    // The searched text is ten characters long, so the number starts at at + 10; stoll stops at
    // the first character that is not part of it.
    return at == std::string::npos ? -1 : std::stoll(output.substr(at + 10));
}

TEST_F(RunVelmoraTest, LayerGradingReachesTheSummaryAndTheLayerStorage) {
    writeConfig(ConfigText{});
    const EntryRun plain = run({"velmora", runDirectory, "sim.cfg"});
    ASSERT_EQ(plain.exitCode, 0) << plain.error;
    const std::string plainTrace = readFile(runDirectory + "/output.dat");
    EXPECT_EQ(plain.output.find("Layer grading"), std::string::npos);
    resetProcessState();
    const EntryRun cell = run({"velmora", "--layer-grading=cell", runDirectory, "sim.cfg"});
    ASSERT_EQ(cell.exitCode, 0) << cell.error;
    EXPECT_NE(cell.output.find("Layer grading: cell"), std::string::npos);
    // Naming the cell grading changes neither the storage nor the recorded trace, so it must act
    // like a run without the option, apart from the extra summary line.
    EXPECT_EQ(allocatedBytes(cell.output), allocatedBytes(plain.output));
    EXPECT_EQ(readFile(runDirectory + "/output.dat"), plainTrace);
    resetProcessState();
    const EntryRun staggered = run({"velmora", "--layer-grading=staggered", runDirectory, "sim.cfg"});
    ASSERT_EQ(staggered.exitCode, 0) << staggered.error;
    EXPECT_NE(staggered.output.find("Layer grading: staggered"), std::string::npos);
    // The magnetic stretching has grids of its own.
    EXPECT_GT(allocatedBytes(staggered.output), allocatedBytes(plain.output));
}

TEST_F(RunVelmoraTest, OnlyTheRunDirectoryReadsSimCfgAfterTheDefaultMessage) {
    writeConfig(ConfigText{});
    const EntryRun result = run({"velmora", runDirectory});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    // rfind with position 0 can match only at the start, so a result of 0 means the output begins
    // with this text.
    EXPECT_EQ(result.output.rfind(defaultMessage + "Opening configfile " + runDirectory + "/sim.cfg\n\n", 0), 0u);
    EXPECT_EQ(runPaths.configPath, runDirectory + "/sim.cfg");
    EXPECT_EQ(runPaths.stimulusPath, stimulusPath());
    EXPECT_EQ(runPaths.outputPath, runDirectory + "/output.dat");
    EXPECT_EQ(stimulusFile, nullptr) << "closed at the end of the run";
    const std::string record = readFile(stimulusPath());
    EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), config.stepCount) << "one line per step";
    EXPECT_NE(result.output.find("Sum:\t\t301.61 kBytes\t(100.0%)\n\n"), std::string::npos);
}

TEST_F(RunVelmoraTest, SecondArgumentNamesTheConfigurationAndFurtherOnesAreIgnored) {
    writeConfig(ConfigText{}, "other.cfg");
    const EntryRun result = run({"velmora", runDirectory, "other.cfg", "third", "fourth"});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(result.output.rfind("Opening configfile " + runDirectory + "/other.cfg\n\n", 0), 0u);
}

TEST_F(RunVelmoraTest, TrailingSeparatorIsKeptInEveryPath) {
    writeConfig(ConfigText{});
    const EntryRun result = run({"velmora", runDirectory + "/"});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    // The directory is joined with a slash without checking for one already there, so the doubled
    // separator is expected in the message and in both stored paths.
    EXPECT_NE(result.output.find("Opening configfile " + runDirectory + "//sim.cfg\n\n"), std::string::npos);
    EXPECT_EQ(runPaths.stimulusPath, runDirectory + "//stimulus.out");
    EXPECT_EQ(runPaths.outputPath, runDirectory + "//output.dat");
}

TEST_F(RunVelmoraTest, MissingRunDirectoryFailsInTheReaderAndCreatesNothing) {
    const std::string absent = runDirectory + "/absent";
    const EntryRun result = run({"velmora", absent});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.error, "Cannot open file " + absent + "/sim.cfg. Please check this!\n");
    EXPECT_FALSE(std::filesystem::exists(absent));
}

TEST_F(RunVelmoraTest, StimulusRecordThatCannotBeCreatedEndsAfterTheSummary) {
    writeConfig(ConfigText{});
    std::filesystem::create_directory(stimulusPath());  // a directory cannot be opened for writing
    const EntryRun result = run({"velmora", runDirectory});
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_EQ(result.error, "WARNING!!\n\nCould not write to file " + stimulusPath() + "!\n\n");
    // These two checks fix the order of a run: the summary is printed before the record is opened,
    // and the memory report comes only after that.
    EXPECT_NE(result.output.find("Remarks:"), std::string::npos);
    EXPECT_EQ(result.output.find("Memory requirements"), std::string::npos);
}

TEST_F(RunVelmoraTest, MemoryLimitRefusalLeavesAnEmptyStimulusRecord) {
    // This local text hides the global config that other tests read for the step count.
    ConfigText config;
    config.maxMemory = "301611";
    writeConfig(config);
    const EntryRun refused = run({"velmora", runDirectory});
    EXPECT_EQ(refused.exitCode, -1);
    EXPECT_EQ(refused.error,
              "Sorry,you tried to allocate 301.61 kbytes, but only 301.61 kbytes are allowed. Terminating.\n");
    EXPECT_EQ(refused.output.find("Memory requirements"), std::string::npos);
    // The record is opened before the limit is checked, so a refused run leaves the file behind
    // with nothing in it.
    EXPECT_EQ(std::filesystem::file_size(stimulusPath()), 0u);

    resetProcessState();
    // A limit equal to the estimate of 301612 bytes is accepted, one byte above the refused value.
    config.maxMemory = "301612";
    writeConfig(config);
    EXPECT_EQ(run({"velmora", runDirectory}).exitCode, 0);
}

TEST_F(RunVelmoraTest, GridTooLargeForTheLimitReachesTheRefusalWithoutBeingAllocated) {
    ConfigText config;
    config.cells = "3000 3000 3000";
    config.maxMemory = "4000000000";
    writeConfig(config);
    const EntryRun result = run({"velmora", runDirectory});
    EXPECT_EQ(result.exitCode, -1);
    // The tally grows with every grid allocated, so zero shows that the refusal came before any
    // field storage was requested.
    EXPECT_EQ(fieldStorageTally.bytes, 0);
    EXPECT_EQ(result.output.find("Sorry"), std::string::npos);
    EXPECT_EQ(result.error,
              "Sorry,you tried to allocate 752.72 Gbytes, but only  4.00 Gbytes are allowed. Terminating.\n");
}

}  // namespace
}  // namespace velmora::testing
