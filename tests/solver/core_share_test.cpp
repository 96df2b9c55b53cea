// The cap of the fast step's threads by the cores the process gets, on a simulated
// machine that gives a run on n threads min(n, free) cores: the cap stays at every
// thread on an idle machine, falls to about the free cores in one window when the
// machine is busy, tries more threads rarely while it stays busy, and climbs back when
// it frees up.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "velmora/solver/fast/core_share.h"

namespace velmora::testing {
namespace {

constexpr int allowed = 15;
constexpr double window = 0.05;  // one run of this many seconds ends each window

// The caps of `windows` windows on a machine with free(w) free cores in window w.
template <typename Free>
std::vector<int> capsOver(int windows, Free free) {
    fast::CoreShare share;
    std::vector<int> caps;
    for (int w = 0; w < windows; ++w) {
        const int threads = fast::coreCap(share, allowed);
        caps.push_back(threads);
        // A thread that waits for others spins or yields a little: 0.97 of a core each.
        const double cores = 0.97 * std::min(threads, free(w));
        fast::recordCores(share, threads, cores * window, window);
    }
    return caps;
}

double shareAbove(const std::vector<int>& caps, int first, int threads) {
    const auto above = std::count_if(caps.begin() + first, caps.end(), [&](int c) { return c > threads; });
    return static_cast<double>(above) / static_cast<double>(caps.size() - first);
}

TEST(CoreShare, KeepsEveryThreadOnAnIdleMachine) {
    const std::vector<int> caps = capsOver(20000, [](int) { return allowed; });
    EXPECT_EQ(*std::min_element(caps.begin(), caps.end()), allowed);
}

TEST(CoreShare, FallsToTheFreeCoresAndTriesMoreRarely) {
    const std::vector<int> caps = capsOver(20000, [](int) { return 5; });
    EXPECT_EQ(caps[0], allowed);
    EXPECT_EQ(caps[1], 5);
    // Six threads on five cores keep 0.81 of a core each: kept; seven fail, and each
    // failure doubles the wait before the next try, up to 128 windows.
    EXPECT_LE(*std::max_element(caps.begin() + 1, caps.end()), 7);
    EXPECT_LT(shareAbove(caps, 1, 6), 0.01);
    EXPECT_GT(shareAbove(caps, 1, 6), 0.0);
}

TEST(CoreShare, ClimbsBackWhenTheMachineFreesUpAndFallsWhenItFills) {
    // Busy for 5000 windows, idle for 5000, busy again.
    const std::vector<int> caps = capsOver(15000, [](int w) { return w < 5000 || w >= 10000 ? 5 : allowed; });
    // Back at every thread within the longest wait and the climb 7, 8, 10, 12, 15
    // (a few windows each) after the machine frees up.
    const auto back = std::find(caps.begin() + 5000, caps.end(), allowed) - caps.begin();
    EXPECT_LE(back, 5000 + 128 + 6 * 3);
    EXPECT_TRUE(std::all_of(caps.begin() + back, caps.begin() + 10000, [](int c) { return c == allowed; }));
    EXPECT_LE(caps[10001], 5);
}

TEST(CoreShare, StartsAgainWhenTheAllowedCountChanges) {
    fast::CoreShare share;
    EXPECT_EQ(fast::coreCap(share, 15), 15);
    fast::recordCores(share, 15, 5.0 * window, window);
    EXPECT_EQ(fast::coreCap(share, 15), 5);
    EXPECT_EQ(fast::coreCap(share, 8), 8);
    // Runs shorter than a window are summed into one.
    for (int k = 0; k < 4; ++k) fast::recordCores(share, 8, 2.0 * window / 5, window / 5);
    EXPECT_EQ(fast::coreCap(share, 8), 8);
    fast::recordCores(share, 8, 2.0 * window / 5, window / 5);
    EXPECT_EQ(fast::coreCap(share, 8), 2);
}

}  // namespace
}  // namespace velmora::testing
