#pragma once
// The processes of one run. A run started by an MPI launcher (mpirun) is one process per
// rank, all running the same scene; every other run is this process alone, and then
// nothing of MPI is initialised or called: the program is the serial one.
//
// Only this file's implementation talks to MPI. What travels between the processes is
// copied byte for byte (no reductions, no conversions), so a value reaches the first
// process with every bit it had, the sign of a zero and the payload of a NaN included.
#include <cstddef>
#include <string>
#include <vector>

namespace velmora {

struct ProcessGroup {
    int rank = 0;              // this process's index, 0 for the first (which writes the files)
    int size = 1;              // the number of processes of the run
    bool initialised = false;  // MPI was initialised (started by a launcher)
};

// The one record, set by startProcessGroup and only read afterwards.
const ProcessGroup& processGroup();

// True where this process writes the run files and the console: the first process, or a
// process alone.
inline bool writesRunFiles() { return processGroup().rank == 0; }

// True when the run is shared by more than one process.
inline bool distributedRun() { return processGroup().size > 1; }

// Whether the environment says an MPI launcher started this process (Open MPI's
// OMPI_COMM_WORLD_SIZE, PMIx's PMIX_RANK, or a PMI launcher's PMI_RANK/PMI_SIZE).
bool startedByLauncher();

// Initialises MPI (threads funnelled through the main thread) when the build has MPI and
// a launcher started this process; otherwise this process is a group of one.
void startProcessGroup(int& argc, char**& argv);

// Ends MPI normally, if it was initialised; every process of the run must call it.
void finishProcessGroup();

// Ends every process of the run at once with the exit code (a failure only this
// process met). With one process it returns, and the caller exits as usual.
void abortProcessGroup(int exitCode);

// Collectives; with one process each is a plain copy or nothing.
// The first process's bytes, on every process.
void broadcastBytes(std::string& bytes);
// The first process's value, on every process.
void broadcastInt(int& value);
// The smallest of the processes' values: a verdict that every process must share
// (never used on field values).
int smallestOverProcesses(int value);
// Each flag set where it is set on any process.
void flagsOnAnyProcess(std::vector<int>& flags);

// The values of every process, in process order, on the first process (empty
// elsewhere); `mine` may have a different length on each process.
std::vector<double> gatherToFirst(const std::vector<double>& mine);

// Values of items (receivers, cells of a plane) probed each by the process that owns
// it: `owner` gives the process of every item, `mine` this process's values in item
// order. Returns, on the first process, every item's value in item order (empty
// elsewhere); the values are copied, never added.
std::vector<double> gatherInItemOrder(const std::vector<int>& owner, const std::vector<double>& mine);

// The placement step of gatherInItemOrder: `gathered` holds the values of process 0,
// then those of process 1, ..., each in item order.
std::vector<double> orderByOwner(const std::vector<double>& gathered, const std::vector<int>& owner);

// One halo transfer: sends `send` to process `to` and receives `receive` (whose size the
// caller sets) from process `from`; either may be -1 for none. Floats travel as bytes.
void exchangeFloats(const std::vector<float>& send, int to, std::vector<float>& receive, int from);

}  // namespace velmora
