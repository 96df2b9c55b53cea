#include "velmora/output/stimulus_record.h"

#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_end.h"
#include "velmora/output/text_file_writer.h"

namespace velmora {

namespace {

[[noreturn]] void reportStimulusFailure(const std::string& stimulusPath) {
    std::fprintf(errorStream(), "WARNING!!\n\nCould not write to file %s!\n\n", stimulusPath.c_str());
    endProcess(-1);
}

}  // namespace

std::FILE* openStimulusRecord(const std::string& stimulusPath) {
    std::FILE* file = openOutputFile(stimulusPath, "w");
    // A line is far shorter than the buffer, so every flush is one whole-line write.
    if (file != nullptr) std::setvbuf(file, nullptr, _IOFBF, 4096);
    return file;
}

void refuseStimulusRecord(const std::string& stimulusPath) { reportStimulusFailure(stimulusPath); }

void appendStimulusLine(std::FILE* stimulusFile, const std::string& stimulusPath, float simTime, float stimulusValue) {
    const std::string line =
        formatText("%e %e\n", static_cast<double>(simTime) * 1e9, static_cast<double>(stimulusValue));
    const long start = std::ftell(stimulusFile);
    if (!writeBlock(stimulusFile, line)) {
        // The stream drops what it could not write; a torn line on disk is cut off.
        takeBackFailedWrite(stimulusPath, start);
        reportStimulusFailure(stimulusPath);
    }
}

}  // namespace velmora
