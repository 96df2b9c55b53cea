// The parts of a block of steps and the tiles of their rows (step_blocks.h).
#include "velmora/solver/fast/step_blocks.h"

#include <cstddef>

namespace velmora::fast {

PlaneRanges chunkPart(const std::vector<int>& boundaries, int c, int s) {
    const std::size_t n = static_cast<std::size_t>(c);
    const int a = boundaries[n], b = boundaries[n + 1];
    const bool first = c == 0, last = n + 2 == boundaries.size();
    // With boundaries {0, 8, 16} and s = 1, chunk 0 updates H and E on 0..6, chunk 1 H on 9..15
    // and E on 10..15.
    const int end = last ? b : b - s;
    return {first ? a : a + s, end, first ? a : a + s + 1, end};
}

PlaneRanges seamPart(const std::vector<int>& boundaries, int c, int s) {
    if (c == 0) return {};
    const int a = boundaries[static_cast<std::size_t>(c)];
    // Fills exactly the gap the two chunks leave; at s = 0 that is only E of plane a, which reads
    // H of plane a - 1 across the boundary.
    return {a - s, a + s, a - s, a + s + 1};
}

bool blockFitsChunks(const std::vector<int>& boundaries, int steps) {
    if (boundaries.size() <= 2) return true;
    for (std::size_t c = 0; c + 1 < boundaries.size(); ++c)
        if (boundaries[c + 1] - boundaries[c] < 2 * steps) return false;
    return true;
}

int tileCount(int J0, int J1, int rows) { return J1 <= J0 ? 0 : (J1 - J0 + rows - 1) / rows; }

RowRange tileRowsInStep(int J0, int J1, int rows, int t, int s) {
    const int tiles = tileCount(J0, J1, rows);
    // A tile's begin equals the previous tile's end, so each step covers every row once: 10 rows
    // by 4 at s = 1 give 0..2, 3..6, 7..9.
    const int begin = t == 0 ? J0 : J0 + t * rows - s;
    const int end = t == tiles - 1 ? J1 : J0 + (t + 1) * rows - s;
    return {begin, end};
}

}  // namespace velmora::fast
