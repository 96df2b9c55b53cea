/*
 * Keeps an optional replacement for each console stream and looks it up on every call, so a
 * redirection applies from the next call on, while a pointer fetched earlier keeps its old target.
 */
#include "velmora/driver/storage/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace velmora {

namespace {
std::FILE* redirectedOutput = nullptr;
std::FILE* redirectedError = nullptr;
}  // namespace

std::FILE* outputStream() { return redirectedOutput ? redirectedOutput : stdout; }
std::FILE* errorStream() { return redirectedError ? redirectedError : stderr; }

bool openStandardDescriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        // Going upwards from 0 leaves no lower number free.
        if (opened != descriptor) return false;
    }
    return true;
}

void redirectConsole(std::FILE* output, std::FILE* error) {
    redirectedOutput = output;
    redirectedError = error;
}

}  // namespace velmora
