#pragma once
// A three-dimensional array of doubles indexed [i][j][k] = [x][y][z]: a table of
// plane pointers, each plane a table of row pointers, each row a separately
// allocated contiguous run of doubles (k fastest), so that every update loop runs
// along a row in its innermost index.
#include <string>

#include "quillet1/run_environment.h"

namespace quillet1 {

class FieldArray {
public:
    FieldArray() = default;
    ~FieldArray();
    FieldArray(const FieldArray&) = delete;
    FieldArray& operator=(const FieldArray&) = delete;

    double** operator[](int i) const { return planes_[i]; }
    int extent1() const { return extent1_; }
    int extent2() const { return extent2_; }
    int extent3() const { return extent3_; }
    bool allocated() const { return planes_ != nullptr; }

    // Obtains the plane table, then for each plane its row table and its rows, each
    // row zeroed right after it is obtained. Adds the bytes of the values (8 per
    // double, the pointer tables not counted) to `allocatedBytes`. When memory cannot
    // be obtained it reports on the error stream and throws RunAborted (status 1).
    void allocate(const std::string& name, int extent1, int extent2, int extent3, int& allocatedBytes,
                  const RunEnvironment& environment);

private:
    void release();

    double*** planes_ = nullptr;
    int extent1_ = 0;
    int extent2_ = 0;
    int extent3_ = 0;
};

}  // namespace quillet1
