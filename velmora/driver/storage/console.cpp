#include "velmora/driver/storage/console.h"

namespace velmora {

namespace {
std::FILE* redirectedOutput = nullptr;
std::FILE* redirectedError = nullptr;
}  // namespace

std::FILE* outputStream() { return redirectedOutput ? redirectedOutput : stdout; }
std::FILE* errorStream() { return redirectedError ? redirectedError : stderr; }

void redirectConsole(std::FILE* output, std::FILE* error) {
    redirectedOutput = output;
    redirectedError = error;
}

}  // namespace velmora
