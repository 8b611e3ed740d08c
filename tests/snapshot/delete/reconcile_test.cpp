// kdso_reconcileSnaps: snapshots deleted outside the plug-in between backup and reconcile get
// 24; found ones keep their state; arrays that are down or cannot list never make a live
// snapshot look deleted.
#include "delete_test_world.h"
#include "host/HostVocabulary.h"
#include "ontap/OntapErrors.h"
#include "sim/Faults.h"
#include "sim/World.h"
#include "snapshot/delete/ReconcileSnaps.h"

#include <gtest/gtest.h>

namespace {

using deletetest::Calls;
using deletetest::Job;

// Both constants are expected values for States(). An item that was found, skipped or could not be
// checked must still show kSnapped, so a failed check stays distinct from a confirmed absence,
// which gives kGone.
const int kSnapped = KDSO::SNAP_STATUS_SNAPPED;
const int kGone = KDSO::SNAP_STATUS_NOT_ON_ARRAY;

using deletetest::CountItemLogs;

// The derived class gives these tests their own suite name. The inherited SetUp builds the world
// anew before each test, so a snapshot removed in one test is there again for the next.
class Reconcile : public deletetest::WorldTest {};

// Covers a cluster volume and a 7-mode volume in one call. The result is 0 although two items end
// as kGone: an absence that the array confirmed is a successful check. Across this suite the call
// gives 0 when every item was counted, 2 when some were and 1 when none was.
TEST_F(Reconcile, MarksOnlyTheSnapshotsRemovedBehindItsBack) {
    Job job;
    job.Add("svm1", "volA", "bk1", "/vol/volA/lun1");
    // Shares volA with the item before it, so the differing states show that the decision is made
    // per snapshot and not per volume.
    job.Add("svm1", "volA", "bk2", "/vol/volA/lun2");
    job.Add("fas7", "vol9", "bk1", "/vol/vol9/lun1");
    deletetest::RemoveSnapshot("svm1", "volA", "bk2");
    deletetest::RemoveSnapshot("fas7", "vol9", "bk1");
    EXPECT_EQ(0, job.Reconcile());
    EXPECT_EQ((std::vector<int>{kSnapped, kGone, kGone}), job.States());
    // Being gone is recorded in the state alone; the error code stays 0.
    EXPECT_EQ((std::vector<int>{0, 0, 0}), job.ErrorCodes());
    EXPECT_EQ(1, CountItemLogs(job.Item(0),
                               "Found the snap :[bk1] on volume:[volA] on file server:[svm1]."));
    // CountItemLogs compares whole texts, so the blank at the end of the expected message matters.
    EXPECT_EQ(1, CountItemLogs(job.Item(2), "Warning:Unable find the snap :[bk1] on volume:[vol9] "
                                            "on file server:[fas7]:Seems to have been deleted "));
    // Nothing on the arrays changes.
    EXPECT_EQ((std::vector<std::string>{"bk2", "base"}), deletetest::SnapshotsOf("fas7", "vol9"));
    EXPECT_EQ(0, Calls("DeleteOntapSnap"));
}

// Both items live on svm1 but in different volumes, so the result of the failed first contact has
// to be kept per array for the second item to be passed over.
TEST_F(Reconcile, AnUnreachableArrayIsTriedOnceAndMarksNothingDeleted) {
    // The fault is set on the cluster cl1, while the items and the messages name its vserver svm1.
    deletetest::SetUnreachable("cl1");
    Job job;
    job.Add("svm1", "volA", "bk1", "/vol/volA/lun1");
    job.Add("svm1", "volB", "bk1", "/vol/volB/lun1");
    // Neither item could be checked, which gives 1 and not the partial result 2.
    EXPECT_EQ(1, job.Reconcile());
    EXPECT_EQ(std::vector<int>(2, kSnapped), job.States());
    EXPECT_EQ(std::vector<int>(2, HOST_ERR_ARRAY_NOT_REACHABLE), job.ErrorCodes());
    EXPECT_EQ("Array:[svm1] not reachable.", job.Item(1).ErrorText());
    // This text is looked for on the second item, because it is the one that meets an array
    // already marked by the first.
    EXPECT_EQ(1, CountItemLogs(job.Item(1), "Array [svm1] is marked unreachable. Unable to check "
                                            "status of snapshot[bk1] for path [/vol/volB/lun1]. "
                                            "Continue with next snap."));
}

TEST_F(Reconcile, AnUnreadableSnapshotListLeavesTheStateAndIsNotCounted) {
    // FailNext spoils a single listing. The first item uses it up and the second item, on the same
    // volume, gets a listing of its own, so a failed list must not be remembered for the volume.
    sim::FailNext("GetSnapList", MO_ERR_VOLUME_OFFLINE, "volume is offline");
    Job job;
    job.Add("svm1", "volA", "bk1", "/vol/volA/lun1");
    job.Add("svm1", "volA", "bk2", "/vol/volA/lun1");
    // One of the two items was checked, hence the partial result 2.
    EXPECT_EQ(2, job.Reconcile());
    EXPECT_EQ(std::vector<int>(2, kSnapped), job.States());
    EXPECT_EQ(1,
              CountItemLogs(job.Item(0),
                            "Warning:Unable find the snap status for snap:[bk1] on volume:[volA] "
                            "on file server:[svm1] : error : [volume is offline]. Continuing "
                            "with the next snap"));
    EXPECT_EQ(HOST_ERR_VOLUME_OFFLINE, job.Item(0).ErrorCode());
    EXPECT_EQ("Unable to check snapshot:[bk1] on volume:[volA] of file server:[svm1]: the "
              "snapshots could not be listed. Error[volume is offline]",
              job.Item(0).ErrorText());
    EXPECT_EQ(0, job.Item(1).ErrorCode()) << "the second listing answered";
}

TEST_F(Reconcile, UnreadableMetadataEndsTheLoopAtThatItem) {
    Job job;
    job.Add("svm1", "volA", "bk1", "/vol/volA/lun1");
    job.Edit(job.Add("svm1", "volA", "bk2", "/vol/volA/lun1"),
             [](hostsim::ItemData &d) { d.metadata.erase(SM_MDT_SNAP_UUID); });
    // No snapshot named "gone" exists on volA, so this item would turn to kGone if the loop
    // reached it. That it keeps kSnapped proves that the loop ended earlier.
    job.Add("svm1", "volA", "gone", "/vol/volA/lun1");
    EXPECT_EQ(2, job.Reconcile());
    EXPECT_EQ((std::vector<int>{kSnapped, kSnapped, kSnapped}), job.States());
    // The third item is not checked: it keeps its state and says why.
    EXPECT_EQ(
        (std::vector<int>{0, HOST_ERR_SNAPSHOT_INFO_UNREADABLE, HOST_ERR_SNAPSHOT_INFO_UNREADABLE}),
        job.ErrorCodes());
    // The number in the text counts from one: the failed item has index 1 and is named item [2].
    EXPECT_EQ("Not reconciled: the call stopped at item [2], whose snapshot location could not "
              "be read.",
              job.Item(2).ErrorText());
}

// The host's list may hold null entries: the items are named by their place in that list, so
// that "item [n]" is the item whose location could not be read.
TEST_F(Reconcile, TheItemNotReachedNamesTheFailedItemByTheHostsPlace) {
    Job job;
    job.Add("svm1", "volA", "bk1", "/vol/volA/lun1");
    job.Edit(job.Add("svm1", "volA", "bk2", "/vol/volA/lun1"),
             [](hostsim::ItemData &d) { d.metadata.erase(SM_MDT_SNAP_UUID); });
    job.Add("svm1", "volA", "gone", "/vol/volA/lun1");
    // Five places hold three items. The item without a location is the second real one but sits at
    // index 3, so the message must say item [4]; counting without the nulls would give 2.
    std::vector<KDSO::SnapInfo *> items{nullptr, &job.Item(0), nullptr, &job.Item(1), &job.Item(2)};
    // The entry point is called directly here so that the test can pass its own list with nulls.
    // It needs a utility object of its own, made with the same job id that Job uses by default.
    hostsim::OSUtil util(606);
    EXPECT_EQ(2, kdso_reconcileSnaps(items.data(), static_cast<std::int16_t>(items.size()), &util));
    EXPECT_EQ(HOST_ERR_SNAPSHOT_INFO_UNREADABLE, job.Item(2).ErrorCode());
    EXPECT_EQ("Not reconciled: the call stopped at item [4], whose snapshot location could not "
              "be read.",
              job.Item(2).ErrorText());
}

// A location that names no snapshot path ends the loop there; the item says why, and so does
// the item after it.
TEST_F(Reconcile, ALocationWithoutFileServerAndVolumeEndsTheLoopWithAReason) {
    Job job;
    job.Add("svm1", "volA", "bk1", "/vol/volA/lun1");
    // The location is present but has two fields, where a full one holds system, volume, snapshot
    // and path separated by bars. It is treated like a missing location: same error code, same end
    // of the loop.
    job.Edit(job.Add("svm1", "volA", "bk2", "/vol/volA/lun1"),
             [](hostsim::ItemData &d) { d.metadata[SM_MDT_SNAP_UUID] = {"svm1|volA"}; });
    // volA has no bk3, so a check of this item would have shown as kGone.
    job.Add("svm1", "volA", "bk3", "/vol/volA/lun1");
    EXPECT_EQ(2, job.Reconcile());
    EXPECT_EQ((std::vector<int>{kSnapped, kSnapped, kSnapped}), job.States());
    EXPECT_EQ(
        (std::vector<int>{0, HOST_ERR_SNAPSHOT_INFO_UNREADABLE, HOST_ERR_SNAPSHOT_INFO_UNREADABLE}),
        job.ErrorCodes());
    EXPECT_NE(std::string::npos,
              job.Item(1).ErrorText().find("Unable to get the filer and volume information"))
        << job.Item(1).ErrorText();
}

TEST_F(Reconcile, SkippedItemsCountAndACountOfZeroFails) {
    Job empty;
    // A call without items has nothing to count and fails with 1.
    EXPECT_EQ(1, empty.Reconcile());
    Job job;
    // Both items name a snapshot that is not on volA, so checking either of them would change its
    // state. The replication status excludes the first, the failed preparation the second.
    job.Edit(job.Add("svm1", "volA", "gone", "/vol/volA/lun1"),
             [](hostsim::ItemData &d) { d.replicationStatus = 2; });
    job.Edit(job.Add("svm1", "volA", "gone", "/vol/volA/lun1"),
             [](hostsim::ItemData &d) { d.status = KDSO::SNAP_STATUS_PREPARE_FAILED; });
    // Skipped items count as handled, so the result is 0 although nothing was looked up.
    EXPECT_EQ(0, job.Reconcile());
    EXPECT_EQ((std::vector<int>{kSnapped, KDSO::SNAP_STATUS_PREPARE_FAILED}), job.States());
    EXPECT_EQ(0, Calls("GetSnapList"));
}

TEST_F(Reconcile, AHyperVBackupHasNoSnapshotAndIsNotReportedGone) {
    Job job;
    // volA holds no hv1. Without the regard for this flag the lookup would miss and a usable
    // backup would be marked as deleted.
    job.Edit(job.Add("svm1", "volA", "hv1", "/vol/volA/lun1"),
             [](hostsim::ItemData &d) { d.stateFlags = SNAP_STATE_LUN_CLONE_INSTEAD_OF_SNAPSHOT; });
    EXPECT_EQ(0, job.Reconcile());
    EXPECT_EQ(std::vector<int>{kSnapped}, job.States());
}

TEST_F(Reconcile, ASecondarySnapshotIsFoundUnderThePartAfterItsLastDot) {
    Job job;
    // The recorded name is daily.bk2 while the volume lists bk2. The instance is set to 202 to
    // match the backup the server keeps under that name.
    job.Edit(job.AddOcumSecondary("daily.bk2"),
             [](hostsim::ItemData &d) { d.metadata[SM_MDT_EXT_BACKUP_INSTANCE] = {"202"}; });
    EXPECT_EQ(0, job.Reconcile());
    EXPECT_EQ(std::vector<int>{kSnapped}, job.States());
    EXPECT_EQ(1, CountItemLogs(job.Item(0),
                               "Found the snap :[bk2] on volume:[volS] on file server:[svm2]."));
    deletetest::RemoveSnapshot("svm2", "volS", "bk2");
    // The same job runs again after the removal. The server still places backup 202 on volS, so
    // the absence is confirmed and the state may change.
    EXPECT_EQ(0, job.Reconcile());
    EXPECT_EQ(std::vector<int>{kGone}, job.States());
}

TEST_F(Reconcile, AMovedBackupIsLookedForAtItsNewPlace) {
    deletetest::MoveOcumBackup();
    Job job;
    job.AddOcumSecondary("bk1");
    EXPECT_EQ(0, job.Reconcile());
    EXPECT_EQ(std::vector<int>{kSnapped}, job.States());
    // The snapshot is removed from the new volume. The state turns to kGone once the place named
    // by the server has been searched too.
    deletetest::RemoveSnapshot("svm2", "volM", "bk1");
    EXPECT_EQ(0, job.Reconcile());
    EXPECT_EQ(std::vector<int>{kGone}, job.States());
}

// One way in which the server fails to give the new place. The fault changes the simulated world,
// the edit changes the item's record, and a case leaves the one it does not need empty.
struct ServerCase {
    const char *name;
    std::function<void()> fault;
    std::function<void(hostsim::ItemData &)> edit; // of the item's metadata
    int errorCode;
    const char *why; // the item's text after "... of file server:[svm2] and "
};

class ReconcileServerUnanswered : public Reconcile,
                                  public ::testing::WithParamInterface<ServerCase> {};

// The backup is no longer at its recorded place and the server cannot say where it went: the
// item is neither reported absent nor counted.
TEST_P(ReconcileServerUnanswered, KeepsTheStateWithTheReason) {
    const ServerCase &c = GetParam();
    // The move has to come first: with the snapshot still at its recorded place, the lookup would
    // succeed there and the server would not matter.
    deletetest::MoveOcumBackup();
    c.fault();
    Job job;
    job.Edit(job.AddOcumSecondary("bk1"), c.edit);
    EXPECT_EQ(1, job.Reconcile());
    EXPECT_EQ(std::vector<int>{kSnapped}, job.States());
    EXPECT_EQ(std::vector<int>{c.errorCode}, job.ErrorCodes());
    EXPECT_EQ("Snapshot:[bk1] is not on volume:[volS] of file server:[svm2] and " +
                  std::string(c.why),
              job.Item(0).ErrorText());
}

// Shared by the two cases where the question was put to the server without an answer; the
// incomplete record has a reason of its own.
const char *const kCouldNotSay = "OCUM/DFM server:[ocum1] could not say where the backup is now.";

// The first case fails every getInstance call and the second a single location request, so both
// steps of the query are covered. Both must give the same code and text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReconcileServerUnanswered,
    ::testing::Values(
        ServerCase{"ServerUnreachable",
                   [] { sim::FailEvery("getInstance", MO_ERR_CONNECTION, "server down"); },
                   [](hostsim::ItemData &) {}, HOST_ERR_ARRAY_NOT_REACHABLE, kCouldNotSay},
        ServerCase{"LocationRefused",
                   [] { sim::FailNext("DFMGetBackupLocation", MO_ERR_CONNECTION, "no answer"); },
                   [](hostsim::ItemData &) {}, HOST_ERR_ARRAY_NOT_REACHABLE, kCouldNotSay},
        // The recorded primary place lacks its path: the server is not asked at all.
        ServerCase{"RecordIncomplete", [] {},
                   [](hostsim::ItemData &d) { d.metadata[SM_MDT_SNAP_UUID] = {"svm1|volA|bk1|"}; },
                   HOST_ERR_SNAPSHOT_INFO_UNREADABLE,
                   "its recorded primary or secondary location is incomplete, so OCUM/DFM "
                   "server:[ocum1] could not be asked where the backup is now."}),
    [](const ::testing::TestParamInfo<ServerCase> &info) { return std::string(info.param.name); });

