#pragma once
// The raw appended data of the VTK image files velmora writes (header_type="UInt64"):
// after the "_" that opens it, each array is an 8-byte little-endian byte count followed
// by that many bytes, and the arrays follow one another.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::testing {

// The position just after the "_": where the first array's byte count begins.
inline std::size_t appendedDataStart(const std::string& file) {
    const std::string opening = "<AppendedData encoding=\"raw\">\n   _";
    const std::size_t at = file.find(opening);
    if (at == std::string::npos) throw std::runtime_error("the file holds no raw appended data");
    return at + opening.size();
}

// The byte count of the array that begins `offset` bytes after the "_".
inline std::uint64_t appendedArrayBytes(const std::string& file, std::size_t offset) {
    const std::size_t start = appendedDataStart(file) + offset;
    if (start + 8 > file.size()) throw std::runtime_error("the file ends inside an array's byte count");
    std::uint64_t bytes = 0;
    for (int b = 0; b < 8; ++b)
        bytes |= static_cast<std::uint64_t>(static_cast<unsigned char>(file[start + b])) << (8 * b);
    return bytes;
}

// The Float32 values of the array that begins `offset` bytes after the "_".
inline std::vector<float> appendedFloat32Array(const std::string& file, std::size_t offset) {
    const std::uint64_t bytes = appendedArrayBytes(file, offset);
    const std::size_t start = appendedDataStart(file) + offset + 8;
    if (bytes > file.size() - start) throw std::runtime_error("the file ends inside an array");
    std::vector<float> values(bytes / 4);
    std::memcpy(values.data(), file.data() + start, values.size() * 4);
    return values;
}

// The raw bytes of every array, each without its byte count, up to the closing tags
// that end the file.
inline std::vector<std::string> appendedArrays(const std::string& file) {
    const std::string closing = "\n  </AppendedData>\n</VTKFile>\n";
    if (file.size() < closing.size() || file.compare(file.size() - closing.size(), closing.size(), closing) != 0)
        throw std::runtime_error("the file does not end with its closing tags");
    const std::size_t first = appendedDataStart(file), end = file.size() - closing.size();
    std::vector<std::string> arrays;
    for (std::size_t offset = 0; first + offset < end;) {
        const std::uint64_t bytes = appendedArrayBytes(file, offset);
        const std::size_t start = first + offset + 8;
        if (bytes > end - start) throw std::runtime_error("the file ends inside an array");
        arrays.push_back(file.substr(start, bytes));
        offset += 8 + bytes;
    }
    return arrays;
}

}  // namespace velmora::testing
