// The text of single-precision values in the written files: shortest round trip, fixed
// or exponent notation by length, two exponent digits at least.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "velmora/config/shortest_float_text.h"

namespace velmora {
namespace {

TEST(ShortestFloatText, GivesTheShortestFormThatReadsBackToTheSameFloat) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1.0f, "1"},
        {0.1f, "0.1"},      // not 0.100000001
        {-0.9f, "-0.9"},    // a negative time step
        {0.005f, "0.005"},  // fixed is shorter than 5e-03
        {3e-5f, "3e-05"},   // exponent is shorter; two exponent digits
        {2.4e-9f, "2.4e-09"},
        {1e10f, "1e+10"},
        {123456789.0f, "123456792"},  // as short as 123456790 and nearer: the value itself
        {1e9f, "1e+09"},
        {10000.0f, "10000"},  // as long as 1e+04: a tie goes to fixed
        {100000.0f, "1e+05"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
    };
    for (const auto& c : cases) {
        const std::string text = shortestFloatText(c.value);
        EXPECT_EQ(text, c.text) << c.value;
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), c.value) << text << " reads back";
    }
}

}  // namespace
}  // namespace velmora
