// Fast form of one time step of the field solver: every stored value after the step is
// bit for bit the one the thirteen plain updates give (namespace reference), for any
// number of threads. The discrete equations it implements head fused_step_kernels.h.
//
// How the step moves fewer bytes and keeps every result:
//  * One sweep over the rows of the padded box does the whole step. Row (I, J) (fixed x
//    and y, all z) gets its magnetic update and then at once its electric update. That is
//    the order of the plain step for every value: the magnetic update of a row reads the
//    electric field of the rows (I, J), (I, J+1), (I+1, J), which are updated later in
//    the sweep, and the electric update reads the magnetic field of the rows (I, J),
//    (I, J-1), (I-1, J), updated earlier. Rows are swept in tiles of a few hundred
//    kilobytes along y, all x-planes of a tile before the next tile, so that the rows
//    read again by the next x-plane are still in the cache: each field is read from
//    memory once and written once per step. The time integrals of the layers are
//    advanced in the same pass as their parts, just before the part's update, where the
//    material conducts; elsewhere the loss term is 0, nothing reads them and they are
//    not kept.
//  * The x-planes are cut into contiguous chunks, a share of them for each thread, which
//    it does first (on an idle machine a thread keeps its planes step after step); a
//    thread that is done takes the chunks nobody has claimed. A chunk first updates the
//    magnetic field of its last plane (which reads the still old electric field of the
//    next chunk's first plane); its sweep then waits only for the previous chunk's last
//    plane, not for every chunk. The threads are a team of the step's own (step_team.h)
//    whose waits sleep after a short spin, so that on a busy machine waiting threads
//    leave their cores to working ones.
//  * Steps run together (advanceFieldsSteps) on a box whose fields do not fit in the
//    last-level cache go in blocks of several steps over tiles of rows (step_blocks.h):
//    a tile's planes get each step of the block while they are in the cache, as a wave
//    along x, so that the fields are read from memory once per block, not once per step.
//    The calls between the steps follow the electric update of each tile's rows.
//  * The magnetic coefficients of SimSpace are read once, not per cell. The materials
//    are read once at set-up into runs of equal material along each row: no material
//    index is read per cell, and a run of free space needs no decay factor.
//  * The layer coefficients depend only on the position along their graded direction;
//    they are read at set-up into one profile per direction (after checking that every
//    stored entry equals its profile value), and the factors of the parts are formed
//    from them once per profile entry (and material), with the expressions the plain
//    updates use per cell. The coefficient grids are not read while stepping, and no
//    cell divides.
//  * Inner loops run over the contiguous z index, without branches, and vectorise; one
//    loop updates all components of a cell. A short layer row (up to 64 cells) stays one
//    vector loop with its boundary cells, whose neighbours come from a small copy.
//  * The row kernels (fused_step_kernels.h) are built for the build's instruction set, for
//    AVX2 and for AVX-512; the widest set the processor has runs, with the same results.
//
// This file holds the set-up (plan), the thread partition and choice, and the step.
#include <omp.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "velmora/config/configuration.h"
#include "velmora/driver/storage/domain.h"
#include "velmora/driver/storage/process_group.h"
#include "velmora/solver/fast/fused_step_plan.h"
#include "velmora/solver/fast/step_blocks.h"
#include "velmora/solver/fast/step_team.h"
#include "velmora/solver/field_finiteness.h"
#include "velmora/solver/field_regions.h"
#include "velmora/solver/halo_exchange.h"
#include "velmora/solver/slab_geometry.h"
#include "velmora/solver/solver_operations.h"

