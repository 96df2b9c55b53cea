// One-time set-up of the absorbing slabs: their materials and their graded
// conductivities and stretch factors.
//
// Materials: every slab cell carries the material of the nearest SimSpace cell, found by
// clamping its global coordinates into SimSpace (straight outwards in front of a face,
// the edge or corner cell in an edge or corner region). An empty SimSpace (an extent of
// 0) leaves the slabs free space.
//
// Grading: along each direction in which a slab cell lies outside SimSpace, with n its
// layer distance (1 next to SimSpace, L at the outer wall: n = -X below the low face,
// X - N + 1 beyond the high face) and h the cell size along that direction,
//   x = n*h, D = L*h                                  (each rounded to float)
//   sigma     = maxConductivity * sin^2(pi*x/(2D))
//   sigmaStar = mu0/eps0 * sigma                      (sigmaStar/mu0 = sigma/eps0)
//   stretch   = 1 + maxStretching * (x/D)^m           (m = stretchingExponent)
// The layer is a complex stretch of its coordinate, 1 + sigma/(i*omega*eps0), and that
// stretch must be the same in every material a layer holds: a stretch that changed from
// one material to the next across an interface running into the layer would be no
// coordinate transform at all, and the split fields grow without bound there (a
// dielectric half-space reaching into graded layers blows up within a few thousand
// steps). So the magnetic conductivity is matched to free space for every material, and
// the electric update lets eps*sigma act on a material of relative permittivity eps:
// both loss rates are then sigma/eps0 everywhere in the layer.
// Depth of the coefficients (layer_grading.h). The cell grading takes the electric and
// the magnetic coefficients of a cell at the same n, with no half-cell shift. The
// staggered grading takes each at the depth of the part it acts on, measured in cells
// from the layer's inner face (u = 0 below SimSpace, u = N beyond it):
//   side   electric parts (sigma, stretch)   magnetic parts (sigmaStar, stretchStar)
//   low    n        (node at u = -n)         n - 1/2   (node at u = -n + 1/2)
//   high   n - 1    (node at u = N + n - 1)  n - 1/2   (node at u = N + n - 1/2)
// so x = depth*h, with the magnetic conductivity matched to the electric conductivity
// at the magnetic depth. An electric part at depth 0 lies on the inner face itself and
// is not in the layer: sigma 0 and stretch 1, like the SimSpace parts on the low face
// (for a negative exponent the profile would be infinite there).
// The directions graded: the x-slabs along x everywhere and along y and z in their edge
// strips, the z-slabs along z everywhere and along y in their edge strips, the y-slabs
// along y only; every other entry keeps sigma = sigmaStar = 0 and stretch = 1.
// A perfect-conductor cell (epsilon 0) is thus graded like any other; its electric
// parts are held at 0 by the update.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "velmora/config/configuration.h"
#include "velmora/config/layer_grading.h"
#include "velmora/driver/storage/domain.h"
#include "velmora/solver/grading/grading_functions.h"
#include "velmora/solver/parallel_chunks.h"
#include "velmora/solver/slab_geometry.h"
#include "velmora/solver/solver_operations.h"

