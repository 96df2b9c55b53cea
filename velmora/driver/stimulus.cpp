#include "velmora/driver/stimulus.h"

#include <cmath>
#include <cstddef>

#include "velmora/config/configuration.h"
#include "velmora/config/single_precision.h"
#include "velmora/config/stimulus_extensions.h"
#include "velmora/driver/storage/domain.h"
#include "velmora/solver/field_storage.h"

namespace velmora {

namespace {

// S = dt/(dx dy dz): the waveform is spread over one cell's volume for one step.
double cellScale() {
    return static_cast<double>(config.dt) /
           (static_cast<double>(config.dx) * static_cast<double>(config.dy) * static_cast<double>(config.dz));
}

bool insideBurstWindow(double time, double t0, double f, double n) { return t0 <= time && time < t0 + n / (2.0 * f); }

Grid3& drivenComponent() {
    switch (stimulusAxis(config.stimulusComponent)) {
        case 0: return fields.Ex;
        case 1: return fields.Ey;
        default: return fields.Ez;
    }
}

}  // namespace

float computeStimulusPeak() {
    const double a = config.stimulusAmplitude, f = config.stimulusFrequency, n = config.stimulusShape;
    const double s = cellScale();
    switch (config.stimulusType) {
        case 0:
        case 1: return roundToSingle(a * s);
        case 2: return roundToSingle(a / (std::sqrt(2.0 * pi) * f) * s);
        case 3: return roundToSingle(std::pow(n / f, n) * std::exp(-n) * a * s);
        case modulatedGaussianType:
            // The envelope's peak: the threshold of a whole-wave hard source is taken from it.
            return usesSourceExtensions(config.stimulusComponent) ? roundToSingle(a * s) : 0.0f;
        default: return 0.0f;
    }
}

double waveformValue(float simTime) {
    const double time = simTime, t0 = config.stimulusStart;
    const double a = config.stimulusAmplitude, f = config.stimulusFrequency, n = config.stimulusShape;
    const double tau = time - t0;
    switch (config.stimulusType) {
        case 0: return insideBurstWindow(time, t0, f, n) ? a * std::sin(2.0 * pi * f * tau) : 0.0;
        case 1: {
            if (!insideBurstWindow(time, t0, f, n)) return 0.0;
            const double sine = std::sin(2.0 * pi * f * tau);
            return a * sine * sine;
        }
        case 2: return a / (std::sqrt(2.0 * pi) * f) * std::exp(-tau * tau / (2.0 * f * f));
        case 3: return time >= t0 ? a * std::pow(tau, n) * std::exp(-f * tau) : 0.0;
        case modulatedGaussianType: {
            if (!usesSourceExtensions(config.stimulusComponent)) return 0.0;
            const double width = modulatedGaussianWidth(n);
            return a * std::exp(-tau * tau / (2.0 * width * width)) * std::sin(2.0 * pi * f * tau);
        }
        default: return 0.0;
    }
}

float stimulusValueAt(float simTime) { return roundToSingle(waveformValue(simTime) * cellScale()); }

namespace {

// Drives the transmitter cells that forEachCell visits (and this process owns) with `value`.
template <typename ForEachCell>
void drive(float value, ForEachCell&& forEachCell) {
    const double threshold = 0.0001 * static_cast<double>(stimulus.stimulusPeak);
    Grid3& component = drivenComponent();
    switch (const SourceKind kind = sourceKind(config.stimulusComponent)) {
        case SourceKind::replaceAbovePeakShare:
        case SourceKind::replaceWholeWave: {
            // The hard sources replace the field while the stimulus is above the share of
            // its peak: in its positive half-waves only, or in both.
            const double level = kind == SourceKind::replaceWholeWave ? std::fabs(static_cast<double>(value))
                                                                      : static_cast<double>(value);
            if (level <= threshold) return;
            forEachCell([&](const TransmitterCell& cell) {
                if (ownsPlane(cell.x)) component[cell.x][cell.y][cell.z] = value;
            });
            return;
        }
        case SourceKind::add:
            // A soft source: the field there keeps evolving and the stimulus adds to it,
            // so waves pass through the source cells. Sum in double, stored rounded.
            forEachCell([&](const TransmitterCell& cell) {
                if (!ownsPlane(cell.x)) return;
                float& field = component[cell.x][cell.y][cell.z];
                field = roundToSingle(static_cast<double>(field) + static_cast<double>(value));
            });
            return;
    }
}

}  // namespace

void imposeStimulus(float value, const std::size_t* first, const std::size_t* last) {
    drive(value, [&](auto&& visit) {
        for (const std::size_t* t = first; t != last; ++t) visit(scene.transmitterCells[*t]);
    });
}

void injectStimulus(float simTime) {
    stimulus.stimulusValue = stimulusValueAt(simTime);
    drive(stimulus.stimulusValue, [](auto&& visit) {
        for (const TransmitterCell& cell : scene.transmitterCells) visit(cell);
    });
}

}  // namespace velmora
