/*
 * Gives each test a reset process state and a temporary directory, then runs the reader there and
 * returns exit code and console text together.
 */
#include "tests/config/config_reader_fixture.h"

#include <filesystem>

#include "tests/support/test_support.h"
#include "velmora/config/configuration_reader.h"
#include "velmora/driver/process_state.h"

namespace velmora::testing {

void ConfigReaderTest::SetUp() {
    resetProcessState();
    runDirectory = makeTemporaryDirectory("velmora-config");
}

void ConfigReaderTest::TearDown() {
    resetProcessState();
    std::filesystem::remove_all(runDirectory);
}

ReaderRun ConfigReaderTest::read(const std::string& text) {
    writeFile(configPath(), text);
    return readPath(configPath());
}

ReaderRun ConfigReaderTest::readPath(const std::string& path) {
    // The capture must begin before the reader runs, and its text is collected while the object
    // still exists.
    CapturedConsole console;
    const int code = runCatchingProcessEnd([&] { readConfiguration(runDirectory, path); });
    return {code, console.output(), console.error()};
}

// The text contains configPath(), so it fits only runs made through read() or on that same path.
std::string ConfigReaderTest::refusal() const {
    return "Since there is something wrong, please correct your configfile (" + configPath() +
           ") and restart the program.\n";
}

}  // namespace velmora::testing
