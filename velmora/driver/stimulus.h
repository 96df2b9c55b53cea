#pragma once
// The stimulus that the transmitter cells impose, with A = stimulusAmplitude,
// t0 = stimulusStart, f = stimulusFrequency, N = stimulusShape, tau = simTime - t0:
//   0 sine burst          A sin(2 pi f tau)             for t0 <= simTime < t0 + N/(2f)
//   1 squared-sine burst  A sin^2(2 pi f tau)           same window
//   2 Gaussian pulse      A/(sqrt(2 pi) f) exp(-tau^2/(2 f^2))   always (f: width in s)
//   3 power-exponential   A tau^N exp(-f tau)           for simTime >= t0
//   4 modulated Gaussian  A exp(-tau^2/(2 s^2)) sin(2 pi f tau), s from the bandwidth N (Hz),
//                         only with a stimulus component of 3 or more (stimulus_extensions.h)
//   other types           0
// Outside its window a waveform is 0 (also after a burst has ended). The stored value
// is the waveform times S = dt/(dx dy dz), rounded to single precision.

#include <cstddef>

namespace velmora {

struct StimulusState {
    float stimulusValue = 0.0f;  // value of the latest step, already scaled by S
    float stimulusPeak = 0.0f;   // scaled peak of the waveform; threshold 1e-4 of it
};

inline StimulusState stimulus;

// The scaled peak of the configured waveform.
float computeStimulusPeak();

// The unscaled waveform value w at simTime.
double waveformValue(float simTime);

// Sets stimulusValue for simTime and drives the electric component of every transmitter
// cell with it: components 0..2 replace the field where the value exceeds 1e-4 of the
// peak, 3..5 add it in every step (soft source), 6..8 replace the field where its
// magnitude exceeds 1e-4 of the peak.
void injectStimulus(float simTime);

// The scaled, rounded value that injectStimulus sets at simTime.
float stimulusValueAt(float simTime);

// Drives the transmitter cells scene.transmitterCells[i] for the indices i in
// [first, last) (those of this process's planes) with `value`, as injectStimulus drives
// them all. Writes nothing but those cells, so that calls for disjoint cells may run at
// once.
void imposeStimulus(float value, const std::size_t* first, const std::size_t* last);

}  // namespace velmora
