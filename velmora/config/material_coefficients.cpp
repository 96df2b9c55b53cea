// Update coefficients of the materials, from the final time step.
//
// For a material of relative permittivity eps and conductivity sigma, with
//   a = sigma*dt / (2*eps0*eps),
// the electric update E' = eDecay*E + eCoef*(curl H) has
//   eCoef{X,Y,Z} = dt / (eps0*eps*d*(1+a)),  eDecay = (1-a)/(1+a)   (d = dx, dy, dz)
// and the magnetic update H' = H - hCoef*(curl E) has hCoef{X,Y,Z} = dt/(mu0*d).
// All values are formed in double precision from the single-precision inputs and
// rounded when stored.
#include "velmora/config/configuration.h"
#include "velmora/config/single_precision.h"

namespace velmora {

namespace {

// 2*eps0 as one constant.
constexpr double twoEps0 = 1.7708375635240778e-11;

void fillMagnetic(MaterialCoefficients& m, double dt, double dx, double dy, double dz) {
    m.hCoefX = roundToSingle(dt / (mu0 * dx));
    m.hCoefY = roundToSingle(dt / (mu0 * dy));
    m.hCoefZ = roundToSingle(dt / (mu0 * dz));
}

}  // namespace

void fillMaterialCoefficients() {
    const double dt = config.dt, dx = config.dx, dy = config.dy, dz = config.dz;
    auto& table = scene.materialTable;
    for (std::size_t index = 0; index < table.size(); ++index) {
        MaterialCoefficients& m = table[index];
        fillMagnetic(m, dt, dx, dy, dz);
        if (index == 0) {
            m.eCoefX = roundToSingle(dt / (eps0 * dx));
            m.eCoefY = roundToSingle(dt / (eps0 * dy));
            m.eCoefZ = roundToSingle(dt / (eps0 * dz));
            m.eDecay = 1.0f;
            m.epsilon = 1.0f;
            m.sigma = 0.0f;
        } else if (index == perfectConductorMaterial) {
            m.eCoefX = m.eCoefY = m.eCoefZ = 0.0f;
            m.eDecay = m.epsilon = m.sigma = 0.0f;
        } else {
            const double eps = m.epsilon;
            const double a = static_cast<double>(m.sigma) * dt / (twoEps0 * eps);
            m.eCoefX = roundToSingle(dt / (eps0 * eps * dx * (1.0 + a)));
            m.eCoefY = roundToSingle(dt / (eps0 * eps * dy * (1.0 + a)));
            m.eCoefZ = roundToSingle(dt / (eps0 * eps * dz * (1.0 + a)));
            m.eDecay = roundToSingle((1.0 - a) / (1.0 + a));
        }
    }
}

}  // namespace velmora
