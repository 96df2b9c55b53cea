// Magnetic update of SimSpace: one leapfrog step of Faraday's law on the Yee grid,
//   Hx[i][j][k] += (Ey(i,j,k+1) - Ey[i][j][k]) * hCoefZ - (Ez(i,j+1,k) - Ez[i][j][k]) * hCoefY
//   Hy[i][j][k] += (Ez(i+1,j,k) - Ez[i][j][k]) * hCoefX - (Ex(i,j,k+1) - Ex[i][j][k]) * hCoefZ
//   Hz[i][j][k] += (Ex(i,j+1,k) - Ex[i][j][k]) * hCoefY - (Ey(i+1,j,k) - Ey[i][j][k]) * hCoefX
// with hCoefU = dt/(mu0*du) of the cell's material. SimSpace stores the total field and
// has no magnetic loss. On the last index of a direction the electric neighbour lies on
// the plane I = nx, J = ny or K = nz, which the high slabs own; there it is the sum of
// that slab's two split parts. Operands are widened to double, the expression is
// evaluated in the order written and the result rounded to float when stored.
//
// This is the plain sequential form (namespace reference), kept as the reference the
// fast step of fused_step.cpp is tested against bit for bit.
#include <cstdint>

#include "velmora/config/configuration.h"
#include "velmora/driver/storage/domain.h"
#include "velmora/solver/field_regions.h"
#include "velmora/solver/solver_operations.h"

namespace velmora {

namespace {

using Coefficient = float MaterialCoefficients::*;

// One row k0 <= k < k1 of H += (next1 - f1) * c1 - (next2 - f2) * c2, where next1(k) and
// next2(k) give the electric neighbours one cell further along the two curl directions.
template <typename Next1, typename Next2>
void magneticRow(float* h, const float* f1, Next1 next1, Coefficient c1, const float* f2, Next2 next2, Coefficient c2,
                 const std::uint16_t* material, int k0, int k1) {
    const MaterialCoefficients* table = scene.materialTable.data();
    for (int k = k0; k < k1; ++k) {
        const MaterialCoefficients& m = table[material[k]];
        h[k] = static_cast<float>(static_cast<double>(h[k]) +
                                  (next1(k) - static_cast<double>(f1[k])) * static_cast<double>(m.*c1) -
                                  (next2(k) - static_cast<double>(f2[k])) * static_cast<double>(m.*c2));
    }
}

// A neighbour row inside SimSpace, read at the same k or at k+1.
auto sameK(const float* row) {
    return [row](int k) { return static_cast<double>(row[k]); };
}
auto nextK(const float* row) {
    return [row](int k) { return static_cast<double>(row[k + 1]); };
}
// A neighbour owned by another region, at (I, J, k) or at (I, J, K) for every k.
auto beyondAlongRow(Component component, int I, int J) {
    return [component, I, J](int k) { return componentAt(component, I, J, k); };
}
auto beyondTop(Component component, int I, int J, int K) {
    return [component, I, J, K](int) { return componentAt(component, I, J, K); };
}

}  // namespace

void reference::updateSimHx() {
    const int nx = config.nx, ny = config.ny, nz = config.nz;
    const Coefficient cz = &MaterialCoefficients::hCoefZ, cy = &MaterialCoefficients::hCoefY;
    const int lastK = nz > 0 ? nz - 1 : 0;  // the row's last cell reads beyond the top face
    const PlaneRange owned = ownedPlanes(0, nx);
    for (int i = owned.begin; i < owned.end; ++i) {
        for (int j = 0; j < ny; ++j) {
            float* hx = fields.Hx[i][j];
            const float* ey = fields.Ey[i][j];
            const float* ez = fields.Ez[i][j];
            const std::uint16_t* material = scene.materialGrid[i][j];
            const auto eyTop = beyondTop(Component::Ey, i, j, nz);
            if (j + 1 < ny) {
                const auto ezUp = sameK(fields.Ez[i][j + 1]);
                magneticRow(hx, ey, nextK(ey), cz, ez, ezUp, cy, material, 0, lastK);
                magneticRow(hx, ey, eyTop, cz, ez, ezUp, cy, material, lastK, nz);
            } else {
                const auto ezUp = beyondAlongRow(Component::Ez, i, ny);
                magneticRow(hx, ey, nextK(ey), cz, ez, ezUp, cy, material, 0, lastK);
                magneticRow(hx, ey, eyTop, cz, ez, ezUp, cy, material, lastK, nz);
            }
        }
    }
}

void reference::updateSimHy() {
    const int nx = config.nx, ny = config.ny, nz = config.nz;
    const Coefficient cx = &MaterialCoefficients::hCoefX, cz = &MaterialCoefficients::hCoefZ;
    const int lastK = nz > 0 ? nz - 1 : 0;  // the row's last cell reads beyond the top face
    const PlaneRange owned = ownedPlanes(0, nx);
    for (int i = owned.begin; i < owned.end; ++i) {
        for (int j = 0; j < ny; ++j) {
            float* hy = fields.Hy[i][j];
            const float* ez = fields.Ez[i][j];
            const float* ex = fields.Ex[i][j];
            const std::uint16_t* material = scene.materialGrid[i][j];
            const auto exTop = beyondTop(Component::Ex, i, j, nz);
            if (i + 1 < nx) {
                const auto ezFront = sameK(fields.Ez[i + 1][j]);
                magneticRow(hy, ez, ezFront, cx, ex, nextK(ex), cz, material, 0, lastK);
                magneticRow(hy, ez, ezFront, cx, ex, exTop, cz, material, lastK, nz);
            } else {
                const auto ezFront = beyondAlongRow(Component::Ez, nx, j);
                magneticRow(hy, ez, ezFront, cx, ex, nextK(ex), cz, material, 0, lastK);
                magneticRow(hy, ez, ezFront, cx, ex, exTop, cz, material, lastK, nz);
            }
        }
    }
}

void reference::updateSimHz() {
    const int nx = config.nx, ny = config.ny, nz = config.nz;
    const Coefficient cy = &MaterialCoefficients::hCoefY, cx = &MaterialCoefficients::hCoefX;
    const PlaneRange owned = ownedPlanes(0, nx);
    for (int i = owned.begin; i < owned.end; ++i) {
        for (int j = 0; j < ny; ++j) {
            float* hz = fields.Hz[i][j];
            const float* ex = fields.Ex[i][j];
            const float* ey = fields.Ey[i][j];
            const std::uint16_t* material = scene.materialGrid[i][j];
            const bool innerJ = j + 1 < ny, innerI = i + 1 < nx;
            if (innerJ && innerI) {
                magneticRow(hz, ex, sameK(fields.Ex[i][j + 1]), cy, ey, sameK(fields.Ey[i + 1][j]), cx, material, 0,
                            nz);
            } else if (innerI) {
                magneticRow(hz, ex, beyondAlongRow(Component::Ex, i, ny), cy, ey, sameK(fields.Ey[i + 1][j]), cx,
                            material, 0, nz);
            } else if (innerJ) {
                magneticRow(hz, ex, sameK(fields.Ex[i][j + 1]), cy, ey, beyondAlongRow(Component::Ey, nx, j), cx,
                            material, 0, nz);
            } else {
                magneticRow(hz, ex, beyondAlongRow(Component::Ex, i, ny), cy, ey, beyondAlongRow(Component::Ey, nx, j),
                            cx, material, 0, nz);
            }
        }
    }
}

}  // namespace velmora
