#include "velmora/driver/storage/storage_estimate.h"

#include <cmath>
#include <limits>

namespace velmora {

namespace {

constexpr double bytesPerSimSpaceCell = 27.3;
constexpr double bytesPerPmlSpaceCell = 115.5;

// Truncates toward zero into 64 bits; a value outside the range is held at its end
// and clears `representable`.
std::int64_t truncateTo64(double value, bool& representable) {
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (value >= limit) {
        representable = false;
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -limit) {
        representable = false;
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

}  // namespace

StorageEstimate estimateStorage(int nx, int ny, int nz, int pmlLayers) {
    const double simCells = static_cast<double>(nx) * ny * nz;
    const double padding = 2.0 * pmlLayers + 1.0;
    const double paddedCells = (nx + padding) * (ny + padding) * (nz + padding);
    StorageEstimate estimate;
    estimate.simSpaceBytes = truncateTo64(simCells * bytesPerSimSpaceCell, estimate.representable);
    estimate.pmlSpaceBytes = truncateTo64((paddedCells - simCells) * bytesPerPmlSpaceCell, estimate.representable);
    // The sum is tested for range in double precision and, when it fits, formed
    // exactly in 64 bits.
    estimate.totalBytes =
        truncateTo64(static_cast<double>(estimate.simSpaceBytes) + estimate.pmlSpaceBytes, estimate.representable);
    if (estimate.representable) estimate.totalBytes = estimate.simSpaceBytes + estimate.pmlSpaceBytes;
    return estimate;
}

}  // namespace velmora
