// The team of the fast time step (step_team.h).
//
// A step has a number g (its generation) and two stages, published in one word:
// stage = 2 g while its chunks are handed out and worked on, 2 g + 1 when all are done.
// The chunks are handed out in increasing order from a claim word
// (g << 32 | chunks << 16 | next chunk): a thread claims the next chunk only while the
// word carries the generation it joined, so a thread that wakes late, after its step is
// over, claims nothing. After first(c) the claiming thread marks chunk c with g; before
// second(c) it waits for the mark of chunk c - 1, which an earlier claim holds and
// which waits for nothing. The thread that completes the last chunk publishes the end
// of the step. No thread waits for another to arrive: the step is over when its chunks
// are done, whichever threads did them.
//
// Waiting spins for about 50 microseconds (the differences between the threads of one
// step, the short gap between two steps), then yields its core until about a millisecond
// has passed (on an idle machine it comes straight back, on a busy one the working
// threads get the core), then sleeps (a futex on the word it waits on) until the word
// changes.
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
constexpr std::chrono::microseconds yieldTime{1000};
constexpr std::uint64_t chunkMask = 0xffff;
constexpr int mostChunks = 65535;

class Team {
public:
    explicit Team(int size) : size_(size), firstDone_(mostChunks) {
        for (int member = 1; member < size; ++member) threads_.emplace_back([this, member] { serve(member); });
    }

    ~Team() {
        stopping_.store(true, std::memory_order_relaxed);
        publish(stage_, stage_.load(std::memory_order_relaxed) + 2);
        for (std::thread& t : threads_) t.join();
    }

    int size() const { return size_; }

    void run(int threads, int chunks, void (*first)(int), void (*second)(int)) {
        const unsigned g = ++generation_;
        const std::uint64_t open = static_cast<std::uint64_t>(g) << 32 | static_cast<std::uint64_t>(chunks) << 16;
        first_.store(first, std::memory_order_relaxed);
        second_.store(second, std::memory_order_relaxed);
        threadsInUse_.store(threads, std::memory_order_relaxed);
        claim_.store(open, std::memory_order_relaxed);
        done_.store(open, std::memory_order_relaxed);
        publish(stage_, 2 * g);
        take(g);
        wait(stage_, [&] { return stage_.load(std::memory_order_acquire) != 2 * g + 1; });
    }

private:
    // Stores a new value and wakes the threads asleep on the word. Either a sleeper is
    // counted before the waker looks, or it sees the new value itself (both sides are
    // sequentially consistent).
    void publish(std::atomic<unsigned>& word, unsigned value) {
        word.store(value, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) > 0) word.notify_all();
    }

    template <typename Condition>
    void wait(std::atomic<unsigned>& word, Condition pending) {
        const auto start = std::chrono::steady_clock::now();
        const auto spinUntil = start + spinTime, yieldUntil = start + yieldTime;
        bool yielding = false;
        for (int spin = 1; pending(); ++spin) {
            if (yielding) std::this_thread::yield();
            else pauseBriefly();
            if (spin % 64 != 0) continue;
            const auto now = std::chrono::steady_clock::now();
            if (now < spinUntil) continue;
            yielding = true;
            if (now < yieldUntil) continue;
            sleepers_.fetch_add(1, std::memory_order_seq_cst);
            for (unsigned seen = word.load(std::memory_order_seq_cst); pending();
                 seen = word.load(std::memory_order_seq_cst))
                word.wait(seen, std::memory_order_seq_cst);
            sleepers_.fetch_sub(1, std::memory_order_relaxed);
            return;
        }
    }

    // Claims the next chunk of step g; false when none is left or the step is another.
    bool claim(unsigned g, int& chunk) {
        std::uint64_t word = claim_.load(std::memory_order_acquire);
        for (;;) {
            if (static_cast<unsigned>(word >> 32) != g || (word & chunkMask) >= (word >> 16 & chunkMask)) return false;
            if (claim_.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
                chunk = static_cast<int>(word & chunkMask);
                return true;
            }
        }
    }

    // Works on the chunks of step g until all are claimed.
    void take(unsigned g) {
        void (*const first)(int) = first_.load(std::memory_order_relaxed);
        void (*const second)(int) = second_.load(std::memory_order_relaxed);
        int chunk = 0;
        while (claim(g, chunk)) {
            first(chunk);
            std::atomic<unsigned>& mine = firstDone_[static_cast<std::size_t>(chunk)];
            publish(mine, g);
            if (chunk > 0) {
                std::atomic<unsigned>& before = firstDone_[static_cast<std::size_t>(chunk) - 1];
                wait(before, [&] { return before.load(std::memory_order_acquire) != g; });
            }
            second(chunk);
            const std::uint64_t done = done_.fetch_add(1, std::memory_order_acq_rel);
            if ((done & chunkMask) + 1 == (done >> 16 & chunkMask)) publish(stage_, 2 * g + 1);
        }
    }

    void serve(int member) {
        unsigned seen = 1;
        for (;;) {
            wait(stage_, [&] { return stage_.load(std::memory_order_acquire) == seen; });
            if (stopping_.load(std::memory_order_relaxed)) return;
            seen = stage_.load(std::memory_order_acquire);
            if (seen % 2 == 0 && member < threadsInUse_.load(std::memory_order_relaxed)) take(seen / 2);
        }
    }

    const int size_;
    unsigned generation_ = 0;  // written by the caller only
    std::atomic<unsigned> stage_{1};
    std::atomic<int> sleepers_{0};
    std::atomic<std::uint64_t> claim_{0}, done_{0};
    std::vector<std::atomic<unsigned>> firstDone_;  // per chunk: the last step whose first(c) returned
    std::atomic<void (*)(int)> first_{nullptr}, second_{nullptr};
    std::atomic<int> threadsInUse_{0};
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

std::unique_ptr<Team> team;

}  // namespace

void runInChunks(int threads, int chunks, void (*first)(int), void (*second)(int)) {
    if (threads <= 1 || chunks <= 1) {
        for (int c = 0; c < chunks; ++c) {
            first(c);
            second(c);
        }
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
