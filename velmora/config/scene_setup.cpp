#include "velmora/config/scene_setup.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "velmora/config/configuration.h"
#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/domain.h"
#include "velmora/driver/storage/process_end.h"
#include "velmora/driver/storage/storage_estimate.h"

namespace velmora {

namespace {

constexpr int highestStoredMaterial = 65535;  // the grid holds 16-bit indices

[[noreturn]] void failTableMemory() {
    std::fputs("I cannot allocate memory for the constants.\n", errorStream());
    endProcess(1);
}

[[noreturn]] void failSceneMemory() {
    std::fputs("Not enough memory available!\n", errorStream());
    endProcess(1);
}

bool readCount(ConfigReader& reader, int& count, const char* what) {
    return readRow(
               reader, [&count](FieldScanner& s) { return s.integer(count); }, what) == RowResult::read;
}

bool readCorners(FieldScanner& s, BoxCorners& b) {
    return s.integer(b.x1) && s.integer(b.y1) && s.integer(b.z1) && s.integer(b.x2) && s.integer(b.y2) &&
           s.integer(b.z2);
}

RowResult readMaterialLine(ConfigReader& reader, int k, MaterialCoefficients& record) {
    const RowResult result = readRow(
        reader, [&record](FieldScanner& s) { return s.real(record.epsilon) && s.real(record.sigma); },
        "epsilon and sigma of material %d", k);
    if (result != RowResult::read) return result;
    if (config.maxEpsilon < record.epsilon) config.maxEpsilon = record.epsilon;
    if (record.epsilon < 0) warn(reader, "WARNING: epsilon for material %d is less than 0!\n", k);
    // A permittivity of 0 makes the update coefficients of the material undefined.
    if (record.epsilon == 0) warn(reader, "WARNING: epsilon for material %d is 0!\n", k);
    if (record.sigma < 0) warn(reader, "WARNING: sigma for material %d is less than 0!\n", k);
    return result;
}

// The grid holds the low 16 bits of an index; only indices with a table entry that
// fit those bits may be painted.
bool checkBoxMaterial(ConfigReader& reader, int b, int material) {
    if (material < 0 || static_cast<std::size_t>(material) >= scene.materialTable.size()) {
        warn(reader, "WARNING: material %d of material box #%d does not exist!\n", material, b);
        return false;
    }
    if (material > highestStoredMaterial) {
        warn(reader, "WARNING: material %d of material box #%d does not fit the material grid!\n", material, b);
        return false;
    }
    return true;
}

void paintBox(const MaterialBox& box) {
    const BoxCorners& c = box.corners;
    const auto index = static_cast<std::uint16_t>(box.material & 0xFFFF);
    // Only the stored planes: those of this process and its ghosts.
    const IndexGrid3& grid = scene.materialGrid;
    for (int x = std::max(c.x1, grid.firstPlane); x <= std::min(c.x2, grid.firstPlane + grid.planeCount - 1); ++x)
        for (int y = c.y1; y <= c.y2; ++y)
            for (int z = c.z1; z <= c.z2; ++z) scene.materialGrid[x][y][z] = index;
}

// How the transmitter and the receiver boxes are read, checked and expanded.
struct TransmitterBoxes {
    using Box = TransmitterBox;
    using Cell = TransmitterCell;
    static constexpr const char* line = "transmitter box #%d";
    static constexpr const char* invalid = "WARNING: error in transmitter box #%d coordinates \n";
    static constexpr const char* tooMany =
        "WARNING: the transmitter boxes give %.0f cells, more than the max. allowed memory holds!\n";
    static bool scan(FieldScanner& s, Box& box) { return readCorners(s, box.corners) && s.integer(box.step); }
    static bool valid(const Box& box) { return boxInsideSimSpace(box.corners) && box.step > 0; }
    static Cell cell(const Box&, int x, int y, int z) { return Cell{x, y, z}; }
};

struct ReceiverBoxes {
    using Box = ReceiverBox;
    using Cell = ReceiverCell;
    static constexpr const char* line = "receiver box #%d";
    static constexpr const char* invalid = "WARNING: error in receiver box #%d coordinates \n";
    static constexpr const char* tooMany =
        "WARNING: the receiver boxes give %.0f cells, more than the max. allowed memory holds!\n";
    static bool scan(FieldScanner& s, Box& box) {
        return readCorners(s, box.corners) && s.integer(box.mode) && s.integer(box.step);
    }
    static bool valid(const Box& box) {
        return boxInsideSimSpace(box.corners) && box.mode >= 0 && box.mode <= 7 && box.step > 0;
    }
    static Cell cell(const Box& box, int x, int y, int z) { return Cell{x, y, z, box.mode}; }
};

// Reads `count` box lines; a line that cannot be read is kept as an empty entry that
// the checks skip. Once the file has ended the remaining lines are all missing, and
// the one warning already printed covers them.
template <typename Kind>
std::vector<std::optional<typename Kind::Box>> readBoxLines(ConfigReader& reader, int count) {
    std::vector<std::optional<typename Kind::Box>> boxes;
    for (int b = 0; b < count; ++b) {
        typename Kind::Box box;
        const RowResult result = readRow(
            reader, [&box](FieldScanner& s) { return Kind::scan(s, box); }, Kind::line, b);
        if (result == RowResult::fileEnded) break;
        if (result == RowResult::read) boxes.emplace_back(box);
        else boxes.emplace_back(std::nullopt);
    }
    return boxes;
}

// Checks every box in file order, drops the invalid ones (with their warning) and
// returns the number of cells the valid ones will add.
template <typename Kind>
double keepValidBoxes(ConfigReader& reader, std::vector<std::optional<typename Kind::Box>>& boxes) {
    double cellTotal = 0.0;
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        if (!boxes[b]) continue;
        if (!Kind::valid(*boxes[b])) {
            warn(reader, Kind::invalid, static_cast<int>(b));
            boxes[b].reset();
            continue;
        }
        cellTotal += boxCellCount(boxes[b]->corners, boxes[b]->step);
    }
    return cellTotal;
}

// Room for the cells of all valid boxes, before any is appended.
template <typename Cell>
void reserveCells(std::vector<Cell>& cells, double cellTotal) {
    if (cellTotal > static_cast<double>(cells.max_size())) failSceneMemory();
    try {
        cells.reserve(static_cast<std::size_t>(cellTotal));
    } catch (const std::bad_alloc&) {
        failSceneMemory();
    } catch (const std::length_error&) {
        failSceneMemory();
    }
}

// The box lines of one kind: all read first, then checked and expanded box after box.
// Without a material grid the run cannot start, and the boxes of a grid beyond the
// memory limit could give more cells than the machine holds: they are only counted.
// A list that would itself take more than maxMemory is refused, since overlapping
// boxes can repeat the cells of the grid without bound.
template <typename Kind>
void readAndExpandBoxes(ConfigReader& reader, int count, bool expand, std::vector<typename Kind::Cell>& cells,
                        double& cellCount) {
    std::vector<std::optional<typename Kind::Box>> boxes;
    double cellTotal = 0.0;
    try {
        boxes = readBoxLines<Kind>(reader, count);
        cellTotal = keepValidBoxes<Kind>(reader, boxes);
    } catch (const std::bad_alloc&) {
        failSceneMemory();
    }
    cellCount = cellTotal;
    if (!expand) return;
    if (cellTotal * static_cast<double>(sizeof(typename Kind::Cell)) > static_cast<double>(config.maxMemory)) {
        warn(reader, Kind::tooMany, cellTotal);
        return;
    }
    reserveCells(cells, cellTotal);
    for (const auto& box : boxes) {
        if (!box) continue;
        forEachBoxCell(box->corners, box->step,
                       [&](int x, int y, int z) { cells.push_back(Kind::cell(*box, x, y, z)); });
    }
}

}  // namespace

