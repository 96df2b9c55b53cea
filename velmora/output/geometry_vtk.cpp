#include "velmora/output/geometry_vtk.h"

#include <charconv>
#include <cstdio>
#include <unordered_map>

#include "velmora/config/configuration.h"
#include "velmora/output/text_file_writer.h"

namespace velmora {

namespace {

template <typename Value>
void appendLittleEndian(std::vector<unsigned char>& bytes, Value value) {
    for (std::size_t b = 0; b < sizeof(Value); ++b)
        bytes.push_back(static_cast<unsigned char>(static_cast<std::uint64_t>(value) >> (8 * b)));
}

// Visits the cells in VTK order: x fastest, then y, then z.
template <typename Visit>
void forEachCell(Visit&& visit) {
    for (int z = 0; z < config.nz; ++z)
        for (int y = 0; y < config.ny; ++y)
            for (int x = 0; x < config.nx; ++x) visit(x, y, z);
}

std::int64_t cellKey(int x, int y, int z) {
    return (static_cast<std::int64_t>(x) * config.ny + y) * config.nz + z;
}

// The shortest decimal form that reads back to the same single-precision cell size.
std::string shortest(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string vtkImageText(int nx, int ny, int nz, float dx, float dy, float dz,
                         const std::vector<VtkCellArray>& arrays) {
    std::string text = "<?xml version=\"1.0\"?>\n"
                       "<VTKFile type=\"ImageData\" version=\"1.0\" byte_order=\"LittleEndian\" header_type=\"UInt64\">\n";
    text += formatText("  <ImageData WholeExtent=\"0 %d 0 %d 0 %d\" Origin=\"0 0 0\" Spacing=\"%s %s %s\">\n", nx, ny,
                       nz, shortest(dx).c_str(), shortest(dy).c_str(), shortest(dz).c_str());
    text += formatText("    <Piece Extent=\"0 %d 0 %d 0 %d\">\n      <CellData>\n", nx, ny, nz);
    std::uint64_t offset = 0;
    for (const VtkCellArray& array : arrays) {
        text += formatText("        <DataArray type=\"%s\" Name=\"%s\" format=\"appended\" offset=\"%llu\"/>\n",
                           array.type.c_str(), array.name.c_str(), static_cast<unsigned long long>(offset));
        offset += 8 + array.bytes.size();
    }
    text += "      </CellData>\n    </Piece>\n  </ImageData>\n  <AppendedData encoding=\"raw\">\n   _";
    for (const VtkCellArray& array : arrays) {
        std::vector<unsigned char> header;
        appendLittleEndian(header, static_cast<std::uint64_t>(array.bytes.size()));
        text.append(header.begin(), header.end());
        text.append(array.bytes.begin(), array.bytes.end());
    }
    text += "\n  </AppendedData>\n</VTKFile>\n";
    return text;
}

std::string writeGeometryFiles(const std::string& runDirectory) {
    VtkCellArray material{"material", "UInt16", {}};
    forEachCell([&](int x, int y, int z) { appendLittleEndian(material.bytes, scene.materialGrid[x][y][z]); });

    std::unordered_map<std::int64_t, int> driven, firstReceiver;
    for (const TransmitterCell& cell : scene.transmitterCells) ++driven[cellKey(cell.x, cell.y, cell.z)];
    for (std::size_t r = 0; r < scene.receiverCells.size(); ++r) {
        const ReceiverCell& cell = scene.receiverCells[r];
        firstReceiver.emplace(cellKey(cell.x, cell.y, cell.z), static_cast<int>(r) + 1);
    }
    VtkCellArray transmitter{"transmitter", "UInt8", {}}, receiver{"receiver", "Int32", {}};
    forEachCell([&](int x, int y, int z) {
        const std::int64_t key = cellKey(x, y, z);
        const auto d = driven.find(key);
        appendLittleEndian(transmitter.bytes, static_cast<std::uint8_t>(d == driven.end() ? 0 : std::min(d->second, 255)));
        const auto r = firstReceiver.find(key);
        appendLittleEndian(receiver.bytes, static_cast<std::uint32_t>(r == firstReceiver.end() ? 0 : r->second));
    });

    const float dx = config.dx, dy = config.dy, dz = config.dz;
    const std::pair<std::string, std::vector<VtkCellArray>> files[] = {
        {runDirectory + "/geometry-materials.vti", {material}},
        {runDirectory + "/geometry-cells.vti", {transmitter, receiver}},
    };
    for (const auto& [path, arrays] : files) {
        bool opened = false;
        if (!writeWholeFile(path, "wb", vtkImageText(config.nx, config.ny, config.nz, dx, dy, dz, arrays), opened))
            return path;
    }
    return "";
}

}  // namespace velmora