namespace velmora {

namespace fast {
// The switches a process starts with: the defaults, the thread count adapts unless
// OMP_NUM_THREADS fixes it, and the cores the process gets cap it when OpenMP's dynamic
// adjustment of thread counts is on (OMP_DYNAMIC=true): as OpenMP then lets a parallel
// region have fewer threads than asked for where other processes keep the cores busy.
FastStepSwitches startSwitches() {
    FastStepSwitches switches;
    switches.adaptThreads = std::getenv("OMP_NUM_THREADS") == nullptr;
    switches.shareCores = omp_get_dynamic() != 0;
    return switches;
}

FastStepPlan plan = [] {
    FastStepPlan start;
    start.switches = startSwitches();
    return start;
}();
}  // namespace fast

using fast::FastStepPlan;
using fast::MaterialRun;
using fast::plan;

namespace {

// ---------------------------------------------------------------------------------
// The set-up: profiles, material runs, thread partition.

// The level-3 cache of the first processor, as Linux describes it ("32768K"), or 8 MiB
// where it does not. (The C library's own answer comes from the processor's identity and
// tells, in a virtual machine, the host's whole cache.)
long lastLevelCacheBytes() {
    long bytes = 8L << 20;
    if (std::FILE* file = std::fopen("/sys/devices/system/cpu/cpu0/cache/index3/size", "r")) {
        long size = 0;
        char unit = 0;
        if (std::fscanf(file, "%ld%c", &size, &unit) >= 1 && size > 0)
            bytes = unit == 'K' ? size << 10 : unit == 'M' ? size << 20 : size;
        std::fclose(file);
    }
    return bytes;
}

// Rows per tile on `threads` threads: the switch's count, else a tile plane of SimSpace-like
// data (24 B per cell) of a quarter of the last-level cache's share of each thread, at
// least 192 KiB. A plane's rows are read again by the next plane's sweep; with few threads
// the share holds the three planes in use whole, and whole planes keep every stream
// of the sweep unbroken (one thread at padded 200^3 ran 10 to 15% faster on whole planes
// than on tiles of 192 KiB); with many, the tiles keep what the threads read again
// within the cache together.
// SimSpace-like data: six field components of 4 B per cell. The bytes of one row of it,
// and the padded cells of this process's planes.
constexpr long bytesPerCell = 24;
long rowBytesOf(const FastStepPlan& p) { return bytesPerCell * std::max(1, p.nz + 2 * p.L); }
double ownedCellsOf(const FastStepPlan& p) {
    return static_cast<double>(p.ownedPlanes) * (p.ny + 2.0 * p.L) * (p.nz + 2.0 * p.L);
}

int tileRowsOf(const FastStepPlan& p, int threads) {
    if (p.switches.tileRows > 0) return p.switches.tileRows;
    const long rowBytes = rowBytesOf(p);
    const long tileBytes = std::max(192L << 10, p.cacheBytes / (4L * std::max(1, threads)));
    const long rows = std::max(4L, tileBytes / rowBytes);
    return static_cast<int>(std::min(rows, static_cast<long>(std::max(1, p.ny + 2 * p.L))));
}

bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

void appendRuns(const std::uint16_t* row, int count) {
    int begin = 0;
    for (int c = 1; c <= count; ++c) {
        if (c == count || row[c] != row[begin]) {
            plan.runs.push_back({begin, c, row[begin]});
            begin = c;
        }
    }
}

// One profile entry per box coordinate and coefficient kind; false when two stored
// entries at the same coordinate differ.
struct ProfileCheck {
    std::vector<float> value;
    std::vector<bool> seen;
    explicit ProfileCheck(std::size_t n, float initial) : value(n, initial), seen(n, false) {}
    bool accept(std::size_t index, float v) {
        if (!seen[index]) {
            seen[index] = true;
            value[index] = v;
            return true;
        }
        return sameBits(value[index], v);
    }
};

// The stored sigma, sigmaStar, stretch and magnetic stretch of every box coordinate
// along one axis.
struct StoredProfiles {
    std::vector<float> sigma, sigmaStar, stretch, stretchStar;
};

// The factors of the layer parts (fused_step_plan.h), by box coordinate along each axis
// and, for the electric parts, by material: the expressions and their order are those
// of the plain updates, so that each factor has the bits the plain update forms per cell.
void formFactors(const StoredProfiles (&profiles)[3]) {
    const double K = static_cast<double>(static_cast<float>(mu0 / static_cast<double>(config.dt)));
    const double T = static_cast<double>(static_cast<float>(eps0 / static_cast<double>(config.dt)));
    for (int u = 0; u < 3; ++u) {
        const std::size_t extent = profiles[u].sigma.size();
        const double h = cellSize(static_cast<Axis>(u));
        plan.extent[u] = static_cast<int>(extent);
        for (std::size_t n = 0; n < extent; ++n) {
            const double beta = 0.5 * static_cast<double>(profiles[u].sigmaStar[n]);
            const double s = static_cast<double>(profiles[u].stretchStar[n]);
            plan.magneticDecay[u].push_back((K - beta) / (K + beta));
            plan.magneticDrive[u].push_back(1.0 / (h * s * (K + beta)));
        }
        for (const MaterialCoefficients& m : scene.materialTable) {
            const double eps = static_cast<double>(m.epsilon), sig = static_cast<double>(m.sigma);
            const double A = T * eps;
            for (std::size_t n = 0; n < extent; ++n) {
                const double sigmaU = eps * static_cast<double>(profiles[u].sigma[n]);
                const double B = (sig + sigmaU) / 2.0;
                const double s = static_cast<double>(profiles[u].stretch[n]);
                plan.electricKeep[u].push_back((A - B) / (A + B));
                plan.electricDrive[u].push_back(1.0 / (h * s * (A + B)));
                plan.electricLoss[u].push_back(sig * sigmaU / (eps0 * eps * (A + B)));
            }
        }
    }
}

// A plan for the storage as it stands, with the switches of the one before and a fresh
// thread choice.
bool buildPlan() {
    invalidateFastStep();
    plan.table = scene.materialTable.data();
    plan.tableSize = scene.materialTable.size();
    plan.nx = config.nx;
    plan.ny = config.ny;
    plan.nz = config.nz;
    plan.L = config.pmlLayers;
    plan.dt = config.dt;
    plan.dx = config.dx;
    plan.dy = config.dy;
    plan.dz = config.dz;
    const int nx = plan.nx, ny = plan.ny, nz = plan.nz, L = plan.L;
    if (nx < 1 || ny < 1 || nz < 1 || L < 0 || plan.tableSize == 0) return false;
    if (fields.Ex.d1 != nx || fields.Ex.d2 != ny || fields.Ex.d3 != nz) return false;
    if (scene.materialGrid.d1 != nx || scene.materialGrid.d2 != ny || scene.materialGrid.d3 != nz) return false;
    for (const CatalogueEntry& entry : fieldCatalogue()) {
        const int d1 = entry.grid != nullptr ? entry.grid->d1 : entry.indexGrid->d1;
        const int d2 = entry.grid != nullptr ? entry.grid->d2 : entry.indexGrid->d2;
        const int d3 = entry.grid != nullptr ? entry.grid->d3 : entry.indexGrid->d3;
        if (entry.d1 > 0 ? (d1 != entry.d1 || d2 != entry.d2 || d3 != entry.d3) : d1 != 0) return false;
    }

    // The magnetic coefficients of SimSpace must be the same for every material.
    const MaterialCoefficients& first = scene.materialTable[0];
    for (const MaterialCoefficients& m : scene.materialTable)
        if (!sameBits(m.hCoefX, first.hCoefX) || !sameBits(m.hCoefY, first.hCoefY) || !sameBits(m.hCoefZ, first.hCoefZ))
            return false;
    plan.hCoefX = first.hCoefX;
    plan.hCoefY = first.hCoefY;
    plan.hCoefZ = first.hCoefZ;

    // Material runs of SimSpace and of every slab row.
    plan.simRowRuns.reserve(static_cast<std::size_t>(nx) * ny + 1);
    // Planes a process does not store get rows without runs.
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            plan.simRowRuns.push_back(static_cast<std::uint32_t>(plan.runs.size()));
            if (scene.materialGrid[i] != nullptr) appendRuns(scene.materialGrid[i][j], nz);
        }
    plan.simRowRuns.push_back(static_cast<std::uint32_t>(plan.runs.size()));
    const std::array<SlabGeometry, 6> slabs = slabGeometries();
    for (int s = 0; s < 6; ++s) {
        const IndexGrid3& material = slabs[s].slab->material;
        const Extent3 e = slabs[s].hExtent;
        if (e.x > 0 && e.y > 0 && (material.d1 != e.x || material.d2 != e.y || material.d3 != e.z)) return false;
        for (int a = 0; a < e.x; ++a)
            for (int b = 0; b < e.y; ++b) {
                plan.slabRowRuns[s].push_back(static_cast<std::uint32_t>(plan.runs.size()));
                if (material[a] != nullptr) appendRuns(material[a][b], e.z);
            }
        plan.slabRowRuns[s].push_back(static_cast<std::uint32_t>(plan.runs.size()));
    }
    for (const MaterialRun& run : plan.runs)
        if (run.material >= plan.tableSize) return false;

