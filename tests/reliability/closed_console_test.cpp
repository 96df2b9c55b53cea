// Programs started with some of the descriptors 0, 1 and 2 closed: the first file a run
// creates would take the lowest free number and receive the console text. Every run
// here writes files byte for byte the same as a run with its console open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/child_process.h"
#include "tests/run/run_directory.h"

namespace velmora::testing {
namespace {

struct ClosedConsoleCase {
    std::string name;
    bool quillet1;  // else velmora
    bool unstable;  // velmora: a run that ends with a warning on the error stream
    std::vector<int> closed;
    std::vector<std::string> files;
};

void PrintTo(const ClosedConsoleCase& c, std::ostream* os) { *os << c.name; }

ConfigurationText scene(bool unstable) {
    ConfigurationText c;
    c.simulationLength = "1e-10";
    if (unstable) {  // a permittivity of 0.25 breaks the Courant limit within some 30 steps
        c.simulationLength = "5e-9";
        c.materials = {"0.25 0"};
        c.materialBoxes = {"0 0 0 11 11 11 2"};
    }
    return c;
}

// Runs the case's program in a fresh directory, with the given descriptors closed.
ChildRun runIn(const std::string& directory, const ClosedConsoleCase& c, const std::vector<int>& closed) {
    ChildOptions options;
    options.closedDescriptors = closed;
    if (c.quillet1) {
        options.executable = QUILLET1_EXECUTABLE;
        options.workingDirectory = directory;
    } else {
        writeFile(directory + "/sim.cfg", scene(c.unstable).text());
        options.arguments = {directory};
    }
    return runVelmoraChild(options);
}

class ClosedConsoleTest : public ::testing::TestWithParam<ClosedConsoleCase> {};

TEST_P(ClosedConsoleTest, FilesAreTheSameAsWithTheConsoleOpen) {
    const ClosedConsoleCase& c = GetParam();
    const std::string reference = makeTemporaryDirectory("velmora-console-open");
    const std::string closed = makeTemporaryDirectory("velmora-console-closed");
    const ChildRun open = runIn(reference, c, {});
    const ChildRun run = runIn(closed, c, c.closed);
    EXPECT_EQ(run.exitCode, open.exitCode);
    EXPECT_EQ(run.signal, 0);
    for (const std::string& file : c.files) {
        const std::string expected = readFile(reference + "/" + file);
        EXPECT_FALSE(expected.empty()) << file;
        EXPECT_EQ(readFile(closed + "/" + file), expected) << file;
    }
    std::filesystem::remove_all(reference);
    std::filesystem::remove_all(closed);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, ClosedConsoleTest,
    ::testing::Values(
        ClosedConsoleCase{"VelmoraWithoutStandardOutput", false, false, {1}, {"stimulus.out", "output.dat"}},
        ClosedConsoleCase{"VelmoraWithoutStandardErrorWarning", false, true, {2}, {"stimulus.out", "output.dat"}},
        ClosedConsoleCase{"VelmoraWithoutOutputAndErrorStreams", false, true, {1, 2}, {"stimulus.out", "output.dat"}},
        ClosedConsoleCase{"Quillet1WithoutStandardOutput", true, false, {1}, {"Quillet1c.viz", "c_000000.bob"}},
        ClosedConsoleCase{
            "Quillet1WithoutOutputAndErrorStreams", true, false, {1, 2}, {"Quillet1c.viz", "c_000000.bob"}}),
    [](const ::testing::TestParamInfo<ClosedConsoleCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velmora::testing
