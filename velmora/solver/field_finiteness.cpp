#include "velmora/solver/field_finiteness.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "velmora/solver/field_storage.h"
#include "velmora/solver/parallel_chunks.h"

namespace velmora {

namespace {

// The largest magnitude pattern of a block tells whether any value is infinite or NaN
// (nonFiniteMagnitude, field_finiteness.h).

// At most this many chunks in a scan.
constexpr int mostChunks = 256;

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

}  // namespace

bool simSpaceElectricFieldIsFinite() {
    // The three grids in chunks on the fast step's team (parallel_chunks.h), chunk c its
    // share of every grid; below about 200 thousand values one thread scans as fast as
    // the team starts.
    const Grid3* const grids[3] = {&fields.Ex, &fields.Ey, &fields.Ez};
    const std::size_t values = 3 * fields.Ex.storedSize();
    const int chunks = teamChunks(mostChunks, values >= 200000);
    std::uint32_t largestOf[mostChunks] = {};
    auto scanChunk = [&](int c) {
        std::uint32_t largest = 0;
        for (const Grid3* grid : grids) {
            const std::size_t count = grid->storedSize();  // the planes this process holds
            const std::size_t begin = count * static_cast<std::size_t>(c) / static_cast<std::size_t>(chunks);
            const std::size_t end = count * static_cast<std::size_t>(c + 1) / static_cast<std::size_t>(chunks);
            largest = std::max(largest, largestMagnitude(grid->values + begin, end - begin));
        }
        largestOf[c] = largest;
    };
    runChunksOnStepTeam(chunks, scanChunk);
    std::uint32_t largest = 0;
    for (int c = 0; c < chunks; ++c) largest = std::max(largest, largestOf[c]);
    return largest < nonFiniteMagnitude;
}

}  // namespace velmora