    // Profiles: every stored coefficient must equal the one entry of its coordinate.
    const int extent[3] = {nx + 2 * L, ny + 2 * L, nz + 2 * L};
    // The electric factors take one profile per material: a table too large for the
    // cache (a scene of thousands of materials reaching the layers) is left to the plain step.
    const double factorBytes = 3.0 * 8.0 * static_cast<double>(plan.tableSize) * (extent[0] + extent[1] + extent[2]);
    if (factorBytes > 16.0 * 1024 * 1024) return false;
    StoredProfiles profiles[3];
    Grid3 PmlSlab::*const sigmaGrid[3] = {&PmlSlab::sigmaX, &PmlSlab::sigmaY, &PmlSlab::sigmaZ};
    Grid3 PmlSlab::*const starGrid[3] = {&PmlSlab::sigmaStarX, &PmlSlab::sigmaStarY, &PmlSlab::sigmaStarZ};
    Grid3 PmlSlab::*const stretchGrid[3] = {&PmlSlab::stretchX, &PmlSlab::stretchY, &PmlSlab::stretchZ};
    // The magnetic parts' stretching: the stretch grid itself in the cell grading, a grid
    // of its own (at the magnetic depths) in the staggered one.
    Grid3 PmlSlab::*const starStretchGrid[3] = {&PmlSlab::stretchStarX, &PmlSlab::stretchStarY, &PmlSlab::stretchStarZ};
    for (int u = 0; u < 3; ++u) {
        ProfileCheck sigma(static_cast<std::size_t>(extent[u]), 0.0f), star(static_cast<std::size_t>(extent[u]), 0.0f),
            stretch(static_cast<std::size_t>(extent[u]), 1.0f), starStretch(static_cast<std::size_t>(extent[u]), 1.0f);
        for (const SlabGeometry& g : slabs) {
            const Extent3 e = g.hExtent;
            const Grid3 &sg = g.slab->*sigmaGrid[u], &st = g.slab->*starGrid[u], &sh = g.slab->*stretchGrid[u],
                        &ss = g.slab->*starStretchGrid[u];
            if (e.x == 0 || e.y == 0 || e.z == 0) continue;
            for (const Grid3* grid : {&sg, &st, &sh, &ss})
                if (grid->d1 != e.x || grid->d2 != e.y || grid->d3 != e.z) return false;
            const PlaneRange stored = storedPlanes(g.origin.x, e.x);
            for (int a = stored.begin; a < stored.end; ++a)
                for (int b = 0; b < e.y; ++b)
                    for (int c = 0; c < e.z; ++c) {
                        const int global[3] = {a + g.origin.x, b + g.origin.y, c + g.origin.z};
                        const std::size_t index = static_cast<std::size_t>(global[u] + L);
                        const std::size_t n = g.slab->sigmaX.offset(a, b, c);
                        if (!sigma.accept(index, sg.values[n]) || !star.accept(index, st.values[n]) ||
                            !stretch.accept(index, sh.values[n]) || !starStretch.accept(index, ss.values[n]))
                            return false;
                    }
        }
        for (std::size_t n = 0; n < static_cast<std::size_t>(extent[u]); ++n)
            if (!std::isfinite(sigma.value[n]) || !std::isfinite(star.value[n]) || !std::isfinite(stretch.value[n]) ||
                !std::isfinite(starStretch.value[n]))
                return false;
        profiles[u] = {std::move(sigma.value), std::move(star.value), std::move(stretch.value),
                       std::move(starStretch.value)};
    }
    formFactors(profiles);
    plan.dtWide = static_cast<double>(config.dt);

