/*
 * Sleeps on the world's clock and counts each request by its length. Real sleep blocks the thread
 * and then advances the clock; otherwise SleepOnClock handles the wait.
 */
#include "kd/KdSleep.h"

#include "sim/VirtualTime.h"
#include "sim/World.h"

#include <chrono>
#include <thread>

void UXSLEEP_InTeRnAl(unsigned int milliseconds) {
    bool realSleep = false;
    {
        sim::Lock lock(sim::WorldMutex());
        sim::Clock &clock = sim::TheWorld().clock;
        ++clock.sleeps;
        clock.sleptMs += milliseconds;
        ++clock.sleepsByMs[milliseconds];
        // Copied under the lock, so both checks below agree even if SetRealSleep changes the flag
        // meanwhile.
        realSleep = clock.realSleep;
    }
    // The world's lock is never held while blocking: other threads go on meanwhile.
    if (realSleep)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    if (realSleep)
        sim::AdvanceClock(milliseconds);
    else
        sim::SleepOnClock(milliseconds);
}

namespace kdclock {

std::time_t Now() {
    // Whole seconds, rounded down: 1999 ms gives 1.
    return static_cast<std::time_t>(NowMs() / 1000);
}

std::int64_t NowMs() {
    sim::Lock lock(sim::WorldMutex());
    return sim::TheWorld().clock.nowMs;
}

void SetRealSleep(bool on) {
    sim::Lock lock(sim::WorldMutex());
    sim::TheWorld().clock.realSleep = on;
}

} // namespace kdclock
