// Snapshot creation against what the array refuses: the fewer snapshots a volume in a
// relationship holds, and a snapshot while a Hyper-V backup's LUN clone of the active LUN
// still shares blocks with it. The device fails with the mapped code and text, and nothing is
// snapped until the array takes it.
#include "host/HostVocabulary.h"
#include "kd/EvEvent.h"
#include "sim/Builder.h"
#include "snap_test_support.h"
#include "snapshot/backup/SnapThresholds.h"

#include <gtest/gtest.h>

namespace {

using snaptest::Device;
using snaptest::SnapshotsOf;

// Int copies of the host's states, to compare with the std::vector<int> that a job reports.
const int kSnapped = KDSO::SNAP_STATUS_SNAPPED;
const int kFailed = KDSO::SNAP_STATUS_SNAP_FAILED;

// Snaps one device, at /vol/<volume>/<lun>, in a job the caller supplies empty, so that the caller
// can still read the item's error code and text afterwards. The states are overwritten on each
// call.
int SnapOnce(const std::string &array, const std::string &volume, const std::string &lun,
             const std::string &snap, std::vector<int> &states, snaptest::Job &job) {
    job.Add(Device{array, volume, snap, "/vol/" + volume + "/" + lun});
    const int result = job.Snap();
    states = job.States();
    return result;
}

TEST(SnapArrayRules, AMirrorSourceWarnsNearItsLimitAndTheSnapshotAtTheLimitIsRefused) {
    snaptest::BuildSnapWorld();
    sim::Builder().Filer("fas7").Volume("vol9_dst");
    sim::Builder().Relationship(3, {"fas7", "vol9", ""}, {"fas7", "vol9_dst", ""});
    // 253 lies above 90 % of 255 (229.5), so the count warning is due, and it leaves room for
    // exactly one more snapshot below the limit of 254.
    snaptest::AddSnapshots("fas7", "vol9", 253);

    // The count warning of 7-mode (255, 90 %) comes before the mirror source's 254.
    ManageONTAP fas7(88);
    snaptest::AimAt(fas7, "fas7");
    SnapThresholdCheck check(88, ReadSnapThresholdLimits(88, 0, 0));
    check.CheckVolume(fas7, "vol9", "fas7");
    ASSERT_EQ(1u, kdevent::Raised().size());
    EXPECT_EQ(kSnapCountMinorEvent, kdevent::Raised()[0].minorId);

    std::vector<int> states;
    snaptest::Job first;
    EXPECT_EQ(0, SnapOnce("fas7", "vol9", "lun1", "GRP_1700000000", states, first));
    EXPECT_EQ(std::vector<int>{kSnapped}, states);
    EXPECT_EQ(254u, SnapshotsOf("fas7", "vol9").size());

    // The second job uses another snapshot name, so the refusal cannot come from a name that
    // already exists.
    snaptest::Job second;
    EXPECT_EQ(1, SnapOnce("fas7", "vol9", "lun1", "GRP_1700000100", states, second));
    EXPECT_EQ(std::vector<int>{kFailed}, states);
    EXPECT_EQ(HOST_ERR_MAX_SNAPSHOTS, second.Item(0).ErrorCode());
    EXPECT_EQ("Reached the maximum snap limit on the volume, no more snaps can be created",
              second.Item(0).ErrorText());
    EXPECT_EQ(254u, SnapshotsOf("fas7", "vol9").size());
}

TEST(SnapArrayRules, NoSnapshotWhileAHyperVClonesBlocksAreStillShared) {
    snaptest::BuildSnapWorld();
    snaptest::SetVersion("cl1", 8, 3);
    snaptest::Job hyperV;
    hyperV.Add(Device{"svm1", "volA", "GRP_1700000000", "/vol/volA/lun1"});
    hyperV.Edit(0, [](hostsim::ItemData &d) { d.stateFlags |= SNAP_STATE_HYPERV_SNAP_JOB; });
    ASSERT_EQ(0, hyperV.Snap()) << hyperV.Item(0).ErrorText();
    // The volume starts with three LUNs, so a fourth path means that the job cloned lun1 instead
    // of taking a snapshot.
    ASSERT_EQ(4u, snaptest::LunPathsOf("svm1", "volA").size()) << "the clone of lun1";

    std::vector<int> states;
    snaptest::Job next;
    // lun2 was not cloned itself: the shared blocks of lun1's clone block a snapshot of the whole
    // volume.
    EXPECT_EQ(1, SnapOnce("svm1", "volA", "lun2", "GRP_1700000100", states, next));
    EXPECT_EQ(std::vector<int>{kFailed}, states);
    EXPECT_EQ(HOST_ERR_CLONE_SPLIT_IN_PROGRESS, next.Item(0).ErrorCode());
    EXPECT_EQ("Snapshot creation not allowed due to clone split in progress.",
              next.Item(0).ErrorText());
    EXPECT_TRUE(SnapshotsOf("svm1", "volA").empty());

    // Moving the simulated clock on by the split's duration ends the sharing without a real wait;
    // the same request then succeeds under a new name.
    sim::AdvanceClock(sim::kActiveLunCloneSplitMs);
    snaptest::Job later;
    EXPECT_EQ(0, SnapOnce("svm1", "volA", "lun2", "GRP_1700000200", states, later))
        << later.Item(0).ErrorText();
    EXPECT_EQ(std::vector<int>{kSnapped}, states);
    EXPECT_EQ(std::vector<std::string>{"GRP_1700000200"}, SnapshotsOf("svm1", "volA"));
}

} // namespace
