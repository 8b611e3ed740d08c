// Volume reverts of NAS items: the data back as the snapshot holds it, the product snapshots
// lost with the newer ones recorded, and how a failing item ends the call.
#include "host/HostVocabulary.h"
#include "revert_test_world.h"
#include "sim/Faults.h"
#include "snapshot/revert/RevertSnaps.h"

#include <gtest/gtest.h>

namespace {

using namespace reverttest;

const int kReverted = KDSO::SNAP_STATUS_REVERTED;
const int kFailed = KDSO::SNAP_STATUS_REVERT_FAILED;
const int kUntouched = KDSO::SNAP_STATUS_SNAPPED;

class VolumeRevert : public ::testing::Test {
  protected:
    void SetUp() override { BuildRevertWorld(); }

    hostsim::SnapItem &AddNfs(RevertJob &job, const std::string &snapshot, KDUint64 group = 0) {
        return job.Add(NfsIdentifier("/vol/volN/data", "svm1"), "svm1", "volN", snapshot,
                       "/vol/volN/data", group);
    }
    hostsim::SnapItem &AddFas7(RevertJob &job, const std::string &snapshot, KDUint64 group = 0) {
        return job.Add(NfsIdentifier("/vol/vol7/exp", "fas7"), "fas7", "vol7", snapshot,
                       "/vol/vol7/exp", group);
    }
};

TEST_F(VolumeRevert, ClusterNfsVolumeComesBackAndTheLostProductSnapshotsAreRecorded) {
    const std::string older = TakeSnapshot("svm1", "volN", "RJ_0");
    const std::string target = TakeSnapshot("svm1", "volN", "RJ_1");
    SetFile("svm1", "volN", "/data/f1", "changed");
    SetFile("svm1", "volN", "/data/new", "made later");
    const std::string b = TakeSnapshot("svm1", "volN", "RJ_2");
    const std::string c = TakeSnapshot("svm1", "volN", "RJ_3");
    TakeSnapshot("svm1", "volN", "hourly");
    SetFile("svm1", "volN", "/data/sub/f2", "changed too");

    RevertJob job;
    AddNfs(job, target);
    EXPECT_EQ(0, job.Revert());
    EXPECT_EQ(std::vector<int>{kReverted}, job.States());
    EXPECT_EQ("n1", FileOf("svm1", "volN", "/data/f1"));
    EXPECT_EQ("n2", FileOf("svm1", "volN", "/data/sub/f2"));
    EXPECT_EQ("<none>", FileOf("svm1", "volN", "/data/new"));
    EXPECT_EQ((std::vector<std::string>{older, target}), SnapshotsOf("svm1", "volN"));
    EXPECT_EQ(b + "|" + c + "|", job[0].Metadata(SM_MDT_RECONCILE_SNAPS).value_or("<none>"));
    EXPECT_EQ(0, Calls("GetVaultMirrorRelationsInfo")) << "no baseline shift on cluster mode";
}

TEST_F(VolumeRevert, NothingLostWritesNoReconcileMetadata) {
    const std::string target = TakeSnapshot("svm1", "volN");
    SetFile("svm1", "volN", "/data/f1", "changed");
    RevertJob job;
    AddNfs(job, target);
    EXPECT_EQ(0, job.Revert());
    EXPECT_EQ("n1", FileOf("svm1", "volN", "/data/f1"));
    EXPECT_FALSE(job[0].Metadata(SM_MDT_RECONCILE_SNAPS));
}

TEST_F(VolumeRevert, CreateTimeComesFromTheNameWhenTheArrayListsNoSuchSnapshot) {
    // Every product snapshot is newer than the time the name carries.
    const std::string target = TakeSnapshot("svm1", "volN", "RJ_1");
    const std::string later = TakeSnapshot("svm1", "volN", "RJ_2");
    EditVolume("svm1", "volN", [](sim::Volume &v) { v.snapshots[0].createTime = 0; });
    RevertJob job;
    AddNfs(job, target);
    EXPECT_EQ(0, job.Revert());
    EXPECT_EQ(later + "|", job[0].Metadata(SM_MDT_RECONCILE_SNAPS).value_or("<none>"));
}

TEST_F(VolumeRevert, FailedItemEndsTheCallAndEarlierLunsAreNotConfirmed) {
    const std::string lunSnap = TakeSnapshot("svm1", "volA");
    const std::string nasSnap = TakeSnapshot("svm1", "volN");
    SetLunContents("svm1", "/vol/volA/lun1", "changed");
    RevertJob job;
    job.Add(DeviceOf("svm1", "/vol/volA/lun1"), "svm1", "volA", lunSnap, "/vol/volA/lun1");
    AddNfs(job, nasSnap);
    AddNfs(job, nasSnap);
    sim::FailNext("InPlaceVolumeRestoreFromSnap", 13, "value 100%s out of range");
    const int refreshes = BusRefreshes();

    EXPECT_EQ(1, job.Revert());
    EXPECT_EQ((std::vector<int>{kFailed, kFailed, kUntouched}), job.States());
    EXPECT_EQ("A1", LunContents("svm1", "/vol/volA/lun1")) << "the LUN itself was restored";
    EXPECT_EQ(HOST_ERR_REVERT_FAILED, job[1].ErrorCode());
    EXPECT_EQ("Error:Unable to restore Volume:[volN] from snap:[" + nasSnap +
                  "] on file server:[svm1].Error:[value 100%s out of range]",
              job[1].ErrorText());
    EXPECT_EQ(1, Calls("InPlaceVolumeRestoreFromSnap"));
    EXPECT_EQ(refreshes, BusRefreshes()) << "no device re-discovery after a failure";
}

TEST_F(VolumeRevert, GroupedItemsAreReportedOnlyByTheirOwnRevert) {
    const std::string nasSnap = TakeSnapshot("svm1", "volN");
    const std::string fasSnap = TakeSnapshot("fas7", "vol7");
    {
        // Same group: the second item's own revert fails, so the call is not a success.
        RevertJob job;
        AddNfs(job, nasSnap, 9);
        AddFas7(job, fasSnap, 9);
        SetAdditionalSetting("sShiftBaseLineSnapForVaultAndMirror", "no");
        sim::FailNext("InPlaceVolumeRestoreFromSnap", 13, "refused", "vol7");
        EXPECT_EQ(2, job.Revert());
        EXPECT_EQ((std::vector<int>{kReverted, kFailed}), job.States());
        EXPECT_EQ(HOST_ERR_REVERT_FAILED, job[1].ErrorCode());
    }
    {
        // Group 0 groups nothing: the third item is never reached and keeps its state.
        RevertJob job;
        AddNfs(job, nasSnap, 0);
        job.Add(DeviceOf("svm1", "/vol/volA/lun1"), "svm1", "volA", nasSnap, "/vol/volA/lun1");
        AddFas7(job, fasSnap, 0);
        sim::FailNext("GetLunSerialNumber", 34, "unreachable");
        EXPECT_EQ(2, job.Revert());
        EXPECT_EQ((std::vector<int>{kReverted, kFailed, kUntouched}), job.States());
    }
    {
        // Two items of one group on one volume: each is reverted by its own turn.
        RevertJob job;
        AddNfs(job, nasSnap, 9);
        AddNfs(job, nasSnap, 9);
        const int before = Calls("InPlaceVolumeRestoreFromSnap");
        EXPECT_EQ(0, job.Revert());
        EXPECT_EQ((std::vector<int>{kReverted, kReverted}), job.States());
        EXPECT_EQ(before + 2, Calls("InPlaceVolumeRestoreFromSnap"));
    }
}

TEST_F(VolumeRevert, CallsThatRevertNothing) {
    RevertJob none;
    EXPECT_EQ(1, none.Revert());
    EXPECT_EQ(0, Calls("OpenConnection"));

    RevertJob withoutLocation;
    hostsim::SnapItem &item = withoutLocation.Add(NfsIdentifier("/vol/volN/data", "svm1"), "svm1",
                                                  "volN", "x", "/vol/volN/data");
    item.Update([](hostsim::ItemData &d) { d.metadata.clear(); });
    EXPECT_EQ(1, withoutLocation.Revert());
    EXPECT_EQ(kFailed, item.Status());
    EXPECT_EQ(HOST_ERR_SNAPSHOT_INFO_UNREADABLE, item.ErrorCode());

    // An empty slot counts as not reverted.
    const std::string target = TakeSnapshot("svm1", "volN");
    RevertJob withGap;
    AddNfs(withGap, target);
    KDSO::SnapInfo *items[] = {nullptr, withGap.Items()[0]};
    EXPECT_EQ(2, kdso_revertSnaps(items, 2, &withGap.util));
    EXPECT_EQ(kReverted, withGap[0].Status());
}

TEST(SnapCreateTime, ReadsTheNumberAfterTheLastUnderscoreAsSixtyFourBits) {
    const struct {
        const char *name;
        std::int64_t time;
    } cases[] = {
        {"RJ_12_1767225600", 1767225600},
        {"SC_1_4102444800", 4102444800LL},
        {"snap", 0},
        {"a_ 17x", 17},
        {"a_-5", -5},
        {"a_", 0},
    };
    for (const auto &c : cases) {
        std::int64_t time = -1;
        EXPECT_TRUE(GetSnapCreateTime(c.name, time)) << c.name;
        EXPECT_EQ(c.time, time) << c.name;
    }
    std::int64_t time = 99;
    EXPECT_FALSE(GetSnapCreateTime("", time));
    EXPECT_EQ(0, time);
}

} // namespace
