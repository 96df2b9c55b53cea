/*
 * A caught signal is only recorded here and acted on later, in ordinary code. RunSignalHandlers
 * saves the earlier actions and installs the marking handler; stopIfSignalled turns the mark into
 * a message and an exit, and pendingSignalNote words it for an ending that comes first. The mark,
 * step and saved actions are shared by the process, so a second live RunSignalHandlers would
 * overwrite the actions the first must restore.
 */
#include "velmora/driver/storage/run_signals.h"

#include <csignal>
#include <cstdio>

#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_end.h"

namespace velmora {

namespace {

constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
constexpr int handledCount = sizeof handledSignals / sizeof handledSignals[0];

// Written inside the handler, hence the one integer type that an asynchronous handler may portably
// store to.
volatile std::sig_atomic_t pendingSignal = 0;
int currentStep = -1;
struct sigaction earlierActions[handledCount];
// Static because pendingSignalNote returns a pointer into it; the next note overwrites the text.
char note[160];

extern "C" void markRunSignal(int signal) {
    // The first signal wins: SIGTERM after SIGINT still exits with 130.
    if (pendingSignal == 0) pendingSignal = signal;
}

}  // namespace

RunSignalHandlers::RunSignalHandlers() {
    pendingSignal = 0;
    currentStep = -1;
    struct sigaction action {};
    action.sa_handler = markRunSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s = 0; s < handledCount; ++s) {
        // Queries without installing, so an ignored signal is not caught even briefly.
        sigaction(handledSignals[s], nullptr, &earlierActions[s]);
        // A signal the caller ignores stays ignored (nohup's SIGHUP; SIGXFSZ, whose
        // writes then fail with EFBIG all the same).
        if (earlierActions[s].sa_handler != SIG_IGN) sigaction(handledSignals[s], &action, nullptr);
    }
}

RunSignalHandlers::~RunSignalHandlers() {
    for (int s = 0; s < handledCount; ++s) sigaction(handledSignals[s], &earlierActions[s], nullptr);
    pendingSignal = 0;
    currentStep = -1;
}

void setRunStep(int step) { currentStep = step; }

const char* runSignalName(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        case SIGXFSZ: return "SIGXFSZ";
        default: return "a signal";
    }
}

void stopIfSignalled(const char* writtenFile) {
    const int signal = pendingSignal;
    if (signal == 0) return;
    std::fflush(outputStream());
    std::FILE* err = errorStream();
    std::fprintf(err, "\nWARNING!!\n\n%s at step %d", runSignalName(signal), currentStep);
    if (writtenFile != nullptr) std::fprintf(err, ", after %s was written", writtenFile);
    std::fputs(": every file ends with a whole line. The run stops here.\n\n", err);
    // Cleared first, since endProcess prints pendingSignalNote and would report the signal twice.
    pendingSignal = 0;
    endProcess(128 + signal);
}

const char* pendingSignalNote() {
    const int signal = pendingSignal;
    if (signal == 0) return "";
    char when[48];
    if (currentStep < 0) std::snprintf(when, sizeof when, "before the first step");
    else std::snprintf(when, sizeof when, "at step %d", currentStep);
    if (signal == SIGXFSZ)
        std::snprintf(note, sizeof note,
                      "SIGXFSZ (file-size limit) %s: the file was cut back to its last whole line.\n", when);
    else std::snprintf(note, sizeof note, "%s %s.\n", runSignalName(signal), when);
    return note;
}

}  // namespace velmora
