// Two runs on one run directory: while the first runs, a second one (by any path to
// the same directory) is refused with its message and exit code 255 before it writes
// anything, and no lock file appears in the folder. The lock goes with the first run's
// process: once that is killed, a new run on the directory finishes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/child_process.h"
#include "tests/reliability/run_files.h"
#include "tests/run/run_directory.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

struct SecondRun {
    std::string name;
    std::string path;  // "@" for the run directory, "@link" for a link to it beside it
};

void PrintTo(const SecondRun& c, std::ostream* os) { *os << c.name; }

// 40^3 cells and about 3000 steps: many seconds, ended by the test with SIGKILL.
ConfigurationText longScene() {
    ConfigurationText c;
    c.cells = "40 40 40";
    c.simulationLength = "3e-8";
    c.snapshot = "100 3 20 6";
    c.transmitterBoxes = {"20 20 20 20 20 20 1"};
    c.receiverBoxes = {"5 20 20 35 20 20 6 5"};
    return c;
}

class ConcurrentRunTest : public ::testing::TestWithParam<SecondRun> {};

TEST_P(ConcurrentRunTest, SecondRunIsRefusedWhileTheFirstRuns) {
    const std::string directory = makeRunDirectory(longScene());
    const std::string beside = makeTemporaryDirectory("velmora-beside");
    fs::create_directory_symlink(directory, beside + "/link");
    std::string second = GetParam().path;
    if (second.rfind("@link", 0) == 0) second = beside + "/link" + second.substr(5);
    else second = directory + second.substr(1);

    std::atomic<bool> endFirst{false};
    ChildRun first;
    std::thread firstRun([&] {
        ChildOptions options{{directory}};
        options.signalWhen = [&] { return endFirst.load(); };
        first = runVelmoraChild(options);
    });
    // The first run is under way once its stimulus record holds a line.
    const auto start = std::chrono::steady_clock::now();
    while (lineCount(readFile(directory + "/stimulus.out")) < 1 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::vector<std::string> before = fileNames(directory);
    const ChildRun refused = runVelmoraChild({{second}});
    const std::vector<std::string> after = fileNames(directory);
    endFirst = true;
    firstRun.join();

    EXPECT_EQ(first.signal, SIGKILL) << "the first run ended before the test ended it";
    EXPECT_EQ(refused.exitCode, 255);
    EXPECT_EQ(refused.error, "WARNING!!\n\nThe run directory " + second +
                                 " is in use by another run. Please wait until it has finished.\n\n");
    // The refused run made no file; the first run's files may only have grown.
    for (const std::string& name : after)
        EXPECT_TRUE(std::binary_search(before.begin(), before.end(), name) || name.rfind("pic_", 0) == 0) << name;
    EXPECT_EQ(lineFault(readFile(directory + "/stimulus.out"), 0, 2), "");

    // The lock went with the killed process.
    ConfigurationText quick;
    quick.simulationLength = "1e-10";
    writeFile(directory + "/sim.cfg", quick.text());
    const ChildRun next = runVelmoraChild({{second}});
    EXPECT_EQ(next.exitCode, 0) << next.error;
    fs::remove_all(directory);
    fs::remove_all(beside);
}

INSTANTIATE_TEST_SUITE_P(SameDirectory, ConcurrentRunTest,
                         ::testing::Values(SecondRun{"SamePath", "@"}, SecondRun{"TrailingSeparator", "@/"},
                                           SecondRun{"DotComponent", "@/."}, SecondRun{"ThroughALink", "@link"}),
                         [](const ::testing::TestParamInfo<SecondRun>& info) { return info.param.name; });

}  // namespace
}  // namespace velmora::testing
