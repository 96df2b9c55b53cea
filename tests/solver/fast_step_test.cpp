// The fast time step against the plain thirteen updates: random values in every field
// grid (SimSpace, split parts, integrals, the outer-face planes), random materials with
// lossy dielectrics and perfect conductors touching the boundary, small boxes down to one
// cell thick, 0 to 3 layers, one and several threads, both builds of the row kernels.
// Every stored grid must be the same bit for bit after every step.
#include <gtest/gtest.h>

#include <omp.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/solver/solver_fixture.h"
#include "velmora/solver/field_finiteness.h"
#include "velmora/solver/solver_operations.h"

namespace velmora::testing {
namespace {

// The bytes of every grid of the catalogue, in catalogue order.
using StoredState = std::vector<std::vector<unsigned char>>;

StoredState storedState() {
    StoredState state;
    for (const CatalogueEntry& entry : fieldCatalogue()) {
        const unsigned char* bytes = entry.grid != nullptr
                                         ? reinterpret_cast<const unsigned char*>(entry.grid->values)
                                         : reinterpret_cast<const unsigned char*>(entry.indexGrid->values);
        const std::size_t size = entry.grid != nullptr ? entry.grid->size() * sizeof(float)
                                                       : entry.indexGrid->size() * sizeof(std::uint16_t);
        state.emplace_back(bytes, bytes + size);
    }
    return state;
}

void restore(const StoredState& state) {
    const std::vector<CatalogueEntry> entries = fieldCatalogue();
    for (std::size_t n = 0; n < entries.size(); ++n) {
        if (state[n].empty()) continue;
        void* target = entries[n].grid != nullptr ? static_cast<void*>(entries[n].grid->values)
                                                  : static_cast<void*>(entries[n].indexGrid->values);
        std::memcpy(target, state[n].data(), state[n].size());
    }
}

// The name of the first grid whose bytes differ, with the first differing float index.
std::string firstDifference(const StoredState& expected, const StoredState& actual) {
    const std::vector<CatalogueEntry> entries = fieldCatalogue();
    for (std::size_t n = 0; n < entries.size(); ++n) {
        if (expected[n] == actual[n]) continue;
        std::size_t at = 0;
        while (at < expected[n].size() && expected[n][at] == actual[n][at]) ++at;
        return entries[n].name + " at value " + std::to_string(at / 4);
    }
    return "";
}

// Random values in [-1, 1] in every field grid, with some exact zeros of both signs.
void randomFields(std::mt19937& random) {
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::uniform_int_distribution<int> pick(0, 19);
    for (const CatalogueEntry& entry : fieldCatalogue()) {
        if (entry.grid == nullptr) continue;
        const std::string& name = entry.name;
        if (name.find("sigma") != std::string::npos || name.find("stretch") != std::string::npos) continue;
        for (std::size_t n = 0; n < entry.grid->size(); ++n) {
            const int kind = pick(random);
            entry.grid->values[n] = kind == 0 ? 0.0f : kind == 1 ? -0.0f : value(random);
        }
    }
}

struct Case {
    int nx, ny, nz, layers;
    float maxConductivity, maxStretching;
    int exponent;
    LayerGrading grading = LayerGrading::cell;
};

// Boxes of lossy dielectrics, of a lossless dielectric and of the perfect conductor,
// one of these on the low x face and one on a high face, plus scattered single cells.
void randomMaterials(const Case& c, std::mt19937& random) {
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    for (int box = 0; box < 4; ++box) {
        const int x1 = below(c.nx), y1 = below(c.ny), z1 = below(c.nz);
        paintMaterial(x1, y1, z1, x1 + below(c.nx - x1), y1 + below(c.ny - y1), z1 + below(c.nz - z1),
                      static_cast<std::uint16_t>(1 + below(4)));
    }
    paintMaterial(0, 0, 0, 0, below(c.ny), below(c.nz), 1);                    // conductor on the low x face
    paintMaterial(below(c.nx), c.ny - 1, 0, c.nx - 1, c.ny - 1, c.nz - 1, 2);  // lossy on the high y face
    for (int cell = 0; cell < 3; ++cell)
        scene.materialGrid[below(c.nx)][below(c.ny)][below(c.nz)] = static_cast<std::uint16_t>(below(5));
}

void buildRandomScene(const Case& c, unsigned seed) {
    resetProcessState();
    BoxScene box;
    box.nx = c.nx;
    box.ny = c.ny;
    box.nz = c.nz;
    box.layers = c.layers;
    box.maxConductivity = c.maxConductivity;
    box.maxStretching = c.maxStretching;
    box.stretchingExponent = c.exponent;
    box.grading = c.grading;
    box.materials = {{4.0f, 0.05f}, {2.5f, 0.0f}, {1.5f, 30.0f}};
    allocateScene(box);
    std::mt19937 random(seed);
    randomMaterials(c, random);
    finishSetUp();
    randomFields(random);
}

const char* kernelBuildName(KernelBuild build) {
    switch (build) {
        case KernelBuild::avx512: return "AVX-512";
        case KernelBuild::avx2: return "AVX2";
        case KernelBuild::baseline: return "baseline";
        case KernelBuild::widest: break;
    }
    return "widest";
}

// The switches the cases set are returned to their defaults by the reset after each.
class FastStepTest : public SolverTest {
protected:
    // Runs `steps` plain steps and the same steps of the fast form on each thread count,
    // from the same start, comparing every grid after every step.
    void expectSameAsPlain(int steps, const std::vector<int>& threadCounts) {
        const StoredState start = storedState();
        std::vector<StoredState> expected;
        for (int step = 0; step < steps; ++step) {
            reference::advanceFieldsOneStep();
            expected.push_back(storedState());
        }
        setFastStepCellsPerThread(1.0);  // several threads even on a few cells
        setFastStepThreadAdaptation(false);
        setFastStepCoreShare(false);
        // Every build of the row kernels the processor runs (the baseline and, where it
        // has them, AVX2 and AVX-512), each with the boundary cells of short rows in the
        // vector loop and the sweep in tiles of its own size, and with the boundary cells
        // peeled off and tiles of one row (each z-slab row then moves apart from the other
        // rows of its plane by a tile of its own); the widest build also with each of the
        // two apart.
        struct Form {
            KernelBuild build;
            int shortRow, tileRows;
        };
        std::vector<Form> forms;
        for (KernelBuild build : {KernelBuild::baseline, KernelBuild::avx2, KernelBuild::avx512})
            if (kernelBuildAvailable(build)) forms.insert(forms.end(), {Form{build, 64, 0}, Form{build, 0, 1}});
        forms.insert(forms.end(), {Form{KernelBuild::widest, 0, 0}, Form{KernelBuild::widest, 64, 1}});
        for (const auto& [build, shortRow, tileRows] : forms) {
            useKernelBuild(build);
            setFastStepShortRow(shortRow);
            setFastStepTileRows(tileRows);
            for (int threads : threadCounts) {
                restore(start);
                omp_set_num_threads(threads);
                for (int step = 0; step < steps; ++step) {
                    advanceFieldsOneStep();
                    const std::string difference =
                        firstDifference(expected[static_cast<std::size_t>(step)], storedState());
                    ASSERT_EQ(difference, "")
                        << kernelBuildName(build) << " kernels, short rows up to " << shortRow << ", tiles of "
                        << tileRows << " rows, " << threads << " threads, step " << step;
                }
            }
        }
    }
};

TEST_F(FastStepTest, EveryGridIsTheSameAsAfterThePlainStep) {
    const Case cases[] = {
        {1, 1, 1, 0, 50.0f, 1.0f, 2}, {1, 1, 1, 1, 50.0f, 1.0f, 2}, {1, 3, 2, 1, 5.0f, 2.0f, 3},
        {3, 1, 4, 3, 80.0f, 1.0f, 2}, {4, 5, 1, 3, 20.0f, 0.0f, 1}, {2, 6, 3, 2, 0.0f, 3.0f, -2},
        {5, 4, 6, 0, 10.0f, 1.0f, 2}, {6, 5, 7, 3, 4e3f, 1.5f, 2},  {7, 3, 5, 1, 0.0f, 0.0f, 2},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.nx << "x" << c.ny << "x" << c.nz << ", " << c.layers << " layers");
        buildRandomScene(c, seed++);
        ASSERT_TRUE(fastStepApplies());
        expectSameAsPlain(3, {1, 2, 3, 5});
    }
}

TEST_F(FastStepTest, StaggeredGradingIsTheSameAsThePlainStep) {
    // Electric and magnetic coefficients half a cell apart, with a magnetic stretching
    // of their own, on both sides; a negative exponent puts the largest stretching at
    // the inner face.
    constexpr LayerGrading staggered = LayerGrading::staggered;
    const Case cases[] = {
        {1, 1, 1, 1, 50.0f, 1.0f, 2, staggered},
        {3, 1, 4, 3, 80.0f, 1.0f, 2, staggered},
        {2, 6, 3, 2, 5.0f, 3.0f, -2, staggered},
        {6, 5, 7, 3, 4e3f, 1.5f, 3, staggered},
    };
    unsigned seed = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.nx << "x" << c.ny << "x" << c.nz << ", " << c.layers << " layers");
        buildRandomScene(c, seed++);
        ASSERT_TRUE(fastStepApplies());
        ASSERT_NE(fields.pmlXLow.stretchStarX.values, fields.pmlXLow.stretchX.values);
        expectSameAsPlain(3, {1, 2, 3, 5});
    }
}