    plan.zeros.assign(static_cast<std::size_t>(nz + 2 * L + 1), 0.0f);
    plan.negativeZeros.assign(static_cast<std::size_t>(nz + 2 * L + 1), -0.0f);
    const PlaneRange owned = ownedPlanes(-L, nx + 2 * L);
    plan.ownedFirst = owned.begin - L;
    plan.ownedPlanes = owned.count();
    plan.cacheBytes = lastLevelCacheBytes();

    plan.zerosData = plan.zeros.data();
    plan.negativeZerosData = plan.negativeZeros.data();
    plan.runsData = plan.runs.data();
    plan.simRowRunsData = plan.simRowRuns.data();
    for (int s = 0; s < 6; ++s) plan.slabRowRunsData[s] = plan.slabRowRuns[s].data();
    for (int u = 0; u < 3; ++u) {
        plan.magneticDecayData[u] = plan.magneticDecay[u].data();
        plan.magneticDriveData[u] = plan.magneticDrive[u].data();
        plan.electricKeepData[u] = plan.electricKeep[u].data();
        plan.electricDriveData[u] = plan.electricDrive[u].data();
        plan.electricLossData[u] = plan.electricLoss[u].data();
    }
    return true;
}

// Threads on a small grid cost more in start-up and waiting than they save: at least
// this many cells per thread.
constexpr double defaultCellsPerThread = fast::FastStepSwitches{}.cellsPerThread;

int threadsFor(int available) {
    const int byWork = static_cast<int>(std::max(1.0, ownedCellsOf(plan) / plan.switches.cellsPerThread));
    return std::max(1, std::min({available, byWork, plan.ownedPlanes}));
}

// The counts the step adapts by timing (count_choice.h). Unless OMP_NUM_THREADS fixes it,
// the thread count: it starts with every core the grid can keep busy, and moves by a
// quarter to a count that is clearly faster. On a machine shared with other busy
// processes a step on all cores waits for the threads the machine holds up, and a team of
// about the free cores runs faster. With the thread count fixed, the chunks per thread
// instead: one chunk per thread (each thread keeps its planes, step after step, and no
// plane beyond one per thread is updated apart from its chunk's sweep) is fastest on an
// idle machine; on a busy one, smaller chunks let the threads that have a core take over
// more of the work of those that have none. With OMP_DYNAMIC=true the cores the process
// gets cap the thread count first (core_share.h). The choices live in the plan, so a new
// plan starts them afresh.

// The row kernels for this processor: the widest build that the program has and the
// processor runs (AVX-512, AVX2, else the build's own instruction set), unless a test
// asks for another. All give the same bits.
struct KernelSet {
    std::uint32_t (*sweep)(int, int, bool);
    void (*magneticPlane)(int);
    std::uint32_t (*planeRows)(int, int, int, bool, bool);
};

#if defined(VELMORA_AVX2_KERNELS)
bool processorHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

#if defined(VELMORA_AVX512_KERNELS)
bool processorHasAvx512() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                            __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
    return has;
}
#endif

// The kernels of a build when this program has it and the processor can run it.
std::optional<KernelSet> kernelsOf(KernelBuild build) {
    switch (build) {
        case KernelBuild::avx512:
#if defined(VELMORA_AVX512_KERNELS)
            if (processorHasAvx512())
                return KernelSet{fast::avx512::sweep, fast::avx512::magneticPlane, fast::avx512::planeRows};
#endif
            return std::nullopt;
        case KernelBuild::avx2:
#if defined(VELMORA_AVX2_KERNELS)
            if (processorHasAvx2())
                return KernelSet{fast::avx2::sweep, fast::avx2::magneticPlane, fast::avx2::planeRows};
#endif
            return std::nullopt;
        case KernelBuild::baseline:
            return KernelSet{fast::baseline::sweep, fast::baseline::magneticPlane, fast::baseline::planeRows};
        case KernelBuild::widest: break;
    }
    for (KernelBuild wider : {KernelBuild::avx512, KernelBuild::avx2})
        if (const std::optional<KernelSet> kernels = kernelsOf(wider)) return kernels;
    return kernelsOf(KernelBuild::baseline);
}

