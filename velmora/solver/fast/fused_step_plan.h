#pragma once
// The state of the fast time step: its switches and count choices, and the set-up that
// its row kernels read (profiles of the layer coefficients, material runs, constants).
// Internal to the solver; built by prepareFastStep (fused_step.cpp).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "velmora/config/configuration.h"
#include "velmora/solver/fast/core_share.h"
#include "velmora/solver/fast/count_choice.h"
#include "velmora/solver/solver_operations.h"

namespace velmora::fast {

// The longest row the kernels update in one vector loop with its boundary cells.
inline constexpr int fastStepShortRowLimit = 64;

struct MaterialRun {
    int begin, end;  // local z index range of the row
    std::uint16_t material;
};

// The switches of the fast step (its defaults are the program's; tests and the
// benchmark set them). A new plan keeps them.
struct FastStepSwitches {
    KernelBuild kernels = KernelBuild::widest;  // the build of the row kernels
    int shortRow = fastStepShortRowLimit;       // rows up to this many cells in one vector loop
    int tileRows = 0;                           // rows per tile along y (0: by the cache, fused_step.cpp)
    int blockSteps = 0;                         // most steps per block (0: by the cache, 1: none)
    double cellsPerThread = 16384.0;            // the fewest padded cells per thread
    bool adaptThreads = true;                   // adapt the thread count (off with OMP_NUM_THREADS)
    bool shareCores = false;                    // cap the threads by the cores (on with OMP_DYNAMIC=true)
    bool plainStep = false;                     // the plain operations instead (--plain-step)
    bool chunkTiming = false;                   // time each chunk (setFastStepChunkTiming)
};

// The whole state of the fast step: its switches, its count choices and the tables of
// the storage it was built for. Built by prepareFastStep at set-up, emptied (applies
// false: the plain step runs) when the storage is allocated or released.
struct FastStepPlan {
    bool applies = false;
    FastStepSwitches switches;
    CoreShare coreShare;       // the cap on the threads by the cores the process gets
    CountChoice threadChoice;  // threads below the cap, when they adapt
    CountChoice chunkChoice;   // chunks per thread, when the thread count is fixed

    // The storage and configuration the plan describes.
    const MaterialCoefficients* table = nullptr;
    std::size_t tableSize = 0;
    int nx = 0, ny = 0, nz = 0, L = 0;
    float dt = 0, dx = 0, dy = 0, dz = 0;

    double dtWide = 0;
    double hCoefX = 0, hCoefY = 0, hCoefZ = 0;

    // Profiles by box coordinate along each axis u (index X + L, extent[u] entries): the
    // factors of the layer parts split along u, formed exactly as the plain updates form
    // them per cell (layer_magnetic_update.cpp, layer_electric_update.cpp):
    //   magnetic  P = decay * P + sign * drive * dF
    //             decay = (K - beta) / (K + beta),  drive = 1 / (h * s * (K + beta))
    //   electric  P = keep * P + sign * drive * dG - loss * PInt
    //             keep = (A - B) / (A + B),  drive = 1 / (h * s * (A + B)),
    //             loss = sig * sigmaU / (eps0 * eps * (A + B))
    // The electric factors depend on the material too: entry material * extent[u] + X + L.
    int extent[3] = {0, 0, 0};
    std::vector<double> magneticDecay[3], magneticDrive[3];
    std::vector<double> electricKeep[3], electricDrive[3], electricLoss[3];

    std::vector<MaterialRun> runs;
    std::vector<std::uint32_t> simRowRuns;      // nx*ny + 1 starts into runs
    std::vector<std::uint32_t> slabRowRuns[6];  // d1*d2 + 1 starts per slab
    std::vector<float> zeros;                   // a row of +0: the wall beyond the box
    std::vector<float> negativeZeros;           // a row of -0: the second part of a total
    int ownedFirst = 0, ownedPlanes = 0;        // the x-planes this process sweeps: I from ownedFirst
    int tileRows = 1;                           // rows per tile of the step under way
    long cacheBytes = 8L << 20;                 // the shared last-level cache

    // The same tables as raw pointers, for the kernels.
    const float* zerosData = nullptr;
    const float* negativeZerosData = nullptr;
    const MaterialRun* runsData = nullptr;
    const std::uint32_t* simRowRunsData = nullptr;
    const std::uint32_t* slabRowRunsData[6] = {};
    const double* magneticDecayData[3] = {};
    const double* magneticDriveData[3] = {};
    const double* electricKeepData[3] = {};
    const double* electricDriveData[3] = {};
    const double* electricLossData[3] = {};
};

extern FastStepPlan plan;

// The two builds of the row kernels (fused_step_kernels.h): the rows of the x-planes
// I0 <= I < I1 in tiles (the magnetic update of the last plane already done when
// lastPlaneDone), which returns the largest magnitude bit pattern of the SimSpace
// electric values it stored (at least 0x7f800000 when one is infinite or NaN), the
// magnetic update of one x-plane, and the magnetic and/or electric update of a range of
// rows of one x-plane (with the same verdict on what it stored).
namespace baseline {
std::uint32_t sweep(int I0, int I1, bool lastPlaneDone);
void magneticPlane(int I);
std::uint32_t planeRows(int I, int J0, int J1, bool magnetic, bool electric);
}  // namespace baseline
namespace avx2 {
std::uint32_t sweep(int I0, int I1, bool lastPlaneDone);
void magneticPlane(int I);
std::uint32_t planeRows(int I, int J0, int J1, bool magnetic, bool electric);
}  // namespace avx2
namespace avx512 {
std::uint32_t sweep(int I0, int I1, bool lastPlaneDone);
void magneticPlane(int I);
std::uint32_t planeRows(int I, int J0, int J1, bool magnetic, bool electric);
}  // namespace avx512

}  // namespace velmora::fast
