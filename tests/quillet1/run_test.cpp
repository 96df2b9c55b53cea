// Whole runs: in-process through runQuillet1, and the built program in a temporary
// working directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "quillet1/mesh.h"
#include "quillet1/quillet1_run.h"
#include "tests/quillet1/quillet1_fixture.h"
#include "tests/support/test_support.h"

namespace quillet1 {
namespace {

using testing::splitLines;
using testing::TestEnvironment;
using velmora::testing::readFile;

// Six digits with leading zeros, so 5 gives c_000005.bob and 1000 gives c_001000.bob.
std::string frameName(int iteration) {
    char name[32];
    std::snprintf(name, sizeof name, "c_%06d.bob", iteration);
    return name;
}

// The loop gives 200 frames, 0 to 995, and the final iteration makes 201.
std::vector<int> frameIterations() {
    std::vector<int> iterations;
    for (int n = 0; n < 1000; n += 5) iterations.push_back(n);
    iterations.push_back(1000);
    return iterations;
}

std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// The extremes that a frame line of the console carries.
struct FrameFragment {
    double min, max;
    int scaledMin, scaledMax;
};

// The tests of this suite share one run, made before the first of them, so its 1000 steps are
// computed once. They must leave its directory and streams as they found them.
class Quillet1Run : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        run_ = new TestEnvironment;
        exitStatus_ = runQuillet1(run_->environment);
    }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    static TestEnvironment* run_;
    static int exitStatus_;
};
TestEnvironment* Quillet1Run::run_ = nullptr;
// Stays -1 until runQuillet1 returns, so a run that never finished cannot pass for status 0.
int Quillet1Run::exitStatus_ = -1;

TEST_F(Quillet1Run, CompletesWithStatusZeroAndNoMessages) {
    EXPECT_EQ(exitStatus_, 0);
    EXPECT_EQ(run_->errors.text(), "");
}

// 1001 iteration lines "#n <n dt>sec", numbered 0 to 1000; the lines of the frame
// iterations carry the frame's extremes, the others nothing more.
TEST_F(Quillet1Run, ConsoleShowsOneLinePerIterationWithTheFrameExtremes) {
    // Only the mesh is derived here, to get dt for the expected times without reading them from
    // the output.
    Quillet1State mesh;
    deriveMesh(mesh);
    std::vector<std::string> lines = splitLines(run_->console.text());
    std::vector<std::string> iterationLines;
    for (const std::string& line : lines)
        if (!line.empty() && line[0] == '#') iterationLines.push_back(line);
    ASSERT_EQ(iterationLines.size(), 1001u);
    for (int n = 0; n <= 1000; ++n) {
        const std::string& line = iterationLines[n];
        char start[64];
        std::snprintf(start, sizeof start, "#%d %lgsec", n, n * mesh.dt);
        const std::size_t startLength = std::strlen(start);
        ASSERT_EQ(line.compare(0, startLength, start), 0) << line;
        const std::string rest = line.substr(startLength);
        if (n % 5 != 0) {
            EXPECT_EQ(rest, "") << line;
            continue;
        }
        FrameFragment f{};
        int consumed = 0;
        // %n is not counted in the result, so four conversions are expected. If the closing
        // parenthesis is missing, sscanf still returns 4 but consumed stays 0, and the next check
        // fails.
        ASSERT_EQ(std::sscanf(rest.c_str(), "\t%lg(%d) < ez BoB < %lg(%d)%n", &f.min, &f.scaledMin, &f.max,
                              &f.scaledMax, &consumed),
                  4)
            << line;
        EXPECT_EQ(consumed, static_cast<int>(rest.size())) << line;
        EXPECT_LE(f.min, f.max);
        // A field of zero scales to 127, the middle of 0 to 254, so a minimum lies at or below it
        // and a maximum at or above it.
        EXPECT_GE(f.scaledMin, 0);
        EXPECT_LE(f.scaledMin, 127);
        EXPECT_GE(f.scaledMax, 127);
        EXPECT_LE(f.scaledMax, 254);
        if (n >= 5) {
            // At least one extreme has to reach its end of the scale; 253 is accepted beside 254
            // for the upper end.
            EXPECT_TRUE(f.scaledMin == 0 || f.scaledMax >= 253) << line;  // each frame on its own scale
        }
    }
    EXPECT_EQ(iterationLines[0], "#0 0sec\t0(127) < ez BoB < 0(127)");
    EXPECT_EQ(iterationLines[1], "#1 2.19002e-12sec");
}