KernelSet chosenKernels() {
    if (const std::optional<KernelSet> kernels = kernelsOf(plan.switches.kernels)) return *kernels;
    return *kernelsOf(KernelBuild::widest);
}

// A step on several threads: the x-planes in chunks of about equal work, one or a few
// per thread (step_team.h: each thread first does its own share, then takes what is
// unclaimed). The thread that does chunk c first updates the magnetic field of its last
// plane (which reads the still old electric field of chunk c + 1's first plane), then,
// once chunk c - 1's last plane is done (the electric update of c's first plane reads
// it), sweeps the chunk. Chunk c + 1 waits likewise for c's last plane before it changes
// that electric field. A thread that the machine holds up delays only the chunk that
// waits for it, and the chunks it has not begun are done by the others.
struct SharedStep {
    KernelSet kernels;
    int chunks = 0;                      // the chunk count `boundaries` was cut for (0: none yet)
    std::vector<int> boundaries;         // chunk c is the planes boundaries[c] <= I < boundaries[c + 1]
    std::vector<std::uint32_t> largest;  // per chunk: the largest SimSpace electric pattern stored
};

SharedStep shared;

void noChunk(int) {}

void chunkLastPlane(int c) { shared.kernels.magneticPlane(shared.boundaries[static_cast<std::size_t>(c) + 1] - 1); }

void chunkSweep(int c) {
    const std::size_t n = static_cast<std::size_t>(c);
    shared.largest[n] = shared.kernels.sweep(shared.boundaries[n], shared.boundaries[n + 1], true);
}

// The same two calls timed, for the benchmark (setFastStepChunkTiming): each chunk's
// seconds are summed per chunk count. A chunk's two calls follow one another (its sweep
// waits for its last plane), and a step's calls finish before the next step's begin, so
// each sum has one writer at a time.
struct ChunkTiming {
    std::vector<int> boundaries;
    std::vector<double> seconds;
    long steps = 0;
};
std::map<int, ChunkTiming> chunkTimings;
ChunkTiming* timing = nullptr;  // the sums of the step under way

template <void (*Call)(int)>
void timedChunkCall(int c) {
    const auto start = std::chrono::steady_clock::now();
    Call(c);
    timing->seconds[static_cast<std::size_t>(c)] +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The sums for this step's chunks, reset when the chunks were cut anew.
ChunkTiming& timingOfStep(int chunks) {
    ChunkTiming& t = chunkTimings[chunks];
    if (t.boundaries != shared.boundaries) t = ChunkTiming{shared.boundaries, std::vector<double>(chunks, 0.0), 0};
    ++t.steps;
    return t;
}

// The verdict of the last step on the SimSpace electric field it stored: the largest
// magnitude pattern (a float is infinite or NaN exactly when it reaches 0x7f800000),
// valid when the last step was a fast one.
struct StepVerdict {
    bool known = false;
    std::uint32_t largest = 0;
};
StepVerdict lastStep;

// The verdicts of the steps of the last advanceFieldsSteps: per step, and on several
// threads per chunk, the largest SimSpace electric pattern stored.
struct RunVerdicts {
    int steps = 0, chunks = 0;
    std::vector<std::uint32_t> largest;  // step k of the call (1 <= k <= steps): (k - 1) * chunks + chunk
};
RunVerdicts runVerdicts;

// The most chunks per thread: up to four, while every chunk keeps at least one plane.
int mostChunksPerThread(int threads) { return std::clamp(plan.ownedPlanes / threads, 1, 4); }

}  // namespace

void prepareFastStep() { plan.applies = buildPlan(); }

std::optional<bool> electricFieldFiniteAfterLastStep() {
    if (!lastStep.known) return std::nullopt;
    return lastStep.largest < nonFiniteMagnitude;
}

void invalidateFastStep() {
    lastStep = StepVerdict{};
    runVerdicts = RunVerdicts{};
    shared.chunks = 0;
    const fast::FastStepSwitches switches = plan.switches;
    plan = FastStepPlan{};
    plan.switches = switches;
}

void resetFastStep() {
    invalidateFastStep();
    plan.switches = fast::startSwitches();
    chunkTimings.clear();
}

bool kernelBuildAvailable(KernelBuild build) { return kernelsOf(build).has_value(); }

void useKernelBuild(KernelBuild build) { plan.switches.kernels = build; }

void usePlainStep(bool plain) { plan.switches.plainStep = plain; }

void setFastStepShortRow(int cells) { plan.switches.shortRow = std::clamp(cells, 0, fast::fastStepShortRowLimit); }

void setFastStepTileRows(int rows) { plan.switches.tileRows = std::max(rows, 0); }

