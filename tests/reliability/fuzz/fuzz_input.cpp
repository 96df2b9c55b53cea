#include "tests/reliability/fuzz/fuzz_input.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "velmora/config/config_line_reader.h"
#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_end.h"

namespace velmora::fuzzing {

namespace {

std::string runDirectory;
std::string configPath;

void removeRunDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(runDirectory, ignored);
}

bool writeText(const std::string& text) {
    std::FILE* file = std::fopen(configPath.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Finds the maxMemory row as the reader will see it (the second value line, read with
// the reader's own line reader and field scanner) and, when its number exceeds the
// cap, replaces the number's text by the cap. Returns whether the text changed.
bool capMaxMemory(std::string& text) {
    ConfigReader reader;
    reader.file.reset(std::fopen(configPath.c_str(), "rb"));
    if (!reader.file) return false;
    if (readConfigLine(reader) != LineStatus::value || readConfigLine(reader) != LineStatus::value) return false;
    std::int64_t maxMemory = 0;
    if (!FieldScanner(reader.line).integer(maxMemory) || maxMemory <= maxFuzzedMemory) return false;
    // A value line is kept whole; it ends before its newline, or at the end of the file.
    std::size_t lineEnd = static_cast<std::size_t>(std::ftell(reader.file.get()));
    if (lineEnd > 0 && text[lineEnd - 1] == '\n') --lineEnd;
    std::size_t first = lineEnd - reader.line.size();
    while (isBlank(text[first])) ++first;
    std::size_t last = first;
    if (text[last] == '+' || text[last] == '-') ++last;
    while (last < lineEnd && text[last] >= '0' && text[last] <= '9') ++last;
    text.replace(first, last - first, std::to_string(maxFuzzedMemory));
    return true;
}

}  // namespace

void prepareFuzzing() {
    // The input file is rewritten for every input: in memory (/dev/shm) when there is
    // one, since a disk file system may flush a truncated and rewritten file on close.
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "velmora-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    runDirectory = pattern;
    configPath = runDirectory + "/sim.cfg";
    std::atexit(removeRunDirectory);
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    if (nowhere == nullptr) {
        std::perror("/dev/null");
        std::exit(1);
    }
    redirectConsole(nowhere, nowhere);
    setProcessEndHandler(throwProcessEnded);
}

const std::string& fuzzRunDirectory() { return runDirectory; }
const std::string& fuzzConfigPath() { return configPath; }

void writeFuzzInput(std::string text) {
    if (!writeText(text) || (capMaxMemory(text) && !writeText(text))) {
        std::perror(configPath.c_str());
        std::abort();
    }
}

void broken(const char* promise) {
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

}  // namespace velmora::fuzzing
