// kdso_deleteSnaps: which list each item goes on (the array list, the OCUM/DFM list, or
// none), the items that count as deleted without any array contact, and the result code.
#include "delete_test_world.h"
#include "host/HostVocabulary.h"
#include "ontap/OntapErrors.h"
#include "sim/Counters.h"
#include "sim/World.h"
#include "snapshot/delete/DfmDeleteTarget.h"

#include <gtest/gtest.h>

namespace {

using deletetest::Calls;
using deletetest::Job;

// What the item's calls show about its way: Server and Array name the list it was worked from,
// None means that neither a delete, a mark nor a SnapVault base question was sent for it. None
// says nothing about the outcome: such items end as deleted in some cases and as failed in others.
enum class Route { None, Array, Server };

// One item and what a deletion of it alone must give. The item is built by a function because many
// cases first add a complete item and then spoil one thing in it.
struct RouteCase {
    const char *name;
    std::function<void(Job &)> add; // adds one item
    Route route;
    int state;
    int errorCode;
    const char *logged; // a line the item's route writes, or ""
};

// The item's way, told by the calls the call made.
Route SeenRoute() {
    // The server calls are looked at first because a DFM item also has its snapshot deleted on the
    // array. Asked the other way round, the DfmBackup case would come out as Array.
    if (Calls("DFMMarkSnapshotForDeletion") + Calls("DFMDeleteBackupInstance") > 0)
        return Route::Server;
    // The base question alone is enough for Array, so an item whose snapshot is found to be a base
    // and is left in place still shows that it was on the array list.
    return Calls("DeleteOntapSnap") + Calls("IsSnapshotSnapVaultBaseSnap") > 0 ? Route::Array
                                                                               : Route::None;
}

// Looks for the text in three places, because the routes do not all write to the same one: the
// item's own log, its report lines and the general log.
bool ItemSaid(hostsim::SnapItem &item, const std::string &text) {
    if (deletetest::CountItemLogs(item, text) > 0)
        return true;
    // A report line has to equal the text in full; a longer line that merely contains it does not
    // count.
    for (const hostsim::ReportLine &line : item.Reports())
        if (line.text == text)
            return true;
    // This last count is not tied to the item. It is good evidence here because each routing job
    // holds a single item; with several items, a line written for another one would satisfy it
    // too.
    return kdtest::CountLogged(text) > 0;
}

// WithParamInterface supplies GetParam() without being a test class itself, so it can be joined to
// a fixture that already is one.
class DeleteRouting : public deletetest::WorldTest,
                      public ::testing::WithParamInterface<RouteCase> {};

TEST_P(DeleteRouting, SendsTheItemItsWayAndReportsIt) {
    const RouteCase &c = GetParam();
    Job job;
    c.add(job);
    const int result = job.Delete();
    EXPECT_EQ(c.route, SeenRoute());
    EXPECT_EQ(std::vector<int>{c.state}, job.States());
    EXPECT_EQ(std::vector<int>{c.errorCode}, job.ErrorCodes());
    // With one item the result can be just 0 (all deleted) or 1 (none deleted). The mixed result 2
    // needs at least two items and is covered by SomeDeletedGivesTwo.
    EXPECT_EQ(c.state == KDSO::SNAP_STATUS_DELETED ? 0 : 1, result);
    // An empty text means that the case expects no particular line, as in
    // StateZeroWithoutMetadata; the check is then skipped.
    if (*c.logged) {
        EXPECT_TRUE(ItemSaid(job.Item(0), c.logged)) << c.logged;
    }
}

const int kDeleted = KDSO::SNAP_STATUS_DELETED;
const int kFailed = KDSO::SNAP_STATUS_DELETE_FAILED;

// Puts the item into the state an earlier phase would have left it in, so it has to run before
// Delete().
void SetState(Job &job, std::size_t i, int state) {
    job.Edit(i, [&](hostsim::ItemData &d) { d.status = state; });
}

// Removes the whole entry. That differs from an entry that is there with an empty part, which
// RegularWithEmptyPath and the fallback case test.
void DropMetadata(Job &job, std::size_t i, int type) {
    job.Edit(i, [&](hostsim::ItemData &d) { d.metadata.erase(type); });
}

// The cases are best read in pairs. A missing SM_MDT_SNAP_UUID counts as deleted when the state
// says that no snapshot was made, but as failed when the state is still snapped, since a snapshot
// may then be left on the array.
INSTANTIATE_TEST_SUITE_P(
    Items, DeleteRouting,
    ::testing::Values(
        RouteCase{"ClusterSnapshot", [](Job &j) { j.Add("svm1", "volA", "bk1", "/vol/volA/lun1"); },
                  Route::Array, kDeleted, 0, "+++++++++ Successfully deleted snap:[bk1] +++++++++"},
        RouteCase{"SevenModeSnapshot",
                  [](Job &j) { j.Add("fas7", "vol9", "bk1", "/vol/vol9/lun1"); }, Route::Array,
                  kDeleted, 0,
                  "Snapshot:[bk1]  on volume:[vol9] is *NOT* a SnapVault base snapshot."},
        RouteCase{"Replicated",
                  [](Job &j) {
                      // The item is otherwise the same as in ClusterSnapshot, metadata included,
                      // so the replication status alone keeps it away from the array.
                      j.Edit(j.Add("svm1", "volA", "bk1", "/vol/volA/lun1"),
                             [](hostsim::ItemData &d) { d.replicationStatus = 3; });
                  },
                  Route::None, kDeleted, 0,
                  "Snap replication status is set to [3]. Marking the snap as deleted."},
        RouteCase{"PrepareFailed",
                  [](Job &j) {
                      // The metadata stays in place here: the state PREPARE_FAILED settles the
                      // item by itself, whereas the next case needs the failed state and the
                      // missing metadata together.
                      SetState(j, j.Add("svm1", "volA", "bk1", "/vol/volA/lun1"),
                               KDSO::SNAP_STATUS_PREPARE_FAILED);
                  },
                  Route::None, kDeleted, 0,
                  "Prepare failed for the snapshot and hence no hardware snapshot was created. "
                  "Marking delete request as success."},
        RouteCase{"NeverSnappedWithoutMetadata",
                  [](Job &j) {
                      const std::size_t i = j.Add("svm1", "volA", "bk1", "/vol/volA/lun1");
                      SetState(j, i, KDSO::SNAP_STATUS_SNAP_FAILED);
                      DropMetadata(j, i, SM_MDT_SNAP_UUID);
                  },
                  Route::None, kDeleted, 0,
                  "Snapshot creation was not successful. Marking delete request as success."},
        RouteCase{"StateZeroWithoutMetadata",
                  [](Job &j) {
                      const std::size_t i = j.Add("svm1", "volA", "bk1", "/vol/volA/lun1");
                      SetState(j, i, KDSO::SNAP_STATUS_UNKNOWN);
                      DropMetadata(j, i, SM_MDT_SNAP_UUID);
                  },
                  Route::None, kDeleted, 0, ""},
        RouteCase{"SnappedWithoutMetadata",
                  [](Job &j) {
                      DropMetadata(j, j.Add("svm1", "volA", "bk1", "/vol/volA/lun1"),
                                   SM_MDT_SNAP_UUID);
                  },
                  Route::None, kFailed, HOST_ERR_SNAPSHOT_INFO_UNREADABLE,
                  "Unable to get snapshot information stored in db."},
        RouteCase{"RegularWithEmptyPath",
                  [](Job &j) {
                      j.Edit(j.Add("svm1", "volA", "bk1", "x"), [](hostsim::ItemData &d) {
                          // The entry reads array, volume, snapshot and path, split by bars.
                          // Nothing follows the last bar, so the path is empty and the item fails
                          // although the other three parts are known.
                          d.metadata[SM_MDT_SNAP_UUID] = {"svm1|volA|bk1|"};
                      });
                  },
                  Route::None, kFailed, HOST_ERR_SNAPSHOT_INFO_UNREADABLE,
                  "KDSnapEngineNetApp::kdso_deleteSnaps: Error:Unable to get the filer and volume "
                  "information from the snap information"},
        RouteCase{"UnregisteredArray",
                  [](Job &j) { j.Add("nowhere", "volA", "bk1", "/vol/volA/lun1"); }, Route::None,
                  kFailed, HOST_ERR_SNAPSHOT_INFO_UNREADABLE,
                  "Unable to get snapshot information stored in db."},
        RouteCase{"DfmBackup", [](Job &j) { j.AddDfm("bk1", {101}); }, Route::Server, kDeleted, 0,
                  "Deleting backupinstance id :[101] from DFM server :[dfm1]"},
        RouteCase{"OcumSecondary", [](Job &j) { j.AddOcumSecondary("bk1"); }, Route::Server,
                  kDeleted, 0, "+++++++++ Successfully marked snap:[bk1] for deletion+++++++++"},
        RouteCase{"SecondaryWithoutBackupInformation",
                  [](Job &j) {
                      const std::size_t i = j.AddOcumSecondary("bk1");
                      // The item still records its primary snapshot, yet it must fail and not fall
                      // back to it. The fallback is for a secondary whose backup instance is known
                      // but whose place is incomplete.
                      DropMetadata(j, i, SM_MDT_EXT_BACKUP_INSTANCE);
                  },
                  Route::None, kFailed, HOST_ERR_SNAPSHOT_INFO_UNREADABLE,
                  "Failed to fetch metadata from db for secondary snap."},
        RouteCase{
            "DfmBackupWithoutItsServer",
            [](Job &j) { DropMetadata(j, j.AddDfm("bk1", {101}), SM_MDT_DFM_CONTROL_HOST_ID); },
            Route::None, kFailed, HOST_ERR_SNAPSHOT_INFO_UNREADABLE, "Invalid Parameters."},
        RouteCase{"DfmSecondaryWithoutSnapshotNameFallsBackToPrimary",
                  [](Job &j) {
                      j.Edit(j.AddOcumSecondary("bk1"), [](hostsim::ItemData &d) {
                          // The third part, the snapshot name, is empty, so the secondary place
                          // does not count and the primary one, bk1 on volA of svm1, is taken. The
                          // item stays on the server list; just its target changes.
                          d.metadata[SM_MDT_COPY_UUID] = {"svm2|volS||/vol/volS/lun1"};
                      });
                  },
                  Route::Server, kDeleted, 0,
                  "DFM SnapShot on primary copy. Primary volume name [volA] Primary snap name "
                  "[bk1] Primary file name [svm1]"}),
    [](const ::testing::TestParamInfo<RouteCase> &info) { return std::string(info.param.name); });

// An item that preparation left with 62005, whose snapshot place cannot be read again.
struct ReaderCase {
    const char *name;
    // Runs after the leftover code and text have been set, on the same item data.
    std::function<void(hostsim::ItemData &)> edit;
    int errorCode;
    const char *errorText;
};

class DeletePlaceReader : public deletetest::WorldTest,
                          public ::testing::WithParamInterface<ReaderCase> {};

// The reader's own code and text stand, even when they repeat the earlier phase's code; an
// earlier code alone does not say why this call could not place the snapshot.
TEST_P(DeletePlaceReader, TheItemSaysWhyThisCallCouldNotPlaceIt) {
    const ReaderCase &c = GetParam();
    Job job;
    job.Edit(job.Add("svm1", "volA", "bk1", "/vol/volA/lun1"), [&](hostsim::ItemData &d) {
        // ArrayEntryMissing expects this very code again, so there the code check cannot tell a
        // new error from the old one; the text check does. In PathMissing both code and text must
        // change.
        d.errorCode = HOST_ERR_ARRAY_CREDENTIALS;
        d.errorText = "left by preparation";
        c.edit(d);
    });
    EXPECT_EQ(1, job.Delete());
    EXPECT_EQ(std::vector<int>{kFailed}, job.States());
    EXPECT_EQ(std::vector<int>{c.errorCode}, job.ErrorCodes());
    EXPECT_EQ(c.errorText, job.Item(0).ErrorText());
    EXPECT_EQ(Route::None, SeenRoute());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeletePlaceReader,
    ::testing::Values(
        // The primary is found by its control-host id, the item's own array entry is missing.
        ReaderCase{"ArrayEntryMissing",
                   [](hostsim::ItemData &d) {
                       d.arrayName = "nowhere";
                       // UnregisteredArray names the same unknown array without setting this id,
                       // and ends with HOST_ERR_SNAPSHOT_INFO_UNREADABLE instead of the
                       // credentials code.
                       d.metadata[SM_MDT_PRIMARY_CONTROL_HOST_ID] = {"21"};
                   },
                   HOST_ERR_ARRAY_CREDENTIALS,
                   "GetVolumeAndFilerInfoFromSnap: Error:Unable to get the array information for "
                   "device:[/dev/sdb]"},
        ReaderCase{"PathMissing",
                   [](hostsim::ItemData &d) { d.metadata[SM_MDT_SNAP_UUID] = {"svm1|volA|bk1|"}; },
                   HOST_ERR_SNAPSHOT_INFO_UNREADABLE,
                   "KDSnapEngineNetApp::kdso_deleteSnaps: Error:Unable to get the filer and volume "
                   "information from the snap information"}),
    [](const ::testing::TestParamInfo<ReaderCase> &info) { return std::string(info.param.name); });

// None stands for no usable place at all, which ChooseDfmTarget answers with a default
// SnapshotPlace.
enum class Target { None, Secondary, Primary };

struct TargetCase {
    const char *name;
    const char *secondaryVolume;
    const char *secondarySnapName;
    const char *primaryVolume;
    const char *primarySnapName;
    Target target;
};

// Needs no simulated world: the choice is made from the recorded places alone, so the function is
// called directly.
class DfmTargetChoice : public ::testing::TestWithParam<TargetCase> {};

// A place counts only when both its volume and its snapshot name are recorded.
TEST_P(DfmTargetChoice, TakesTheSecondaryOnlyWhenItsVolumeAndSnapshotNameAreBothRecorded) {
    const TargetCase &c = GetParam();
    // Array name and path are filled in for both places in every case. The choice can therefore
    // depend on nothing but the volume and the snapshot name.
    DfmItemLocation where;
    where.secondary.creds.sArrayName = "svm2";
    where.secondary.volume = c.secondaryVolume;
    where.secondary.snapName = c.secondarySnapName;
    where.secondary.path = "/vol/volS/lun1";
    where.primary.creds.sArrayName = "svm1";
    where.primary.volume = c.primaryVolume;
    where.primary.snapName = c.primarySnapName;
    where.primary.path = "/vol/volA/lun1";
    hostsim::SnapItem item;
    const SnapshotPlace place = ChooseDfmTarget(&item, where);
    // The last operand is a temporary, so the whole expression yields a copy, and the const
    // reference keeps that copy alive to the end of the test. For None all four fields must be the
    // default ones: in PrimaryWithoutVolume neither svm1, bk1 nor the path may slip through.
    const SnapshotPlace &expected = c.target == Target::Secondary ? where.secondary
                                    : c.target == Target::Primary ? where.primary
                                                                  : SnapshotPlace();
    EXPECT_EQ(expected.creds.sArrayName, place.creds.sArrayName);
    EXPECT_EQ(expected.volume, place.volume);
    EXPECT_EQ(expected.snapName, place.snapName);
    EXPECT_EQ(expected.path, place.path);
}

// The first case has both places complete and shows that the secondary goes first. In
// SecondaryWithoutSnapshotName the secondary has volS but no name, so volA with bk1 is chosen.
INSTANTIATE_TEST_SUITE_P(
    Places, DfmTargetChoice,
    ::testing::Values(
        TargetCase{"SecondaryComplete", "volS", "bk1", "volA", "bk1", Target::Secondary},
        TargetCase{"SecondaryWithoutVolume", "", "bk1", "volA", "bk1", Target::Primary},
        TargetCase{"SecondaryWithoutSnapshotName", "volS", "", "volA", "bk1", Target::Primary},
        TargetCase{"PrimaryWithoutVolume", "", "bk1", "", "bk1", Target::None},
        TargetCase{"PrimaryWithoutSnapshotName", "volS", "", "volA", "", Target::None}),
    [](const ::testing::TestParamInfo<TargetCase> &info) { return std::string(info.param.name); });

// Jobs of no, two, three or four items, where items share a connection, a snapshot or a result
// code.
class DeleteBatch : public deletetest::WorldTest {};

TEST_F(DeleteBatch, OneFileServerEntryServesSnapshotsOfTwoVolumesWithOneConnection) {
    Job job;
    job.Add("svm1", "volA", "bk1", "/vol/volA/lun1");
    job.Add("svm1", "volB", "bk1", "/vol/volB/lun1");
    job.Add("svm1", "volA", "bk2", "/vol/volA/lun2");
    EXPECT_EQ(0, job.Delete());
    EXPECT_EQ(std::vector<int>(3, kDeleted), job.States());
    EXPECT_TRUE(deletetest::SnapshotsOf("svm1", "volA").empty());
    // bk1 is a separate snapshot on each volume, so the three items need three deletions; bk2 of
    // volB was not asked for and must stay.
    EXPECT_EQ(std::vector<std::string>{"bk2"}, deletetest::SnapshotsOf("svm1", "volB"));
    EXPECT_EQ(3, Calls("DeleteOntapSnap", "svm1"));
    EXPECT_EQ(1, kdtest::CountLogged("Creating new ManageOntap object for file server[svm1]"));
    // The counter is read straight from the shared world, so its mutex is held for the read. The
    // count must be back at zero once Delete() has returned.
    sim::Lock lock(sim::WorldMutex());
    EXPECT_EQ(0, sim::TheWorld().counters.liveOntap);
}

TEST_F(DeleteBatch, DevicesSharingTheirVolumesSnapshotAllCountAsDeleted) {
    // The snapshot phase takes one snapshot per volume for all of the volume's devices.
    Job job;
    job.Add("svm1", "volA", "bk1", "/vol/volA/lun1");
    job.Add("svm1", "volA", "bk1", "/vol/volA/lun2");
    job.Add("fas7", "vol9", "bk1", "/vol/vol9/lun1");
    job.Add("fas7", "vol9", "bk1", "/vol/vol9/lun2");
    EXPECT_EQ(0, job.Delete());
    EXPECT_EQ(std::vector<int>(4, kDeleted), job.States());
    // Four items but two snapshots, so two calls. A name the volume does not hold gives a failure,
    // as "nosuch" does in SomeDeletedGivesTwo, so both items must take their outcome from the one
    // call.
    EXPECT_EQ(2, Calls("DeleteOntapSnap"));
    EXPECT_EQ(std::vector<std::string>{"bk2"}, deletetest::SnapshotsOf("svm1", "volA"));
}

TEST_F(DeleteBatch, ASnapshotLeftInPlaceFailsEveryItemSharingIt) {
    Job job;
    // This snapshot is a SnapVault base, which stays on its file server. The second item must not
    // pass as deleted merely because the first one already dealt with the same snapshot.
    job.Add("fas7", "vol9", "base", "/vol/vol9/lun1");
    job.Add("fas7", "vol9", "base", "/vol/vol9/lun2");
    EXPECT_EQ(1, job.Delete());
    EXPECT_EQ(std::vector<int>(2, kFailed), job.States());
}

TEST_F(DeleteBatch, ACountOfZeroReturnsOneWithoutArrayContact) {
    Job job;
    // No item failed, but none was deleted either, and that gives 1, not 0.
    EXPECT_EQ(1, job.Delete());
    EXPECT_EQ(0, Calls("OpenConnection"));
}

TEST_F(DeleteBatch, ReplicatedItemsCountWithoutArrayContactEvenWhenTheArrayIsDown) {
    deletetest::SetUnreachable("cl1");
    Job job;
    for (const char *snapshot : {"bk1", "bk2"})
        job.Edit(job.Add("svm1", "volA", snapshot, "/vol/volA/lun1"),
                 [](hostsim::ItemData &d) { d.replicationStatus = 1; });
    EXPECT_EQ(0, job.Delete());
    EXPECT_EQ(0, Calls("OpenConnection"));
    // Both items were reported deleted, yet their snapshots are still there: for replicated items
    // the state says that the request is settled, not that the snapshot is gone.
    EXPECT_EQ((std::vector<std::string>{"bk1", "bk2"}), deletetest::SnapshotsOf("svm1", "volA"));
}

// One of two items deleted gives 2, against 0 for all and 1 for none; the failed item does not
// undo the other's deletion.
TEST_F(DeleteBatch, SomeDeletedGivesTwo) {
    Job job;
    job.Add("svm1", "volA", "bk1", "/vol/volA/lun1");
    job.Add("svm1", "volA", "nosuch", "/vol/volA/lun1");
    EXPECT_EQ(2, job.Delete());
    EXPECT_EQ((std::vector<int>{kDeleted, kFailed}), job.States());
}

} // namespace
