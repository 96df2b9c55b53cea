#pragma once
// The whole state of a run: the mesh derived from the constants, the update
// coefficients, the six field components on the staggered (Yee) grid, the time
// counters and the output bookkeeping.
#include <cstdio>

#include "quillet1/constants.h"
#include "quillet1/field_array.h"

namespace quillet1 {

struct Quillet1State {
    Quillet1State() = default;
    ~Quillet1State();  // closes the index file if a run ended while it was open
    Quillet1State(const Quillet1State&) = delete;
    Quillet1State& operator=(const Quillet1State&) = delete;

    double lambda = 0.0;  // free-space wavelength, m
    double omega = 0.0;   // angular frequency of the stimulus, rad/s
    int nx = 0, ny = 0, nz = 0;
    double dx = 0.0, dy = 0.0, dz = 0.0;  // cell edges, m
    double dt = 0.0;                      // time step, s
    // dt/(mu0 d) and dt/(eps0 d) for the cell edge d along each axis.
    double dtmudx = 0.0, dtmudy = 0.0, dtmudz = 0.0;
    double dtepsdx = 0.0, dtepsdy = 0.0, dtepsdz = 0.0;

    double totalSimulatedTime = 0.0;
    double currentSimulatedTime = 0.0;
    int iteration = 0;
    double stimulus = 0.0;
    int allocatedBytes = 0;  // bytes of field values; the pointer tables are not counted

    // Element [i][j][k] lies at, in cell units along x, y, z:
    FieldArray ex;  // nx     x (ny+1) x (nz+1)   (i+1/2, j, k)
    FieldArray ey;  // (nx+1) x ny     x (nz+1)   (i, j+1/2, k)
    FieldArray ez;  // (nx+1) x (ny+1) x nz       (i, j, k+1/2)
    // Only the magnetic components strictly between the walls are held, hence the
    // offset of one in the index along the component's own axis.
    FieldArray hx;  // (nx-1) x ny     x nz       (i+1, j+1/2, k+1/2)
    FieldArray hy;  // nx     x (ny-1) x nz       (i+1/2, j+1, k+1/2)
    FieldArray hz;  // nx     x ny     x (nz-1)   (i+1/2, j+1/2, k+1)

    // Smallest and largest ez value of all frames written so far.
    double simulationMin = LARGEST_FLOAT;
    double simulationMax = -LARGEST_FLOAT;
    std::FILE* vizFilePointer = nullptr;  // the viewer index file while it is open
};

}  // namespace quillet1
