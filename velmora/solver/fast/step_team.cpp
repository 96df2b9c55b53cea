// The team of the fast time step (step_team.h).
//
// A run of S steps numbers them g0 .. g0 + S - 1 and has two stages, published in one
// word: stage = 2 g0 while its calls are worked on, 2 g0 + 1 when all are done. Each
// chunk has two claim words and two marks, all holding step numbers: firstClaim (who
// does first(c)), secondClaim (who does second(c)), firstDone and secondDone (the call
// has returned in that step). A thread claims step t of a call by raising its word from
// t - 1 to t, and only once the call is ready: first(c) of step t when chunks c and c + 1
// are done with step t - 1, second(c) when chunks c - 1, c and c + 1 are (then first(c)
// and first(c - 1) of step t are ready too; the thread of second(c) does them when
// nobody has claimed them, else waits for their marks while their claimants run them).
// A thread the machine holds up thus holds only the call it runs, never one it waits to
// start. Every member of the team has home chunks, a contiguous share of them (member m
// of T, of C chunks: from m C / T up to (m + 1) C / T), whose ready calls it does first,
// so that on an idle machine a thread works on the same x-planes step after step, as
// with a static share, and finds them in its cache. Then it takes the ready second calls
// of other chunks up to the step its home chunks are done with: the chunks of a thread
// that gets no core are done by the others, and no thread runs ahead into the chunks of
// neighbours that are merely a little slower. The thread that completes the last call
// publishes the end of the run. No thread waits for another to arrive, nor for a whole
// step to end: a later step's chunks go on where the chunks beside them are done. A
// thread that wakes after its run is over finds the shape of another run, or every word
// at a later step, and claims nothing. A member that a run on fewer threads leaves out
// sleeps on the roster (the threads of the latest run) until a run counts it in again.
//
// Waiting spins for about 50 microseconds (the differences between the threads of one
// step, the short gap between two steps), then yields its core until about a millisecond
// has passed (on an idle machine it comes straight back, on a busy one the working
// threads get the core), then sleeps (a futex on the word it waits on) until the word
// changes. A thread with nothing ready waits for the next call to return. Step numbers
// are compared by their difference, so they may wrap around.
#include "velmora/solver/fast/step_team.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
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
// A thread that has worked this long without waiting yields between two calls.
constexpr std::chrono::microseconds workTime{500};
constexpr int mostChunks = 65535;

// Signed distance of step number a from b, so that the numbers may wrap around.
inline int stepsAfter(unsigned a, unsigned b) { return static_cast<int>(a - b); }

class Team {
public:
    explicit Team(int size)
        : size_(size),
          firstClaim_(mostChunks),
          secondClaim_(mostChunks),
          firstDone_(mostChunks),
          secondDone_(mostChunks) {
        for (int member = 1; member < size; ++member) threads_.emplace_back([this, member] { serve(member); });
    }

    ~Team() {
        stopping_.store(true, std::memory_order_relaxed);
        publish(roster_, static_cast<unsigned>(size_));
        publish(stage_, stage_.load(std::memory_order_relaxed) + 2);
        for (std::thread& t : threads_) t.join();
    }

    int size() const { return size_; }

