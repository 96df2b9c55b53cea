#pragma once
// The signals that end a run from outside (SIGINT, SIGTERM, SIGHUP, and SIGXFSZ from a
// file-size limit) would cut the index file in the middle of a line. While the program
// holds these handlers a signal only marks itself; the run stops after the iteration
// under way, with the frames and the index whole:
//   "\n<signal> at iteration <n>: Quillet1c.viz and the frames written end whole. The
//    run stops here.\n"  on the error stream, exit status 128 + the signal.
// Under SIGXFSZ the write beyond the limit fails instead and is reported as such.
// Signals the program was started with ignored stay ignored.

namespace quillet1 {

class RunSignalHandlers {
public:
    RunSignalHandlers();
    RunSignalHandlers(const RunSignalHandlers&) = delete;
    RunSignalHandlers& operator=(const RunSignalHandlers&) = delete;
    ~RunSignalHandlers();
};

// The signal caught and not yet acted on (0 when none).
int pendingSignal();

// Its name ("SIGTERM", ...).
const char* signalName(int signal);

}  // namespace quillet1
