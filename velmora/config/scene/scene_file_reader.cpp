/*
 * Turns the text of a TOML scene, written in metres, seconds and hertz, into a SceneConfig counted
 * in cells, together with a list of the faults found. readSceneFile loads the bytes and hands them
 * to readSceneText, which parses them and passes the root table to a SceneReader made for that one
 * scene. The reader takes the sections in a fixed order, since later ones use what earlier ones
 * left in its members: frequencies and materials can set the cell size, and the cell size turns
 * positions into cell indices. A fault is recorded and reading goes on where it can, so one pass
 * can report several. The configuration comes back even beside errors, so a caller must look at
 * the errors first.
 */
#include "velmora/config/scene/scene_file_reader.h"

#include <toml++/toml.h>
#include <algorithm>
#include <climits>
#include <iterator>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <set>

#include "velmora/config/configuration.h"
#include "velmora/config/scene/material_library.h"
#include "velmora/config/scene/scene_values.h"
#include "velmora/config/stimulus_extensions.h"

namespace velmora {

namespace {

// Enters the default conductivity of the absorbing layers in readLayers.
constexpr double waveImpedance = 376.730313668;  // of free space, ohms
// Positions within this fraction of a cell of a cell face count as on the face, so
// that 0.3 m with 0.01 m cells is the face of cell 30 although 0.3/0.01 < 30 in binary.
constexpr double faceTolerance = 1e-6;

// The waveforms of a scene's source: the stimulus type each becomes and the keys it
// needs and allows besides those of every source (amplitude, component, soft).
struct WaveformKeys {
    const char* name;
    // Also selects the case in readSource that reads the waveform's own keys.
    int stimulusType;
    std::vector<const char*> required;
    std::vector<const char*> optional;
};

// Entries are found by name. A new one also needs its own case in the switch of readSource, whose
// default would otherwise look for decay_rate and exponent.
const WaveformKeys waveforms[] = {
    {"modulated-gaussian", 4, {"frequency", "bandwidth"}, {"peak"}},
    {"gaussian", 2, {"width"}, {"peak"}},
    {"sine-burst", 0, {"frequency", "half_periods"}, {"start"}},
    {"squared-sine-burst", 1, {"frequency", "half_periods"}, {"start"}},
    {"power-exponential", 3, {"decay_rate", "exponent"}, {"start"}},
};

// Reads the sections of a scene in the order they depend on one another, converting
// metres to cells; its values and their faults come through SceneValues.
class SceneReader : private SceneValues {
public:
    explicit SceneReader(std::string path) : SceneValues(std::move(path)) {}

    // Meant for one call per reader: the configuration, the material indices and the known
    // frequencies build up in members that are not reset.
    SceneReadResult read(const toml::table& root);
    using SceneValues::syntaxError;
    using SceneValues::takeErrors;

private:
    // Sections, in the order they depend on one another.
    void readSource(const toml::table& root);
    void readMaterials(const toml::table& root);
    void readGrid(const toml::table& root);
    void readLayers(const toml::table& root);
    void readRun(const toml::table& root);
    void readBoxes(const toml::table& root);
    void readAntennas(const toml::table& root, const char* key, bool receivers);
    void readOutputs(const toml::table& root);
    void readVolumeOutput(const toml::table& outputs);

    // Metres to cells.
    std::string gridRange(int axis) const;
    std::optional<int> pointCell(double position, int axis, const toml::source_region& where, const std::string& key);
    std::optional<CellBox> volumeCells(const Vector3& from, const Vector3& to, const toml::source_region& where,
                                       const std::string& key);
    int materialIndex(const std::string& name, const toml::source_region& where, const std::string& key);

