#pragma once
// The row kernels of the fast time step: one row of the padded box (fixed x and y, all z)
// at a time, all components of a cell in one loop. The discrete equations, per cell, with
// operands widened to double, evaluated in the order written and rounded to float when
// stored:
//
// SimSpace, magnetic (hCoefU = dt/(mu0*du), the same for every material):
//   Hx += (Ey(k+1) - Ey) * hCoefZ - (Ez(j+1) - Ez) * hCoefY
//   Hy += (Ez(i+1) - Ez) * hCoefX - (Ex(k+1) - Ex) * hCoefZ
//   Hz += (Ex(j+1) - Ex) * hCoefY - (Ey(i+1) - Ey) * hCoefX
// SimSpace, electric, with C1, C2 the curl terms of the material's coefficients:
//   Ex: C1 = (Hz - Hz(j-1)) * eCoefY, C2 = (Hy - Hy(k-1)) * eCoefZ
//   Ey: C1 = (Hx - Hx(k-1)) * eCoefZ, C2 = (Hz - Hz(i-1)) * eCoefX
//   Ez: C1 = (Hy - Hy(i-1)) * eCoefX, C2 = (Hx - Hx(j-1)) * eCoefY
//   free space: E + C1 - C2;  perfect conductor: 0;  lossy: C1 + eDecay * E - C2
// Layers, magnetic part P split along u, driven by the electric component F:
//   P = decay * P + drive * dF,  dF = F(u+1) - F
//   decay = (K - beta) / (K + beta),  drive = sign / (h * s * (K + beta))
// Layers, electric part P split along u, driven by the magnetic component G:
//   PInt = dt * P + PInt
//   P = keep * P + drive * dG - loss * PInt,  dG = G - G(u-1)
// and, in a material that does not conduct (sig = 0, so loss = 0), the integral, which
// nothing then reads, is not kept:
//   P = keep * P + drive * dG
//   keep = (A - B) / (A + B),  drive = sign / (h * s * (A + B)),
//   loss = sig * sigmaU / (eps0 * eps * (A + B)),
//   A = T * eps, sigmaU = eps * sigma, B = (sig + sigmaU) / 2
// with K = mu0/dt and T = eps0/dt rounded to float, beta = sigmaStar/2, and sigma,
// sigmaStar, s the layer coefficients of direction u (s of a magnetic part from the
// magnetic stretch grid, stretchStarU; layer_magnetic_update.cpp and
// layer_electric_update.cpp give the parts, their drivers and signs). The factors come
// from the plan's profiles; the sign is the sign of the term in the loop.
//
// fused_step.cpp describes the sweep that calls these kernels and why its order gives
// the values of the plain step.
//
// This header is compiled three times, by fused_step_baseline.cpp for the instruction set
// of the build, by fused_step_avx2.cpp for processors with AVX2 and by
// fused_step_avx512.cpp for processors with AVX-512 (512-bit vectors: eight doubles per
// instruction), each into its own namespace VELMORA_KERNEL_SET; the step picks one when it
// runs. All sets do the same double-precision operations in the same order (no
// contraction into fused multiply-adds), so their results are the same bit for bit. The
// kernels use no inline function of a header that another file could also emit (only raw
// pointers and the helpers below), so that no wider code can stand in for a narrower set.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "velmora/config/configuration.h"
#include "velmora/solver/fast/fused_step_plan.h"
#include "velmora/solver/field_regions.h"

#if defined(__clang__)
// Clang (the fuzzing build) vectorises most of these loops but not the largest; that is
// no fault of the loop, so it is not reported.
#pragma clang diagnostic ignored "-Wpass-failed"
#define VELMORA_INDEPENDENT_ITERATIONS _Pragma("clang loop vectorize(assume_safety)")
#elif defined(__GNUC__)
#define VELMORA_INDEPENDENT_ITERATIONS _Pragma("GCC ivdep")
#else
#define VELMORA_INDEPENDENT_ITERATIONS
#endif