    void run(int threads, int chunks, int steps, const ChunkCalls& calls) {
        // The run's steps are numbered g0 .. g0 + steps - 1; its stage is 2 g0 while they
        // are worked on, 2 g0 + 1 once all are done.
        const unsigned g0 = generation_ + 1;
        generation_ += static_cast<unsigned>(steps);
        calls_ = calls;
        // The words of this run's chunks start one step back, so that step numbers far
        // apart never meet in a comparison.
        for (std::size_t c = 0; c < static_cast<std::size_t>(chunks); ++c) {
            firstClaim_[c].store(g0 - 1, std::memory_order_relaxed);
            secondClaim_[c].store(g0 - 1, std::memory_order_relaxed);
            firstDone_[c].store(g0 - 1, std::memory_order_relaxed);
            secondDone_[c].store(g0 - 1, std::memory_order_relaxed);
        }
        done_.store(0, std::memory_order_relaxed);
        steps_.store(steps, std::memory_order_relaxed);
        // The members a smaller run leaves out sleep until a run counts them in again.
        if (roster_.load(std::memory_order_relaxed) != static_cast<unsigned>(threads))
            publish(roster_, static_cast<unsigned>(threads));
        shape_.store(static_cast<std::uint64_t>(g0) << 32 | static_cast<std::uint64_t>(threads) << 16 |
                         static_cast<std::uint64_t>(chunks),
                     std::memory_order_relaxed);
        publish(stage_, 2 * g0);
        take(g0, 0);
        wait(stage_, [&] { return stage_.load(std::memory_order_acquire) != 2 * g0 + 1; });
    }

private:
    // The run as a thread sees it on arrival.
    struct Shape {
        unsigned g0;
        int threads, chunks, steps;
        unsigned last() const { return g0 + static_cast<unsigned>(steps) - 1; }
    };

