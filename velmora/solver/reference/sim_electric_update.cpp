// Electric update of SimSpace: one leapfrog step of Ampere's law with the loss of the
// cell's material, on the Yee grid. With the curl terms
//   Ex: C1 = (Hz[i][j][k] - Hz(i,j-1,k)) * eCoefY   C2 = (Hy[i][j][k] - Hy(i,j,k-1)) * eCoefZ
//   Ey: C1 = (Hx[i][j][k] - Hx(i,j,k-1)) * eCoefZ   C2 = (Hz[i][j][k] - Hz(i-1,j,k)) * eCoefX
//   Ez: C1 = (Hy[i][j][k] - Hy(i-1,j,k)) * eCoefX   C2 = (Hx[i][j][k] - Hx(i,j-1,k)) * eCoefY
// and n the cell's material index, the new value is
//   n = 0 (free space):         E + C1 - C2
//   n = 1 (perfect conductor):  0
//   otherwise (lossy material): C1 + eDecay * E - C2
// with eCoefU = dt/(eps0*eps*du*(1+a)) and eDecay = (1-a)/(1+a), a = sigma*dt/(2*eps0*eps).
// On index 0 of a direction the magnetic neighbour lies just below the low face, in a
// low slab, and is the sum of that slab's two split parts; without any layers it is the
// wall and reads 0. Operands are widened to double, the expression is evaluated in the
// order written and the result rounded to float when stored.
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

// One row k0 <= k < k1 of the update above; back1(k) and back2(k) give the magnetic
// neighbours one cell back along the two curl directions.
template <typename Back1, typename Back2>
void electricRow(float* e, const float* g1, Back1 back1, Coefficient c1, const float* g2, Back2 back2, Coefficient c2,
                 const std::uint16_t* material, int k0, int k1) {
    const MaterialCoefficients* table = scene.materialTable.data();
    for (int k = k0; k < k1; ++k) {
        const std::uint16_t n = material[k];
        const MaterialCoefficients& m = table[n];
        const double curl1 = (static_cast<double>(g1[k]) - back1(k)) * static_cast<double>(m.*c1);
        const double curl2 = (static_cast<double>(g2[k]) - back2(k)) * static_cast<double>(m.*c2);
        const double old = static_cast<double>(e[k]);
        if (n == 0) e[k] = static_cast<float>(old + curl1 - curl2);
        else if (n == perfectConductorMaterial) e[k] = 0.0f;
        else e[k] = static_cast<float>(curl1 + static_cast<double>(m.eDecay) * old - curl2);
    }
}

// A neighbour row inside SimSpace, read at the same k or at k-1.
auto sameK(const float* row) {
    return [row](int k) { return static_cast<double>(row[k]); };
}
auto previousK(const float* row) {
    return [row](int k) { return static_cast<double>(row[k - 1]); };
}
// A neighbour owned by another region, at (I, J, k) or at (I, J, -1).
auto belowAlongRow(Component component, int I, int J) {
    return [component, I, J](int k) { return componentAt(component, I, J, k); };
}
auto belowBottom(Component component, int I, int J) {
    return [component, I, J](int) { return componentAt(component, I, J, -1); };
}

}  // namespace

void reference::updateSimEx() {
    const int nx = config.nx, ny = config.ny, nz = config.nz;
    const Coefficient cy = &MaterialCoefficients::eCoefY, cz = &MaterialCoefficients::eCoefZ;
    const int firstEnd = nz > 0 ? 1 : 0;  // the row's first cell reads below the bottom face
    const PlaneRange owned = ownedPlanes(0, nx);
    for (int i = owned.begin; i < owned.end; ++i) {
        for (int j = 0; j < ny; ++j) {
            float* ex = fields.Ex[i][j];
            const float* hz = fields.Hz[i][j];
            const float* hy = fields.Hy[i][j];
            const std::uint16_t* material = scene.materialGrid[i][j];
            const auto hyBottom = belowBottom(Component::Hy, i, j);
            if (j > 0) {
                const auto hzDown = sameK(fields.Hz[i][j - 1]);
                electricRow(ex, hz, hzDown, cy, hy, hyBottom, cz, material, 0, firstEnd);
                electricRow(ex, hz, hzDown, cy, hy, previousK(hy), cz, material, firstEnd, nz);
            } else {
                const auto hzDown = belowAlongRow(Component::Hz, i, -1);
                electricRow(ex, hz, hzDown, cy, hy, hyBottom, cz, material, 0, firstEnd);
                electricRow(ex, hz, hzDown, cy, hy, previousK(hy), cz, material, firstEnd, nz);
            }
        }
    }
}

void reference::updateSimEy() {
    const int nx = config.nx, ny = config.ny, nz = config.nz;
    const Coefficient cz = &MaterialCoefficients::eCoefZ, cx = &MaterialCoefficients::eCoefX;
    const int firstEnd = nz > 0 ? 1 : 0;  // the row's first cell reads below the bottom face
    const PlaneRange owned = ownedPlanes(0, nx);
    for (int i = owned.begin; i < owned.end; ++i) {
        for (int j = 0; j < ny; ++j) {
            float* ey = fields.Ey[i][j];
            const float* hx = fields.Hx[i][j];
            const float* hz = fields.Hz[i][j];
            const std::uint16_t* material = scene.materialGrid[i][j];
            const auto hxBottom = belowBottom(Component::Hx, i, j);
            if (i > 0) {
                const auto hzBack = sameK(fields.Hz[i - 1][j]);
                electricRow(ey, hx, hxBottom, cz, hz, hzBack, cx, material, 0, firstEnd);
                electricRow(ey, hx, previousK(hx), cz, hz, hzBack, cx, material, firstEnd, nz);
            } else {
                const auto hzBack = belowAlongRow(Component::Hz, -1, j);
                electricRow(ey, hx, hxBottom, cz, hz, hzBack, cx, material, 0, firstEnd);
                electricRow(ey, hx, previousK(hx), cz, hz, hzBack, cx, material, firstEnd, nz);
            }
        }
    }
}

void reference::updateSimEz() {
    const int nx = config.nx, ny = config.ny, nz = config.nz;
    const Coefficient cx = &MaterialCoefficients::eCoefX, cy = &MaterialCoefficients::eCoefY;
    const PlaneRange owned = ownedPlanes(0, nx);
    for (int i = owned.begin; i < owned.end; ++i) {
        for (int j = 0; j < ny; ++j) {
            float* ez = fields.Ez[i][j];
            const float* hy = fields.Hy[i][j];
            const float* hx = fields.Hx[i][j];
            const std::uint16_t* material = scene.materialGrid[i][j];
            const bool innerI = i > 0, innerJ = j > 0;
            if (innerI && innerJ) {
                electricRow(ez, hy, sameK(fields.Hy[i - 1][j]), cx, hx, sameK(fields.Hx[i][j - 1]), cy, material, 0,
                            nz);
            } else if (innerJ) {
                electricRow(ez, hy, belowAlongRow(Component::Hy, -1, j), cx, hx, sameK(fields.Hx[i][j - 1]), cy,
                            material, 0, nz);
            } else if (innerI) {
                electricRow(ez, hy, sameK(fields.Hy[i - 1][j]), cx, hx, belowAlongRow(Component::Hx, i, -1), cy,
                            material, 0, nz);
            } else {
                electricRow(ez, hy, belowAlongRow(Component::Hy, -1, j), cx, hx, belowAlongRow(Component::Hx, i, -1),
                            cy, material, 0, nz);
            }
        }
    }
}

}  // namespace velmora
