// --real-sleep: the world's clock moves by the real time that passed, so that sleeps side by
// side (the demo's replication workers) move it once. The real wait is replaced by one that
// only waits for the other sleepers: no test sleeps for real.
#include "kd/KdSleep.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Returns once `expected` sleepers are inside their real wait, as threads sleeping side by
// side are.
struct SideBySide {
    std::mutex mutex;
    std::condition_variable all;
    int inside = 0;
    int expected = 1;
};

SideBySide &Sleepers() {
    static SideBySide sleepers;
    return sleepers;
}

void WaitForTheOthers(unsigned int /*milliseconds*/) {
    SideBySide &s = Sleepers();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (++s.inside >= s.expected)
        s.all.notify_all();
    s.all.wait(lock, [&] { return s.inside >= s.expected; });
}

class RealSleep : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::ResetWorld();
        kdclock::SetRealSleep(true);
        kdclock::SetRealWait(WaitForTheOthers);
        std::lock_guard<std::mutex> lock(Sleepers().mutex);
        Sleepers().inside = 0;
    }
    void TearDown() override {
        kdclock::SetRealWait(nullptr);
        sim::ResetWorld();
    }
    static void Expect(int sleepers) {
        std::lock_guard<std::mutex> lock(Sleepers().mutex);
        Sleepers().expected = sleepers;
    }
};

TEST_F(RealSleep, SleepsSideBySideMoveTheClockOnce) {
    const std::int64_t start = kdclock::NowMs();
    Expect(3);
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i)
        workers.emplace_back([] { UXSLEEP_InTeRnAl(60000); });
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(start + 60000, kdclock::NowMs());
    sim::Lock lock(sim::WorldMutex());
    EXPECT_EQ(3, sim::TheWorld().clock.sleeps);
    EXPECT_EQ(180000, sim::TheWorld().clock.sleptMs) << "the sleeps still add up as sleeps";
}

TEST_F(RealSleep, SleepsOneAfterAnotherAddUp) {
    const std::int64_t start = kdclock::NowMs();
    Expect(1);
    UXSLEEP_InTeRnAl(60000);
    UXSLEEP_InTeRnAl(500);
    EXPECT_EQ(start + 60500, kdclock::NowMs());
}

} // namespace
