#pragma once
// The set-up of the fast time step that its row kernels read: profiles of the layer
// coefficients, material runs, constants. Internal to the solver; built by
// prepareFastStep (fused_step.cpp).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "velmora/config/configuration.h"

namespace velmora::fast {

// The longest row the kernels update in one vector loop with its boundary cells.
inline constexpr int fastStepShortRowLimit = 64;

struct MagneticCoefficient {
    double kMinusBeta, kPlusBeta, hsKPlusBeta;
    bool lossless;  // beta = 0 and s = 1: (K - beta) * P / (K + beta) is P exactly
};

struct MaterialRun {
    int begin, end;  // local z index range of the row
    std::uint16_t material;
};

struct FastStepPlan {
    bool applies = false;

    // The storage and configuration the plan describes.
    const float* exValues = nullptr;
    const float* xLowValues = nullptr;
    const std::uint16_t* materialValues = nullptr;
    const MaterialCoefficients* table = nullptr;
    std::size_t tableSize = 0;
    int nx = 0, ny = 0, nz = 0, L = 0;
    float dt = 0, dx = 0, dy = 0, dz = 0;

    double K = 0, T = 0, dtWide = 0;
    double h[3] = {0, 0, 0};
    double hCoefX = 0, hCoefY = 0, hCoefZ = 0;

    // Profiles by box coordinate along each axis (index X + L): the stored sigma and
    // stretch widened, and the magnetic coefficients formed from sigmaStar and the
    // magnetic stretch.
    std::vector<double> sigma[3], stretch[3];
    std::vector<MagneticCoefficient> magnetic[3];
    std::vector<double> kMinusBetaZ, kPlusBetaZ, hsKPlusBetaZ;
    // Whether the z coefficients are the same over each of the three z ranges of a box
    // row: below SimSpace, SimSpace, above SimSpace.
    bool zUniform[3] = {true, true, true};

    std::vector<MaterialRun> runs;
    std::vector<std::uint32_t> simRowRuns;      // nx*ny + 1 starts into runs
    std::vector<std::uint32_t> slabRowRuns[6];  // d1*d2 + 1 starts per slab
    std::vector<float> zeros;                   // a row of +0: the wall beyond the box
    std::vector<float> negativeZeros;           // a row of -0: the second part of a total
    std::vector<double> planeCost;              // work estimate per x-plane
    std::vector<double> workBefore;             // sum of planeCost before each plane, and the total
    int tileRows = 1;
    int shortRow = fastStepShortRowLimit;

    // The same tables as raw pointers, for the kernels.
    const float* zerosData = nullptr;
    const float* negativeZerosData = nullptr;
    const MaterialRun* runsData = nullptr;
    const std::uint32_t* simRowRunsData = nullptr;
    const std::uint32_t* slabRowRunsData[6] = {};
    const MagneticCoefficient* magneticData[3] = {};
    const double* sigmaData[3] = {};
    const double* stretchData[3] = {};
    const double* kMinusBetaZData = nullptr;
    const double* kPlusBetaZData = nullptr;
    const double* hsKPlusBetaZData = nullptr;
};


extern FastStepPlan plan;

// The two builds of the row kernels (fused_step_kernels.h): the rows of the x-planes
// I0 <= I < I1 in tiles (the magnetic update of the last plane already done when
// lastPlaneDone), and the magnetic update of one x-plane.
namespace baseline {
void sweep(int I0, int I1, bool lastPlaneDone);
void magneticPlane(int I);
}  // namespace baseline
namespace avx2 {
void sweep(int I0, int I1, bool lastPlaneDone);
void magneticPlane(int I);
}  // namespace avx2

}  // namespace velmora::fast
