#include "velmora/solver/field_finiteness.h"

#include <cstdint>
#include <cstring>

#include "velmora/solver/field_storage.h"

namespace velmora {

namespace {

// A single-precision value is infinite or NaN exactly when all eight exponent bits are
// set; the largest magnitude pattern of a block tells whether any value is.
constexpr std::uint32_t exponentBits = 0x7f800000u;

bool gridIsFinite(const Grid3& grid) {
    const std::size_t count = grid.storedSize();  // the planes this process holds
    const float* values = grid.values;
    std::uint32_t largest = 0;
#pragma omp parallel for schedule(static) reduction(max : largest)
    for (std::size_t n = 0; n < count; ++n) {
        std::uint32_t bits;
        std::memcpy(&bits, values + n, sizeof bits);
        bits &= 0x7fffffffu;
        largest = bits > largest ? bits : largest;
    }
    return largest < exponentBits;
}

}  // namespace

bool simSpaceElectricFieldIsFinite() {
    return gridIsFinite(fields.Ex) && gridIsFinite(fields.Ey) && gridIsFinite(fields.Ez);
}

}  // namespace velmora