void setFastStepBlock(int steps) { plan.switches.blockSteps = std::clamp(steps, 0, fast::mostStepsInBlock); }

void setFastStepChunkTiming(bool on) {
    plan.switches.chunkTiming = on;
    chunkTimings.clear();
}

std::vector<ChunkTimes> fastStepChunkTimes() {
    std::vector<ChunkTimes> result;
    for (const auto& [chunks, t] : chunkTimings)
        for (int c = 0; c < chunks; ++c)
            result.push_back({chunks, t.boundaries[static_cast<std::size_t>(c)],
                              t.boundaries[static_cast<std::size_t>(c) + 1], t.steps,
                              t.seconds[static_cast<std::size_t>(c)]});
    return result;
}

void setFastStepCellsPerThread(double cells) {
    plan.switches.cellsPerThread = cells > 0.0 ? cells : defaultCellsPerThread;
}

void setFastStepCoreShare(bool on) {
    plan.coreShare = fast::CoreShare{};
    plan.switches.shareCores = on;
}

void setFastStepThreadAdaptation(bool adapt) {
    plan.coreShare = fast::CoreShare{};
    plan.threadChoice = fast::CountChoice{};
    plan.chunkChoice = fast::CountChoice{};
    plan.switches.adaptThreads = adapt;
}

bool fastStepApplies() { return plan.applies; }

