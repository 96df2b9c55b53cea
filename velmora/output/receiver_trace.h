#pragma once
// output.dat: the receiver trace. A header of "#" lines lists every receiver cell with
// its position and field mode; then one record per sampled step holds the time in
// nanoseconds and one probe value per receiver, in header order.
#include <string>

namespace velmora {

// Creates (truncates) the file and writes its header. A file that cannot be created
// or written ends the run with exit code -1.
void writeReceiverHeader(const std::string& outputPath);

// Appends the record of the current fields, labelled simTime (seconds). The file is
// opened and closed for every record, so each record is complete on disk on return.
void appendReceiverRecord(const std::string& outputPath, float simTime);

// The same record from values probed earlier, one per receiver in configuration order
// (a process that runs alone: the time loop probes the receivers of steps it advances
// together as their chunks pass them).
void appendReceiverRecord(const std::string& outputPath, float simTime, const double* values);

// The label printed after "Mode: " for a field mode (any value above 6 is E_total).
const char* fieldModeLabel(int mode);

}  // namespace velmora