bool boxInsideSimSpace(const BoxCorners& box) {
    const auto inside = [](int low, int high, int extent) { return 0 <= low && low <= high && high < extent; };
    return inside(box.x1, box.x2, config.nx) && inside(box.y1, box.y2, config.ny) && inside(box.z1, box.z2, config.nz);
}

double boxCellCount(const BoxCorners& box, int step) {
    const auto along = [step](int low, int high) {
        return static_cast<double>((static_cast<std::int64_t>(high) - low) / step + 1);
    };
    return along(box.x1, box.x2) * along(box.y1, box.y2) * along(box.z1, box.z2);
}

void readMaterials(ConfigReader& reader) {
    config.maxEpsilon = 1.0f;
    try {
        // Records 0 and 1 (free space, perfect conductor) get their values with the
        // coefficients, once the time step is final.
        scene.materialTable.assign(2, MaterialCoefficients{});
        // Once the file has ended the remaining lines are all missing, and the one
        // warning already printed covers them.
        for (int k = 0; k < config.materialCount; ++k) {
            MaterialCoefficients record;
            if (readMaterialLine(reader, k, record) == RowResult::fileEnded) break;
            scene.materialTable.push_back(record);
        }
    } catch (const std::bad_alloc&) {
        failTableMemory();
    }
}

