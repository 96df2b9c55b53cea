/*
 * Captures what the simulation prints and writes so that a test can read it back, and steps a
 * waveguide entirely in memory. A TestEnvironment points the run at its own directory and at two
 * temporary-file streams, whose text can be read between writes. makeWaveguide builds a state from
 * such an environment, and advanceIterations then moves it on.
 */
#include "tests/quillet1/quillet1_fixture.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "quillet1/field_update.h"
#include "quillet1/setup.h"
#include "tests/support/test_support.h"

namespace quillet1::testing {

CapturedStream::CapturedStream() : file_(std::tmpfile()) {
    if (file_ == nullptr) throw std::runtime_error("tmpfile failed");
}

CapturedStream::~CapturedStream() { std::fclose(file_); }

std::string CapturedStream::text() const {
    std::fflush(file_);
    // The position equals the length only while it stands at the end, so the seek below puts it
    // back there after the read.
    long end = std::ftell(file_);
    std::string contents(static_cast<std::size_t>(end), '\0');
    std::rewind(file_);
    contents.resize(std::fread(contents.data(), 1, contents.size(), file_));
    std::fseek(file_, 0, SEEK_END);
    return contents;
}

TestEnvironment::TestEnvironment()
    : root(velmora::testing::makeTemporaryDirectory("quillet1-test")), environment(standardEnvironment()) {
    environment.directory = root;
    environment.console = console.file();
    environment.errors = errors.file();
    environment.pauseBetweenAttempts = [this] { ++pauses; };
}

TestEnvironment::~TestEnvironment() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::unique_ptr<Quillet1State> makeWaveguide(const RunEnvironment& environment) {
    auto state = std::make_unique<Quillet1State>();
    setUpWaveguide(*state, environment);
    return state;
}

void advanceIterations(Quillet1State& state, int first, int end) {
    for (int iteration = first; iteration < end; ++iteration) {
        beginIteration(state, iteration);
        advanceFields(state);
    }
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        // Skips the newline: "a\n" gives start 2, the size, so no empty last line follows.
        start = end + 1;
    }
    return lines;
}

}  // namespace quillet1::testing
