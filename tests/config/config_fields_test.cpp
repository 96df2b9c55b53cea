// Fields of a value line, read the way the scanf conversions read them, without
// undefined behaviour on values that do not fit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "velmora/config/config_fields.h"

namespace velmora {
namespace {

// Conversion stops at the first character that does not fit, so "1.5" gives 1 and "0x10" gives 0,
// its digits being decimal. A sign needs a digit right after it. One step past either int limit is
// refused rather than wrapped.
TEST(FieldScanner, ReadsIntegersLikeScanfAndRefusesOverflow) {
    const struct {
        const char* line;
        bool read;
        int value;
    } cases[] = {
        {"10 steps", true, 10},
        {"  \t-7", true, -7},
        {"+5", true, 5},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"007", true, 7},
        {"1.5", true, 1},
        {"0x10", true, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999999", false, 0},
        {"abc", false, 0},
        {"-", false, 0},
        {"+ 5", false, 0},
        {"", false, 0},
        {"# 3", false, 0},
    };
    for (const auto& c : cases) {
        // The string is named so that it outlives the scanner, whether that copies the text or
        // refers to it.
        const std::string line = c.line;
        int value = 0;
        FieldScanner scanner(line);
        EXPECT_EQ(scanner.integer(value), c.read) << '"' << c.line << '"';
        EXPECT_EQ(value, c.value) << '"' << c.line << '"';
    }
}

// 4294967296000 is 1000 times 2^32, so its low 32 bits are zero and a scanner that narrowed to 32
// bits would give 0. The other rows sit at the limits and one step beyond.
TEST(FieldScanner, ReadsSixtyFourBitIntegersToTheirLimits) {
    const struct {
        const char* line;
        bool read;
        std::int64_t value;
    } cases[] = {
        {"4294967296000", true, 4294967296000},    {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN}, {"9223372036854775808", false, 0},
        {"-9223372036854775809", false, 0},
    };
    for (const auto& c : cases) {
        const std::string line = c.line;
        std::int64_t value = 0;
        FieldScanner scanner(line);
        EXPECT_EQ(scanner.integer(value), c.read) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
}

// Too small and too large differ: 1e-50 underflows to 0 and is accepted, while 1e39 lies above the
// largest float, about 3.4e38, and is refused. Infinities and NaN are refused although scanf reads
// them. "0x1p3" is 1 times 2^3, so 8.
TEST(FieldScanner, ReadsFiniteRealsInEveryScanfFormAndRefusesTheRest) {
    const struct {
        const char* line;
        bool read;
        float value;
    } cases[] = {
        {"1e-9", true, 1e-9f},   {" -0.99", true, -0.99f},   {".5", true, 0.5f},        {"5.", true, 5.0f},
        {"2E3x", true, 2000.0f}, {"0x1p3", true, 8.0f},      {"3.4e38", true, 3.4e38f}, {"1e-50", true, 0.0f},
        {"inf", false, 0.0f},    {"-infinity", false, 0.0f}, {"nan", false, 0.0f},      {"1e39", false, 0.0f},
        {"-1e39", false, 0.0f},  {"e5", false, 0.0f},        {"-", false, 0.0f},        {"", false, 0.0f},
    };
    for (const auto& c : cases) {
        const std::string line = c.line;
        float value = 0.0f;
        FieldScanner scanner(line);
        EXPECT_EQ(scanner.real(value), c.read) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
}

TEST(FieldScanner, StopsAtTheFirstFailedFieldAndKeepsWhatWasRead) {
    const std::string line = "1 2.5 3";
    int first = 0, second = 0, third = 0;
    FieldScanner scanner(line);
    EXPECT_TRUE(scanner.integer(first));
    EXPECT_TRUE(scanner.integer(second));  // "2", the rest ".5 3" stays
    EXPECT_FALSE(scanner.integer(third));  // ".5" is no integer
    // Starting from -1 shows that a refused read leaves the variable alone; a 0 could also have
    // been written.
    float later = -1.0f;
    EXPECT_FALSE(scanner.real(later));  // nothing after a failure
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(third, 0);
    EXPECT_EQ(later, -1.0f);

    const std::string mixed = "7 1.5e2 -3";
    int type = 0, component = 0;
    float amplitude = 0.0f;
    FieldScanner fields(mixed);
    // && evaluates from left to right and stops at a failure, so the fields are taken in line
    // order. Reading 1.5e2 as a real consumes the exponent too, leaving -3 for the last field.
    EXPECT_TRUE(fields.integer(type) && fields.real(amplitude) && fields.integer(component));
    EXPECT_EQ(type, 7);
    EXPECT_EQ(amplitude, 150.0f);
    EXPECT_EQ(component, -3);
}

}  // namespace
}  // namespace velmora
