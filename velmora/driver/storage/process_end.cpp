#include "velmora/driver/storage/process_end.h"

#include <cstdio>
#include <cstdlib>

#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_group.h"
#include "velmora/driver/storage/run_signals.h"

namespace velmora {

namespace {
ProcessEndHandler installedHandler = nullptr;
bool failuresAlike = true;
}  // namespace

void endProcess(int exitCode) {
    // A failure while a caught signal waits (a write beyond the file-size limit) says so.
    std::fputs(pendingSignalNote(), errorStream());
    std::fflush(outputStream());
    std::fflush(errorStream());
    if (installedHandler != nullptr) installedHandler(exitCode);
    if (distributedRun()) {
        if (!failuresAlike) {
            // The console of the other processes is silent: say which one failed.
            if (!writesRunFiles())
                std::fprintf(stderr, "velmora: process %d of %d failed with exit code %d; the run ends.\n",
                             processGroup().rank, processGroup().size, exitCode);
            abortProcessGroup(exitCode);
        }
        finishProcessGroup();
    }
    std::exit(exitCode);
}

void setFailuresAlike(bool alike) { failuresAlike = alike; }

void endProcessAlone(int exitCode) {
    failuresAlike = false;
    endProcess(exitCode);
}

void setProcessEndHandler(ProcessEndHandler handler) { installedHandler = handler; }

void throwProcessEnded(int exitCode) { throw ProcessEnded{exitCode}; }

}  // namespace velmora
