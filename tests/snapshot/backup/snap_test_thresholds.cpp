// Snapshot-count and reserve warnings: the measurement, the thresholds and the events.
#include "snapshot/backup/SnapThresholds.h"

#include "kd/EvEvent.h"
#include "sim/Faults.h"
#include "snap_test_support.h"

#include <gtest/gtest.h>

namespace {

using snaptest::AddSnapshots;
using snaptest::EditVolume;

std::vector<EvEventRecord> Raised() {
    return kdevent::Raised();
}

// The one warning raised for vol9 of fas7, when warns; no event otherwise.
void ExpectWarningOnVol9(bool warns, int minorId, std::size_t argumentCount) {
    const std::vector<EvEventRecord> raised = Raised();
    // A failed ASSERT ends only this helper and the calling test carries on, so callers must check
    // the events again before indexing them.
    ASSERT_EQ(warns ? 1u : 0u, raised.size());
    if (!warns)
        return;
    EXPECT_EQ(kSnapThresholdEvent, raised[0].eventId);
    EXPECT_EQ(minorId, raised[0].minorId);
    EXPECT_EQ(88u, raised[0].jobId);
    ASSERT_EQ(argumentCount, raised[0].args.size());
    EXPECT_EQ("vol9", raised[0].args[0].AsText());
    EXPECT_EQ("fas7", raised[0].args[1].AsText());
}

// Fixture for the measurement and warning tests. Both connections are opened up front, and vol9
// gets round figures so that one percent is 100 bytes of the volume or 10 bytes of its reserve.
// The connections and the checks share job number 88, which raised events must carry.
class Thresholds : public ::testing::Test {
  protected:
    void SetUp() override {
        snaptest::BuildSnapWorld();
        snaptest::AimAt(fas7, "fas7");
        snaptest::AimAt(svm1, "svm1");
        ASSERT_EQ(1, fas7.OpenConnection());
        ASSERT_EQ(1, svm1.OpenConnection());
        // 10000 bytes, a reserve of 1000 bytes.
        EditVolume("fas7", "vol9", [](sim::Volume &v) {
            v.sizeBytes = 10000;
            v.usedBytes = 0;
            v.snapshotReservePercent = 10;
        });
    }

    // Builds a new checker each time, so no event object survives from one call to the next. The
    // server name given is "fas7" even when the connection is svm1.
    void Check(const SnapThresholdLimits &limits, ManageONTAP &ontap, const std::string &volume) {
        SnapThresholdCheck check(88, limits);
        check.CheckVolume(ontap, volume, "fas7");
    }

