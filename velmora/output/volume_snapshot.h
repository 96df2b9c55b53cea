#pragma once
// Volume snapshots: chosen field modes in every SimSpace cell, every `every` steps from
// step 0, each as one VTK XML image file (ImageData, binary appended raw data), with a
// ParaView series that lists them with their times:
//
//   RUNDIR/volume_NNNNNN.vti   NNNNNN the step number, at least six digits
//   RUNDIR/volume.pvd          rewritten after every frame, so it always lists every frame
//                              written so far
//
// The image has nx x ny x nz cells of size dx, dy, dz with its origin at the lower corner
// of cell (0, 0, 0); each chosen mode is one Float32 cell array named after it (E_z,
// H_total, ...) holding probeField of the cell, x fastest, then y, then z. A frame of
// step n shows the fields after n complete steps, like the receiver records and the
// plane snapshots. Off (every = 0) unless the scene or the command line asks for it.
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct VolumeOutput {
    int every = 0;           // steps between two frames; 0: no volume snapshots
    std::vector<int> modes;  // field modes 0..7, each at most once, in the order given
};

inline VolumeOutput volumeOutput;

// Reads "E_x,E_z,H_total": names of the field modes separated by commas. False for an
// unknown or repeated name or an empty list.
bool parseVolumeModes(std::string_view names, std::vector<int>& modes);

// The names of the modes separated by commas, as parseVolumeModes reads them.
std::string volumeModeNames(const std::vector<int>& modes);

// "volume_%06d.vti" in the run directory.
std::string volumeSnapshotPath(const std::string& runDirectory, int step);

// The whole file of the current fields.
std::string volumeSnapshotText();

// Writes the frame of `step` (time simTime in seconds) and rewrites volume.pvd. A file
// that cannot be written: "Cannot generate %s. Dying.\n" and exit code -1.
void writeVolumeSnapshot(const std::string& runDirectory, int step, float simTime);

// Forgets the frames of the series and switches volume snapshots off (for runs within one
// process).
void resetVolumeOutput();

}  // namespace velmora
