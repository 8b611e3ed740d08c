/*
 * Checks that UXSLEEP_InTeRnAl moves the simulated clock forward and records each sleep, and that
 * resetting the world takes the clock back to its starting time.
 */
#include "KdFixture.h"

#include "kd/KdSleep.h"

namespace {

class SleepTest : public KdTest {};

TEST_F(SleepTest, SleepAdvancesTheVirtualClockAndIsCounted) {
    const std::int64_t start = kdclock::NowMs();
    const unsigned int tenHours = 10u * 3600u * 1000u; // would time the test out if real
    UXSLEEP_InTeRnAl(tenHours);
    UXSLEEP_InTeRnAl(3);
    UXSLEEP_InTeRnAl(3);

    // The three sleeps add up to 36,000,000 + 3 + 3 milliseconds.
    EXPECT_EQ(kdclock::NowMs(), start + tenHours + 6);
    EXPECT_EQ(kdclock::Now(), static_cast<std::time_t>((start + tenHours + 6) / 1000));
    sim::Lock lock(sim::WorldMutex());
    const sim::Clock &clock = sim::TheWorld().clock;
    EXPECT_EQ(clock.sleeps, 3);
    EXPECT_EQ(clock.sleptMs, tenHours + 6);
    // Sleeps are counted by their length, so the two of 3 ms share one entry.
    EXPECT_EQ(clock.sleepsByMs.at(3), 2);
    EXPECT_EQ(clock.sleepsByMs.at(tenHours), 1);
}

TEST_F(SleepTest, ResetWorldRestoresTheClock) {
    const std::int64_t start = kdclock::NowMs();
    UXSLEEP_InTeRnAl(5000);
    sim::ResetWorld();
    EXPECT_EQ(kdclock::NowMs(), start);
}

} // namespace
