#include "quillet1/viz_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "quillet1/file_opening.h"
#include "quillet1/frame_scaling.h"

namespace quillet1 {

namespace {

constexpr const char* VIZ_FILE_NAME = "Quillet1c.viz";

// The samples in viewer order: z outermost, then y, then x fastest, so that the
// sample of ez[i][j][k] is byte i + (nx+1)(j + (ny+1)k). Each is the low eight bits
// of the truncated scaled level, written one byte at a time through the stream's
// buffer.
void writeSamples(const Quillet1State& state, double scalingValue, std::FILE* file) {
    for (int k = 0; k < state.nz; ++k)
        for (int j = 0; j <= state.ny; ++j)
            for (int i = 0; i <= state.nx; ++i)
                std::fputc(static_cast<unsigned char>(scaledLevel(state.ez[i][j][k], scalingValue)), file);
}

[[noreturn]] void failWrite(const std::string& name, int error, const RunEnvironment& environment) {
    std::fprintf(environment.errors, "Could not write %s: %s\n", name.c_str(), std::strerror(error));
    std::fflush(environment.errors);
    throw RunAborted{EXIT_CANNOT_WRITE};
}

// Where the index's next block begins, after the blocks before it reached the disk.
long indexEnd(std::FILE* file) { return std::ftell(file); }

// Flushes the block of index lines begun at `start`; a block that did not reach the
// disk whole is cut off, so that the index ends with its last whole line.
void finishIndexBlock(Quillet1State& state, long start, const RunEnvironment& environment) {
    std::FILE* file = state.vizFilePointer;
    if (std::fflush(file) == 0 && std::ferror(file) == 0) return;
    const int error = errno;
    if (start >= 0 && ftruncate(fileno(file), start) != 0) {
        // A device or a pipe keeps what it got.
    }
    std::fclose(file);
    state.vizFilePointer = nullptr;
    failWrite(VIZ_FILE_NAME, error, environment);
}

}  // namespace

void openVizFile(Quillet1State& state, const RunEnvironment& environment) {
    state.vizFilePointer = openWithRetries(outputPath(environment, VIZ_FILE_NAME), "w", VIZ_FILE_NAME, environment);
    std::fprintf(state.vizFilePointer, "#Viz V1.0\n");
    std::fprintf(state.vizFilePointer, "time: %lg %lg\n", state.currentSimulatedTime, state.dt);
    std::fprintf(state.vizFilePointer, "color: vorelGbry.cmap\n");
    std::fprintf(state.vizFilePointer, "\n");
    finishIndexBlock(state, 0, environment);
}

void writeEzFrame(Quillet1State& state, const RunEnvironment& environment) {
    char filename[1024];
    std::snprintf(filename, sizeof filename, "c_%06d.bob", state.iteration);
    std::FILE* openFilePointer = openWithRetries(outputPath(environment, filename), "wb", filename, environment);

    const FrameExtremes extremes = findEzExtremes(state);
    if (extremes.min < state.simulationMin) state.simulationMin = extremes.min;
    if (extremes.max > state.simulationMax) state.simulationMax = extremes.max;
    const double scalingValue = 127.0 / frameNorm(extremes);

    std::fprintf(environment.console, "\t%lg(%d) < ez BoB < %lg(%d)", extremes.min,
                 scaledLevel(extremes.min, scalingValue), extremes.max, scaledLevel(extremes.max, scalingValue));
    writeSamples(state, scalingValue, openFilePointer);
    const bool written = std::ferror(openFilePointer) == 0;
    int error = errno;
    const bool closed = std::fclose(openFilePointer) == 0;
    if (!closed) error = errno;
    if (!(written && closed)) failWrite(filename, error, environment);

    if (state.vizFilePointer == nullptr) return;
    const long start = indexEnd(state.vizFilePointer);
    std::fprintf(state.vizFilePointer, "%dx%dx%d %s\n", state.nx + 1, state.ny + 1, state.nz, filename);
    // The box spans the cells actually simulated, nx dx long.
    std::fprintf(state.vizFilePointer, "bbox: 0.0 0.0 0.0 %lg %lg %lg %lg %lg\n", state.nx * state.dx,
                 state.ny * state.dy, state.nz * state.dz, extremes.min, extremes.max);
    finishIndexBlock(state, start, environment);
}

void closeVizFile(Quillet1State& state, const RunEnvironment& environment) {
    if (state.vizFilePointer == nullptr) return;
    const bool flushed = std::fflush(state.vizFilePointer) == 0;
    const bool closed = std::fclose(state.vizFilePointer) == 0;
    state.vizFilePointer = nullptr;
    if (!(flushed && closed)) failWrite(VIZ_FILE_NAME, errno, environment);
}

}  // namespace quillet1
