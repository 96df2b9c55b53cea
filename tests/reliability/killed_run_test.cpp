// Runs killed with SIGKILL at random moments: whatever output.dat and stimulus.out
// hold afterwards is made of complete, well-formed lines, and is the beginning of the
// same files of an undisturbed run (every record is written with one system write,
// and the stimulus record is flushed line by line).
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "tests/reliability/child_process.h"
#include "tests/reliability/run_files.h"
#include "tests/run/run_directory.h"

namespace velmora::testing {
namespace {

// 16^3 cells with 4 layers, about 315 steps, 36 receivers recorded every step and a
// snapshot every 10 steps: a fraction of a second in the plain build.
ConfigurationText killedScene() {
    ConfigurationText c;
    c.cells = "16 16 16";
    c.simulationLength = "3e-9";
    c.snapshot = "10 1 8 6";
    c.transmitterBoxes = {"8 8 8 8 8 8 1"};
    c.receiverBoxes = {"0 0 8 15 15 8 6 3"};
    return c;
}

TEST(KilledRun, LeavesOnlyCompleteLinesInTheTraceAndTheStimulusRecord) {
    const std::string referenceDirectory = makeRunDirectory(killedScene());
    const ChildRun reference = runVelmoraChild({{referenceDirectory}});
    ASSERT_EQ(reference.exitCode, 0) << reference.error;
    const std::string referenceTrace = readFile(referenceDirectory + "/output.dat");
    const std::string referenceStimulus = readFile(referenceDirectory + "/stimulus.out");
    const std::size_t steps = lineCount(referenceStimulus);
    const std::size_t headerLines = lineCount(referenceTrace) - steps;
    ASSERT_EQ(headerLines, 1u + 36u);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("kill moments drawn with seed " + std::to_string(seed));
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> moment(0.0, reference.seconds);
    // Eight kills, and more (up to 24) while none has yet landed mid-run: on a busy
    // machine the start-up of a child can take longer than the reference run did.
    constexpr int kills = 8;
    constexpr int mostKills = 24;
    int cutMidRun = 0;
    int k = 0;
    for (; k < kills || (cutMidRun == 0 && k < mostKills); ++k) {
        const std::string directory = makeRunDirectory(killedScene());
        ChildOptions options{{directory}};
        options.killAfterSeconds = moment(engine);
        const ChildRun run = runVelmoraChild(options);
        SCOPED_TRACE("killed after " + std::to_string(options.killAfterSeconds) + " s");
        const std::string trace = readFile(directory + "/output.dat");
        const std::string stimulus = readFile(directory + "/stimulus.out");
        // A record has a column for the time and one per receiver.
        EXPECT_EQ(lineFault(trace, headerLines, headerLines), "");
        EXPECT_EQ(lineFault(stimulus, 0, 2), "");
        EXPECT_TRUE(isLinePrefix(trace, referenceTrace));
        EXPECT_TRUE(isLinePrefix(stimulus, referenceStimulus));
        // Records are written before the stimulus line of their step.
        const std::size_t records = lineCount(trace) - std::min(lineCount(trace), headerLines);
        EXPECT_LE(lineCount(stimulus), records);
        if (run.signal == SIGKILL && records > 0 && records < steps) ++cutMidRun;
        std::filesystem::remove_all(directory);
    }
    // Moments spread over the run's length: most kills land while it writes.
    std::cout << cutMidRun << " of " << k << " kills cut the run while it wrote\n";
    EXPECT_GT(cutMidRun, 0);
    std::filesystem::remove_all(referenceDirectory);
}

}  // namespace
}  // namespace velmora::testing
