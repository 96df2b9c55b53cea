// The engineering-prefix number printer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "tests/support/test_support.h"
#include "velmora/config/engineering_format.h"
#include "velmora/driver/storage/console.h"

namespace velmora::testing {
namespace {

// Checks the printed text and the scaling decade of the engineering format. This helper opens a
// `CapturedConsole` before it prints to `outputStream()`, so each call returns the text of one
// number alone.
std::string printed(float value) {
    CapturedConsole console;
    formatEngineering(value, outputStream());
    return console.output();
}

// The prefix changes at whole natural logarithms, not at powers of 1000. As e^9 is about 8103.08,
// 8103 still prints without a prefix, while 8104 becomes " 8.10 k".
TEST(FormatEngineering, PrintsEveryPrefixRowAndTheEdges) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, " 0.00"},
        {0.004f, " 4.00 m"},
        {0.06f, "60.00 m"},
        {1000.0f, "1000.00"},
        {8103.0f, "8103.00"},
        {8104.0f, " 8.10 k"},
        {299792458.0f, "299.79 M"},
        {4.9965e9f, " 5.00 G"},
        {0.5f, " 0.50"},
        {3.8e-16f, " 0.38 f"},
        {2e-15f, " 2.00 f"},
        {3e-12f, " 3.00 p"},
        {5e-9f, " 5.00 n"},
        {7e-6f, " 7.00 \xB5"},
        {2e12f, "2000.00 G"},
        {5e12f, " 5.00 T"},
        {27300.0f, "27.30 k"},
        {301612.0f, "301.61 k"},
        {1e20f, "1.00e+20"},
        {1e-30f, "1.00e-30"},
        // Zero and below print unscaled, keeping the sign.
        {-2.0f, "-2.00"},
        {-1e10f, "-10000000000.00"},
        // No logarithm for these: unscaled, never a decade.
        {inf, "  inf"},
        {-inf, " -inf"},
        {std::nanf(""), "  nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(printed(c.value), c.text) << "value " << c.value;
}

TEST(FormatEngineering, DecadeChangesAtWholeNaturalLogarithms) {
    // e = trunc(ln x) -> d: -8..-6 -> -3, -5..-4 -> -2, -3..-2 -> -1, -1..3 -> 0,
    // 4..5 -> 1, 6..8 -> 2, 9..10 -> 3.
    const int expected[] = {-3, -3, -3, -2, -2, -1, -1, 0, 0, 0, 0, 0, 1, 1, 2, 2, 2, 3, 3};
    for (int e = -8; e <= 10; ++e) {
        // The half step away from zero keeps x clear of the boundaries: e = -3 uses exp(-3.5),
        // whose logarithm truncates back to -3. For e = 0 the value is exactly 1.
        const double x = std::exp(e + (e > 0 ? 0.5 : e < 0 ? -0.5 : 0.0));
        EXPECT_EQ(engineeringDecade(x), expected[e + 8]) << "e = " << e;
    }
}

}  // namespace
}  // namespace velmora::testing
