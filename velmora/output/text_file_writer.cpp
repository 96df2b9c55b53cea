#include "velmora/output/text_file_writer.h"

#include <cstdarg>
#include <filesystem>
#include <vector>

namespace velmora {

bool writeBlock(std::FILE* file, const std::string& text) {
    // With a buffer that holds the whole block the stream hands it to the system in
    // one write when flushed.
    std::size_t written = std::fwrite(text.data(), 1, text.size(), file);
    return written == text.size() && std::fflush(file) == 0;
}

bool writeWholeFile(const std::string& path, const char* mode, const std::string& text, bool& opened) {
    std::FILE* file = std::fopen(path.c_str(), mode);
    opened = file != nullptr;
    if (!opened) return false;
    std::vector<char> buffer(text.size() + 1);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    // Where this block begins: the end of the file when appending, 0 otherwise.
    const long start = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    bool written = writeBlock(file, text);
    bool closed = std::fclose(file) == 0;
    if (!(written && closed)) takeBackFailedWrite(path, start);
    return written && closed;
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
