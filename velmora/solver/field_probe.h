#pragma once
// The field probe: one number describing the field at a cell of the padded box.

namespace velmora {

// x, y, z: cell coordinates relative to SimSpace, -L <= x < nx+L (likewise y, z).
// mode 0 H_total, 1 H_x, 2 H_y, 3 H_z, 4 E_x, 5 E_y, 6 E_z, anything else E_total.
double probeField(int x, int y, int z, int mode);

}  // namespace velmora
