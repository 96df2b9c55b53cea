// Allocations that fail outside the field storage: the text of a trace header and its
// records for a million receivers, the text of a snapshot plane, each under an
// address-space limit that the grids fit into. The run either finishes or ends with the
// allocators' message on the output stream and exit code 1, never with an uncaught
// std::bad_alloc (SIGABRT). The trace is written through a fixed buffer, so its rows
// here finish: the memory of its text does not grow with the receiver count.
//
// Address-space limits and the sanitizers' shadow memory do not mix: the rows are
// skipped in a sanitized build.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/reliability/child_process.h"
#include "tests/reliability/run_files.h"
#include "tests/run/run_directory.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_UNDER_SANITIZER 1
#endif
#endif

namespace velmora::testing {
namespace {

struct MemoryCase {
    std::string name;
    ConfigurationText configuration;
    long long megabytes;  // address-space limit
    bool mustFinish;      // false: the allocators' message is an ending too
    std::size_t receivers;
};

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

// 100^3 cells with a receiver in every one: 1e6 receivers, a header of about 70 MB and
// records of 14 MB, three steps.
ConfigurationText millionReceivers() {
    ConfigurationText c;
    c.cells = "100 100 100";
    c.simulationLength = "2e-11";
    c.snapshot = "1 3 5 6";
    c.transmitterBoxes = {"50 50 50 50 50 50 1"};
    c.receiverBoxes = {"0 0 0 99 99 99 6 1"};
    return c;
}

// A snapshot plane of 1200 x 1200 values, about 30 MB of text, in a grid two cells thin.
ConfigurationText largePlane() {
    ConfigurationText c;
    c.maxMemory = "2000000000";
    c.cells = "2 1200 1200";
    c.pmlLayers = "0";
    c.simulationLength = "1e-12";
    c.snapshot = "1 1 0 6";
    c.transmitterBoxes = {};
    c.receiverBoxes = {};
    return c;
}

const std::string allocatorMessage = "Sorry, but you don't have enough memory installed!";

class OutOfMemoryTest : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(OutOfMemoryTest, FinishesOrEndsWithTheAllocatorsMessage) {
#ifdef VELMORA_UNDER_SANITIZER
    GTEST_SKIP() << "address-space limits do not work with the sanitizers";
#endif
    const std::string directory = makeRunDirectory(GetParam().configuration);
    ChildOptions options{{directory}};
    options.addressSpaceLimit = GetParam().megabytes * 1000 * 1000;
    const ChildRun run = runVelmoraChild(options);
    EXPECT_EQ(run.signal, 0) << run.error;
    if (GetParam().mustFinish) {
        EXPECT_EQ(run.exitCode, 0);
    }
    if (run.exitCode == 0) {
        EXPECT_NE(run.output.find("FINISHED"), std::string::npos);
        const std::string stimulus = readFile(directory + "/stimulus.out");
        EXPECT_EQ(lineFault(stimulus, 0, 2), "");
        const std::string trace = readFile(directory + "/output.dat");
        const std::size_t columns = 1 + GetParam().receivers;
        EXPECT_EQ(lineFault(trace, columns, columns), "");
        EXPECT_EQ(lineCount(trace), columns + lineCount(stimulus));
    } else {
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.output.substr(run.output.size() - std::min(run.output.size(), allocatorMessage.size())),
                  allocatorMessage);
        EXPECT_EQ(run.error, "");
    }
    std::filesystem::remove_all(directory);
}

INSTANTIATE_TEST_SUITE_P(AddressSpaceLimits, OutOfMemoryTest,
                         ::testing::Values(MemoryCase{"TraceOfAMillionReceivers", millionReceivers(), 150, true,
                                                      1000000},
                                           MemoryCase{"SnapshotPlaneText", largePlane(), 200, false, 0}),
                         [](const ::testing::TestParamInfo<MemoryCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velmora::testing
