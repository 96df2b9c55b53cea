#pragma once
// The threads of the fast time step: a team that stays alive between steps. Each thread
// first does its own contiguous share of a step's chunks (the same share every step, so
// that its planes stay in its cache), then takes the chunks that nobody has claimed; it
// waits by spinning a short while, then yielding, then sleeping. On a machine that other
// busy processes share, a waiting thread leaves its core to the threads still working,
// a thread that gets no core holds up no one (the others take its chunks), and a thread
// delayed within a chunk holds up only the chunk that waits for it. (OpenMP's default waiting spins for milliseconds
// at every barrier, and a static share per thread makes every step wait for the thread
// the machine delays most.) Internal to the solver.

namespace velmora::fast {

// Runs, for every chunk 0 <= chunk < chunks, first(chunk) and then second(chunk) on the
// thread that claims the chunk, on up to `threads` threads, the caller among them;
// second(chunk) starts only once first(chunk - 1) has returned. Returns when every call
// has returned. chunks <= 65535. Not reentrant.
void runInChunks(int threads, int chunks, void (*first)(int chunk), void (*second)(int chunk));

}  // namespace velmora::fast
