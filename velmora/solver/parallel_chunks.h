#pragma once
// Work split into chunks that run on the threads of the fast step's team, for the loops
// beside the step (the finiteness scan, the rows of snapshot and volume files, the planes
// of the layer set-up). OpenMP's threads would spin for milliseconds after each such
// loop, on the cores the step's threads need for the next step; the team's threads wait
// by spinning briefly, then yielding, then sleeping.
#include <omp.h>

#include <algorithm>

#include "velmora/solver/fast/step_team.h"

namespace velmora {

// Calls work(chunk) once for every 0 <= chunk < chunks, on up to as many threads as
// OpenMP allows (one inside a parallel region), the caller among them. Each call must
// write only what its chunk owns, so that the result does not depend on the threads.
// Not reentrant.
template <typename Work>
void runChunksOnStepTeam(int chunks, Work& work) {
    static Work* current = nullptr;
    current = &work;
    const int threads = omp_in_parallel() ? 1 : std::clamp(omp_get_max_threads(), 1, chunks);
    // The work is the second call of each chunk: the first calls are empty, so waiting
    // for a neighbour's first call never holds a thread up.
    fast::runInChunks(
        threads, chunks, [](int) {}, [](int chunk) { (*current)(chunk); });
}

// How many chunks `items` items (rows, planes) take: one per thread when there is work
// enough for the team (`worthTheTeam`), else one, done by the caller alone.
inline int teamChunks(int items, bool worthTheTeam) {
    if (!worthTheTeam || items < 2 || omp_in_parallel()) return 1;
    return std::clamp(omp_get_max_threads(), 1, items);
}

// The first item of `chunk` of `chunks` over `items` items (chunkStart(.., chunks) = items).
inline int chunkStart(int items, int chunks, int chunk) {
    return static_cast<int>(static_cast<long long>(items) * chunk / chunks);
}

// Calls each(item) for every 0 <= item < items: in contiguous ranges of items, one per
// thread of the team when there is work enough for it (`worthTheTeam`), else all on the
// caller. Each call must write only what its item owns.
template <typename Each>
void forEachOnStepTeam(int items, bool worthTheTeam, Each&& each) {
    const int chunks = teamChunks(items, worthTheTeam);
    auto range = [&](int chunk) {
        for (int item = chunkStart(items, chunks, chunk); item < chunkStart(items, chunks, chunk + 1); ++item)
            each(item);
    };
    runChunksOnStepTeam(chunks, range);
}

}  // namespace velmora
