/*
 * Turns signals into a flag that the run polls between iterations. The constructor saves the
 * earlier actions and installs the handler, and the destructor restores them, so one object at a
 * time may use the shared table.
 */
#include "quillet1/run_signals.h"

#include <csignal>

namespace quillet1 {

namespace {

constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
constexpr int handledCount = sizeof handledSignals / sizeof handledSignals[0];

volatile std::sig_atomic_t caughtSignal = 0;
struct sigaction earlierActions[handledCount];

extern "C" void markQuillet1Signal(int signal) {
    // The first signal is kept; later ones do not change the reported name or exit status.
    if (caughtSignal == 0) caughtSignal = signal;
}

}  // namespace

RunSignalHandlers::RunSignalHandlers() {
    caughtSignal = 0;
    struct sigaction action {};
    action.sa_handler = markQuillet1Signal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls such as write resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int s = 0; s < handledCount; ++s) {
        // Query before installing: a signal ignored from the start, such as SIGHUP under nohup,
        // must not gain a handler.
        sigaction(handledSignals[s], nullptr, &earlierActions[s]);
        if (earlierActions[s].sa_handler != SIG_IGN) sigaction(handledSignals[s], &action, nullptr);
    }
}

RunSignalHandlers::~RunSignalHandlers() {
    for (int s = 0; s < handledCount; ++s) sigaction(handledSignals[s], &earlierActions[s], nullptr);
    caughtSignal = 0;
}

int pendingSignal() { return caughtSignal; }

const char* signalName(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        case SIGXFSZ: return "SIGXFSZ";
        default: return "a signal";
    }
}

}  // namespace quillet1