    // Stores a new value and wakes the threads asleep on the word. Either a sleeper is
    // counted before the waker looks, or it sees the new value itself (both sides are
    // sequentially consistent).
    void publish(std::atomic<unsigned>& word, unsigned value) {
        word.store(value, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) > 0) word.notify_all();
    }

    template <typename Condition>
    void wait(std::atomic<unsigned>& word, Condition pending) {
        wait(word, pending, sleepers_);
    }

    // `sleepers` counts the threads asleep on `word` for the threads that change it.
    template <typename Condition>
    void wait(std::atomic<unsigned>& word, Condition pending, std::atomic<int>& sleepers) {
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
            sleepUntil(word, pending, sleepers);
            return;
        }
    }

    // Sleeps (a futex on `word`) until pending() is false, counted in `sleepers`; with
    // no spinning first for the members a run leaves out.
    template <typename Condition>
    void sleepUntil(std::atomic<unsigned>& word, Condition pending, std::atomic<int>& sleepers) {
        sleepers.fetch_add(1, std::memory_order_seq_cst);
        for (unsigned seen = word.load(std::memory_order_seq_cst); pending();
             seen = word.load(std::memory_order_seq_cst))
            word.wait(seen, std::memory_order_seq_cst);
        sleepers.fetch_sub(1, std::memory_order_relaxed);
    }

    // Waits until a mark holds step t or a later one.
    void awaitMark(std::atomic<unsigned>& mark, unsigned t) {
        wait(mark, [&] { return stepsAfter(mark.load(std::memory_order_acquire), t) < 0; });
    }

    static bool reached(const std::atomic<unsigned>& mark, unsigned t) {
        return stepsAfter(mark.load(std::memory_order_acquire), t) >= 0;
    }

    // Claims step t of a call: raises its word from t - 1 to t. False when step t is
    // taken already, or step t - 1 has not been claimed yet.
    static bool claim(std::atomic<unsigned>& word, unsigned t) {
        unsigned expected = t - 1;
        return word.compare_exchange_strong(expected, t, std::memory_order_acq_rel, std::memory_order_relaxed);
    }

    // The next step of a call whose word is `claimed`: empty past the run's last step.
    static std::optional<unsigned> nextStep(const std::atomic<unsigned>& claimed, const Shape& run) {
        const unsigned t = claimed.load(std::memory_order_relaxed) + 1;
        if (stepsAfter(t, run.last()) > 0) return std::nullopt;
        return t;
    }

    // Whether chunk c (when it exists) is done with the step before t.
    bool doneBefore(int c, unsigned t, const Shape& run) const {
        if (c < 0 || c >= run.chunks || t == run.g0) return true;
        return reached(secondDone_[static_cast<std::size_t>(c)], t - 1);
    }

    // first(c) of step t, when this thread is the one to claim it; true when it did it.
    // The caller has seen that chunks c and c + 1 are done with step t - 1 (first(c)
    // reads what their second calls left).
    bool firstIfUnclaimed(int c, unsigned t) {
        const std::size_t n = static_cast<std::size_t>(c);
        if (!claim(firstClaim_[n], t)) return false;
        calls_.first(c);
        publish(firstDone_[n], t);
        return true;
    }

    // The next first(c) of the chunk, when it is ready and unclaimed.
    bool firstIfReady(int c, const Shape& run) {
        const std::optional<unsigned> t = nextStep(firstClaim_[static_cast<std::size_t>(c)], run);
        if (!t || !doneBefore(c, *t, run) || !doneBefore(c + 1, *t, run)) return false;
        return firstIfUnclaimed(c, *t);
    }

    // first(c) of step t has returned: done here when nobody has claimed it, else awaited
    // (its claimant is running it: a call is claimed only once it is ready).
    void firstDone(int c, unsigned t) {
        if (firstIfUnclaimed(c, t)) return;
        awaitMark(firstDone_[static_cast<std::size_t>(c)], t);
    }

    // The next second(c) of the chunk, when it is ready and unclaimed: chunks c - 1, c
    // and c + 1 are done with the step before, so that first(c) and first(c - 1) of its
    // step are ready too. True when it did it.
    bool secondIfReady(int c, const Shape& run, std::optional<unsigned> upTo = std::nullopt) {
        const std::size_t n = static_cast<std::size_t>(c);
        const std::optional<unsigned> t = nextStep(secondClaim_[n], run);
        if (!t || (upTo && stepsAfter(*t, *upTo) > 0) || !doneBefore(c - 1, *t, run) || !doneBefore(c, *t, run) ||
            !doneBefore(c + 1, *t, run))
            return false;
        if (!claim(secondClaim_[n], *t)) return false;
        firstDone(c, *t);
        if (c > 0) firstDone(c - 1, *t);
        calls_.second(c);
        if (*t != run.last() && calls_.between != nullptr) calls_.between(c, static_cast<int>(*t - run.g0));
        publish(secondDone_[n], *t);
        // The threads waiting for a call to return look again (the count on both sides
        // is sequentially consistent, as in publish).
        const unsigned total = static_cast<unsigned>(run.chunks) * static_cast<unsigned>(run.steps);
        if (done_.fetch_add(1, std::memory_order_seq_cst) + 1 == total) publish(stage_, 2 * run.g0 + 1);
        if (doneSleepers_.load(std::memory_order_seq_cst) > 0) done_.notify_all();
        return true;
    }

    // Until the run is over: the ready calls of the home chunks of `member` (their first
    // calls, then their second calls), then the second calls of other chunks that are
    // ready and no later than the step the home chunks are done with, from the chunks
    // after the home ones onwards; when nothing is ready, a wait until a call returns.
    // No call is claimed before it is ready, so that a thread the machine holds up holds
    // only the call it runs. A thread that comes to the run after it is over
    // (the shape tells another run, or every word of its chunks holds a later step)
    // claims nothing.
    // False when the run leaves `member` out.
    bool take(unsigned g0, int member) {
        const std::uint64_t shape = shape_.load(std::memory_order_acquire);
        if (static_cast<unsigned>(shape >> 32) != g0) return true;
        const Shape run{g0, static_cast<int>(shape >> 16 & 0xffff), static_cast<int>(shape & 0xffff),
                        steps_.load(std::memory_order_relaxed)};
        if (member >= run.threads) return false;
        const int begin = static_cast<int>(static_cast<long long>(member) * run.chunks / run.threads);
        const int end = static_cast<int>(static_cast<long long>(member + 1) * run.chunks / run.threads);
        const unsigned total = static_cast<unsigned>(run.chunks) * static_cast<unsigned>(run.steps);
        // With more runnable threads than cores the kernel takes a thread's core when its
        // time slice ends, wherever it is: in the middle of a call, which then holds up
        // the chunks beside it for milliseconds, until the thread runs again. A thread
        // that has worked for workTime without waiting yields between two calls instead,
        // where it holds nothing: on a busy machine its core passes on at a point where
        // no chunk waits for it (at padded 64^3 on 15 threads beside ten busy processes,
        // 0.75 of the best smaller thread count became about 1); on an idle one the
        // yield returns at once.
        auto workingSince = std::chrono::steady_clock::now();
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            if (now - workingSince > workTime) {
                std::this_thread::yield();
                workingSince = std::chrono::steady_clock::now();
            }
            const unsigned seen = done_.load(std::memory_order_seq_cst);
            if (seen == total || stage_.load(std::memory_order_acquire) != 2 * g0) return true;
            bool did = false;
            for (int c = begin; c < end; ++c) did |= firstIfReady(c, run);
            for (int c = begin; c < end; ++c) did |= secondIfReady(c, run);
            // Others' chunks up to the step the home chunks are done with: a thread helps
            // those that lag behind, and does not run ahead into its neighbours' chunks.
            unsigned homeDone = run.last();
            for (int c = begin; c < end; ++c) {
                const unsigned d = secondDone_[static_cast<std::size_t>(c)].load(std::memory_order_relaxed);
                if (stepsAfter(d, homeDone) < 0) homeDone = d;
            }
            for (int k = 0; k < run.chunks - (end - begin); ++k)
                did |= secondIfReady((end + k) % run.chunks, run, homeDone);
            if (did) continue;
            wait(
                done_,
                [&] {
                    return done_.load(std::memory_order_seq_cst) == seen &&
                           stage_.load(std::memory_order_acquire) == 2 * g0;
                },
                doneSleepers_);
            workingSince = std::chrono::steady_clock::now();
        }
    }

    // The stage is read before the stop: a stage that the end of the team published
    // (release) comes with its stop (acquire). Read the other way round, a thread could
    // see no stop yet, then the end's stage, and wait for a stage after it for ever.
    void serve(int member) {
        unsigned seen = 1;
        for (;;) {
            wait(stage_, [&] { return stage_.load(std::memory_order_acquire) == seen; });
            seen = stage_.load(std::memory_order_acquire);
            if (stopping_.load(std::memory_order_relaxed)) return;
            // Left out of a run, a member sleeps until a run counts it in again (or the
            // team ends): it spins and yields no more after each run.
            if (seen % 2 == 0 && !take(seen / 2, member))
                sleepUntil(
                    roster_, [&] { return roster_.load(std::memory_order_acquire) <= static_cast<unsigned>(member); },
                    sleepers_);
        }
    }

    const int size_;
    unsigned generation_ = 0;  // the last step number used; written by the caller only
    std::atomic<unsigned> stage_{1};
    std::atomic<unsigned> roster_{0};  // the threads of the latest run (the team's size at its end)
    std::atomic<int> sleepers_{0}, doneSleepers_{0};
    // The run's first step number, threads and chunks: g0 << 32 | threads << 16 | chunks.
    std::atomic<std::uint64_t> shape_{0};
    std::atomic<int> steps_{0};
    std::atomic<unsigned> done_{0};  // second calls returned in this run
    // Per chunk, step numbers: who claimed first(c), who claimed second(c), first(c) and
    // second(c) returned.
    std::vector<std::atomic<unsigned>> firstClaim_, secondClaim_, firstDone_, secondDone_;
    ChunkCalls calls_{};  // written by the caller before the stage that publishes the run
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

std::unique_ptr<Team> team;

}  // namespace

void runInChunks(int threads, int chunks, int steps, const ChunkCalls& calls) {
    if (threads <= 1 || chunks <= 1) {
        for (int s = 0; s < steps; ++s)
            for (int c = 0; c < chunks; ++c) {
                calls.first(c);
                calls.second(c);
                if (s + 1 < steps && calls.between != nullptr) calls.between(c, s);
            }
        return;
    }
    // The team grows when a run asks for more threads than it has; a smaller run
    // leaves the rest asleep.
    if (team == nullptr || team->size() < threads) {
        team.reset();
        team = std::make_unique<Team>(threads);
    }
    team->run(threads, chunks, steps, calls);
}

void endStepTeam() { team.reset(); }

void runInChunks(int threads, int chunks, void (*first)(int chunk), void (*second)(int chunk)) {
    runInChunks(threads, chunks, 1, ChunkCalls{first, second, nullptr});
}

}  // namespace velmora::fast
