// Whole runs whose steps go in blocks over tiles of rows (forced on a grid small enough
// for a test, where the step would not choose them) write the files of the step-by-step
// run: records, stimulus record and snapshots, with hard and soft sources on a line of
// cells across many planes and rows and receivers in SimSpace and in the layers.
#include <gtest/gtest.h>
#include <omp.h>

#include <filesystem>
#include <string>
#include <utility>

#include "tests/run/run_directory.h"
#include "tests/support/test_support.h"
#include "velmora/driver/process_state.h"
#include "velmora/driver/run_velmora.h"
#include "velmora/solver/solver_operations.h"

namespace velmora::testing {
namespace {

// Runs velmora in this process on `threads` threads exactly, in blocks of `block` steps
// over tiles of `rows` rows.
void runInBlocks(const std::string& directory, int threads, int block, int rows) {
    resetProcessState();
    setFastStepThreadAdaptation(false);
    setFastStepCoreShare(false);
    setFastStepCellsPerThread(1.0);
    setFastStepBlock(block);
    setFastStepTileRows(rows);
    const int threadsBefore = omp_get_max_threads();
    omp_set_num_threads(threads);
    std::string program = "velmora", argument = directory;
    char* argv[] = {program.data(), argument.data(), nullptr};
    CapturedConsole console;
    int returned = returnedNormally;
    const int ended = runCatchingProcessEnd([&] { returned = velmora::runVelmora(2, argv); });
    omp_set_num_threads(threadsBefore);
    resetProcessState();
    ASSERT_EQ(ended, returnedNormally) << console.error();
    ASSERT_EQ(returned, 0) << console.error();
}

TEST(BlockRuns, StepsInBlocksWriteTheFilesOfTheStepByStepRun) {
    // Components 2, 5, 8: a hard source above a share of the peak, a soft source, a hard
    // source over the whole wave.
    for (const char* component : {"2", "5", "8"}) {
        SCOPED_TRACE(::testing::Message() << "stimulus component " << component);
        ConfigurationText configuration;
        configuration.cells = "40 22 14";
        configuration.simulationLength = "3.2e-10";
        configuration.materials = {"4 0.05"};
        configuration.materialBoxes = {"25 5 3 33 18 10 2", "10 0 0 12 21 2 1"};
        configuration.transmitterBoxes = {"6 3 7 34 19 7 1"};
        configuration.stimulus = std::string("2 1 1.0e-10 2e-11 0 ") + component;
        configuration.receiverBoxes = {"4 11 7 36 11 7 6 4", "0 0 7 0 0 7 7 1", "39 21 13 39 21 13 1 1",
                                       "20 5 7 20 17 7 3 3"};
        configuration.snapshot = "1 3 7 6";
        const std::string stepByStep = makeRunDirectory(configuration);
        configuration.snapshot = "14 3 7 6";
        const std::string one = makeRunDirectory(configuration), three = makeRunDirectory(configuration);
        const ProgramRun reference = runVelmora(stepByStep, 1);
        ASSERT_EQ(reference.exitStatus, 0) << reference.error;
        runInBlocks(one, 1, 5, 6);
        runInBlocks(three, 3, 4, 5);
        for (const std::string& run : {one, three}) {
            for (const char* name : {"output.dat", "stimulus.out", "pic_00000.dat", "pic_00014.dat", "pic_00028.dat"})
                EXPECT_EQ(readFile(stepByStep + "/" + name), readFile(run + "/" + name)) << name << " differs";
        }
        EXPECT_NE(readFile(stepByStep + "/output.dat").find("e-0"), std::string::npos);
        for (const std::string& directory : {stepByStep, one, three}) std::filesystem::remove_all(directory);
    }
}

}  // namespace
}  // namespace velmora::testing
