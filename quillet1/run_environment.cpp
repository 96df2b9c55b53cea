/*
 * Provides the defaults a real run works with and keeps the standard descriptors occupied.
 */
#include "quillet1/run_environment.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace quillet1 {

void pauseOneSecond() { std::this_thread::sleep_for(std::chrono::seconds(1)); }

void* obtainFromHeap(std::size_t bytes) { return std::malloc(bytes); }

bool openStandardDescriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // open takes the lowest free number. Going upwards, all lower ones are in use, so any
        // other result means failure.
        if (open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY) != descriptor) return false;
    }
    return true;
}

RunEnvironment standardEnvironment() { return RunEnvironment{}; }

std::string outputPath(const RunEnvironment& environment, const std::string& name) {
    // Without this test an empty directory would turn c_000000.bob into /c_000000.bob, at the
    // root.
    if (environment.directory.empty()) return name;
    return environment.directory + "/" + name;
}

}  // namespace quillet1
