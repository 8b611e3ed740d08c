#include "kd/KdSleep.h"

#include "sim/VirtualTime.h"
#include "sim/World.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<kdclock::RealWait> g_realWait{nullptr};

void WaitForReal(unsigned int milliseconds) {
    const kdclock::RealWait wait = g_realWait.load();
    if (wait)
        wait(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

void UXSLEEP_InTeRnAl(unsigned int milliseconds) {
    bool realSleep = false;
    std::int64_t startMs = 0;
    {
        sim::Lock lock(sim::WorldMutex());
        sim::Clock &clock = sim::TheWorld().clock;
        ++clock.sleeps;
        clock.sleptMs += milliseconds;
        ++clock.sleepsByMs[milliseconds];
        realSleep = clock.realSleep;
        startMs = clock.nowMs;
    }
    if (!realSleep) {
        sim::SleepOnClock(milliseconds);
        return;
    }
    // The world's lock is never held while blocking: other threads go on meanwhile.
    WaitForReal(milliseconds);
    // The clock moves to where it stood when this sleep began plus the sleep, unless others
    // that slept meanwhile moved it there already.
    sim::Lock lock(sim::WorldMutex());
    const std::int64_t behind =
        startMs + static_cast<std::int64_t>(milliseconds) - sim::TheWorld().clock.nowMs;
    sim::AdvanceClock(behind > 0 ? behind : 0);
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

void SetRealWait(RealWait wait) {
    g_realWait.store(wait);
}

} // namespace kdclock
