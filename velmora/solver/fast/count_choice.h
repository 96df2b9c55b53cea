#pragma once
// A count that the fast step adapts by timing: its thread count when OMP_NUM_THREADS
// leaves it free, else the chunks per thread. The results depend on neither, so the
// choice changes nothing but speed. Internal to the solver.
//
// The step learns from each call of the time loop (one step, or the steps between two
// snapshots run together) the mean time of its steps. Every so often (`settle` calls
// after the last decision) it runs a few calls (probeLength) on a lower and on a higher
// candidate and keeps one whose steps are at least 10% faster than those of the count
// in use just before. Counting calls rather than steps keeps probes rare where the calls
// are long (up to 64 steps): each probe call runs all its steps on a count that is
// mostly slower, and the machine's swings between calls (a tenth and more) would move
// the count as often as it probes.

namespace velmora::fast {

struct CountChoice {
    int allowed = 0;      // the largest count
    int current = 0;      // the count in use between probes
    int calls = 0;        // calls on `current` since the last decision
    int settle = 8;       // calls before the next probe (8 while the count moves, then 100)
    double recent = 0.0;  // times per step of the last probeLength calls on `current`, summed
    int candidate[2] = {0, 0};
    double candidateTime[2] = {0.0, 0.0};  // the same sum for each candidate's probe calls
    int probe = -1;                        // the candidate being timed, -1 when not probing
    int probeCalls = 0;
};

// The lower and higher candidates of a count.
struct Neighbours {
    int lower, higher;
};
// Thread counts move by a quarter; chunks per thread halve or double.
Neighbours threadNeighbours(int current, int allowed);
Neighbours chunkNeighbours(int current, int allowed);

// The count for the next call, `allowed` the largest, `start` the first.
int chosenCount(CountChoice& choice, int allowed, int start);

// Learns from a call on the count chosenCount gave, `secondsPerStep` the mean time of
// its steps.
void recordStepTime(CountChoice& choice, double secondsPerStep, Neighbours (*neighbours)(int, int));

}  // namespace velmora::fast
