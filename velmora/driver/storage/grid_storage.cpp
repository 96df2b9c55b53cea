#include "velmora/driver/storage/grid_storage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_end.h"
#include "velmora/driver/storage/process_group.h"

namespace velmora {

MemoryTally fieldStorageTally;

namespace {

constexpr std::int64_t countLimit = std::numeric_limits<std::int64_t>::max();

// referenceBytes*d1 + elementBytes*d1*d2*(d3 + padding), held at the 64-bit limit
// when it leaves the range (extents of 2^31 in every direction give about 2^95).
std::int64_t accountedBytes(std::int64_t d1, std::int64_t d2, std::int64_t d3, std::int64_t elementBytes,
                            std::int64_t padding) {
    std::int64_t planes = 0, rows = 0, perRow = 0, values = 0, total = 0;
    if (__builtin_mul_overflow(4, d1, &planes) || __builtin_mul_overflow(d1, d2, &rows) ||
        __builtin_add_overflow(d3, padding, &perRow) || __builtin_mul_overflow(rows, perRow, &values) ||
        __builtin_mul_overflow(values, elementBytes, &values) || __builtin_add_overflow(planes, values, &total))
        return countLimit;
    return total;
}

}  // namespace

std::int64_t grid3Bytes(std::int64_t d1, std::int64_t d2, std::int64_t d3) { return accountedBytes(d1, d2, d3, 4, 1); }

std::int64_t indexGrid3Bytes(std::int64_t d1, std::int64_t d2, std::int64_t d3) {
    return accountedBytes(d1, d2, d3, 2, 2);
}

void addToTally(MemoryTally& tally, std::int64_t bytes) {
    if (__builtin_add_overflow(tally.bytes, bytes, &tally.bytes)) tally.bytes = countLimit;
}

void reportAllocationFailure() {
    std::fputs("Sorry, but you don't have enough memory installed!", outputStream());
    // A process of a distributed run other than the first has a silent console: its
    // allocation failure goes to its standard error, before the run ends for all.
    if (!writesRunFiles()) std::fputs("Sorry, but you don't have enough memory installed!\n", stderr);
    endProcessAlone(1);
}

namespace {

// One allocation request of `count` elements; count 0 gives nullptr.
template <typename T>
T* requestArray(std::size_t count) {
    if (count == 0) return nullptr;
    if (count > SIZE_MAX / sizeof(T)) reportAllocationFailure();
    void* memory = std::malloc(count * sizeof(T));
    if (memory == nullptr) reportAllocationFailure();
    return static_cast<T*>(memory);
}

// The value block, 64-byte aligned so that rows can be swept with aligned vectors.
template <typename Value>
Value* requestValues(std::size_t count) {
    if (count == 0) return nullptr;
    constexpr std::size_t alignment = 64;
    if (count > (SIZE_MAX - alignment) / sizeof(Value)) reportAllocationFailure();
    std::size_t bytes = (count * sizeof(Value) + alignment - 1) / alignment * alignment;
    void* memory = std::aligned_alloc(alignment, bytes);
    if (memory == nullptr) reportAllocationFailure();
    return static_cast<Value*>(memory);
}

// The grid with the planes first <= i < end stored (the plane table always whole).
template <typename Value>
BasicGrid3<Value> buildGrid(int d1, int d2, int d3, int first, int end, Value fill) {
    BasicGrid3<Value> grid;
    if (d1 < 0) reportAllocationFailure();
    if (d1 == 0) return grid;
    if (d2 < 0) reportAllocationFailure();
    if (d2 > 0 && d3 < 0) reportAllocationFailure();
    grid.d1 = d1;
    grid.d2 = d2;
    grid.d3 = d3;
    first = std::clamp(first, 0, d1);
    end = std::clamp(end, first, d1);
    grid.firstPlane = first;
    grid.planeCount = end - first;
    const std::size_t stored = static_cast<std::size_t>(grid.planeCount);
    const std::size_t rowCount = stored * static_cast<std::size_t>(d2);
    grid.planes = requestArray<Value**>(static_cast<std::size_t>(d1));
    Value** rows = requestArray<Value*>(rowCount);
    grid.values = requestValues<Value>(grid.storedSize());
    for (int i = 0; i < d1; ++i) {
        if (i < first || i >= end) {
            grid.planes[i] = nullptr;
            continue;
        }
        grid.planes[i] = rows + static_cast<std::size_t>(i - first) * static_cast<std::size_t>(d2);
        for (int j = 0; j < d2; ++j) {
            Value* row = grid.values + grid.offset(i, j, 0);
            grid.planes[i][j] = row;
            for (int k = 0; k < d3; ++k) row[k] = fill;
        }
    }
    return grid;
}

template <typename Value>
int releaseGrid(BasicGrid3<Value>& grid) {
    std::free(grid.values);
    if (grid.planes != nullptr && grid.planeCount > 0) std::free(grid.planes[grid.firstPlane]);
    std::free(grid.planes);
    grid = BasicGrid3<Value>{};
    return 0;
}

}  // namespace

Grid3 allocateGrid3(int d1, int d2, int d3, float fill, MemoryTally& tally) {
    return allocateGrid3Planes(d1, d2, d3, 0, d1, fill, tally);
}

IndexGrid3 allocateIndexGrid3(int d1, int d2, int d3, MemoryTally& tally) {
    return allocateIndexGrid3Planes(d1, d2, d3, 0, d1, tally);
}

Grid3 allocateGrid3Planes(int d1, int d2, int d3, int first, int end, float fill, MemoryTally& tally) {
    addToTally(tally, grid3Bytes(d1, d2, d3));
    return buildGrid<float>(d1, d2, d3, first, end, fill);
}

IndexGrid3 allocateIndexGrid3Planes(int d1, int d2, int d3, int first, int end, MemoryTally& tally) {
    addToTally(tally, indexGrid3Bytes(d1, d2, d3));
    return buildGrid<std::uint16_t>(d1, d2, d3, first, end, 0);
}

// The rows share one block, so releasing them row by row is releasing that block;
// the extents are accepted for the classic interface and not needed otherwise.
int freeGrid3(Grid3& grid, int, int) { return releaseGrid(grid); }
int freeGrid3(IndexGrid3& grid, int, int) { return releaseGrid(grid); }

}  // namespace velmora
