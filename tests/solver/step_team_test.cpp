// The team of the fast step runs first(c) and second(c) exactly once for every chunk c,
// second(c) only after first(c) and first(c - 1) have returned, for team sizes above, at
// and below the chunk count, one step after another, also when some calls take long
// (their thread's other chunks are then taken by the others). Several steps in one run
// keep the order between neighbouring chunks across steps, with the calls between steps.
// Runs on fewer threads than the team leave the rest asleep and take them in again. A
// team ended right after a run lets all its threads go, also those a run left out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "velmora/solver/fast/step_team.h"

namespace velmora::testing {
namespace {

constexpr int mostChunks = 40;
std::atomic<int> firstCalls[mostChunks], secondCalls[mostChunks];
std::atomic<int> secondTooEarly{0};
std::atomic<int> slowChunk{-1};  // this chunk's calls take a millisecond

void holdIfSlow(int chunk) {
    if (chunk == slowChunk.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void first(int chunk) {
    holdIfSlow(chunk);
    firstCalls[chunk].fetch_add(1);
}

void second(int chunk) {
    if (firstCalls[chunk].load() != 1 || (chunk > 0 && firstCalls[chunk - 1].load() != 1)) secondTooEarly.fetch_add(1);
    holdIfSlow(chunk);
    secondCalls[chunk].fetch_add(1);
}

TEST(StepTeam, EveryChunkOnceAndEachSecondAfterItsOwnAndThePreviousFirst) {
    for (int threads : {1, 2, 3, 8, 15, 4}) {
        for (int chunks : {1, 2, 7, 16, mostChunks}) {
            for (int step = 0; step < 50; ++step) {
                for (int c = 0; c < mostChunks; ++c) firstCalls[c] = secondCalls[c] = 0;
                slowChunk = step % 10 == 0 ? (step / 10) % chunks : -1;
                fast::runInChunks(threads, chunks, first, second);
                for (int c = 0; c < mostChunks; ++c) {
                    const int expected = c < chunks ? 1 : 0;
                    ASSERT_EQ(firstCalls[c].load(), expected) << threads << " threads, " << chunks << " chunks";
                    ASSERT_EQ(secondCalls[c].load(), expected) << threads << " threads, " << chunks << " chunks";
                }
                ASSERT_EQ(secondTooEarly.load(), 0) << threads << " threads, " << chunks << " chunks";
            }
        }
    }
}

// Several steps in one run: call counts per chunk tell each call's step.
std::atomic<int> betweenCalls[mostChunks], outOfOrder{0}, wrongStep{0};
int runChunks = 0;

void firstOfRun(int chunk) {
    holdIfSlow(chunk);
    const int s = firstCalls[chunk].load();
    // Step s reads what the chunk and the next one left at step s - 1.
    if (secondCalls[chunk].load() != s || betweenCalls[chunk].load() != s) outOfOrder.fetch_add(1);
    if (chunk + 1 < runChunks && (secondCalls[chunk + 1].load() < s || betweenCalls[chunk + 1].load() < s))
        outOfOrder.fetch_add(1);
    firstCalls[chunk].fetch_add(1);
}

void secondOfRun(int chunk) {
    const int s = secondCalls[chunk].load();
    if (firstCalls[chunk].load() != s + 1 || (chunk > 0 && firstCalls[chunk - 1].load() < s + 1))
        outOfOrder.fetch_add(1);
    holdIfSlow(chunk);
    secondCalls[chunk].fetch_add(1);
}

void betweenOfRun(int chunk, int step) {
    if (step != secondCalls[chunk].load() - 1 || betweenCalls[chunk].load() != step) wrongStep.fetch_add(1);
    betweenCalls[chunk].fetch_add(1);
}

TEST(StepTeam, StepsOfOneRunKeepTheOrderBetweenNeighbouringChunks) {
    for (int threads : {2, 3, 8, 15})
        for (int chunks : {2, 7, 16, mostChunks})
            for (int steps : {1, 2, 9}) {
                for (int run = 0; run < 6; ++run) {
                    for (int c = 0; c < mostChunks; ++c) firstCalls[c] = secondCalls[c] = betweenCalls[c] = 0;
                    runChunks = chunks;
                    slowChunk = run % 2 == 0 ? (run * 5) % chunks : -1;
                    fast::runInChunks(threads, chunks, steps, {firstOfRun, secondOfRun, betweenOfRun});
                    for (int c = 0; c < mostChunks; ++c) {
                        const int expected = c < chunks ? steps : 0;
                        ASSERT_EQ(firstCalls[c].load(), expected) << threads << " threads, " << chunks << " chunks";
                        ASSERT_EQ(secondCalls[c].load(), expected) << threads << " threads, " << chunks << " chunks";
                        ASSERT_EQ(betweenCalls[c].load(), c < chunks ? steps - 1 : 0);
                    }
                    ASSERT_EQ(outOfOrder.load(), 0)
                        << threads << " threads, " << chunks << " chunks, " << steps << " steps";
                    ASSERT_EQ(wrongStep.load(), 0)
                        << threads << " threads, " << chunks << " chunks, " << steps << " steps";
                }
            }
}

TEST(StepTeam, RunsOnFewerThreadsThanTheTeamDoEveryCallOnce) {
    fast::endStepTeam();
    for (int repeat = 0; repeat < 40; ++repeat)
        for (int threads : {8, 3, 5, 8, 2, 6, 3}) {
            const int steps = repeat % 2 == 0 ? 1 : 4, chunks = 16;
            for (int c = 0; c < mostChunks; ++c) firstCalls[c] = secondCalls[c] = betweenCalls[c] = 0;
            runChunks = chunks;
            slowChunk = -1;
            fast::runInChunks(threads, chunks, steps, {firstOfRun, secondOfRun, betweenOfRun});
            for (int c = 0; c < chunks; ++c) {
                ASSERT_EQ(firstCalls[c].load(), steps) << threads << " threads";
                ASSERT_EQ(secondCalls[c].load(), steps) << threads << " threads";
            }
            ASSERT_EQ(outOfOrder.load(), 0) << threads << " threads";
            ASSERT_EQ(wrongStep.load(), 0) << threads << " threads";
        }
}

// A team ended right after a run: every thread sees the end and returns, however the
// end meets a thread that is just seeing its run's end, or asleep after a run that left
// it out. Before the stage was read ahead of the stop, 3000 such ends on 3 or 4 threads
// hung in most tries. A hang fails here after a minute, not at the test's time limit.
std::atomic<int> callsOfEndedTeams{0};

TEST(StepTeam, ATeamEndedRightAfterARunLetsEveryThreadGo) {
    std::atomic<bool> done{false};
    std::atomic<int>& calls = callsOfEndedTeams;
    std::thread ends([&] {
        for (int end = 0; end < 3000; ++end) {
            fast::runInChunks(
                4, 4, [](int) {}, [](int) { callsOfEndedTeams.fetch_add(1); });
            // Every other team ends after a run on two of its four threads.
            if (end % 2 == 1)
                fast::runInChunks(
                    2, 4, [](int) {}, [](int) { callsOfEndedTeams.fetch_add(1); });
            fast::endStepTeam();
        }
        done = true;
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) {
        ADD_FAILURE() << "a thread of an ended team never returned (" << calls.load() << " calls done)";
        std::fflush(nullptr);
        std::_Exit(1);
    }
    ends.join();
    EXPECT_EQ(calls.load(), 4 * 3000 + 4 * 1500);
}

}  // namespace
}  // namespace velmora::testing
