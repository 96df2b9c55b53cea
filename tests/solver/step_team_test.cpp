// The team of the fast step runs first(c) and second(c) exactly once for every chunk c,
// second(c) only after first(c) and first(c - 1) have returned, for team sizes above, at
// and below the chunk count, one step after another, also when some calls take long
// (their thread's other chunks are then taken by the others).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

}  // namespace
}  // namespace velmora::testing
