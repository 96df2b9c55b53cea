// quillet1 on a disk that cannot take its files: a volume frame or the index file linked
// to /dev/full, a file-size limit (SIGXFSZ ignored, or at its default action as after
// `ulimit -f`), and a SIGTERM in the middle of the run. Each run names the file (or the
// signal) and exits non-zero, and the index holds whole lines that list only frames
// written whole.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/reliability/child_process.h"
#include "tests/support/test_support.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t frameBytes = 133 * 21 * 9;  // (nx+1) x (ny+1) x nz samples

struct Quillet1Fault {
    std::string name;
    std::string linkedToDevFull;  // a file made a link to /dev/full ("" for none)
    long long fileSizeLimit;      // bytes (-1: none)
    bool fileSizeSignalIgnored;
    int signal;  // sent once c_000100.bob exists (0: none)
    int exitCode;
    std::string message;  // part of the error stream
};

void PrintTo(const Quillet1Fault& c, std::ostream* os) { *os << c.name; }

class Quillet1WriteTest : public ::testing::TestWithParam<Quillet1Fault> {};

TEST_P(Quillet1WriteTest, NamesTheFailureAndKeepsTheIndexWhole) {
    const Quillet1Fault& c = GetParam();
    if (!c.linkedToDevFull.empty() && !fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string directory = makeTemporaryDirectory("quillet1-faults");
    if (!c.linkedToDevFull.empty()) fs::create_symlink("/dev/full", directory + "/" + c.linkedToDevFull);
    ChildOptions options;
    options.executable = QUILLET1_EXECUTABLE;
    options.workingDirectory = directory;
    options.fileSizeLimit = c.fileSizeLimit;
    options.fileSizeSignalIgnored = c.fileSizeSignalIgnored;
    const auto start = std::chrono::steady_clock::now();
    if (c.signal != 0) {
        options.signalToSend = c.signal;
        options.signalWhen = [&] {
            return fs::exists(directory + "/c_000100.bob") ||
                   std::chrono::steady_clock::now() - start >= std::chrono::seconds(30);
        };
    }
    const ChildRun run = runVelmoraChild(options);

    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.error.find(c.message), std::string::npos) << run.error;
    // (A link to /dev/full reads as endless zeros.)
    const std::string indexPath = directory + "/Quillet1c.viz";
    const std::string index = fs::is_symlink(indexPath) ? "" : readFile(indexPath);
    if (!index.empty()) {
        EXPECT_EQ(index.back(), '\n') << "a torn last line";
    }
    // Every frame the index lists is whole.
    std::istringstream lines(index);
    int listed = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t blank = line.find(' ');
        if (line.rfind("133x21x9 ", 0) != 0) continue;
        const std::string frame = directory + "/" + line.substr(blank + 1);
        if (!fs::is_symlink(frame)) {
            EXPECT_EQ(fs::file_size(frame), frameBytes) << frame;
        }
        ++listed;
    }
    EXPECT_LT(listed, 201) << "the run was not cut short";
    fs::remove_all(directory);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Quillet1WriteTest,
    ::testing::Values(
        Quillet1Fault{"FrameOnAFullDisk", "c_000010.bob", -1, true, 0, 4, "Could not write c_000010.bob: "},
        Quillet1Fault{"IndexOnAFullDisk", "Quillet1c.viz", -1, true, 0, 4, "Could not write Quillet1c.viz: "},
        Quillet1Fault{"FrameBeyondAFileSizeLimit", "", 20000, true, 0, 4, "Could not write c_000000.bob: "},
        Quillet1Fault{"FileSizeLimitAtTheDefaultAction", "", 20000, false, 0, 4, "Could not write c_000000.bob: "},
        Quillet1Fault{"SigtermMidRun", "", -1, true, SIGTERM, 143, "SIGTERM at iteration "},
        Quillet1Fault{"SighupMidRun", "", -1, true, SIGHUP, 129, "SIGHUP at iteration "}),
    [](const ::testing::TestParamInfo<Quillet1Fault>& info) { return info.param.name; });

}  // namespace
}  // namespace velmora::testing
