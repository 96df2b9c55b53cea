#pragma once
// Three-dimensional grids of the simulator and their byte-counting allocators.
//
// A grid of d1 x d2 x d3 is a table of d1 plane references, each a table of d2 row
// references, each row a contiguous run of d3 values; element [i][j][k] = [x][y][z],
// k fastest. The rows are carved, in order, out of one 64-byte-aligned block, so that
// row j+1 of plane i directly follows row j and plane i+1 directly follows plane i:
// kernels may sweep a whole plane, or all the stored planes, as one run through `values`.
//
// A process of a distributed run stores only some planes of a grid (its own x-planes
// and their ghosts): the planes firstPlane <= i < firstPlane + planeCount. The plane
// table keeps all d1 entries, null for a plane not stored, so [i][j][k] indexes a stored
// plane by its index in the whole grid; `values` begins at plane firstPlane.
//
// The tally counts what the classic layout of separately allocated rows would take,
// independent of the platform's pointer width:
//   Grid3       4*d1 + 4*d1*d2*(d3 + 1) bytes (4 per plane ref, row ref and float)
//   IndexGrid3  4*d1 + 2*d1*d2*(d3 + 2) bytes (4 per plane ref and row ref, 2 per index)
#include <cstddef>
#include <cstdint>

namespace velmora {

template <typename Value>
struct BasicGrid3 {
    Value*** planes = nullptr;  // d1 plane references, each to d2 row references
    Value* values = nullptr;    // the stored planes' values (storedSize()), x slowest, z fastest
    int d1 = 0;
    int d2 = 0;
    int d3 = 0;
    int firstPlane = 0;  // the stored planes: firstPlane <= i < firstPlane + planeCount
    int planeCount = 0;

    Value** operator[](int i) const { return planes[i]; }
    // The number of values of the whole grid, and of its stored planes.
    std::size_t size() const {
        return static_cast<std::size_t>(d1) * static_cast<std::size_t>(d2) * static_cast<std::size_t>(d3);
    }
    std::size_t storedSize() const {
        return static_cast<std::size_t>(planeCount) * static_cast<std::size_t>(d2) * static_cast<std::size_t>(d3);
    }
    // Offset of [i][j][k] (i a stored plane) within `values`.
    std::size_t offset(int i, int j, int k) const {
        return (static_cast<std::size_t>(i - firstPlane) * static_cast<std::size_t>(d2) + static_cast<std::size_t>(j)) *
                   static_cast<std::size_t>(d3) +
               static_cast<std::size_t>(k);
    }
};

using Grid3 = BasicGrid3<float>;
using IndexGrid3 = BasicGrid3<std::uint16_t>;

// The growing byte count of the allocators (64-bit, never decreases).
struct MemoryTally {
    std::int64_t bytes = 0;
};

// The one process-wide tally: materialGrid and the whole field catalogue.
extern MemoryTally fieldStorageTally;

// Byte counts of the accounting rule above, in 64-bit arithmetic; a count beyond the
// 64-bit range is held at INT64_MAX (no machine holds such a grid: its allocation
// fails).
std::int64_t grid3Bytes(std::int64_t d1, std::int64_t d2, std::int64_t d3);
std::int64_t indexGrid3Bytes(std::int64_t d1, std::int64_t d2, std::int64_t d3);

// Adds a count to the tally, held at INT64_MAX likewise.
void addToTally(MemoryTally& tally, std::int64_t bytes);

// Adds the grid's count to the tally, then builds the grid with every element = fill.
// A failed allocation, or a negative extent reached by the allocation walk (d1 first,
// d2 once d1 > 0, d3 once d1 > 0 and d2 > 0), prints
// "Sorry, but you don't have enough memory installed!" on the output stream and ends
// the process with exit code 1. An earlier extent of 0 gives an empty grid.
Grid3 allocateGrid3(int d1, int d2, int d3, float fill, MemoryTally& tally);
IndexGrid3 allocateIndexGrid3(int d1, int d2, int d3, MemoryTally& tally);

// The same, storing only the planes first <= i < end of the grid (clamped to 0..d1); the
// tally still counts the whole grid, so that it is the whole run's for any division.
Grid3 allocateGrid3Planes(int d1, int d2, int d3, int first, int end, float fill, MemoryTally& tally);
IndexGrid3 allocateIndexGrid3Planes(int d1, int d2, int d3, int first, int end, MemoryTally& tally);

// The allocators' failure: the message above on the output stream, exit code 1. The
// entry ends the run this way too when any other allocation fails.
[[noreturn]] void reportAllocationFailure();

// Releases a grid built by the allocators above; the tally is unchanged. Returns 0.
int freeGrid3(Grid3& grid, int d1, int d2);
int freeGrid3(IndexGrid3& grid, int d1, int d2);

}  // namespace velmora
