#pragma once
// The stimulus that the transmitter cells impose, with A = stimulusAmplitude,
// t0 = stimulusStart, f = stimulusFrequency, N = stimulusShape, tau = simTime - t0:
//   0 sine burst          A sin(2 pi f tau)             for t0 <= simTime < t0 + N/(2f)
//   1 squared-sine burst  A sin^2(2 pi f tau)           same window
//   2 Gaussian pulse      A/(sqrt(2 pi) f) exp(-tau^2/(2 f^2))   always (f: width in s)
//   3 power-exponential   A tau^N exp(-f tau)           for simTime >= t0
//   other types           0
// Outside its window a waveform is 0 (also after a burst has ended). The stored value
// is the waveform times S = dt/(dx dy dz), rounded to single precision.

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

// Sets stimulusValue for simTime and, where it exceeds 1e-4 of the peak, replaces the
// driven electric component of every transmitter cell with it.
void injectStimulus(float simTime);

}  // namespace velmora
