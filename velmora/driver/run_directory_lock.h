#pragma once
// One run at a time in a run directory. The run holds an exclusive advisory lock
// (flock) on the run directory itself from before it reads its configuration until it
// ends, so a second run on the same directory (by any path to it) is refused before it
// writes anything, and no lock file appears in the folder. The system drops the lock
// with the process, also when it is killed.
#include <string>

namespace velmora {

class RunDirectoryLock {
public:
    RunDirectoryLock() = default;
    RunDirectoryLock(const RunDirectoryLock&) = delete;
    RunDirectoryLock& operator=(const RunDirectoryLock&) = delete;
    ~RunDirectoryLock();

    // Takes the lock on `runDirectory`. When another process holds it, prints
    // "WARNING!!\n\nThe run directory %s is in use by another run. Please wait until it
    // has finished.\n\n" on the error stream and ends the process with exit code -1. A
    // directory that cannot be opened is not locked: the run then ends on its first file.
    void acquire(const std::string& runDirectory);

private:
    int descriptor_ = -1;
};

}  // namespace velmora
