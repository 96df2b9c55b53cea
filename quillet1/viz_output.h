#pragma once
// The volume output for an external viewer: every frame of ez as a brick of bytes
// ("c_%06d.bob": headerless unsigned 8-bit samples, x fastest, then y, then z), and
// the text index file Quillet1c.viz that lists the frames with their extents,
// bounding box and value range.
//
// Every write and close is checked: a file that cannot be written (a full disk, a
// file-size limit) prints "Could not write <name>: <system's reason>\n" on the error
// stream and ends the run with EXIT_CANNOT_WRITE. The index reaches the disk in whole
// lines: its header and each frame's two lines are flushed as one block, and a block
// that fails part-way is cut off again.
#include "quillet1/quillet1_state.h"
#include "quillet1/run_environment.h"

namespace quillet1 {

// Creates Quillet1c.viz and writes its four header lines.
void openVizFile(Quillet1State& state, const RunEnvironment& environment);

// Writes c_<iteration>.bob from ez, appends the frame's two index lines, appends
// the frame's extremes to the current console line and widens simulationMin and
// simulationMax with them.
void writeEzFrame(Quillet1State& state, const RunEnvironment& environment);

// Flushes and closes the index file; nothing is written at its end.
void closeVizFile(Quillet1State& state, const RunEnvironment& environment);

}  // namespace quillet1
