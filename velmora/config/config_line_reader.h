#pragma once
// Reading a configuration file line by line: the reader's working state, the value
// line reader, the warnings that set the fault flag, and the reading of one row.
//
// Value lines are all lines whose first non-blank character is not "#". Blank lines,
// the indentation of a line and comment lines are skipped everywhere, also before the
// first value line. A line holds at most maxLineLength characters after its
// indentation; a longer line is refused with a warning that names its line number, and
// one without a line end within unendingLineLength characters ends the reading: the
// file then counts as ended there.
// Files with CRLF line ends read as with LF: the carriage return is white space, so it
// ends the last field of a value line, and a line holding only "\r" is blank. (A file
// with CR alone, without LF, is one single line.)
#include <cstdio>
#include <memory>
#include <string>

#include "velmora/config/config_fields.h"

namespace velmora {

inline constexpr std::size_t maxLineLength = 3999;

// A line that has not ended after this many characters is taken as one that never ends
// (a file of zeros without line ends): reading stops there, with a warning.
inline constexpr std::size_t unendingLineLength = 1 << 20;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct ConfigReader {
    std::unique_ptr<std::FILE, FileCloser> file;
    long nextLineNumber = 1;  // number of the physical line the next character starts
    bool fault = false;       // set by every warning; decides the verdict
    bool stopped = false;     // a line did not end: nothing more is read
    std::string line;         // the current value line, without indentation and line end
};

enum class LineStatus {
    value,      // `line` holds the next value line
    tooLong,    // the next value line was longer than maxLineLength (already warned)
    endOfFile,  // no value line is left
};

LineStatus readConfigLine(ConfigReader& reader);

// Prints a warning on the error stream and sets the fault flag.
void warn(ConfigReader& reader, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

enum class RowResult {
    read,        // every field of the row was read
    unreadable,  // the line was there but did not give every field (already warned)
    fileEnded,   // the file ended before the row (already warned)
};

// Reads the next value line and scans its fields with `scanFields(FieldScanner&)`,
// which returns whether every field was read. A row that cannot be read gets one
// warning, "WARNING: could not read <what>!\n", with `what` formatted from
// `whatFormat` and `number` (the position of a line within its list).
template <typename ScanFields>
RowResult readRow(ConfigReader& reader, ScanFields&& scanFields, const char* whatFormat, int number = 0);

// The warning for a row that could not be read.
void warnUnreadable(ConfigReader& reader, const char* whatFormat, int number);

template <typename ScanFields>
RowResult readRow(ConfigReader& reader, ScanFields&& scanFields, const char* whatFormat, int number) {
    switch (readConfigLine(reader)) {
        case LineStatus::tooLong: return RowResult::unreadable;
        case LineStatus::endOfFile: warnUnreadable(reader, whatFormat, number); return RowResult::fileEnded;
        case LineStatus::value: break;
    }
    FieldScanner scanner(reader.line);
    if (scanFields(scanner)) return RowResult::read;
    warnUnreadable(reader, whatFormat, number);
    return RowResult::unreadable;
}

}  // namespace velmora
