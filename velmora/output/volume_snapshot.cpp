#include "velmora/output/volume_snapshot.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "velmora/config/configuration.h"
#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/domain.h"
#include "velmora/driver/storage/process_end.h"
#include "velmora/driver/storage/process_group.h"
#include "velmora/output/simspace_cells.h"
#include "velmora/output/text_file_writer.h"
#include "velmora/output/vtk_image_file.h"
#include "velmora/solver/field_probe.h"
#include "velmora/solver/parallel_chunks.h"

namespace velmora {

namespace {

// Every frame written in this run: its time in seconds and file name.
struct SeriesFrame {
    float time;
    std::string fileName;
};
std::vector<SeriesFrame> seriesFrames;

// In a distributed run each process probes the cells of its own x-planes (x fastest,
// then y, then z, as the file holds them) and the first process places the blocks of
// all processes by their x ranges (empty elsewhere): no process holds a table of the
// whole grid but the first, which writes it.
std::vector<float> distributedModeValues(int mode) {
    const int nx = config.nx, ny = config.ny, nz = config.nz;
    const PlaneRange own = ownedPlanes(0, nx);
    std::vector<double> mine;
    mine.reserve(static_cast<std::size_t>(own.count()) * static_cast<std::size_t>(ny) * static_cast<std::size_t>(nz));
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = own.begin; x < own.end; ++x) mine.push_back(static_cast<float>(probeField(x, y, z, mode)));
    const std::vector<double> all = gatherToFirst(mine);
    std::vector<float> values;
    if (!writesRunFiles()) return values;
    values.resize(simSpaceCellCount());
    std::size_t at = 0;
    for (std::size_t r = 0; r + 1 < domain.cuts.size(); ++r) {
        // The SimSpace planes of process r (none for a process of x-slab planes only).
        const int first = std::max(domain.cuts[r], 0), end = std::min(domain.cuts[r + 1], nx);
        for (int z = 0; z < nz && first < end; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = first; x < end; ++x)
                    // each a float widened to double and back: exact
                    values[simSpaceCellIndex(x, y, z)] = static_cast<float>(all[at++]);
    }
    return values;
}

// The probed values of one mode in VTK order as little-endian float32 bytes. Planes of
// constant z are filled in parallel, each value into its own place, so the bytes do not
// depend on the number of threads.
std::string modeBytes(int mode) {
    const int nx = config.nx, ny = config.ny, nz = config.nz;
    std::vector<float> values;
    if (distributedRun()) {
        values = distributedModeValues(mode);
    } else {
        values.resize(simSpaceCellCount());
        forEachOnStepTeam(nz, values.size() >= 65536, [&](int z) {
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    values[simSpaceCellIndex(x, y, z)] = static_cast<float>(probeField(x, y, z, mode));
        });
    }
    static_assert(sizeof(float) == 4);
    std::string bytes(values.size() * sizeof(float), '\0');
    for (std::size_t n = 0; n < values.size(); ++n) {
        std::uint32_t word = 0;
        std::memcpy(&word, &values[n], sizeof word);
        storeLittleEndian(bytes, 4 * n, word);
    }
    return bytes;
}

std::string seriesText() {
    std::string text =
        "<?xml version=\"1.0\"?>\n"
        "<VTKFile type=\"Collection\" version=\"0.1\" byte_order=\"LittleEndian\">\n"
        "  <Collection>\n";
    for (const SeriesFrame& frame : seriesFrames)
        text += formatText("    <DataSet timestep=\"%.9g\" group=\"\" part=\"0\" file=\"%s\"/>\n",
                           static_cast<double>(frame.time), frame.fileName.c_str());
    text += "  </Collection>\n</VTKFile>\n";
    return text;
}

[[noreturn]] void cannotGenerate(const std::string& path) {
    std::fprintf(errorStream(), "Cannot generate %s. Dying.\n", path.c_str());
    endProcess(-1);
}

}  // namespace

bool parseVolumeModes(std::string_view names, std::vector<int>& modes) {
    std::vector<int> chosen;
    while (true) {
        const std::size_t comma = names.find(',');
        const std::string_view name = names.substr(0, comma);
        const int mode = fieldModeOf(name);
        if (mode < 0) return false;
        for (int earlier : chosen)
            if (earlier == mode) return false;
        chosen.push_back(mode);
        if (comma == std::string_view::npos) break;
        names.remove_prefix(comma + 1);
    }
    modes = std::move(chosen);
    return true;
}

std::string volumeModeNames(const std::vector<int>& modes) {
    std::string names;
    for (int mode : modes) names.append(names.empty() ? "" : ",").append(fieldModeNames[mode]);
    return names;
}

std::string volumeSnapshotPath(const std::string& runDirectory, int step) {
    return formatText("%s/volume_%06d.vti", runDirectory.c_str(), step);
}

std::string volumeSnapshotText() {
    const int nx = config.nx, ny = config.ny, nz = config.nz;
    const VtkImageGrid grid{nx, ny, nz,
                            formatText("%.9g %.9g %.9g", static_cast<double>(config.dx), static_cast<double>(config.dy),
                                       static_cast<double>(config.dz)),
                            true};
    const std::uint64_t arrayBytes = 4ull * simSpaceCellCount();
    std::vector<VtkArrayEntry> entries;
    for (int mode : volumeOutput.modes) entries.push_back({fieldModeNames[mode], "Float32", arrayBytes});
    // One mode's values at a time, appended as they are probed, so the text is the only
    // whole copy of the frame.
    std::string text = vtkImageHead(grid, entries);
    for (int mode : volumeOutput.modes) appendVtkDataBlock(text, modeBytes(mode));
    appendVtkImageTail(text);
    return text;
}

void writeVolumeSnapshot(const std::string& runDirectory, int step, float simTime) {
    const std::string path = volumeSnapshotPath(runDirectory, step);
    const std::string text = volumeSnapshotText();  // every process takes part
    if (!writesRunFiles()) return;                  // the first process writes
    bool opened = false;
    if (!writeWholeFile(path, "wb", text, opened)) cannotGenerate(path);
    seriesFrames.push_back({simTime, path.substr(runDirectory.size() + 1)});
    const std::string seriesPath = runDirectory + "/volume.pvd";
    if (!writeWholeFile(seriesPath, "w", seriesText(), opened)) cannotGenerate(seriesPath);
}

void resetVolumeOutput() {
    volumeOutput = VolumeOutput{};
    seriesFrames.clear();
}

}  // namespace velmora
