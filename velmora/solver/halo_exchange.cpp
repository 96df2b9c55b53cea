// Ghost planes: which grids hold a global x-plane, packed one after the other in a fixed
// order so that the sending and the receiving process agree on the layout, and copied
// as bytes.
#include "velmora/solver/halo_exchange.h"

#include <omp.h>

#include <algorithm>
#include <vector>

#include "velmora/config/configuration.h"
#include "velmora/driver/storage/domain.h"
#include "velmora/driver/storage/process_group.h"
#include "velmora/solver/field_storage.h"
#include "velmora/solver/slab_geometry.h"

namespace velmora {

namespace {

// One plane of one grid: d2 * d3 contiguous values.
struct PlanePiece {
    Grid3* grid;
    int plane;  // the grid's local plane
};

// The grids of the components that travel, holding global x-plane I: the SimSpace
// totals, then the split parts of every slab whose extent holds the plane.
std::vector<PlanePiece> piecesOfPlane(int I, bool electric) {
    std::vector<PlanePiece> pieces;
    if (I >= 0 && I < config.nx) {
        if (electric) {
            pieces.push_back({&fields.Ey, I});
            pieces.push_back({&fields.Ez, I});
        } else {
            pieces.push_back({&fields.Hy, I});
            pieces.push_back({&fields.Hz, I});
        }
    }
    for (const SlabGeometry& g : slabGeometries()) {
        PmlSlab& s = *g.slab;
        const int a = I - g.origin.x;
        const int planes = electric ? g.eExtent.x : g.hExtent.x;
        if (a < 0 || a >= planes) continue;
        Grid3* const parts[4] = {electric ? &s.Eyx : &s.Hyx, electric ? &s.Eyz : &s.Hyz, electric ? &s.Ezx : &s.Hzx,
                                 electric ? &s.Ezy : &s.Hzy};
        for (Grid3* part : parts) pieces.push_back({part, a});
    }
    return pieces;
}

std::size_t planeValues(const PlanePiece& piece) {
    return static_cast<std::size_t>(piece.grid->d2) * static_cast<std::size_t>(piece.grid->d3);
}

std::size_t totalValues(const std::vector<PlanePiece>& pieces) {
    std::size_t total = 0;
    for (const PlanePiece& piece : pieces) total += planeValues(piece);
    return total;
}

void pack(const std::vector<PlanePiece>& pieces, std::vector<float>& buffer) {
    buffer.clear();
    buffer.reserve(totalValues(pieces));
    for (const PlanePiece& piece : pieces) {
        if (planeValues(piece) == 0) continue;
        const float* first = piece.grid->values + piece.grid->offset(piece.plane, 0, 0);
        buffer.insert(buffer.end(), first, first + planeValues(piece));
    }
}

void unpack(const std::vector<float>& buffer, const std::vector<PlanePiece>& pieces) {
    std::size_t at = 0;
    for (const PlanePiece& piece : pieces) {
        const std::size_t n = planeValues(piece);
        if (n == 0) continue;
        std::copy_n(buffer.data() + at, n, piece.grid->values + piece.grid->offset(piece.plane, 0, 0));
        at += n;
    }
}

double exchangeSeconds = 0.0;

// The packed planes, kept from one exchange to the next: a plane of a large grid is
// hundreds of kilobytes, which a fresh buffer would take from the system (and fault in,
// page by page) twice a step.
std::vector<float> outgoing, buffer;

// Sends plane `sent` to process `to` and receives plane `received` from process `from`
// (either -1 for none) of the electric or the magnetic components.
void exchangePlanes(int sent, int to, int received, int from, bool electric) {
    const double start = omp_get_wtime();
    if (to >= 0) pack(piecesOfPlane(sent, electric), outgoing);
    else outgoing.clear();
    const std::vector<PlanePiece> incoming = from >= 0 ? piecesOfPlane(received, electric) : std::vector<PlanePiece>{};
    buffer.resize(totalValues(incoming));
    exchangeFloats(outgoing, to, buffer, from);
    if (from >= 0) unpack(buffer, incoming);
    exchangeSeconds += omp_get_wtime() - start;
}

}  // namespace

void exchangeElectricHalo() {
    const ProcessGroup& group = processGroup();
    if (group.size == 1) return;
    const int before = group.rank > 0 ? group.rank - 1 : -1;
    const int after = group.rank + 1 < group.size ? group.rank + 1 : -1;
    exchangePlanes(domain.firstPlane, before, domain.endPlane, after, true);
}

double haloExchangeSeconds() { return exchangeSeconds; }

void exchangeMagneticHalo() {
    const ProcessGroup& group = processGroup();
    if (group.size == 1) return;
    const int before = group.rank > 0 ? group.rank - 1 : -1;
    const int after = group.rank + 1 < group.size ? group.rank + 1 : -1;
    exchangePlanes(domain.endPlane - 1, after, domain.firstPlane - 1, before, false);
}

}  // namespace velmora
