#pragma once
// Shared pieces of the quillet1 tests: captured console streams, a scratch output
// directory, an environment that does not sleep, and a waveguide advanced in memory.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "quillet1/quillet1_state.h"
#include "quillet1/run_environment.h"

namespace quillet1::testing {

// A stream backed by a temporary file, readable back as text at any time.
class CapturedStream {
public:
    CapturedStream();
    ~CapturedStream();
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;
    std::FILE* file() const { return file_; }
    std::string text() const;

private:
    std::FILE* file_;
};

// A run environment writing into a fresh temporary directory (removed at the end),
// with both console streams captured and the pause between open attempts counted
// instead of slept.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    const std::string root;  // the temporary directory, removed at the end
    RunEnvironment environment;
    CapturedStream console;
    CapturedStream errors;
    int pauses = 0;

    std::string path(const std::string& name) const { return environment.directory + "/" + name; }
};

// The waveguide of the program, set up in memory.
std::unique_ptr<Quillet1State> makeWaveguide(const RunEnvironment& environment);
// Runs the iterations first .. end-1 of the time loop without console or frames;
// from a fresh waveguide and first = 0 the field is then the one of frame `end`.
void advanceIterations(Quillet1State& state, int first, int end);

// Splits text into lines at "\n" (a final line without "\n" is kept).
std::vector<std::string> splitLines(const std::string& text);

}  // namespace quillet1::testing
