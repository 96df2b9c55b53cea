// The gather of probed values to the first process, run under mpirun with several
// processes: every value arrives with every bit (the sign of a zero, a NaN's payload),
// in item order, whichever process owns it.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "velmora/driver/storage/process_group.h"

namespace {

// The value of item n: signed zeros, NaNs with payloads, subnormals.
double itemValue(int n) {
    const std::uint64_t patterns[] = {0x8000000000000000, 0x7ff8000000000000 | 0x1234, 0x0000000000000001,
                                      0xfff0000000000777, 0x0000000000000000,          0x3ff0000000000000};
    return std::bit_cast<double>(patterns[n % 6] ^ (static_cast<std::uint64_t>(n / 6) << 20));
}

}  // namespace

int main(int argc, char** argv) {
    velmora::startProcessGroup(argc, argv);
    const velmora::ProcessGroup& group = velmora::processGroup();
    // Items owned round the processes in an uneven pattern; some process may own none.
    const int items = 40;
    std::vector<int> owner(items);
    std::vector<double> mine;
    for (int n = 0; n < items; ++n) {
        owner[static_cast<std::size_t>(n)] = (n * n + n / 3) % group.size;
        if (owner[static_cast<std::size_t>(n)] == group.rank) mine.push_back(itemValue(n));
    }
    const std::vector<double> all = velmora::gatherInItemOrder(owner, mine);
    int faults = 0;
    if (group.rank == 0) {
        if (all.size() != static_cast<std::size_t>(items)) {
            std::fprintf(stderr, "gathered %zu values, expected %d\n", all.size(), items);
            faults = 1;
        } else {
            for (int n = 0; n < items; ++n)
                if (std::bit_cast<std::uint64_t>(all[static_cast<std::size_t>(n)]) !=
                    std::bit_cast<std::uint64_t>(itemValue(n))) {
                    std::fprintf(stderr, "item %d arrived with other bits\n", n);
                    faults = 1;
                }
        }
        std::printf("%d processes: %s\n", group.size, faults ? "FAILED" : "every bit in item order");
    } else if (!all.empty()) {
        faults = 1;
    }
    velmora::broadcastInt(faults);
    velmora::finishProcessGroup();
    return faults;
}
