// quillet1 --help, -h and --version answer without running the demonstration; an unknown
// option is refused before anything is written into the working directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace quillet1 {
namespace {

using velmora::testing::ProgramRun;

struct Answer {
    std::string arguments;
    int exitStatus;
    std::string outputStart;  // what standard output begins with
    std::string error;
};

TEST(Quillet1CommandLine, HelpVersionAndUnknownOptionsWriteNoFiles) {
    const std::string usage = "Usage: quillet1 [--help | --version]\n";
    const Answer answers[] = {
        {"--help", 0, usage + "\nRuns the fixed waveguide demonstration", ""},
        {"-h", 0, usage + "\nRuns the fixed waveguide demonstration", ""},
        {"--version", 0, "quillet1 ", ""},
        {"ignored --version", 0, "quillet1 ", ""},
        {"--bogus", 3, "", "quillet1: unknown option --bogus\n" + usage},
    };
    for (const Answer& answer : answers) {
        const std::string directory = velmora::testing::makeTemporaryDirectory("quillet1-options");
        const ProgramRun run =
            velmora::testing::runProgram(std::string("'") + QUILLET1_EXECUTABLE + "' " + answer.arguments, directory);
        EXPECT_EQ(run.exitStatus, answer.exitStatus) << answer.arguments;
        EXPECT_EQ(run.output.rfind(answer.outputStart, 0), 0u) << answer.arguments << ": " << run.output;
        EXPECT_EQ(run.error, answer.error) << answer.arguments;
        EXPECT_TRUE(std::filesystem::is_empty(directory)) << answer.arguments;
        std::filesystem::remove_all(directory);
    }
}

}  // namespace
}  // namespace quillet1
