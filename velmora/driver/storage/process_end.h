#pragma once
// Every failure of velmora ends the process through endProcess. The function flushes
// the console streams and exits with the given code (-1 reads as 255 to the shell).
// Tests and the fuzzing build install a handler that does not return normally (it
// throws ProcessEnded), so the same failure paths can be exercised in-process.

namespace velmora {

struct ProcessEnded {
    int exitCode;
};

using ProcessEndHandler = void (*)(int exitCode);

[[noreturn]] void endProcess(int exitCode);

// In a distributed run a failure either meets every process alike (the verdict on the
// configuration, the memory limit, a run file that cannot be created: each process
// reaches the same endProcess, ends MPI and exits with the code; the first process
// prints the message) or meets one process alone (an allocation, a failed write of the
// first process): then endProcess ends every process of the run at once, never leaving
// the others waiting. Failures count as alike until the driver says otherwise.
void setFailuresAlike(bool alike);

// endProcess for a failure of this process alone.
[[noreturn]] void endProcessAlone(int exitCode);

// Installs a handler called by endProcess before it exits; it must throw or exit.
// nullptr restores the plain exit.
void setProcessEndHandler(ProcessEndHandler handler);

// A ready handler that throws ProcessEnded{exitCode}.
void throwProcessEnded(int exitCode);

}  // namespace velmora
