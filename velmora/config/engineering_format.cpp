#include "velmora/config/engineering_format.h"

#include <cmath>

namespace velmora {

namespace {

struct PrefixRow {
    double scale;
    const char* format;
};

// One row per group of three decades, from femto (decade -15) to tera (decade 12).
// The micro sign is the Latin-1 byte 0xB5.
constexpr PrefixRow prefixRows[] = {
    {1e15, "%5.2f f"}, {1e12, "%5.2f p"}, {1e9, "%5.2f n"},  {1e6, "%5.2f \xB5"}, {1e3, "%5.2f m"},
    {1.0, "%5.2f"},    {1e-3, "%5.2f k"}, {1e-6, "%5.2f M"}, {1e-9, "%5.2f G"},   {1e-12, "%5.2f T"},
};
constexpr int lowestDecade = -15;
constexpr int highestDecade = 14;

}  // namespace

int engineeringDecade(double x) {
    if (!(x > 0.0)) return 0;
    // Truncating ln x first makes the prefix change at whole values of ln x
    // (8103 stays unscaled, 8104 becomes 8.10 k).
    const int naturalExponent = static_cast<int>(std::log(x));
    return static_cast<int>(naturalExponent / std::log(10.0) - 0.5);
}

void formatEngineering(float value, std::FILE* stream) {
    const double x = value;
    // Infinity and NaN have no logarithm to truncate; they print unscaled
    // ("  inf", " -inf", "  nan").
    if (!std::isfinite(x)) {
        std::fprintf(stream, "%5.2f", x);
        return;
    }
    const int decade = engineeringDecade(x);
    if (decade < lowestDecade || decade > highestDecade) {
        std::fprintf(stream, "%5.2e", x);
        return;
    }
    const PrefixRow& row = prefixRows[(decade - lowestDecade) / 3];
    std::fprintf(stream, row.format, x * row.scale);
}

}  // namespace velmora
