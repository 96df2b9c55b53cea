#pragma once
// Arrays of one value per SimSpace cell of the current configuration, in the order of
// the VTK image files: x fastest, then y, then z. The geometry check, the geometry
// files and the volume snapshots of a distributed run index them by cell; every cell of
// a transmitter or receiver lies inside SimSpace.
#include <algorithm>
#include <cstddef>

#include "velmora/config/configuration.h"

namespace velmora {

// nx * ny * nz, or 0 when an extent is not positive.
inline std::size_t simSpaceCellCount() {
    const auto extent = [](int n) { return static_cast<std::size_t>(std::max(n, 0)); };
    return extent(config.nx) * extent(config.ny) * extent(config.nz);
}

// The position of cell (x, y, z) of SimSpace in such an array.
inline std::size_t simSpaceCellIndex(int x, int y, int z) {
    return (static_cast<std::size_t>(z) * static_cast<std::size_t>(config.ny) + static_cast<std::size_t>(y)) *
               static_cast<std::size_t>(config.nx) +
           static_cast<std::size_t>(x);
}

}  // namespace velmora
