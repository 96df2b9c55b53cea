#pragma once
// What the run needs from its surroundings: where the output files go, the two
// console streams, the pause between attempts at opening a file and the source of
// memory for the field arrays. The program uses the working directory, stdout,
// stderr, a one-second sleep and malloc; tests inject their own.
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include "quillet1/constants.h"

namespace quillet1 {

// One second of sleep: the pause of the real program between two attempts.
void pauseOneSecond();
// Memory from the heap (std::malloc).
void* obtainFromHeap(std::size_t bytes);

struct RunEnvironment {
    std::string directory;                                            // "" for the working directory
    std::FILE* console = stdout;                                      // reports, the iteration lines, frame extremes
    std::FILE* errors = stderr;                                       // failure messages
    int openAttempts = OPEN_ATTEMPTS;                                 // attempts at opening one output file
    std::function<void()> pauseBetweenAttempts = pauseOneSecond;      // called between two attempts
    std::function<void*(std::size_t)> obtainMemory = obtainFromHeap;  // released with std::free
};

// Makes sure descriptors 0, 1 and 2 are open before any file is created: a closed one
// is opened on /dev/null, so that no volume or index file takes its number and receives
// the console report. Returns false when /dev/null cannot be opened.
bool openStandardDescriptors();

// The environment of the real program.
RunEnvironment standardEnvironment();

// Thrown to end the run early; the entry function turns it into the exit status.
struct RunAborted {
    int exitStatus;
};

// `name` inside the output directory of `environment`.
std::string outputPath(const RunEnvironment& environment, const std::string& name);

}  // namespace quillet1
