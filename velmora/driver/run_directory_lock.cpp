#include "velmora/driver/run_directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_end.h"
#include "velmora/driver/storage/process_group.h"

namespace velmora {

RunDirectoryLock::~RunDirectoryLock() {
    if (descriptor_ >= 0) close(descriptor_);
}

namespace {

// Whether another run holds the lock; takes it when free.
bool heldByAnotherRun(int& descriptor, const std::string& runDirectory) {
    descriptor = open(runDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return false;
    int result;
    do {
        result = flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result != 0 && errno == EWOULDBLOCK;
}

}  // namespace

void RunDirectoryLock::acquire(const std::string& runDirectory) {
    // In a distributed run the first process holds the lock for all; all learn whether
    // another run has it.
    int inUse = 0;
    if (writesRunFiles()) inUse = heldByAnotherRun(descriptor_, runDirectory) ? 1 : 0;
    broadcastInt(inUse);
    if (inUse == 0) return;
    std::fprintf(errorStream(),
                 "WARNING!!\n\nThe run directory %s is in use by another run. Please wait until it has finished.\n\n",
                 runDirectory.c_str());
    endProcess(-1);
}

}  // namespace velmora
