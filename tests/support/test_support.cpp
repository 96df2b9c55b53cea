/*
 * Lets tests observe code from inside and outside the process: console output goes to temporary
 * files, a process end becomes an exit code, and a command line runs as a child with its streams
 * collected. CapturedConsole holds the redirection for its own lifetime, and runProgram builds on
 * makeTemporaryDirectory and readFile.
 */
#include "tests/support/test_support.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_end.h"

namespace velmora::testing {

namespace {
// The current position gives the length, so the stream must stand at its end on entry. It is put
// back there so that later writes append and the next call returns the whole text again.
std::string readStream(std::FILE* file) {
    std::fflush(file);
    long end = std::ftell(file);
    std::string text(static_cast<std::size_t>(end), '\0');
    std::rewind(file);
    std::size_t got = std::fread(text.data(), 1, text.size(), file);
    text.resize(got);
    std::fseek(file, 0, SEEK_END);
    return text;
}
}  // namespace

CapturedConsole::CapturedConsole() : outputFile_(std::tmpfile()), errorFile_(std::tmpfile()) {
    if (outputFile_ == nullptr || errorFile_ == nullptr) throw std::runtime_error("tmpfile failed");
    redirectConsole(outputFile_, errorFile_);
}

CapturedConsole::~CapturedConsole() {
    // The console must let go of the files before they are closed.
    redirectConsole(nullptr, nullptr);
    std::fclose(outputFile_);
    std::fclose(errorFile_);
}

std::string CapturedConsole::output() { return readStream(outputFile_); }
std::string CapturedConsole::error() { return readStream(errorFile_); }

int runCatchingProcessEnd(const std::function<void()>& body) {
    setProcessEndHandler(throwProcessEnded);
    int code = returnedNormally;
    try {
        body();
    } catch (const ProcessEnded& ended) {
        // The handler throws in place of ending the process, so the end unwinds body and arrives
        // here; a body that returns leaves returnedNormally.
        code = ended.exitCode;
    }
    setProcessEndHandler(nullptr);
    return code;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

std::string makeTemporaryDirectory(const std::string& stem) {
    // mkdtemp replaces the six X characters in this buffer, so the returned string names the
    // directory it made.
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

ProgramRun runProgram(const std::string& commandLine, const std::string& workingDirectory) {
    std::string scratch = makeTemporaryDirectory("velmora-run");
    std::string outPath = scratch + "/stdout", errPath = scratch + "/stderr";
    std::string command;
    if (!workingDirectory.empty()) command = "cd '" + workingDirectory + "' && ";
    command += commandLine + " >'" + outPath + "' 2>'" + errPath + "' </dev/null";
    int status = std::system(command.c_str());
    // The outputs must be read before the scratch directory is removed; -1 stands for a shell that
    // did not exit normally.
    ProgramRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(outPath), readFile(errPath)};
    std::filesystem::remove_all(scratch);
    return run;
}

}  // namespace velmora::testing
