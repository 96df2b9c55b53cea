#pragma once
// The cores the process gets, as a cap on the threads a run of the fast step uses, when
// OpenMP's dynamic adjustment of thread counts is on (OMP_DYNAMIC=true). Internal to the
// solver.
//
// With more runnable threads than free cores, the kernel time-slices them with the
// other processes' threads. The cap takes the free cores only: it follows the process's
// CPU time over the wall time of its runs, and when a window of runs got clearly fewer
// cores than it ran threads, the next runs use about as many threads as it got cores,
// and the rest of the team sleeps; every so often it tries a quarter more threads, and
// keeps them when they get their cores, so that it climbs back when the machine frees
// up. That leaves the other processes their cores, and is not always faster for this
// one: the time-sliced threads also take a share of the cores of the others (beside
// ten busy processes on fifteen cores, 15 threads got about 5.6 cores, capped ones
// about 4.9). The results depend on no thread count, so the cap changes nothing but
// speed.

namespace velmora::fast {

struct CoreShare {
    int allowed = 0;  // the most threads a run may use
    int cap = 0;      // the threads a run uses now, at most allowed
    // The window of runs under way: CPU seconds of the process, wall seconds, and
    // thread-seconds (threads times wall seconds) of its runs.
    double cpu = 0.0, wall = 0.0, threadSeconds = 0.0;
    int windows = 0;    // windows since the cap last moved
    int wait = 16;      // windows before the next try of more threads
    int backoff = 16;   // the wait after a fall or a failed try
    int failedAt = 0;   // the threads of the last try that failed, 0 when none did
    int beforeTry = 0;  // the cap before the try under way, 0 when none is
};

// The cap for the next run, `allowed` the most threads; starts (again) at `allowed`
// when that changes.
int coreCap(CoreShare& share, int allowed);

// Learns from a run on `threads` threads of the team that took `wallSeconds` and in
// which the process used `cpuSeconds` of CPU time.
void recordCores(CoreShare& share, int threads, double cpuSeconds, double wallSeconds);

}  // namespace velmora::fast
