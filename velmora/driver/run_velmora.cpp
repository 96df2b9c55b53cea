#include "velmora/driver/run_velmora.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <new>
#include <optional>

#include "velmora/config/configuration.h"
#include "velmora/config/configuration_reader.h"
#include "velmora/config/engineering_format.h"
#include "velmora/config/layer_grading.h"
#include "velmora/driver/command_line.h"
#include "velmora/driver/geometry_check.h"
#include "velmora/driver/memory_limit.h"
#include "velmora/driver/run_directory_lock.h"
#include "velmora/driver/run_statistics.h"
#include "velmora/driver/scene_entry.h"
#include "velmora/driver/stimulus.h"
#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/domain.h"
#include "velmora/driver/storage/grid_storage.h"
#include "velmora/driver/storage/process_end.h"
#include "velmora/driver/storage/process_group.h"
#include "velmora/driver/storage/run_signals.h"
#include "velmora/driver/storage/storage_estimate.h"
#include "velmora/driver/time_loop.h"
#include "velmora/output/receiver_trace.h"
#include "velmora/output/stimulus_record.h"
#include "velmora/output/volume_snapshot.h"
#include "velmora/solver/field_storage.h"
#include "velmora/solver/halo_exchange.h"
#include "velmora/solver/run_setup.h"
#include "velmora/solver/solver_operations.h"

