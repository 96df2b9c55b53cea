#pragma once
// Writes text files so that a run ended at any moment leaves only complete lines
// behind, and reports whether every byte reached the file.
//
// A file is written through a fixed stream buffer of `textBufferBytes`: a block up to
// that size (a trace record of some thousand receivers, a stimulus line) reaches the
// system in one write; a longer one in several, so the memory a write needs does not
// grow with the receiver count or the plane size. A write that fails part-way (a full
// disk, a file-size limit) is taken back, so that the file ends with the last complete
// block written before.
#include <cstdio>
#include <string>

namespace velmora {

inline constexpr std::size_t textBufferBytes = 64 * 1024;

// Opens an output file of the run for writing: mode "w" creates or truncates it, "a"
// appends to it (creating it when missing). A symbolic link standing at `path` is not
// followed, unless it leads to a character device (/dev/null, /dev/full): "w" replaces
// the link by a new regular file (the link's target stays as it was), "a" refuses to
// open it. Returns nullptr when the file cannot be opened.
std::FILE* openOutputFile(const std::string& path, const char* mode);

// One text file opened, written piece by piece and closed.
class TextFileWriter {
public:
    TextFileWriter() = default;
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;
    ~TextFileWriter();

    // Opens `path` with `mode` ("w" or "a") through openOutputFile; false when it cannot
    // be opened. The block
    // written begins at the end of the file when appending, at 0 otherwise.
    bool open(const std::string& path, const char* mode);
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void write(const std::string& text);
    // Flushes and closes the file. When any byte could not be written, the file is cut
    // back to where this writer began. Returns whether every byte reached the file.
    bool close();

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    long start_ = -1;
    char buffer_[textBufferBytes];
};

// Writes `text` to `file` (a stream with a buffer of its own), then flushes. Returns
// false when any byte could not be written.
bool writeBlock(std::FILE* file, const std::string& text);

// Opens `path` with `mode`, writes `text` and closes it, as TextFileWriter does.
// Returns false when the file cannot be opened, written or closed; `opened` tells
// which failed.
bool writeWholeFile(const std::string& path, const char* mode, const std::string& text, bool& opened);

// Cuts the regular file at `path` back to `length` bytes after a failed write, so that
// no torn line is left at its end; anything else (a device, a pipe) is left alone.
void takeBackFailedWrite(const std::string& path, long length);

// printf-style formatting into a std::string.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace velmora
