// The processes of one run: MPI where the build has it and a launcher started the
// process, else this process alone.
#include "velmora/driver/storage/process_group.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#ifdef VELMORA_MPI
#include <mpi.h>
#endif

namespace velmora {

namespace {
ProcessGroup group;
}  // namespace

const ProcessGroup& processGroup() { return group; }

bool startedByLauncher() {
    for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK", "PMI_SIZE"})
        if (std::getenv(name) != nullptr) return true;
    return false;
}

std::vector<double> orderByOwner(const std::vector<double>& gathered, const std::vector<int>& owner) {
    std::vector<std::size_t> next;
    for (int process : owner) {
        if (process < 0) continue;
        const std::size_t p = static_cast<std::size_t>(process);
        if (next.size() <= p) next.resize(p + 1, 0);
        ++next[p];
    }
    // The first value of each process's block.
    std::size_t start = 0;
    for (std::size_t& n : next) {
        const std::size_t count = n;
        n = start;
        start += count;
    }
    std::vector<double> ordered;
    if (start != gathered.size()) return ordered;
    ordered.reserve(owner.size());
    for (int process : owner) ordered.push_back(gathered[next[static_cast<std::size_t>(process)]++]);
    return ordered;
}

std::vector<double> gatherInItemOrder(const std::vector<int>& owner, const std::vector<double>& mine) {
    if (group.size == 1) return mine;
    const std::vector<double> gathered = gatherToFirst(mine);
    if (group.rank != 0) return {};
    return orderByOwner(gathered, owner);
}

#ifdef VELMORA_MPI

namespace {

// Counts and displacements of MPI are int: a message beyond that is split by the callers'
// sizes never reaching it (one x-plane of one grid, one snapshot plane); refuse otherwise.
int messageCount(std::size_t count) {
    if (count > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        std::fputs("velmora: a message between the processes exceeds 2^31 values\n", stderr);
        abortProcessGroup(1);
        std::exit(1);
    }
    return static_cast<int>(count);
}

}  // namespace

void startProcessGroup(int& argc, char**& argv) {
    if (!startedByLauncher()) return;
    int provided = 0;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    group.initialised = true;
    MPI_Comm_rank(MPI_COMM_WORLD, &group.rank);
    MPI_Comm_size(MPI_COMM_WORLD, &group.size);
    // Failures end the run with their own message and exit code, not MPI's handler text.
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_ARE_FATAL);
}

void finishProcessGroup() {
    if (!group.initialised) return;
    group.initialised = false;
    MPI_Finalize();
}

void abortProcessGroup(int exitCode) {
    if (!group.initialised || group.size == 1) return;
    std::fflush(stdout);
    std::fflush(stderr);
    MPI_Abort(MPI_COMM_WORLD, exitCode);
}

void broadcastBytes(std::string& bytes) {
    if (group.size == 1) return;
    unsigned long long length = bytes.size();
    MPI_Bcast(&length, 1, MPI_UNSIGNED_LONG_LONG, 0, MPI_COMM_WORLD);
    bytes.resize(static_cast<std::size_t>(length));
    if (length > 0) MPI_Bcast(bytes.data(), messageCount(bytes.size()), MPI_CHAR, 0, MPI_COMM_WORLD);
}

void broadcastInt(int& value) {
    if (group.size == 1) return;
    MPI_Bcast(&value, 1, MPI_INT, 0, MPI_COMM_WORLD);
}

void flagsOnAnyProcess(std::vector<int>& flags) {
    if (group.size == 1 || flags.empty()) return;
    MPI_Allreduce(MPI_IN_PLACE, flags.data(), messageCount(flags.size()), MPI_INT, MPI_MAX, MPI_COMM_WORLD);
}

int smallestOverProcesses(int value) {
    if (group.size == 1) return value;
    int smallest = value;
    MPI_Allreduce(&value, &smallest, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    return smallest;
}

std::vector<double> gatherToFirst(const std::vector<double>& mine) {
    if (group.size == 1) return mine;
    const int count = messageCount(mine.size());
    std::vector<int> counts(group.rank == 0 ? static_cast<std::size_t>(group.size) : 0);
    MPI_Gather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, 0, MPI_COMM_WORLD);
    std::vector<int> displacements(counts.size());
    std::size_t total = 0;
    for (std::size_t r = 0; r < counts.size(); ++r) {
        displacements[r] = messageCount(total);
        total += static_cast<std::size_t>(counts[r]);
    }
    messageCount(total);
    // The values travel as bytes of doubles (MPI_BYTE would do too): a gather, not a
    // reduction, so no arithmetic touches them.
    std::vector<double> all(total);
    MPI_Gatherv(mine.data(), count, MPI_DOUBLE, all.data(), counts.data(), displacements.data(), MPI_DOUBLE, 0,
                MPI_COMM_WORLD);
    return all;
}

void exchangeFloats(const std::vector<float>& send, int to, std::vector<float>& receive, int from) {
    if (group.size == 1) return;
    MPI_Sendrecv(send.data(), to < 0 ? 0 : messageCount(send.size()), MPI_FLOAT, to < 0 ? MPI_PROC_NULL : to, 7,
                 receive.data(), from < 0 ? 0 : messageCount(receive.size()), MPI_FLOAT,
                 from < 0 ? MPI_PROC_NULL : from, 7, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
}

#else  // a build without MPI: always a group of one

void startProcessGroup(int&, char**&) {}
void finishProcessGroup() {}
void abortProcessGroup(int) {}
void broadcastBytes(std::string&) {}
void broadcastInt(int&) {}
int smallestOverProcesses(int value) { return value; }
void flagsOnAnyProcess(std::vector<int>&) {}
std::vector<double> gatherToFirst(const std::vector<double>& mine) { return mine; }
void exchangeFloats(const std::vector<float>&, int, std::vector<float>&, int) {}

#endif

}  // namespace velmora
