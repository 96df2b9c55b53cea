// Magnetic update of the absorbing slabs: a split-field perfectly matched layer with
// magnetic conductivity and coordinate stretching. Each magnetic component is held as
// two parts, each driven by the derivative of one electric component along one
// direction u (the part's second letter):
//   P = (K - beta) * P / (K + beta) + sign * dF / (h * s * (K + beta))
// evaluated as P = decay * P + drive * dF with the two factors formed first,
//   decay = (K - beta) / (K + beta),  drive = sign / (h * s * (K + beta)),
// so that the fast step can read them from a profile instead of dividing per cell (a
// stored value may differ from the quotient form by one unit in the last place, rarely;
// docs/performance.md gives the bound),
// with K = mu0/dt (rounded to float once per call), beta = sigmaStarU/2 and s = stretchStarU
// of the slab cell (the magnetic stretching; the same grid as stretchU in the cell
// grading), h the cell size along u and dF = F(one cell further along u) - F
// the difference of the electric component F (the sum of its two parts):
//   part  u  F   sign        part  u  F   sign
//   Hxy   y  Ez  -1          Hyz   z  Ex  -1
//   Hxz   z  Ey  +1          Hzx   x  Ey  -1
//   Hyx   x  Ez  +1          Hzy   y  Ex  +1
// Every cell of a slab is updated. The neighbour one cell further is the slab's own
// value while it lies inside the slab's electric extent (which includes the outer-face
// planes of the box, always 0: the conducting wall); otherwise it belongs to SimSpace or
// to another slab and is read from the region that owns it.
//
// This is the plain sequential form (namespace reference), kept as the reference the
// fast step of fused_step.cpp is tested against bit for bit.
#include "velmora/config/configuration.h"
#include "velmora/driver/storage/domain.h"
#include "velmora/solver/field_regions.h"
#include "velmora/solver/slab_geometry.h"
#include "velmora/solver/solver_operations.h"