    ManageONTAP fas7{88};
    ManageONTAP svm1{88};
};

// The higher maximum applies to major version 9 from minor 4 on. Version 10.1 gets 255 like the
// older ones, and so does the unknown version 0.0.
TEST(SnapshotMaximum, FollowsTheRecordedVersion) {
    EXPECT_EQ(1023, MaxSnapshotsForVersion(9, 4));
    EXPECT_EQ(1023, MaxSnapshotsForVersion(9, 8));
    EXPECT_EQ(255, MaxSnapshotsForVersion(9, 3));
    EXPECT_EQ(255, MaxSnapshotsForVersion(8, 3));
    EXPECT_EQ(255, MaxSnapshotsForVersion(10, 1));
    EXPECT_EQ(255, MaxSnapshotsForVersion(0, 0));
}

TEST_F(Thresholds, LimitsComeFromTheSettingsOrTheirDefaults) {
    // With neither setting present, the defaults 90 and 5 are used and each missing key is logged
    // once.
    SnapThresholdLimits limits = ReadSnapThresholdLimits(88, 9, 8);
    EXPECT_EQ(90, limits.countPercent);
    EXPECT_EQ(5, limits.freeSpacePercent);
    EXPECT_EQ(1023, limits.maxSnapshots);
    EXPECT_EQ(1, snaptest::CountLogged(
                     "Unable to find the registry key [nNetAppSnapCountThresholdPercent]"));
    EXPECT_EQ(1, snaptest::CountLogged(
                     "Unable to find the registry key [nNetAppVolFreeSpaceThresholdPercent]"));
    EXPECT_EQ(1, snaptest::CountLogged(
                     "Maximum number of snapshots allowed for NetApp volumes CMODE is [1023] "
                     "snapshots"));

    // Neither value is clamped or replaced by a default, although 150 is above 100 percent and 0
    // might be taken for unset.
    snaptest::SetRegInt("nNetAppSnapCountThresholdPercent", 150);
    snaptest::SetRegInt("nNetAppVolFreeSpaceThresholdPercent", 0);
    limits = ReadSnapThresholdLimits(88, 0, 0);
    EXPECT_EQ(150, limits.countPercent) << "a present value is used unchanged";
    EXPECT_EQ(0, limits.freeSpacePercent);
    EXPECT_EQ(255, limits.maxSnapshots);
}

struct CountCase {
    int percent;
    int maximum;
    int snapshots;
    bool warns;
};

class CountThreshold : public Thresholds, public ::testing::WithParamInterface<CountCase> {};

// The snapshots are added without a size, and the expected event is the count warning with three
// arguments, the last being the number of snapshots found.
TEST_P(CountThreshold, WarnsAboveTheShareOfTheMaximum) {
    AddSnapshots("fas7", "vol9", GetParam().snapshots);
    SnapThresholdLimits limits;
    limits.countPercent = GetParam().percent;
    limits.maxSnapshots = GetParam().maximum;
    Check(limits, fas7, "vol9");
    ExpectWarningOnVol9(GetParam().warns, kSnapCountMinorEvent, 3);
    // Repeats the helper's checks because its ASSERT cannot stop this test; without them a missing
    // event would lead to indexing an empty vector.
    if (GetParam().warns && Raised().size() == 1 && Raised()[0].args.size() == 3) {
        EXPECT_EQ(5, Raised()[0].args[2].type);
        EXPECT_EQ(GetParam().snapshots, Raised()[0].args[2].AsInt());
    }
}

// The share of the maximum is brought to a whole number and must be exceeded, not just reached. 90
// percent of 255 is 229.5, which becomes 230, so 230 is quiet and 231 warns. 90 percent of 1023 is
// 920.7, which becomes 921, so 922 is the first to warn. A maximum of 0 gives no warning, even
// with 231 snapshots.
INSTANTIATE_TEST_SUITE_P(
    Table, CountThreshold,
    ::testing::Values(CountCase{90, 255, 230, false}, CountCase{90, 255, 231, true},
                      CountCase{90, 1023, 921, false}, CountCase{90, 1023, 922, true},
                      CountCase{50, 255, 128, false}, CountCase{50, 255, 129, true},
                      CountCase{100, 255, 255, false}, CountCase{90, 0, 231, false},
                      CountCase{0, 255, 0, false}));

struct SpaceCase {
    int freeSpacePercent;
    std::uint64_t reserveUsed; // of the 1000-byte reserve
    std::uint64_t volumeUsed;  // of the 10000-byte volume
    bool warns;
};

class SpaceThreshold : public Thresholds, public ::testing::WithParamInterface<SpaceCase> {};

// A single snapshot carries all the used reserve, which keeps the count far below its own
// threshold, so any event has to come from the space rule.
TEST_P(SpaceThreshold, WarnsWhenTheReserveIsFullAndTheVolumeNearlyFull) {
    AddSnapshots("fas7", "vol9", 1, GetParam().reserveUsed);
    EditVolume("fas7", "vol9", [](sim::Volume &v) { v.usedBytes = GetParam().volumeUsed; });
    SnapThresholdLimits limits;
    limits.freeSpacePercent = GetParam().freeSpacePercent;
    Check(limits, fas7, "vol9");
    ExpectWarningOnVol9(GetParam().warns, kSnapReserveMinorEvent, 2);
}

// Both conditions must hold. 995 of 1000 bytes is 99.5 percent and rounds to a full reserve, but
// 990 stays at 99. With 9500 of 10000 bytes used, 5 percent is free, which still warns at a
// threshold of 5; 9400 leaves 6 percent and does not. Thresholds of 0 and -1 stay quiet with 1
// percent free.
INSTANTIATE_TEST_SUITE_P(
    Table, SpaceThreshold,
    ::testing::Values(SpaceCase{5, 1000, 9500, true}, SpaceCase{5, 995, 9900, true},
                      SpaceCase{5, 1000, 9400, false}, SpaceCase{5, 990, 9900, false},
                      SpaceCase{0, 1000, 9900, false}, SpaceCase{-1, 1000, 9900, false}));

TEST_F(Thresholds, SpaceWarningNamesTheShares) {
    // Two snapshots of 600 bytes take 1200 of the 1000 reserved, so the share is reported as 120
    // percent and not capped at 100. The 300 bytes left of 10000 are the 3 percent in the message.
    AddSnapshots("fas7", "vol9", 2, 600);
    EditVolume("fas7", "vol9", [](sim::Volume &v) { v.usedBytes = 9700; });
    Check(SnapThresholdLimits(), fas7, "vol9");
    EXPECT_EQ(1, snaptest::CountLogged(
                     "Snapshots on volume [vol9] on file server [fas7] have exceeded snapshot "
                     "reserved space. Space taken by snapshots [120%] of the snapshot reserved "
                     "space, Free space left on volume [3%].Please review the space settings."));
}

TEST_F(Thresholds, ReservePercentageIsRoundedToNearest) {
    EditVolume("fas7", "vol9", [](sim::Volume &v) {
        // One percent of 300 is a reserve of 3 bytes, and two one-byte snapshots fill 66.7 percent
        // of it. Truncating would give 66 instead of the expected 67.
        v.sizeBytes = 300;
        v.usedBytes = 0;
        v.snapshotReservePercent = 1;
    });
    AddSnapshots("fas7", "vol9", 2, 1);
    int count = -1, reserve = -1, volume = -1;
    ASSERT_TRUE(GetSnapCountAndVolFreeSpacePercent(fas7, "vol9", 88, count, reserve, volume));
    EXPECT_EQ(2, count);
    EXPECT_EQ(67, reserve);
}

// 250 snapshots would be enough for a count warning, so the silence shows that the check gives up
// before comparing anything. It stops even before asking for the volume's size, as the zero calls
// to GetVolumeList show.
TEST_F(Thresholds, SevenModeVolumeWithoutReserveIsNotMeasured) {
    EditVolume("fas7", "vol9", [](sim::Volume &v) { v.snapshotReservePercent = 0; });
    AddSnapshots("fas7", "vol9", 250);
    SnapThresholdLimits limits;
    Check(limits, fas7, "vol9");
    EXPECT_TRUE(Raised().empty());
    EXPECT_EQ(0, snaptest::CountLoggedContaining("Volume [vol9]"));
    EXPECT_EQ(0, snaptest::Calls("GetVolumeList"));
}

// On a cluster a reserve of zero is no reason to stop: the reserve share is given as 0, the
// measurement succeeds, and 231 snapshots still raise the count warning under the default limits.
TEST_F(Thresholds, ClusterVolumeWithoutReserveStillWarnsOfItsCount) {
    EditVolume("svm1", "volA", [](sim::Volume &v) { v.snapshotReservePercent = 0; });
    AddSnapshots("svm1", "volA", 231);
    int count = -1, reserve = -1, volume = -1;
    ASSERT_TRUE(GetSnapCountAndVolFreeSpacePercent(svm1, "volA", 88, count, reserve, volume));
    EXPECT_EQ(231, count);
    EXPECT_EQ(0, reserve);
    Check(SnapThresholdLimits(), svm1, "volA");
    ASSERT_EQ(1u, Raised().size());
    EXPECT_EQ(kSnapCountMinorEvent, Raised()[0].minorId);
}

TEST_F(Thresholds, OneEventObjectRaisesEveryWarningAndRetriesAFailedInitialisation) {
    // Meets both conditions at once: 240 snapshots are over the count limit, and at 10 bytes each
    // they take 2400 of the 1000 reserved bytes. The next edit leaves 1 percent of the volume
    // free.
    AddSnapshots("fas7", "vol9", 240, 10);
    EditVolume("fas7", "vol9", [](sim::Volume &v) { v.usedBytes = 9900; });
    {
        sim::Lock lock(sim::WorldMutex());
        // Makes one event initialisation fail; the next attempt works.
        sim::TheWorld().machine.faults.eventInitializations = 1;
    }
    // The same checker must serve both CheckVolume calls, since the test is about the event object
    // it keeps between warnings.
    SnapThresholdCheck check(88, SnapThresholdLimits());
    check.CheckVolume(fas7, "vol9", "fas7");
    // The count warning found no event object; the reserve warning initialised it.
    ASSERT_EQ(1u, Raised().size());
    EXPECT_EQ(kSnapReserveMinorEvent, Raised()[0].minorId);
    check.CheckVolume(fas7, "vol9", "fas7");
    // Events accumulate in the world: one from the first pass and two from the second, with the
    // count warning ahead of the reserve warning.
    ASSERT_EQ(3u, Raised().size());
    EXPECT_EQ(kSnapCountMinorEvent, Raised()[1].minorId);
    EXPECT_EQ(3u, Raised()[1].args.size()) << "no argument left over from another event";
    EXPECT_EQ(kSnapReserveMinorEvent, Raised()[2].minorId);
}

// Covers each step where measuring can fail: an empty name, the snapshot list, the reserve list
// and the volume information. vol9 holds enough snapshots to warn, so an event raised despite a
// failure would show up in the last check.
TEST_F(Thresholds, FailedMeasurementsWarnOfNothing) {
    AddSnapshots("fas7", "vol9", 250);
    int count = 0, reserve = 0, volume = 0;
    EXPECT_FALSE(GetSnapCountAndVolFreeSpacePercent(fas7, "", 88, count, reserve, volume));
    EXPECT_EQ(1, snaptest::CountLogged("Volume name is empty"));

    // The injected failure hits the reserve query, which comes after the snapshot list has been
    // read; that is why count is already filled in.
    sim::FailNext("GetSnapshotReservedSpaceList", 13, "injected");
    EXPECT_FALSE(GetSnapCountAndVolFreeSpacePercent(fas7, "vol9", 88, count, reserve, volume));
    EXPECT_EQ(250, count) << "the count is written as soon as the list is read";
    EXPECT_EQ(1,
              snaptest::CountLogged("Unable to get the snapshot reserve list for volume [vol9]"));

    sim::FailNext("GetSnapShotList", 13, "injected");
    Check(SnapThresholdLimits(), fas7, "vol9");
    EXPECT_EQ(1, snaptest::CountLogged("Unable to get the snapshot list for volume [vol9]"));
    // Confirms that the message is not in the log yet, so the one counted below must come from the
    // check of nosuch.
    EXPECT_EQ(0, snaptest::CountLogged("Unable to get volume information for volume [nosuch]"));
    Check(SnapThresholdLimits(), svm1, "nosuch");
    EXPECT_EQ(1, snaptest::CountLogged("Unable to get volume information for volume [nosuch]"));
    EXPECT_TRUE(Raised().empty());
}

} // namespace
