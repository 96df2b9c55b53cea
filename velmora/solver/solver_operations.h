#pragma once
// The operations of the field solver. They take no arguments and work on the
// process-wide configuration, scene and field storage.
//
// One time step is thirteen updates in this order:
//   updatePmlHx, updateSimHx, updatePmlHy, updateSimHy, updatePmlHz, updateSimHz,
//   integratePmlE, updatePmlEx, updateSimEx, updatePmlEy, updateSimEy, updatePmlEz, updateSimEz.
// The namespace `reference` holds each of them in its plain sequential form, written
// straight from its equations. advanceFieldsOneStep is the fast form of the whole step
// (fused_step.cpp): every stored value after it is bit for bit the one the thirteen
// plain updates give, for any number of threads.
#include <optional>
#include <vector>

namespace velmora {

// One-time set-up of the absorbing layers, after allocateFieldStorage, in this order
// (setUpRun, run_setup.h, performs the whole set-up).
void extendMaterials();
void setupLayerCoefficients();

// One time step, fast form: the threads of the step's team (as many as OpenMP allows:
// OMP_NUM_THREADS, by default every core, then fewer when other processes keep cores
// busy; one thread for small grids), fused sweeps, coefficients read as profiles along
// the graded directions and material runs found at set-up.
void advanceFieldsOneStep();

// The cells a call between two steps of advanceFieldsSteps covers: the x-planes
// firstPlane <= x < endPlane and in them the y-rows firstRow <= y < endRow (SimSpace
// coordinates: the layers' planes and rows lie below 0 and from nx and ny on).
struct StepRegion {
    int firstPlane, endPlane, firstRow, endRow;
};

// `count` time steps: the same values as `count` calls of advanceFieldsOneStep with
// beforeStep(k, region) before each step k = 1 .. count - 1 (beforeStep may be null).
// For each k the regions tile this process's cells; a call may read the fields of its
// cells, may write the SimSpace electric field of its cells only, and may run on any
// thread of the step's team, while other regions are at other steps. On several threads
// the chunks of a step go on as soon as the chunks beside them are done with the step
// before: no thread waits for a whole step to end, so that on a busy machine the threads
// that have a core work on while one that has none holds up only the chunks beside its
// own. Where the chunks are wide enough, several steps run in blocks over tiles of rows
// while those are in the cache (step_blocks.h; setFastStepBlock). The plain step and a
// distributed run go step by step.
void advanceFieldsSteps(int count, void (*beforeStep)(int step, const StepRegion& region));

// After advanceFieldsSteps: whether the SimSpace electric field of this process that its
// step k stored (1 <= k <= count) is finite (after a plain step from a scan of the field;
// empty for k outside the call). A call of beforeStep for step k sees the field as the
// call's step k stored it, in the call's planes; the verdict covers all of them.
std::optional<bool> electricFieldFiniteAfterStepOfRun(int k);

// Builds the fast step's plan: reads the materials and the layer coefficients of the
// storage as it stands. setUpRun calls it last; call it again after changing
// materialGrid, a slab's material or coefficient grids, or the material table once the
// set-up is done (the step does not look for such changes). Where the stored coefficients
// are not profiles along their graded directions (or the magnetic coefficients differ
// between materials) the fast step falls back to the plain operations.
void prepareFastStep();

// Empties the plan (the step then runs the plain operations) and keeps the switches set
// below; allocateFieldStorage and releaseSlabGrids call it, since the plan points into
// the storage.
void invalidateFastStep();

// The fast step as at process start: no plan, the switches below at their defaults, a
// fresh thread choice (resetProcessState calls it).
void resetFastStep();

// True when advanceFieldsOneStep uses the fast sweeps: the plan is built and applies.
bool fastStepApplies();

// Whether the SimSpace electric field that the last advanceFieldsOneStep stored is finite,
// when that step can tell: the fast step looks at every electric value of SimSpace it
// stores (this process's planes), so that the time loop needs no scan of its own. Empty
// when the last step ran the plain operations, or no step has run since the plan was
// built. Valid only while nothing else has written the field since that step.
std::optional<bool> electricFieldFiniteAfterLastStep();

// The fewest padded cells per thread before advanceFieldsOneStep uses another thread
// (16384 by default, and for any value <= 0). Tests lower it to run tiny grids on many
// threads.
void setFastStepCellsPerThread(double cells);

// Unless OMP_NUM_THREADS is set, advanceFieldsOneStep starts on every core and adapts the
// number of threads to what runs fastest (on a machine shared with other busy processes,
// about the free cores); results are the same for any count. Off: always the most threads
// OpenMP allows (benchmarks and tests that want a fixed count turn it off), and the
// chunks per thread adapt instead.
void setFastStepThreadAdaptation(bool adapt);

// On (from the start with OMP_DYNAMIC=true): while the process gets clearly fewer cores
// than the threads a step runs, the steps run on about as many threads as it gets cores,
// the rest of the team asleep, and try more every so often. Off (the default): the
// thread count as above.
void setFastStepCoreShare(bool on);

// True makes advanceFieldsOneStep run the thirteen plain operations (the same values,
// slower): a check of the fast step on whole runs, distributed ones included.
void usePlainStep(bool plain);

// The builds of the step's row kernels: for the instruction set of the build (baseline),
// and on x86-64 for AVX2 and for AVX-512 (F, VL, DQ and BW). All do the same double-precision
// operations in the same order and store the same values. The step runs the widest build
// the processor has unless told otherwise (tests compare each with the plain step).
enum class KernelBuild { widest, avx512, avx2, baseline };

// Whether this program and this processor can run a build (widest and baseline always).
bool kernelBuildAvailable(KernelBuild build);

// The build the step runs from the next step on; one the processor lacks runs the widest
// it has instead.
void useKernelBuild(KernelBuild build);

// Rows of the layers up to this many cells (0 to 64, default 64) are updated in one vector
// loop with their boundary cells; longer ones peel the boundary cells off. Tests set 0 to
// run the peeled form on small grids.
void setFastStepShortRow(int cells);

// The most steps advanceFieldsSteps runs in one block over a tile of rows (0, the
// default: chosen by the cache; 1: none, step by step). A block never has more steps
// than half the planes of the narrowest chunk of the step's threads. Takes effect at the
// next call.
void setFastStepBlock(int steps);

// The rows along y of a tile of the step's sweep (0, the default: chosen by the cache and
// the thread count). Tests set 1 to make every row a tile of its own. Takes effect at the
// next step.
void setFastStepTileRows(int rows);

// For the benchmark: when on, every chunk of a step on several threads is timed (its
// last plane's magnetic update and its sweep), from the next step on. Switching clears
// the sums. A distributed run's steps are not timed.
void setFastStepChunkTiming(bool on);

// The sums since timing was switched on, per chunk count the steps used: chunk c of
// `chunks` is the x-planes firstPlane <= I < endPlane, timed over `steps` steps.
struct ChunkTimes {
    int chunks, firstPlane, endPlane;
    long steps;
    double seconds;
};
std::vector<ChunkTimes> fastStepChunkTimes();

namespace reference {

void updateSimHx();
void updateSimHy();
void updateSimHz();
void updateSimEx();
void updateSimEy();
void updateSimEz();

void updatePmlHx();
void updatePmlHy();
void updatePmlHz();
void integratePmlE();
void updatePmlEx();
void updatePmlEy();
void updatePmlEz();

// The thirteen operations above, one after another in the order of a time step.
void advanceFieldsOneStep();

}  // namespace reference

}  // namespace velmora
