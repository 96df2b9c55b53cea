#include "velmora/config/configuration_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "velmora/config/config_line_reader.h"
#include "velmora/config/configuration.h"
#include "velmora/config/derived_values.h"
#include "velmora/config/run_parameter_rows.h"
#include "velmora/config/run_summary.h"
#include "velmora/config/scene_setup.h"
#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_end.h"
#include "velmora/driver/storage/process_group.h"
#include "velmora/driver/storage/storage_estimate.h"

namespace velmora {

namespace {

constexpr int supportedFormat = 3;

// The bytes of the configuration file in a distributed run: the first process reads
// the file once and every process parses the same bytes, so all reach the same verdict.
std::string sharedConfigBytes;

// Why a configuration could not be opened: none, no such file, not a regular file.
enum ConfigProblem { configOpened = 0, configNotOpened = 1, configNotRegular = 2 };

// The configuration file as a stream, or nullptr with the problem.
std::FILE* openConfigStream(const std::string& configPath, int& problem) {
    // Opened without waiting, so that a FIFO without a writer cannot hold the run.
    const int descriptor = open(configPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        problem = configNotOpened;
        return nullptr;
    }
    // A device (/dev/zero), a pipe or a directory is no configuration file: it may never
    // end, or never deliver its next character.
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        problem = configNotRegular;
        return nullptr;
    }
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    problem = configOpened;
    std::FILE* file = fdopen(descriptor, "r");
    if (file == nullptr) close(descriptor);
    return file;
}

void refuseUnopenedConfig(const std::string& configPath, int problem) {
    if (problem == configNotOpened) {
        std::fprintf(errorStream(), "Cannot open file %s. Please check this!\n", configPath.c_str());
        endProcess(1);
    }
    if (problem == configNotRegular) {
        std::fprintf(errorStream(), "The configuration file %s is not a regular file. Please check this!\n",
                     configPath.c_str());
        endProcess(1);
    }
}

std::FILE* openSharedConfigFile(const std::string& configPath, int& problem) {
    problem = configOpened;
    sharedConfigBytes.clear();
    if (writesRunFiles()) {
        std::FILE* file = openConfigStream(configPath, problem);
        if (file != nullptr) {
            char block[65536];
            std::size_t n = 0;
            while ((n = std::fread(block, 1, sizeof block, file)) > 0) sharedConfigBytes.append(block, n);
            std::fclose(file);
        }
    }
    broadcastInt(problem);
    if (problem != configOpened) return nullptr;
    broadcastBytes(sharedConfigBytes);
    if (sharedConfigBytes.empty()) return std::tmpfile();  // an empty file reads as one
    return fmemopen(sharedConfigBytes.data(), sharedConfigBytes.size(), "r");
}

void openConfigFile(ConfigReader& reader, const std::string& configPath) {
    std::fprintf(outputStream(), "Opening configfile %s\n\n", configPath.c_str());
    int problem = 0;
    reader.file.reset(distributedRun() ? openSharedConfigFile(configPath, problem)
                                       : openConfigStream(configPath, problem));
    refuseUnopenedConfig(configPath, problem);
    if (!reader.file) {
        std::fprintf(errorStream(), "Cannot open file %s. Please check this!\n", configPath.c_str());
        endProcess(1);
    }
}

// The format number must be 3; a missing or unreadable one refuses the file at once.
void readFormatNumber(ConfigReader& reader, const std::string& configPath) {
    int format = 0;
    const bool read = readConfigLine(reader) == LineStatus::value && FieldScanner(reader.line).integer(format);
    if (read && format == supportedFormat) return;
    std::fprintf(errorStream(), "WARNING!!\n\nThis configfile (%s) is NOT suitable for this program.\n\n",
                 configPath.c_str());
    endProcess(1);
}

// Figures the run cannot represent, checked once every value is in: a step count
// beyond 32 bits, a padded box whose cell coordinates leave 32 bits, and grid
// dimensions whose storage estimate leaves 64 bits.
void checkRunSize(ConfigReader& reader) {
    if (config.dt != 0.0f) {
        const float dt = finalTimeStep(config.dt, courantLimitOf(config.dx, config.dy, config.dz));
        if (!stepCountFits(unroundedStepCount(config.simulationLength, dt)))
            warn(reader, "WARNING: number of simulation steps does not fit into 32 bits!\n");
    }
    // One warning for a grid too large: the estimate that leaves 64 bits says the most.
    if (!estimateStorage(config.nx, config.ny, config.nz, config.pmlLayers).representable)
        warn(reader, "WARNING: storage estimate of the grid does not fit into 64 bits!\n");
    else if (config.nx >= 0 && config.ny >= 0 && config.nz >= 0 && config.pmlLayers >= 0 &&
             !paddedBoxFitsCellIndices(config.nx, config.ny, config.nz, config.pmlLayers))
        warn(reader, "WARNING: the grid with its absorbing layers exceeds 32-bit cell indices!\n");
}

void giveVerdict(const ConfigReader& reader, const std::string& runDirectory, const std::string& configPath) {
    if (!reader.fault) {
        std::fputs("Settings seem to be alright. Starting the computation.\n\n", outputStream());
        return;
    }
    const VerdictPath path = verdictPathOf(runDirectory, configPath);
    std::fprintf(errorStream(),
                 "Since there is something wrong, please correct your configfile (%s/%s) and restart the program.\n",
                 path.directory.c_str(), path.name.c_str());
    endProcess(1);
}

void readOpenedConfiguration(ConfigReader& reader, const std::string& runDirectory, const std::string& configPath);

}  // namespace

VerdictPath verdictPathOf(const std::string& runDirectory, const std::string& configPath) {
    const std::string prefix = runDirectory + "/";
    if (configPath.compare(0, prefix.size(), prefix) == 0) return {runDirectory, configPath.substr(prefix.size())};
    // A path not formed from the run directory is split at its last separator.
    const std::size_t separator = configPath.rfind('/');
    if (separator == std::string::npos) return {".", configPath};
    return {configPath.substr(0, separator), configPath.substr(separator + 1)};
}

void readConfiguration(const std::string& runDirectory, const std::string& configPath) {
    ConfigReader reader;
    openConfigFile(reader, configPath);
    readOpenedConfiguration(reader, runDirectory, configPath);
}

void readConfigurationText(const std::string& runDirectory, const std::string& configPath, const std::string& text) {
    ConfigReader reader;
    std::fprintf(outputStream(), "Opening configfile %s\n\n", configPath.c_str());
    // The text is read through a stream on its bytes, exactly as a file holding them.
    reader.file.reset(fmemopen(const_cast<char*>(text.data()), text.size(), "r"));
    if (!reader.file) {
        std::fprintf(errorStream(), "Cannot open file %s. Please check this!\n", configPath.c_str());
        endProcess(1);
    }
    readOpenedConfiguration(reader, runDirectory, configPath);
}

namespace {

void readOpenedConfiguration(ConfigReader& reader, const std::string& runDirectory, const std::string& configPath) {
    readFormatNumber(reader, configPath);
    readRunParameters(reader);
    readMaterials(reader);
    const bool gridCreated = createMaterialGrid();
    readMaterialBoxes(reader, gridCreated);
    readTransmitterBoxes(reader, gridCreated);
    readStimulus(reader);
    readReceiverBoxes(reader, gridCreated);
    checkRunSize(reader);
    giveVerdict(reader, runDirectory, configPath);
    printRunSummary(configPath, deriveRunValues());
}

}  // namespace

}  // namespace velmora