TEST_F(FastStepTest, ARealisticRunMatchesOverManySteps) {
    // A pulse in free space running into graded layers with a lossy block on the boundary:
    // the values keep their physical sizes over many steps, unlike random fields.
    BoxScene box;
    box.nx = 9;
    box.ny = 7;
    box.nz = 8;
    box.layers = 3;
    box.maxConductivity = 60.0f;
    box.maxStretching = 1.0f;
    box.materials = {{4.0f, 0.05f}};
    allocateScene(box);
    paintMaterial(0, 0, 0, 2, 6, 3, 2);
    paintMaterial(6, 2, 5, 8, 4, 7, 1);
    finishSetUp();
    ASSERT_TRUE(fastStepApplies());
    fields.Ez[4][3][4] = 1.0f;
    expectSameAsPlain(40, {1, 4});
}

TEST_F(FastStepTest, TimedChunksGiveTheSameGridsAndCoverThePlanes) {
    // The benchmark's timed chunk calls are a path of their own through the step: the
    // same grids as the plain step, and sums for chunks that tile the box's planes.
    const Case c{7, 3, 5, 2, 10.0f, 1.0f, 2};
    buildRandomScene(c, 90);
    setFastStepChunkTiming(true);
    constexpr int steps = 4;
    expectSameAsPlain(steps, {3});
    const std::vector<ChunkTimes> times = fastStepChunkTimes();
    ASSERT_FALSE(times.empty());
    // Per chunk count, its chunks in order from the first plane of the box to the last.
    std::map<int, std::vector<ChunkTimes>> byCount;
    for (const ChunkTimes& t : times) byCount[t.chunks].push_back(t);
    for (const auto& [chunks, list] : byCount) {
        SCOPED_TRACE(::testing::Message() << chunks << " chunks");
        ASSERT_EQ(list.size(), static_cast<std::size_t>(chunks));
        int next = -c.layers;
        for (const ChunkTimes& t : list) {
            EXPECT_EQ(t.firstPlane, next);
            EXPECT_LT(t.firstPlane, t.endPlane);
            EXPECT_GT(t.steps, 0);
            EXPECT_GT(t.seconds, 0.0);
            next = t.endPlane;
        }
        EXPECT_EQ(next, c.nx + c.layers);
    }
    setFastStepChunkTiming(false);
    EXPECT_TRUE(fastStepChunkTimes().empty());
}

