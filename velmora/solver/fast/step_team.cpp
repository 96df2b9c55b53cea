// The team of the fast time step (step_team.h).
//
// A step has a number g (its generation) and three stages, published in one word,
// stage = 3 g + {0: first phase open, 1: second phase open, 2: done}. A phase hands out
// its chunks from a claim word (g << 32 | chunks << 16 | next chunk): a thread claims
// the next chunk only while the word carries the generation it joined, so a thread that
// wakes late, after its step is over, claims nothing. The thread that completes the last
// chunk of a phase opens the next stage. No thread waits for another to arrive: the step
// is over when its chunks are done, whichever threads did them.
//
// Waiting spins for about 50 microseconds (the differences between the threads of one
// step, the short gap between two steps), then sleeps on the stage word (a futex) until
// it changes.
#include "velmora/solver/fast/step_team.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace velmora::fast {

namespace {

inline void pauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

constexpr std::chrono::microseconds spinTime{50};
constexpr std::uint64_t chunkMask = 0xffff;

class Team {
public:
    explicit Team(int size) : size_(size) {
        for (int member = 1; member < size; ++member) threads_.emplace_back([this, member] { serve(member); });
    }

    ~Team() {
        stopping_.store(true, std::memory_order_relaxed);
        publish(stage_.load(std::memory_order_relaxed) + 3);
        for (std::thread& t : threads_) t.join();
    }

    int size() const { return size_; }

    void run(int threads, int chunks, void (*first)(int), void (*second)(int)) {
        const unsigned g = ++generation_;
        const std::uint64_t open = static_cast<std::uint64_t>(g) << 32 | static_cast<std::uint64_t>(chunks) << 16;
        first_.store(first, std::memory_order_relaxed);
        second_.store(second, std::memory_order_relaxed);
        threads_in_use_.store(threads, std::memory_order_relaxed);
        claim_[0].store(open, std::memory_order_relaxed);
        done_[0].store(open, std::memory_order_relaxed);
        done_[1].store(open, std::memory_order_relaxed);
        publish(3 * g);  // the second phase's claim word still carries the last generation
        take(g, 3 * g);
        waitWhile([&] { return stage_.load(std::memory_order_acquire) != 3 * g + 2; });
    }

private:
    // Publishes a new stage and wakes the sleepers. Either a sleeper is counted before
    // the waker looks, or it sees the new stage itself (both sides sequentially consistent).
    void publish(unsigned stage) {
        stage_.store(stage, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) > 0) stage_.notify_all();
    }

    template <typename Condition>
    void waitWhile(Condition pending) {
        const auto until = std::chrono::steady_clock::now() + spinTime;
        for (int spin = 1; pending(); ++spin) {
            pauseBriefly();
            if (spin % 64 != 0 || std::chrono::steady_clock::now() < until) continue;
            sleepers_.fetch_add(1, std::memory_order_seq_cst);
            for (unsigned seen = stage_.load(std::memory_order_seq_cst); pending();
                 seen = stage_.load(std::memory_order_seq_cst))
                stage_.wait(seen, std::memory_order_seq_cst);
            sleepers_.fetch_sub(1, std::memory_order_relaxed);
            return;
        }
    }

    // Claims the next chunk of a phase of step g; false when the phase has none left
    // or belongs to another step.
    bool claim(int phase, unsigned g, int& chunk) {
        std::uint64_t word = claim_[phase].load(std::memory_order_acquire);
        for (;;) {
            if (static_cast<unsigned>(word >> 32) != g || (word & chunkMask) >= (word >> 16 & chunkMask)) return false;
            if (claim_[phase].compare_exchange_weak(word, word + 1, std::memory_order_acq_rel,
                                                    std::memory_order_acquire)) {
                chunk = static_cast<int>(word & chunkMask);
                return true;
            }
        }
    }

    // Counts a chunk of a phase as done; the last one opens the next stage.
    void complete(int phase, unsigned g) {
        const std::uint64_t before = done_[phase].fetch_add(1, std::memory_order_acq_rel);
        if ((before & chunkMask) + 1 < (before >> 16 & chunkMask)) return;
        if (phase == 0)
            claim_[1].store(static_cast<std::uint64_t>(g) << 32 | (before & (chunkMask << 16)),
                            std::memory_order_release);
        publish(3 * g + 1 + static_cast<unsigned>(phase));
    }

    // Takes part in step g, seen at `stage`, until its chunks are all claimed.
    void take(unsigned g, unsigned stage) {
        int chunk = 0;
        if (stage == 3 * g) {
            void (*const first)(int) = first_.load(std::memory_order_relaxed);
            while (claim(0, g, chunk)) {
                first(chunk);
                complete(0, g);
            }
            waitWhile([&] { return stage_.load(std::memory_order_acquire) == 3 * g; });
        }
        void (*const second)(int) = second_.load(std::memory_order_relaxed);
        while (claim(1, g, chunk)) {
            second(chunk);
            complete(1, g);
        }
    }

    void serve(int member) {
        unsigned seen = 0;
        for (;;) {
            waitWhile([&] { return stage_.load(std::memory_order_acquire) == seen; });
            if (stopping_.load(std::memory_order_relaxed)) return;
            seen = stage_.load(std::memory_order_acquire);
            const unsigned g = seen / 3;
            if (seen % 3 != 2 && member < threads_in_use_.load(std::memory_order_relaxed)) take(g, seen);
        }
    }

    const int size_;
    unsigned generation_ = 0;  // written by the caller only
    std::atomic<unsigned> stage_{2};
    std::atomic<int> sleepers_{0};
    std::atomic<std::uint64_t> claim_[2] = {0, 0}, done_[2] = {0, 0};
    std::atomic<void (*)(int)> first_{nullptr}, second_{nullptr};
    std::atomic<int> threads_in_use_{0};
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

std::unique_ptr<Team> team;

}  // namespace

void runInChunks(int threads, int chunks, void (*first)(int), void (*second)(int)) {
    if (threads <= 1 || chunks <= 1) {
        for (int c = 0; c < chunks; ++c) first(c);
        for (int c = 0; c < chunks; ++c) second(c);
        return;
    }
    // The team grows when a step asks for more threads than it has; a smaller step
    // leaves the rest asleep.
    if (team == nullptr || team->size() < threads) {
        team.reset();
        team = std::make_unique<Team>(threads);
    }
    team->run(threads, chunks, first, second);
}

}  // namespace velmora::fast
