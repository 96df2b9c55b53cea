#pragma once
// The signals that end a run from outside: SIGINT (Ctrl-C), SIGTERM, SIGHUP (the
// terminal went away) and SIGXFSZ (a write beyond the file-size limit of `ulimit -f`).
// Their default action would end the process in the middle of a write and leave a torn
// line. While a run holds its handlers, a signal only marks itself; a write under way
// finishes (regular-file writes are restarted, not cut short), and the time loop stops
// at its next check between two writes:
//   "\nWARNING!!\n\n<signal> at step <n>, after <file> was written: every file ends with a
//    whole line. The run stops here.\n\n"  on the error stream, exit code 128 + signal.
// Under SIGXFSZ the write itself fails with EFBIG instead; the writer cuts the file back
// to its last whole line and reports it, and endProcess adds the step and the signal.
// SIGKILL cannot be caught: there only the last line of a file may be torn. A run
// shared by several processes keeps the default actions (its launcher ends them all).

namespace velmora {

// Installs the handlers while alive and restores the earlier actions afterwards. A
// signal that the process was started with ignored (nohup) stays ignored.
class RunSignalHandlers {
public:
    RunSignalHandlers();
    RunSignalHandlers(const RunSignalHandlers&) = delete;
    RunSignalHandlers& operator=(const RunSignalHandlers&) = delete;
    ~RunSignalHandlers();
};

// The step the time loop is in (-1 before it starts), for the messages.
void setRunStep(int step);

// The signal's name ("SIGINT", ...).
const char* runSignalName(int signal);

// Ends the run when a signal is pending; `writtenFile` names the file whose write just
// finished (nullptr between steps).
void stopIfSignalled(const char* writtenFile);

// The line endProcess adds when a signal is pending ("" when none).
const char* pendingSignalNote();

}  // namespace velmora