namespace velmora {

namespace {

// Layer distance of global coordinate X along a direction where SimSpace spans
// 0..N-1, or 0 when X lies inside that span.
int layerDistance(int X, int N) {
    if (X < 0) return -X;
    if (X >= N) return X - N + 1;
    return 0;
}

// The planes of a slab are filled on the step's team when the slab holds this many
// cells: below that one thread is done before the others would have woken.
constexpr long long cellsWorthTheTeam = 32768;

// Calls fill(a) for every stored plane a of a slab, each plane written by one thread.
template <typename Fill>
void forEachStoredPlane(const SlabGeometry& g, Fill&& fill) {
    const PlaneRange stored = storedPlanes(g.origin.x, g.hExtent.x);
    const int planes = stored.end - stored.begin;
    const long long cells = static_cast<long long>(planes) * g.hExtent.y * g.hExtent.z;
    forEachOnStepTeam(planes, cells >= cellsWorthTheTeam, [&](int plane) { fill(stored.begin + plane); });
}

struct Grading {
    Grid3 PmlSlab::*sigma;
    Grid3 PmlSlab::*sigmaStar;
    Grid3 PmlSlab::*stretch;
    Grid3 PmlSlab::*stretchStar;
    float cellSize;
    int extent;  // N of SimSpace along the direction
};

// Depths, in cells from the inner face, of the electric and the magnetic coefficients
// of layer n on the low or the high side.
struct NodeDepths {
    double electric, magnetic;
};

NodeDepths nodeDepths(LayerGrading grading, bool highSide, int n) {
    const double layer = static_cast<double>(n);
    if (grading == LayerGrading::cell) return {layer, layer};
    return {highSide ? layer - 1.0 : layer, layer - 0.5};
}

// The values of one direction at one depth.
struct Profiles {
    double h;
    float D;  // L*h, rounded to float
    float maxConductivity, maxStretching;
    int exponent;
    float sigma(double depth) const {
        if (depth == 0.0) return 0.0f;
        return static_cast<float>(conductivityProfile(static_cast<float>(depth * h), D, maxConductivity));
    }
    float stretch(double depth) const {
        if (depth == 0.0) return 1.0f;
        return static_cast<float>(stretchingProfile(static_cast<float>(depth * h), D, maxStretching, exponent));
    }
};

}  // namespace

void extendMaterials() {
    const int nx = config.nx, ny = config.ny, nz = config.nz;
    // With an extent of 0 SimSpace holds no cell to copy from: the layers then enclose
    // nothing but free space, which every slab cell already holds (index 0).
    if (nx <= 0 || ny <= 0 || nz <= 0) return;
    for (const SlabGeometry& g : slabGeometries()) {
        IndexGrid3& material = g.slab->material;
        forEachStoredPlane(g, [&](int a) {
            const int I = std::clamp(a + g.origin.x, 0, nx - 1);
            for (int b = 0; b < g.hExtent.y; ++b) {
                const int J = std::clamp(b + g.origin.y, 0, ny - 1);
                std::uint16_t* row = material[a][b];
                for (int c = 0; c < g.hExtent.z; ++c)
                    row[c] = scene.materialGrid[I][J][std::clamp(c + g.origin.z, 0, nz - 1)];
            }
        });
    }
}

void setupLayerCoefficients() {
    const int L = config.pmlLayers;
    const float maxConductivity = config.maxConductivity;
    const float maxStretching = config.maxStretching;
    const int exponent = config.stretchingExponent;
    const Grading gradings[3] = {
        {&PmlSlab::sigmaX, &PmlSlab::sigmaStarX, &PmlSlab::stretchX, &PmlSlab::stretchStarX, config.dx, config.nx},
        {&PmlSlab::sigmaY, &PmlSlab::sigmaStarY, &PmlSlab::stretchY, &PmlSlab::stretchStarY, config.dy, config.ny},
        {&PmlSlab::sigmaZ, &PmlSlab::sigmaStarZ, &PmlSlab::stretchZ, &PmlSlab::stretchStarZ, config.dz, config.nz},
    };
    const LayerGrading grading = layerGrading.grading;
    // With the cell grading the magnetic stretch grids are the stretch grids themselves.
    const bool ownMagneticStretch = grading == LayerGrading::staggered;
    // The four values of each direction, side and layer distance n = 1..L, computed
    // once: they depend on nothing else.
    struct Graded {
        float sigma, sigmaStar, stretch, stretchStar;
    };
    std::vector<Graded> graded[3][2];  // [direction][0 low, 1 high side]
    for (int d = 0; d < 3; ++d) {
        const double h = static_cast<double>(gradings[d].cellSize);
        const Profiles profiles{h, static_cast<float>(static_cast<double>(L) * h), maxConductivity, maxStretching,
                                exponent};
        for (int side = 0; side < 2; ++side) {
            graded[d][side].resize(static_cast<std::size_t>(L) + 1);
            for (int layer = 1; layer <= L; ++layer) {
                const NodeDepths depth = nodeDepths(grading, side == 1, layer);
                const float magneticSigma = profiles.sigma(depth.magnetic);
                graded[d][side][static_cast<std::size_t>(layer)] = {
                    profiles.sigma(depth.electric), static_cast<float>(mu0 / eps0 * static_cast<double>(magneticSigma)),
                    profiles.stretch(depth.electric), profiles.stretch(depth.magnetic)};
            }
        }
    }
    for (const SlabGeometry& g : slabGeometries()) {
        PmlSlab& slab = *g.slab;
        forEachStoredPlane(g, [&](int a) {
            for (int b = 0; b < g.hExtent.y; ++b) {
                for (int c = 0; c < g.hExtent.z; ++c) {
                    const int global[3] = {a + g.origin.x, b + g.origin.y, c + g.origin.z};
                    for (int d = 0; d < 3; ++d) {
                        const Grading& grading = gradings[d];
                        const int layer = layerDistance(global[d], grading.extent);
                        if (layer == 0) continue;
                        const int side = global[d] < 0 ? 0 : 1;
                        const Graded& v = graded[d][side][static_cast<std::size_t>(layer)];
                        (slab.*grading.sigma)[a][b][c] = v.sigma;
                        (slab.*grading.sigmaStar)[a][b][c] = v.sigmaStar;
                        (slab.*grading.stretch)[a][b][c] = v.stretch;
                        if (ownMagneticStretch) (slab.*grading.stretchStar)[a][b][c] = v.stretchStar;
                    }
                }
            }
        });
    }
}

}  // namespace velmora
