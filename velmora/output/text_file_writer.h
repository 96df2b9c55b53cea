#pragma once
// Writes whole text blocks to files with one system write per block, so that a run
// killed at any moment leaves only complete lines behind, and reports whether every
// byte reached the file.
#include <cstdio>
#include <string>

namespace velmora {

// Writes `text` to `file` with a stream buffer large enough to hold it at once, then
// flushes. Returns false when any byte could not be written.
bool writeBlock(std::FILE* file, const std::string& text);

// Opens `path` with `mode`, writes `text` as one block and closes it. Returns false
// when the file cannot be opened, written or closed; `opened` tells which failed.
bool writeWholeFile(const std::string& path, const char* mode, const std::string& text, bool& opened);

// printf-style formatting into a std::string.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace velmora
