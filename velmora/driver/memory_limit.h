#pragma once
// The memory limit of a run: the storage estimate against the configured maxMemory.
#include <cstdint>

#include "velmora/driver/storage/storage_estimate.h"

namespace velmora {

// A total above maxMemory (equal passes) is refused on the error stream with exit code
// -1; otherwise the memory report, split into SimSpace and PMLSpace, goes to the
// output stream.
void checkMemoryLimit(const StorageEstimate& estimate, std::int64_t maxMemory);

}  // namespace velmora
