// The field probe: one component, or the magnitude of the electric or magnetic field, at
// one cell of the padded box, read from SimSpace or from the slab that owns the cell.
// All components are taken at the same index, without interpolation between their
// staggered positions. In a slab a magnitude is the root of the sum of the squares of
// the six split parts (not of the three summed components).
#include "velmora/solver/field_probe.h"

#include <cmath>

#include "velmora/config/configuration.h"
#include "velmora/solver/field_regions.h"

namespace velmora {

namespace {

double at(const Grid3& grid, const CellOwner& o) { return static_cast<double>(grid[o.a][o.b][o.c]); }

}  // namespace

double probeField(int x, int y, int z, int mode) {
    const CellOwner o = ownerOfCell(x, y, z);
    if (o.slab == nullptr) {
        const double ex = at(fields.Ex, o), ey = at(fields.Ey, o), ez = at(fields.Ez, o);
        const double hx = at(fields.Hx, o), hy = at(fields.Hy, o), hz = at(fields.Hz, o);
        switch (mode) {
            case H_total: return std::sqrt(hx * hx + hy * hy + hz * hz);
            case H_x: return hx;
            case H_y: return hy;
            case H_z: return hz;
            case E_x: return ex;
            case E_y: return ey;
            case E_z: return ez;
            default: return std::sqrt(ex * ex + ey * ey + ez * ez);
        }
    }
    const PmlSlab& s = *o.slab;
    const double exy = at(s.Exy, o), exz = at(s.Exz, o), eyx = at(s.Eyx, o), eyz = at(s.Eyz, o);
    const double ezx = at(s.Ezx, o), ezy = at(s.Ezy, o);
    const double hxy = at(s.Hxy, o), hxz = at(s.Hxz, o), hyx = at(s.Hyx, o), hyz = at(s.Hyz, o);
    const double hzx = at(s.Hzx, o), hzy = at(s.Hzy, o);
    switch (mode) {
        case H_total: return std::sqrt(hxy * hxy + hxz * hxz + hyx * hyx + hyz * hyz + hzx * hzx + hzy * hzy);
        case H_x: return hxy + hxz;
        case H_y: return hyx + hyz;
        case H_z: return hzx + hzy;
        case E_x: return exy + exz;
        case E_y: return eyx + eyz;
        case E_z: return ezx + ezy;
        default: return std::sqrt(exy * exy + exz * exz + eyx * eyx + eyz * eyz + ezx * ezx + ezy * ezy);
    }
}

}  // namespace velmora
