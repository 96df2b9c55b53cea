/*
 * Scans run-file text already read into memory, line by line, and reports the first fault as a
 * message that quotes at most 80 characters of the line.
 */
#include "tests/reliability/run_files.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace velmora::testing {

namespace {

bool isNumber(const std::string& field) {
    errno = 0;
    char* end = nullptr;
    // strtod also accepts "nan" and "inf", so non-finite values pass here and callers must look
    // for them separately.
    std::strtod(field.c_str(), &end);
    return !field.empty() && *end == '\0';
}

}  // namespace

std::string lineFault(const std::string& text, std::size_t headerLines, std::size_t columns) {
    if (text.empty()) return "";
    if (text.back() != '\n') return "the last line is incomplete";
    std::istringstream in(text);
    std::size_t number = 0;
    const bool hasHeader = headerLines > 0 && text[0] == '#';
    for (std::string line; std::getline(in, line); ++number) {
        const std::string where = "line " + std::to_string(number + 1) + " \"" + line.substr(0, 80) + "\": ";
        // Text that ends inside its header passes: 2 "#" lines where 4 are expected give no fault.
        if (hasHeader && number < headerLines) {
            if (line.empty() || line[0] != '#') return where + "header line expected";
            continue;
        }
        if (headerLines > 0 && !hasHeader) return where + "records before the header";
        std::istringstream fields(line);
        std::size_t count = 0;
        for (std::string field; fields >> field; ++count)
            if (!isNumber(field)) return where + "not a number: " + field;
        // A blank line yields 0 fields, so it is a fault unless columns is 0.
        if (count != columns) return where + std::to_string(count) + " columns, not " + std::to_string(columns);
    }
    return "";
}

bool isLinePrefix(const std::string& part, const std::string& whole) {
    // compare stops at the end of whole, so a longer part compares unequal.
    return (part.empty() || part.back() == '\n') && whole.compare(0, part.size(), part) == 0;
}

std::size_t lineCount(const std::string& text) {
    std::size_t count = 0;
    for (char c : text) count += c == '\n';
    // "a\nb" has one line end and counts as 2.
    return count + (!text.empty() && text.back() != '\n');
}

}  // namespace velmora::testing
