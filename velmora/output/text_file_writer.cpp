#include "velmora/output/text_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <filesystem>

namespace velmora {

namespace {

// A link to a character device (/dev/null, /dev/full, a terminal) is a sink the user
// chose; writing through it overwrites no file.
bool linksToCharacterDevice(const std::string& path) {
    struct stat target {};
    return stat(path.c_str(), &target) == 0 && S_ISCHR(target.st_mode);
}

}  // namespace

std::FILE* openOutputFile(const std::string& path, const char* mode) {
    const bool append = mode[0] == 'a';
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    struct stat entry {};
    const bool link = lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
    if (!(link && linksToCharacterDevice(path))) {
        // Any other link is removed, not written through; O_NOFOLLOW then refuses one
        // that appears in between (and one met when appending).
        flags |= O_NOFOLLOW;
        if (link && !append) unlink(path.c_str());
    }
    const int descriptor = ::open(path.c_str(), flags, 0666);
    if (descriptor < 0) return nullptr;
    std::FILE* file = fdopen(descriptor, mode);
    if (file == nullptr) ::close(descriptor);
    return file;
}

TextFileWriter::~TextFileWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

bool TextFileWriter::open(const std::string& path, const char* mode) {
    path_ = path;
    file_ = openOutputFile(path, mode);
    if (file_ == nullptr) return false;
    std::setvbuf(file_, buffer_, _IOFBF, sizeof buffer_);
    // Where this block begins: the end of the file when appending, 0 otherwise.
    start_ = std::fseek(file_, 0, SEEK_END) == 0 ? std::ftell(file_) : -1;
    return true;
}

void TextFileWriter::print(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(file_, format, arguments);
    va_end(arguments);
}

void TextFileWriter::write(const std::string& text) { std::fwrite(text.data(), 1, text.size(), file_); }

bool TextFileWriter::close() {
    const bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!(written && closed)) takeBackFailedWrite(path_, start_);
    return written && closed;
}

bool writeBlock(std::FILE* file, const std::string& text) {
    std::size_t written = std::fwrite(text.data(), 1, text.size(), file);
    return written == text.size() && std::fflush(file) == 0;
}

bool writeWholeFile(const std::string& path, const char* mode, const std::string& text, bool& opened) {
    TextFileWriter writer;
    opened = writer.open(path, mode);
    if (!opened) return false;
    writer.write(text);
    return writer.close();
}

void takeBackFailedWrite(const std::string& path, long length) {
    if (length < 0) return;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return;
    // The run is ending with its message anyway; a file that cannot be cut stays as it is.
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(length), error);
}

std::string formatText(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list copy;
    va_copy(copy, arguments);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

}  // namespace velmora
