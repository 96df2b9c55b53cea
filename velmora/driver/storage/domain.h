#pragma once
// The domain of this process: the extents of the whole run and the x-planes of the
// padded box this process owns.
//
// The padded box spans the x-planes -L <= I < nx+L (L = pmlLayers); a run shared by N
// processes cuts it along x, the slowest index of every grid, into N contiguous ranges,
// one per process in process order. A process updates its owned planes and stores, of
// every grid with an x extent, those planes plus one ghost plane on each side: the
// magnetic update of the last owned plane reads the electric field of the next plane,
// the electric update of the first owned plane the magnetic field of the plane before.
// A process alone owns every plane, and its grids are whole.
//
// Grids are indexed by their own local plane a = I - origin, origin the global x-plane
// of the grid's local plane 0 (0 for SimSpace and the y- and z-slabs, -L for pmlXLow,
// nx for pmlXHigh); the functions below answer in those local indices.
#include <vector>

namespace velmora {

// Planes begin <= a < end of a grid (empty when end <= begin).
struct PlaneRange {
    int begin = 0, end = 0;
    int count() const { return end > begin ? end - begin : 0; }
};

struct Domain {
    // The whole run: SimSpace extents and the number of layers.
    int nx = 0, ny = 0, nz = 0, L = 0;
    // Owned global x-planes firstPlane <= I < endPlane. Until a run is divided (and for
    // a process alone) every plane of any grid.
    int firstPlane = -(1 << 30), endPlane = 1 << 30;
    // First global plane of each process and the end of the box: size + 1 entries, empty
    // until divided.
    std::vector<int> cuts;
    // Cuts asked for on the command line (the first plane of processes 1..N-1), or empty
    // for the cuts by work.
    std::vector<int> pinnedCuts;
};

// The one process-wide record.
extern Domain domain;

// Divides the padded box of the current configuration among the processes of the run:
// the pinned cuts when given, else contiguous ranges of about equal work. Refuses, on
// every process alike and before any grid is allocated, more processes than x-planes
// and pinned cuts that are not N-1 increasing planes inside the box.
void divideDomain(int nx, int ny, int nz, int L);

// Returns the domain to its state at start (every plane owned, no cuts, none pinned).
void resetDomain();

// The owned and the stored local planes of a grid of d1 planes from global plane
// `origin`, for this process, or for the owned global range [first, end).
PlaneRange ownedPlanes(int origin, int d1);
PlaneRange storedPlanes(int origin, int d1);
PlaneRange storedPlanesFor(int first, int end, int origin, int d1);

// The stored planes of the material grid (SimSpace, d1 = nx): as storedPlanes, and at
// least the face plane I = 0 or I = nx-1 when the process owns planes of an x-slab, whose
// materials extend those of the face plane. Never empty for nx > 0.
PlaneRange storedMaterialPlanesFor(int first, int end, int nx);
PlaneRange storedMaterialPlanes();

// Whether this process owns global x-plane I, and which process does.
bool ownsPlane(int I);
int ownerOfPlane(int I);

// The work of a step on global x-plane I, in SimSpace cell updates. A layer cell holds
// twelve parts; in an x-plane that crosses SimSpace (the short z-slab rows and the y-slab
// rows, each with its own boundary cells) it costs about 3.4 SimSpace cells, in an x-slab
// plane (whole rows of nz + 2L cells, one loop each) about 1.7: the times of the fast
// step's chunks at padded 64^3, 128^3 and 200^3 with 8 layers fit these within a few
// percent.
inline constexpr double crossingLayerCellWork = 3.4;
inline constexpr double xSlabCellWork = 1.7;
double planeWork(int I, int nx, int ny, int nz, int L);

// Contiguous ranges of about equal work over the global planes [begin, end) for `parts`
// members, at least one plane each (parts <= end - begin): boundary t is the first
// plane whose cumulative work, counting half of the plane itself, reaches t/parts of the
// total. Returns parts + 1 boundaries, begin first and end last.
std::vector<int> cutsByWork(int begin, int end, int parts, int nx, int ny, int nz, int L);

}  // namespace velmora
