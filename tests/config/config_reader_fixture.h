#pragma once
// Runs the configuration reader in-process on a file written by the test, with the
// console captured and the process-wide state reset before and after.
#include <gtest/gtest.h>

#include <string>

#include "tests/config/config_text.h"
#include "velmora/driver/process_state.h"

namespace velmora::testing {

struct ReaderRun {
    int exitCode;  // returnedNormally when the file was accepted
    std::string output;
    std::string error;
};

class ConfigReaderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `text` as <run directory>/sim.cfg and reads it.
    ReaderRun read(const std::string& text);
    ReaderRun read(const ConfigText& config) { return read(config.text()); }
    // Reads the file at configPath (which need not exist).
    ReaderRun readPath(const std::string& configPath);

    std::string configPath() const { return runDirectory + "/sim.cfg"; }
    // The verdict that refuses the file written by read().
    std::string refusal() const;

    std::string runDirectory;
};

}  // namespace velmora::testing
