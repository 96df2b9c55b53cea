/*
 * Assembles a VTK image file in memory as head, raw blocks and tail, either in one call or step by
 * step so that a caller need not hold every array at once. The head fixes all offsets before any
 * data exists, so the blocks must follow in entry order with exactly the declared sizes.
 */
#include "velmora/output/vtk_image_file.h"

#include "velmora/output/text_file_writer.h"

namespace velmora {

std::string vtkImageHead(const VtkImageGrid& grid, const std::vector<VtkArrayEntry>& arrays) {
    std::string text =
        "<?xml version=\"1.0\"?>\n"
        "<VTKFile type=\"ImageData\" version=\"1.0\" byte_order=\"LittleEndian\" "
        "header_type=\"UInt64\">\n";
    // Extents number grid points, so 0 to nx spans nx cells.
    text += formatText("  <ImageData WholeExtent=\"0 %d 0 %d 0 %d\" Origin=\"0 0 0\" Spacing=\"%s\">\n", grid.nx,
                       grid.ny, grid.nz, grid.spacing.c_str());
    text += formatText("    <Piece Extent=\"0 %d 0 %d 0 %d\">\n", grid.nx, grid.ny, grid.nz);
    if (grid.emptyPointData) text += "      <PointData/>\n";
    text += "      <CellData>\n";
    std::uint64_t offset = 0;
    for (const VtkArrayEntry& array : arrays) {
        text += formatText("        <DataArray type=\"%s\" Name=\"%s\" format=\"appended\" offset=\"%llu\"/>\n",
                           array.type.c_str(), array.name.c_str(), static_cast<unsigned long long>(offset));
        // The 8 is the count before each block: arrays of 100 and 400 bytes get offsets 0 and 108.
        offset += 8 + array.byteCount;
    }
    // Nothing may follow the underscore, since offset 0 is the next byte.
    text += "      </CellData>\n    </Piece>\n  </ImageData>\n  <AppendedData encoding=\"raw\">\n   _";
    return text;
}

void appendVtkDataBlock(std::string& text, std::string_view bytes) {
    // The cast keeps the count eight bytes wide, whatever the width of size_t.
    appendLittleEndian(text, static_cast<std::uint64_t>(bytes.size()));
    text.append(bytes);
}

void appendVtkImageTail(std::string& text) { text += "\n  </AppendedData>\n</VTKFile>\n"; }

std::string vtkImageText(const VtkImageGrid& grid, const std::vector<VtkCellArray>& arrays) {
    std::vector<VtkArrayEntry> entries;
    for (const VtkCellArray& array : arrays) entries.push_back({array.name, array.type, array.bytes.size()});
    std::string text = vtkImageHead(grid, entries);
    for (const VtkCellArray& array : arrays) appendVtkDataBlock(text, array.bytes);
    appendVtkImageTail(text);
    return text;
}

}  // namespace velmora