namespace velmora {

namespace {

// Whether the configuration path names a file that the run itself writes into the run
// directory (reached by any path, also through a link): reading it and then overwriting
// it would destroy the configuration.
bool configurationIsAnOutputFile(const RunPaths& paths) {
    namespace fs = std::filesystem;
    std::error_code configError, directoryError;
    const fs::path config = fs::weakly_canonical(paths.configPath, configError);
    const fs::path directory = fs::weakly_canonical(paths.runDirectory, directoryError);
    if (configError || directoryError || config.parent_path() != directory) return false;
    const std::string name = config.filename().string();
    if (name == "output.dat" || name == "stimulus.out") return true;
    // pic_%05d.dat: five digits or more
    const std::string prefix = "pic_", suffix = ".dat";
    if (name.size() < prefix.size() + 5 + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    return digits.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

RunPaths takeCommandLine(int argc, char** argv) {
    // An empty run directory would put every file at the root of the file system.
    if (argc < 2 || argv[1][0] == '\0') {
        std::fputs("WARNING!!\n\nPlease ensure you provide a valid directory-file name as an argument.\n\n",
                   errorStream());
        std::fputs(usageLine(), errorStream());
        endProcess(-1);
    }
    RunPaths paths;
    paths.runDirectory = argv[1];
    std::string configName;
    if (argc > 2) {
        configName = argv[2];
    } else {
        // The marks around the name are acute accents, Latin-1 byte 0xB4.
        std::fputs(
            "There was no configname given, using default \xB4"
            "sim.cfg\xB4"
            ".\n",
            outputStream());
        configName = defaultConfigName;
    }
    paths.configPath = paths.runDirectory + "/" + configName;
    paths.stimulusPath = paths.runDirectory + "/stimulus.out";
    if (configurationIsAnOutputFile(paths)) {
        std::fprintf(errorStream(),
                     "WARNING!!\n\nThe configuration file %s is one of the files the run writes (output.dat, "
                     "stimulus.out, pic_*.dat). Please give it another name.\n\n",
                     paths.configPath.c_str());
        endProcess(-1);
    }
    return paths;
}

void createStimulusFile(const std::string& stimulusPath) {
    // The first process writes the record; every process learns whether it could (a
    // process alone is the first, and the broadcast does nothing).
    int created = 1;
    if (writesRunFiles()) {
        stimulusFile = openStimulusRecord(stimulusPath);
        created = stimulusFile != nullptr ? 1 : 0;
    }
    broadcastInt(created);
    if (created == 0) refuseStimulusRecord(stimulusPath);
}

namespace {

// With several processes, the line after the memory report: the largest share of one
// process (its planes and ghost planes of every grid) and the sum over all processes.
void printProcessShares() {
    if (!distributedRun()) return;
    std::int64_t largest = 0, sum = 0;
    for (std::size_t r = 0; r + 1 < domain.cuts.size(); ++r) {
        const std::int64_t share = storedBytesFor(domain.cuts[r], domain.cuts[r + 1]);
        largest = std::max(largest, share);
        if (__builtin_add_overflow(sum, share, &sum)) sum = INT64_MAX;
    }
    std::FILE* out = outputStream();
    std::fprintf(out, "Shared by %d processes: largest share ", processGroup().size);
    formatEngineering(static_cast<float>(largest), out);
    std::fputs("Bytes, sum over the processes ", out);
    formatEngineering(static_cast<float>(sum), out);
    std::fputs("Bytes\n\n", out);
}

// --write-cfg and --check write their files and end before any step: they run on one
// process; on several, every process refuses alike.
void refuseToolsOnSeveralProcesses() {
    if (!distributedRun() || !(commandLineOptions.writeCfg || commandLineOptions.checkOnly)) return;
    std::fputs("velmora: --write-cfg and --check run on one process; start them without mpirun\n", errorStream());
    endProcess(-1);
}

int runOnce(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point runStart = Clock::now();
    PositionalArguments positional = takeOptions(argc, argv);
    refuseToolsOnSeveralProcesses();
    if (commandLineOptions.writeCfg) return writeSceneConfiguration(positional);
    layerGrading = {commandLineOptions.layerGrading.value_or(LayerGrading::cell),
                    commandLineOptions.layerGrading.has_value()};
    const std::string scenePath = scenePathFor(positional);
    runPaths = scenePath.empty() ? takeCommandLine(positional.argc(), positional.argv.data())
                                 : takeSceneRunPaths(positional, scenePath);
    domain.pinnedCuts = commandLineOptions.xCuts;
    usePlainStep(commandLineOptions.plainStep);
    RunDirectoryLock lock;
    lock.acquire(runPaths.runDirectory);
    // The processes of a distributed run would meet a signal at different checks and
    // then wait for one another: they keep the default actions.
    std::optional<RunSignalHandlers> signalHandlers;
    if (!distributedRun()) signalHandlers.emplace();
    if (scenePath.empty()) readConfiguration(runPaths.runDirectory, runPaths.configPath);
    else readSceneConfiguration(runPaths);
    // Once the reader has built the scene (it reports its own allocation failures), any
    // allocation that fails, also one inside a parallel loop, ends the run with the
    // allocators' message.
    std::set_new_handler(reportAllocationFailure);
    if (commandLineOptions.checkOnly) return runGeometryCheck(runPaths.runDirectory);
    createStimulusFile(runPaths.stimulusPath);
    runPaths.outputPath = runPaths.runDirectory + "/output.dat";
    checkMemoryLimit(estimateStorage(config.nx, config.ny, config.nz, config.pmlLayers), config.maxMemory);
    printProcessShares();

    // From here on a failure may meet one process alone (an allocation, a write).
    setFailuresAlike(false);
    setUpRun();
    writeReceiverHeader(runPaths.outputPath);
    std::fprintf(outputStream(), "Allocated %lld bytes for field-storage.\n",
                 static_cast<long long>(fieldStorageTally.bytes));
    const long long startTime = static_cast<long long>(std::time(nullptr));
    stimulus.stimulusPeak = computeStimulusPeak();
    const Clock::time_point loopStart = Clock::now();
    runTimeLoop(runPaths, stimulusFile, startTime);
    const double loopSeconds = std::chrono::duration<double>(Clock::now() - loopStart).count();
    std::fputs("\n\n*********** FINISHED ***************\n\n", outputStream());
    std::fflush(outputStream());
    if (stimulusFile != nullptr) std::fclose(stimulusFile);
    stimulusFile = nullptr;
    releaseSlabGrids();
    if (commandLineOptions.printStatistics) {
        const double wallSeconds = std::chrono::duration<double>(Clock::now() - runStart).count();
        const double cells = paddedCellCount(config.nx, config.ny, config.nz, config.pmlLayers);
        std::fputs(formatRunStatistics(wallSeconds, loopSeconds, config.stepCount, cells).c_str(), outputStream());
        if (distributedRun())
            std::fprintf(outputStream(), "Statistics: halo exchange %.3f s of the loop (%.1f%%) on process 0\n",
                         haloExchangeSeconds(), loopSeconds > 0.0 ? 100.0 * haloExchangeSeconds() / loopSeconds : 0.0);
        std::fflush(outputStream());
    }
    return 0;
}

}  // namespace

int runVelmora(int argc, char** argv) {
    const std::new_handler previous = std::get_new_handler();
    try {
        const int code = runOnce(argc, argv);
        std::set_new_handler(previous);
        return code;
    } catch (const std::bad_alloc&) {
        // An allocation the reader does not report itself (a line or a path too long
        // for the memory left).
        std::set_new_handler(previous);
        reportAllocationFailure();
    } catch (...) {
        std::set_new_handler(previous);
        throw;
    }
}

}  // namespace velmora
