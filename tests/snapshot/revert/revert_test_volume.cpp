// Volume reverts of NAS items: the data back as the snapshot holds it, the product snapshots
// lost with the newer ones recorded, and how a failing item ends the call.
#include "host/HostVocabulary.h"
#include "revert_test_world.h"
#include "sim/Faults.h"
#include "snapshot/revert/RevertSnaps.h"

#include <gtest/gtest.h>

namespace {

using namespace reverttest;

// Reverts whole volumes through NAS items and checks the files, the snapshots that remain, the
// metadata naming the lost ones and the state of each item. Items are worked through in the order
// of the job, and the first failure ends the call, leaving later items with their old status but
// with an error. A LUN ahead of the failure has its data back yet counts as failed, since the host
// is not rescanned. Further tests cover groups of devices, calls with nothing to revert, and
// GetSnapCreateTime, which reads a snapshot's time from its name.
const int kReverted = KDSO::SNAP_STATUS_REVERTED;
const int kFailed = KDSO::SNAP_STATUS_REVERT_FAILED;
const int kUntouched = KDSO::SNAP_STATUS_SNAPPED;

class VolumeRevert : public ::testing::Test {
  protected:
    void SetUp() override { BuildRevertWorld(); }

    // Each call names the same source, so adding twice gives two items on one volume. Group 0, the
    // default, ties an item to no other.
    hostsim::SnapItem &AddNfs(RevertJob &job, const std::string &snapshot, KDUint64 group = 0) {
        return job.Add(NfsIdentifier("/vol/volN/data", "svm1"), "svm1", "volN", snapshot,
                       "/vol/volN/data", group);
    }
    // A source on a second system, for jobs whose items must not share an array or a volume.
    hostsim::SnapItem &AddFas7(RevertJob &job, const std::string &snapshot, KDUint64 group = 0) {
        return job.Add(NfsIdentifier("/vol/vol7/exp", "fas7"), "fas7", "vol7", snapshot,
                       "/vol/vol7/exp", group);
    }
};

TEST_F(VolumeRevert, ClusterNfsVolumeComesBackAndTheLostProductSnapshotsAreRecorded) {
    // The order of snapshots and edits is the point of the test: RJ_0 lies before the target and
    // must survive, while everything after RJ_1 must go.
    const std::string older = TakeSnapshot("svm1", "volN", "RJ_0");
    const std::string target = TakeSnapshot("svm1", "volN", "RJ_1");
    SetFile("svm1", "volN", "/data/f1", "changed");
    SetFile("svm1", "volN", "/data/new", "made later");
    const std::string b = TakeSnapshot("svm1", "volN", "RJ_2");
    const std::string c = TakeSnapshot("svm1", "volN", "RJ_3");
    // Lost with the others, but it is not a product snapshot, so the metadata checked below must
    // not list it.
    TakeSnapshot("svm1", "volN", "hourly");
    SetFile("svm1", "volN", "/data/sub/f2", "changed too");

    RevertJob job;
    AddNfs(job, target);
    EXPECT_EQ(0, job.Revert());
    EXPECT_EQ(std::vector<int>{kReverted}, job.States());
    EXPECT_EQ("n1", FileOf("svm1", "volN", "/data/f1"));
    EXPECT_EQ("n2", FileOf("svm1", "volN", "/data/sub/f2"));
    // Made after the target, so it has to disappear: the volume goes back as a whole, not file by
    // file.
    EXPECT_EQ("<none>", FileOf("svm1", "volN", "/data/new"));
    EXPECT_EQ((std::vector<std::string>{older, target}), SnapshotsOf("svm1", "volN"));
    // Names are listed oldest first, each followed by a bar, the last one included.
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
    // The entry must be absent, not present with an empty value.
    EXPECT_FALSE(job[0].Metadata(SM_MDT_RECONCILE_SNAPS));
}

TEST_F(VolumeRevert, CreateTimeComesFromTheNameWhenTheArrayListsNoSuchSnapshot) {
    // Every product snapshot is newer than the time the name carries.
    const std::string target = TakeSnapshot("svm1", "volN", "RJ_1");
    const std::string later = TakeSnapshot("svm1", "volN", "RJ_2");
    // Index 0 is the target, the first snapshot taken on volN. With its time at 0 the array gives
    // nothing to compare against, so the time has to be read from the name. The later snapshot
    // must still be recorded, and the target must not be.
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
    // The percent sign checks that the array's text reaches the item's message unchanged, not read
    // as a format string.
    sim::FailNext("InPlaceVolumeRestoreFromSnap", 13, "value 100%s out of range");
    const int refreshes = BusRefreshes();

    // A call that fails returns one more than the number of items reverted. None counts here,
    // since the LUN was not confirmed, so the result is 1.
    EXPECT_EQ(1, job.Revert());
    EXPECT_EQ((std::vector<int>{kFailed, kFailed, kUntouched}), job.States());
    EXPECT_EQ("A1", LunContents("svm1", "/vol/volA/lun1")) << "the LUN itself was restored";
    EXPECT_EQ(HOST_ERR_REVERT_FAILED, job[1].ErrorCode());
    EXPECT_EQ("Error:Unable to restore Volume:[volN] from snap:[" + nasSnap +
                  "] on file server:[svm1].Error:[value 100%s out of range]",
              job[1].ErrorText());
    // One call for two NAS items: the third item was never tried.
    EXPECT_EQ(1, Calls("InPlaceVolumeRestoreFromSnap"));
    EXPECT_EQ(refreshes, BusRefreshes()) << "no device re-discovery after a failure";
}

// A restored LUN before an NFS item whose snapshot information is gone: the call ends before
// the host is rescanned, and the LUN item says its data is back but its device was not found.
TEST_F(VolumeRevert, RestoredLunBeforeAnItemWithoutMetadataSaysWhy) {
    const std::string lunSnap = TakeSnapshot("svm1", "volA");
    const std::string nasSnap = TakeSnapshot("svm1", "volN");
    SetLunContents("svm1", "/vol/volA/lun1", "changed");
    RevertJob job;
    job.Add(DeviceOf("svm1", "/vol/volA/lun1"), "svm1", "volA", lunSnap, "/vol/volA/lun1");
    // Clearing the metadata leaves the item without a snapshot location, so it fails when its turn
    // comes, after the LUN is restored.
    AddNfs(job, nasSnap).Update([](hostsim::ItemData &d) { d.metadata.clear(); });
    const int refreshes = BusRefreshes();
    EXPECT_EQ(1, job.Revert());
    EXPECT_EQ(refreshes, BusRefreshes());
    EXPECT_EQ((std::vector<int>{kFailed, kFailed}), job.States());
    EXPECT_EQ("A1", LunContents("svm1", "/vol/volA/lun1"));
    EXPECT_EQ(HOST_ERR_AFTER_REVERT_FAILED, job[0].ErrorCode());
    EXPECT_EQ(RestoredBeforeTheStopText("/vol/volA/lun1", 2), job[0].ErrorText());
    EXPECT_EQ(HOST_ERR_SNAPSHOT_INFO_UNREADABLE, job[1].ErrorCode());
}

// Group 0 holds the devices snapped alone: reverting one volume says nothing of the others.
TEST_F(VolumeRevert, GroupZeroItemsAreNotToldOfAnotherDevicesRevert) {
    const std::string nasSnap = TakeSnapshot("svm1", "volN");
    for (const KDUint64 group : {KDUint64(0), KDUint64(9)}) {
        SCOPED_TRACE(group);
        // The same snapshot serves both rounds, as a volume revert keeps the snapshot it goes back
        // to.
        RevertJob job;
        AddNfs(job, nasSnap, group);
        AddNfs(job, nasSnap, group);
        EXPECT_EQ(0, job.Revert());
        bool told = false;
        for (const hostsim::LogLine &line : job[1].Logs())
            told = told || line.text.find("was reverted with another device of its group") !=
                               std::string::npos;
        // Only the note in the log depends on the group; both items are reverted either way.
        EXPECT_EQ(group != 0, told);
    }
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
        // The last argument limits the fault to vol7. Without it the first item's restore of volN
        // would use it up.
        sim::FailNext("InPlaceVolumeRestoreFromSnap", 13, "refused", "vol7");
        // One item reverted, plus one. The shared group does not let the first item's success
        // cover the second.
        EXPECT_EQ(2, job.Revert());
        EXPECT_EQ((std::vector<int>{kReverted, kFailed}), job.States());
        EXPECT_EQ(HOST_ERR_REVERT_FAILED, job[1].ErrorCode());
    }
    {
        // Group 0 groups nothing: the third item is never reached and keeps its state.
        RevertJob job;
        AddNfs(job, nasSnap, 0);
        // The snapshot named here is one of volN, which does not matter: the serial number fails
        // before any restore.
        job.Add(DeviceOf("svm1", "/vol/volA/lun1"), "svm1", "volA", nasSnap, "/vol/volA/lun1");
        AddFas7(job, fasSnap, 0);
        sim::FailNext("GetLunSerialNumber", 34, "unreachable");
        EXPECT_EQ(2, job.Revert());
        EXPECT_EQ((std::vector<int>{kReverted, kFailed, kUntouched}), job.States());
        // The third item is told that it was not reverted, while its status stays as it was.
        EXPECT_EQ(HOST_ERR_REVERT_FAILED, job[2].ErrorCode());
    }
    {
        // Two items of one group on one volume: each is reverted by its own turn.
        RevertJob job;
        AddNfs(job, nasSnap, 9);
        AddNfs(job, nasSnap, 9);
        // The first two jobs of this test have already restored volumes, so only the difference
        // counts.
        const int before = Calls("InPlaceVolumeRestoreFromSnap");
        EXPECT_EQ(0, job.Revert());
        EXPECT_EQ((std::vector<int>{kReverted, kReverted}), job.States());
        EXPECT_EQ(before + 2, Calls("InPlaceVolumeRestoreFromSnap"));
    }
}

