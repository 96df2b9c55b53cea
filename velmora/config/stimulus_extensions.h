#pragma once
// Sources for radio work, beside the four waveforms of the configuration file. They
// are reached only through values the file's checks otherwise refuse (a stimulus
// component above 2), so every file that does not use them runs as before:
//
//   component 0, 1, 2   E_x, E_y, E_z; the stimulus replaces the field where it lies
//                       above 1e-4 of its peak (signed), types 0..3 only
//   component 3, 4, 5   E_x, E_y, E_z, soft: the stimulus is added to the field in
//                       every step, whatever its value
//   component 6, 7, 8   E_x, E_y, E_z, hard with the whole signed waveform: the stimulus
//                       replaces the field where its magnitude lies above 1e-4 of the peak
//
// With a component of 3 or more, type 4 is the Gaussian-modulated sine
//   w = A exp(-tau^2 / (2 s^2)) sin(2 pi f0 tau),  tau = simTime - t0,
// with f0 = `frequency` (Hz), t0 = `start` (the time of the envelope's peak, s) and the
// envelope width s set by the bandwidth B = `shape` (Hz): the amplitude spectrum,
// exp(-(2 pi s (f - f0))^2 / 2), is B wide at half its peak, s = sqrt(2 ln 2)/(pi B).
// (With a component of 0..2, type 4 stays a zero stimulus.)
#include <cmath>
#include <numbers>

namespace velmora {

inline constexpr int modulatedGaussianType = 4;
inline constexpr int highestStimulusComponent = 8;

enum class SourceKind { replaceAbovePeakShare, add, replaceWholeWave };

inline int stimulusAxis(int component) { return component % 3; }

inline SourceKind sourceKind(int component) {
    return component < 3   ? SourceKind::replaceAbovePeakShare
           : component < 6 ? SourceKind::add
                           : SourceKind::replaceWholeWave;
}

inline bool usesSourceExtensions(int component) { return component >= 3; }

// The envelope's standard deviation (s) for a bandwidth B (Hz) at half the spectrum's peak.
inline double modulatedGaussianWidth(double bandwidth) {
    return std::sqrt(2.0 * std::log(2.0)) / (std::numbers::pi * bandwidth);
}

}  // namespace velmora
