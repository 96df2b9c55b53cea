#include "velmora/config/scene/material_library.h"

#include <cmath>
#include <numbers>

#include "velmora/config/configuration.h"

namespace velmora {

namespace {

// Building materials after the power laws of ITU-R P.2040-1, Table 3:
// relative permittivity a·f^b and conductivity c·f^d (S/m), f in GHz.
struct PowerLawMaterial {
    const char* name;
    double a, b, c, d;
};

const PowerLawMaterial powerLawMaterials[] = {
    {"concrete", 5.24, 0.0, 0.0462, 0.7822}, {"brick", 3.91, 0.0, 0.0238, 0.16},
    {"drywall", 2.73, 0.0, 0.0085, 0.9395},  // plasterboard
    {"wood", 1.99, 0.0, 0.0047, 1.0718},     {"glass", 6.31, 0.0, 0.0036, 1.3394},
};

// Fresh water at 20 °C as one Debye relaxation: eps(w) = epsInf + (epsStatic - epsInf)/(1 + j w tau);
// its loss eps'' gives the conductivity w eps0 eps''.
LibraryValues water(double frequency) {
    constexpr double epsStatic = 80.1, epsInf = 4.9, tau = 9.4e-12;
    const double omega = 2.0 * std::numbers::pi * frequency;
    const double wt = omega * tau;
    LibraryValues values;
    values.epsilon = epsInf + (epsStatic - epsInf) / (1.0 + wt * wt);
    values.sigma = omega * eps0 * (epsStatic - epsInf) * wt / (1.0 + wt * wt);
    return values;
}

}  // namespace

std::optional<LibraryValues> libraryMaterial(const std::string& name, double frequency) {
    for (const PowerLawMaterial& m : powerLawMaterials) {
        if (name != m.name) continue;
        const double gigahertz = frequency / 1e9;
        LibraryValues values;
        values.epsilon = m.a * std::pow(gigahertz, m.b);
        values.sigma = m.c * std::pow(gigahertz, m.d);
        return values;
    }
    if (name == "water") return water(frequency);
    if (name == "metal") return LibraryValues{true, false, 0.0, 0.0};
    if (name == "air" || name == "vacuum") return LibraryValues{false, true, 1.0, 0.0};
    return std::nullopt;
}

bool libraryNeedsFrequency(const std::string& name) {
    return name != "metal" && name != "air" && name != "vacuum" && libraryMaterial(name, 1e9).has_value();
}

std::vector<std::string> libraryNames() {
    return {"concrete", "brick", "drywall", "wood", "glass", "water", "metal", "air", "vacuum"};
}

}  // namespace velmora
