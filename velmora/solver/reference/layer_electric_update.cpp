// Electric update of the absorbing slabs: the split-field generalized perfectly matched
// layer after Fang and Wu. Each electric component is held as two parts, each driven by
// the derivative of one magnetic component along one direction u (the part's second
// letter). The layer conductivity of that direction and the conductivity of the material
// in the layer both act on the part, and their product acts on its time integral:
//   P = ((A - B) * P + sign * dG / (h * s) - sig * sigmaU * PInt / (eps0 * eps)) / (A + B)
// evaluated as P = keep * P + drive * dG - loss * PInt with the three factors formed first,
//   keep = (A - B) / (A + B),  drive = sign / (h * s * (A + B)),
//   loss = sig * sigmaU / (eps0 * eps * (A + B)),
// so that the fast step can read them from a profile instead of dividing per cell (a
// stored value may differ from the quotient form by one unit in the last place, rarely;
// docs/performance.md gives the bound),
// with T = eps0/dt (rounded to float once per call), A = T * eps, B = (sig + sigmaU)/2,
// eps and sig the relative permittivity and conductivity of the cell's material,
// sigmaU = eps * (the slab's sigma grid of direction u), s = stretchU of the slab cell,
// h the cell size along u and
// dG = G - G(one cell back along u) the difference of the magnetic component G (the
// sum of its two parts). Scaling the layer conductivity by eps gives the part the loss
// rate sigma/eps0 in every material, the rate of the magnetic parts (whose sigmaStar is
// matched to free space): the layer stretches its coordinate alike in all materials,
// which keeps it stable where a dielectric runs into it. For free space it is the
// plain layer conductivity.
//   part  u  G   sign        part  u  G   sign
//   Exy   y  Hz  +1          Eyz   z  Hx  +1
//   Exz   z  Hy  -1          Ezx   x  Hy  +1
//   Eyx   x  Hz  -1          Ezy   y  Hx  -1
// Before the updates integratePmlE advances the integrals: PInt = dt * P + PInt. In a
// material that does not conduct (sig = 0) loss is 0: the part is updated as
// P = keep * P + drive * dG, and its integral, which nothing would read, is not kept.
//
// The update visits every slab cell except local index 0 along each direction in which
// index 0 lies on a low outer face of the box; those entries and the outer-face planes
// of the high faces are never written, stay 0 and form the conducting wall that closes
// the box. A cell of the perfect conductor (material 1) holds all its parts at 0, as in
// SimSpace. The neighbour one cell back is the slab's own value when its index is 0 or
// more; otherwise it belongs to SimSpace or to another slab and is read from the region
// that owns it.
//
// This is the plain sequential form (namespace reference), kept as the reference the
// fast step of fused_step.cpp is tested against bit for bit.
#include <cstdint>

#include <algorithm>

#include "velmora/config/configuration.h"
#include "velmora/driver/storage/domain.h"
#include "velmora/solver/field_regions.h"
#include "velmora/solver/slab_geometry.h"
#include "velmora/solver/solver_operations.h"