TEST_F(VolumeRevert, CallsThatRevertNothing) {
    RevertJob none;
    // With no items the result is 1, not 0, so an empty call cannot pass for a success.
    EXPECT_EQ(1, none.Revert());
    EXPECT_EQ(0, Calls("OpenConnection"));

    RevertJob withoutLocation;
    hostsim::SnapItem &item = withoutLocation.Add(NfsIdentifier("/vol/volN/data", "svm1"), "svm1",
                                                  "volN", "x", "/vol/volN/data");
    // The snapshot "x" does not exist, but without metadata the item fails before anyone looks for
    // it.
    item.Update([](hostsim::ItemData &d) { d.metadata.clear(); });
    EXPECT_EQ(1, withoutLocation.Revert());
    EXPECT_EQ(kFailed, item.Status());
    EXPECT_EQ(HOST_ERR_SNAPSHOT_INFO_UNREADABLE, item.ErrorCode());

    // An empty slot counts as not reverted.
    const std::string target = TakeSnapshot("svm1", "volN");
    RevertJob withGap;
    AddNfs(withGap, target);
    // The null slot comes first to show that the call goes on past it: the second item is
    // reverted, and the result is 2, one reverted plus one.
    KDSO::SnapInfo *items[] = {nullptr, withGap.Items()[0]};
    EXPECT_EQ(2, kdso_revertSnaps(items, 2, &withGap.util));
    EXPECT_EQ(kReverted, withGap[0].Status());
}

