#include "velmora/config/config_line_reader.h"

#include <cstdarg>

#include "velmora/driver/storage/console.h"

namespace velmora {

namespace {

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Consumes white space up to the first character of the next line's content; returns
// that character (not consumed) or EOF.
int skipBlanks(ConfigReader& reader) {
    std::FILE* file = reader.file.get();
    int c = std::getc(file);
    while (c != EOF && isBlank(c)) {
        if (c == '\n') ++reader.nextLineNumber;
        c = std::getc(file);
    }
    if (c != EOF) std::ungetc(c, file);
    return c;
}

// Reads the rest of the current line into reader.line and consumes its line end.
// Returns the full length of the content, which may exceed what was kept.
std::size_t readLineContent(ConfigReader& reader) {
    std::FILE* file = reader.file.get();
    reader.line.clear();
    std::size_t length = 0;
    for (int c = std::getc(file); c != EOF; c = std::getc(file)) {
        if (c == '\n') {
            ++reader.nextLineNumber;
            break;
        }
        if (length < maxLineLength) reader.line.push_back(static_cast<char>(c));
        if (++length == unendingLineLength) {
            reader.stopped = true;
            break;
        }
    }
    return length;
}

}  // namespace

LineStatus readConfigLine(ConfigReader& reader) {
    while (!reader.stopped && skipBlanks(reader) != EOF) {
        const long lineNumber = reader.nextLineNumber;
        const std::size_t length = readLineContent(reader);
        if (reader.stopped) {
            warn(reader, "WARNING: line %ld does not end within %zu characters; reading stops there!\n", lineNumber,
                 unendingLineLength);
            break;
        }
        const bool comment = reader.line[0] == '#';
        if (length > maxLineLength) {
            warn(reader, "WARNING: line %ld is longer than %zu characters!\n", lineNumber, maxLineLength);
            if (!comment) return LineStatus::tooLong;
            continue;
        }
        if (!comment) return LineStatus::value;
    }
    reader.line.assign(1, '#');
    return LineStatus::endOfFile;
}

void warn(ConfigReader& reader, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(errorStream(), format, arguments);
    va_end(arguments);
    reader.fault = true;
}

void warnUnreadable(ConfigReader& reader, const char* whatFormat, int number) {
    std::fputs("WARNING: could not read ", errorStream());
    std::fprintf(errorStream(), whatFormat, number);
    std::fputs("!\n", errorStream());
    reader.fault = true;
}

}  // namespace velmora
