// Output files that will not open: a message at every failed attempt, a bounded
// number of attempts with a pause between them, then the run ends with status 2.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "quillet1/quillet1_run.h"
#include "tests/quillet1/quillet1_fixture.h"
#include "tests/support/test_support.h"

namespace quillet1 {
namespace {

using testing::TestEnvironment;

std::string repeated(const std::string& line, int times) {
    std::string text;
    for (int n = 0; n < times; ++n) text += line;
    return text;
}

// A directory in the place of an output file makes every attempt at opening it fail.
TEST(Quillet1FileOpening, GivesUpAfterTenAttemptsOneSecondApart) {
    struct Case {
        const char* blocked;
        int framesBefore;  // volume files written before the blocked one
    };
    for (Case c :
         {Case{"Quillet1c.viz", 0}, Case{"c_000000.bob", 0}, Case{"c_000005.bob", 1}, Case{"c_001000.bob", 200}}) {
        SCOPED_TRACE(c.blocked);
        TestEnvironment test;
        std::filesystem::create_directory(test.path(c.blocked));
        EXPECT_EQ(runQuillet1(test.environment), 2);
        const std::string message =
            std::string("Difficulty opening ") + c.blocked + " : " + std::strerror(EISDIR) + "\n";
        EXPECT_EQ(test.errors.text(), repeated(message, 10) + "Giving up on " + c.blocked + " after 10 attempts\n");
        EXPECT_EQ(test.pauses, 9);
        int frames = 0;
        for (const auto& entry : std::filesystem::directory_iterator(test.environment.directory))
            frames += entry.path().extension() == ".bob" && entry.is_regular_file();
        EXPECT_EQ(frames, c.framesBefore);
    }
}

TEST(Quillet1FileOpening, CarriesOnWhenALaterAttemptSucceeds) {
    TestEnvironment test;
    const std::string blocked = test.path("c_000010.bob");
    std::filesystem::create_directory(blocked);
    test.environment.pauseBetweenAttempts = [&] {
        if (++test.pauses == 3) std::filesystem::remove(blocked);
    };
    EXPECT_EQ(runQuillet1(test.environment), 0);
    const std::string message = std::string("Difficulty opening c_000010.bob : ") + std::strerror(EISDIR) + "\n";
    EXPECT_EQ(test.errors.text(), repeated(message, 3));
    EXPECT_EQ(velmora::testing::readFile(blocked).size(), 25137u);
}

TEST(Quillet1FileOpening, ReportsTheSystemReasonForAMissingDirectory) {
    TestEnvironment test;
    test.environment.directory += "/absent";
    test.environment.openAttempts = 2;
    EXPECT_EQ(runQuillet1(test.environment), 2);
    const std::string message = std::string("Difficulty opening Quillet1c.viz : ") + std::strerror(ENOENT) + "\n";
    EXPECT_EQ(test.errors.text(), message + message + "Giving up on Quillet1c.viz after 2 attempts\n");
    EXPECT_EQ(test.pauses, 1);
}

}  // namespace
}  // namespace quillet1
