// Runs one after another in one process, with the process state reset between them,
// write the same files as the same runs each in a process of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/run/run_directory.h"
#include "tests/support/test_support.h"
#include "velmora/driver/process_state.h"
#include "velmora/driver/run_velmora.h"

namespace velmora::testing {
namespace {

// Two scenes that differ in every record a run sets up: grid extents, layer count and
// grading, cell sizes, materials, transmitter, stimulus, receivers and snapshot plane.
std::vector<ConfigurationText> twoScenes() {
    ConfigurationText first;
    first.materials = {"4 0.05", "2.5 0"};
    first.materialBoxes = {"8 2 2 10 9 9 2", "0 0 0 11 1 11 1", "3 8 3 4 9 4 3"};
    first.receiverBoxes = {"2 6 6 10 6 6 6 4", "3 3 3 3 3 3 0 1"};
    ConfigurationText second;
    second.cells = "9 14 7";
    second.cellSizes = "0.004 0.006 0.005";
    second.pmlLayers = "2";
    second.layers = "8 1.5 3";
    second.simulationLength = "3e-10";
    second.snapshot = "7 3 3 6";
    second.materials = {"6 0.2"};
    second.materialBoxes = {"0 0 0 8 4 6 2", "5 10 2 6 11 3 1"};
    second.transmitterBoxes = {"4 7 3 4 7 3 1"};
    second.stimulus = "0 2 0 4e9 3 0";
    second.receiverBoxes = {"1 9 3 7 9 3 3 1"};
    return {first, second};
}

const char* const runFiles[] = {"output.dat", "stimulus.out"};

// The console line with the bytes of field storage (the tally of this run alone).
std::string allocatedLine(const std::string& output) {
    const std::size_t begin = output.find("Allocated ");
    return begin == std::string::npos ? std::string() : output.substr(begin, output.find('\n', begin) - begin);
}

// The run files and snapshots of a run directory, by name.
std::vector<std::pair<std::string, std::string>> filesOf(const std::string& directory) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : fileNames(directory)) files.emplace_back(name, readFile(directory + "/" + name));
    return files;
}

TEST(OneProcessRuns, TwoScenesWithTheResetBetweenWriteWhatSeparateProcessesWrite) {
    std::vector<std::string> inProcess, separate, inProcessAllocated, separateAllocated;
    for (const ConfigurationText& scene : twoScenes()) {
        inProcess.push_back(makeRunDirectory(scene));
        separate.push_back(makeRunDirectory(scene));
    }
    resetProcessState();
    for (const std::string& directory : inProcess) {
        std::string program = "velmora", argument = directory;
        char* argv[] = {program.data(), argument.data(), nullptr};
        CapturedConsole console;
        int returned = returnedNormally;
        const int ended = runCatchingProcessEnd([&] { returned = velmora::runVelmora(2, argv); });
        ASSERT_EQ(ended, returnedNormally) << console.error();
        ASSERT_EQ(returned, 0) << console.error();
        inProcessAllocated.push_back(allocatedLine(console.output()));
        resetProcessState();
    }
    for (const std::string& directory : separate) {
        const ProgramRun run = runVelmora(directory);
        ASSERT_EQ(run.exitStatus, 0) << run.error;
        separateAllocated.push_back(allocatedLine(run.output));
    }
    for (std::size_t n = 0; n < inProcess.size(); ++n) {
        SCOPED_TRACE("scene " + std::to_string(n + 1));
        EXPECT_NE(separateAllocated[n], "");
        EXPECT_EQ(inProcessAllocated[n], separateAllocated[n]);
        const auto mine = filesOf(inProcess[n]), theirs = filesOf(separate[n]);
        EXPECT_GT(mine.size(), std::size(runFiles) + 2);  // sim.cfg, the run files, snapshots
        expectSameRunFiles(theirs, mine);
        for (const char* name : runFiles) EXPECT_FALSE(readFile(inProcess[n] + "/" + name).empty()) << name;
    }
    for (const auto& directories : {inProcess, separate})
        for (const std::string& directory : directories) std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace velmora::testing