namespace velmora::fast::VELMORA_KERNEL_SET {

namespace {

inline int larger(int a, int b) { return a > b ? a : b; }
inline int smaller(int a, int b) { return a < b ? a : b; }

// Offset of [a][b][c] within a grid's values (which begin at its first stored plane).
template <typename Grid>
inline std::size_t offsetIn(const Grid& g, int a, int b, int c) {
    return (static_cast<std::size_t>(a - g.firstPlane) * static_cast<std::size_t>(g.d2) + static_cast<std::size_t>(b)) *
               static_cast<std::size_t>(g.d3) +
           static_cast<std::size_t>(c);
}

// ---------------------------------------------------------------------------------
// Rows of values and the loops over them.

// Consecutive values of one component along z from some cell on: a SimSpace total
// (q == nullptr) or the two split parts of a slab.
struct Line {
    const float* p;
    const float* q;
    double first() const {
        return q == nullptr ? static_cast<double>(p[0]) : static_cast<double>(p[0]) + static_cast<double>(q[0]);
    }
};

// The line of `count` values of a component from the cell an owner describes; a
// position outside its grid reads 0 (the wall beyond the box, or below the low faces
// when there are no layers).
Line lineAt(Component component, const CellOwner& o, int count) {
    const Line wall{plan.zerosData, nullptr};
    if (o.slab == nullptr) {
        const Grid3& total = simSpaceGrid(component);
        if (o.a < 0 || o.a >= total.d1 || o.b < 0 || o.b >= total.d2 || o.c < 0 || o.c + count > total.d3) return wall;
        return {total.values + offsetIn(total, o.a, o.b, o.c), nullptr};
    }
    const SplitParts parts = splitParts(*o.slab, component);
    const Grid3& g = *parts.first;
    if (o.a < 0 || o.a >= g.d1 || o.b < 0 || o.b >= g.d2 || o.c < 0 || o.c + count > g.d3) return wall;
    const std::size_t n = offsetIn(g, o.a, o.b, o.c);
    return {g.values + n, parts.second->values + n};
}

inline double wide(float v) { return static_cast<double>(v); }

// The largest magnitude bit pattern of n stored values: a float is infinite or NaN
// exactly when the pattern reaches 0x7f800000 (all exponent bits set).
inline std::uint32_t largestMagnitude(const float* __restrict values, int n) {
    std::uint32_t largest = 0;
    for (int k = 0; k < n; ++k) {
        const std::uint32_t bits = __builtin_bit_cast(std::uint32_t, values[k]) & 0x7fffffffu;
        largest = bits > largest ? bits : largest;
    }
    return largest;
}

// Asks the cache for the next row of each stream: the rows that the sweep's next row
// (J + 1) reads first from memory, one row stride further on (a row at the end of its
// grid asks for nothing of use, and a prefetch never faults). A magnetic row reads up to
// 14 such streams at once, more than the processor's own prefetcher follows. The address
// is formed as an integer: it may lie beyond the grid.
template <int ForWriting, std::size_t N>
inline void prefetchNextRows(const float* const (&streams)[N], std::ptrdiff_t rowStride, int count) {
    constexpr int floatsPerLine = 16;  // 64-byte cache lines
    const std::ptrdiff_t rowBytes = rowStride * static_cast<std::ptrdiff_t>(sizeof(float));
    for (const float* stream : streams) {
        const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(stream) + static_cast<std::uintptr_t>(rowBytes);
        for (int k = 0; k < count; k += floatsPerLine)
            __builtin_prefetch(reinterpret_cast<const void*>(next + static_cast<std::uintptr_t>(k) * sizeof(float)),
                               ForWriting, 3);
    }
}

// Calls body(std::bool_constant<flag>...) for the run-time flags: the one place where a
// run-time choice becomes a template argument of a row kernel.
template <bool... Known, typename Body>
inline void withFlags(Body&& body) {
    body(std::bool_constant<Known>{}...);
}
template <bool... Known, typename Body, typename... Flags>
inline void withFlags(Body&& body, bool flag, Flags... flags) {
    if (flag) withFlags<Known..., true>(body, flags...);
    else withFlags<Known..., false>(body, flags...);
}

// The line of a SimSpace component's row one step along x (di) or y (dj) from row
// (i, j): by stride inside SimSpace, else from the region that owns it.
Line simNeighbour(Component component, int i, int j, int di, int dj) {
    const Grid3& total = simSpaceGrid(component);
    const int ni = i + di, nj = j + dj;
    if (ni >= 0 && ni < total.d1 && nj >= 0 && nj < total.d2)
        return {total.values + offsetIn(total, ni, nj, 0), nullptr};
    return lineAt(component, ownerOfCell(ni, nj, 0), total.d3);
}

// A SimSpace component's value just beyond row (i, j) along z: at K = k.
double simBeyond(Component component, int i, int j, int k) {
    return lineAt(component, ownerOfCell(i, j, k), 1).first();
}

template <bool Split>
inline double valueAt(const float* p, const float* q, int n) {
    if constexpr (Split) return static_cast<double>(p[n]) + static_cast<double>(q[n]);
    else return static_cast<double>(p[n]);
}

inline float simMagnetic(double h, double next1, double f1, double c1, double next2, double f2, double c2) {
    return static_cast<float>(h + (next1 - f1) * c1 - (next2 - f2) * c2);
}

// Magnetic update of one SimSpace row of n cells; Up are the rows at j+1, Front at i+1,
// Top the values beyond the last cell (K = nz).
template <bool UpSplit, bool FrontSplit>
void simMagneticRow(int n, float* __restrict hx, float* __restrict hy, float* __restrict hz, const float* __restrict ex,
                    const float* __restrict ey, const float* __restrict ez, Line exUp, Line ezUp, Line ezFront,
                    Line eyFront, double exTop, double eyTop) {
    const double cx = plan.hCoefX, cy = plan.hCoefY, cz = plan.hCoefZ;
    const int last = n - 1;
    const float* __restrict exU = exUp.p, * __restrict exU2 = exUp.q;
    const float* __restrict ezU = ezUp.p, * __restrict ezU2 = ezUp.q;
    const float* __restrict ezF = ezFront.p, * __restrict ezF2 = ezFront.q;
    const float* __restrict eyF = eyFront.p, * __restrict eyF2 = eyFront.q;
    // All three components of a cell in one pass, so that each electric value is widened
    // once for the two components that read it.
    VELMORA_INDEPENDENT_ITERATIONS
    for (int k = 0; k < last; ++k) {
        const double x = wide(ex[k]), y = wide(ey[k]), z = wide(ez[k]);
        hx[k] = simMagnetic(wide(hx[k]), wide(ey[k + 1]), y, cz, valueAt<UpSplit>(ezU, ezU2, k), z, cy);
        hy[k] = simMagnetic(wide(hy[k]), valueAt<FrontSplit>(ezF, ezF2, k), z, cx, wide(ex[k + 1]), x, cz);
        hz[k] =
            simMagnetic(wide(hz[k]), valueAt<UpSplit>(exU, exU2, k), x, cy, valueAt<FrontSplit>(eyF, eyF2, k), y, cx);
    }
    const double x = wide(ex[last]), y = wide(ey[last]), z = wide(ez[last]);
    hx[last] = simMagnetic(wide(hx[last]), eyTop, y, cz, valueAt<UpSplit>(ezU, ezU2, last), z, cy);
    hy[last] = simMagnetic(wide(hy[last]), valueAt<FrontSplit>(ezF, ezF2, last), z, cx, exTop, x, cz);
    hz[last] = simMagnetic(wide(hz[last]), valueAt<UpSplit>(exU, exU2, last), x, cy,
                           valueAt<FrontSplit>(eyF, eyF2, last), y, cx);
}

template <bool Lossy>
inline float simElectric(double e, double curl1, double curl2, double decay) {
    if constexpr (Lossy) return static_cast<float>(curl1 + decay * e - curl2);
    else return static_cast<float>(e + curl1 - curl2);
}

// Electric update of the cells k0 <= k < k1 (k0 >= 1) of one SimSpace row, one material;
// Down are the rows at j-1, Back at i-1.
template <bool DownSplit, bool BackSplit, bool Lossy>
void simElectricCells(int k0, int k1, float* __restrict ex, float* __restrict ey, float* __restrict ez,
                      const float* __restrict hx, const float* __restrict hy, const float* __restrict hz, Line hzDown,
                      Line hxDown, Line hzBack, Line hyBack, const MaterialCoefficients& m) {
    const double cx = m.eCoefX, cy = m.eCoefY, cz = m.eCoefZ, decay = m.eDecay;
    const float* __restrict hzD = hzDown.p, * __restrict hzD2 = hzDown.q;
    const float* __restrict hxD = hxDown.p, * __restrict hxD2 = hxDown.q;
    const float* __restrict hzB = hzBack.p, * __restrict hzB2 = hzBack.q;
    const float* __restrict hyB = hyBack.p, * __restrict hyB2 = hyBack.q;
    // All three components of a cell in one pass (each magnetic value widened once).
    VELMORA_INDEPENDENT_ITERATIONS
    for (int k = k0; k < k1; ++k) {
        const double x = wide(hx[k]), y = wide(hy[k]), z = wide(hz[k]);
        ex[k] = simElectric<Lossy>(wide(ex[k]), (z - valueAt<DownSplit>(hzD, hzD2, k)) * cy, (y - wide(hy[k - 1])) * cz,
                                   decay);
        ey[k] = simElectric<Lossy>(wide(ey[k]), (x - wide(hx[k - 1])) * cz, (z - valueAt<BackSplit>(hzB, hzB2, k)) * cx,
                                   decay);
        ez[k] = simElectric<Lossy>(wide(ez[k]), (y - valueAt<BackSplit>(hyB, hyB2, k)) * cx,
                                   (x - valueAt<DownSplit>(hxD, hxD2, k)) * cy, decay);
    }
}

// The first cell of a SimSpace row, whose z neighbours below lie in pmlZLow.
template <bool Lossy>
void simElectricFirstCell(float* ex, float* ey, float* ez, const float* hx, const float* hy, const float* hz,
                          Line hzDown, Line hxDown, Line hzBack, Line hyBack, double hyBelow, double hxBelow,
                          const MaterialCoefficients& m) {
    const double cx = m.eCoefX, cy = m.eCoefY, cz = m.eCoefZ, decay = m.eDecay;
    ex[0] = simElectric<Lossy>(wide(ex[0]), (wide(hz[0]) - hzDown.first()) * cy, (wide(hy[0]) - hyBelow) * cz, decay);
    ey[0] = simElectric<Lossy>(wide(ey[0]), (wide(hx[0]) - hxBelow) * cz, (wide(hz[0]) - hzBack.first()) * cx, decay);
    ez[0] = simElectric<Lossy>(wide(ez[0]), (wide(hy[0]) - hyBack.first()) * cx, (wide(hx[0]) - hxDown.first()) * cy,
                               decay);
}

// A pair of rows whose sum in double is the value of a component: the two split parts
// of a slab, or a SimSpace total with a row of -0 (x + -0 is x for every x, +0, -0 and
// NaN included), or the wall: +0 with -0.
struct Pair {
    const float* p;
    const float* q;
};

Pair pairOf(Line line) { return {line.p, line.q != nullptr ? line.q : plan.negativeZerosData}; }

inline double sum(const float* __restrict p, const float* __restrict q, int c) {
    return static_cast<double>(p[c]) + static_cast<double>(q[c]);
}

// The factors of the layer parts along one direction at one coordinate: a magnetic part
// is P = decay * P +- drive * dF, an electric part P = keep * P +- drive * dG - loss * PInt
// (fused_step_plan.h). Along x and y they are the same for a whole row; along z they are
// read per cell from the profile.
struct RowFactors {
    double a, b, c;  // decay, drive, unused (magnetic); keep, drive, loss (electric)
};
struct ZFactors {
    const double *a, *b, *c;
    ZFactors shifted(int by) const { return {a + by, b + by, c != nullptr ? c + by : nullptr}; }
};

// The six magnetic parts of n cells of a layer row. Drivers: own Ex, Ey, Ez (their
// parts); Ez, Ey one cell further along x; Ez, Ex further along y; Ey, Ex further along
// z (zEy, zEx).
struct LayerMagneticRow {
    float* h[6];        // Hxy, Hxz, Hyx, Hyz, Hzx, Hzy
    const float* e[6];  // Exy, Exz, Eyx, Eyz, Ezx, Ezy
    Pair xEz, xEy, yEz, yEx, zEy, zEx;
    RowFactors x, y;
    ZFactors z;