    // Filled section by section. A section that fails part way leaves the remaining fields at
    // their earlier values.
    SceneConfig config_;
    // Set by readGrid once the extents and the cell size are all valid. While it is false,
    // positions are not converted, which avoids a division by a zero cell size and follow-on
    // errors about a grid that was itself at fault.
    bool gridKnown_ = false;
    // In metres and double precision, unlike dx, dy and dz of the configuration; zero until
    // readGrid has a cell size.
    Vector3 cellSize_{};
    // Stays empty for the gaussian and power-exponential waveforms, which have no such frequency;
    // run.periods is then rejected.
    std::optional<double> sourceFrequency_;  // centre or burst frequency (Hz)
    // In hertz. Taken from the source's spectrum, or from grid.highest_frequency if that is given;
    // cells_per_wavelength needs it.
    std::optional<double> highestFrequency_;
    // From materials.frequency. It goes before sourceFrequency_ when library values are looked up.
    std::optional<double> libraryFrequency_;
    // Looked up before the library, so a scene can replace a library material by defining one of
    // the same name.
    std::map<std::string, SceneMaterial> ownMaterials_;
    // Makes boxes that share a material share one entry of config_.materials.
    std::map<std::string, int> usedMaterials_;  // name -> configuration index
    // Largest relative permittivity among the materials the boxes name, at least 1 for free space.
    // It must be settled before readGrid, which derives the shortest wavelength from it.
    double densestEpsilon_ = 1.0;
};

// ---------------------------------------------------------------- metres to cells

std::string SceneReader::gridRange(int axis) const {
    // The size is worked out from the whole cells, not repeated from the scene: a size of 0.605 m
    // with 0.01 m cells makes 61 cells, so the message gives 0.61 m and cells 0 to 61 - 1 = 60.
    const int n = axis == 0 ? config_.nx : axis == 1 ? config_.ny : config_.nz;
    const double size = n * cellSize_[static_cast<std::size_t>(axis)];
    return std::string(axisNames[axis]) + " runs from 0 to " + formatNumber(size) + " m (cells 0 to " +
           std::to_string(n - 1) + " of " + formatNumber(cellSize_[static_cast<std::size_t>(axis)]) + " m)";
}

// Cell i holds the positions i d <= x < (i+1) d.
std::optional<int> SceneReader::pointCell(double position, int axis, const toml::source_region& where,
                                          const std::string& key) {
    const int n = axis == 0 ? config_.nx : axis == 1 ? config_.ny : config_.nz;
    // With 0.01 m cells, 0.3 m gives 29.999999999999996, and the tolerance lifts it over 30 before
    // floor, so the cell is 30 and not 29. In the same way a position a hair below 0 still falls
    // in cell 0.
    const double cells = position / cellSize_[static_cast<std::size_t>(axis)];
    const double cell = std::floor(cells + faceTolerance);
    // The far face belongs to no cell: in a grid of 60 cells of 0.01 m, the position 0.6 m gives
    // cell 60 and is refused. The test is made on the double, before the cast, because casting a
    // value beyond the range of int is undefined.
    if (cell < 0.0 || cell >= n) {
        error(where, key,
              std::string(axisNames[axis]) + " = " + formatNumber(position) +
                  " m lies outside the grid: " + gridRange(axis));
        return std::nullopt;
    }
    return static_cast<int>(cell);
}

// The cells a box of material covers, clipped to the grid: from the cell holding
// `from` to the cell before the face at `to`, at least one cell thick.
std::optional<CellBox> SceneReader::volumeCells(const Vector3& from, const Vector3& to,
                                                const toml::source_region& where, const std::string& key) {
    int low[3], high[3];
    // The loop goes on after a fault so that each bad axis gets its own message. low and high are
    // incomplete from then on and must not be used.
    bool sound = true;
    for (int axis = 0; axis < 3; ++axis) {
        const std::size_t a = static_cast<std::size_t>(axis);
        const int n = axis == 0 ? config_.nx : axis == 1 ? config_.ny : config_.nz;
        if (to[a] < from[a]) {
            error(where, key,
                  std::string("to ") + axisNames[axis] + " = " + formatNumber(to[a]) + " m lies below from " +
                      axisNames[axis] + " = " + formatNumber(from[a]) + " m");
            sound = false;
            continue;
        }
        // From 0.1 m to 0.3 m with 0.01 m cells: first is 10, and last is ceil(30 - 0.000001) - 1
        // = 29, so the box ends at the face at 0.3 m and cell 30 stays free. The tolerance is
        // added for the lower face and taken off for the upper one, so that rounding noise does
        // not add a cell at either end.
        const double first = std::floor(from[a] / cellSize_[a] + faceTolerance);
        double last = std::ceil(to[a] / cellSize_[a] - faceTolerance) - 1.0;
        // A flat box, from 0.3 m to 0.3 m, gives first 30 and last 29; this makes it the single
        // layer of cells 30.
        if (last < first) last = first;
        // A box that merely touches the grid from below counts as outside: from -0.1 m to 0 m,
        // last is -1. One that reaches in is clipped further down, so -0.05 m to 0.1 m with 0.01 m
        // cells becomes cells 0 to 9.
        if (last < 0.0 || first >= n) {
            error(where, key,
                  std::string("the box lies outside the grid along ") + axisNames[axis] + " (" + formatNumber(from[a]) +
                      " to " + formatNumber(to[a]) + " m): " + gridRange(axis));
            sound = false;
            continue;
        }
        low[axis] = static_cast<int>(std::max(first, 0.0));
        high[axis] = static_cast<int>(std::min(last, static_cast<double>(n - 1)));
    }
    if (!sound) return std::nullopt;
    return CellBox{low[0], low[1], low[2], high[0], high[1], high[2]};
}

// ---------------------------------------------------------------- sections

void SceneReader::readSource(const toml::table& root) {
    const toml::table* source = subTable(root, "source", "source");
    if (source == nullptr) return;  // no transmitter is driven: a zero stimulus
    // The keys of all waveforms together. checkKeys reports keys that no waveform knows, and the
    // loop over own below reports those that belong to a different waveform, so a misplaced key
    // such as width in a sine-burst gets the more exact message.
    std::set<std::string> allowed = {"waveform", "amplitude", "component", "soft"};
    for (const WaveformKeys& w : waveforms) {
        allowed.insert(w.required.begin(), w.required.end());
        allowed.insert(w.optional.begin(), w.optional.end());
    }
    checkKeys(*source, "source.", allowed);
    std::vector<std::string> names;
    for (const WaveformKeys& w : waveforms) names.push_back(w.name);
    const std::optional<std::string> name = choice(*source, "waveform", "source.waveform", names);
    if (!source->contains("waveform"))
        error(source->source(), "source.waveform", "missing; expected one of the waveforms");
    if (!name) return;
    // Relies on choice returning one of the names built from the same table, so the search finds
    // an entry and the pointer can be dereferenced.
    const WaveformKeys* waveform = nullptr;
    for (const WaveformKeys& w : waveforms)
        if (*name == w.name) waveform = &w;
    std::set<std::string> own = {"waveform", "amplitude", "component", "soft"};
    own.insert(waveform->required.begin(), waveform->required.end());
    own.insert(waveform->optional.begin(), waveform->optional.end());
    for (auto&& [key, value] : *source) {
        // Keys outside allowed are left out here because checkKeys has dealt with them; without
        // the first test they would be reported twice.
        if (allowed.count(std::string(key.str())) != 0 && own.count(std::string(key.str())) == 0)
            error(key.source(), "source." + std::string(key.str()), "not used by the waveform \"" + *name + "\"");
    }
    for (const char* key : waveform->required)
        if (!source->contains(key))
            error(source->source(), std::string("source.") + key, "missing; the waveform \"" + *name + "\" needs it");

    // From here on the fields of the configuration are filled, and their meaning depends on the
    // type: stimulusFrequency holds a frequency, a Gaussian's width or a decay rate, and
    // stimulusStart holds a peak time or a start time.
    config_.stimulusType = waveform->stimulusType;
    config_.stimulusAmplitude = toSingle(number(*source, "amplitude", "source.amplitude", "V m^2/s").value_or(1.0));
    const std::string component = choice(*source, "component", "source.component", {"x", "y", "z"}).value_or("z");
    const int axis = component == "x" ? 0 : component == "y" ? 1 : 2;
    // With the defaults, component z and soft, the index below becomes 2 + 3 = 5. A hard z source
    // is 2 + 6 = 8 for a modulated Gaussian and 2 for the other waveforms.
    const bool soft = flag(*source, "soft", "source.soft").value_or(true);
    // Components 3..5 add the stimulus (soft); 6..8 replace the field with the whole
    // signed waveform, which a modulated Gaussian needs; 0..2 as the configuration file.
    config_.stimulusComponent = axis + (soft ? 3 : waveform->stimulusType == 4 ? 6 : 0);

    switch (waveform->stimulusType) {
        case 4: {
            const auto f = positive(*source, "frequency", "source.frequency", "Hz");
            const auto b = positive(*source, "bandwidth", "source.bandwidth", "Hz");
            // Stored before the check of both values, so that a faulty bandwidth does not also
            // make run.periods complain of a missing frequency.
            sourceFrequency_ = f;
            if (!f || !b) return;
            // The upper edge of the band: 900 MHz with a bandwidth of 600 MHz gives 1.5 GHz, which
            // the cell size must then resolve.
            highestFrequency_ = *f + *b;
            // By default the peak lies four widths after time 0, so the pulse starts from a value
            // close to zero instead of with a jump.
            const double peak = number(*source, "peak", "source.peak", "s").value_or(4.0 * modulatedGaussianWidth(*b));
            config_.stimulusStart = toSingle(peak);
            config_.stimulusFrequency = toSingle(*f);
            config_.stimulusShape = toSingle(*b);
            break;
        }
        case 2: {
            const auto width = positive(*source, "width", "source.width", "s");
            // An absent or faulty width leaves highestFrequency_ empty, so the division below is
            // not reached without a positive width.
            if (!width) return;
            // The spectrum exp(-(2 pi f width)^2/2) is 1/16 of its peak here.
            highestFrequency_ = std::sqrt(2.0 * std::log(16.0)) / (2.0 * std::numbers::pi * *width);
            config_.stimulusStart = toSingle(number(*source, "peak", "source.peak", "s").value_or(4.0 * *width));
            config_.stimulusFrequency = toSingle(*width);
            break;
        }
        case 0:
        case 1: {
            const auto f = positive(*source, "frequency", "source.frequency", "Hz");
            const auto n = positive(*source, "half_periods", "source.half_periods", "half-periods");
            // A burst counts as having no higher frequency than its own, so a scene that must
            // resolve the spread of a short burst has to give grid.highest_frequency.
            sourceFrequency_ = highestFrequency_ = f;
            if (!f || !n) return;
            config_.stimulusStart = toSingle(number(*source, "start", "source.start", "s").value_or(0.0));
            config_.stimulusFrequency = toSingle(*f);
            config_.stimulusShape = toSingle(*n);
            break;
        }
        // Type 3, the power-exponential. It sets neither frequency member, so cells_per_wavelength
        // then needs grid.highest_frequency.
        default: {
            const auto rate = positive(*source, "decay_rate", "source.decay_rate", "1/s");
            const auto n = positive(*source, "exponent", "source.exponent", "power of the time");
            if (!rate || !n) return;
            config_.stimulusStart = toSingle(number(*source, "start", "source.start", "s").value_or(0.0));
            config_.stimulusFrequency = toSingle(*rate);
            config_.stimulusShape = toSingle(*n);
            break;
        }
    }
}

void SceneReader::readMaterials(const toml::table& root) {
    const toml::table* materials = subTable(root, "materials", "materials");
    if (materials == nullptr) return;
    // Read before the loop and skipped inside it: frequency shares the table with the materials,
    // so it cannot serve as a material's name.
    libraryFrequency_ = positive(*materials, "frequency", "materials.frequency", "Hz");
    for (auto&& [key, value] : *materials) {
        const std::string name(key.str());
        if (name == "frequency") continue;
        const std::string prefix = "materials." + name;
        const toml::table* table = value.as_table();
        if (table == nullptr) {
            error(value.source(), prefix,
                  std::string("expected a table of permittivity and conductivity, found ") + typeName(value));
            continue;
        }
        checkKeys(*table, prefix + ".", {"permittivity", "conductivity"});
        // Starts as free space. The material is entered below even if one of its values was
        // faulty, so that a box naming it does not add a second error saying the material does not
        // exist.
        SceneMaterial material{name, 1.0f, 0.0f};
        const auto epsilon = positive(*table, "permittivity", prefix + ".permittivity", "relative permittivity");
        if (!table->contains("permittivity"))
            error(table->source(), prefix + ".permittivity", "missing; expected the relative permittivity");
        const auto sigma = nonNegative(*table, "conductivity", prefix + ".conductivity", "S/m");
        if (epsilon) material.epsilon = toSingle(*epsilon);
        if (sigma) material.sigma = toSingle(*sigma);
        ownMaterials_[name] = material;
    }
}

void SceneReader::readGrid(const toml::table& root) {
    const toml::table* grid = subTable(root, "grid", "grid");
    if (grid == nullptr) {
        error(root.source(), "grid", "missing; expected a [grid] table with size and cell_size");
        return;
    }
    checkKeys(*grid, "grid.",
              {"size", "cell_size", "cells_per_wavelength", "highest_frequency", "courant", "time_step"});
    const std::optional<Vector3> size = triple(*grid, "size", "grid.size", true);
    if (!grid->contains("size")) error(grid->source(), "grid.size", "missing; expected [x, y, z] in metres");
    // Replaces the frequency derived from the source. Without the key the derived one stays.
    if (const auto f = positive(*grid, "highest_frequency", "grid.highest_frequency", "Hz")) highestFrequency_ = *f;

    std::optional<Vector3> cell;
    const toml::node* cellNode = grid->get("cell_size");
    const bool perWavelength = grid->contains("cells_per_wavelength");
    if (cellNode != nullptr && perWavelength) {
        error(cellNode->source(), "grid.cell_size", "give cell_size or cells_per_wavelength, not both");
    } else if (cellNode != nullptr && cellNode->is_array()) {
        cell = triple(*grid, "cell_size", "grid.cell_size", true);
    } else if (cellNode != nullptr) {
        if (const auto d = positive(*grid, "cell_size", "grid.cell_size", "m")) cell = Vector3{*d, *d, *d};
    } else if (perWavelength) {
        const auto count = positive(*grid, "cells_per_wavelength", "grid.cells_per_wavelength", "cells");
        if (count && !highestFrequency_) {
            error(grid->get("cells_per_wavelength")->source(), "grid.cells_per_wavelength",
                  "needs the highest frequency: give grid.highest_frequency (Hz), or a source with a frequency");
        } else if (count) {
            // The shortest wavelength, in the densest material, divided by the cells it must hold.
            // For 1 GHz, a relative permittivity of 4 and 10 cells per wavelength: about 3e8 /
            // (1e9 * 2 * 10) = 0.015 m.
            const double d = speedOfLight / (*highestFrequency_ * std::sqrt(densestEpsilon_) * *count);
            cell = Vector3{d, d, d};
        }
    } else {
        error(grid->source(), "grid.cell_size", "missing; expected cell_size (m) or cells_per_wavelength");
    }
    // Returning here leaves gridKnown_ false, and the time step is not looked at.
    if (!size || !cell) return;
    int* extents[3] = {&config_.nx, &config_.ny, &config_.nz};
    float* sizes[3] = {&config_.dx, &config_.dy, &config_.dz};
    bool sound = true;
    for (int axis = 0; axis < 3; ++axis) {
        const std::size_t a = static_cast<std::size_t>(axis);
        *sizes[axis] = toSingle((*cell)[a]);
        // Positions are converted with the cell size as written, not as rounded to
        // single precision, so that 0.6 m of 0.01 m cells are 60 cells.
        cellSize_[a] = (*cell)[a];
        // Rounds up so that the grid covers the whole size: 0.605 m of 0.01 m cells is 61 cells.
        // The tolerance keeps a quotient a trifle above 60 from becoming 61, and the max below
        // keeps at least one cell if it takes a tiny size to 0.
        const double cells = std::ceil((*size)[a] / cellSize_[a] - faceTolerance);
        // Tested on the double, because the cast to int below is undefined for values out of
        // range. The limit of half of INT_MAX also leaves room for adding to an extent without
        // overflow.
        if (cells > INT_MAX / 2) {
            error(grid->get("size")->source(), "grid.size",
                  std::string("the grid would hold ") + formatNumber(cells) + " cells along " + axisNames[axis] +
                      ", too many");
            sound = false;
            continue;
        }
        *extents[axis] = std::max(1, static_cast<int>(cells));
    }
    gridKnown_ = sound;

    const toml::node* timeStep = grid->get("time_step");
    if (timeStep != nullptr && grid->contains("courant")) {
        error(timeStep->source(), "grid.time_step", "give time_step or courant, not both");
    } else if (timeStep != nullptr) {
        if (const auto dt = positive(*grid, "time_step", "grid.time_step", "s")) config_.dt = toSingle(*dt);
    } else {
        const double courant =
            positive(*grid, "courant", "grid.courant", "fraction of the Courant limit").value_or(0.99);
        // The sign tells the two meanings of dt apart: a positive value is seconds, a negative one
        // a fraction of the Courant limit. The default of 0.99 is thus stored as -0.99.
        config_.dt = toSingle(-courant);
    }
}

void SceneReader::readLayers(const toml::table& root) {
    config_.pmlLayers = 8;
    config_.maxStretching = 1.0f;
    config_.stretchingExponent = 2;
    const toml::table* layers = subTable(root, "layers", "layers");
    // Stands in for an absent [layers] table, so that the defaults come from the same value_or
    // calls in both cases. It must live as long as t, which may refer to it.
    const toml::table empty;
    const toml::table& t = layers != nullptr ? *layers : empty;
    if (layers != nullptr)
        checkKeys(t, "layers.", {"count", "max_conductivity", "max_stretching", "stretching_exponent", "grading"});
    config_.pmlLayers = static_cast<int>(integer(t, "count", "layers.count", 0, 10000).value_or(8));
    config_.maxStretching =
        toSingle(nonNegative(t, "max_stretching", "layers.max_stretching", "added to 1").value_or(1.0));
    const auto exponent = integer(t, "stretching_exponent", "layers.stretching_exponent", -100, 100);
    // 0 lies inside the range given to integer, so it needs a test of its own.
    if (exponent && *exponent == 0)
        error(t.get("stretching_exponent")->source(), "layers.stretching_exponent",
              "expected a whole number other than 0");
    config_.stretchingExponent = static_cast<int>(exponent.value_or(2));
    // Without a value: the conductivity that a sin^2 grading (like a polynomial of
    // order 2) absorbs best with, 0.8 (m + 1)/(eta0 d) for the largest cell d.
    const double largest = std::max({cellSize_[0], cellSize_[1], cellSize_[2]});
    // For 0.01 m cells: 2.4 / (376.73 * 0.01), about 0.64 S/m. If no cell size was found, largest
    // is 0, and the 1.0 avoids dividing by it.
    const double fallback = largest > 0.0 ? 0.8 * 3.0 / (waveImpedance * largest) : 1.0;
    config_.maxConductivity =
        toSingle(nonNegative(t, "max_conductivity", "layers.max_conductivity", "S/m").value_or(fallback));
    config_.layerGrading = choice(t, "grading", "layers.grading", {"staggered", "cell"}).value_or("staggered");
}

void SceneReader::readRun(const toml::table& root) {
    const toml::table* run = subTable(root, "run", "run");
    if (run == nullptr) {
        error(root.source(), "run", "missing; expected a [run] table with length (s) or periods");
        return;
    }
    checkKeys(*run, "run.", {"length", "periods", "max_memory"});
    const toml::node* length = run->get("length");
    const toml::node* periods = run->get("periods");
    if (length != nullptr && periods != nullptr) {
        error(periods->source(), "run.periods", "give length or periods, not both");
    } else if (length != nullptr) {
        if (const auto s = nonNegative(*run, "length", "run.length", "s")) config_.simulationLength = toSingle(*s);
    } else if (periods != nullptr) {
        // Five periods of a 1 GHz source make 5 / 1e9 = 5e-9 s. This is why readSource has to run
        // before this section.
        const auto count = nonNegative(*run, "periods", "run.periods", "periods of the source frequency");
        if (count && !sourceFrequency_)
            error(periods->source(), "run.periods", "needs a source with a frequency (modulated-gaussian or a burst)");
        else if (count) config_.simulationLength = toSingle(*count / *sourceFrequency_);
    } else {
        error(run->source(), "run.length", "missing; expected length (s) or periods");
    }
    const auto memory = nonNegative(*run, "max_memory", "run.max_memory", "bytes");
    // The cap lies just below the largest 64-bit integer, about 9.22e18; casting a larger double
    // would be undefined. Without a value the limit is 8e9 bytes.
    config_.maxMemory = memory ? static_cast<std::int64_t>(std::min(*memory, 9.0e18)) : 8000000000LL;
}

// Returns the configuration index of a material and adds the material to the configuration the
// first time it is named. Returns -1 after reporting an error; that result is not remembered, so
// each box naming an unknown material gets its own message.
int SceneReader::materialIndex(const std::string& name, const toml::source_region& where, const std::string& key) {
    if (const auto used = usedMaterials_.find(name); used != usedMaterials_.end()) return used->second;
    SceneMaterial material{name, 1.0f, 0.0f};
    if (const auto own = ownMaterials_.find(name); own != ownMaterials_.end()) {
        material = own->second;
    } else {
        // The 1 GHz at the end merely lets the lookup go ahead for materials whose values do not
        // depend on frequency. One that does depend on it is refused below unless the scene gave a
        // frequency.
        const double frequency = libraryFrequency_.value_or(sourceFrequency_.value_or(1e9));
        const std::optional<LibraryValues> values = libraryMaterial(name, frequency);
        if (!values) {
            std::string list;
            for (const std::string& n : libraryNames()) list += (list.empty() ? "" : ", ") + n;
            error(where, key, "no material \"" + name + "\" in [materials] or the library (" + list + ")");
            return -1;
        }
        if (libraryNeedsFrequency(name) && !libraryFrequency_ && !sourceFrequency_) {
            error(where, key,
                  "the values of \"" + name +
                      "\" depend on the frequency: give materials.frequency (Hz) or a source with a frequency");
            return -1;
        }
        // The perfect conductor and free space have fixed indices and take no entry in
        // config_.materials.
        if (values->perfectConductor) return usedMaterials_[name] = perfectConductorMaterial;
        if (values->freeSpace) return usedMaterials_[name] = 0;
        material.epsilon = toSingle(values->epsilon);
        material.sigma = toSingle(values->sigma);
    }
    config_.materials.push_back(material);
    densestEpsilon_ = std::max(densestEpsilon_, static_cast<double>(material.epsilon));
    // Taken after push_back, so the first material added gets 1 + 1 = 2 and the second 3. Anything
    // that looks up config_.materials from an index has to subtract 2.
    return usedMaterials_[name] = static_cast<int>(config_.materials.size()) + 1;
}

void SceneReader::readBoxes(const toml::table& root) {
    const toml::array* boxes = tableArray(root, "boxes");
    if (boxes == nullptr) return;
    for (std::size_t b = 0; b < boxes->size(); ++b) {
        // Relies on tableArray handing back an array whose elements are all tables; as_table gives
        // null for anything else.
        const toml::table& box = *boxes->get(b)->as_table();
        const std::string prefix = "boxes[" + std::to_string(b) + "]";
        checkKeys(box, prefix + ".", {"material", "from", "to"});
        const auto name = text(box, "material", prefix + ".material");
        const auto from = triple(box, "from", prefix + ".from", false);
        const auto to = triple(box, "to", prefix + ".to", false);
        for (const char* key : {"material", "from", "to"})
            if (!box.contains(key)) error(box.source(), prefix + "." + key, "missing");
        // Resolved before the check of the grid, so that an unknown material is reported even when
        // the grid or the corners are faulty.
        const int material = name ? materialIndex(*name, box.get("material")->source(), prefix + ".material") : -1;
        if (!from || !to || !gridKnown_) continue;
        const auto cells = volumeCells(*from, *to, box.get("to")->source(), prefix);
        // A box enters the configuration only when its cells and its material are both valid; -1
        // never gets in as an index.
        if (cells && material >= 0) config_.materialBoxes.push_back({*cells, material, *name});
    }
}

// Transmitters and receivers: a point `at`, or a line or box `from` .. `to` of cells
// `step` metres apart (one cell apart by default).
void SceneReader::readAntennas(const toml::table& root, const char* key, bool receivers) {
    const toml::array* list = tableArray(root, key);
    if (list == nullptr) return;
    for (std::size_t b = 0; b < list->size(); ++b) {
        const toml::table& item = *list->get(b)->as_table();
        const std::string prefix = std::string(key) + "[" + std::to_string(b) + "]";
        std::set<std::string> allowed = {"at", "from", "to", "step"};
        if (receivers) allowed.insert("field");
        checkKeys(item, prefix + ".", allowed);
        SceneCellBox cells;
        if (receivers) {
            const auto field =
                choice(item, "field", prefix + ".field", std::vector<std::string>(std::begin(fieldModeNames), std::end(fieldModeNames)));
            // Without a valid field the mode keeps the default of SceneCellBox.
            if (field) cells.mode = fieldModeOf(*field);  // one of the names: a mode 0..7
        }
        const bool point = item.contains("at");
        if (point && (item.contains("from") || item.contains("to"))) {
            error(item.get("at")->source(), prefix + ".at", "give at, or from and to, not both");
            continue;
        }
        const auto from = triple(item, point ? "at" : "from", prefix + (point ? ".at" : ".from"), false);
        // A point is treated as a box whose two corners are equal, so the code below needs few
        // special cases.
        const auto to = point ? from : triple(item, "to", prefix + ".to", false);
        if (!point)
            for (const char* k : {"from", "to"})
                if (!item.contains(k)) error(item.source(), prefix + "." + k, "missing; expected at, or from and to");
        const auto step = positive(item, "step", prefix + ".step", "m");
        if (!from || !to || !gridKnown_) continue;
        int low[3], high[3];
        bool sound = true;
        for (int axis = 0; axis < 3; ++axis) {
            const std::size_t a = static_cast<std::size_t>(axis);
            const auto first = pointCell((*from)[a], axis, item.get(point ? "at" : "from")->source(),
                                         prefix + (point ? ".at" : ".from"));
            // Both ends are cells that hold a position, so the cell at `to` is included: 0.1 m to
            // 0.3 m with 0.01 m cells is 10 to 30, whereas a box of material with the same corners
            // ends at 29.
            const auto last = point ? first : pointCell((*to)[a], axis, item.get("to")->source(), prefix + ".to");
            if (!first || !last) {
                sound = false;
                continue;
            }
            // Compares cells and not metres, so a `to` slightly below `from` within the same cell
            // is accepted.
            if (*last < *first) {
                error(item.get("to")->source(), prefix + ".to",
                      std::string("to ") + axisNames[axis] + " = " + formatNumber((*to)[a]) + " m lies below from " +
                          axisNames[axis] + " = " + formatNumber((*from)[a]) + " m");
                sound = false;
                continue;
            }
            low[axis] = *first;
            high[axis] = *last;
        }
        if (!sound) continue;
        cells.cells = {low[0], low[1], low[2], high[0], high[1], high[2]};
        if (step) {
            // One step serves all three axes: the axes the line spans must agree on it in cells.
            std::optional<long long> common;
            for (int axis = 0; axis < 3 && sound; ++axis) {
                // An axis the line does not span puts no demand on the step. A point spans none,
                // so common stays empty and the step becomes 1.
                if (low[axis] == high[axis]) continue;
                const double ratio = *step / cellSize_[static_cast<std::size_t>(axis)];
                // llround cannot be relied on for values outside long long, so any ratio from
                // INT_MAX up becomes one value just past it, which the next test refuses.
                const long long inCells = ratio < INT_MAX ? std::llround(ratio) : static_cast<long long>(INT_MAX) + 1;
                if (inCells > INT_MAX) {
                    error(item.get("step")->source(), prefix + ".step",
                          "step " + formatNumber(*step) + " m is more cells than a grid can hold along " +
                              axisNames[axis]);
                    sound = false;
                } else if (inCells < 1) {
                    error(item.get("step")->source(), prefix + ".step",
                          "step " + formatNumber(*step) + " m is less than half a cell along " + axisNames[axis]);
                    sound = false;
                } else if (common && *common != inCells) {
                    error(item.get("step")->source(), prefix + ".step",
                          "step " + formatNumber(*step) + " m is " + std::to_string(*common) +
                              " cells along one axis and " + std::to_string(inCells) + " along " + axisNames[axis] +
                              "; one step serves all three axes");
                    sound = false;
                }
                common = inCells;
            }
            cells.step = static_cast<int>(common.value_or(1));
        }
        if (!sound) continue;
        (receivers ? config_.receiverBoxes : config_.transmitterBoxes).push_back(cells);
    }
}

void SceneReader::readOutputs(const toml::table& root) {
    config_.snapshotDivider = INT_MAX;  // without a snapshot table only the first step's file
    config_.snapshotPlane = 3;
    // The middle of the grid along z, to match plane 3. It uses nz and so needs readGrid to have
    // run.
    config_.snapshotPosition = config_.nz / 2;
    config_.snapshotMode = 6;
    const toml::table* outputs = subTable(root, "outputs", "outputs");
    if (outputs == nullptr) return;
    checkKeys(*outputs, "outputs.", {"receiver_every", "snapshot", "volume"});
    // Read before the snapshot table because it is the lower bound for outputs.snapshot.every:
    // with receiver_every = 10, a snapshot every 5 steps is refused.
    config_.receiverDivider =
        static_cast<int>(integer(*outputs, "receiver_every", "outputs.receiver_every", 1, INT_MAX).value_or(1));
    // Has to stand before the snapshot table is looked up, since a scene without one returns there
    // and its volume output would be skipped.
    readVolumeOutput(*outputs);
    const toml::table* snapshot = subTable(*outputs, "snapshot", "outputs.snapshot");
    if (snapshot == nullptr) return;
    checkKeys(*snapshot, "outputs.snapshot.", {"every", "plane", "at", "field"});
    const auto every = integer(*snapshot, "every", "outputs.snapshot.every", config_.receiverDivider, INT_MAX);
    if (!snapshot->contains("every"))
        error(snapshot->source(), "outputs.snapshot.every", "missing; expected the steps between snapshots");
    if (every) config_.snapshotDivider = static_cast<int>(*every);
    const std::string plane = choice(*snapshot, "plane", "outputs.snapshot.plane", {"x", "y", "z"}).value_or("z");
    const int axis = plane == "x" ? 0 : plane == "y" ? 1 : 2;
    // Planes are numbered from 1: x is 1, y is 2 and z is 3.
    config_.snapshotPlane = axis + 1;
    const int extents[3] = {config_.nx, config_.ny, config_.nz};
    // The middle along the chosen axis, in place of the one along z set above. It stays if `at` is
    // absent, faulty or outside the grid.
    config_.snapshotPosition = extents[axis] / 2;
    if (const auto at = number(*snapshot, "at", "outputs.snapshot.at", "m"); at && gridKnown_)
        if (const auto cell = pointCell(*at, axis, snapshot->get("at")->source(), "outputs.snapshot.at"))
            config_.snapshotPosition = *cell;
    const auto field = choice(*snapshot, "field", "outputs.snapshot.field",
                              std::vector<std::string>(std::begin(fieldModeNames), std::end(fieldModeNames)));
    if (field) config_.snapshotMode = fieldModeOf(*field);  // one of the names: a mode 0..7
}

// [outputs.volume]: every = steps between two frames, fields = the modes of each frame.
void SceneReader::readVolumeOutput(const toml::table& outputs) {
    const toml::table* volume = subTable(outputs, "volume", "outputs.volume");
    if (volume == nullptr) return;
    checkKeys(*volume, "outputs.volume.", {"every", "fields"});
    const auto every = integer(*volume, "every", "outputs.volume.every", 1, INT_MAX);
    if (!volume->contains("every"))
        error(volume->source(), "outputs.volume.every", "missing; expected the steps between volume snapshots");
    std::string names;
    // The list of allowed names for the messages, each in quotes and separated by commas.
    for (const char* name : fieldModeNames) names += (names.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    const toml::node* fields = volume->get("fields");
    const toml::array* list = fields != nullptr ? fields->as_array() : nullptr;
    if (fields == nullptr) {
        error(volume->source(), "outputs.volume.fields", "missing; expected a list of field names such as [\"E_z\"]");
        return;
    }
    if (list == nullptr || list->empty()) {
        error(fields->source(), "outputs.volume.fields",
              std::string("expected a list of one or more of ") + names + ", found " +
                  (list == nullptr ? typeName(*fields) : "an empty list"));
        return;
    }
    // Gathered in a local list and moved to the configuration at the end, so that a faulty table
    // leaves volumeEvery and volumeModes untouched. The order is that of the scene.
    std::vector<int> modes;
    bool sound = true;
    for (std::size_t n = 0; n < list->size(); ++n) {
        const toml::node& element = *list->get(n);
        const std::string key = "outputs.volume.fields[" + std::to_string(n) + "]";
        const std::optional<std::string> name = element.value<std::string>();
        // An element that is not a string has no value here and gets -1, the same as an unknown
        // name; the message then shows its type instead of its text.
        const int mode = name ? fieldModeOf(*name) : -1;
        if (mode < 0) {
            error(element.source(), key,
                  "expected one of " + names + ", found " + (name ? "\"" + *name + "\"" : typeName(element)));
            sound = false;
        } else if (std::find(modes.begin(), modes.end(), mode) != modes.end()) {
            error(element.source(), key, "\"" + *name + "\" is named twice");
            sound = false;
        } else {
            modes.push_back(mode);
        }
    }
    // A faulty `every` is checked this late so that errors in the list of fields are reported as
    // well.
    if (!sound || !every) return;
    config_.volumeEvery = static_cast<int>(*every);
    config_.volumeModes = std::move(modes);
}

SceneReadResult SceneReader::read(const toml::table& root) {
    checkKeys(root, "",
              {"grid", "run", "layers", "materials", "boxes", "source", "transmitters", "receivers", "outputs"});
    readSource(root);
    readMaterials(root);
    // The densest material the boxes use sets the cell size of cells_per_wavelength;
    // its index is fixed in the order the boxes first name the materials.
    if (const toml::node* boxes = root.get("boxes"); boxes != nullptr && boxes->is_array_of_tables()) {
        for (const toml::node& box : *boxes->as_array()) {
            const toml::node* material = box.as_table()->get("material");
            if (material != nullptr && material->is_string()) {
                const auto known = ownMaterials_.find(*material->value<std::string>());
                if (known != ownMaterials_.end())
                    densestEpsilon_ = std::max(densestEpsilon_, static_cast<double>(known->second.epsilon));
                else if (const auto values =
                             libraryMaterial(*material->value<std::string>(),
                                             libraryFrequency_.value_or(sourceFrequency_.value_or(1e9))))
                    densestEpsilon_ = std::max(densestEpsilon_, values->epsilon);
            }
        }
    }
    // Fixes the cell size and the extents that layers, boxes, antennas and outputs convert with,
    // so it precedes all four.
    readGrid(root);
    readLayers(root);
    readRun(root);
    readBoxes(root);
    readAntennas(root, "transmitters", false);
    readAntennas(root, "receivers", true);
    readOutputs(root);
    return {config_, takeErrors()};
}

}  // namespace

SceneReadResult readSceneText(const std::string& text, const std::string& path) {
    // Made outside the try block because the handler still needs it to record the syntax error.
    SceneReader reader(path);
    try {
        // A syntax error throws from here, before any section is read, so the result is then a
        // default configuration and the error. The path serves to label positions in the text; the
        // file is not opened here.
        const toml::table root = toml::parse(text, path);
        return reader.read(root);
    } catch (const toml::parse_error& failure) {
        reader.syntaxError(failure);
    }
    return {SceneConfig{}, reader.takeErrors()};
}

SceneReadResult readSceneFile(const std::string& path) {
    // Binary mode hands the parser the bytes as they are stored, without any translation of line
    // ends.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return {SceneConfig{}, {path + ": cannot open the scene file"}};
    std::string text;
    char buffer[65536];
    // Appends the count fread returned and not the whole buffer, since the last block is usually
    // shorter. The loop ends when a call returns 0.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    std::fclose(file);
    return readSceneText(text, path);
}

}  // namespace velmora
