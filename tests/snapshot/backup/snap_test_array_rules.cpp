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

struct LimitCase {
    const char *what;
    const char *system;
    const char *volume;
    int major, minor;   // the array's version
    bool asDestination; // of one mirror relationship, else its source
    int limit;          // the snapshots the volume may hold
};

class SnapAtTheLimit : public ::testing::TestWithParam<LimitCase> {};

// One snapshot short of the array's limit, the count warning of the backup is raised, the
// snapshot is taken, and the next one is refused with the mapped code and text.
TEST_P(SnapAtTheLimit, WarnsFirstThenTakesTheLastSnapshotAndRefusesTheNext) {
    const LimitCase &c = GetParam();
    snaptest::BuildSnapWorld();
    const std::string array = std::string(c.system) == "fas7" ? "fas7" : "cl1";
    snaptest::SetVersion(array, c.major, c.minor);
    const std::string partner = std::string(c.volume) + "_partner";
    sim::Builder partnerVolume;
    if (array == "fas7")
        partnerVolume.Filer("fas7").Volume(partner);
    else
        partnerVolume.Cluster("cl1").Vserver(c.system).Volume(partner);
    const sim::Endpoint volume{c.system, c.volume, ""};
    const sim::Endpoint other{c.system, partner, ""};
    sim::Builder().Relationship(3, c.asDestination ? other : volume,
                                c.asDestination ? volume : other);
    snaptest::AddSnapshots(c.system, c.volume, c.limit - 1);

    ManageONTAP ontap(88);
    snaptest::AimAt(ontap, c.system);
    SnapThresholdCheck check(88, ReadSnapThresholdLimits(88, c.major, c.minor));
    check.CheckVolume(ontap, c.volume, c.system);
    ASSERT_EQ(1u, kdevent::Raised().size()) << c.what;
    EXPECT_EQ(kSnapCountMinorEvent, kdevent::Raised()[0].minorId) << c.what;

    std::vector<int> states;
    snaptest::Job first;
    EXPECT_EQ(0, SnapOnce(c.system, c.volume, "lun1", "GRP_1700000000", states, first))
        << c.what << ": " << first.Item(0).ErrorText();
    EXPECT_EQ(std::vector<int>{kSnapped}, states) << c.what;
    EXPECT_EQ(static_cast<std::size_t>(c.limit), SnapshotsOf(c.system, c.volume).size()) << c.what;

    snaptest::Job second;
    EXPECT_EQ(1, SnapOnce(c.system, c.volume, "lun1", "GRP_1700000100", states, second)) << c.what;
    EXPECT_EQ(std::vector<int>{kFailed}, states) << c.what;
    EXPECT_EQ(HOST_ERR_MAX_SNAPSHOTS, second.Item(0).ErrorCode()) << c.what;
    EXPECT_EQ("Reached the maximum snap limit on the volume, no more snaps can be created",
              second.Item(0).ErrorText())
        << c.what;
    EXPECT_EQ(static_cast<std::size_t>(c.limit), SnapshotsOf(c.system, c.volume).size()) << c.what;
}

// The warning counts against 255 up to 9.3 (90 %: 230) and 1023 from 9.4 (921).
INSTANTIATE_TEST_SUITE_P(
    Volumes, SnapAtTheLimit,
    ::testing::Values(LimitCase{"a 7-mode mirror source", "fas7", "vol9", 8, 2, false, 254},
                      LimitCase{"a 9.3 mirror source", "svm1", "volA", 9, 3, false, 254},
                      LimitCase{"a 9.3 mirror destination", "svm1", "volA", 9, 3, true, 254},
                      LimitCase{"a 9.8 mirror source", "svm1", "volA", 9, 8, false, 1023},
                      LimitCase{"a 9.8 mirror destination", "svm1", "volA", 9, 8, true, 1019}));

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
