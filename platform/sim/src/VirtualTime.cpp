/*
 * Runs sleeps on the simulated clock: time jumps forward once no participating thread is running.
 * Threads report starting, ending and joining, which keeps the active count right; when it reaches
 * zero, AdvanceIfIdle moves the clock to the earliest sleeper and wakes it. The scheduler mutex is
 * taken before the world mutex, and that order has to be kept.
 */
#include "sim/VirtualTime.h"

#include "sim/World.h"

#include <condition_variable>
#include <list>
#include <mutex>

namespace sim {

namespace {

struct Sleeper {
    std::int64_t wakeMs = 0;
    bool woken = false;
};

struct Scheduler {
    std::mutex mutex;
    std::condition_variable woke;
    int threads = 0; // live threads started through KdThread
    int started = 0; // threads started so far
    // Starts at 1 for the main thread, which does not call ThreadStarting.
    int active = 1;  // taking-part threads that neither sleep nor wait in a join
    std::list<Sleeper *> sleepers;
};

Scheduler &TheScheduler() {
    static Scheduler scheduler;
    return scheduler;
}

std::int64_t NowMs() {
    Lock lock(WorldMutex());
    return TheWorld().clock.nowMs;
}

// With nobody running, moves the clock to the earliest wake time and wakes who is due.
void AdvanceIfIdle(Scheduler &s) {
    // Called with the scheduler mutex held. With sleepers due at 150 and 200 and the clock at 100,
    // the clock moves to 150 and only the first wakes; active becomes 1 and the loop ends.
    while (s.active <= 0 && !s.sleepers.empty()) {
        std::int64_t earliest = s.sleepers.front()->wakeMs;
        for (const Sleeper *sleeper : s.sleepers)
            earliest = std::min(earliest, sleeper->wakeMs);
        const std::int64_t now = NowMs();
        if (earliest > now)
            AdvanceClock(earliest - now);
        for (auto it = s.sleepers.begin(); it != s.sleepers.end();) {
            if ((*it)->wakeMs <= earliest) {
                (*it)->woken = true;
                // Counted here and not by the sleeper itself, so the clock cannot move on before
                // the woken thread gets to run.
                ++s.active;
                it = s.sleepers.erase(it);
            } else {
                ++it;
            }
        }
        s.woke.notify_all();
    }
}

} // namespace

void SleepOnClock(std::int64_t ms) {
    Scheduler &s = TheScheduler();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.threads == 0) {
        // With no other threads there is nobody to wait for, so the caller moves the clock itself,
        // without the scheduler mutex.
        lock.unlock();
        AdvanceClock(ms);
        return;
    }
    // Lives on this stack while the list points to it. That holds because the entry is erased when
    // woken is set, and the wait ends only then.
    Sleeper sleeper;
    sleeper.wakeMs = NowMs() + ms;
    s.sleepers.push_back(&sleeper);
    --s.active;
    AdvanceIfIdle(s);
    s.woke.wait(lock, [&] { return sleeper.woken; });
}

void ThreadStarting() {
    Scheduler &s = TheScheduler();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.threads;
    ++s.active;
    ++s.started;
}

void ThreadEnded() {
    Scheduler &s = TheScheduler();
    std::lock_guard<std::mutex> lock(s.mutex);
    --s.threads;
    --s.active;
    AdvanceIfIdle(s);
}

void JoinStarting() {
    Scheduler &s = TheScheduler();
    std::lock_guard<std::mutex> lock(s.mutex);
    --s.active;
    AdvanceIfIdle(s);
}

void JoinEnded() {
    Scheduler &s = TheScheduler();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.active;
}

int ThreadsStartedSoFar() {
    Scheduler &s = TheScheduler();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.started;
}

} // namespace sim
