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
// when the file cannot be opened, written or closed; `opened` tells which failed. A
// write that fails part-way (a full disk, a file-size limit) is taken back, so that
// the file ends with the last complete block written before.
bool writeWholeFile(const std::string& path, const char* mode, const std::string& text, bool& opened);

// Cuts the regular file at `path` back to `length` bytes after a failed write, so that
// no torn line is left at its end; anything else (a device, a pipe) is left alone.
void takeBackFailedWrite(const std::string& path, long length);

// printf-style formatting into a std::string.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace velmora
