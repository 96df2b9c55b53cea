// Coverage-guided fuzzing of the configuration reader (libFuzzer, with AddressSanitizer
// and UndefinedBehaviorSanitizer).
//
// Each input is written to a configuration file and read by readConfiguration, exactly
// as the program reads sim.cfg. The reader ends the process on every refusal; here the
// process end throws ProcessEnded instead, so one refusal does not stop the fuzzer. The
// process-wide configuration is reset after every input. The console goes to /dev/null.
//
// Beyond crashes, hangs, leaks and sanitizer reports, an accepted file is checked for
// what the rest of the program relies on (every cell inside SimSpace, every painted
// index in the material table, cadences above 0, ...); a broken promise aborts.
//
// Memory cap: a file may legitimately ask for a grid as large as its maxMemory allows,
// which the reader then allocates and paints. When the maxMemory row reads as more than
// maxFuzzedMemory, the harness writes maxFuzzedMemory in place of that number before
// the file is read (the rest of the input is unchanged, so an artifact reproduces when
// it is given to this program again); everything the reader allocates is then bounded
// by that figure. The paths of larger limits are covered by the unit tests.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "velmora/config/config_line_reader.h"
#include "velmora/config/configuration.h"
#include "velmora/config/configuration_reader.h"
#include "velmora/config/configuration_state.h"
#include "velmora/config/scene_setup.h"
#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_end.h"
#include "velmora/driver/storage/storage_estimate.h"

namespace {

using namespace velmora;

constexpr std::int64_t maxFuzzedMemory = std::int64_t{1} << 24;  // 16 MiB

std::string runDirectory;
std::string configPath;

void removeRunDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(runDirectory, ignored);
}

bool writeInput(const std::string& text) {
    std::FILE* file = std::fopen(configPath.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Finds the maxMemory row as the reader will see it (the second value line, read with
// the reader's own line reader and field scanner) and, when its number exceeds the
// cap, replaces the number's text by the cap. Returns whether the text changed.
bool capMaxMemory(std::string& text) {
    ConfigReader reader;
    reader.file.reset(std::fopen(configPath.c_str(), "rb"));
    if (!reader.file) return false;
    if (readConfigLine(reader) != LineStatus::value || readConfigLine(reader) != LineStatus::value) return false;
    std::int64_t maxMemory = 0;
    if (!FieldScanner(reader.line).integer(maxMemory) || maxMemory <= maxFuzzedMemory) return false;
    // A value line is kept whole; it ends before its newline, or at the end of the file.
    std::size_t lineEnd = static_cast<std::size_t>(std::ftell(reader.file.get()));
    if (lineEnd > 0 && text[lineEnd - 1] == '\n') --lineEnd;
    std::size_t first = lineEnd - reader.line.size();
    while (isBlank(text[first])) ++first;
    std::size_t last = first;
    if (text[last] == '+' || text[last] == '-') ++last;
    while (last < lineEnd && text[last] >= '0' && text[last] <= '9') ++last;
    text.replace(first, last - first, std::to_string(maxFuzzedMemory));
    return true;
}

[[noreturn]] void broken(const char* promise) {
    std::fprintf(stderr, "accepted configuration breaks a promise of the reader: %s\n", promise);
    std::abort();
}

void require(bool holds, const char* promise) {
    if (!holds) broken(promise);
}

bool insideSimSpace(int x, int y, int z) {
    return 0 <= x && x < config.nx && 0 <= y && y < config.ny && 0 <= z && z < config.nz;
}

// What the driver, the solver and the output writers take for granted once the reader
// has returned.
void checkAcceptedConfiguration() {
    require(config.nx >= 0 && config.ny >= 0 && config.nz >= 0 && config.pmlLayers >= 0, "extents not negative");
    require(paddedBoxFitsCellIndices(config.nx, config.ny, config.nz, config.pmlLayers),
            "padded box fits 32-bit indices");
    require(config.receiverDivider > 0 && config.snapshotDivider >= config.receiverDivider, "cadences usable");
    require(config.snapshotPlane >= 1 && config.snapshotPlane <= 3, "snapshot plane valid");
    const int extent = config.snapshotPlane == 1 ? config.nx : config.snapshotPlane == 2 ? config.ny : config.nz;
    require(config.snapshotPosition >= 0 && config.snapshotPosition < extent, "snapshot position inside");
    require(config.snapshotMode >= 0 && config.snapshotMode <= 7, "snapshot mode valid");
    require(config.stimulusComponent >= 0 && config.stimulusComponent <= 8, "stimulus component valid");
    require(std::isfinite(config.dt) && config.dt > 0.0f, "final time step finite and positive");
    require(config.stepCount >= 1, "at least one step");
    require(scene.materialTable.size() == static_cast<std::size_t>(config.materialCount) + 2, "material table size");
    for (std::size_t index = 2; index < scene.materialTable.size(); ++index)
        require(scene.materialTable[index].epsilon > 0.0f, "permittivity positive");

    const StorageEstimate estimate = estimateStorage(config.nx, config.ny, config.nz, config.pmlLayers);
    require(estimate.representable, "storage estimate representable");
    const bool gridCreated = estimate.totalBytes <= config.maxMemory;
    const IndexGrid3& grid = scene.materialGrid;
    if (gridCreated) {
        require(grid.d1 == config.nx && (config.nx == 0 || (grid.d2 == config.ny && grid.d3 == config.nz)),
                "material grid extents");
        for (std::size_t n = 0; n < grid.size(); ++n)
            require(grid.values[n] < scene.materialTable.size(), "painted index has a table entry");
        require(scene.transmitterCount == static_cast<double>(scene.transmitterCells.size()) &&
                    scene.receiverCount == static_cast<double>(scene.receiverCells.size()),
                "counts are the list lengths");
    } else {
        require(grid.values == nullptr && fieldStorageTally.bytes == 0, "no grid beyond the memory limit");
        require(scene.transmitterCells.empty() && scene.receiverCells.empty(), "no cells beyond the memory limit");
    }
    for (const TransmitterCell& cell : scene.transmitterCells)
        require(insideSimSpace(cell.x, cell.y, cell.z), "transmitter cell inside SimSpace");
    for (const ReceiverCell& cell : scene.receiverCells)
        require(insideSimSpace(cell.x, cell.y, cell.z) && cell.mode >= 0 && cell.mode <= 7,
                "receiver cell inside SimSpace with a valid mode");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The input file is rewritten for every input: in memory (/dev/shm) when there is
    // one, since a disk file system may flush a truncated and rewritten file on close.
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "velmora-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    runDirectory = pattern;
    configPath = runDirectory + "/sim.cfg";
    std::atexit(removeRunDirectory);
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    if (nowhere == nullptr) {
        std::perror("/dev/null");
        std::exit(1);
    }
    redirectConsole(nowhere, nowhere);
    setProcessEndHandler(throwProcessEnded);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (!writeInput(text) || (capMaxMemory(text) && !writeInput(text))) {
        std::perror(configPath.c_str());
        std::abort();
    }
    bool accepted = false;
    try {
        readConfiguration(runDirectory, configPath);
        accepted = true;
    } catch (const ProcessEnded& ended) {
        // Every refusal of the reader ends with exit code 1.
        if (ended.exitCode != 1) broken("refusals end with exit code 1");
    }
    if (accepted) checkAcceptedConfiguration();
    resetConfigurationState();
    return 0;
}
