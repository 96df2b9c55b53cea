#pragma once
// Helpers shared by the tests: capture of the two console streams, and in-process
// runs of code that may end the process.
#include <cstdio>
#include <functional>
#include <string>

namespace velmora::testing {

// Redirects the console streams while alive; output() and error() give what was
// written so far.
class CapturedConsole {
public:
    CapturedConsole();
    ~CapturedConsole();
    CapturedConsole(const CapturedConsole&) = delete;
    CapturedConsole& operator=(const CapturedConsole&) = delete;
    std::string output();
    std::string error();

private:
    std::FILE* outputFile_;
    std::FILE* errorFile_;
};

// Runs `body` with endProcess turned into an exception; returns the exit code it
// ended with, or std::nullopt-like -1000 when it returned normally.
inline constexpr int returnedNormally = -1000;
int runCatchingProcessEnd(const std::function<void()>& body);

// Reads a whole file as bytes ("" when it cannot be opened).
std::string readFile(const std::string& path);
// Writes bytes to a file, replacing it.
void writeFile(const std::string& path, const std::string& contents);
// A fresh empty directory under the system's temporary folder.
std::string makeTemporaryDirectory(const std::string& stem);

// Result of running a program: exit status and both streams.
struct ProgramRun {
    int exitStatus;
    std::string output;
    std::string error;
};
// Runs `commandLine` through the shell, in `workingDirectory` when not empty.
ProgramRun runProgram(const std::string& commandLine, const std::string& workingDirectory = "");

}  // namespace velmora::testing
