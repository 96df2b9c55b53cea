#include "quillet1/run_environment.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace quillet1 {

void pauseOneSecond() { std::this_thread::sleep_for(std::chrono::seconds(1)); }

void* obtainFromHeap(std::size_t bytes) { return std::malloc(bytes); }

RunEnvironment standardEnvironment() { return RunEnvironment{}; }

std::string outputPath(const RunEnvironment& environment, const std::string& name) {
    if (environment.directory.empty()) return name;
    return environment.directory + "/" + name;
}

}  // namespace quillet1
