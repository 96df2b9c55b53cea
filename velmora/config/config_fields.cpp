#include "velmora/config/config_fields.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace velmora {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

const char* skipBlanks(const char* p) {
    while (isBlank(*p)) ++p;
    return p;
}

// Optional sign, then at least one decimal digit; nullopt when there is no digit or
// the magnitude leaves the 64-bit range.
std::optional<std::int64_t> scanInteger(const char*& position) {
    const char* p = skipBlanks(position);
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return std::nullopt;
    // Accumulate as a negative number, whose range reaches INT64_MIN.
    std::int64_t value = 0;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (; *p >= '0' && *p <= '9'; ++p) {
        const int digit = *p - '0';
        if (value < (lowest + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == lowest) return std::nullopt;
        value = -value;
    }
    position = p;
    return value;
}

}  // namespace

bool FieldScanner::integer(std::int64_t& value) {
    if (failed_) return false;
    const std::optional<std::int64_t> scanned = scanInteger(position_);
    if (!scanned) {
        failed_ = true;
        return false;
    }
    value = *scanned;
    return true;
}

bool FieldScanner::integer(int& value) {
    if (failed_) return false;
    std::int64_t wide = 0;
    const char* start = position_;
    if (!integer(wide)) return false;
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) {
        position_ = start;
        failed_ = true;
        return false;
    }
    value = static_cast<int>(wide);
    return true;
}

bool FieldScanner::real(float& value) {
    if (failed_) return false;
    const char* start = skipBlanks(position_);
    char* end = nullptr;
    // strtof accepts exactly the forms of the scanf real conversions; its result is
    // the correctly rounded float, or infinity when the text lies beyond the range.
    const float scanned = std::strtof(start, &end);
    if (end == start || !std::isfinite(scanned)) {
        failed_ = true;
        return false;
    }
    position_ = end;
    value = scanned;
    return true;
}

}  // namespace velmora
