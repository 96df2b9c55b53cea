/*
 * Formats the time loop's progress line and decides when it is due; the caller owns the
 * ProgressCadence, which carries the time of the last line from step to step.
 */
#include "velmora/driver/progress.h"

#include "velmora/config/engineering_format.h"

namespace velmora {

void printSpinner(std::FILE* stream, int n) {
    static const char* const frames[4] = {"\b|", "\b/", "\b-", "\b\\"};
    // The remainder of a negative n is negative in C++; adding 4 brings it back into range, so -1
    // picks frame 3.
    std::fputs(frames[((n % 4) + 4) % 4], stream);
}

std::string formatRemaining(long long seconds) {
    // 90061 seconds leave 3661 after one day and 61 after one hour, giving "1:01:01:01".
    const long long days = seconds / 86400;
    const long long r1 = seconds - 86400 * days;
    const long long hours = r1 / 3600;
    const long long r2 = r1 - 3600 * hours;
    const long long minutes = r2 / 60;
    const long long rest = r2 - 60 * minutes;
    char text[64];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld:%02lld", days, hours, minutes, rest);
    return text;
}

long long estimateRemainingSeconds(long long elapsedSeconds, int step, int stepCount) {
    // Adding 1 counts the current step and avoids dividing by zero at step 0. With 30 s elapsed at
    // step 9 of 100, the rate is 3 s and 270 s remain.
    const float secondsPerStep =
        static_cast<float>(static_cast<double>(elapsedSeconds) / (static_cast<double>(step) + 1.0));
    const double remaining =
        static_cast<double>(stepCount) * static_cast<double>(secondsPerStep) - static_cast<double>(elapsedSeconds);
    return static_cast<long long>(remaining);
}

bool progressLineDue(ProgressCadence& cadence, std::chrono::steady_clock::time_point now) {
    if (cadence.started && std::chrono::duration<double>(now - cadence.lastLine).count() < cadence.intervalSeconds) {
        return false;
    }
    cadence.started = true;
    cadence.lastLine = now;
    return true;
}

void printProgressLine(std::FILE* stream, int step, int stepCount, float simTime, long long elapsedSeconds) {
    const std::string remaining = formatRemaining(estimateRemainingSeconds(elapsedSeconds, step, stepCount));
    std::fputs("Working... ", stream);
    printSpinner(stream, step);
    std::fputs("  Time: ", stream);
    formatEngineering(simTime, stream);
    // The trailing blanks cover leftovers of a longer previous line.
    std::fprintf(stream, "s (Step #%d, Complete: %3.2f%%) - Remaining: %s         \r", step,
                 100.0 * static_cast<double>(step) / static_cast<double>(stepCount), remaining.c_str());
    // Without a newline, a line-buffered stream would hold the text back.
    std::fflush(stream);
}

}  // namespace velmora
