#pragma once
// Runs the built velmora as a child process for the reliability tests, with what a
// plain shell call cannot give: the child's own peak memory, a time limit after which
// a hang is ended, a file-size limit (a disk that cannot take a write), and a kill at
// a chosen moment.
#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace velmora::testing {

struct ChildOptions {
    std::vector<std::string> arguments;  // after the program name
    double timeLimitSeconds = 60.0;      // then the child is killed and counted as hung
    double killAfterSeconds = -1.0;      // `signalToSend` at this moment (< 0: never)
    long long fileSizeLimit = -1;        // bytes any one file may hold (< 0: none)
    bool fileSizeSignalIgnored = true;   // with a limit: SIGXFSZ ignored, else at its default
    long long addressSpaceLimit = -1;    // bytes of address space the child may map (< 0: none)
    std::string executable = VELMORA_EXECUTABLE;
    std::string workingDirectory = "";             // "" for the test's own
    std::vector<int> closedDescriptors = {};       // of 0, 1, 2: closed in the child instead
    int signalToSend = SIGKILL;                    // sent at killAfterSeconds or by signalWhen
    // Asked while the child runs, until it first answers true: then `signalToSend` is sent
    // once. It runs on the calling thread, between polls of the child.
    std::function<bool()> signalWhen = nullptr;
};

struct ChildRun {
    int exitCode = -1;          // exit status 0..255; -1 when a signal ended the child
    int signal = 0;             // the signal that ended it, 0 otherwise
    bool hung = false;          // killed at the time limit
    long peakKilobytes = 0;     // the child's peak resident memory
    double seconds = 0.0;       // wall time until it ended
    std::string output, error;  // both console streams
};

// Runs the executable (velmora by default) with one OpenMP thread, standard input from
// /dev/null.
ChildRun runVelmoraChild(const ChildOptions& options);

}  // namespace velmora::testing
