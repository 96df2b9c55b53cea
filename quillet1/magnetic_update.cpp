// Faraday's law on the Yee grid. Each H component sits at the centre of a face of the
// electric cell and is advanced by the circulation of E around that face; the
// arrays start one plane in from the wall along their own axis, so hx[i] lies at
// x = i+1, hy[.][j] at y = j+1 and hz[.][.][k] at z = k+1.
#include "quillet1/field_update.h"

namespace quillet1 {

void updateHx(Quillet1State& state) {
    const double dtmudy = state.dtmudy, dtmudz = state.dtmudz;
    for (int i = 0; i <= state.nx - 2; ++i) {
        for (int j = 0; j <= state.ny - 1; ++j) {
            double* hx = state.hx[i][j];
            const double* ey = state.ey[i + 1][j];
            const double* ez = state.ez[i + 1][j];
            const double* ezNextY = state.ez[i + 1][j + 1];
            for (int k = 0; k <= state.nz - 1; ++k)
                hx[k] += dtmudz * (ey[k + 1] - ey[k]) - dtmudy * (ezNextY[k] - ez[k]);
        }
    }
}

void updateHy(Quillet1State& state) {
    const double dtmudx = state.dtmudx, dtmudz = state.dtmudz;
    for (int i = 0; i <= state.nx - 1; ++i) {
        for (int j = 0; j <= state.ny - 2; ++j) {
            double* hy = state.hy[i][j];
            const double* ez = state.ez[i][j + 1];
            const double* ezNextX = state.ez[i + 1][j + 1];
            const double* ex = state.ex[i][j + 1];
            for (int k = 0; k <= state.nz - 1; ++k)
                hy[k] += dtmudx * (ezNextX[k] - ez[k]) - dtmudz * (ex[k + 1] - ex[k]);
        }
    }
}

void updateHz(Quillet1State& state) {
    const double dtmudx = state.dtmudx, dtmudy = state.dtmudy;
    for (int i = 0; i <= state.nx - 1; ++i) {
        for (int j = 0; j <= state.ny - 1; ++j) {
            double* hz = state.hz[i][j];
            const double* ex = state.ex[i][j];
            const double* exNextY = state.ex[i][j + 1];
            const double* ey = state.ey[i][j];
            const double* eyNextX = state.ey[i + 1][j];
            for (int k = 0; k <= state.nz - 2; ++k)
                hz[k] += dtmudy * (exNextY[k + 1] - ex[k + 1]) - dtmudx * (eyNextX[k + 1] - ey[k + 1]);
        }
    }
}

}  // namespace quillet1
