#pragma once
// Whether the electric field of SimSpace still holds finite values only. An unstable
// run (a time step beyond the Courant limit, a cell size of 0, coefficients that
// overflow) fills the fields with infinities and NaNs; a NaN or infinity anywhere in
// the magnetic field or in a slab reaches the SimSpace electric field within the step
// that follows, because every electric update reads the curl of its neighbours.

#include <cstdint>

namespace velmora {

// A single-precision value is infinite or NaN exactly when its magnitude bit pattern
// (all bits but the sign) reaches this: all eight exponent bits set.
inline constexpr std::uint32_t nonFiniteMagnitude = 0x7f800000u;

// True when every value of Ex, Ey and Ez is finite (neither infinite nor NaN).
bool simSpaceElectricFieldIsFinite();

}  // namespace velmora
