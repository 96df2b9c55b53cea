#include "velmora/driver/storage/process_end.h"

#include <cstdio>
#include <cstdlib>

#include "velmora/driver/storage/console.h"

namespace velmora {

namespace {
ProcessEndHandler installedHandler = nullptr;
}  // namespace

void endProcess(int exitCode) {
    std::fflush(outputStream());
    std::fflush(errorStream());
    if (installedHandler != nullptr) installedHandler(exitCode);
    std::exit(exitCode);
}

void setProcessEndHandler(ProcessEndHandler handler) { installedHandler = handler; }

void throwProcessEnded(int exitCode) { throw ProcessEnded{exitCode}; }

}  // namespace velmora
