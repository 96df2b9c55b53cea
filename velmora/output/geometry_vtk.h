#pragma once
// The geometry of a run as VTK image files (XML ImageData, binary appended raw data):
// one value per SimSpace cell, x fastest, on a grid of the cell sizes with its origin at
// the lower corner of cell (0, 0, 0). ParaView and VTK's readers load them directly.
//
//   geometry-materials.vti   cell array "material" (UInt16): the material index of every cell
//   geometry-cells.vti       cell arrays "transmitter" (UInt8): how often the cell is driven
//                            (0 for none), and "receiver" (Int32): the number of the first
//                            receiver on the cell plus 1 (0 for none)
//
// The cell sizes of the Spacing attribute are each written in the shortest form that
// reads back to the same float.
#include <string>

namespace velmora {

// The two geometry files of the current scene; their paths are RUNDIR/geometry-*.vti.
// Returns the path that could not be written, or "" when both were.
std::string writeGeometryFiles(const std::string& runDirectory);

}  // namespace velmora
