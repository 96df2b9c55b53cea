#pragma once
// The fixed parameters of the waveguide demonstration. Everything the run does is
// derived from these at start-up; the program has no input.

namespace quillet1 {

// A volume frame of ez is written at every iteration that is a multiple of this.
inline constexpr int PLOT_MODULUS = 5;
// Iterations of the time loop.
inline constexpr int TIMESTEP_COUNT = 1000;
// Frequency of the sinusoidal plane-wave stimulus at the entrance, in hertz.
inline constexpr double STIMULUS_FREQUENCY = 1.0e10;
// Inner width (y) and height (z) of the guide, in metres: the X band guide WR-90.
inline constexpr double WAVEGUIDE_Y_METERS = 0.0229;
inline constexpr double WAVEGUIDE_Z_METERS = 0.0102;
// Length of the guide along x, in free-space wavelengths.
inline constexpr int WAVEGUIDE_X_WAVELENGTHS = 5;
// Cell edges across the guide must be strictly shorter than this fraction of a
// free-space wavelength.
inline constexpr double CELL_LIMIT_FRACTION = 0.04;

inline constexpr double SPEED_OF_LIGHT = 299792458.0;                      // m/s
inline constexpr double FREE_SPACE_PERMEABILITY = 1.2566370614359173e-06;  // 4 pi 1e-7 H/m
// 1/(mu0 c^2) F/m.
inline constexpr double FREE_SPACE_PERMITTIVITY = 8.854187817620389e-12;

inline constexpr double PI = 3.141592653589793;
// The largest finite single-precision value, held as a double: the starting point of
// every running minimum (and, negated, maximum) of the ez frames.
inline constexpr double LARGEST_FLOAT = 3.4028234663852886e+38;
// Attempts at opening an output file before the run is given up.
inline constexpr int OPEN_ATTEMPTS = 10;

// Exit statuses of the program.
inline constexpr int EXIT_COMPLETED = 0;
inline constexpr int EXIT_NO_MEMORY = 1;
inline constexpr int EXIT_CANNOT_OPEN = 2;
inline constexpr int EXIT_BAD_OPTION = 3;    // an unknown option on the command line
inline constexpr int EXIT_CANNOT_WRITE = 4;  // a volume or index file could not be written or closed
// A run stopped by SIGINT, SIGTERM, SIGHUP or SIGXFSZ ends with 128 + the signal.

}  // namespace quillet1