TEST_F(FastStepTest, CoefficientsThatAreNoProfileFallBackToThePlainStep) {
    const Case c{4, 3, 5, 2, 20.0f, 1.0f, 2, LayerGrading::staggered};
    struct Change {
        const char* what;
        void (*apply)();
    };
    const Change changes[] = {
        {"a stretch entry off its profile", [] { fields.pmlZHigh.stretchY[1][0][1] = 3.0f; }},
        {"a magnetic conductivity off its profile", [] { fields.pmlXLow.sigmaStarX[0][2][3] += 1.0f; }},
        {"magnetic coefficients that differ between materials", [] { scene.materialTable[3].hCoefX *= 2.0f; }},
        {"a magnetic stretch entry off its profile", [] { fields.pmlYHigh.stretchStarY[2][1][0] = 2.0f; }},
    };
    unsigned seed = 40;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        buildRandomScene(c, seed++);
        ASSERT_TRUE(fastStepApplies());
        change.apply();
        prepareFastStep();
        EXPECT_FALSE(fastStepApplies());
        expectSameAsPlain(2, {1, 3});
    }
}

// The fast step's verdict on the SimSpace electric field it stored is the verdict of a
// scan of that field: a NaN or an infinity placed anywhere (SimSpace E and H, a slab's
// parts, a perfect conductor's cell, which the step sets to 0) gives the same answer,
// on one thread and on several; after the plain step there is no verdict.
TEST_F(FastStepTest, TheStepTellsWhetherTheElectricFieldItStoredIsFinite) {
    const Case c{6, 5, 7, 2, 20.0f, 1.0f, 2};
    struct Plant {
        const char* where;
        void (*apply)(float bad);
    };
    const Plant plants[] = {
        {"nothing", [](float) {}},
        {"SimSpace Ex, first cell", [](float bad) { fields.Ex.values[0] = bad; }},
        {"SimSpace Ez, last cell", [](float bad) { fields.Ez.values[fields.Ez.size() - 1] = bad; }},
        {"SimSpace Hy, inside", [](float bad) { fields.Hy[3][2][4] = bad; }},
        {"pmlZLow Hxy next to SimSpace", [](float bad) { fields.pmlZLow.Hxy[2][3][1] = bad; }},
        {"pmlXHigh Ezx", [](float bad) { fields.pmlXHigh.Ezx[0][3][4] = bad; }},
        {"a perfect conductor's Ey",
         [](float bad) {
             scene.materialGrid[2][2][2] = 1;
             fields.Ey[2][2][2] = bad;
         }},
    };
    setFastStepCellsPerThread(1.0);
    setFastStepThreadAdaptation(false);
    setFastStepCoreShare(false);
    unsigned seed = 70;
    for (const Plant& plant : plants)
        for (float bad : {NAN, INFINITY})
            for (int threads : {1, 3}) {
                SCOPED_TRACE(::testing::Message() << plant.where << ", " << bad << ", " << threads << " threads");
                buildRandomScene(c, seed++);
                setFastStepCellsPerThread(1.0);
                setFastStepThreadAdaptation(false);
                setFastStepCoreShare(false);
                plant.apply(bad);
                prepareFastStep();
                ASSERT_TRUE(fastStepApplies());
                omp_set_num_threads(threads);
                EXPECT_FALSE(electricFieldFiniteAfterLastStep().has_value());
                advanceFieldsOneStep();
                const std::optional<bool> verdict = electricFieldFiniteAfterLastStep();
                ASSERT_TRUE(verdict.has_value());
                EXPECT_EQ(*verdict, simSpaceElectricFieldIsFinite());
                reference::advanceFieldsOneStep();
                usePlainStep(true);
                advanceFieldsOneStep();
                EXPECT_FALSE(electricFieldFiniteAfterLastStep().has_value());
                usePlainStep(false);
            }
}

