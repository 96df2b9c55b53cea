#pragma once
// Blank-separated fields of one configuration value line, read the way the
// scanf conversions %d and %f/%g read them: leading white space is skipped, a field
// ends where its number ends, and anything after the last field is ignored.
//
// Unlike scanf, a field fails instead of reaching undefined behaviour: an integer that
// does not fit its type, or a real that is not finite (inf, nan, or beyond the float
// range), counts as a field that could not be read.
#include <cstdint>
#include <string>

namespace velmora {

class FieldScanner {
public:
    explicit FieldScanner(const std::string& line) : position_(line.c_str()) {}

    // Each reads the next field into `value` and returns true; once a field has
    // failed, this and every later call return false and leave `value` unchanged.
    bool integer(int& value);
    bool integer(std::int64_t& value);
    bool real(float& value);

private:
    const char* position_;
    bool failed_ = false;
};

}  // namespace velmora
