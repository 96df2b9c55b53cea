#include "velmora/solver/field_finiteness.h"

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "velmora/solver/fast/step_team.h"
#include "velmora/solver/field_storage.h"

namespace velmora {

namespace {

// A single-precision value is infinite or NaN exactly when all eight exponent bits are
// set; the largest magnitude pattern of a block tells whether any value is.
constexpr std::uint32_t exponentBits = 0x7f800000u;

// The largest magnitude pattern of a block of values.
std::uint32_t largestMagnitude(const float* values, std::size_t count) {
    std::uint32_t largest = 0;
    for (std::size_t n = 0; n < count; ++n) {
        std::uint32_t bits;
        std::memcpy(&bits, values + n, sizeof bits);
        bits &= 0x7fffffffu;
        largest = bits > largest ? bits : largest;
    }
    return largest;
}

// The grids being scanned, in chunks taken by the threads of the fast step's team (not
// by OpenMP, whose waiting threads would spin between the scans and the steps and hold
// the cores the step's threads need). Chunk c scans its share of every grid.
constexpr int mostChunks = 256;
struct Scan {
    const Grid3* grids[3] = {};
    int chunks = 1;
    std::uint32_t largest[mostChunks] = {};
};
Scan scan;

void scanChunk(int c) {
    std::uint32_t largest = 0;
    for (const Grid3* grid : scan.grids) {
        const std::size_t count = grid->storedSize();  // the planes this process holds
        const std::size_t begin = count * static_cast<std::size_t>(c) / static_cast<std::size_t>(scan.chunks);
        const std::size_t end = count * static_cast<std::size_t>(c + 1) / static_cast<std::size_t>(scan.chunks);
        largest = std::max(largest, largestMagnitude(grid->values + begin, end - begin));
    }
    scan.largest[c] = largest;
}

void nothing(int) {}

}  // namespace

bool simSpaceElectricFieldIsFinite() {
    scan.grids[0] = &fields.Ex;
    scan.grids[1] = &fields.Ey;
    scan.grids[2] = &fields.Ez;
    // Below about 200 thousand values one thread scans as fast as a team starts.
    const std::size_t values = 3 * fields.Ex.storedSize();
    const int threads = omp_in_parallel() ? 1 : omp_get_max_threads();
    scan.chunks = values < 200000 ? 1 : std::clamp(threads, 1, mostChunks);
    fast::runInChunks(scan.chunks, scan.chunks, scanChunk, nothing);
    std::uint32_t largest = 0;
    for (int c = 0; c < scan.chunks; ++c) largest = std::max(largest, scan.largest[c]);
    return largest < exponentBits;
}

}  // namespace velmora
