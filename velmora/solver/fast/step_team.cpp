// The team of the fast time step (step_team.h).
//
// A step has a number g (its generation) and two stages, published in one word:
// stage = 2 g while its chunks are worked on, 2 g + 1 when all are done. Every member of
// the team has home chunks, a contiguous share of them (member m of T, of C chunks: from
// m C / T up to (m + 1) C / T), which it does first, so that on an idle machine a thread
// works on the same x-planes step after step, as with a static share, and finds them in
// its cache. Then it takes any chunk still unclaimed, so that the chunks of a thread
// that gets no core are done by the others. Each chunk has two claim words and one mark,
// all holding step numbers: firstClaim (who does first(c)), secondClaim (who does
// second(c)), firstDone (first(c) has returned in step g). A thread claims a call by
// raising its word from an earlier step to g; a thread that wakes late, after its step
// is over, finds every word at g or later and claims nothing. Before second(c) the
// claiming thread makes sure that first(c) and first(c - 1) are done: it does them
// itself when nobody has claimed them, else waits for their mark. The thread that
// completes the last chunk publishes the end of the step. No thread waits for another
// to arrive: the step is over when its chunks are done, whichever threads did them.
//
// Waiting spins for about 50 microseconds (the differences between the threads of one
// step, the short gap between two steps), then yields its core until about a millisecond
// has passed (on an idle machine it comes straight back, on a busy one the working
// threads get the core), then sleeps (a futex on the word it waits on) until the word
// changes. Step numbers are compared by their difference, so they may wrap around.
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
constexpr int mostChunks = 65535;

class Team {
public:
    explicit Team(int size) : size_(size), firstClaim_(mostChunks), secondClaim_(mostChunks), firstDone_(mostChunks) {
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
        first_.store(first, std::memory_order_relaxed);
        second_.store(second, std::memory_order_relaxed);
        // The words of this step's chunks start one step back, so that step numbers far
        // apart never meet in a comparison.
        for (std::size_t c = 0; c < static_cast<std::size_t>(chunks); ++c) {
            firstClaim_[c].store(g - 1, std::memory_order_relaxed);
            secondClaim_[c].store(g - 1, std::memory_order_relaxed);
            firstDone_[c].store(g - 1, std::memory_order_relaxed);
        }
        done_.store(0, std::memory_order_relaxed);
        shape_.store(static_cast<std::uint64_t>(g) << 32 | static_cast<std::uint64_t>(threads) << 16 |
                         static_cast<std::uint64_t>(chunks),
                     std::memory_order_relaxed);
        publish(stage_, 2 * g);
        take(g, 0);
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

    // Raises a claim word to step g; false when it already holds g or a later step.
    static bool claim(std::atomic<unsigned>& word, unsigned g) {
        unsigned seen = word.load(std::memory_order_relaxed);
        while (static_cast<int>(seen - g) < 0)
            if (word.compare_exchange_weak(seen, g, std::memory_order_acq_rel, std::memory_order_relaxed)) return true;
        return false;
    }

    // first(c) of step g, if this thread is the one to claim it; true when it did it.
    bool firstIfUnclaimed(int c, unsigned g, void (*first)(int)) {
        const std::size_t n = static_cast<std::size_t>(c);
        if (!claim(firstClaim_[n], g)) return false;
        first(c);
        publish(firstDone_[n], g);
        return true;
    }

    // first(c) of step g has returned: done here when nobody has claimed it, else awaited.
    void firstDone(int c, unsigned g, void (*first)(int)) {
        if (firstIfUnclaimed(c, g, first)) return;
        std::atomic<unsigned>& mark = firstDone_[static_cast<std::size_t>(c)];
        wait(mark, [&] { return mark.load(std::memory_order_acquire) != g; });
    }

    // second(c) of step g, if this thread is the one to claim it.
    void secondIfUnclaimed(int c, int chunks, unsigned g, void (*first)(int), void (*second)(int)) {
        if (!claim(secondClaim_[static_cast<std::size_t>(c)], g)) return;
        firstDone(c, g, first);
        if (c > 0) firstDone(c - 1, g, first);
        second(c);
        if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == chunks) publish(stage_, 2 * g + 1);
    }

    // The home chunks of `member` first (their first calls, then their second calls),
    // then every chunk nobody has claimed, from the chunks after the home ones onwards.
    // A thread that comes to step g after it is over (the shape tells another step, or
    // every word of its chunks holds g or later) claims nothing.
    void take(unsigned g, int member) {
        void (*const first)(int) = first_.load(std::memory_order_relaxed);
        void (*const second)(int) = second_.load(std::memory_order_relaxed);
        const std::uint64_t shape = shape_.load(std::memory_order_acquire);
        if (static_cast<unsigned>(shape >> 32) != g) return;
        const int threads = static_cast<int>(shape >> 16 & 0xffff), chunks = static_cast<int>(shape & 0xffff);
        if (member >= threads) return;
        const int begin = static_cast<int>(static_cast<long long>(member) * chunks / threads);
        const int end = static_cast<int>(static_cast<long long>(member + 1) * chunks / threads);
        for (int c = begin; c < end; ++c) firstIfUnclaimed(c, g, first);
        for (int c = begin; c < end; ++c) secondIfUnclaimed(c, chunks, g, first, second);
        for (int k = 0; k < chunks; ++k) secondIfUnclaimed((end + k) % chunks, chunks, g, first, second);
    }

    void serve(int member) {
        unsigned seen = 1;
        for (;;) {
            wait(stage_, [&] { return stage_.load(std::memory_order_acquire) == seen; });
            if (stopping_.load(std::memory_order_relaxed)) return;
            seen = stage_.load(std::memory_order_acquire);
            if (seen % 2 == 0) take(seen / 2, member);
        }
    }

    const int size_;
    unsigned generation_ = 0;  // written by the caller only
    std::atomic<unsigned> stage_{1};
    std::atomic<int> sleepers_{0};
    std::atomic<std::uint64_t> shape_{0};  // the step's number, threads and chunks: g << 32 | threads << 16 | chunks
    std::atomic<int> done_{0};
    // Per chunk, step numbers: who claimed first(c), who claimed second(c), first(c) returned.
    std::vector<std::atomic<unsigned>> firstClaim_, secondClaim_, firstDone_;
    std::atomic<void (*)(int)> first_{nullptr}, second_{nullptr};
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
