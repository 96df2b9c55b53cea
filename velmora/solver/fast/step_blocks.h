#pragma once
// Steps in blocks: several time steps over a region of x-planes and y-rows while its
// fields are in the cache, each value still updated from the values the plain order of
// the steps gives it. Internal to the solver.
//
// With H_s(I, J) the magnetic and E_s(I, J) the electric update of row (I, J) (fixed x
// and y, all z) in step s of a block, the updates read and overwrite
//   H_s(I, J): E of rows (I, J), (I+1, J), (I, J+1) and H of (I, J)
//   E_s(I, J): H of rows (I, J), (I-1, J), (I, J-1) and E of (I, J)
// so each must come after
//   H_s(I, J) after E_{s-1}(I, J), E_{s-1}(I+1, J), E_{s-1}(I, J+1)
//   E_s(I, J) after H_s(I, J), H_s(I-1, J), H_s(I, J-1)
// and those orders are all (they cover what each update reads and what it overwrites
// that an earlier update still reads). The magnetic updates thus reach one row ahead along
// x and y, the electric ones one row back.
//
// Along y, a tile's rows move one row back per step (a parallelogram): the tiles follow one
// another, and within a tile the updates run as a wave along x, step s one plane behind
// step s - 1 (all steps at plane q - s, for q = first plane, first plane + 1, ...). Each
// update then finds what it reads in the planes the wave has just passed.
//
// Along x, the planes are cut into chunks (one per thread or a few), and a block has two
// kinds of part: each chunk's own part and the seam at each boundary between two chunks.
// A chunk's own part (a trapezoid that shrinks by one plane per
// step at each end that meets another chunk) needs nothing that another chunk's own part
// writes, so that all chunks do theirs at once:
//   step s over the chunk [a, b):  H on a + s <= I < b - s,  E on a + s + 1 <= I < b - s
// (at the box's first and last plane the range keeps the chunk's end). Then the seam at
// a chunk boundary a does the rest, a trapezoid that grows by one plane per step:
//   step s:  H on a - s <= I < a + s,  E on a - s <= I <= a + s
// The seams of a block need only the own parts of the two chunks beside them, and the
// next block's own part of a chunk only the seams at its two ends; with chunks of at
// least twice the block's steps, no two of these that may run at once touch the same
// plane. The step's team (step_team.h) runs the own parts as its first calls and the
// seams as its second ones, block after block.

#include <algorithm>
#include <vector>

namespace velmora::fast {

// The most steps in a block.
inline constexpr int mostStepsInBlock = 16;

// The x-planes whose magnetic and electric updates one part of a block does in one of
// its steps: magneticBegin <= I < magneticEnd and electricBegin <= I < electricEnd.
struct PlaneRanges {
    int magneticBegin = 0, magneticEnd = 0, electricBegin = 0, electricEnd = 0;
};

// Step s of chunk c's own part; chunk c is boundaries[c] <= I < boundaries[c + 1].
PlaneRanges chunkPart(const std::vector<int>& boundaries, int c, int s);

// Step s of the seam at boundaries[c] (empty for c = 0: the box's first plane is no seam).
PlaneRanges seamPart(const std::vector<int>& boundaries, int c, int s);

// Whether blocks of `steps` steps fit the chunks: at least twice as many planes in every
// chunk as the block has steps (any chunk when there is only one).
bool blockFitsChunks(const std::vector<int>& boundaries, int steps);

// The rows of tile t in step s, of the rows J0 <= J < J1 cut into tiles of `rows`
// rows (the last one takes the rest): each tile's start moves back by s, the first
// tile's start and the last tile's end stay. rows >= the block's steps keeps every
// tile's rows nonempty.
struct RowRange {
    int begin = 0, end = 0;
};
int tileCount(int J0, int J1, int rows);
RowRange tileRowsInStep(int J0, int J1, int rows, int t, int s);

// The updates of one part of a block of `steps` steps (ranges[s] for step s), in an order
// that keeps each after the updates it depends on (above): tile by tile, then as a wave
// along x, then by step. visit(s, I, J0, J1, magnetic, electric) does the magnetic and/or
// electric update of rows J0 <= J < J1 of plane I in step s; where it does both, each
// row's magnetic update before its electric one, rows in increasing J.
template <typename Visit>
void forEachUpdate(int steps, const PlaneRanges* ranges, int J0, int J1, int rows, Visit&& visit) {
    // The wave's planes q: from the first plane any step updates, plus its step.
    int firstWave = 0, endWave = 0;
    bool any = false;
    auto include = [&](int begin, int end, int s) {
        if (begin >= end) return;
        firstWave = any ? std::min(firstWave, begin + s) : begin + s;
        endWave = any ? std::max(endWave, end + s) : end + s;
        any = true;
    };
    for (int s = 0; s < steps; ++s) {
        include(ranges[s].magneticBegin, ranges[s].magneticEnd, s);
        include(ranges[s].electricBegin, ranges[s].electricEnd, s);
    }
    if (!any) return;
    const int tiles = tileCount(J0, J1, rows);
    for (int t = 0; t < tiles; ++t)
        for (int q = firstWave; q < endWave; ++q)
            for (int s = 0; s < steps; ++s) {
                const int I = q - s;
                const PlaneRanges& r = ranges[s];
                const bool magnetic = r.magneticBegin <= I && I < r.magneticEnd;
                const bool electric = r.electricBegin <= I && I < r.electricEnd;
                if (!magnetic && !electric) continue;
                const RowRange rowsOfStep = tileRowsInStep(J0, J1, rows, t, s);
                if (rowsOfStep.begin < rowsOfStep.end)
                    visit(s, I, rowsOfStep.begin, rowsOfStep.end, magnetic, electric);
            }
}

}  // namespace velmora::fast
