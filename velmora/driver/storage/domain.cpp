// The division of the padded box into x-plane ranges, one per process, and the planes
// each process stores.
#include "velmora/driver/storage/domain.h"

#include <algorithm>
#include <cstdio>

#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_end.h"
#include "velmora/driver/storage/process_group.h"

namespace velmora {

// Shared by the whole process. After divideDomain, process r owns the planes from cuts[r] up to
// but not including cuts[r + 1], so there is one more cut than processes.
Domain domain;

namespace {

// Turns global planes [first, end) into indices of a grid whose index 0 is plane origin and which
// has d1 planes. Planes 10 to 19 with origin -5 become [15, 25). Without overlap the range is
// empty, with begin equal to end.
PlaneRange intersect(int first, int end, int origin, int d1) {
    PlaneRange range;
    range.begin = std::clamp(first - origin, 0, std::max(d1, 0));
    range.end = std::min(end - origin, d1);
    if (range.end < range.begin) range.end = range.begin;
    return range;
}

[[noreturn]] void refuseDivision(const char* reason, int planes) {
    std::fprintf(errorStream(), "velmora: %d processes cannot share the %d x-planes of the padded box: %s\n",
                 processGroup().size, planes, reason);
    endProcess(-1);
}

}  // namespace

// Relative cost of plane I, where one simulated cell counts 1. With ny = nz = 10 and L = 2 the row
// has 196 cells, so an inner plane costs 100 plus 96 times the layer weight.
double planeWork(int I, int nx, int ny, int nz, int L) {
    const double boxRow = (static_cast<double>(ny) + 2.0 * L) * (static_cast<double>(nz) + 2.0 * L);
    if (I < 0 || I >= nx) return xSlabCellWork * boxRow;
    const double sim = static_cast<double>(ny) * nz;
    return sim + crossingLayerCellWork * (boxRow - sim);
}

std::vector<int> cutsByWork(int begin, int end, int parts, int nx, int ny, int nz, int L) {
    const int planes = end - begin;
    std::vector<double> before(1, 0.0);
    for (int I = begin; I < end; ++I) before.push_back(before.back() + planeWork(I, nx, ny, nz, L));
    const double total = before.back();
    std::vector<int> cuts(1, begin);
    int previous = 0, p = 0;
    for (int t = 1; t < parts; ++t) {
        const double target = total * t / parts;
        // A plane goes below the cut while the middle of its work lies before the target. Ten
        // equal planes in three parts have targets 3.33 and 6.67 planes, which gives cuts 0, 3, 7,
        // 10. Targets only grow, so p never moves back.
        while (p < planes && before[static_cast<std::size_t>(p)] + 0.5 * planeWork(begin + p, nx, ny, nz, L) < target)
            ++p;
        // Leaves at least one plane for this part and each later one. The bounds cross if there
        // are more parts than planes, which divideDomain refuses beforehand.
        const int boundary = std::clamp(p, previous + 1, planes - (parts - t));
        cuts.push_back(begin + boundary);
        previous = boundary;
    }
    cuts.push_back(end);
    return cuts;
}

void divideDomain(int nx, int ny, int nz, int L) {
    const ProcessGroup& group = processGroup();
    domain.nx = nx;
    domain.ny = ny;
    domain.nz = nz;
    domain.L = L;
    const int begin = -L, end = nx + L, planes = end - begin;
    if (group.size > 1 && group.size > planes) refuseDivision("start at most one process per plane", planes);
    if (!domain.pinnedCuts.empty()) {
        if (static_cast<int>(domain.pinnedCuts.size()) != group.size - 1)
            refuseDivision("--x-cuts needs one plane fewer than there are processes", planes);
        domain.cuts.assign(1, begin);
        for (int cut : domain.pinnedCuts) {
            if (cut <= domain.cuts.back() || cut >= end)
                refuseDivision("the --x-cuts planes must increase strictly between -L and nx+L", planes);
            domain.cuts.push_back(cut);
        }
        domain.cuts.push_back(end);
    } else {
        domain.cuts = cutsByWork(begin, end, group.size, nx, ny, nz, L);
    }
    // A process alone keeps every plane of any grid, whatever was divided before.
    if (group.size == 1) return;
    const std::size_t rank = static_cast<std::size_t>(group.rank);
    domain.firstPlane = domain.cuts[rank];
    domain.endPlane = domain.cuts[rank + 1];
}

// Also drops pinnedCuts, so they must be set again before the next divideDomain.
void resetDomain() { domain = Domain{}; }

PlaneRange ownedPlanes(int origin, int d1) { return intersect(domain.firstPlane, domain.endPlane, origin, d1); }

PlaneRange storedPlanesFor(int first, int end, int origin, int d1) {
    // The ghost planes: first - 1 and end, unless the range is every plane.
    const int ghostFirst = first > -(1 << 30) ? first - 1 : first;
    const int ghostEnd = end < (1 << 30) ? end + 1 : end;
    return intersect(ghostFirst, ghostEnd, origin, d1);
}

PlaneRange storedPlanes(int origin, int d1) { return storedPlanesFor(domain.firstPlane, domain.endPlane, origin, d1); }

PlaneRange storedMaterialPlanesFor(int first, int end, int nx) {
    PlaneRange range = storedPlanesFor(first, end, 0, nx);
    if (nx <= 0) return range;
    // With nx = 10, the range [-3, -1) has ghosts up to plane -1 and meets no material plane, so
    // it keeps plane 0; [11, 13) keeps plane 9.
    if (range.count() == 0) {
        // Only x-slab planes: the face plane whose materials the slab extends.
        range.begin = first < 0 ? 0 : nx - 1;
        range.end = range.begin + 1;
    }
    return range;
}

PlaneRange storedMaterialPlanes() { return storedMaterialPlanesFor(domain.firstPlane, domain.endPlane, domain.nx); }

bool ownsPlane(int I) { return I >= domain.firstPlane && I < domain.endPlane; }

int ownerOfPlane(int I) {
    if (domain.cuts.empty()) return 0;
    // Finds the first cut above I, so a plane on a cut belongs to the process that starts there:
    // with cuts 0, 3, 7, 10, plane 3 is owned by process 1. Planes outside the box go to the first
    // or last process.
    const auto after = std::upper_bound(domain.cuts.begin(), domain.cuts.end(), I);
    const int process = static_cast<int>(after - domain.cuts.begin()) - 1;
    return std::clamp(process, 0, static_cast<int>(domain.cuts.size()) - 2);
}

}  // namespace velmora
