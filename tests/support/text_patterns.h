#pragma once
// Plain matchers for the texts the programs print whose exact bytes vary from run to run
// (numbers of a record, progress lines with a wall-clock estimate): each checks the whole
// text against its shape, byte class by byte class.
#include <cstddef>
#include <string_view>

namespace velmora::testing {

// Reads a text from the front. Each step consumes what it expects and returns true, or
// consumes nothing and returns false.
class TextScanner {
public:
    explicit TextScanner(std::string_view text) : rest_(text) {}
    // Exactly these bytes.
    bool literal(std::string_view piece);
    // Between `least` and `most` bytes, each one of `allowed`, as many as there are.
    bool run(std::string_view allowed, std::size_t least, std::size_t most);
    // Exactly `count` bytes, each one of `allowed`.
    bool exactly(std::string_view allowed, std::size_t count) { return run(allowed, count, count); }
    // One or more decimal digits.
    bool digits() { return run(decimalDigits, 1, std::string_view::npos); }
    bool atEnd() const { return rest_.empty(); }

    static constexpr std::string_view decimalDigits = "0123456789";

private:
    std::string_view rest_;
};

// A number as "%.6e" prints it: -?d.dddddde[+-]dd, the whole text.
bool isSixDigitExponent(std::string_view text);

// `count` progress lines of the time loop, each ended by a carriage return, then the end
// message "\n\n*********** FINISHED ***************\n\n", and nothing else:
//   "Working... \b" one of |/-\  "  Time: " 5 or 6 of [ 0-9.], an optional " p" or " n",
//   "s (Step #" digits ", Complete: " digits "." 2 digits "%) - Remaining: "
//   digits ":" 2 digits ":" 2 digits ":" 2 digits, nine blanks, "\r"
bool isProgressThenEnd(std::string_view text, int count);

}  // namespace velmora::testing
