#pragma once
// The threads of the fast time step: a team that stays alive between steps. Each thread
// first does its own contiguous share of a step's chunks (the same share every step, so
// that its planes stay in its cache), then takes the ready chunks that nobody has
// claimed; it waits by spinning a short while, then yielding, then sleeping. On a machine
// that other busy processes share, a waiting thread leaves its core to the threads still
// working, a thread that gets no core holds up no one (the others take its chunks), and
// a thread delayed within a chunk holds up only the chunks that wait for it; over several
// steps in one run, not even the end of a step. (OpenMP's default waiting spins for
// milliseconds at every barrier, and a static share per thread makes every step wait for
// the thread the machine delays most.) Internal to the solver.

namespace velmora::fast {

// The calls of a run's chunks; between may be null.
struct ChunkCalls {
    void (*first)(int chunk);
    void (*second)(int chunk);
    void (*between)(int chunk, int step);
};

// Runs `steps` steps; in each, for every chunk 0 <= chunk < chunks, first(chunk) and then
// second(chunk) on the thread that claims the call, on up to `threads` threads, the
// caller among them. second(chunk) starts only once first(chunk) and first(chunk - 1) of
// its step have returned; after second(chunk) of every step but the last comes
// between(chunk, step) on the same thread. first(chunk) of step s > 0 starts only once
// second(chunk) and second(chunk + 1) of step s - 1 (and their between calls) have
// returned. No thread waits for a whole step to end: the chunks of a later step go on
// where those of the step before are done. Returns when every call has returned.
// chunks <= 65535. Not reentrant.
void runInChunks(int threads, int chunks, int steps, const ChunkCalls& calls);

// Ends the team: its threads return and are joined. The next run on several threads
// starts a new team. Not while a run is on.
void endStepTeam();

// One step: runInChunks(threads, chunks, 1, {first, second, nullptr}).
void runInChunks(int threads, int chunks, void (*first)(int chunk), void (*second)(int chunk));

}  // namespace velmora::fast
