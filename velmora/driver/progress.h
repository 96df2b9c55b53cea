#pragma once
// The self-overwriting progress line of the time loop:
//   "Working... |  Time: <simTime>s (Step #n, Complete: x.xx%) - Remaining: d:HH:MM:SS         \r"
// where the spinner's backspace steps back over the blank after the dots.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace velmora {

// Backspace, then one of | / - \ chosen by n mod 4.
void printSpinner(std::FILE* stream, int n);

// days:HH:MM:SS of a count of seconds (days without padding, the rest two digits).
std::string formatRemaining(long long seconds);

// Remaining wall-clock seconds after `elapsedSeconds` spent on steps 0..step-1 plus the
// current one: stepCount * (elapsed / (step + 1)) - elapsed, the rate rounded to
// single precision, the result truncated toward zero.
long long estimateRemainingSeconds(long long elapsedSeconds, int step, int stepCount);

// Which steps rewrite the progress line when it is shown at most every intervalSeconds of
// wall-clock time (--progress=SECONDS): the first step always, then the first step at
// least intervalSeconds after the last line written. An interval of 0 is every step.
struct ProgressCadence {
    double intervalSeconds = 0.0;
    bool started = false;
    std::chrono::steady_clock::time_point lastLine{};
};

// Whether the step reached at `now` writes its progress line; remembers it when it does.
bool progressLineDue(ProgressCadence& cadence, std::chrono::steady_clock::time_point now);

// Prints the progress line of `step` and flushes the stream.
void printProgressLine(std::FILE* stream, int step, int stepCount, float simTime, long long elapsedSeconds);

}  // namespace velmora