namespace velmora {

namespace {

struct MagneticPart {
    Grid3 PmlSlab::*part;
    Component field;  // F, the electric component whose derivative drives the part
    Axis axis;        // u
    double sign;
    Grid3 PmlSlab::*sigmaStar;
    Grid3 PmlSlab::*stretch;
};

constexpr MagneticPart hxy{&PmlSlab::Hxy, Component::Ez, Axis::y, -1.0, &PmlSlab::sigmaStarY, &PmlSlab::stretchStarY};
constexpr MagneticPart hxz{&PmlSlab::Hxz, Component::Ey, Axis::z, +1.0, &PmlSlab::sigmaStarZ, &PmlSlab::stretchStarZ};
constexpr MagneticPart hyx{&PmlSlab::Hyx, Component::Ez, Axis::x, +1.0, &PmlSlab::sigmaStarX, &PmlSlab::stretchStarX};
constexpr MagneticPart hyz{&PmlSlab::Hyz, Component::Ex, Axis::z, -1.0, &PmlSlab::sigmaStarZ, &PmlSlab::stretchStarZ};
constexpr MagneticPart hzx{&PmlSlab::Hzx, Component::Ey, Axis::x, -1.0, &PmlSlab::sigmaStarX, &PmlSlab::stretchStarX};
constexpr MagneticPart hzy{&PmlSlab::Hzy, Component::Ex, Axis::y, +1.0, &PmlSlab::sigmaStarY, &PmlSlab::stretchStarY};

struct RowConstants {
    double K;  // mu0/dt as stored in single precision
    double h;  // cell size along u
    double sign;
};

// Cells c0 <= c < c1 of one row; next(c) is F one cell further along u.
template <typename Next>
void magneticRow(float* p, const float* sigmaStar, const float* stretch, const float* f1, const float* f2, Next next,
                 const RowConstants& k, int c0, int c1) {
    for (int c = c0; c < c1; ++c) {
        const double beta = 0.5 * static_cast<double>(sigmaStar[c]);
        const double s = static_cast<double>(stretch[c]);
        const double dF = next(c) - (static_cast<double>(f1[c]) + static_cast<double>(f2[c]));
        const double decay = (k.K - beta) / (k.K + beta);
        const double drive = k.sign / (k.h * s * (k.K + beta));
        p[c] = static_cast<float>(decay * static_cast<double>(p[c]) + drive * dF);
    }
}

// F one cell further inside the slab: the same c of another row, or c+1 of this row.
auto ownRow(const float* n1, const float* n2) {
    return [n1, n2](int c) { return static_cast<double>(n1[c]) + static_cast<double>(n2[c]); };
}
auto ownNext(const float* f1, const float* f2) {
    return [f1, f2](int c) { return static_cast<double>(f1[c + 1]) + static_cast<double>(f2[c + 1]); };
}

void updateMagneticPart(const SlabGeometry& g, const MagneticPart& desc, const RowConstants& k) {
    PmlSlab& slab = *g.slab;
    const Grid3& part = slab.*desc.part;
    const Grid3& sigmaStar = slab.*desc.sigmaStar;
    const Grid3& stretch = slab.*desc.stretch;
    const SplitParts field = splitParts(slab, desc.field);
    const int na = g.hExtent.x, nb = g.hExtent.y, nc = g.hExtent.z;
    // Along u the last cell reads outside the slab when the electric extent has no
    // extra plane there.
    const bool lastReadsOther = g.eExtent.along(desc.axis) == g.hExtent.along(desc.axis);
    if (nc == 0) return;  // no cells in the rows (no layers)
    const PlaneRange owned = ownedPlanes(g.origin.x, na);
    for (int a = owned.begin; a < owned.end; ++a) {
        for (int b = 0; b < nb; ++b) {
            float* p = part[a][b];
            const float* ss = sigmaStar[a][b];
            const float* st = stretch[a][b];
            const float* f1 = (*field.first)[a][b];
            const float* f2 = (*field.second)[a][b];
            const int I = a + g.origin.x, J = b + g.origin.y, K0 = g.origin.z;
            switch (desc.axis) {
                case Axis::x:
                case Axis::y: {
                    const bool last = desc.axis == Axis::x ? a == na - 1 : b == nb - 1;
                    if (last && lastReadsOther) {
                        const int In = desc.axis == Axis::x ? I + 1 : I, Jn = desc.axis == Axis::y ? J + 1 : J;
                        const Component F = desc.field;
                        magneticRow(
                            p, ss, st, f1, f2, [F, In, Jn, K0](int c) { return componentAt(F, In, Jn, K0 + c); }, k, 0,
                            nc);
                    } else {
                        const int an = desc.axis == Axis::x ? a + 1 : a, bn = desc.axis == Axis::y ? b + 1 : b;
                        magneticRow(p, ss, st, f1, f2, ownRow((*field.first)[an][bn], (*field.second)[an][bn]), k, 0,
                                    nc);
                    }
                    break;
                }
                case Axis::z: {
                    const int ownEnd = lastReadsOther ? nc - 1 : nc;
                    magneticRow(p, ss, st, f1, f2, ownNext(f1, f2), k, 0, ownEnd);
                    if (lastReadsOther) {
                        const Component F = desc.field;
                        const int Kn = K0 + nc;
                        magneticRow(
                            p, ss, st, f1, f2, [F, I, J, Kn](int) { return componentAt(F, I, J, Kn); }, k, nc - 1, nc);
                    }
                    break;
                }
            }
        }
    }
}

void updateMagneticComponent(const MagneticPart& first, const MagneticPart& second) {
    const double K = static_cast<double>(static_cast<float>(mu0 / static_cast<double>(config.dt)));
    for (const SlabGeometry& g : slabGeometries()) {
        updateMagneticPart(g, first, {K, cellSize(first.axis), first.sign});
        updateMagneticPart(g, second, {K, cellSize(second.axis), second.sign});
    }
}

}  // namespace

void reference::updatePmlHx() { updateMagneticComponent(hxy, hxz); }
void reference::updatePmlHy() { updateMagneticComponent(hyx, hyz); }
void reference::updatePmlHz() { updateMagneticComponent(hzx, hzy); }

}  // namespace velmora
