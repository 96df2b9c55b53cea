#pragma once
// The named materials a scene may use without defining them: building materials with a
// permittivity and a conductivity that depend on the frequency, perfect conductors and
// free space. Values and their sources: docs/scene-file.md.
#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct LibraryValues {
    bool perfectConductor = false;  // material index 1
    bool freeSpace = false;         // material index 0
    double epsilon = 1.0;
    double sigma = 0.0;  // S/m
};

// The values of `name` at `frequency` (Hz), or nullopt for a name not in the library.
std::optional<LibraryValues> libraryMaterial(const std::string& name, double frequency);

// Whether the values of `name` depend on the frequency (the building materials).
bool libraryNeedsFrequency(const std::string& name);

// The names of the library, in the order the docs list them.
std::vector<std::string> libraryNames();

}  // namespace velmora
