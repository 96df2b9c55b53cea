#pragma once
// velmora --check: the geometry of an accepted run before any step. After the run
// summary it warns, on the error stream, about receivers inside perfect conductors
// (they record zeros) or on transmitter cells, transmitter cells inside perfect
// conductors (their stimulus is lost), and materials on the faces of the simulation
// space (the absorbing layers continue them outward, so the boxes reach into the
// layers); then it writes the geometry VTK files and ends without stepping.
#include <string>
#include <vector>

namespace velmora {

// The warnings for the current scene, one line each, without line ends.
std::vector<std::string> geometryWarnings();

// Prints the warnings, writes the geometry files into the run directory; returns 0.
int runGeometryCheck(const std::string& runDirectory);

}  // namespace velmora