namespace {

// The threads and chunks of the next steps, and the kernels they run.
struct StepShape {
    int threads, chunks;
    KernelSet kernels;
};

StepShape chooseShape() {
    const int available = threadsFor(omp_in_parallel() ? 1 : omp_get_max_threads());
    const int cap = plan.switches.shareCores ? fast::coreCap(plan.coreShare, available) : available;
    const bool adaptThreads = plan.switches.adaptThreads;
    const int threads = adaptThreads ? fast::chosenCount(plan.threadChoice, cap, cap) : cap;
    const int chunksPerThread =
        threads > 1 && !adaptThreads ? fast::chosenCount(plan.chunkChoice, mostChunksPerThread(threads), 1) : 1;
    plan.tileRows = tileRowsOf(plan, threads);
    return {threads, threads * chunksPerThread, chosenKernels()};
}

// Chunks of about equal work, cut as the processes' shares are (domain.h); the cut stays
// until the chunk count changes.
void cutChunks(const StepShape& shape) {
    if (shared.chunks != shape.chunks) {
        shared.boundaries = cutsByWork(plan.ownedFirst, plan.ownedFirst + plan.ownedPlanes, shape.chunks, plan.nx,
                                       plan.ny, plan.nz, plan.L);
        shared.chunks = shape.chunks;
    }
    shared.kernels = shape.kernels;
    shared.largest.assign(static_cast<std::size_t>(shape.chunks), 0);
}

// The adapting counts learn from the mean time of the steps of a call.
void learnStepTime(const StepShape& shape, double secondsPerStep) {
    if (plan.switches.adaptThreads) fast::recordStepTime(plan.threadChoice, secondsPerStep, fast::threadNeighbours);
    else if (shape.threads > 1) fast::recordStepTime(plan.chunkChoice, secondsPerStep, fast::chunkNeighbours);
}

// Runs calls on the team; with the cap by cores on, tells it how much CPU time the
// process got meanwhile (std::clock: the CPU time of all its threads).
template <typename Run>
void onTeam(const StepShape& shape, Run&& run) {
    if (!plan.switches.shareCores) {
        run();
        return;
    }
    const std::clock_t cpuStart = std::clock();
    const double start = omp_get_wtime();
    run();
    const std::clock_t cpuEnd = std::clock();
    if (cpuStart == static_cast<std::clock_t>(-1) || cpuEnd == static_cast<std::clock_t>(-1)) return;
    fast::recordCores(plan.coreShare, shape.threads, static_cast<double>(cpuEnd - cpuStart) / CLOCKS_PER_SEC,
                      omp_get_wtime() - start);
}

void oneFastStep() {
    const StepShape shape = chooseShape();
    const double start = omp_get_wtime();
    // Shared by several processes, this process's last plane gets its magnetic update
    // first, travels to the next process, and the ghost plane before the first arrives
    // before the electric update of the first plane.
    const bool distributed = distributedRun();
    exchangeElectricHalo();
    if (shape.threads == 1) {
        const int I0 = plan.ownedFirst, I1 = I0 + plan.ownedPlanes;
        if (distributed) {
            shape.kernels.magneticPlane(I1 - 1);
            exchangeMagneticHalo();
        }
        lastStep.largest = shape.kernels.sweep(I0, I1, distributed);
    } else {
        cutChunks(shape);
        if (distributed) {
            // The chunks' last planes first; then, on this (the main) thread, the last
            // plane travels to the next process and the ghost plane before the first
            // arrives; then the sweeps (MPI is called by the main thread only).
            onTeam(shape, [&] { fast::runInChunks(shape.threads, shape.chunks, chunkLastPlane, noChunk); });
            exchangeMagneticHalo();
            onTeam(shape, [&] { fast::runInChunks(shape.threads, shape.chunks, noChunk, chunkSweep); });
        } else if (plan.switches.chunkTiming) {
            timing = &timingOfStep(shape.chunks);
            onTeam(shape, [&] {
                fast::runInChunks(shape.threads, shape.chunks, timedChunkCall<chunkLastPlane>,
                                  timedChunkCall<chunkSweep>);
            });
        } else {
            onTeam(shape, [&] { fast::runInChunks(shape.threads, shape.chunks, chunkLastPlane, chunkSweep); });
        }
        lastStep.largest = *std::max_element(shared.largest.begin(), shared.largest.end());
    }
    lastStep.known = true;
    learnStepTime(shape, omp_get_wtime() - start);
}

// What comes between two steps of advanceFieldsSteps, for a region of cells.
void (*beforeStepOfRun)(int step, const StepRegion& region) = nullptr;

// The rows of every plane: those of the layers along y included.
StepRegion planesOf(int firstPlane, int endPlane) { return {firstPlane, endPlane, -plan.L, plan.ny + plan.L}; }

void chunkBeforeNextStep(int c, int step) {
    const std::size_t n = static_cast<std::size_t>(c);
    // The chunk's verdict on the step it just stored; the next step overwrites it.
    runVerdicts.largest[static_cast<std::size_t>(step) * static_cast<std::size_t>(runVerdicts.chunks) + n] =
        shared.largest[n];
    if (beforeStepOfRun != nullptr) beforeStepOfRun(step + 1, planesOf(shared.boundaries[n], shared.boundaries[n + 1]));
}

// ---------------------------------------------------------------------------------
// Steps in blocks (step_blocks.h): each chunk's own part, then the seams at its ends, a
// block of steps at a time, on the step's team (a chunk's own part as its first call, the
// seam at its first plane as its second).

// Steps per block unless a switch sets them: blocks pay where the fields of the box do
// not fit in the last-level cache (SimSpace-like data, 24 B per cell), so that each step
// would read them from memory again. Where they fit, a step finds them in the cache
// anyway, and the blocks' shorter loops cost more than they save (padded 64^3 on one
// thread: 5% slower in blocks of 6 to 16 steps).
constexpr int automaticBlockSteps = 8;

int defaultBlockSteps() {
    const double bytes = static_cast<double>(bytesPerCell) * ownedCellsOf(plan);
    return bytes > static_cast<double>(plan.cacheBytes) ? automaticBlockSteps : 1;
}

// The steps of the blocks of a call of `count` steps on the chunks just cut: at most the
// switch's count, half the narrowest chunk's planes and the call's steps.
int blockSteps(int count) {
    int steps = std::min(
        {plan.switches.blockSteps > 0 ? plan.switches.blockSteps : defaultBlockSteps(), count, fast::mostStepsInBlock});
    while (steps > 1 && !fast::blockFitsChunks(shared.boundaries, steps)) --steps;
    return steps;
}

// Rows per tile of a block of `steps` steps on `threads` threads: the switch's count
// (at least the block's steps), else tiles whose planes in the wave (the block's steps
// and the two planes beside them) hold half of each thread's share of the last-level
// cache of SimSpace-like data (24 B per cell).
int blockTileRows(int threads, int steps) {
    const int rows = plan.ny + 2 * plan.L;
    if (plan.switches.tileRows > 0) return std::clamp(plan.switches.tileRows, steps, std::max(rows, steps));
    const long share = plan.cacheBytes / std::max(1, threads);
    const long fit = share / (2L * (steps + 2) * rowBytesOf(plan));
    return static_cast<int>(std::clamp(fit, static_cast<long>(steps), static_cast<long>(std::max(rows, steps))));
}

struct BlockRun {
    int count = 0, steps = 0, rows = 0;
    std::vector<int> ownBlocks, seamBlocks;  // per chunk: the blocks its own part and its seam have done
};
BlockRun blockRun;

// Chunk c's own part (seam false) or its seam, in the next block it has not done: every
// update of rows of a plane in the order of step_blocks.h, each electric update followed
// by the calls between the steps for the same rows (the stimulus they add is read by the
// next step's magnetic updates of the rows beside, which come after). The verdict on the
// electric field a step stores is kept per chunk and part.
void blockPart(int c, bool seam) {
    const std::size_t n = static_cast<std::size_t>(c);
    const int block = (seam ? blockRun.seamBlocks : blockRun.ownBlocks)[n]++;
    const int first = block * blockRun.steps;
    const int steps = std::min(blockRun.steps, blockRun.count - first);
    fast::PlaneRanges ranges[fast::mostStepsInBlock];
    for (int s = 0; s < steps; ++s)
        ranges[s] = seam ? fast::seamPart(shared.boundaries, c, s) : fast::chunkPart(shared.boundaries, c, s);
    const std::size_t slots = static_cast<std::size_t>(runVerdicts.chunks), slot = 2 * n + (seam ? 1 : 0);
    const auto planeRows = shared.kernels.planeRows;
    fast::forEachUpdate(steps, ranges, -plan.L, plan.ny + plan.L, blockRun.rows,
                        [&](int s, int I, int J0, int J1, bool magnetic, bool electric) {
                            const std::uint32_t largest = planeRows(I, J0, J1, magnetic, electric);
                            if (!electric) return;
                            const int step = first + s;
                            std::uint32_t& verdict = runVerdicts.largest[static_cast<std::size_t>(step) * slots + slot];
                            verdict = std::max(verdict, largest);
                            if (step + 1 < blockRun.count && beforeStepOfRun != nullptr)
                                beforeStepOfRun(step + 1, {I, I + 1, J0, J1});
                        });
}

void ownPartOfBlock(int c) { blockPart(c, false); }
void seamOfBlock(int c) { blockPart(c, true); }

void advanceInBlocks(const StepShape& shape, int count, int steps, void (*beforeStep)(int, const StepRegion&)) {
    lastStep = StepVerdict{};
    const double start = omp_get_wtime();
    beforeStepOfRun = beforeStep;
    const std::size_t chunks = static_cast<std::size_t>(shape.chunks);
    blockRun = BlockRun{count, steps, blockTileRows(shape.threads, steps), std::vector<int>(chunks, 0),
                        std::vector<int>(chunks, 0)};
    runVerdicts = RunVerdicts{count, 2 * shape.chunks,
                              std::vector<std::uint32_t>(static_cast<std::size_t>(count) * 2 * chunks, 0)};
    const int blocks = (count + steps - 1) / steps;
    onTeam(shape, [&] {
        fast::runInChunks(shape.threads, shape.chunks, blocks, {ownPartOfBlock, seamOfBlock, nullptr});
    });
    const auto last = runVerdicts.largest.end() - static_cast<std::ptrdiff_t>(2 * chunks);
    lastStep.largest = *std::max_element(last, runVerdicts.largest.end());
    lastStep.known = true;
    learnStepTime(shape, (omp_get_wtime() - start) / count);
}

}  // namespace

