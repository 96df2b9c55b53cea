#pragma once
// pic_%05d.dat: one plane of the grid as a text matrix, one line per row, every value
// written as "%8.6e " (also after the last of a line). Plane 1 (constant x) covers the
// absorbing layers around it: rows z = -L..nz+L-1, columns y = -L..ny+L-1. Plane 2
// (constant y): rows z, columns x of SimSpace. Plane 3 (constant z): rows y, columns x.
#include <string>

namespace velmora {

// The snapshot's file name: runDirectory + "/pic_%05d.dat" with step / receiverDivider.
std::string snapshotPath(const std::string& runDirectory, int step);

// Writes the snapshot of the current fields for this step. A file that cannot be
// created ends the run with "Cannot generate %s. Dying.\n" and exit code -1; one
// that cannot take the write ends it the same way.
void writeSnapshot(const std::string& runDirectory, int step);

// The text of the plane selected by snapshotPlane, snapshotPosition, snapshotMode.
std::string snapshotText();

}  // namespace velmora