// Items whose revert fails before their array is asked: each has a code and a message, and
// the item after it says it was not reverted.
TEST_F(VolumeRevert, ItemsFailingBeforeTheirArrayIsAskedSayWhy) {
    const std::string target = TakeSnapshot("svm1", "volN");
    const struct {
        const char *name;
        // Null stands for the usual NFS identifier of volN.
        const char *device;
        const char *array;
        int code;
        const char *text;
        const char *uuid; // the snapshot UUID metadata in place of the item's, null to keep it
    } cases[] = {
        {"identifier unparsable", "{lunuuid:abc,type:iscsi}", "svm1",
         HOST_ERR_SNAPSHOT_INFO_UNREADABLE,
         "Error:Unable to determine the file server information for device "
         "{lunuuid:abc,type:iscsi}",
         nullptr},
        {"array not registered", nullptr, "nosuch", HOST_ERR_SNAPSHOT_INFO_UNREADABLE,
         "Unable to get snapshot information stored in db.", nullptr},
        {"snapshot UUID malformed", nullptr, "svm1", HOST_ERR_SNAPSHOT_INFO_UNREADABLE,
         "KDSnapEngineNetApp::kdso_revertSnaps: Error:Unable to get the filer and volume "
         "information from the snap information",
         "svm1|volN"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RevertJob job;
        job.Add(c.device ? c.device : NfsIdentifier("/vol/volN/data", "svm1"), c.array, "volN",
                target, "/vol/volN/data");
        // The replacement has two of the four parts of system|volume|snapshot|path, so no snapshot
        // can be read from it.
        if (c.uuid)
            job[0].Update([&](hostsim::ItemData &d) { d.metadata[SM_MDT_SNAP_UUID] = {c.uuid}; });
        AddNfs(job, target);
        EXPECT_EQ(1, job.Revert());
        EXPECT_EQ((std::vector<int>{kFailed, kUntouched}), job.States());
        EXPECT_EQ(c.code, job[0].ErrorCode()) << job[0].ErrorText();
        if (c.text) {
            EXPECT_EQ(c.text, job[0].ErrorText());
        }
        EXPECT_NE("", job[0].ErrorText());
        EXPECT_EQ(HOST_ERR_REVERT_FAILED, job[1].ErrorCode());
    }
}

TEST(SnapCreateTime, ReadsTheNumberAfterTheLastUnderscoreAsSixtyFourBits) {
    // Only the text after the last underscore counts: RJ_12_1767225600 gives 1767225600, not 12.
    // Leading blanks are skipped and reading stops at the first character that is no digit, so "a_
    // 17x" gives 17. A name without an underscore or without digits gives 0 and still succeeds.
    // 4102444800 is above 2147483647, the largest signed 32-bit value.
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
        // Starts at -1 so that an expected 0 must really have been written.
        std::int64_t time = -1;
        EXPECT_TRUE(GetSnapCreateTime(c.name, time)) << c.name;
        EXPECT_EQ(c.time, time) << c.name;
    }
    std::int64_t time = 99;
    EXPECT_FALSE(GetSnapCreateTime("", time));
    // An empty name is the one failure here, and it still overwrites the caller's 99 with 0.
    EXPECT_EQ(0, time);
}

} // namespace
