#include "velmora/driver/run_directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_end.h"

namespace velmora {

RunDirectoryLock::~RunDirectoryLock() {
    if (descriptor_ >= 0) close(descriptor_);
}

void RunDirectoryLock::acquire(const std::string& runDirectory) {
    descriptor_ = open(runDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor_ < 0) return;
    int result;
    do {
        result = flock(descriptor_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0 || errno != EWOULDBLOCK) return;
    std::fprintf(errorStream(),
                 "WARNING!!\n\nThe run directory %s is in use by another run. Please wait until it has finished.\n\n",
                 runDirectory.c_str());
    endProcess(-1);
}

}  // namespace velmora
