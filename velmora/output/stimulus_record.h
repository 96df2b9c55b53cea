#pragma once
// stimulus.out: one "%e %e\n" line per time step, the time in nanoseconds and the
// stimulus value as stored (already scaled by dt/(dx*dy*dz)). The stream stays open
// for the whole run and is flushed after every line.
#include <cstdio>
#include <string>

namespace velmora {

// Creates (truncates) the record at stimulusPath: nullptr when the file cannot be
// created. The run then ends through refuseStimulusRecord, with "WARNING!!\n\nCould
// not write to file %s!\n\n" and exit code -1 (a distributed run first tells every
// process, then all end alike).
std::FILE* openStimulusRecord(const std::string& stimulusPath);
[[noreturn]] void refuseStimulusRecord(const std::string& stimulusPath);

// Writes and flushes one line. A line that cannot be written ends the run with the
// same message and exit code -1, keeping every line written before (a part of the
// line that reached the file is cut off again).
void appendStimulusLine(std::FILE* stimulusFile, const std::string& stimulusPath, float simTime, float stimulusValue);

}  // namespace velmora
