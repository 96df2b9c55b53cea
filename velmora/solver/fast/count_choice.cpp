// The counts the fast step adapts by timing (count_choice.h).
#include "velmora/solver/fast/count_choice.h"

#include <algorithm>

namespace velmora::fast {

namespace {

constexpr int probeLength = 3;  // calls a candidate is timed over
constexpr int holdCalls = 100;  // calls between two probes once the count holds

// A probe begins: the lower candidate first, unless it is the count in use.
void startProbe(CountChoice& choice, Neighbours (*neighbours)(int, int)) {
    const Neighbours next = neighbours(choice.current, choice.allowed);
    choice.candidate[0] = next.lower;
    choice.candidate[1] = next.higher;
    choice.probe = choice.candidate[0] != choice.current ? 0 : 1;
    choice.probeCalls = 0;
    if (choice.candidate[choice.probe] == choice.current) choice.probe = -1;
}

// The probe's end: keep the count in use unless a candidate is at least 10% faster.
// While the count moves, look again soon; once it holds, after holdCalls calls.
void decide(CountChoice& choice) {
    double best = choice.recent;
    int bestCount = choice.current;
    for (int c = 0; c <= choice.probe; ++c) {
        if (choice.candidate[c] == choice.current) continue;
        if (choice.candidateTime[c] < 0.9 * best) {
            best = choice.candidateTime[c];
            bestCount = choice.candidate[c];
        }
    }
    choice.settle = bestCount != choice.current ? 8 : holdCalls;
    choice.current = bestCount;
    choice.probe = -1;
    choice.calls = 0;
}

}  // namespace

Neighbours threadNeighbours(int current, int allowed) {
    const int stride = std::max(1, current / 4);
    return {std::max(1, current - stride), std::min(allowed, current + stride)};
}

Neighbours chunkNeighbours(int current, int allowed) {
    return {std::max(1, current / 2), std::min(allowed, 2 * current)};
}

int chosenCount(CountChoice& choice, int allowed, int start) {
    if (allowed != choice.allowed) {
        choice = CountChoice{};
        choice.allowed = allowed;
        choice.current = std::min(start, allowed);
    }
    return choice.probe >= 0 ? choice.candidate[choice.probe] : choice.current;
}

// The count in use is timed over its last probeLength calls before a probe, each
// candidate over as many calls of its own, and the sums are compared: on a busy machine
// the steps that a held-up thread stretches count, as they do for the run.
void recordStepTime(CountChoice& choice, double secondsPerStep, Neighbours (*neighbours)(int, int)) {
    if (choice.allowed <= 1) return;
    if (choice.probe < 0) {
        if (choice.calls == 0) choice.recent = 0.0;
        if (choice.calls >= choice.settle - probeLength) choice.recent += secondsPerStep;
        if (++choice.calls >= choice.settle) startProbe(choice, neighbours);
        return;
    }
    double& total = choice.candidateTime[choice.probe];
    total = choice.probeCalls == 0 ? secondsPerStep : total + secondsPerStep;
    if (++choice.probeCalls < probeLength) return;
    if (choice.probe == 0 && choice.candidate[1] != choice.current) {
        choice.probe = 1;
        choice.probeCalls = 0;
        return;
    }
    decide(choice);
}

}  // namespace velmora::fast
