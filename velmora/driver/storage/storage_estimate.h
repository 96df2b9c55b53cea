#pragma once
// The storage a run will need, estimated from the grid dimensions before any field
// array exists: a fixed rule of thumb of 27.3 bytes per SimSpace cell and 115.5 bytes
// per cell of the padded box outside it.
#include <cstdint>

namespace velmora {

struct StorageEstimate {
    std::int64_t simSpaceBytes = 0;
    std::int64_t pmlSpaceBytes = 0;
    std::int64_t totalBytes = 0;
    // False when a figure left the 64-bit range; the figures are then held at the
    // range's ends.
    bool representable = true;
};

// SimSpace: nx*ny*nz*27.3; PMLSpace: ((nx+2L+1)(ny+2L+1)(nz+2L+1) - nx*ny*nz)*115.5;
// products in double precision, each truncated toward zero; total = their sum.
StorageEstimate estimateStorage(int nx, int ny, int nz, int pmlLayers);

}  // namespace velmora
