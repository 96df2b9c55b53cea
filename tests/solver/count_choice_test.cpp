// The adapting counts of the fast step, on a simulated machine whose time per step
// depends on the count only: the count moves to the fastest one, holds where no
// candidate is at least 10% faster, and spends only a small part of a long run on the
// candidates it probes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "velmora/solver/fast/count_choice.h"

namespace velmora::testing {
namespace {

// A machine with five free cores: a step on n threads takes longer the further n is
// from 5.
double fiveFreeCores(int n) { return 1.0 + 0.2 * std::abs(n - 5); }
// An idle machine: more threads are a little faster.
double idle(int n) { return 1.0 / (1.0 + 0.01 * n); }
// Fewer threads are faster, but by 5%, less than the 10% a move needs.
double slightlyFasterBelow(int n) { return n < 15 ? 0.95 : 1.0; }

struct Trace {
    int finalCount = 0;
    int callsToReach = -1;        // calls until the count in use first equals the target
    double candidateShare = 0.0;  // part of the calls run on a probed candidate
};

Trace simulate(double (*perStep)(int), int totalCalls, int target = -1) {
    fast::CountChoice choice;
    Trace trace;
    int candidateCalls = 0;
    for (int call = 1; call <= totalCalls; ++call) {
        const int n = fast::chosenCount(choice, 15, 15);
        if (choice.probe >= 0) ++candidateCalls;
        fast::recordStepTime(choice, perStep(n), fast::threadNeighbours);
        if (trace.callsToReach < 0 && choice.current == target) trace.callsToReach = call;
    }
    trace.finalCount = choice.current;
    trace.candidateShare = static_cast<double>(candidateCalls) / totalCalls;
    return trace;
}

TEST(CountChoice, MovesToTheFastestCount) {
    // 15 -> 12 -> 9 -> 7 -> 6 -> 5: five moves, each after 8 settling calls and 3 calls
    // per candidate (the first with no higher candidate than 15).
    const Trace trace = simulate(fiveFreeCores, 2000, 5);
    EXPECT_EQ(trace.finalCount, 5);
    EXPECT_EQ(trace.callsToReach, 11 + 4 * 14);
}

TEST(CountChoice, HoldsWhereNoCandidateIsClearlyFasterAndProbesRarely) {
    for (double (*machine)(int) : {idle, slightlyFasterBelow}) {
        const Trace trace = simulate(machine, 20000);
        EXPECT_EQ(trace.finalCount, 15);
        // 3 calls on the lower candidate every 100 calls.
        EXPECT_LT(trace.candidateShare, 0.04);
        EXPECT_GT(trace.candidateShare, 0.0);
    }
}

}  // namespace
}  // namespace velmora::testing