    // The same row from `by` cells further on.
    void advance(int by) {
        for (float*& p : h) p += by;
        for (const float*& p : e) p += by;
        for (Pair* p : {&xEz, &xEy, &yEz, &yEx, &zEy, &zEx}) *p = {p->p + by, p->q + by};
        z = z.shifted(by);
    }
    // The next row along y of the same slab, whose neighbours all lie in the slab: the
    // magnetic parts one row stride on, the electric ones one electric row stride on. The
    // factors along z stay.
    void nextRow(std::ptrdiff_t hRow, std::ptrdiff_t eRow) {
        for (float*& p : h) p += hRow;
        for (const float*& p : e) p += eRow;
        for (Pair* p : {&xEz, &xEy, &yEz, &yEx, &zEy, &zEx}) *p = {p->p + eRow, p->q + eRow};
    }
};

void layerMagneticCells(int n, const LayerMagneticRow& r) {
    float* __restrict hxy = r.h[0], * __restrict hxz = r.h[1], * __restrict hyx = r.h[2];
    float* __restrict hyz = r.h[3], * __restrict hzx = r.h[4], * __restrict hzy = r.h[5];
    const float* __restrict exy = r.e[0], * __restrict exz = r.e[1], * __restrict eyx = r.e[2];
    const float* __restrict eyz = r.e[3], * __restrict ezx = r.e[4], * __restrict ezy = r.e[5];
    const float* __restrict xEz1 = r.xEz.p, * __restrict xEz2 = r.xEz.q;
    const float* __restrict xEy1 = r.xEy.p, * __restrict xEy2 = r.xEy.q;
    const float* __restrict yEz1 = r.yEz.p, * __restrict yEz2 = r.yEz.q;
    const float* __restrict yEx1 = r.yEx.p, * __restrict yEx2 = r.yEx.q;
    const float* __restrict zEy1 = r.zEy.p, * __restrict zEy2 = r.zEy.q;
    const float* __restrict zEx1 = r.zEx.p, * __restrict zEx2 = r.zEx.q;
    const double* __restrict decayZ = r.z.a, * __restrict driveZ = r.z.b;
    const double decayX = r.x.a, driveX = r.x.b, decayY = r.y.a, driveY = r.y.b;
    VELMORA_INDEPENDENT_ITERATIONS
    for (int c = 0; c < n; ++c) {
        const double ex = sum(exy, exz, c), ey = sum(eyx, eyz, c), ez = sum(ezx, ezy, c);
        const double dEzX = sum(xEz1, xEz2, c) - ez, dEyX = sum(xEy1, xEy2, c) - ey;
        const double dEzY = sum(yEz1, yEz2, c) - ez, dExY = sum(yEx1, yEx2, c) - ex;
        const double dEyZ = sum(zEy1, zEy2, c) - ey, dExZ = sum(zEx1, zEx2, c) - ex;
        // Hyx +dEz, Hzx -dEy along x; Hxy -dEz, Hzy +dEx along y; Hxz +dEy, Hyz -dEx along z.
        hyx[c] = static_cast<float>(decayX * wide(hyx[c]) + driveX * dEzX);
        hzx[c] = static_cast<float>(decayX * wide(hzx[c]) - driveX * dEyX);
        hxy[c] = static_cast<float>(decayY * wide(hxy[c]) - driveY * dEzY);
        hzy[c] = static_cast<float>(decayY * wide(hzy[c]) + driveY * dExY);
        hxz[c] = static_cast<float>(decayZ[c] * wide(hxz[c]) + driveZ[c] * dEyZ);
        hyz[c] = static_cast<float>(decayZ[c] * wide(hyz[c]) - driveZ[c] * dExZ);
    }
}

// The six electric parts of n cells of a layer row, one material: integral (where the
// material conducts), then update.
// Drivers: own Hx, Hy, Hz (their parts); Hz, Hy one cell back along x; Hz, Hx back along
// y; Hy, Hx back along z.
struct LayerElectricRow {
    float* e[6];        // Exy, Exz, Eyx, Eyz, Ezx, Ezy
    float* eInt[6];     // their integrals
    const float* h[6];  // Hxy, Hxz, Hyx, Hyz, Hzx, Hzy
    Pair xHz, xHy, yHz, yHx, zHy, zHx;
    RowFactors x, y;
    ZFactors z;

