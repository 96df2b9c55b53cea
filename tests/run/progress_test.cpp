/*
 * Pins down the progress display and the closing statistics: time formatting, the remaining-time
 * estimate, the spinner, the interval between lines and the cell rate. Times are passed in as
 * plain numbers or made-up clock points, so no test waits or depends on machine speed. Printed
 * text is captured and compared with its control characters, since backspace and carriage return
 * are what redraw the line in place.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <utility>

#include "tests/support/test_support.h"
#include "velmora/driver/progress.h"
#include "velmora/driver/run_statistics.h"
#include "velmora/driver/storage/console.h"

namespace velmora {
namespace {

TEST(FormatRemaining, DaysHoursMinutesSeconds) {
    struct Case {
        long long seconds;
        const char* text;
    };
    // 93784 s is 86400 + 2 * 3600 + 3 * 60 + 4. Days are neither padded nor limited to one digit.
    for (const Case& c : {Case{0, "0:00:00:00"}, Case{90, "0:00:01:30"}, Case{93784, "1:02:03:04"},
                          Case{864000, "10:00:00:00"}, Case{86399, "0:23:59:59"}})
        EXPECT_EQ(formatRemaining(c.seconds), c.text) << c.seconds;
}

// Steps count from zero, so step + 1 are done and the result is elapsed * count / done - elapsed.
// The fraction is dropped: 16.33 becomes 16.
TEST(RemainingEstimate, ScalesTheRateOfTheStepsDone) {
    EXPECT_EQ(estimateRemainingSeconds(0, 0, 100), 0);
    EXPECT_EQ(estimateRemainingSeconds(10, 9, 100), 90);        // 1 s per step
    EXPECT_EQ(estimateRemainingSeconds(7, 2, 10), 16);          // 7/3 s per step: 23.33 - 7
    EXPECT_EQ(estimateRemainingSeconds(864000, 0, 2), 864000);  // days are not capped
}

std::string progressLine(int step, int stepCount, float simTime, long long elapsed) {
    testing::CapturedConsole console;
    printProgressLine(outputStream(), step, stepCount, simTime, elapsed);
    return console.output();
}

TEST(ProgressLine, FirstStepWithNothingElapsed) {
    EXPECT_EQ(progressLine(0, 100, 0.0f, 0),
              "Working... \b|  Time:  0.00s (Step #0, Complete: 0.00%) - Remaining: 0:00:00:00         \r");
}

TEST(ProgressLine, StepNineAfterTenSeconds) {
    // The percentage uses the step number, 9 of 100, but the estimate uses the 10 steps done,
    // giving 90 s. The spinner shows its second sign because 9 % 4 is 1.
    EXPECT_EQ(progressLine(9, 100, 9e-11f, 10),
              "Working... \b/  Time: 90.00 ps (Step #9, Complete: 9.00%) - Remaining: 0:00:01:30         \r");
}

TEST(ProgressLine, LastStepShowsTheShareOfFinishedSteps) {
    const std::string line = progressLine(9, 10, 0.0f, 0);
    EXPECT_NE(line.find("(Step #9, Complete: 90.00%)"), std::string::npos) << line;
}

TEST(Spinner, CyclesEveryFourSteps) {
    const char* expected[] = {"\b|", "\b/", "\b-", "\b\\", "\b|", "\b/"};
    for (int n = 0; n < 6; ++n) {
        testing::CapturedConsole console;
        printSpinner(outputStream(), n);
        EXPECT_EQ(console.output(), expected[n]) << n;
    }
}

TEST(ProgressCadenceTest, FirstStepThenOnlyOnceTheIntervalHasPassed) {
    using namespace std::chrono;
    const steady_clock::time_point start{};
    ProgressCadence cadence{2.0};
    // (milliseconds after the start, whether that step writes its line)
    const std::pair<int, bool> steps[] = {{0, true},     {10, false},  {1999, false}, {2000, true},
                                          {2500, false}, {4100, true}, {6099, false}, {6100, true}};
    // The cadence remembers the last line written, so the order of these calls matters. The line
    // at 4100 ms moves the next due time to 6100, not to 6000.
    for (const auto& [ms, due] : steps) EXPECT_EQ(progressLineDue(cadence, start + milliseconds(ms)), due) << ms;

    ProgressCadence everyStep{0.0};
    // With a zero interval even a repeated instant is due.
    for (int ms : {0, 0, 1}) EXPECT_TRUE(progressLineDue(everyStep, start + milliseconds(ms)));
}

TEST(RunStatistics, WallTimeStepsAndRateOverThePaddedBox) {
    // Two layers on both sides add 4 cells to each dimension.
    EXPECT_EQ(paddedCellCount(10, 20, 30, 2), 14.0 * 24.0 * 34.0);
    // The rate uses the second time, not the wall time: 100 * 2.5e6 / 1.25 s is 200 million cells
    // per second.
    EXPECT_EQ(formatRunStatistics(1.5, 1.25, 100, 2.5e6),
              "Statistics: wall time 1.500 s, 100 steps, 200.00 Mcells/s\n");
    // A zero loop time must give a rate of 0 rather than a division by zero, and a negative step
    // count is shown as 0.
    EXPECT_EQ(formatRunStatistics(0.0, 0.0, 0, 1e6), "Statistics: wall time 0.000 s, 0 steps, 0.00 Mcells/s\n");
    EXPECT_EQ(formatRunStatistics(0.1, 0.0, -5, 1e6), "Statistics: wall time 0.100 s, 0 steps, 0.00 Mcells/s\n");
}

}  // namespace
}  // namespace velmora