// Steps run together (advanceFieldsSteps) against the plain steps one by one with the
// same calls between them: a soft source in two rows of every SimSpace plane, added
// before each step as the transmitters' stimulus is, and a record of the field beside it.
// Every grid and every record must be the same after the run, the calls between steps
// must tile the cells (planes and rows) once per step, and the step's verdict on the
// electric field is that of the last step (a NaN the calls plant before it is seen).
// Also in blocks of several steps over tiles of rows, on one thread and on several.
std::vector<std::atomic<int>> cellCalls;  // per (step, plane + L, row + L)
std::vector<double> records;              // per (step, plane + L): Ez beside the source
int callPlaneCount = 0, callRowCount = 0, callLayers = 0;
bool plantNaN = false;
int plantStep = 0;

void addSources(int step, const StepRegion& region) {
    for (int x = region.firstPlane; x < region.endPlane; ++x) {
        for (int y = region.firstRow; y < region.endRow; ++y)
            cellCalls[static_cast<std::size_t>((step * callPlaneCount + x + callLayers) * callRowCount + y +
                                               callLayers)]
                .fetch_add(1);
        if (x < 0 || x >= config.nx) continue;
        const int y0 = config.ny / 2, y1 = config.ny - 1;
        if (region.firstRow <= y1 && y1 < region.endRow)
            records[static_cast<std::size_t>(step * callPlaneCount + x + callLayers)] =
                fields.Ez[x][y1][config.nz / 2] + 0.5 * fields.Hx[x][y1][0];
        for (int y : {y0, y1}) {
            if (y < region.firstRow || y >= region.endRow || (y == y1 && y0 == y1)) continue;
            float& e = fields.Ez[x][y][config.nz / 2];
            e = static_cast<float>(static_cast<double>(e) + 0.25 * step - 0.5 * x + y);
        }
        if (plantNaN && step == plantStep && x == config.nx - 1 && region.firstRow <= 0 && 0 < region.endRow)
            fields.Ex[x][0][0] = NAN;
    }
}

