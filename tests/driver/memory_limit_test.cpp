// The memory limit: refusal above maxMemory, and the memory report otherwise.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"
#include "velmora/driver/memory_limit.h"

namespace velmora::testing {
namespace {

// Runs checkMemoryLimit on estimates from estimateStorage and compares the exit code and both
// console streams. The helper check gathers these three into one LimitRun, whether the call
// returns or ends the process. An accepted run reports on the output stream and leaves the error
// stream empty, and a refused one does the reverse.
struct LimitRun {
    int exitCode;
    std::string output, error;
};

LimitRun check(const StorageEstimate& estimate, std::int64_t maxMemory) {
    CapturedConsole console;
    const int code = runCatchingProcessEnd([&] { checkMemoryLimit(estimate, maxMemory); });
    return {code, console.output(), console.error()};
}

// Units are decimal: 27300 bytes print as 27.30 kBytes, and 27300 of 301612 bytes is 9.05 percent,
// shown as 9.1.
const std::string tenCubeReport =
    "Memory requirements:\n"
    "SimSpace:\t27.30 kBytes\t( 9.1%)\n"
    "PMLSpace:\t274.31 kBytes\t(90.9%)\n"
    "----------------------------------------\n"
    "Sum:\t\t301.61 kBytes\t(100.0%)\n\n";

TEST(MemoryLimit, ReportSplitsTheEstimateIntoSimAndPmlSpace) {
    const StorageEstimate estimate = estimateStorage(10, 10, 10, 2);
    for (const std::int64_t limit : {std::int64_t{301612}, std::int64_t{100000000}}) {  // equal passes
        const LimitRun run = check(estimate, limit);
        EXPECT_EQ(run.exitCode, returnedNormally);
        EXPECT_EQ(run.output, tenCubeReport);
        EXPECT_EQ(run.error, "");
    }
}

TEST(MemoryLimit, OneByteBelowTheEstimateRefusesOnTheErrorStream) {
    // The estimate is 301612 bytes. One byte less is refused, yet both figures round to 301.61 in
    // the message, so the comparison must use whole bytes and not the printed values.
    const LimitRun run = check(estimateStorage(10, 10, 10, 2), 301611);
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.error,
              "Sorry,you tried to allocate 301.61 kbytes, but only 301.61 kbytes are allowed. Terminating.\n");
}

TEST(MemoryLimit, LimitsBeyondThirtyTwoBitsWork) {
    const StorageEstimate estimate = estimateStorage(1000, 1000, 1000, 10);  // 34.73 GB
    const LimitRun refused = check(estimate, 30000000000);
    EXPECT_EQ(refused.exitCode, -1);
    EXPECT_EQ(refused.error,
              "Sorry,you tried to allocate 34.73 Gbytes, but only 30.00 Gbytes are allowed. Terminating.\n");
    const LimitRun passed = check(estimate, 40000000000);
    EXPECT_EQ(passed.exitCode, returnedNormally);
    EXPECT_EQ(passed.output,
              "Memory requirements:\nSimSpace:\t27.30 GBytes\t(78.6%)\nPMLSpace:\t 7.43 GBytes\t(21.4%)\n"
              "----------------------------------------\nSum:\t\t34.73 GBytes\t(100.0%)\n\n");
}

TEST(MemoryLimit, NegativeLimitRefusesEveryRun) {
    // Even a grid of zero cells is estimated at 115 bytes, so a limit of 0 would refuse it too; -1
    // shows that a negative limit is not taken as unlimited.
    const LimitRun run = check(estimateStorage(0, 0, 0, 0), -1);
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_EQ(run.error, "Sorry,you tried to allocate 115.00bytes, but only -1.00bytes are allowed. Terminating.\n");
}

}  // namespace
}  // namespace velmora::testing
