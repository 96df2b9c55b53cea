// Benchmark of the field solver: million cell updates per second.
//
// Each case builds a free-space scene in-process (cubic cells of 5 mm, dt at 0.99 of the
// Courant limit, graded layers), starts a pulse at the centre, and times a fixed number
// of steps of the thirteen solver operations, with no file output. The figure of merit
// is padded cells x steps / seconds; the interior figure counts SimSpace cells only.
// Each case is repeated and the median printed.
//
//   velmora_bench [--sizes 64,128,200] [--layers 8,0] [--threads 1,2,4,8,all]
//                 [--reps 5] [--work 4e8] [--adapt] [--tile-rows N] [--chunk-times]
//                 [--together K] [--block B]
//       --together K runs the steps K at a time (advanceFieldsSteps), as the time loop
//       does between two steps that record or write anything.
//       --block B runs those steps in blocks of at most B over tiles of rows (1: none;
//       0, the default: the step's own choice).
//       --chunk-times also prints, per case on several threads, each chunk's planes,
//       its SimSpace cells, layer cells in planes that cross SimSpace and x-slab cells,
//       and its mean time per step (the data the step's plane weights are fitted to).
//   velmora_bench --program VELMORA RUNDIR [--reps 3] [--threads ...]
//       times the whole program on a run directory instead.
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "velmora/config/configuration.h"
#include "velmora/driver/process_state.h"
#include "velmora/solver/field_storage.h"
#include "velmora/solver/run_setup.h"
#include "velmora/solver/solver_operations.h"

namespace {

using namespace velmora;

struct Options {
    std::vector<int> paddedSizes = {64, 128, 200};
    std::vector<int> layerCounts = {8, 0};
    std::vector<int> threadCounts;
    int repetitions = 5;
    double workPerRepetition = 4e8;  // cell updates per timed repetition
    std::string program, runDirectory;
    bool adapt = false;  // let the step choose its thread count (the program's default)
    int tileRows = 0;    // rows per tile of the step's sweep (0: the step's own choice)
    bool chunkTimes = false;
    int together = 1;  // steps per advanceFieldsSteps call
    int block = 0;     // most steps per block (0: the step's own choice)
};

std::vector<int> parseList(const std::string& text) {
    std::vector<int> values;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        values.push_back(item == "all" ? omp_get_num_procs() : std::atoi(item.c_str()));
    return values;
}

Options parseOptions(int argc, char** argv) {
    Options options;
    options.threadCounts = parseList("1,2,4,8,all");
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const bool hasValue = i + 1 < argc;
        if (flag == "--sizes" && hasValue) options.paddedSizes = parseList(argv[++i]);
        else if (flag == "--layers" && hasValue) options.layerCounts = parseList(argv[++i]);
        else if (flag == "--threads" && hasValue) options.threadCounts = parseList(argv[++i]);
        else if (flag == "--reps" && hasValue) options.repetitions = std::max(1, std::atoi(argv[++i]));
        else if (flag == "--work" && hasValue) options.workPerRepetition = std::atof(argv[++i]);
        else if (flag == "--adapt") options.adapt = true;
        else if (flag == "--tile-rows" && hasValue) options.tileRows = std::max(0, std::atoi(argv[++i]));
        else if (flag == "--chunk-times") options.chunkTimes = true;
        else if (flag == "--together" && hasValue) options.together = std::max(1, std::atoi(argv[++i]));
        else if (flag == "--block" && hasValue) options.block = std::max(0, std::atoi(argv[++i]));
        else if (flag == "--program" && i + 2 < argc) {
            options.program = argv[++i];
            options.runDirectory = argv[++i];
        } else {
            std::fprintf(stderr, "velmora_bench: unknown or incomplete option %s\n", flag.c_str());
            std::exit(2);
        }
    }
    return options;
}

