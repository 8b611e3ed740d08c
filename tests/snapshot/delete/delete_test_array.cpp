// Deletion on the file servers: the array's refusals reaching their items, 7-mode SnapVault
// base snapshots left in place, authorization failures, and the LUN clones of Hyper-V backups.
#include "delete_test_world.h"
#include "host/HostVocabulary.h"
#include "identify/LunCloneNames.h"
#include "ontap/OntapErrors.h"
#include "sim/Builder.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <gtest/gtest.h>

namespace {

using deletetest::Calls;
using deletetest::Job;
using deletetest::SnapshotsOf;

const int kDeleted = KDSO::SNAP_STATUS_DELETED;
const int kFailed = KDSO::SNAP_STATUS_DELETE_FAILED;

class ArrayDelete : public deletetest::WorldTest {};

// The busy snapshot comes first in the job, so the success of bk2 shows that the loop goes on
// after a refusal.
TEST_F(ArrayDelete, ABusySnapshotFailsAloneWithTheBusyCode) {
    {
        // The lock is held just for this block, so that it is free again when the deletion works
        // on the world.
        sim::Lock lock(sim::WorldMutex());
        sim::FindSnapshot(*sim::FindVolume(*sim::FindSystem(sim::TheWorld(), "svm1"), "volA"),
                          "bk1")
            ->owners.push_back({sim::SnapshotOwnerKind::VolumeClone, "volA_clone"});
    }
    Job job;
    job.Add("svm1", "volA", "bk1", "/vol/volA/lun1");
    job.Add("svm1", "volA", "bk2", "/vol/volA/lun1");
    // Delete() sums up the job: 0 when all items were deleted, 1 when none was, and 2 when some
    // failed and others did not. The tests below follow the same scheme.
    EXPECT_EQ(2, job.Delete());
    EXPECT_EQ((std::vector<int>{kFailed, kDeleted}), job.States());
    EXPECT_EQ((std::vector<int>{HOST_ERR_BUSY_SNAPSHOTS, 0}), job.ErrorCodes());
    EXPECT_EQ("Failed to delete snapshot:[bk1] of volume:[volA] on file server:[svm1]. Reason "
              "[Snapshot is busy]",
              job.Item(0).ErrorText());
    EXPECT_EQ(1, kdtest::CountLogged("Failed to delete snapshot:[bk1] of volume:[volA] on file "
                                     "server:[svm1]. Reason [Snapshot is busy]"));
    EXPECT_EQ(std::vector<std::string>{"bk1"}, SnapshotsOf("svm1", "volA"));
}

TEST_F(ArrayDelete, ASevenModeSnapVaultBaseIsNeverDeleted) {
    Job job;
    job.Add("fas7", "vol9", "base", "/vol/vol9/lun1");
    job.Add("fas7", "vol9", "bk1", "/vol/vol9/lun1");
    EXPECT_EQ(2, job.Delete());
    EXPECT_EQ((std::vector<int>{kFailed, kDeleted}), job.States());
    // One delete request for two items: the base snapshot is recognized beforehand, and the array
    // is asked to delete bk1 alone.
    EXPECT_EQ(1, Calls("DeleteOntapSnap"));
    EXPECT_EQ(
        1, kdtest::CountLogged("Snapshot:[base]  on volume:[vol9] is a SnapVault base snapshot."));
    EXPECT_EQ((std::vector<std::string>{"bk2", "base"}), SnapshotsOf("fas7", "vol9"));
}

TEST_F(ArrayDelete, AClusterSnapshotIsDeletedByPathWithoutABaseQuestion) {
    Job job;
    job.Add("svm1", "volB", "bk2", "/vol/volB/lun1");
    EXPECT_EQ(0, job.Delete());
    // The base question belongs to 7-mode file servers such as fas7; svm1 is a vserver of a
    // cluster, and its snapshot is deleted without it.
    EXPECT_EQ(0, Calls("IsSnapshotSnapVaultBaseSnap"));
    EXPECT_EQ(std::vector<std::string>{"bk1"}, SnapshotsOf("svm1", "volB"));
}

TEST_F(ArrayDelete, AWrongPasswordGivesEveryItemTheAuthorizationError) {
    deletetest::SetWrongPassword("fas7");
    Job job;
    job.Add("fas7", "vol9", "bk1", "/vol/vol9/lun1");
    job.Add("fas7", "vol9", "bk2", "/vol/vol9/lun1");
    EXPECT_EQ(1, job.Delete());
    EXPECT_EQ(std::vector<int>(2, kFailed), job.States());
    // Both items get the code, not just the one that met the refusal first, and the text adds the
    // advice to verify the credentials.
    EXPECT_EQ(std::vector<int>(2, HOST_ERR_AUTHENTICATION), job.ErrorCodes());
    EXPECT_EQ("Failed to delete snapshot:[bk2] of volume:[vol9] on file server:[fas7]. Reason "
              "[Authorization failure]. Please verify the credentials for file server:[fas7]",
              job.Item(1).ErrorText());
    // All three snapshots, bk1, bk2 and base, are still there.
    EXPECT_EQ(3u, SnapshotsOf("fas7", "vol9").size());
}

TEST_F(ArrayDelete, AnUnreachableFileServerFailsItsItemsAndNotOthers) {
    // cl1 is the cluster behind svm1, so taking it down fails svm1's item. fas7 is a separate
    // system and keeps working.
    deletetest::SetUnreachable("cl1");
    Job job;
    job.Add("svm1", "volA", "bk1", "/vol/volA/lun1");
    job.Add("fas7", "vol9", "bk1", "/vol/vol9/lun1");
    EXPECT_EQ(2, job.Delete());
    EXPECT_EQ((std::vector<int>{kFailed, kDeleted}), job.States());
}

// Every way an array deletion fails leaves the item at 21 with a code and the step's text.
struct FailedStepCase {
    const char *name;
    std::function<void()> fault;
    int code;
    const char *reason; // after "Failed to delete snapshot:[bk1] of volume:[vol9] on ...[fas7]. "
    int deleteCalls;    // DeleteOntapSnap asked for
    const char *logged; // a job-log line of the failed step, or ""
};

class ArrayDeleteFailure : public ArrayDelete,
                           public ::testing::WithParamInterface<FailedStepCase> {};

TEST_P(ArrayDeleteFailure, GivesTheItemACodeAndTheStep) {
    const FailedStepCase &c = GetParam();
    c.fault();
    const std::vector<std::string> before = SnapshotsOf("fas7", "vol9");
    Job job;
    job.Add("fas7", "vol9", "bk1", "/vol/vol9/lun1");
    EXPECT_EQ(1, job.Delete());
    EXPECT_EQ(std::vector<int>{kFailed}, job.States());
    EXPECT_EQ(std::vector<int>{c.code}, job.ErrorCodes());
    EXPECT_EQ(
        std::string("Failed to delete snapshot:[bk1] of volume:[vol9] on file server:[fas7]. ") +
            c.reason,
        job.Item(0).ErrorText());
    EXPECT_EQ(before, SnapshotsOf("fas7", "vol9"));
    EXPECT_EQ(c.deleteCalls, Calls("DeleteOntapSnap"));
    if (*c.logged) {
        EXPECT_EQ(1, kdtest::CountLogged(c.logged)) << c.logged;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ArrayDeleteFailure,
    ::testing::Values(
        FailedStepCase{"Unreachable", [] { deletetest::SetUnreachable("fas7"); },
                       HOST_ERR_SOCKET_CONNECT,
                       "Reason [Unable to connect to the file server: Unable to connect to [fas7]: "
                       "the host does not answer]",
                       0, ""},
        // An unanswered base question leaves the snapshot.
        FailedStepCase{
            "BaseQuestion",
            [] { sim::FailNext("IsSnapshotSnapVaultBaseSnap", MO_ERR_CONNECTION, "no answer"); },
            HOST_ERR_ARRAY_NOT_REACHABLE,
            "Reason [Unable to determine if it is a SnapVault base snapshot: no "
            "answer]",
            0,
            "Unable to determine if snapshot:[bk1]  on volume:[vol9] is a SnapVault base "
            "snapshot."},
        // The base question answered that the array holds no such snapshot: nothing to delete,
        // and nothing was deleted.
        FailedStepCase{"SnapshotGone", [] { deletetest::RemoveSnapshot("fas7", "vol9", "bk1"); },
                       HOST_ERR_SNAPSHOT_FAILED,
                       "Reason [The file server does not hold the snapshot: Snapshot [bk1] does "
                       "not exist on volume [vol9]]",
                       0, "Snapshot [bk1] does not exist on volume [vol9]"},
        FailedStepCase{
            "Refused",
            [] { sim::FailNext("DeleteOntapSnap", MO_ERR_VOLUME_OFFLINE, "volume is offline"); },
            HOST_ERR_VOLUME_OFFLINE,
            "Reason [The file server refused the deletion: volume is offline]", 1,
            "volume is offline"}),
    [](const ::testing::TestParamInfo<FailedStepCase> &info) {
        return std::string(info.param.name);
    });

TEST_F(ArrayDelete, AKeptSnapVaultBaseSaysSo) {
    Job job;
    job.Add("fas7", "vol9", "base", "/vol/vol9/lun1");
    EXPECT_EQ(1, job.Delete());
    // Keeping a base is a decision and not an array error, so the item gets the general snapshot
    // code, with the reason in the text.
    EXPECT_EQ(std::vector<int>{HOST_ERR_SNAPSHOT_FAILED}, job.ErrorCodes());
    EXPECT_EQ("Failed to delete snapshot:[base] of volume:[vol9] on file server:[fas7]. Reason [It "
              "is the base snapshot of a SnapVault relationship]",
              job.Item(0).ErrorText());
}

// Two vservers with a volume of the same name: deleting svm1's snapshot says nothing of svm2's.
TEST_F(ArrayDelete, ASnapshotOfTheSameNameOnAnotherVserverIsNotTakenForDeleted) {
    {
        sim::Lock lock(sim::WorldMutex());
        sim::Vserver &svm2 = *sim::FindSystem(sim::TheWorld(), "svm2");
        // A copy, so clearing its LUNs and snapshots leaves svm1's volume as it is. svm2 ends up
        // with a volA that holds no bk1, and the changed uuid keeps the two volumes distinct.
        sim::Volume volA = *sim::FindVolume(*sim::FindSystem(sim::TheWorld(), "svm1"), "volA");
        volA.uuid += "-svm2";
        volA.luns.clear();
        volA.snapshots.clear();
        svm2.volumes.push_back(volA);
    }
    Job job;
    job.Add("svm1", "volA", "bk1", "/vol/volA/lun1");
    job.Add("svm2", "volA", "bk1", "/vol/volA/lun1");
    EXPECT_EQ(2, job.Delete());
    EXPECT_EQ((std::vector<int>{kDeleted, kFailed}), job.States());
    // An ordinary item whose snapshot is not on the array fails; a missing snapshot is not taken
    // as success here. The Hyper-V items below differ in this.
    EXPECT_EQ((std::vector<int>{0, HOST_ERR_SNAPSHOT_FAILED}), job.ErrorCodes());
    EXPECT_EQ(std::vector<std::string>{"bk2"}, SnapshotsOf("svm1", "volA"));
    // svm2 has to be asked itself. Matching on volume and snapshot name alone would skip the
    // request, because svm1's bk1 has just been deleted.
    EXPECT_EQ(1, Calls("DeleteOntapSnap", "svm2"));
}

// A Hyper-V backup: snapshot creation cloned the LUN instead of taking a snapshot.
class HyperVDelete : public ArrayDelete {
  protected:
    // The base class builds the world first, since the clone is added to it. The clone copies the
    // parent LUN and then gets its own path and a link to the parent. Its name comes from
    // GetLunCloneName for the snapshot hv1, so the deletion must arrive at the same name to find
    // it.
    void SetUp() override {
        ArrayDelete::SetUp();
        GetLunCloneName("hv1", "/vol/volA/lun1", 0, cloneName);
        clonePath = "/vol/volA/" + cloneName;
        sim::Lock lock(sim::WorldMutex());
        sim::Vserver &svm1 = *sim::FindSystem(sim::TheWorld(), "svm1");
        sim::Lun clone = *sim::FindLun(svm1, "/vol/volA/lun1");
        clone.path = clonePath;
        clone.cloneParent = "/vol/volA/lun1";
        sim::FindVolume(svm1, "volA")->luns.push_back(clone);
    }

    // The default hv1 matches the clone but no snapshot in volA. Passing the name of a real
    // snapshot gives an item that has both steps to do. The two state bits mark the item as a
    // Hyper-V job that was backed up by cloning.
    std::size_t AddHyperV(Job &job, const std::string &snapshot = "hv1") {
        const std::size_t i = job.Add("svm1", "volA", snapshot, "/vol/volA/lun1");
        job.Edit(i, [](hostsim::ItemData &d) {
            d.stateFlags = SNAP_STATE_LUN_CLONE_INSTEAD_OF_SNAPSHOT | SNAP_STATE_HYPERV_SNAP_JOB;
        });
        return i;
    }

    bool CloneExists() {
        sim::Lock lock(sim::WorldMutex());
        return sim::FindLun(*sim::FindSystem(sim::TheWorld(), "svm1"), clonePath) != nullptr;
    }

    std::string cloneName, clonePath;
};

TEST_F(HyperVDelete, RemovingTheCloneDeletesAnItemWithoutSnapshot) {
    Job job;
    AddHyperV(job);
    // The array holds no snapshot hv1, which would fail an ordinary item. Here the clone was the
    // backup, so removing it is enough and no error code stays behind.
    EXPECT_EQ(0, job.Delete());
    EXPECT_EQ(std::vector<int>{kDeleted}, job.States());
    EXPECT_EQ(std::vector<int>{0}, job.ErrorCodes());
    EXPECT_FALSE(CloneExists());
}

TEST_F(HyperVDelete, AnAlreadyRemovedCloneNoLongerKeepsTheItemFailed) {
    Job job;
    AddHyperV(job);
    ASSERT_EQ(0, job.Delete());
    // A new job brings fresh items against the same world, where neither clone nor snapshot exists
    // any more. Repeating a finished deletion therefore succeeds.
    Job again;
    AddHyperV(again);
    EXPECT_EQ(0, again.Delete());
    EXPECT_EQ(std::vector<int>{kDeleted}, again.States());
}

TEST_F(HyperVDelete, AFailedCloneRemovalFailsTheItemWhateverTheSnapshotDid) {
    // The fault has to last for both items; FailNext would be used up by the first and let the
    // second succeed.
    sim::FailEvery("UncloneLunFromSnap", MO_ERR_INVALID_ARGUMENT, "LUN is mapped");
    Job job;
    AddHyperV(job);        // no snapshot
    AddHyperV(job, "bk1"); // its snapshot is deleted
    EXPECT_EQ(1, job.Delete());
    EXPECT_EQ(std::vector<int>(2, kFailed), job.States());
    EXPECT_TRUE(CloneExists());
    // bk1 is gone although its item failed: the snapshot deletion is not undone when the clone
    // cannot be removed. The item's state covers both steps.
    EXPECT_EQ(std::vector<std::string>{"bk2"}, SnapshotsOf("svm1", "volA"));
}

TEST_F(HyperVDelete, ABusySnapshotStillFailsAHyperVItem) {
    {
        sim::Lock lock(sim::WorldMutex());
        sim::Volume &volA = *sim::FindVolume(*sim::FindSystem(sim::TheWorld(), "svm1"), "volA");
        // This time hv1 also exists as a snapshot, held by a volume clone, so its deletion is
        // refused as busy.
        sim::Snapshot hv1;
        hv1.name = "hv1";
        hv1.owners.push_back({sim::SnapshotOwnerKind::VolumeClone, "volA_clone"});
        volA.snapshots.push_back(hv1);
    }
    Job job;
    AddHyperV(job);
    EXPECT_EQ(1, job.Delete());
    EXPECT_EQ(std::vector<int>{kFailed}, job.States());
    EXPECT_EQ(std::vector<int>{HOST_ERR_BUSY_SNAPSHOTS}, job.ErrorCodes());
    // The clone is removed in spite of the busy snapshot. The item still fails, because part of
    // the backup is left on the volume.
    EXPECT_FALSE(CloneExists());
    EXPECT_EQ((std::vector<std::string>{"bk1", "bk2", "hv1"}), SnapshotsOf("svm1", "volA"));
}

// The snapshot deletion failed before the clone was removed; with the clone gone, nothing of
// the backup remains once the array says it holds no such snapshot.
TEST_F(HyperVDelete, AFailedSnapshotStepBeforeTheCloneRemovalCountsWhenNothingRemains) {
    Job job;
    AddHyperV(job);
    // One request fails and later ones are answered normally, so the array can afterwards say that
    // it has no hv1. The item then ends without the error code of the first attempt.
    sim::FailNext("DeleteOntapSnap", MO_ERR_CONNECTION, "no answer");
    EXPECT_EQ(0, job.Delete());
    EXPECT_EQ(std::vector<int>{kDeleted}, job.States());
    EXPECT_EQ(std::vector<int>{0}, job.ErrorCodes());
    EXPECT_FALSE(CloneExists());
}

TEST_F(HyperVDelete, AFailedCloneRemovalSaysWhy) {
    sim::FailNext("UncloneLunFromSnap", MO_ERR_LUN_MAPPED, "LUN is mapped");
    Job job;
    AddHyperV(job);
    EXPECT_EQ(1, job.Delete());
    EXPECT_EQ(std::vector<int>{HOST_ERR_SNAPSHOT_FAILED}, job.ErrorCodes());
    // The text names the clone's path instead of the snapshot, although hv1 is missing as well:
    // the clone is what remains and has to be dealt with. The code is the general one, not one for
    // mapped LUNs.
    EXPECT_EQ("Failed to delete lun clone [" + clonePath +
                  "]. Reason [Lun clone removal: LUN is mapped]",
              job.Item(0).ErrorText());
    EXPECT_TRUE(CloneExists());
}

} // namespace