void advanceFieldsOneStep() {
    lastStep = StepVerdict{};
    if (plan.switches.plainStep || !fastStepApplies()) {
        reference::advanceFieldsOneStep();
        return;
    }
    oneFastStep();
}

void advanceFieldsSteps(int count, void (*beforeStep)(int step, const StepRegion& region)) {
    const bool together =
        count > 1 && !plan.switches.plainStep && fastStepApplies() && !distributedRun() && !plan.switches.chunkTiming;
    const StepShape shape = together ? chooseShape() : StepShape{1, 1, {}};
    if (together) {
        cutChunks(shape);
        if (const int steps = blockSteps(count); steps > 1) {
            advanceInBlocks(shape, count, steps, beforeStep);
            return;
        }
    }
    if (shape.threads == 1) {
        // One thread (or the plain step, or several processes): step by step, with this
        // process's planes in one call (taken from the domain: without a plan that
        // applies, the plan holds none).
        runVerdicts = RunVerdicts{count, 1, std::vector<std::uint32_t>(static_cast<std::size_t>(std::max(count, 0)))};
        const int L = config.pmlLayers;
        const PlaneRange owned = ownedPlanes(-L, config.nx + 2 * L);
        for (int step = 0; step < count; ++step) {
            if (step > 0 && beforeStep != nullptr)
                beforeStep(step, {owned.begin - L, owned.end - L, -L, config.ny + L});
            advanceFieldsOneStep();
            // After a plain step, a scan gives the verdict that the fast step gives itself.
            runVerdicts.largest[static_cast<std::size_t>(step)] = lastStep.known ? lastStep.largest
                                                                  : simSpaceElectricFieldIsFinite()
                                                                      ? 0
                                                                      : nonFiniteMagnitude;
        }
        return;
    }
    // Several threads: the steps run together, on the chunks cut above.
    lastStep = StepVerdict{};
    const double start = omp_get_wtime();
    beforeStepOfRun = beforeStep;
    runVerdicts =
        RunVerdicts{count, shape.chunks, std::vector<std::uint32_t>(static_cast<std::size_t>(count) * shape.chunks, 0)};
    // Each chunk's verdict is that of its last step: the SimSpace electric field it
    // stored last.
    onTeam(shape, [&] {
        fast::runInChunks(shape.threads, shape.chunks, count, {chunkLastPlane, chunkSweep, chunkBeforeNextStep});
    });
    std::copy(shared.largest.begin(), shared.largest.end(),
              runVerdicts.largest.end() - static_cast<std::ptrdiff_t>(shape.chunks));
    lastStep.largest = *std::max_element(shared.largest.begin(), shared.largest.end());
    lastStep.known = true;
    learnStepTime(shape, (omp_get_wtime() - start) / count);
}

std::optional<bool> electricFieldFiniteAfterStepOfRun(int k) {
    if (k < 1 || k > runVerdicts.steps) return std::nullopt;
    const auto first = runVerdicts.largest.begin() + static_cast<std::ptrdiff_t>(k - 1) * runVerdicts.chunks;
    return *std::max_element(first, first + runVerdicts.chunks) < nonFiniteMagnitude;
}

}  // namespace velmora
