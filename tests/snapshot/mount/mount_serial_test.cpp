// New serial numbers of LUN clones.
#include "host/HostVocabulary.h"
#include "kd/EvDebug.h"
#include "mount_test_world.h"
#include "sim/Counters.h"
#include "sim/World.h"
#include "snapshot/mount/MountSerialNumbers.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <vector>

namespace {

// A line of the serial-number builder, under its own tag.
bool Logged(const std::string &text, int level) {
    for (const kdlog::Line &line : kdlog::Captured())
        if (line.text == text && line.level == level && line.tag == "FormatSerialNumber")
            return true;
    return false;
}

TEST(MountSerials, TwelveCharactersOfDrawnDigitsAndTheClockWithAPauseAfterEach) {
    // Removes earlier log lines, so that a match must come from this test.
    kdlog::ClearCapture();
    std::string serial = "unchanged";
    EXPECT_FALSE(FormatSerialNumber(serial, "", 1));
    EXPECT_EQ("unchanged", serial);
    EXPECT_EQ(0, sim::TheWorld().clock.sleeps);
    EXPECT_TRUE(Logged("Empty snap name!", -1));

    // Read before the call, because the pause inside it moves the clock on. At second 1767225600
    // the serial would end in 5600.
    const std::string now = std::to_string(sim::TheWorld().clock.nowMs / 1000);
    ASSERT_TRUE(FormatSerialNumber(serial, "a_b", 1));
    EXPECT_EQ(12u, serial.size());
    EXPECT_EQ(now.substr(now.size() - 4), serial.substr(8)) << "the clock's last four digits";
    EXPECT_EQ(std::string::npos, serial.substr(0, 8).find_first_not_of("0123456789"))
        << "eight drawn digits, nothing of the name: " << serial;
    EXPECT_TRUE(Logged("New Serial number:[" + serial + "]", 0));
    EXPECT_EQ(1, sim::TheWorld().clock.sleepsByMs.at(1000));
    std::string next;
    ASSERT_TRUE(FormatSerialNumber(next, "a_b", 1));
    EXPECT_NE(serial.substr(8), next.substr(8)) << "the pause moved the clock on";
}

TEST(MountSerials, DrawnDigitsVaryWithinTheProcess) {
    std::set<std::string> drawn;
    for (int i = 0; i < 20; ++i) {
        std::string serial;
        ASSERT_TRUE(FormatSerialNumber(serial, "x", 1));
        // Only the drawn part is compared; the clock part changes with each pause and would hide a
        // repeat.
        drawn.insert(serial.substr(0, 8));
    }
    EXPECT_EQ(20u, drawn.size()) << "eight digits drawn twenty times repeat once in 10^6 runs";
}

// Every one of the eight drawn places takes every digit: a draw of fewer digits, padded to
// eight, leaves some places fixed. Two hundred draws miss a digit at some place once in about
// 10^7 runs.
TEST(MountSerials, EveryDrawnPlaceTakesEveryDigit) {
    std::vector<std::set<char>> seen(8);
    for (int i = 0; i < 200; ++i) {
        std::string serial;
        ASSERT_TRUE(FormatSerialNumber(serial, "x", 1));
        ASSERT_EQ(12u, serial.size()) << serial;
        for (std::size_t place = 0; place < seen.size(); ++place)
            seen[place].insert(serial[place]);
    }
    for (std::size_t place = 0; place < seen.size(); ++place)
        EXPECT_EQ(std::string("0123456789"), std::string(seen[place].begin(), seen[place].end()))
            << "drawn place " << place + 1;
}

// The serial a child process draws at the world's (virtual) time, read back through a pipe.
std::string SerialOfAChild() {
    int ends[2];
    if (::pipe(ends) != 0)
        return "no pipe";
    // The child gets its own copy of the simulated clock, so its pause does not move the parent's,
    // and the next child starts at the same time.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        std::string serial;
        FormatSerialNumber(serial, "snap_1", 1);
        // The child leaves through _exit, so it does not run the parent's exit handlers or flush
        // its buffered output again.
        const ssize_t written = ::write(ends[1], serial.data(), serial.size());
        ::_exit(written == static_cast<ssize_t>(serial.size()) ? 0 : 1);
    }
    ::close(ends[1]);
    char text[32] = {0};
    // The parent has closed its writing end by now, so a child that dies without writing ends the
    // read with 0 instead of blocking it.
    const ssize_t read = child > 0 ? ::read(ends[0], text, sizeof(text) - 1) : -1;
    ::close(ends[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    return read > 0 ? std::string(text, static_cast<std::size_t>(read)) : "no serial";
}

TEST(MountSerials, TwoProcessesDrawDifferentSerialNumbers) {
    // The parent draws first, so that children that merely inherited its generator would
    // repeat one sequence; both children run at the same time of the world's clock.
    std::string own;
    ASSERT_TRUE(FormatSerialNumber(own, "snap_1", 1));
    const std::string first = SerialOfAChild();
    const std::string second = SerialOfAChild();
    ASSERT_EQ(12u, first.size()) << first;
    ASSERT_EQ(12u, second.size()) << second;
    // With equal clock parts, the difference checked next can only come from the drawn digits.
    EXPECT_EQ(first.substr(8), second.substr(8)) << "the same second";
    EXPECT_NE(first, second);
}

TEST(MountSerials, NewSerialOptionGivesTheCloneItsOwnSerial) {
    mounttest::BackedUpJob backup({mounttest::kClusterLun});
    backup[0].Update([](hostsim::ItemData &d) { d.optionBits |= SNAP_OPT_NEW_LUN_SERIAL; });
    ASSERT_EQ(0, backup.Mount());
    EXPECT_EQ(1, sim::CallCount("LunSetSerialNumber"));
    mounttest::BackedUpJob again({mounttest::kClusterLun});
    again[0].Update([](hostsim::ItemData &d) { d.optionBits |= SNAP_OPT_NEW_LUN_SERIAL; });
    sim::FailNext("LunSetSerialNumber", 13, "refused");
    // Unlike a failed split, a refused serial number fails the item and the mount.
    EXPECT_EQ(1, again.Mount());
    EXPECT_EQ(HOST_ERR_NEW_SERIAL_FAILED, again[0].ErrorCode());
    EXPECT_EQ(KDSO::SNAP_STATUS_MAP_FAILED, again[0].Status());
}

} // namespace
