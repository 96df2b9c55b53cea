#include "velmora/output/snapshot_file.h"

#include <cstdio>
#include <vector>

#include "velmora/config/configuration.h"
#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/domain.h"
#include "velmora/driver/storage/process_end.h"
#include "velmora/driver/storage/process_group.h"
#include "velmora/output/text_file_writer.h"
#include "velmora/solver/field_probe.h"
#include "velmora/solver/parallel_chunks.h"

namespace velmora {

namespace {

// The rows and columns of the selected plane as ranges of cell coordinates, and the
// probe position of (row, column).
struct PlaneLayout {
    int rowStart, rowCount, columnStart, columnCount;

    // The global x-plane of (row, column): the plane itself, or the column's.
    int xPlane(int column) const { return config.snapshotPlane == 1 ? config.snapshotPosition : columnStart + column; }

    double value(int row, int column) const {
        const int p = config.snapshotPosition, mode = config.snapshotMode;
        const int r = rowStart + row, c = columnStart + column;
        switch (config.snapshotPlane) {
            case 1: return probeField(p, c, r, mode);   // rows z, columns y
            case 2: return probeField(c, p, r, mode);   // rows z, columns x
            default: return probeField(c, r, p, mode);  // rows y, columns x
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

namespace {

// The values of the plane in row order, on the first process. Each process probes the
// cells of its own x-planes (of plane 1 the owner of its x-plane probes every cell).
std::vector<double> snapshotValues(const PlaneLayout& plane) {
    const std::size_t columns = static_cast<std::size_t>(plane.columnCount);
    const std::size_t cells = static_cast<std::size_t>(plane.rowCount) * columns;
    const bool manyValues = cells >= 4096;
    if (!distributedRun()) {
        std::vector<double> values(cells);
        forEachOnStepTeam(plane.rowCount, manyValues, [&](int row) {
            for (int column = 0; column < plane.columnCount; ++column)
                values[static_cast<std::size_t>(row) * columns + static_cast<std::size_t>(column)] =
                    plane.value(row, column);
        });
        return values;
    }
    std::vector<int> owner(cells);
    std::vector<double> mine;
    for (int row = 0; row < plane.rowCount; ++row)
        for (int column = 0; column < plane.columnCount; ++column) {
            const int I = plane.xPlane(column);
            owner[static_cast<std::size_t>(row) * columns + static_cast<std::size_t>(column)] = ownerOfPlane(I);
            if (ownsPlane(I)) mine.push_back(plane.value(row, column));
        }
    return gatherInItemOrder(owner, mine);
}

std::string snapshotText(const PlaneLayout& plane, const std::vector<double>& values) {
    // Rows are formatted in parallel, each into its own text, and joined in row order:
    // the file is the same for any number of threads. A small plane is done on one
    // thread, which is quicker than starting the others.
    std::vector<std::string> rows(static_cast<std::size_t>(plane.rowCount));
    const std::size_t columns = static_cast<std::size_t>(plane.columnCount);
    forEachOnStepTeam(plane.rowCount, values.size() >= 4096, [&](int row) {
        std::string& text = rows[static_cast<std::size_t>(row)];
        char number[64];
        for (std::size_t column = 0; column < columns; ++column) {
            const double value = values[static_cast<std::size_t>(row) * columns + column];
            int length = std::snprintf(number, sizeof number, "%8.6e ", value);
            text.append(number, static_cast<std::size_t>(length));
        }
        text += '\n';
    });
    std::string text;
    for (const std::string& row : rows) text += row;
    return text;
}

}  // namespace

std::string snapshotText() {
    const PlaneLayout plane = selectedPlane();
    return snapshotText(plane, snapshotValues(plane));
}

void writeSnapshot(const std::string& runDirectory, int step) {
    const std::string path = snapshotPath(runDirectory, step);
    const PlaneLayout plane = selectedPlane();
    const std::vector<double> values = snapshotValues(plane);
    if (!writesRunFiles()) return;  // the first process formats and writes
    const std::string text = snapshotText(plane, values);
    bool opened = false;
    if (!writeWholeFile(path, "w", text, opened)) {
        std::fprintf(errorStream(), "Cannot generate %s. Dying.\n", path.c_str());
        endProcess(-1);
    }
}

}  // namespace velmora
