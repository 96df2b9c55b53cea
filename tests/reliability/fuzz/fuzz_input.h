#pragma once
// The input side shared by the fuzzers of the configuration: a run directory in memory
// (/dev/shm when there is one), each input written there as sim.cfg, and the cap on its
// maxMemory row.
//
// Memory cap: a file may legitimately ask for a grid as large as its maxMemory allows,
// which the reader then allocates and paints. When the maxMemory row reads as more than
// maxFuzzedMemory, the harness writes maxFuzzedMemory in place of that number before
// the file is read (the rest of the input is unchanged, so an artifact reproduces when
// it is given to the fuzzer again); everything the reader allocates is then bounded by
// that figure. The paths of larger limits are covered by the unit tests.
#include <cstdint>
#include <string>

namespace velmora::fuzzing {

inline constexpr std::int64_t maxFuzzedMemory = std::int64_t{1} << 24;  // 16 MiB

// Creates the run directory, sends the console to /dev/null and turns every process end
// into a ProcessEnded exception. Ends the fuzzer when any of it fails.
void prepareFuzzing();

const std::string& fuzzRunDirectory();
const std::string& fuzzConfigPath();

// Writes `text` as sim.cfg with its maxMemory capped; ends the fuzzer when it cannot.
void writeFuzzInput(std::string text);

// Prints the broken promise and aborts, so that libFuzzer keeps the input.
[[noreturn]] void broken(const char* promise);
inline void require(bool holds, const char* promise) {
    if (!holds) broken(promise);
}

}  // namespace velmora::fuzzing
