// The plain matchers of the test support accept the shapes the tests look for and
// nothing near them.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/support/text_patterns.h"

namespace velmora::testing {
namespace {

// Tests the two text matchers on strings they must accept and on near misses they must reject.
// Number cases go straight to isSixDigitExponent, while progress cases are put together from the
// shared line and end texts and passed to isProgressThenEnd with the expected number of lines.
// Most rejected texts differ from a valid one in a single detail, so a matcher that grows too
// loose fails on a named case.
TEST(TextPatterns, SixDigitExponentTakesExactlyThePrintfShape) {
    for (const char* number : {"1.234567e+01", "-9.000000e-05", "0.000000e+00"})
        EXPECT_TRUE(isSixDigitExponent(number)) << number;
    for (const char* number :
         {"", "1.23456e+01", "1.2345678e+01", "12.345678e+01", "+1.234567e+01", "--1.234567e+01", "1.234567E+01",
          "1.234567e01", "1.234567e+1", "1.234567e+012", "1,234567e+01", "1.234567e+01 ", " 1.234567e+01", "nan"})
        EXPECT_FALSE(isSixDigitExponent(number)) << number;
}

const std::string line =
    "Working... \b|  Time:  12.34 ns (Step #7, Complete: 6.67%) - Remaining: 0:00:00:01         \r";
const std::string end = "\n\n*********** FINISHED ***************\n\n";

TEST(TextPatterns, ProgressLinesAreCountedAndEachIsCheckedWhole) {
    EXPECT_TRUE(isProgressThenEnd(line + line + end, 2));
    EXPECT_TRUE(isProgressThenEnd(
        "Working... \b\\  Time: 0.1234s (Step #10, Complete: 100.00%) - Remaining: 12:34:56:07         \r" + end, 1));
    EXPECT_TRUE(isProgressThenEnd(
        "Working... \b-  Time: 123.45 ps (Step #0, Complete: 0.00%) - Remaining: 0:00:00:00         \r" + end, 1));
    // The count must be exact: one line too few and one too many both fail, as do text after the
    // end message and a missing end message.
    EXPECT_FALSE(isProgressThenEnd(line + end, 2));
    EXPECT_FALSE(isProgressThenEnd(line + line + end, 1));
    EXPECT_FALSE(isProgressThenEnd(line + end + "x", 1));
    EXPECT_FALSE(isProgressThenEnd(line, 1));
    // The first pair names its type so that the rest can be plain braces.
    for (const auto& [from, to] : {std::pair{"\b|", "\b+"},
                                   {" 12.34 ns", " 12.34 us"},
                                   {" 12.34 ns", "1234567 ns"},
                                   {"6.67%", "6.7%"},
                                   {"#7", "#"},
                                   {"0:00:00:01", "0:0:00:01"},
                                   {"01         \r", "01        \r"}}) {
        std::string changed = line;
        // Each from text must occur in line, because replace throws when find returns npos.
        changed.replace(changed.find(from), std::string(from).size(), to);
        EXPECT_FALSE(isProgressThenEnd(changed + end, 1)) << changed;
    }
}

}  // namespace
}  // namespace velmora::testing