// The report comes first, the first iteration line follows its explanation, and
// the closing report follows the final frame's line.
TEST_F(Quillet1Run, ReportsFrameTheIterationLines) {
    const std::string text = run_->console.text();
    const std::string explanationEnd = "minimum scaled values in parentheses.\n\n#0 0sec\t";
    EXPECT_NE(text.find(explanationEnd), std::string::npos);
    std::size_t last = text.find("\n#1000 2.19002e-09sec\t");
    ASSERT_NE(last, std::string::npos);
    // The search starts past the newline matched above and finds the one that ends line #1000.
    // That newline is already the first of the closing report's two, which is why only two come
    // before the text.
    std::size_t closing = text.find('\n', last + 1);
    EXPECT_EQ(text.compare(closing, 39, "\n\nDynamically allocated 1173832 bytes\n\n"), 0);
    const std::string end = "\n\nbob -cmap vorelGbry.cmap -s 133x21x9 *.bob\n\nviz Quillet1c.viz\n\n\n\n\n";
    // Without this check the unsigned subtraction below would wrap on a shorter text.
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

// 201 frames of 25137 bytes and a 406-line index that lists them in order; the
// run-wide range of the closing report is the range over the listed frames.
TEST_F(Quillet1Run, LeavesTheFramesAndTheirIndex) {
    const std::string directory = run_->environment.directory;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        ++files;
        if (entry.path().extension() == ".bob") {
            // One byte for each of 133 x 21 x 9 = 25137 points.
            EXPECT_EQ(entry.file_size(), 25137u) << entry.path();
        }
    }
    EXPECT_EQ(files, 202);
    // The field is still zero in frame 0, so every byte is 127, the scaled value of zero.
    EXPECT_EQ(readFile(directory + "/c_000000.bob"), std::string(25137, '\x7f'));

    std::vector<std::string> index = splitLines(readFile(directory + "/Quillet1c.viz"));
    ASSERT_EQ(index.size(), 406u);
    EXPECT_EQ(index[0], "#Viz V1.0");
    EXPECT_EQ(index[1], "time: 0 2.19002e-12");
    EXPECT_EQ(index[2], "color: vorelGbry.cmap");
    EXPECT_EQ(index[3], "");
    // Starting from 0 loses nothing, because frame 0 has the range 0 to 0.
    double lowest = 0, highest = 0;
    std::vector<int> iterations = frameIterations();
    for (std::size_t n = 0; n < iterations.size(); ++n) {
        // Four header lines come first, then two per frame: the last frame, n = 200, uses
        // index[404] and index[405], which makes 406 lines.
        EXPECT_EQ(index[4 + 2 * n], "133x21x9 " + frameName(iterations[n]));
        double min = 0, max = 0;
        int consumed = 0;
        const std::string& box = index[5 + 2 * n];
        ASSERT_EQ(std::sscanf(box.c_str(), "bbox: 0.0 0.0 0.0 0.1496 0.0229 0.0102 %lg %lg%n", &min, &max, &consumed),
                  2)
            << box;
        EXPECT_EQ(consumed, static_cast<int>(box.size()));
        lowest = std::min(lowest, min);
        highest = std::max(highest, max);
    }
    const std::string text = run_->console.text();
    EXPECT_NE(text.find("Minimum output value was " + format("%lg", lowest) + " \n"), std::string::npos);
    EXPECT_NE(text.find("Maximum output value was " + format("%lg", highest) + " \n"), std::string::npos);
    // Rules out a run whose field stayed near zero, which would pass the range checks above.
    EXPECT_LT(lowest, -0.5);
    EXPECT_GT(highest, 0.5);
}

// The built program in a working directory holding stale output of an earlier run:
// it replaces the files, prints what the in-process run prints and exits with 0.
TEST_F(Quillet1Run, ProgramWritesTheSameRunIntoItsWorkingDirectory) {
    const std::string directory = velmora::testing::makeTemporaryDirectory("quillet1-program");
    // Longer than the 25137 bytes of a frame, so a file overwritten without being cut short would
    // keep a tail of x and differ.
    velmora::testing::writeFile(directory + "/c_000000.bob", std::string(100000, 'x'));
    velmora::testing::writeFile(directory + "/Quillet1c.viz", std::string(5000, 'x'));
    velmora::testing::ProgramRun program = velmora::testing::runProgram(QUILLET1_EXECUTABLE, directory);

    EXPECT_EQ(program.exitStatus, 0);
    EXPECT_EQ(program.error, "");
    EXPECT_EQ(program.output, run_->console.text());
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        ++files;
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(readFile(entry.path().string()), readFile(run_->environment.directory + "/" + name)) << name;
    }
    // The loop compares only files that exist here, so the count is what shows a missing one.
    EXPECT_EQ(files, 202);
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace quillet1
