/*
 * Compares the estimated storage with the limit and either ends the process with a refusal or
 * prints how the total is split. Both texts are assembled in pieces, because formatEngineering
 * writes its number straight to the stream between the fixed parts.
 */
#include "velmora/driver/memory_limit.h"

#include <cstdio>

#include "velmora/config/engineering_format.h"
#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_end.h"

namespace velmora {

namespace {

// Never returns, so checkMemoryLimit needs no else and the report appears only for accepted runs.
[[noreturn]] void refuseRun(const StorageEstimate& estimate, std::int64_t maxMemory) {
    std::FILE* err = errorStream();
    std::fputs("Sorry,you tried to allocate ", err);
    formatEngineering(static_cast<float>(estimate.totalBytes), err);
    std::fputs("bytes, but only ", err);
    formatEngineering(static_cast<float>(maxMemory), err);
    std::fputs("bytes are allowed. Terminating.\n", err);
    endProcess(-1);
}

// Share of the total in percent, both figures taken as single-precision values.
double percentOf(std::int64_t part, std::int64_t total) {
    // Converting to float first rounds large byte counts to 24 significant bits; 300 of 1200 bytes
    // gives 25.0.
    return static_cast<double>(static_cast<float>(part)) / static_cast<double>(static_cast<float>(total)) * 100.0;
}

void printMemoryReport(const StorageEstimate& estimate) {
    std::FILE* out = outputStream();
    std::fputs("Memory requirements:\nSimSpace:\t", out);
    formatEngineering(static_cast<float>(estimate.simSpaceBytes), out);
    std::fprintf(out, "Bytes\t(%4.1f%%)\nPMLSpace:\t", percentOf(estimate.simSpaceBytes, estimate.totalBytes));
    formatEngineering(static_cast<float>(estimate.pmlSpaceBytes), out);
    std::fprintf(out, "Bytes\t(%4.1f%%)\n----------------------------------------\nSum:\t\t",
                 percentOf(estimate.pmlSpaceBytes, estimate.totalBytes));
    formatEngineering(static_cast<float>(estimate.totalBytes), out);
    // The sum's share is fixed text, being the total measured against itself.
    std::fputs("Bytes\t(100.0%)\n\n", out);
}

}  // namespace

void checkMemoryLimit(const StorageEstimate& estimate, std::int64_t maxMemory) {
    if (estimate.totalBytes > maxMemory) refuseRun(estimate, maxMemory);
    printMemoryReport(estimate);
}

}  // namespace velmora