    // The same row from `by` cells further on.
    void advance(int by) {
        for (float*& p : e) p += by;
        for (float*& p : eInt) p += by;
        for (const float*& p : h) p += by;
        for (Pair* p : {&xHz, &xHy, &yHz, &yHx, &zHy, &zHx}) *p = {p->p + by, p->q + by};
        z = z.shifted(by);
    }
    // The next row along y of the same slab, whose neighbours all lie in the slab (as
    // LayerMagneticRow::nextRow).
    void nextRow(std::ptrdiff_t hRow, std::ptrdiff_t eRow) {
        for (float*& p : e) p += eRow;
        for (float*& p : eInt) p += eRow;
        for (const float*& p : h) p += hRow;
        for (Pair* p : {&xHz, &xHy, &yHz, &yHx, &zHy, &zHx}) *p = {p->p + hRow, p->q + hRow};
    }
};

inline float electricPart(double keep, double p, double drivenTerm, double loss, float pInt) {
    return static_cast<float>(keep * p + drivenTerm - loss * wide(pInt));
}

// Advances a part's integral and returns its new value.
inline float integrated(double dt, double p, float* __restrict integral, int c) {
    const float value = static_cast<float>(dt * p + wide(integral[c]));
    integral[c] = value;
    return value;
}

// Conducting: a material with sig != 0, whose parts have a loss term and keep integrals.
template <bool Conducting>
void layerElectricCells(int n, const LayerElectricRow& r) {
    float* __restrict exy = r.e[0], * __restrict exz = r.e[1], * __restrict eyx = r.e[2];
    float* __restrict eyz = r.e[3], * __restrict ezx = r.e[4], * __restrict ezy = r.e[5];
    float* __restrict exyInt = r.eInt[0], * __restrict exzInt = r.eInt[1], * __restrict eyxInt = r.eInt[2];
    float* __restrict eyzInt = r.eInt[3], * __restrict ezxInt = r.eInt[4], * __restrict ezyInt = r.eInt[5];
    const float* __restrict hxy = r.h[0], * __restrict hxz = r.h[1], * __restrict hyx = r.h[2];
    const float* __restrict hyz = r.h[3], * __restrict hzx = r.h[4], * __restrict hzy = r.h[5];
    const float* __restrict xHz1 = r.xHz.p, * __restrict xHz2 = r.xHz.q;
    const float* __restrict xHy1 = r.xHy.p, * __restrict xHy2 = r.xHy.q;
    const float* __restrict yHz1 = r.yHz.p, * __restrict yHz2 = r.yHz.q;
    const float* __restrict yHx1 = r.yHx.p, * __restrict yHx2 = r.yHx.q;
    const float* __restrict zHy1 = r.zHy.p, * __restrict zHy2 = r.zHy.q;
    const float* __restrict zHx1 = r.zHx.p, * __restrict zHx2 = r.zHx.q;
    const double* __restrict keepZ = r.z.a, * __restrict driveZ = r.z.b, * __restrict lossZ = r.z.c;
    const double keepX = r.x.a, driveX = r.x.b, lossX = r.x.c;
    const double keepY = r.y.a, driveY = r.y.b, lossY = r.y.c;
    const double dt = plan.dtWide;
    VELMORA_INDEPENDENT_ITERATIONS
    for (int c = 0; c < n; ++c) {
        const double hx = sum(hxy, hxz, c), hy = sum(hyx, hyz, c), hz = sum(hzx, hzy, c);
        const double pxy = wide(exy[c]), pxz = wide(exz[c]), pyx = wide(eyx[c]);
        const double pyz = wide(eyz[c]), pzx = wide(ezx[c]), pzy = wide(ezy[c]);
        // Exy: +dHz along y; Exz: -dHy along z; Eyx: -dHz along x; Eyz: +dHx along z;
        // Ezx: +dHy along x; Ezy: -dHx along y.
        const double dxy = driveY * (hz - sum(yHz1, yHz2, c)), dxz = -(driveZ[c] * (hy - sum(zHy1, zHy2, c)));
        const double dyx = -(driveX * (hz - sum(xHz1, xHz2, c))), dyz = driveZ[c] * (hx - sum(zHx1, zHx2, c));
        const double dzx = driveX * (hy - sum(xHy1, xHy2, c)), dzy = -(driveY * (hx - sum(yHx1, yHx2, c)));
        if constexpr (Conducting) {
            const float ixy = integrated(dt, pxy, exyInt, c), ixz = integrated(dt, pxz, exzInt, c);
            const float iyx = integrated(dt, pyx, eyxInt, c), iyz = integrated(dt, pyz, eyzInt, c);
            const float izx = integrated(dt, pzx, ezxInt, c), izy = integrated(dt, pzy, ezyInt, c);
            exy[c] = electricPart(keepY, pxy, dxy, lossY, ixy);
            exz[c] = electricPart(keepZ[c], pxz, dxz, lossZ[c], ixz);
            eyx[c] = electricPart(keepX, pyx, dyx, lossX, iyx);
            eyz[c] = electricPart(keepZ[c], pyz, dyz, lossZ[c], iyz);
            ezx[c] = electricPart(keepX, pzx, dzx, lossX, izx);
            ezy[c] = electricPart(keepY, pzy, dzy, lossY, izy);
        } else {
            exy[c] = static_cast<float>(keepY * pxy + dxy);
            exz[c] = static_cast<float>(keepZ[c] * pxz + dxz);
            eyx[c] = static_cast<float>(keepX * pyx + dyx);
            eyz[c] = static_cast<float>(keepZ[c] * pyz + dyz);
            ezx[c] = static_cast<float>(keepX * pzx + dzx);
            ezy[c] = static_cast<float>(keepY * pzy + dzy);
        }
    }
}

// Whether a material conducts (sig != 0): only then do its parts lose to their integrals,
// and only then are the integrals kept.
inline bool conducts(std::uint16_t material) { return plan.table[material].sigma != 0.0f; }

void integrateCells(int n, const float* __restrict part, float* __restrict integral) {
    const double dt = plan.dtWide;
    VELMORA_INDEPENDENT_ITERATIONS
    for (int c = 0; c < n; ++c) integral[c] = static_cast<float>(dt * wide(part[c]) + wide(integral[c]));
}

// ---------------------------------------------------------------------------------
// Box rows.

// A box row (I, J) has three z ranges: K < 0, 0 <= K < nz, K >= nz: pmlZLow, SimSpace or
// a y-slab, and pmlZHigh. In the x-slab planes the whole row lies in one slab, one
// contiguous row of its grids; where the row the update reads along x (plane
// neighbourI) lies in an x-slab too (or beyond the box), the row is one segment (the
// others empty), one vector loop.
struct Segment {
    int K0, count;
    CellOwner owner;
};

inline bool inXSlab(int I) { return I < 0 || I >= plan.nx; }

void rowSegments(int I, int J, int neighbourI, Segment (&segment)[3]) {
    if (inXSlab(I) && inXSlab(neighbourI)) {
        segment[0] = {-plan.L, plan.nz + 2 * plan.L, ownerOfCell(I, J, -plan.L)};
        segment[1].count = segment[2].count = 0;
        return;
    }
    const int K0[3] = {-plan.L, 0, plan.nz}, count[3] = {plan.L, plan.nz, plan.L};
    for (int s = 0; s < 3; ++s) segment[s] = {K0[s], count[s], ownerOfCell(I, J, K0[s])};
}

// Rows up to plan.switches.shortRow (at most shortRow) cells are updated in one vector loop,
// boundary cells included: a peeled cell would leave a scalar remainder that costs more
// than the rest of a short row.
constexpr int shortRow = fastStepShortRowLimit;

// The two values of a pair at its first cell, copied so that a single boundary cell can
// be updated by the row loops.
struct PairValue {
    float v[2];
    explicit PairValue(Pair pair) : v{pair.p[0], pair.q[0]} {}
    Pair pair() const { return {v, v + 1}; }
};

// The split parts of a slab and the electric integrals, in the order xy, xz, yx, yz, zx, zy.
Grid3 PmlSlab::*const magneticParts[6] = {&PmlSlab::Hxy, &PmlSlab::Hxz, &PmlSlab::Hyx,
                                          &PmlSlab::Hyz, &PmlSlab::Hzx, &PmlSlab::Hzy};
Grid3 PmlSlab::*const electricParts[6] = {&PmlSlab::Exy, &PmlSlab::Exz, &PmlSlab::Eyx,
                                          &PmlSlab::Eyz, &PmlSlab::Ezx, &PmlSlab::Ezy};
Grid3 PmlSlab::*const electricIntegrals[6] = {&PmlSlab::ExyInt, &PmlSlab::ExzInt, &PmlSlab::EyxInt,
                                              &PmlSlab::EyzInt, &PmlSlab::EzxInt, &PmlSlab::EzyInt};

// The rows of six grids of a slab at the cell an owner describes.
template <typename Pointer>
void rowsAt(PmlSlab& slab, Grid3 PmlSlab::*const (&grids)[6], const CellOwner& o, Pointer (&rows)[6]) {
    const std::size_t n = offsetIn(slab.*grids[0], o.a, o.b, o.c);
    for (int p = 0; p < 6; ++p) rows[p] = (slab.*grids[p]).values + n;
}

// The two parts of a component in the row of `next`, one step along x or y from the
// row `here` of a slab, whose parts in the grid `extent` start at `own`: by stride when
// `next` lies in the same slab inside that grid, else from the region that owns it.
Pair neighbourRow(const PmlSlab& slab, const Grid3& extent, const CellOwner& here, const CellOwner& next, Pair own,
                  Component component, int count) {
    if (next.slab == &slab && next.a >= 0 && next.a < extent.d1 && next.b >= 0 && next.b < extent.d2) {
        const std::ptrdiff_t stride =
            (static_cast<std::ptrdiff_t>(next.a - here.a) * extent.d2 + (next.b - here.b)) * extent.d3;
        return {own.p + stride, own.q + stride};
    }
    return pairOf(lineAt(component, next, count));
}

// The pointers and factors of the magnetic update of a layer segment (its z neighbours
// the next values of its own rows).
LayerMagneticRow layerMagneticRowAt(int I, int J, const Segment& seg) {
    PmlSlab& slab = *seg.owner.slab;
    const int n = seg.count, L = plan.L;
    const std::size_t zIndex = static_cast<std::size_t>(seg.K0 + L);
    const CellOwner& o = seg.owner;
    LayerMagneticRow r;
    rowsAt(slab, magneticParts, o, r.h);
    rowsAt(slab, electricParts, o, r.e);
    // The rows further along x and y.
    const CellOwner front = ownerOfCell(I + 1, J, seg.K0), up = ownerOfCell(I, J + 1, seg.K0);
    r.xEz = neighbourRow(slab, slab.Exy, o, front, {r.e[4], r.e[5]}, Component::Ez, n);
    r.xEy = neighbourRow(slab, slab.Exy, o, front, {r.e[2], r.e[3]}, Component::Ey, n);
    r.yEz = neighbourRow(slab, slab.Exy, o, up, {r.e[4], r.e[5]}, Component::Ez, n);
    r.yEx = neighbourRow(slab, slab.Exy, o, up, {r.e[0], r.e[1]}, Component::Ex, n);
    r.zEy = {r.e[2] + 1, r.e[3] + 1};
    r.zEx = {r.e[0] + 1, r.e[1] + 1};
    const std::size_t xIndex = static_cast<std::size_t>(I + L), yIndex = static_cast<std::size_t>(J + L);
    r.x = {plan.magneticDecayData[0][xIndex], plan.magneticDriveData[0][xIndex], 0.0};
    r.y = {plan.magneticDecayData[1][yIndex], plan.magneticDriveData[1][yIndex], 0.0};
    r.z = {plan.magneticDecayData[2] + zIndex, plan.magneticDriveData[2] + zIndex, nullptr};
    return r;
}

// The magnetic update of the n cells of layer row r of `slab`. Within the slab the
// neighbour further along z is the next value of the same row (the electric extent holds
// the outer face); else it is the first cell of the region above (`above`), and the
// last cell is done on its own. r is as it was on return.
void layerMagneticCellsBelow(int n, LayerMagneticRow& r, const PmlSlab& slab, const CellOwner& above) {
    if (above.slab == &slab) {
        layerMagneticCells(n, r);
        return;
    }
    const int c = n - 1;
    const PairValue ey(pairOf(lineAt(Component::Ey, above, 1))), ex(pairOf(lineAt(Component::Ex, above, 1)));
    if (n <= plan.switches.shortRow) {
        // A short row stays one vector loop: its z neighbours come from a copy whose last
        // entry is the first cell of the region above.
        float ey1[shortRow], ey2[shortRow], ex1[shortRow], ex2[shortRow];
        const std::size_t bytes = static_cast<std::size_t>(c) * sizeof(float);
        __builtin_memcpy(ey1, r.e[2] + 1, bytes);
        __builtin_memcpy(ey2, r.e[3] + 1, bytes);
        __builtin_memcpy(ex1, r.e[0] + 1, bytes);
        __builtin_memcpy(ex2, r.e[1] + 1, bytes);
        ey1[c] = ey.v[0];
        ey2[c] = ey.v[1];
        ex1[c] = ex.v[0];
        ex2[c] = ex.v[1];
        const Pair zEy = r.zEy, zEx = r.zEx;
        r.zEy = {ey1, ey2};
        r.zEx = {ex1, ex2};
        layerMagneticCells(n, r);
        r.zEy = zEy;
        r.zEx = zEx;
        return;
    }
    layerMagneticCells(n - 1, r);
    LayerMagneticRow last = r;
    last.advance(c);
    last.zEy = ey.pair();
    last.zEx = ex.pair();
    layerMagneticCells(1, last);
}

void layerMagneticSegment(int I, int J, const Segment& seg) {
    PmlSlab& slab = *seg.owner.slab;
    LayerMagneticRow r = layerMagneticRowAt(I, J, seg);
    // The next row's magnetic parts, and the electric parts beyond it along x and y (its
    // own electric parts were read as those of this row's neighbours).
    const float* const own[6] = {r.h[0], r.h[1], r.h[2], r.h[3], r.h[4], r.h[5]};
    prefetchNextRows<1>(own, slab.Hxy.d3, seg.count);
    const float* const beyond[8] = {r.yEx.p, r.yEx.q, r.yEz.p, r.yEz.q, r.xEz.p, r.xEz.q, r.xEy.p, r.xEy.q};
    prefetchNextRows<0>(beyond, slab.Exy.d3, seg.count);
    layerMagneticCellsBelow(seg.count, r, slab, ownerOfCell(I, J, seg.K0 + seg.count));
}

// The magnetic update of the rows (I, J0 <= J < J1) of a z-slab (from K0, L cells), all
// of whose neighbours along x and y lie in the slab: each row is the previous one a row
// stride on, with the factors along y of its own J. The rows lie one after the other in
// memory, a stream the processor's own prefetcher follows.
// Asks the cache for the electric values that the last cell of z-low row (I, J) reads
// above it, at K = 0 in SimSpace or a y-slab: one value per row and component, which no
// stream of the z-slab pass brings in.
void prefetchCellsAbove(int I, int J) {
    if (J >= 0 && J < plan.ny) {
        const std::size_t n = offsetIn(fields.Ex, I, J, 0);
        __builtin_prefetch(fields.Ex.values + n);
        __builtin_prefetch(fields.Ey.values + n);
        return;
    }
    const CellOwner above = ownerOfCell(I, J, 0);
    for (Component component : {Component::Ex, Component::Ey}) {
        const Line line = lineAt(component, above, 1);
        __builtin_prefetch(line.p);
        if (line.q != nullptr) __builtin_prefetch(line.q);
    }
}

void zSlabMagneticRows(int I, int J0, int J1, int K0) {
    const int L = plan.L;
    const Segment first{K0, L, ownerOfCell(I, J0, K0)};
    const PmlSlab& slab = *first.owner.slab;
    LayerMagneticRow r = layerMagneticRowAt(I, J0, first);
    const std::ptrdiff_t hRow = slab.Hxy.d3, eRow = slab.Exy.d3;
    constexpr int rowsAhead = 8;
    if (K0 < 0)
        for (int J = J0; J < smaller(J0 + rowsAhead, J1); ++J) prefetchCellsAbove(I, J);
    for (int J = J0; J < J1; ++J) {
        if (K0 < 0 && J + rowsAhead < J1) prefetchCellsAbove(I, J + rowsAhead);
        const std::size_t yIndex = static_cast<std::size_t>(J + L);
        r.y = {plan.magneticDecayData[1][yIndex], plan.magneticDriveData[1][yIndex], 0.0};
        layerMagneticCellsBelow(L, r, slab, ownerOfCell(I, J, K0 + L));
        r.nextRow(hRow, eRow);
    }
}

void simMagneticSegment(int i, int j) {
    const Line exUp = simNeighbour(Component::Ex, i, j, 0, 1), ezUp = simNeighbour(Component::Ez, i, j, 0, 1);
    const Line ezFront = simNeighbour(Component::Ez, i, j, 1, 0), eyFront = simNeighbour(Component::Ey, i, j, 1, 0);
    const double exTop = simBeyond(Component::Ex, i, j, plan.nz), eyTop = simBeyond(Component::Ey, i, j, plan.nz);
    const std::size_t n = offsetIn(fields.Ex, i, j, 0);
    // The next row's magnetic field, and the electric rows beyond it along x and y.
    const float* const magnetic[3] = {fields.Hx.values + n, fields.Hy.values + n, fields.Hz.values + n};
    const float* const electric[4] = {exUp.p, ezUp.p, ezFront.p, eyFront.p};
    prefetchNextRows<1>(magnetic, plan.nz, plan.nz);
    prefetchNextRows<0>(electric, plan.nz, plan.nz);
    withFlags(
        [&](auto upSplit, auto frontSplit) {
            simMagneticRow<decltype(upSplit)::value, decltype(frontSplit)::value>(
                plan.nz, fields.Hx.values + n, fields.Hy.values + n, fields.Hz.values + n, fields.Ex.values + n,
                fields.Ey.values + n, fields.Ez.values + n, exUp, ezUp, ezFront, eyFront, exTop, eyTop);
        },
        exUp.q != nullptr, ezFront.q != nullptr);
}

inline bool inZSlab(const Segment& seg) {
    return seg.owner.region == Region::pmlZLow || seg.owner.region == Region::pmlZHigh;
}

// The magnetic update of row (I, J), but for its z-slab segments when skipZSlabs (they
// are done by zSlabMagneticRows).
void magneticRow(int I, int J, bool skipZSlabs) {
    Segment segment[3];
    rowSegments(I, J, I + 1, segment);
    for (const Segment& seg : segment) {
        if (seg.count == 0 || (skipZSlabs && inZSlab(seg))) continue;
        if (seg.owner.slab == nullptr) simMagneticSegment(I, J);
        else layerMagneticSegment(I, J, seg);
    }
}

// Returns the largest magnitude pattern of the values it stored (the row in L1 still),
// so that the step tells whether the SimSpace electric field is finite without a pass
// of its own over memory.
std::uint32_t simElectricSegment(int i, int j) {
    const Line hzDown = simNeighbour(Component::Hz, i, j, 0, -1), hxDown = simNeighbour(Component::Hx, i, j, 0, -1);
    const Line hzBack = simNeighbour(Component::Hz, i, j, -1, 0), hyBack = simNeighbour(Component::Hy, i, j, -1, 0);
    const double hyBelow = simBeyond(Component::Hy, i, j, -1), hxBelow = simBeyond(Component::Hx, i, j, -1);
    const std::size_t n = offsetIn(fields.Ex, i, j, 0);
    float *ex = fields.Ex.values + n, *ey = fields.Ey.values + n, *ez = fields.Ez.values + n;
    const float *hx = fields.Hx.values + n, *hy = fields.Hy.values + n, *hz = fields.Hz.values + n;
    const std::size_t row = static_cast<std::size_t>(i) * plan.ny + j;
    for (std::uint32_t r = plan.simRowRunsData[row]; r < plan.simRowRunsData[row + 1]; ++r) {
        const MaterialRun& run = plan.runsData[r];
        if (run.material == perfectConductorMaterial) {
            for (int k = run.begin; k < run.end; ++k) ex[k] = ey[k] = ez[k] = 0.0f;
            continue;
        }
        const MaterialCoefficients& m = plan.table[run.material];
        withFlags(
            [&](auto downSplit, auto backSplit, auto lossy) {
                constexpr bool Lossy = decltype(lossy)::value;
                int k0 = run.begin;
                if (k0 == 0) {
                    simElectricFirstCell<Lossy>(ex, ey, ez, hx, hy, hz, hzDown, hxDown, hzBack, hyBack, hyBelow,
                                                hxBelow, m);
                    k0 = 1;
                }
                simElectricCells<decltype(downSplit)::value, decltype(backSplit)::value, Lossy>(
                    k0, run.end, ex, ey, ez, hx, hy, hz, hzDown, hxDown, hzBack, hyBack, m);
            },
            hzDown.q != nullptr, hzBack.q != nullptr, run.material != 0);
    }
    const std::uint32_t x = largestMagnitude(ex, plan.nz), y = largestMagnitude(ey, plan.nz),
                        z = largestMagnitude(ez, plan.nz);
    return x > y ? (x > z ? x : z) : (y > z ? y : z);
}

// The factors of the electric parts of a material along x or y at one coordinate, and
// along z from one coordinate on.
RowFactors electricFactors(std::uint16_t material, int axis, std::size_t index) {
    const std::size_t n = static_cast<std::size_t>(material) * static_cast<std::size_t>(plan.extent[axis]) + index;
    return {plan.electricKeepData[axis][n], plan.electricDriveData[axis][n], plan.electricLossData[axis][n]};
}

ZFactors electricZFactors(std::uint16_t material, std::size_t index) {
    const std::size_t n = static_cast<std::size_t>(material) * static_cast<std::size_t>(plan.extent[2]) + index;
    return {plan.electricKeepData[2] + n, plan.electricDriveData[2] + n, plan.electricLossData[2] + n};
}

// The cells of a material run within a segment's cells c0 <= c < c1, counted from c0
// (none when begin >= end).
struct RunCells {
    int begin, end;
};
inline RunCells cellsOfRun(const MaterialRun& m, int c0, int c1) {
    return {larger(m.begin, c0) - c0, smaller(m.end, c1) - c0};
}

// The material runs of a layer segment, with their first entry in the slab's table of
// row runs (the runs of the segment's slab row).
struct SegmentRuns {
    std::uint32_t first, last;
    int c0, c1;  // the segment's cells along the slab row
};

SegmentRuns segmentRuns(const Segment& seg) {
    const CellOwner& o = seg.owner;
    const std::uint32_t* rowRuns = plan.slabRowRunsData[static_cast<int>(o.region)];
    const std::size_t row =
        static_cast<std::size_t>(o.a) * static_cast<std::size_t>(o.slab->material.d2) + static_cast<std::size_t>(o.b);
    return {rowRuns[row], rowRuns[row + 1], o.c, o.c + seg.count};
}

// The pointers of the electric update of a layer segment that does not lie on a low outer
// face along x or y (its z neighbours the previous values of its own rows).
LayerElectricRow layerElectricRowAt(int I, int J, const Segment& seg) {
    PmlSlab& slab = *seg.owner.slab;
    const int n = seg.count;
    const CellOwner& o = seg.owner;
    LayerElectricRow r;
    rowsAt(slab, electricParts, o, r.e);
    rowsAt(slab, electricIntegrals, o, r.eInt);
    rowsAt(slab, magneticParts, o, r.h);
    // The rows back along x and y.
    const CellOwner back = ownerOfCell(I - 1, J, seg.K0), down = ownerOfCell(I, J - 1, seg.K0);
    r.xHz = neighbourRow(slab, slab.Hxy, o, back, {r.h[4], r.h[5]}, Component::Hz, n);
    r.xHy = neighbourRow(slab, slab.Hxy, o, back, {r.h[2], r.h[3]}, Component::Hy, n);
    r.yHz = neighbourRow(slab, slab.Hxy, o, down, {r.h[4], r.h[5]}, Component::Hz, n);
    r.yHx = neighbourRow(slab, slab.Hxy, o, down, {r.h[0], r.h[1]}, Component::Hx, n);
    r.zHy = {r.h[2] - 1, r.h[3] - 1};
    r.zHx = {r.h[0] - 1, r.h[1] - 1};
    return r;
}

// The electric update of the material runs of layer row r (segment seg of row (I, J));
// `below` is the cell below the segment's first. r is as it was on return, but for its
// factors.
void layerElectricRuns(LayerElectricRow& r, int I, int J, const Segment& seg, const CellOwner& below) {
    const int L = plan.L;
    const std::size_t zIndex = static_cast<std::size_t>(seg.K0 + L);
    const bool ownBelow = below.slab == seg.owner.slab;
    const SegmentRuns runs = segmentRuns(seg);
    for (std::uint32_t run = runs.first; run < runs.last; ++run) {
        const MaterialRun& m = plan.runsData[run];
        const RunCells span = cellsOfRun(m, runs.c0, runs.c1);
        int begin = span.begin;
        const int end = span.end;
        if (begin >= end) continue;
        const bool wallFirst = begin == 0 && seg.K0 == -L;  // the wall at K = -L
        const bool shortRun = end - begin <= plan.switches.shortRow;
        const bool conducting = conducts(m.material);
        if (wallFirst && (m.material == perfectConductorMaterial || !shortRun)) {
            if (conducting)
                for (int p = 0; p < 6; ++p) integrateCells(1, r.e[p], r.eInt[p]);
            begin = 1;
            if (begin >= end) continue;
        }
        if (m.material == perfectConductorMaterial) {  // the parts are held at 0
            for (int p = 0; p < 6; ++p) {
                if (conducting) integrateCells(end - begin, r.e[p] + begin, r.eInt[p] + begin);
                for (int c = begin; c < end; ++c) r.e[p][c] = 0.0f;
            }
            continue;
        }
        const auto update = [conducting](int cells, const LayerElectricRow& rows) {
            withFlags([&](auto conducts) { layerElectricCells<decltype(conducts)::value>(cells, rows); }, conducting);
        };
        r.x = electricFactors(m.material, 0, static_cast<std::size_t>(I + L));
        r.y = electricFactors(m.material, 1, static_cast<std::size_t>(J + L));
        r.z = electricZFactors(m.material, zIndex);
        // r moves to the run's first cell, and back after the run (most rows are one run,
        // from their first cell).
        if (begin != 0) r.advance(begin);
        int moved = begin, count = end - begin;
        const auto moveBack = [&r, &moved] {
            if (moved != 0) r.advance(-moved);
        };
        const Pair zHy = r.zHy, zHx = r.zHx;
        if (shortRun && wallFirst) {
            // A short run stays one vector loop, its wall cell included: the cell's values
            // are put back afterwards (only its integrals advance, where the material
            // conducts), so the value it reads below, the last of the slab's previous row,
            // has no effect.
            float kept[6];
            for (int p = 0; p < 6; ++p) kept[p] = r.e[p][0];
            update(count, r);
            for (int p = 0; p < 6; ++p) r.e[p][0] = kept[p];
            moveBack();
            continue;
        }
        const bool foreignFirst = begin == 0 && !ownBelow && !wallFirst;
        if (shortRun && foreignFirst) {
            // A short run stays one vector loop. Its z neighbours come from a copy whose
            // first entry is the last cell of the region below.
            float hy1[shortRow], hy2[shortRow], hx1[shortRow], hx2[shortRow];
            const PairValue hy(pairOf(lineAt(Component::Hy, below, 1))), hx(pairOf(lineAt(Component::Hx, below, 1)));
            hy1[0] = hy.v[0];
            hy2[0] = hy.v[1];
            hx1[0] = hx.v[0];
            hx2[0] = hx.v[1];
            const std::size_t bytes = static_cast<std::size_t>(count - 1) * sizeof(float);
            __builtin_memcpy(hy1 + 1, r.h[2], bytes);
            __builtin_memcpy(hy2 + 1, r.h[3], bytes);
            __builtin_memcpy(hx1 + 1, r.h[0], bytes);
            __builtin_memcpy(hx2 + 1, r.h[1], bytes);
            r.zHy = {hy1, hy2};
            r.zHx = {hx1, hx2};
            update(count, r);
            r.zHy = zHy;
            r.zHx = zHx;
            moveBack();
            continue;
        }
        if (foreignFirst) {
            // The first cell reads the region below along z.
            const PairValue hy(pairOf(lineAt(Component::Hy, below, 1))), hx(pairOf(lineAt(Component::Hx, below, 1)));
            r.zHy = hy.pair();
            r.zHx = hx.pair();
            update(1, r);
            r.zHy = zHy;
            r.zHx = zHx;
            r.advance(1);
            ++moved;
            --count;
        }
        update(count, r);
        moveBack();
    }
}

void layerElectricSegment(int I, int J, const Segment& seg) {
    const int L = plan.L;
    // Entries on the low outer faces of the box (I, J or K = -L) are the wall: their
    // integrals advance where the material conducts, their values are not updated.
    if (I == -L || J == -L) {
        PmlSlab& slab = *seg.owner.slab;
        float* part[6];
        float* integral[6];
        rowsAt(slab, electricParts, seg.owner, part);
        rowsAt(slab, electricIntegrals, seg.owner, integral);
        const SegmentRuns runs = segmentRuns(seg);
        for (std::uint32_t run = runs.first; run < runs.last; ++run) {
            const MaterialRun& m = plan.runsData[run];
            const RunCells cells = cellsOfRun(m, runs.c0, runs.c1);
            if (cells.begin < cells.end && conducts(m.material))
                for (int p = 0; p < 6; ++p)
                    integrateCells(cells.end - cells.begin, part[p] + cells.begin, integral[p] + cells.begin);
        }
        return;
    }
    LayerElectricRow r = layerElectricRowAt(I, J, seg);
    layerElectricRuns(r, I, J, seg, ownerOfCell(I, J, seg.K0 - 1));
}

// The electric update of the rows (I, J0 <= J < J1) of a z-slab (from K0, L cells), all
// of whose neighbours back along x and y lie in the slab, as zSlabMagneticRows. The row
// on the low outer face along y (J = -L) is the wall.
void zSlabElectricRows(int I, int J0, int J1, int K0) {
    const int L = plan.L;
    int J = J0;
    if (J == -L) {
        layerElectricSegment(I, J, {K0, L, ownerOfCell(I, J, K0)});
        ++J;
    }
    if (J >= J1) return;
    const Segment first{K0, L, ownerOfCell(I, J, K0)};
    const PmlSlab& slab = *first.owner.slab;
    LayerElectricRow r = layerElectricRowAt(I, J, first);
    const std::ptrdiff_t hRow = slab.Hxy.d3, eRow = slab.Exy.d3;
    for (; J < J1; ++J) {
        layerElectricRuns(r, I, J, {K0, L, ownerOfCell(I, J, K0)}, ownerOfCell(I, J, K0 - 1));
        r.nextRow(hRow, eRow);
    }
}

// Returns the largest magnitude pattern of the SimSpace values stored (0 for slab rows).
// The electric update of row (I, J), but for its z-slab segments when skipZSlabs (they
// are done by zSlabElectricRows).
std::uint32_t electricRow(int I, int J, bool skipZSlabs) {
    Segment segment[3];
    rowSegments(I, J, I - 1, segment);
    std::uint32_t largest = 0;
    for (const Segment& seg : segment) {
        if (seg.count == 0 || (skipZSlabs && inZSlab(seg))) continue;
        if (seg.owner.slab == nullptr) largest = simElectricSegment(I, J);
        else layerElectricSegment(I, J, seg);
    }
    return largest;
}

// Whether the z-slab rows of plane I are updated apart, a tile of them at once: where I
// and the plane the update reads along x (neighbourI) both cross the z-slabs.
inline bool zSlabsApart(int I, int neighbourI) {
    return plan.L > 0 && I >= 0 && I < plan.nx && neighbourI >= 0 && neighbourI < plan.nx;
}

void zSlabsMagnetic(int I, int J0, int J1) {
    zSlabMagneticRows(I, J0, J1, -plan.L);
    zSlabMagneticRows(I, J0, J1, plan.nz);
}

void zSlabsElectric(int I, int J0, int J1) {
    zSlabElectricRows(I, J0, J1, -plan.L);
    zSlabElectricRows(I, J0, J1, plan.nz);
}

}  // namespace

// The rows J0 <= J < J1 of x-plane I: their magnetic update, their electric update, or
// both row by row (each row's magnetic update before its electric one). Where the
// z-slab rows are updated apart (sweepPlanes, below), their magnetic update comes first and their
// electric update last.
std::uint32_t planeRows(int I, int J0, int J1, bool magnetic, bool electric) {
    const bool zMagneticApart = magnetic && zSlabsApart(I, I + 1);
    const bool zElectricApart = electric && zSlabsApart(I, I - 1);
    std::uint32_t largest = 0;
    if (zMagneticApart) zSlabsMagnetic(I, J0, J1);
    for (int J = J0; J < J1; ++J) {
        if (magnetic) magneticRow(I, J, zMagneticApart);
        if (!electric) continue;
        const std::uint32_t row = electricRow(I, J, zElectricApart);
        largest = row > largest ? row : largest;
    }
    if (zElectricApart) zSlabsElectric(I, J0, J1);
    return largest;
}

namespace {

// The rows of the x-planes I0 <= I < I1 in tiles along y; the magnetic update of the
// last plane is already done when lastPlaneDone. Where the z-slab rows of a plane are
// updated apart, their magnetic update comes before the other rows of the tile and their
// electric update after them. That keeps the order of every value: the magnetic
// update of a z-slab cell reads electric values of its own row and of the rows
// further on along x and y, all still old before the tile, and along z of SimSpace's
// first cell (the z-low slab), updated later in the tile; the electric update of a z-slab
// cell reads magnetic values of its own row and the rows back along x and y, all new after
// the tile, and along z of SimSpace's last cell (the z-high slab), updated in the tile.
// No other row reads a z-slab value that these moves make newer or older.
std::uint32_t sweepPlanes(int I0, int I1, bool lastPlaneDone) {
    const int J0 = -plan.L, J1 = plan.ny + plan.L;
    std::uint32_t largest = 0;
    for (int T0 = J0; T0 < J1; T0 += plan.tileRows) {
        const int T1 = smaller(T0 + plan.tileRows, J1);
        for (int I = I0; I < I1; ++I) {
            const std::uint32_t tile = planeRows(I, T0, T1, !(lastPlaneDone && I == I1 - 1), true);
            largest = tile > largest ? tile : largest;
        }
    }
    return largest;
}

}  // namespace

std::uint32_t sweep(int I0, int I1, bool lastPlaneDone) { return sweepPlanes(I0, I1, lastPlaneDone); }

void magneticPlane(int I) { planeRows(I, -plan.L, plan.ny + plan.L, true, false); }

}  // namespace velmora::fast::VELMORA_KERNEL_SET
