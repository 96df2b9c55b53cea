#pragma once
// VTK XML image files (ImageData) with their cell arrays as binary appended raw data, the
// one layout both the geometry files of --check and the volume snapshots use:
//
//   <?xml ...?> <VTKFile type="ImageData" ... header_type="UInt64">
//     <ImageData WholeExtent="0 nx 0 ny 0 nz" Origin="0 0 0" Spacing="dx dy dz">
//       <Piece ...> [<PointData/>] <CellData> one <DataArray .../> per array </CellData>
//   <AppendedData encoding="raw">
//      _ then per array: its byte count (UInt64, little-endian) and its bytes
//   </AppendedData></VTKFile>
//
// The offset of an array is where its byte count stands, counted from the byte after
// the underscore: the sum of 8 + the byte count of every array before it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The grid of the image: nx x ny x nz cells with the origin at the lower corner of cell
// (0, 0, 0).
struct VtkImageGrid {
    int nx = 0, ny = 0, nz = 0;
    std::string spacing;          // the three cell sizes as the file gives them, "dx dy dz"
    bool emptyPointData = false;  // an empty <PointData/> before the cell arrays
};

// One cell array as the head names it: its name, VTK type name ("UInt8", "Float32", ...)
// and the number of bytes of its values.
struct VtkArrayEntry {
    std::string name;
    std::string type;
    std::uint64_t byteCount = 0;
};

// One cell array with its values: little-endian, x fastest, then y, then z.
struct VtkCellArray {
    std::string name;
    std::string type;
    std::string bytes;
};

// Appends the bytes of an unsigned or signed integer, least significant first.
template <typename Value>
void appendLittleEndian(std::string& bytes, Value value) {
    for (std::size_t b = 0; b < sizeof(Value); ++b)
        bytes.push_back(static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * b)) & 0xFFu));
}

// Overwrites the bytes at offset..offset+sizeof(Value)-1 with those of the integer,
// least significant first.
template <typename Value>
void storeLittleEndian(std::string& bytes, std::size_t offset, Value value) {
    for (std::size_t b = 0; b < sizeof(Value); ++b)
        bytes[offset + b] = static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * b)) & 0xFFu);
}

// The text of the file up to and including the underscore that opens the raw data.
std::string vtkImageHead(const VtkImageGrid& grid, const std::vector<VtkArrayEntry>& arrays);

// Appends one array's raw block: its byte count, then its bytes. The blocks follow the
// head in the order of its entries.
void appendVtkDataBlock(std::string& text, std::string_view bytes);

// Appends what closes the raw data and the file.
void appendVtkImageTail(std::string& text);

// The whole file text of an image with these arrays.
std::string vtkImageText(const VtkImageGrid& grid, const std::vector<VtkCellArray>& arrays);

}  // namespace velmora
