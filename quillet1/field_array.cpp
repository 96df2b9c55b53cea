#include "quillet1/field_array.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "quillet1/constants.h"

namespace quillet1 {

namespace {

[[noreturn]] void reportNoMemory(const std::string& name, int extent1, int extent2, int extent3,
                                 const RunEnvironment& environment) {
    std::fprintf(environment.errors, "Not enough memory for the field array %s (%d x %d x %d doubles)\n", name.c_str(),
                 extent1, extent2, extent3);
    throw RunAborted{EXIT_NO_MEMORY};
}

// `count` elements of `T` from the environment's memory source; nullptr on failure.
template <typename T>
T* obtain(std::size_t count, const RunEnvironment& environment) {
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    // Never ask for zero bytes: malloc(0) may answer nullptr, which is no failure.
    return static_cast<T*>(environment.obtainMemory(std::max<std::size_t>(count * sizeof(T), 1)));
}

// Bytes of the values of an array of these extents, or -1 when they do not fit the
// int byte count of the run.
std::int64_t valueBytes(int extent1, int extent2, int extent3) {
    if (extent1 < 0 || extent2 < 0 || extent3 < 0) return -1;
    std::int64_t plane = static_cast<std::int64_t>(extent1) * extent2;  // below 2^62
    if (plane != 0 && extent3 > INT_MAX / 8 / plane) return -1;
    return 8 * plane * extent3;
}

}  // namespace

FieldArray::~FieldArray() { release(); }

void FieldArray::release() {
    if (planes_ == nullptr) return;
    for (int i = 0; i < extent1_; ++i) {
        if (planes_[i] == nullptr) continue;
        for (int j = 0; j < extent2_; ++j) std::free(planes_[i][j]);
        std::free(planes_[i]);
    }
    std::free(planes_);
    planes_ = nullptr;
}

void FieldArray::allocate(const std::string& name, int extent1, int extent2, int extent3, int& allocatedBytes,
                          const RunEnvironment& environment) {
    release();
    std::int64_t bytes = valueBytes(extent1, extent2, extent3);
    if (bytes < 0 || bytes > INT_MAX - static_cast<std::int64_t>(std::max(allocatedBytes, 0)))
        reportNoMemory(name, extent1, extent2, extent3, environment);
    extent1_ = extent1;
    extent2_ = extent2;
    extent3_ = extent3;
    // The tables are cleared as soon as they exist, so that a failure half-way
    // leaves an array that can still be released.
    planes_ = obtain<double**>(extent1, environment);
    if (planes_ == nullptr) reportNoMemory(name, extent1, extent2, extent3, environment);
    std::fill_n(planes_, extent1, nullptr);
    for (int i = 0; i < extent1; ++i) {
        planes_[i] = obtain<double*>(extent2, environment);
        if (planes_[i] == nullptr) reportNoMemory(name, extent1, extent2, extent3, environment);
        std::fill_n(planes_[i], extent2, nullptr);
        for (int j = 0; j < extent2; ++j) {
            planes_[i][j] = obtain<double>(extent3, environment);
            if (planes_[i][j] == nullptr) reportNoMemory(name, extent1, extent2, extent3, environment);
            std::fill_n(planes_[i][j], extent3, 0.0);
        }
    }
    allocatedBytes += static_cast<int>(bytes);
}

}  // namespace quillet1