// A failure at the place the backup was moved to, with the error code the item must take from it.
struct NewPlaceCase {
    const char *name;
    std::function<void()> fault;
    int errorCode;
};

class ReconcileMovedUnanswered : public Reconcile,
                                 public ::testing::WithParamInterface<NewPlaceCase> {};

// The original place answers "not here"; the new place of the moved backup does not answer.
TEST_P(ReconcileMovedUnanswered, KeepsTheStateAndIsNotCounted) {
    // The target lies on svm1, a different array from the recorded svm2. That lets cl1 be cut off
    // while the original place still answers.
    deletetest::MoveOcumBackup("svm1", "volB");
    GetParam().fault();
    Job job;
    job.AddOcumSecondary("bk1");
    EXPECT_EQ(1, job.Reconcile());
    EXPECT_EQ(std::vector<int>{kSnapped}, job.States());
    EXPECT_EQ(std::vector<int>{GetParam().errorCode}, job.ErrorCodes());
    // Proves that the move was noticed, so the error comes from the new place and not from the
    // first lookup.
    EXPECT_EQ(1, CountItemLogs(job.Item(0), "Detected that the DFM snapshot has moved."));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReconcileMovedUnanswered,
    ::testing::Values(NewPlaceCase{"Unreachable", [] { deletetest::SetUnreachable("cl1"); },
                                   HOST_ERR_ARRAY_NOT_REACHABLE},
                      NewPlaceCase{"ListRefused",
                                   [] {
                                       // The path ties the fault to the new volume. Without it the
                                       // listing of volS, which comes first, would use up the
                                       // failure.
                                       sim::FailNext("GetSnapList", MO_ERR_VOLUME_OFFLINE,
                                                     "volume is offline", "/vol/volB/lun1");
                                   },
                                   HOST_ERR_VOLUME_OFFLINE}),
    [](const ::testing::TestParamInfo<NewPlaceCase> &info) {
        return std::string(info.param.name);
    });

} // namespace
