// Whole runs of the built velmora program on small run directories.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "tests/run/run_directory.h"
#include "tests/support/text_patterns.h"

namespace velmora {
namespace {

using testing::ConfigurationText;

class WholeRun : public ::testing::Test {
protected:
    void TearDown() override {
        for (const auto& directory : directories) std::filesystem::remove_all(directory);
    }
    std::string directoryFor(const ConfigurationText& configuration) {
        directories.push_back(testing::makeRunDirectory(configuration));
        return directories.back();
    }
    std::string file(const std::string& directory, const std::string& name) {
        return testing::readFile(directory + "/" + name);
    }
    std::vector<std::string> directories;
};

// A scene with a lossy dielectric block, a perfect conductor touching the boundary, and
// receivers in several modes; 80 steps.
ConfigurationText sceneWithMaterials() {
    ConfigurationText configuration;
    configuration.materials = {"4 0.05", "2.5 0"};
    configuration.materialBoxes = {"8 2 2 10 9 9 2", "0 0 0 11 1 11 1", "3 8 3 4 9 4 3"};
    configuration.receiverBoxes = {"2 6 6 10 6 6 6 4", "3 3 3 3 3 3 0 1", "9 9 9 9 9 9 7 1"};
    configuration.simulationLength = "7.5e-10";
    return configuration;
}

TEST_F(WholeRun, WritesEveryFileInItsFormat) {
    const std::string directory = directoryFor(sceneWithMaterials());
    const auto run = testing::runVelmora(directory);
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    EXPECT_NE(run.output.find("\n\n*********** FINISHED ***************\n\n"), std::string::npos);

    const auto trace = testing::splitLines(file(directory, "output.dat"));
    const auto stimulusLines = testing::splitLines(file(directory, "stimulus.out"));
    const int steps = static_cast<int>(stimulusLines.size());
    ASSERT_GT(steps, 50);
    // Header: one line per receiver cell (3 + 1 + 1), then one record per step.
    ASSERT_EQ(trace.size(), 1u + 5u + static_cast<std::size_t>(steps));
    for (std::size_t r = 6; r < trace.size(); ++r) {
        const auto values = testing::splitFields(trace[r]);
        ASSERT_EQ(values.size(), 6u) << trace[r];
        for (const auto& value : values) ASSERT_TRUE(testing::isSixDigitExponent(value)) << value;
    }
    for (const auto& line : stimulusLines) {
        const auto values = testing::splitFields(line);
        ASSERT_EQ(values.size(), 2u);
        for (const auto& value : values) ASSERT_TRUE(testing::isSixDigitExponent(value)) << value;
    }
    // Snapshots every 10 steps, plane of constant x with 4 layers: 20 rows of 20 values.
    std::vector<std::string> expected = {"output.dat", "sim.cfg", "stimulus.out"};
    for (int step = 0; step < steps; step += 10) {
        char name[32];
        std::snprintf(name, sizeof name, "pic_%05d.dat", step);
        expected.push_back(name);
        const auto rows = testing::splitLines(file(directory, name));
        ASSERT_EQ(rows.size(), 20u);
        for (const auto& row : rows) {
            ASSERT_EQ(testing::splitFields(row).size(), 20u);
            ASSERT_EQ(row.back(), ' ');
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testing::fileNames(directory), expected);
}

TEST_F(WholeRun, FilesAreTheSameForEveryRunAndThreadCount) {
    const ConfigurationText configuration = sceneWithMaterials();
    const std::string one = directoryFor(configuration), many = directoryFor(configuration),
                      again = directoryFor(configuration);
    ASSERT_EQ(testing::runVelmora(one, 1).exitStatus, 0);
    ASSERT_EQ(testing::runVelmora(many, 4).exitStatus, 0);
    ASSERT_EQ(testing::runVelmora(again, 4).exitStatus, 0);
    const auto names = testing::fileNames(one);
    ASSERT_EQ(names, testing::fileNames(many));
    for (const auto& name : names) {
        EXPECT_EQ(file(one, name), file(many, name)) << name << " differs between 1 and 4 threads";
        EXPECT_EQ(file(many, name), file(again, name)) << name << " differs between two runs";
    }
    // The scene is not trivial: the receivers saw a field.
    EXPECT_NE(file(one, "output.dat").find("e-0"), std::string::npos);
}

// The same with enough cells that the solver splits the work between threads (it keeps
// about 16384 cells per thread) and that snapshots are probed in parallel (4096 values or
// more, and 65536 for volume snapshots), and once without OMP_NUM_THREADS, where the
// step changes its thread count while it runs.
TEST_F(WholeRun, FilesAreTheSameWhenTheWorkIsSplitBetweenThreads) {
    ConfigurationText configuration;
    configuration.cells = "64 64 40";
    configuration.materials = {"4 0.05", "2.5 0"};
    configuration.materialBoxes = {"40 10 10 50 50 30 2", "0 0 0 63 3 39 1", "20 20 0 30 30 12 3"};
    configuration.transmitterBoxes = {"32 32 20 32 32 20 1"};
    configuration.receiverBoxes = {"10 32 20 60 32 20 6 10", "32 32 2 32 32 2 7 1"};
    configuration.snapshot = "10 3 20 6";
    const std::string one = directoryFor(configuration), four = directoryFor(configuration),
                      adapting = directoryFor(configuration);
    // Volume snapshots too: their z-planes, like the snapshot rows, are shared out.
    const std::string program = "'" VELMORA_EXECUTABLE "' --volume=20:E_z,H_total '";
    ASSERT_EQ(testing::runProgram("OMP_NUM_THREADS=1 " + program + one + "'").exitStatus, 0);
    ASSERT_EQ(testing::runProgram("OMP_NUM_THREADS=4 " + program + four + "'").exitStatus, 0);
    const auto run = testing::runProgram("env -u OMP_NUM_THREADS " + program + adapting + "'");
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    const auto names = testing::fileNames(one);
    ASSERT_EQ(names, testing::fileNames(four));
    ASSERT_EQ(names, testing::fileNames(adapting));
    for (const auto& name : names) {
        EXPECT_EQ(file(one, name), file(four, name)) << name << " differs between 1 and 4 threads";
        EXPECT_EQ(file(one, name), file(adapting, name)) << name << " differs with the adapting thread count";
    }
    EXPECT_NE(file(one, "output.dat").find("e-0"), std::string::npos);
    EXPECT_NE(std::find(names.begin(), names.end(), "volume_000020.vti"), names.end());
}

// Steps between two snapshots advance together, the receivers probed and the stimulus
// imposed between them by each thread for its planes (a hard source and a soft one, on a
// line of cells across many x-planes). Against a run with a snapshot every step (which
// therefore goes step by step): records every step and every 7th step, on 1 and on 4
// threads, give the same stimulus record, volume files and snapshots, and the same
// records (every 7th of them).
TEST_F(WholeRun, StepsAdvancedTogetherGiveTheFilesOfTheStepByStepRun) {
    auto records = [](const std::string& trace, int every) {
        std::vector<std::string> lines;
        std::istringstream in(trace);
        int n = 0;
        for (std::string line; std::getline(in, line);)
            if (!line.starts_with("#") && n++ % every == 0) lines.push_back(line);
        return lines;
    };
    for (const char* component : {"2", "5"}) {
        SCOPED_TRACE(::testing::Message() << "stimulus component " << component);
        ConfigurationText configuration;
        configuration.cells = "64 48 40";
        configuration.materials = {"4 0.05"};
        configuration.materialBoxes = {"40 10 10 50 40 30 2"};
        configuration.transmitterBoxes = {"8 24 20 56 24 20 1"};
        configuration.stimulus = std::string("2 1 1.5e-10 3e-11 0 ") + component;
        configuration.receiverBoxes = {"10 30 20 60 30 20 6 10", "0 24 20 0 24 20 7 1", "63 2 2 63 2 2 1 1"};
        configuration.snapshot = "1 3 20 6";
        const std::string stepByStep = directoryFor(configuration);
        configuration.snapshot = "14 3 20 6";
        const std::string everyOne = directoryFor(configuration), everyFour = directoryFor(configuration);
        configuration.receiverDivider = "7";
        const std::string sparseOne = directoryFor(configuration), sparseFour = directoryFor(configuration);
        const std::string program = "'" VELMORA_EXECUTABLE "' --volume=21:E_z '";
        for (const auto& [directory, threads] :
             {std::pair{stepByStep, 4}, {everyOne, 1}, {everyFour, 4}, {sparseOne, 1}, {sparseFour, 4}})
            ASSERT_EQ(
                testing::runProgram("OMP_NUM_THREADS=" + std::to_string(threads) + " " + program + directory + "'")
                    .exitStatus,
                0);
        for (const std::string& run : {everyOne, everyFour, sparseOne, sparseFour}) {
            for (const char* name : {"stimulus.out", "volume_000000.vti", "volume_000021.vti"})
                EXPECT_EQ(file(stepByStep, name), file(run, name)) << name << " differs";
        }
        for (const std::string& run : {everyOne, everyFour}) {
            EXPECT_EQ(file(stepByStep, "output.dat"), file(run, "output.dat")) << "the records differ";
            for (const char* name : {"pic_00000.dat", "pic_00014.dat", "pic_00028.dat"})
                EXPECT_EQ(file(stepByStep, name), file(run, name)) << name << " differs";
        }
        // Snapshot files are numbered by records (step / receiverDivider).
        for (const std::string& run : {sparseOne, sparseFour}) {
            EXPECT_EQ(records(file(run, "output.dat"), 1), records(file(stepByStep, "output.dat"), 7));
            EXPECT_EQ(file(stepByStep, "pic_00014.dat"), file(run, "pic_00002.dat"));
            EXPECT_EQ(file(stepByStep, "pic_00028.dat"), file(run, "pic_00004.dat"));
        }
        EXPECT_GT(records(file(stepByStep, "output.dat"), 7).size(), 4u);
        EXPECT_NE(file(stepByStep, "output.dat").find("e-0"), std::string::npos);
    }
}

// A run that grows unstable (a permittivity below 1 breaks the Courant limit) inside
// steps advanced together stops at the same step, with the same message and the same
// files, as step by step (a snapshot every step), on 4 threads.
TEST_F(WholeRun, AnUnstableRunStopsAtTheSameStepWhenItsStepsAdvanceTogether) {
    ConfigurationText configuration;
    configuration.cells = "64 48 40";
    configuration.simulationLength = "5e-9";
    configuration.materials = {"0.25 0"};
    configuration.materialBoxes = {"0 0 0 63 47 39 2"};
    configuration.transmitterBoxes = {"32 24 20 32 24 20 1"};
    configuration.receiverBoxes = {"10 30 20 60 30 20 6 10"};
    configuration.snapshot = "1 3 20 6";
    const std::string stepByStep = directoryFor(configuration);
    configuration.snapshot = "100000 3 20 6";
    const std::string together = directoryFor(configuration);
    const auto first = testing::runProgram("OMP_NUM_THREADS=4 '" VELMORA_EXECUTABLE "' '" + stepByStep + "'");
    const auto second = testing::runProgram("OMP_NUM_THREADS=4 '" VELMORA_EXECUTABLE "' '" + together + "'");
    EXPECT_EQ(first.exitStatus, 255) << first.error;
    EXPECT_EQ(second.exitStatus, 255) << second.error;
    const std::size_t at = first.error.find("The electric field is not finite");
    ASSERT_NE(at, std::string::npos) << first.error;
    EXPECT_EQ(first.error.substr(at), second.error.substr(second.error.find("The electric field is not finite")));
    EXPECT_EQ(file(stepByStep, "output.dat"), file(together, "output.dat"));
    EXPECT_EQ(file(stepByStep, "stimulus.out"), file(together, "stimulus.out"));
    // The stop falls inside a call (steps 1 to 63 advance together after step 0's snapshot).
    const std::string opening = "is not finite (NaN or infinite) at step ";
    const int step = std::stoi(second.error.substr(second.error.find(opening) + opening.size()));
    EXPECT_GT(step, 1);
    EXPECT_LT(step, 64);
}

// A Gaussian pulse from one transmitter cell reaches a receiver at distance d along
// an axis at t0 + d/c. The cell is driven in Ez; receivers on the x axis through it lie
// broadside to it, where the near, intermediate and far field terms of the small source
// all peak with the source, delayed by d/c. The Yee grid's dispersion slows the
// components of a pulse that is 20 cells wide by well under a percent, and the
// time-of-peak can be read to one step, so the bound is the time a wave needs to cross
// two cells (3.5 steps at 0.99 of the Courant limit).
TEST_F(WholeRun, GaussianPulseArrivesAfterTheTravelTime) {
    ConfigurationText configuration;
    configuration.cells = "40 16 16";
    configuration.pmlLayers = "6";
    configuration.transmitterBoxes = {"8 8 8 8 8 8 1"};
    configuration.stimulus = "2 1 2e-10 4e-11 0 2";
    configuration.receiverBoxes = {"18 8 8 38 8 8 6 10"};
    configuration.simulationLength = "1.2e-9";
    configuration.snapshot = "100000 3 8 6";
    const std::string directory = directoryFor(configuration);
    const auto run = testing::runVelmora(directory);
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    const auto trace = testing::splitLines(file(directory, "output.dat"));
    ASSERT_GT(trace.size(), 4u);
    const double cell = 0.005, c = 299792458.0;
    const double dt = 0.99 / (c * std::sqrt(3.0) / cell);
    for (int receiver = 0; receiver < 3; ++receiver) {
        double peakTime = 0.0, peak = -1.0;
        for (std::size_t line = 4; line < trace.size(); ++line) {
            const auto values = testing::splitFields(trace[line]);
            const double magnitude = std::fabs(std::stod(values[1 + receiver]));
            if (magnitude > peak) {
                peak = magnitude;
                peakTime = std::stod(values[0]) * 1e-9;
            }
        }
        const double distance = (10.0 + 10.0 * receiver) * cell;
        const double expected = 2e-10 + distance / c;
        EXPECT_NEAR(peakTime, expected, 2.0 * cell / c) << "receiver at " << distance << " m, step " << peakTime / dt;
    }
}

}  // namespace
}  // namespace velmora
