// Ampere's law in vacuum on the Yee grid. Each E component sits on an edge of the
// electric cell and is advanced by the circulation of H around that edge. Only the
// components off the conducting walls are updated: the tangential E on the walls
// stays 0.0, which is the perfect-conductor condition.
#include "quillet1/field_update.h"

namespace quillet1 {

void updateEx(Quillet1State& state) {
    const double dtepsdy = state.dtepsdy, dtepsdz = state.dtepsdz;
    for (int i = 0; i <= state.nx - 1; ++i) {
        for (int j = 1; j <= state.ny - 1; ++j) {
            double* ex = state.ex[i][j];
            const double* hz = state.hz[i][j];
            const double* hzPreviousY = state.hz[i][j - 1];
            const double* hy = state.hy[i][j - 1];
            for (int k = 1; k <= state.nz - 1; ++k)
                ex[k] += dtepsdy * (hz[k - 1] - hzPreviousY[k - 1]) - dtepsdz * (hy[k] - hy[k - 1]);
        }
    }
}

void updateEy(Quillet1State& state) {
    const double dtepsdx = state.dtepsdx, dtepsdz = state.dtepsdz;
    for (int i = 1; i <= state.nx - 1; ++i) {
        for (int j = 0; j <= state.ny - 1; ++j) {
            double* ey = state.ey[i][j];
            const double* hx = state.hx[i - 1][j];
            const double* hz = state.hz[i][j];
            const double* hzPreviousX = state.hz[i - 1][j];
            for (int k = 1; k <= state.nz - 1; ++k)
                ey[k] += dtepsdz * (hx[k] - hx[k - 1]) - dtepsdx * (hz[k - 1] - hzPreviousX[k - 1]);
        }
    }
}

void updateEz(Quillet1State& state) {
    const double dtepsdx = state.dtepsdx, dtepsdy = state.dtepsdy;
    for (int i = 1; i <= state.nx - 1; ++i) {
        for (int j = 1; j <= state.ny - 1; ++j) {
            double* ez = state.ez[i][j];
            const double* hy = state.hy[i][j - 1];
            const double* hyPreviousX = state.hy[i - 1][j - 1];
            const double* hx = state.hx[i - 1][j];
            const double* hxPreviousY = state.hx[i - 1][j - 1];
            for (int k = 0; k <= state.nz - 1; ++k)
                ez[k] += dtepsdx * (hy[k] - hyPreviousX[k]) - dtepsdy * (hx[k] - hxPreviousY[k]);
        }
    }
}

}  // namespace quillet1
