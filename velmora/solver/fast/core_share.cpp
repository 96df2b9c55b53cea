// The cap on the fast step's threads by the cores the process gets (core_share.h).
#include "velmora/solver/fast/core_share.h"

#include <algorithm>
#include <cmath>

namespace velmora::fast {

namespace {

constexpr double windowSeconds = 0.05;  // wall time of the runs a window sums
// A window is short of cores when it got fewer than this part of a core per thread.
// On an idle machine the waiting threads spin or yield and count too: the part is
// close to 1.
constexpr double shortShare = 0.8;
// Windows before a try of more threads: after a try that kept its threads, climbWait;
// else the backoff, which starts at firstWait and doubles with each try that failed,
// up to longestWait (a try on a busy machine costs a window of time-slicing), until a
// try keeps as many threads as the last one that failed.
constexpr int climbWait = 2;
constexpr int firstWait = 16;
constexpr int longestWait = 128;

// About as many threads as the window got cores, at least two (most > 2: a cap applies
// only then).
int threadsForCores(double cores, int most) { return std::clamp(static_cast<int>(std::ceil(cores - 1e-9)), 2, most); }

// A try of more threads ends.
void endTry(CoreShare& share, bool shortOfCores, double cores) {
    if (shortOfCores) {
        share.failedAt = share.cap;
        share.cap = std::min(share.beforeTry, threadsForCores(cores, share.allowed));
        share.backoff = std::clamp(2 * share.backoff, firstWait, longestWait);
        share.wait = share.backoff;
    } else {
        if (share.failedAt > 0 && share.cap >= share.failedAt) {
            share.failedAt = 0;
            share.backoff = firstWait;
        }
        share.wait = climbWait;
    }
    share.beforeTry = 0;
    share.windows = 0;
}

}  // namespace

int coreCap(CoreShare& share, int allowed) {
    if (allowed != share.allowed) {
        share = CoreShare{};
        share.allowed = allowed;
        share.cap = allowed;
    }
    return share.cap;
}

void recordCores(CoreShare& share, int threads, double cpuSeconds, double wallSeconds) {
    if (share.allowed <= 2 || wallSeconds <= 0.0) return;
    share.cpu += cpuSeconds;
    share.wall += wallSeconds;
    share.threadSeconds += threads * wallSeconds;
    if (share.wall < windowSeconds) return;
    const double cores = share.cpu / share.wall, used = share.threadSeconds / share.wall;
    share.cpu = share.wall = share.threadSeconds = 0.0;
    const bool shortOfCores = cores < shortShare * used;
    if (share.beforeTry > 0) {
        endTry(share, shortOfCores, cores);
    } else if (shortOfCores) {
        share.cap = std::min(share.cap, threadsForCores(cores, share.allowed));
        share.wait = share.backoff;
        share.windows = 0;
    } else if (share.cap < share.allowed && ++share.windows >= share.wait) {
        share.beforeTry = share.cap;
        share.cap = std::min(share.allowed, share.cap + std::max(1, share.cap / 4));
        share.windows = 0;
    }
}

}  // namespace velmora::fast
