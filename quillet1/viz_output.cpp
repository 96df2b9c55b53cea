#include "quillet1/viz_output.h"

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

}  // namespace

void openVizFile(Quillet1State& state, const RunEnvironment& environment) {
    state.vizFilePointer = openWithRetries(outputPath(environment, VIZ_FILE_NAME), "w", VIZ_FILE_NAME, environment);
    std::fprintf(state.vizFilePointer, "#Viz V1.0\n");
    std::fprintf(state.vizFilePointer, "time: %lg %lg\n", state.currentSimulatedTime, state.dt);
    std::fprintf(state.vizFilePointer, "color: vorelGbry.cmap\n");
    std::fprintf(state.vizFilePointer, "\n");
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
    std::fclose(openFilePointer);

    if (state.vizFilePointer == nullptr) return;
    std::fprintf(state.vizFilePointer, "%dx%dx%d %s\n", state.nx + 1, state.ny + 1, state.nz, filename);
    // The box spans the cells actually simulated, nx dx long.
    std::fprintf(state.vizFilePointer, "bbox: 0.0 0.0 0.0 %lg %lg %lg %lg %lg\n", state.nx * state.dx,
                 state.ny * state.dy, state.nz * state.dz, extremes.min, extremes.max);
}

void closeVizFile(Quillet1State& state) {
    if (state.vizFilePointer == nullptr) return;
    std::fflush(state.vizFilePointer);
    std::fclose(state.vizFilePointer);
    state.vizFilePointer = nullptr;
}

}  // namespace quillet1
