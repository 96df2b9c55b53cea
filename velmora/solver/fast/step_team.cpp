// The team of the fast time step (step_team.h). Its threads meet at barriers that spin
// for about 50 microseconds, long enough to cover the differences between the threads
// of one step and the short gap between two steps, and then sleep on the barrier's
// generation counter (a futex) until the last member arrives.
#include "velmora/solver/fast/step_team.h"

#include <atomic>
#include <chrono>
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

// A counter of releases that threads wait on: spinning first, then asleep.
class Release {
public:
    unsigned seen() const { return generation_.load(std::memory_order_acquire); }

    void waitPast(unsigned seen) {
        const auto until = std::chrono::steady_clock::now() + spinTime;
        for (int spin = 1;; ++spin) {
            if (generation_.load(std::memory_order_acquire) != seen) return;
            pauseBriefly();
            if (spin % 64 == 0 && std::chrono::steady_clock::now() > until) break;
        }
        // Either the releaser sees this sleeper and wakes it, or this thread sees the
        // new generation (both sides are sequentially consistent).
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        while (generation_.load(std::memory_order_seq_cst) == seen) generation_.wait(seen, std::memory_order_seq_cst);
        sleepers_.fetch_sub(1, std::memory_order_relaxed);
    }

    void release() {
        generation_.fetch_add(1, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) > 0) generation_.notify_all();
    }

private:
    std::atomic<unsigned> generation_{0};
    std::atomic<int> sleepers_{0};
};

// A barrier for `size` threads, reusable at once.
class Barrier {
public:
    void resize(int size) { size_ = size; }

    void arriveAndWait() {
        const unsigned seen = release_.seen();
        if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == size_) {
            arrived_.store(0, std::memory_order_relaxed);
            release_.release();
        } else {
            release_.waitPast(seen);
        }
    }

private:
    int size_ = 1;
    std::atomic<int> arrived_{0};
    Release release_;
};

// Threads 1 .. size-1 of the team; the thread that runs a step is member 0.
class Team {
public:
    explicit Team(int size) : size_(size) {
        start_.resize(size);
        end_.resize(size);
        for (int member = 1; member < size; ++member) threads_.emplace_back([this, member] { serve(member); });
    }

    ~Team() {
        stopping_ = true;
        start_.arriveAndWait();
        for (std::thread& t : threads_) t.join();
    }

    int size() const { return size_; }

    void run(int team, void (*work)(int, int, void*), void* context) {
        work_ = work;
        context_ = context;
        team_ = team;
        middle_.resize(team);
        start_.arriveAndWait();  // publishes the fields above to the members
        work(0, team, context);
        end_.arriveAndWait();
    }

    void middle() { middle_.arriveAndWait(); }

private:
    void serve(int member) {
        for (;;) {
            start_.arriveAndWait();
            if (stopping_) return;
            if (member < team_) work_(member, team_, context_);
            end_.arriveAndWait();
        }
    }

    const int size_;
    Barrier start_, end_, middle_;
    bool stopping_ = false;
    void (*work_)(int, int, void*) = nullptr;
    void* context_ = nullptr;
    int team_ = 1;
    std::vector<std::thread> threads_;
};

std::unique_ptr<Team> team;

}  // namespace

void runOnTeam(int size, void (*work)(int, int, void*), void* context) {
    if (size <= 1) {
        work(0, 1, context);
        return;
    }
    // The team grows when a step asks for more threads than it has; a smaller step
    // leaves the rest waiting.
    if (team == nullptr || team->size() < size) {
        team.reset();
        team = std::make_unique<Team>(size);
    }
    team->run(size, work, context);
}

void waitForTeam() { team->middle(); }

}  // namespace velmora::fast