TEST_F(FastStepTest, StepsRunTogetherAreTheSameAsOneByOne) {
    const Case cases[] = {{7, 3, 5, 2, 10.0f, 1.0f, 2},
                          {6, 5, 7, 3, 4e3f, 1.5f, 2},
                          {12, 4, 3, 1, 5.0f, 2.0f, 3},
                          {3, 1, 4, 3, 80.0f, 1.0f, 2},
                          {20, 9, 4, 2, 30.0f, 1.5f, 2}};
    constexpr int steps = 7;
    unsigned seed = 100;
    // Also where the plan does not apply (a coefficient off its profile): the plain step,
    // one step at a time, with the same calls between the steps.
    for (const Case& c : cases)
        for (bool nan : {false, true})
            for (int threads : {1, 2, 3, 5, 8})
                for (int block : {1, 3, 0})
                    for (bool plainFallback : {false, true}) {
                        if (plainFallback && (nan || threads != 3 || block != 1)) continue;
                        SCOPED_TRACE(::testing::Message()
                                     << c.nx << "x" << c.ny << "x" << c.nz << ", " << c.layers << " layers, " << threads
                                     << " threads, blocks of " << block << (nan ? ", NaN" : "")
                                     << (plainFallback ? ", plain step" : ""));
                        buildRandomScene(c, seed);
                        if (plainFallback) {
                            fields.pmlZHigh.stretchY[0][0][0] *= 3.0f;
                            prepareFastStep();
                            ASSERT_FALSE(fastStepApplies());
                        }
                        plantNaN = nan;
                        plantStep = steps - 1;
                        callLayers = c.layers;
                        callPlaneCount = c.nx + 2 * c.layers;
                        callRowCount = c.ny + 2 * c.layers;
                        const std::size_t cells = static_cast<std::size_t>(steps * callPlaneCount * callRowCount);
                        const std::size_t planes = static_cast<std::size_t>(steps * callPlaneCount);
                        const StoredState start = storedState();
                        cellCalls = std::vector<std::atomic<int>>(cells);
                        records.assign(planes, 0.0);
                        for (int step = 0; step < steps; ++step) {
                            if (step > 0) addSources(step, {-c.layers, c.nx + c.layers, -c.layers, c.ny + c.layers});
                            reference::advanceFieldsOneStep();
                        }
                        const StoredState expected = storedState();
                        const std::vector<double> expectedRecords = records;
                        restore(start);
                        cellCalls = std::vector<std::atomic<int>>(cells);
                        records.assign(planes, 0.0);
                        setFastStepCellsPerThread(1.0);
                        setFastStepThreadAdaptation(false);
                        setFastStepCoreShare(false);
                        // Blocks of 3 steps over tiles of 3 rows; the default (0) tiles by the cache.
                        setFastStepBlock(block == 0 ? 4 : block);
                        setFastStepTileRows(block == 3 ? 3 : 0);
                        omp_set_num_threads(threads);
                        advanceFieldsSteps(steps, addSources);
                        setFastStepBlock(0);
                        setFastStepTileRows(0);
                        ASSERT_EQ(firstDifference(expected, storedState()), "");
                        for (std::size_t n = 0; n < planes; ++n)
                            ASSERT_EQ(std::bit_cast<std::uint64_t>(records[n]),
                                      std::bit_cast<std::uint64_t>(expectedRecords[n]))
                                << "record of step " << n / callPlaneCount << ", plane " << n % callPlaneCount;
                        for (std::size_t n = 0; n < cells; ++n)
                            ASSERT_EQ(cellCalls[n].load(), n >= static_cast<std::size_t>(callPlaneCount * callRowCount))
                                << "step " << n / (callPlaneCount * callRowCount) << ", plane "
                                << n / callRowCount % callPlaneCount - c.layers << ", row "
                                << static_cast<int>(n % callRowCount) - c.layers;
                        const std::optional<bool> verdict = electricFieldFiniteAfterLastStep();
                        ASSERT_EQ(verdict.has_value(), !plainFallback);
                        if (plainFallback) continue;
                        EXPECT_EQ(*verdict, !nan);
                        EXPECT_EQ(*verdict, simSpaceElectricFieldIsFinite());
                    }
}
}  // namespace
}  // namespace velmora::testing
