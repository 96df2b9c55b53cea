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

// The grid being scanned, in chunks taken by the threads of the fast step's team (not
// by OpenMP, whose waiting threads would spin between the scans and the steps and hold
// the cores the step's threads need).
constexpr int mostChunks = 256;
struct Scan {
    const float* values = nullptr;
    std::size_t count = 0;
    int chunks = 1;
    std::uint32_t largest[mostChunks] = {};
};
Scan scan;

void scanChunk(int c) {
    const std::size_t begin = scan.count * static_cast<std::size_t>(c) / static_cast<std::size_t>(scan.chunks);
    const std::size_t end = scan.count * static_cast<std::size_t>(c + 1) / static_cast<std::size_t>(scan.chunks);
    scan.largest[c] = largestMagnitude(scan.values + begin, end - begin);
}

void nothing(int) {}

bool gridIsFinite(const Grid3& grid) {
    const std::size_t count = grid.storedSize();  // the planes this process holds
    // Below about a million values one thread scans faster than a team starts.
    const int threads = omp_in_parallel() ? 1 : omp_get_max_threads();
    const int chunks = count < (std::size_t{1} << 20) ? 1 : std::clamp(threads, 1, mostChunks);
    if (chunks == 1) return largestMagnitude(grid.values, count) < exponentBits;
    scan.values = grid.values;
    scan.count = count;
    scan.chunks = chunks;
    fast::runInChunks(chunks, chunks, scanChunk, nothing);
    std::uint32_t largest = 0;
    for (int c = 0; c < chunks; ++c) largest = std::max(largest, scan.largest[c]);
    return largest < exponentBits;
}

}  // namespace

bool simSpaceElectricFieldIsFinite() {
    return gridIsFinite(fields.Ex) && gridIsFinite(fields.Ey) && gridIsFinite(fields.Ez);
}

}  // namespace velmora