// Each case on exactly the threads it names, unless --adapt: then the step starts on
// that many and adapts as the program does.
void buildScene(int interior, int layers, bool adapt, int tileRows, int block) {
    resetProcessState();
    setFastStepThreadAdaptation(adapt);
    setFastStepTileRows(tileRows);
    setFastStepBlock(block);
    config.nx = config.ny = config.nz = interior;
    config.pmlLayers = layers;
    config.dx = config.dy = config.dz = 0.005f;
    config.maxConductivity = 2.0f;
    config.maxStretching = 1.0f;
    config.stretchingExponent = 2;
    config.courantLimit = static_cast<float>(0.005 / (299792458.0 * std::sqrt(3.0)));
    config.dt = 0.99f * config.courantLimit;
    scene.materialTable.assign(2, MaterialCoefficients{});
    fillMaterialCoefficients();
    scene.materialGrid = allocateIndexGrid3(interior, interior, interior, fieldStorageTally);
    setUpRun();
    const int centre = interior / 2;
    fields.Ez[centre][centre][centre] = 1.0f;
}

// Each chunk of the timed steps: its planes, its cells by kind, its mean microseconds per
// step. A plane with I < 0 or I >= nx is an x-slab plane, all layer cells; any other
// holds ny * nz SimSpace cells and the rest of the box row in the z- and y-slabs.
void printChunkTimes() {
    const double L = config.pmlLayers, ny = config.ny, nz = config.nz;
    const double boxPlane = (ny + 2 * L) * (nz + 2 * L), simPlane = ny * nz;
    for (const ChunkTimes& t : fastStepChunkTimes()) {
        double sim = 0, crossing = 0, xSlab = 0;
        for (int I = t.firstPlane; I < t.endPlane; ++I) {
            if (I < 0 || I >= config.nx) {
                xSlab += boxPlane;
            } else {
                sim += simPlane;
                crossing += boxPlane - simPlane;
            }
        }
        std::printf("  chunk of %d: planes %d..%d  sim %.0f  crossing-layer %.0f  x-slab %.0f  %.1f us/step\n",
                    t.chunks, t.firstPlane, t.endPlane - 1, sim, crossing, xSlab,
                    t.steps > 0 ? t.seconds / static_cast<double>(t.steps) * 1e6 : 0.0);
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double secondsFor(int steps, int together) {
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < steps; step += together) {
        const int count = std::min(together, steps - step);
        if (count == 1) advanceFieldsOneStep();
        else advanceFieldsSteps(count, nullptr);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void benchmarkSolver(const Options& options) {
    std::printf("%-8s %-7s %-8s %7s %6s %12s %12s\n", "padded", "layers", "interior", "threads", "steps", "Mcells/s",
                "interior/s");
    for (int padded : options.paddedSizes) {
        for (int layers : options.layerCounts) {
            // The same interior with and without layers: the interior of the padded box.
            const int interior = padded - 16;
            const int box = interior + 2 * layers;
            const double paddedCells = std::pow(static_cast<double>(box), 3.0);
            const double interiorCells = std::pow(static_cast<double>(interior), 3.0);
            const int steps = std::max(5, static_cast<int>(options.workPerRepetition / paddedCells));
            buildScene(interior, layers, options.adapt, options.tileRows, options.block);
            for (int threads : options.threadCounts) {
                omp_set_num_threads(threads);
                secondsFor(2, options.together);  // warm caches and thread pool
                setFastStepChunkTiming(options.chunkTimes);
                std::vector<double> rates;
                for (int rep = 0; rep < options.repetitions; ++rep)
                    rates.push_back(secondsFor(steps, options.together));
                const double seconds = median(rates);
                std::printf("%-8d %-7d %-8d %7d %6d %12.1f %12.1f\n", box, layers, interior, threads, steps,
                            paddedCells * steps / seconds * 1e-6, interiorCells * steps / seconds * 1e-6);
                if (options.chunkTimes) printChunkTimes();
                std::fflush(stdout);
            }
            resetProcessState();
        }
    }
}

void benchmarkProgram(const Options& options) {
    std::printf("%-7s %10s\n", "threads", "seconds");
    for (int threads : options.threadCounts) {
        const std::string command = "OMP_NUM_THREADS=" + std::to_string(threads) + " '" + options.program + "' '" +
                                    options.runDirectory + "' >/dev/null";
        std::vector<double> times;
        for (int rep = 0; rep < options.repetitions; ++rep) {
            const auto start = std::chrono::steady_clock::now();
            if (std::system(command.c_str()) != 0) {
                std::fprintf(stderr, "velmora_bench: the run failed: %s\n", command.c_str());
                std::exit(1);
            }
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::printf("%-7d %10.3f\n", threads, median(times));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    if (!options.program.empty()) benchmarkProgram(options);
    else benchmarkSolver(options);
    return 0;
}