bool paddedBoxFitsCellIndices(int nx, int ny, int nz, int pmlLayers) {
    const std::int64_t largest = std::max({nx, ny, nz});
    return largest + 2 * static_cast<std::int64_t>(pmlLayers) + 1 <= std::numeric_limits<int>::max();
}

bool createMaterialGrid() {
    // A negative extent, or a negative number of layers (which makes the estimate of
    // the padded box meaningless, even negative), is refused at the verdict.
    if (config.nx < 0 || config.ny < 0 || config.nz < 0 || config.pmlLayers < 0) return false;
    if (!paddedBoxFitsCellIndices(config.nx, config.ny, config.nz, config.pmlLayers)) return false;
    // A grid beyond the memory limit is left to the driver's refusal, before it can
    // exhaust the machine.
    const StorageEstimate estimate = estimateStorage(config.nx, config.ny, config.nz, config.pmlLayers);
    if (!estimate.representable || estimate.totalBytes > config.maxMemory) return false;
    // The first allocation of the run: the padded box is divided among the processes
    // here (a process alone owns it all), and each stores its own planes.
    divideDomain(config.nx, config.ny, config.nz, config.pmlLayers);
    const PlaneRange stored = storedMaterialPlanes();
    scene.materialGrid =
        allocateIndexGrid3Planes(config.nx, config.ny, config.nz, stored.begin, stored.end, fieldStorageTally);
    return true;
}

void readMaterialBoxes(ConfigReader& reader, bool paintGrid) {
    if (!readCount(reader, config.materialBoxCount, "the number of material boxes")) return;
    for (int b = 0; b < config.materialBoxCount; ++b) {
        MaterialBox box;
        const RowResult result = readRow(
            reader, [&box](FieldScanner& s) { return readCorners(s, box.corners) && s.integer(box.material); },
            "material box #%d", b);
        if (result == RowResult::fileEnded) break;
        if (result != RowResult::read) continue;
        const bool inside = boxInsideSimSpace(box.corners);
        if (!inside) warn(reader, "WARNING: error in material box #%d coordinated\n", b);
        const bool materialKnown = checkBoxMaterial(reader, b, box.material);
        if (inside && materialKnown && paintGrid) paintBox(box);
    }
}

void readTransmitterBoxes(ConfigReader& reader, bool expandCells) {
    scene.transmitterCells.clear();
    scene.transmitterCount = 0.0;
    if (!readCount(reader, config.transmitterBoxCount, "the number of transmitter boxes")) return;
    if (config.transmitterBoxCount < 0) warn(reader, "WARNING: number of transmitter boxes is less than 0!\n");
    readAndExpandBoxes<TransmitterBoxes>(reader, config.transmitterBoxCount, expandCells, scene.transmitterCells,
                                         scene.transmitterCount);
}

void readReceiverBoxes(ConfigReader& reader, bool expandCells) {
    scene.receiverCells.clear();
    scene.receiverCount = 0.0;
    if (!readCount(reader, config.receiverBoxCount, "the number of receiver boxes")) return;
    if (config.receiverBoxCount < 0) warn(reader, "WARNING: number of receiver boxes is less than 0!\n");
    readAndExpandBoxes<ReceiverBoxes>(reader, config.receiverBoxCount, expandCells, scene.receiverCells,
                                      scene.receiverCount);
}

}  // namespace velmora
