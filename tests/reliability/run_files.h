#pragma once
// What a run leaves in its run directory, seen line by line: whether a trace or
// stimulus file holds only complete, well-formed lines, and whether one file is a
// line-by-line beginning of another.
#include <string>

namespace velmora::testing {

// Empty when `text` holds only complete lines ("\n"-ended): `headerLines` lines
// beginning with "#" (or none, when the file ends before its header block), then
// records of exactly `columns` numbers each; otherwise a description of the first
// fault found.
std::string lineFault(const std::string& text, std::size_t headerLines, std::size_t columns);

// Whether `part` is made of whole lines at the beginning of `whole`.
bool isLinePrefix(const std::string& part, const std::string& whole);

// The number of lines of `text`, counting a last line without a line end.
std::size_t lineCount(const std::string& text);

}  // namespace velmora::testing
