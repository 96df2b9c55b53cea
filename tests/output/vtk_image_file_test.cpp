// The VTK ImageData layout: head, offsets of the arrays, raw blocks with their byte counts.
#include <gtest/gtest.h>

#include <string>

#include "velmora/output/vtk_image_file.h"

namespace velmora {
namespace {

using namespace std::string_literals;

const std::string head =
    "<?xml version=\"1.0\"?>\n"
    "<VTKFile type=\"ImageData\" version=\"1.0\" byte_order=\"LittleEndian\" "
    "header_type=\"UInt64\">\n"
    "  <ImageData WholeExtent=\"0 3 0 1 0 2\" Origin=\"0 0 0\" Spacing=\"0.5 1 0.25\">\n"
    "    <Piece Extent=\"0 3 0 1 0 2\">\n";
const std::string tail = "\n  </AppendedData>\n</VTKFile>\n";

// Two arrays of different widths: the second array's offset counts the first's 8-byte
// size and its 6 bytes; each block carries its own byte count, least significant first.
TEST(VtkImageFile, ArraysFollowOneAnotherWithTheirByteCounts) {
    const VtkImageGrid grid{3, 1, 2, "0.5 1 0.25"};
    const std::string text =
        vtkImageText(grid, {{"a", "UInt8", "\x01\x02\x03\x04\x05\x06"s}, {"b", "UInt16", "\xff\x00\x01\x02"s}});
    EXPECT_EQ(text, head +
                        "      <CellData>\n"
                        "        <DataArray type=\"UInt8\" Name=\"a\" format=\"appended\" offset=\"0\"/>\n"
                        "        <DataArray type=\"UInt16\" Name=\"b\" format=\"appended\" offset=\"14\"/>\n"
                        "      </CellData>\n    </Piece>\n  </ImageData>\n  <AppendedData encoding=\"raw\">\n   _" +
                        "\x06\0\0\0\0\0\0\0\x01\x02\x03\x04\x05\x06"s + "\x04\0\0\0\0\0\0\0\xff\x00\x01\x02"s + tail);
}

TEST(VtkImageFile, EmptyPointDataStandsBeforeTheCellData) {
    const VtkImageGrid grid{3, 1, 2, "0.5 1 0.25", true};
    EXPECT_EQ(vtkImageHead(grid, {}), head +
                                          "      <PointData/>\n      <CellData>\n"
                                          "      </CellData>\n    </Piece>\n  </ImageData>\n"
                                          "  <AppendedData encoding=\"raw\">\n   _");
}

TEST(VtkImageFile, ByteCountsAboveFourGigabytesKeepAllEightBytes) {
    std::string text;
    appendLittleEndian(text, std::uint64_t{0x0102030405060708});
    EXPECT_EQ(text, "\x08\x07\x06\x05\x04\x03\x02\x01"s);
    const std::string entries =
        vtkImageHead({1, 1, 1, "1 1 1"}, {{"a", "Float32", 0x100000000ull}, {"b", "Float32", 4}});
    EXPECT_NE(entries.find("Name=\"b\" format=\"appended\" offset=\"4294967304\"/>"), std::string::npos) << entries;
}

}  // namespace
}  // namespace velmora
