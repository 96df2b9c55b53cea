#include "velmora/output/snapshot_file.h"

#include <cstdio>
#include <vector>

#include "velmora/config/configuration.h"
#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_end.h"
#include "velmora/output/text_file_writer.h"
#include "velmora/solver/field_probe.h"

namespace velmora {

namespace {

// The rows and columns of the selected plane as ranges of cell coordinates, and the
// probe position of (row, column).
struct PlaneLayout {
    int rowStart, rowCount, columnStart, columnCount;

    double value(int row, int column) const {
        const int p = config.snapshotPosition, mode = config.snapshotMode;
        const int r = rowStart + row, c = columnStart + column;
        switch (config.snapshotPlane) {
            case 1: return probeField(p, c, r, mode);  // rows z, columns y
            case 2: return probeField(c, p, r, mode);  // rows z, columns x
            default: return probeField(c, r, p, mode); // rows y, columns x
        }
    }
};

PlaneLayout selectedPlane() {
    const int L = config.pmlLayers;
    switch (config.snapshotPlane) {
        case 1: return {-L, config.nz + 2 * L, -L, config.ny + 2 * L};
        case 2: return {0, config.nz, 0, config.nx};
        default: return {0, config.ny, 0, config.nx};
    }
}

}  // namespace

std::string snapshotPath(const std::string& runDirectory, int step) {
    return formatText("%s/pic_%05d.dat", runDirectory.c_str(), step / config.receiverDivider);
}

std::string snapshotText() {
    const PlaneLayout plane = selectedPlane();
    // Rows are probed and formatted in parallel, each into its own text, and joined in
    // row order: the file is the same for any number of threads. A small plane is done on
    // one thread, which is quicker than starting the others.
    std::vector<std::string> rows(static_cast<std::size_t>(plane.rowCount));
    const bool manyValues = static_cast<long long>(plane.rowCount) * plane.columnCount >= 4096;
#pragma omp parallel for schedule(static) if (manyValues)
    for (int row = 0; row < plane.rowCount; ++row) {
        std::string& text = rows[static_cast<std::size_t>(row)];
        char number[64];
        for (int column = 0; column < plane.columnCount; ++column) {
            int length = std::snprintf(number, sizeof number, "%8.6e ", plane.value(row, column));
            text.append(number, static_cast<std::size_t>(length));
        }
        text += '\n';
    }
    std::string text;
    for (const std::string& row : rows) text += row;
    return text;
}

void writeSnapshot(const std::string& runDirectory, int step) {
    const std::string path = snapshotPath(runDirectory, step);
    bool opened = false;
    if (!writeWholeFile(path, "w", snapshotText(), opened)) {
        std::fprintf(errorStream(), "Cannot generate %s. Dying.\n", path.c_str());
        endProcess(-1);
    }
}

}  // namespace velmora
