/*
 * Matches printed text against a fixed shape by consuming it from the front. The two public
 * matchers chain scanner steps with &&, so the first step that fails ends the match, and a closing
 * atEnd refuses anything left over.
 */
#include "tests/support/text_patterns.h"

#include <initializer_list>

namespace velmora::testing {

bool TextScanner::literal(std::string_view piece) {
    // substr stops at the end of the text, so a remainder shorter than the piece compares unequal
    // instead of being overread.
    if (rest_.substr(0, piece.size()) != piece) return false;
    rest_.remove_prefix(piece.size());
    return true;
}

bool TextScanner::run(std::string_view allowed, std::size_t least, std::size_t most) {
    std::size_t length = 0;
    while (length < most && length < rest_.size() && allowed.find(rest_[length]) != std::string_view::npos) ++length;
    if (length < least) return false;
    rest_.remove_prefix(length);
    return true;
}

bool isSixDigitExponent(std::string_view text) {
    TextScanner scanner(text);
    // The result is dropped because the sign is optional: "-1.500000e-03" and "1.500000e-03" both
    // match.
    scanner.literal("-");
    return scanner.exactly(TextScanner::decimalDigits, 1) && scanner.literal(".") &&
           scanner.exactly(TextScanner::decimalDigits, 6) && scanner.literal("e") && scanner.exactly("+-", 1) &&
           scanner.exactly(TextScanner::decimalDigits, 2) && scanner.atEnd();
}

namespace {

// "[ 0-9.]{5,6}( [pn])?s": the field takes its blanks too, so the width that leaves a
// unit behind it is tried for both widths (at most one of them can be followed by one).
bool timeField(TextScanner& scanner) {
    for (const std::size_t width : {6u, 5u}) {
        // Matching on a copy keeps the scanner in place for the second width: "12.34 ns" fails at
        // six, which swallows the blank before the unit, and matches at five.
        TextScanner trial = scanner;
        if (trial.exactly(" 0123456789.", width) &&
            (trial.literal(" ps") || trial.literal(" ns") || trial.literal("s"))) {
            scanner = trial;
            return true;
        }
    }
    return false;
}

// A failure part way leaves the scanner advanced, unlike a single scanner step, so the caller must
// give up rather than retry.
bool progressLine(TextScanner& scanner) {
    const std::string_view digit = TextScanner::decimalDigits;
    return scanner.literal("Working... \b") && scanner.exactly("|/-\\", 1) && scanner.literal("  Time: ") &&
           timeField(scanner) && scanner.literal(" (Step #") && scanner.digits() && scanner.literal(", Complete: ") &&
           scanner.digits() && scanner.literal(".") && scanner.exactly(digit, 2) &&
           scanner.literal("%) - Remaining: ") && scanner.digits() && scanner.literal(":") &&
           scanner.exactly(digit, 2) && scanner.literal(":") && scanner.exactly(digit, 2) && scanner.literal(":") &&
           scanner.exactly(digit, 2) && scanner.literal("         \r");
}

}  // namespace

bool isProgressThenEnd(std::string_view text, int count) {
    TextScanner scanner(text);
    for (int line = 0; line < count; ++line)
        if (!progressLine(scanner)) return false;
    return scanner.literal("\n\n*********** FINISHED ***************\n\n") && scanner.atEnd();
}

}  // namespace velmora::testing
