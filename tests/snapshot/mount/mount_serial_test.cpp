// New serial numbers of LUN clones.
#include "host/HostVocabulary.h"
#include "mount_test_world.h"
#include "sim/Counters.h"
#include "sim/World.h"
#include "snapshot/mount/MountSerialNumbers.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(MountSerials, TwelveCharactersEndingInTheClockAndAPauseAfterEach) {
    std::string serial = "unchanged";
    EXPECT_FALSE(FormatSerialNumber(serial, "", 1));
    EXPECT_EQ("unchanged", serial);
    EXPECT_EQ(0, sim::TheWorld().clock.sleeps);

    const std::string now = std::to_string(sim::TheWorld().clock.nowMs / 1000);
    ASSERT_TRUE(FormatSerialNumber(serial, "a_b", 1));
    EXPECT_EQ(12u, serial.size());
    EXPECT_EQ(now, serial.substr(2)) << "ten digits of the time after two of the number";
    EXPECT_EQ(1, sim::TheWorld().clock.sleepsByMs.at(1000));
    std::string next;
    ASSERT_TRUE(FormatSerialNumber(next, "a_b", 1));
    EXPECT_NE(serial.substr(2), next.substr(2)) << "the pause moved the clock on";
}

TEST(MountSerials, DrawnNumbersVaryWithinTheProcess) {
    std::set<std::string> numbers;
    for (int i = 0; i < 20; ++i) {
        std::string serial;
        ASSERT_TRUE(FormatSerialNumber(serial, "x", 1));
        numbers.insert(serial.substr(0, 2));
    }
    EXPECT_GT(numbers.size(), 1u);
}

TEST(MountSerials, NewSerialOptionGivesTheCloneItsOwnSerial) {
    mounttest::BackedUpJob backup({mounttest::kClusterLun});
    backup[0].Update([](hostsim::ItemData &d) { d.optionBits |= SNAP_OPT_NEW_LUN_SERIAL; });
    ASSERT_EQ(0, backup.Mount());
    EXPECT_EQ(1, sim::CallCount("LunSetSerialNumber"));
    mounttest::BackedUpJob again({mounttest::kClusterLun});
    again[0].Update([](hostsim::ItemData &d) { d.optionBits |= SNAP_OPT_NEW_LUN_SERIAL; });
    sim::FailNext("LunSetSerialNumber", 13, "refused");
    EXPECT_EQ(1, again.Mount());
    EXPECT_EQ(HOST_ERR_NEW_SERIAL_FAILED, again[0].ErrorCode());
    EXPECT_EQ(KDSO::SNAP_STATUS_MAP_FAILED, again[0].Status());
}

} // namespace