namespace velmora {

namespace {

struct ElectricPart {
    Grid3 PmlSlab::*part;
    Grid3 PmlSlab::*integral;
    Component field;  // G, the magnetic component whose derivative drives the part
    Axis axis;        // u
    double sign;
    Grid3 PmlSlab::*sigma;
    Grid3 PmlSlab::*stretch;
};

constexpr ElectricPart exy{&PmlSlab::Exy, &PmlSlab::ExyInt, Component::Hz,     Axis::y,
                           +1.0,          &PmlSlab::sigmaY, &PmlSlab::stretchY};
constexpr ElectricPart exz{&PmlSlab::Exz, &PmlSlab::ExzInt, Component::Hy,     Axis::z,
                           -1.0,          &PmlSlab::sigmaZ, &PmlSlab::stretchZ};
constexpr ElectricPart eyx{&PmlSlab::Eyx, &PmlSlab::EyxInt, Component::Hz,     Axis::x,
                           -1.0,          &PmlSlab::sigmaX, &PmlSlab::stretchX};
constexpr ElectricPart eyz{&PmlSlab::Eyz, &PmlSlab::EyzInt, Component::Hx,     Axis::z,
                           +1.0,          &PmlSlab::sigmaZ, &PmlSlab::stretchZ};
constexpr ElectricPart ezx{&PmlSlab::Ezx, &PmlSlab::EzxInt, Component::Hy,     Axis::x,
                           +1.0,          &PmlSlab::sigmaX, &PmlSlab::stretchX};
constexpr ElectricPart ezy{&PmlSlab::Ezy, &PmlSlab::EzyInt, Component::Hx,     Axis::y,
                           -1.0,          &PmlSlab::sigmaY, &PmlSlab::stretchY};

struct RowConstants {
    double T;  // eps0/dt as stored in single precision
    double h;  // cell size along u
    double sign;
};

// Cells c0 <= c < c1 of one row; back(c) is G one cell back along u.
template <typename Back>
void electricRow(float* p, const float* pInt, const std::uint16_t* material, const float* sigma, const float* stretch,
                 const float* g1, const float* g2, Back back, const RowConstants& k, int c0, int c1) {
    const MaterialCoefficients* table = scene.materialTable.data();
    for (int c = c0; c < c1; ++c) {
        const std::uint16_t n = material[c];
        if (n == perfectConductorMaterial) {
            p[c] = 0.0f;
            continue;
        }
        const double eps = static_cast<double>(table[n].epsilon);
        const double sig = static_cast<double>(table[n].sigma);
        const double A = k.T * eps;
        const double sigmaU = eps * static_cast<double>(sigma[c]);
        const double B = (sig + sigmaU) / 2.0;
        const double s = static_cast<double>(stretch[c]);
        const double dG = (static_cast<double>(g1[c]) + static_cast<double>(g2[c])) - back(c);
        const double keep = (A - B) / (A + B);
        const double drive = k.sign / (k.h * s * (A + B));
        if (sig == 0.0) {  // no loss term, no integral
            p[c] = static_cast<float>(keep * static_cast<double>(p[c]) + drive * dG);
            continue;
        }
        const double loss = sig * sigmaU / (eps0 * eps * (A + B));
        p[c] = static_cast<float>(keep * static_cast<double>(p[c]) + drive * dG - loss * static_cast<double>(pInt[c]));
    }
}

// G one cell back inside the slab: the same c of another row, or c-1 of this row.
auto ownRow(const float* b1, const float* b2) {
    return [b1, b2](int c) { return static_cast<double>(b1[c]) + static_cast<double>(b2[c]); };
}
auto ownPrevious(const float* g1, const float* g2) {
    return [g1, g2](int c) { return static_cast<double>(g1[c - 1]) + static_cast<double>(g2[c - 1]); };
}

void updateElectricPart(const SlabGeometry& g, const ElectricPart& desc, const RowConstants& k) {
    PmlSlab& slab = *g.slab;
    const Grid3& part = slab.*desc.part;
    const Grid3& integral = slab.*desc.integral;
    const Grid3& sigma = slab.*desc.sigma;
    const Grid3& stretch = slab.*desc.stretch;
    const IndexGrid3& material = slab.material;
    const SplitParts field = splitParts(slab, desc.field);
    const int a0 = g.eStart.x, b0 = g.eStart.y, c0 = g.eStart.z;
    const int nb = g.hExtent.y, nc = g.hExtent.z;
    const PlaneRange owned = ownedPlanes(g.origin.x, g.hExtent.x);
    if (nc <= c0) return;  // no cells in the rows (no layers)
    for (int a = std::max(a0, owned.begin); a < owned.end; ++a) {
        for (int b = b0; b < nb; ++b) {
            float* p = part[a][b];
            const float* pInt = integral[a][b];
            const std::uint16_t* mat = material[a][b];
            const float* sg = sigma[a][b];
            const float* st = stretch[a][b];
            const float* g1 = (*field.first)[a][b];
            const float* g2 = (*field.second)[a][b];
            const int I = a + g.origin.x, J = b + g.origin.y, K0 = g.origin.z;
            switch (desc.axis) {
                case Axis::x:
                case Axis::y: {
                    const int index = desc.axis == Axis::x ? a : b;
                    if (index == 0) {
                        const int Ib = desc.axis == Axis::x ? I - 1 : I, Jb = desc.axis == Axis::y ? J - 1 : J;
                        const Component G = desc.field;
                        electricRow(
                            p, pInt, mat, sg, st, g1, g2,
                            [G, Ib, Jb, K0](int c) { return componentAt(G, Ib, Jb, K0 + c); }, k, c0, nc);
                    } else {
                        const int ab = desc.axis == Axis::x ? a - 1 : a, bb = desc.axis == Axis::y ? b - 1 : b;
                        electricRow(p, pInt, mat, sg, st, g1, g2,
                                    ownRow((*field.first)[ab][bb], (*field.second)[ab][bb]), k, c0, nc);
                    }
                    break;
                }
                case Axis::z: {
                    int ownStart = c0;
                    if (c0 == 0) {
                        const Component G = desc.field;
                        const int Kb = K0 - 1;
                        electricRow(
                            p, pInt, mat, sg, st, g1, g2, [G, I, J, Kb](int) { return componentAt(G, I, J, Kb); }, k, 0,
                            1);
                        ownStart = 1;
                    }
                    electricRow(p, pInt, mat, sg, st, g1, g2, ownPrevious(g1, g2), k, ownStart, nc);
                    break;
                }
            }
        }
    }
}

void updateElectricComponent(const ElectricPart& first, const ElectricPart& second) {
    const double T = static_cast<double>(static_cast<float>(eps0 / static_cast<double>(config.dt)));
    for (const SlabGeometry& g : slabGeometries()) {
        updateElectricPart(g, first, {T, cellSize(first.axis), first.sign});
        updateElectricPart(g, second, {T, cellSize(second.axis), second.sign});
    }
}

// PInt = dt * P + PInt over the slab's cells of conducting materials (the outer-face
// planes hold 0 and are left out).
void integrate(const Grid3& part, const Grid3& integral, const IndexGrid3& material, const Extent3& cells,
               int xOrigin, double dt) {
    const MaterialCoefficients* table = scene.materialTable.data();
    const PlaneRange owned = ownedPlanes(xOrigin, cells.x);
    for (int a = owned.begin; a < owned.end; ++a) {
        for (int b = 0; b < cells.y; ++b) {
            const float* p = part[a][b];
            float* pInt = integral[a][b];
            const std::uint16_t* mat = material[a][b];
            for (int c = 0; c < cells.z; ++c)
                if (table[mat[c]].sigma != 0.0f)
                    pInt[c] = static_cast<float>(dt * static_cast<double>(p[c]) + static_cast<double>(pInt[c]));
        }
    }
}

}  // namespace

void reference::integratePmlE() {
    const double dt = static_cast<double>(config.dt);
    for (const SlabGeometry& g : slabGeometries()) {
        for (const ElectricPart* desc : {&exy, &exz, &eyx, &eyz, &ezx, &ezy})
            integrate(g.slab->*desc->part, g.slab->*desc->integral, g.slab->material, g.hExtent, g.origin.x, dt);
    }
}

void reference::updatePmlEx() { updateElectricComponent(exy, exz); }
void reference::updatePmlEy() { updateElectricComponent(eyx, eyz); }
void reference::updatePmlEz() { updateElectricComponent(ezx, ezy); }

}  // namespace velmora
