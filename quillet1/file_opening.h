#pragma once
// Opening of the output files with retries: a file that will not open (a full disk,
// a directory of that name, missing rights) is tried again, a bounded number of
// times with a pause between the attempts, and then the run is given up.
#include <cstdio>
#include <string>

#include "quillet1/run_environment.h"

namespace quillet1 {

// Opens `path` with the stdio `mode`. At every failed attempt prints
// "Difficulty opening <displayName> : <system error text>\n" on the error stream;
// after environment.openAttempts failures throws RunAborted (status 2).
std::FILE* openWithRetries(const std::string& path, const char* mode, const std::string& displayName,
                           const RunEnvironment& environment);

}  // namespace quillet1
