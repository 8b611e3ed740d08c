// Deletion through the OCUM/DFM servers: backup instances on a DFM server (a SnapVault base
// snapshot stays, and counts once the server let go of its instances), marks on an OCUM
// server, snapshots the server moved or no longer finds, and a batch mixing every kind of
// item.
#include "delete_test_world.h"
#include "host/HostVocabulary.h"
#include "identify/LunCloneNames.h"
#include "ontap/OntapErrors.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using deletetest::BackupsOf;
using deletetest::Calls;
using deletetest::Job;
using deletetest::MarkedOn;
using deletetest::SnapshotsOf;

// Each test fills a Job with items, deletes them in one call against a simulated world, and then
// compares the result code, each item's state and error, and what is left on the servers. The
// result is 0 when the whole batch counts as deleted, 1 when no item does, and 2 for a mix. Faults
// and changes to the world are set up before Delete, because they have to hit the calls that the
// deletion itself makes. State, server contents and call counts are checked separately, since a
// failed item may still have released its instances or left a mark.
const int kDeleted = KDSO::SNAP_STATUS_DELETED;
const int kFailed = KDSO::SNAP_STATUS_DELETE_FAILED;

// Adds nothing to the world fixture; it names the group and is the base of the parameterised
// suites below. The expectations rely on a starting world where vol9 on fas7 holds bk1, bk2 and
// base, and dfm1 holds instances 101, 102 and 103.
class DfmDelete : public deletetest::WorldTest {};

TEST_F(DfmDelete, DeletesEveryBackupInstanceThenTheSnapshotAndCountsOnce) {
    Job job;
    // One item records all three instances, so the result counts items and not instances: one
    // state, and nothing left on dfm1.
    job.AddDfm("bk1", {101, 102, 103});
    EXPECT_EQ(0, job.Delete());
    EXPECT_EQ(std::vector<int>{kDeleted}, job.States());
    EXPECT_TRUE(BackupsOf("dfm1").empty());
    EXPECT_EQ((std::vector<std::string>{"bk2", "base"}), SnapshotsOf("fas7", "vol9"));
}

// Takes backup instances off the DFM server, as an earlier delete job did.
void ReleaseBackups(const std::vector<int> &ids) {
    sim::Lock lock(sim::WorldMutex());
    std::vector<sim::BackupInstance> &backups = sim::FindServer(sim::TheWorld(), "dfm1")->backups;
    for (int id : ids)
        backups.erase(std::find_if(backups.begin(), backups.end(),
                                   [&](const sim::BackupInstance &b) { return b.id == id; }));
}

struct BaseCase {
    const char *name;
    unsigned optionBits;
    std::vector<int> releasedBefore; // by an earlier delete job
    int result;                      // counted once the server let go of its instances
    // Instances still on dfm1 afterwards. The item records only 101 and 102, so 103 stays in
    // either case.
    std::vector<int> backupsLeft;
    // Only the start of the bracketed reason; the test puts the fixed text before and after it.
    const char *reason;
};

// WithParamInterface is used instead of TestWithParam because DfmDelete already derives from the
// gtest Test class, and a second Test base would make the fixture ambiguous.
class DfmBase : public DfmDelete, public ::testing::WithParamInterface<BaseCase> {};

// The snapshot stays on its file server as a SnapVault base: the item stays at 21 and says so,
// and counts once no backup instance of it is left on the server.
TEST_P(DfmBase, ASnapVaultBaseIsKeptAndSaysWhy) {
    const BaseCase &c = GetParam();
    ReleaseBackups(c.releasedBefore);
    Job job;
    job.Edit(job.AddDfm("base", {101, 102}),
             [&](hostsim::ItemData &d) { d.optionBits = c.optionBits; });
    EXPECT_EQ(c.result, job.Delete());
    EXPECT_EQ(std::vector<int>{kFailed}, job.States());
    EXPECT_EQ(std::vector<int>{HOST_ERR_SNAPSHOT_FAILED}, job.ErrorCodes());
    EXPECT_EQ(std::string("Error:Unable to delete DFM snap:[base] on volume [vol9], filer [fas7], "
                          "DFM Server [dfm1]. Reason [") +
                  c.reason +
                  "; the snapshot is kept as the base snapshot of a SnapVault relationship]",
              job.Item(0).ErrorText());
    EXPECT_EQ(c.backupsLeft, BackupsOf("dfm1"));
    EXPECT_EQ(0, Calls("DeleteOntapSnap", "fas7"));
    EXPECT_EQ((std::vector<std::string>{"bk1", "bk2", "base"}), SnapshotsOf("fas7", "vol9"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DfmBase,
    ::testing::Values(BaseCase{"InstancesReleased",
                               0,
                               {},
                               0,
                               {103},
                               "Its backup instances were released by DFM server [dfm1]"},
                      BaseCase{"InstancesReleasedByAnEarlierJob",
                               0,
                               {101, 102},
                               0,
                               {103},
                               "Its backup instances were released by DFM server [dfm1]"},
                      BaseCase{"InstancesKept",
                               SNAP_OPT_LREP_DESTINATION,
                               {},
                               1,
                               {101, 102, 103},
                               "Its backup instances are kept on DFM server [dfm1] for a "
                               "replication destination"}),
    [](const ::testing::TestParamInfo<BaseCase> &info) { return std::string(info.param.name); });

TEST_F(DfmDelete, ASnapVaultBaseThatKeepsItsInstancesBesideADeletedItemMakesThePartialResult) {
    Job job;
    job.Edit(job.AddDfm("base", {101, 102}),
             [](hostsim::ItemData &d) { d.optionBits = SNAP_OPT_LREP_DESTINATION; });
    job.AddDfm("bk1", {103});
    EXPECT_EQ(2, job.Delete()); // one of two deleted
    EXPECT_EQ((std::vector<int>{kFailed, kDeleted}), job.States());
    EXPECT_EQ((std::vector<int>{101, 102}), BackupsOf("dfm1"));
    EXPECT_EQ((std::vector<std::string>{"bk2", "base"}), SnapshotsOf("fas7", "vol9"));
}

TEST_F(DfmDelete, ASnapVaultBaseWithAFailedInstanceDeletionIsNotCounted) {
    // Fails the first of two calls, the one for instance 101, so the test can see whether 102 is
    // still tried.
    sim::FailNth("DFMDeleteBackupInstance", 1, MO_ERR_CONNECTION, "server went away");
    Job job;
    job.AddDfm("base", {101, 102});
    EXPECT_EQ(1, job.Delete());
    EXPECT_EQ(std::vector<int>{kFailed}, job.States());
    // The connection error takes the place of HOST_ERR_SNAPSHOT_FAILED, which a base gets when its
    // instances were handled without error.
    EXPECT_EQ(std::vector<int>{HOST_ERR_ARRAY_NOT_REACHABLE}, job.ErrorCodes());
    EXPECT_EQ("Error:Unable to delete DFM snap:[base] on volume [vol9], filer [fas7], DFM Server "
              "[dfm1]. Reason [Backup instance [101] not deleted: server went away]",
              job.Item(0).ErrorText());
    EXPECT_EQ(2, Calls("DFMDeleteBackupInstance")); // the second is tried after the failure
    // One line for the item, not one for each recorded instance.
    EXPECT_EQ(1, kdtest::CountLogged("Error:Unable to delete DFM snap:[base] on volume [vol9], "
                                     "filer [fas7], DFM Server [dfm1]"));
}

TEST_F(DfmDelete, AnUnansweredBaseQuestionKeepsTheSnapshotAndItsBackupInstances) {
    // The question whether bk1 is a base comes before any instance is released. If that order were
    // reversed, a missing answer would leave the snapshot in place with its backup instances
    // already gone.
    sim::FailNext("IsSnapshotSnapVaultBaseSnap", MO_ERR_CONNECTION, "no answer");
    Job job;
    job.AddDfm("bk1", {101, 102});
    EXPECT_EQ(1, job.Delete());
    EXPECT_EQ(std::vector<int>{kFailed}, job.States());
    EXPECT_EQ(std::vector<int>{HOST_ERR_ARRAY_NOT_REACHABLE}, job.ErrorCodes());
    EXPECT_EQ("Error:Unable to delete DFM snap:[bk1] on volume [vol9], filer [fas7], DFM Server "
              "[dfm1]. Reason [Unable to determine if it is a SnapVault base snapshot: no answer]",
              job.Item(0).ErrorText());
    EXPECT_EQ(0, Calls("DFMDeleteBackupInstance"));
    EXPECT_EQ((std::vector<int>{101, 102, 103}), BackupsOf("dfm1"));
    EXPECT_EQ((std::vector<std::string>{"bk1", "bk2", "base"}), SnapshotsOf("fas7", "vol9"));
}

struct KindOneGoneCase {
    const char *name;
    std::uint32_t optionWord;
    int state;
    int result;
    const char *errorText;
    const char *logged;
};

class DfmKindOneSnapshotGone : public DfmDelete,
                               public ::testing::WithParamInterface<KindOneGoneCase> {};

// The file server says it holds no such snapshot: that answers the base question (no base),
// so the server lets go of the backup instances. On a secondary copy the failed deletion on
// the file server is forgiven; a primary snapshot the file server cannot delete fails with
// the array's text.
TEST_P(DfmKindOneSnapshotGone, IsNoBaseAndItsInstancesAreReleased) {
    const KindOneGoneCase &c = GetParam();
    deletetest::RemoveSnapshot("fas7", "vol9", "bk1");
    Job job;
    job.Edit(job.AddDfm("bk1", {101, 102}),
             [&](hostsim::ItemData &d) { d.optionWord = c.optionWord; });
    EXPECT_EQ(c.result, job.Delete());
    EXPECT_EQ(std::vector<int>{c.state}, job.States());
    EXPECT_EQ(c.errorText, job.Item(0).ErrorText());
    EXPECT_EQ(std::vector<int>{103}, BackupsOf("dfm1"));
    EXPECT_EQ(1, Calls("DeleteOntapSnap", "fas7"));
    EXPECT_EQ(1, kdtest::CountLogged(c.logged)) << c.logged;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DfmKindOneSnapshotGone,
    ::testing::Values(
        KindOneGoneCase{"SecondaryCopy", SNAP_OPTIONS_SECONDARY_COPY, kDeleted, 0, "",
                        "Failed to physically delete snapshot[bk1] on volume[vol9], file "
                        "server[fas7].. Ignoring the failure since snapshot is deleted from OCUM "
                        "server."},
        KindOneGoneCase{"Primary", 0, kFailed, 1,
                        "Failed to delete snapshot:[bk1] of volume:[vol9] on file server:[fas7]. "
                        "Reason [The file server refused the deletion: Snapshot [bk1] does not "
                        "exist on volume [vol9]]",
                        "Snapshot [bk1] does not exist on volume [vol9]"}),
    [](const ::testing::TestParamInfo<KindOneGoneCase> &info) {
        return std::string(info.param.name);
    });

// Two devices of one volume: the first item lets go of the shared backup instances and deletes
// the snapshot, the second finds both gone.
TEST_F(DfmDelete, ItemsOfOneVolumeSnapshotShareItsBackupInstances) {
    Job job;
    job.AddDfm("bk1", {101, 102});
    job.AddDfm("bk1", {101, 102});
    EXPECT_EQ(0, job.Delete());
    // Parentheses matter here: they make two elements equal to kDeleted, while braces would make a
    // list of the number 2 and kDeleted.
    EXPECT_EQ(std::vector<int>(2, kDeleted), job.States());
    EXPECT_EQ(std::vector<int>{103}, BackupsOf("dfm1"));
    EXPECT_EQ((std::vector<std::string>{"bk2", "base"}), SnapshotsOf("fas7", "vol9"));
}

// An OCUM server keeps backups of a 7-mode primary: marked for deletion, the snapshot is then
// deleted on the file server, and an item whose snapshot stays there is not deleted.
TEST_F(DfmDelete, AMarkedSnapshotThatItsSevenModePrimaryKeepsIsNotCounted) {
    // The mark on the server succeeds; the fault hits the step after it, the deletion on fas7.
    sim::FailNext("DeleteOntapSnap", MO_ERR_VOLUME_OFFLINE, "volume is offline");
    Job job;
    // Replacing the control host id sends the item to ocum1 instead of dfm1, as the mark expected
    // below shows.
    job.Edit(job.AddDfm("bk1", {101}),
             [](hostsim::ItemData &d) { d.metadata[SM_MDT_DFM_CONTROL_HOST_ID] = {"31"}; });
    EXPECT_EQ(1, job.Delete());
    EXPECT_EQ(std::vector<int>{kFailed}, job.States());
    EXPECT_EQ(std::vector<int>{HOST_ERR_VOLUME_OFFLINE}, job.ErrorCodes());
    // The mark is set before the physical deletion and is not taken back when that fails. Its key
    // reads file server, volume, snapshot.
    EXPECT_EQ(std::set<std::string>{"fas7:vol9:bk1"}, MarkedOn("ocum1"));
    EXPECT_EQ((std::vector<std::string>{"bk1", "bk2", "base"}), SnapshotsOf("fas7", "vol9"));
}

TEST_F(DfmDelete, KeptBackupInstancesStillLetTheSnapshotGo) {
    Job job;
    // The option protects the backup instances, not the snapshot: bk1 is no SnapVault base, so it
    // is still deleted on fas7, unlike the InstancesKept case above.
    job.Edit(job.AddDfm("bk1", {101, 102}),
             [](hostsim::ItemData &d) { d.optionBits = SNAP_OPT_LREP_DESTINATION; });
    EXPECT_EQ(0, job.Delete());
    EXPECT_EQ(std::vector<int>{kDeleted}, job.States());
    EXPECT_EQ((std::vector<int>{101, 102, 103}), BackupsOf("dfm1"));
    // One line for each recorded instance, here 101 and 102; 103 is not recorded on the item and
    // is not mentioned.
    EXPECT_EQ(2, kdtest::CountLoggedContaining("Not deleting backupinstance id :["));
    EXPECT_EQ((std::vector<std::string>{"bk2", "base"}), SnapshotsOf("fas7", "vol9"));
}

TEST_F(DfmDelete, ABusyPrimarySnapshotFailsAfterTheServerLetGo) {
    // The next test injects the same fault. Without the secondary copy option, as here, a busy
    // snapshot makes the item fail.
    sim::FailNext("DeleteOntapSnap", MO_ERR_SNAPSHOT_BUSY, "snapshot is busy");
    Job job;
    job.AddDfm("bk1", {101});
    EXPECT_EQ(1, job.Delete());
    EXPECT_EQ(std::vector<int>{kFailed}, job.States());
    EXPECT_EQ(1, kdtest::CountLoggedContaining(
                     "Error:Unable to delete snap because snap is busy, continuing"));
}

TEST_F(DfmDelete, AFailedPhysicalDeleteOfASecondaryCopyIsForgiven) {
    sim::FailNext("DeleteOntapSnap", MO_ERR_SNAPSHOT_BUSY, "snapshot is busy");
    Job job;
    // The flag belongs in optionWord, a different field from optionBits, which carries
    // SNAP_OPT_LREP_DESTINATION. With it set, the busy error is logged and the item still counts
    // as deleted.
    job.Edit(job.AddDfm("bk1", {101}),
             [](hostsim::ItemData &d) { d.optionWord = SNAP_OPTIONS_SECONDARY_COPY; });
    EXPECT_EQ(0, job.Delete());
    EXPECT_EQ(std::vector<int>{kDeleted}, job.States());
    EXPECT_EQ(1, kdtest::CountLoggedContaining("Ignoring the failure since snapshot is deleted"));
}

TEST_F(DfmDelete, AnOcumSnapshotIsMarkedAndLeftToTheServer) {
    Job job;
    job.AddOcumSecondary("bk1");
    EXPECT_EQ(0, job.Delete());
    EXPECT_EQ(std::vector<int>{kDeleted}, job.States());
    EXPECT_EQ(std::set<std::string>{"svm2:volS:bk1"}, MarkedOn("ocum1"));
    // Called without a system name, Calls counts over all file servers, so no server was asked to
    // delete the snapshot; the mark alone makes the item deleted.
    EXPECT_EQ(0, Calls("DeleteOntapSnap"));
}

TEST_F(DfmDelete, AMovedSnapshotIsMarkedAtItsNewPlace) {
    // The move happens in the world only. The item added below still records volS, so the deletion
    // has to learn the new place from the server.
    deletetest::MoveOcumBackup();
    Job job;
    job.AddOcumSecondary("bk1");
    EXPECT_EQ(0, job.Delete());
    EXPECT_EQ(std::vector<int>{kDeleted}, job.States());
    // The mark names volM and not the recorded volS. Had the old place been marked, the key would
    // read svm2:volS:bk1.
    EXPECT_EQ(std::set<std::string>{"svm2:volM:bk1"}, MarkedOn("ocum1"));
    EXPECT_EQ(1, kdtest::CountLogged("New Path\t\t: [/vol/volM/lun1]."));
    EXPECT_EQ(
        1, kdtest::CountLogged("+++++++++ Successfully marked snap:[bk1] for deletion+++++++++"));
}

struct GoneCase {
    const char *name;
    std::function<void()> world; // after the snapshot vanished
    int state;
    int errorCode;
    const char *logged;
    const char *reason; // the item's text after its failure line, "" for a deleted item
};

class DfmSnapshotGone : public DfmDelete, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(DfmSnapshotGone, CountsOnlyWhenItsVolumeIsHealthyOrUnknown) {
    const GoneCase &c = GetParam();
    deletetest::RemoveSnapshot("svm2", "volS", "bk1");
    c.world();
    Job job;
    job.AddOcumSecondary("bk1");
    EXPECT_EQ(c.state == kDeleted ? 0 : 1, job.Delete());
    EXPECT_EQ(std::vector<int>{c.state}, job.States());
    EXPECT_EQ(std::vector<int>{c.errorCode}, job.ErrorCodes());
    EXPECT_EQ(1, kdtest::CountLoggedContaining(c.logged)) << c.logged;
    EXPECT_EQ(*c.reason ? "Error:Unable to delete DFM snap:[bk1] on volume [volS], filer [svm2], "
                          "DFM Server [ocum1]. " +
                              std::string(c.reason)
                        : std::string(),
              job.Item(0).ErrorText());
    EXPECT_TRUE(MarkedOn("ocum1").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DfmSnapshotGone,
    ::testing::Values(
        GoneCase{"VolumeOnline", [] {}, kDeleted, 0, "is online as per OCUM server[ocum1]", ""},
        GoneCase{"VolumeOffline", [] { deletetest::SetVolumeOffline("svm2", "volS"); }, kFailed,
                 HOST_ERR_VOLUME_OFFLINE, "Snap deletion will be tried on next attempt.",
                 "Reason [Volume for path[/vol/volS/lun1] on filer[svm2] is not online as per "
                 "OCUM server[ocum1] and hence the snapshot cannot be marked for deletion. Snap "
                 "deletion will be tried on next attempt.]"},
        GoneCase{"VolumeNotSeen",
                 [] { sim::FailNext("DFMVolumeList", MO_ERR_NO_VOLUME, "unknown volume"); },
                 kDeleted, 0, "is not seen by OCUM server[ocum1]. Treating this as success", ""},
        GoneCase{"VolumeListFails",
                 [] { sim::FailNext("DFMVolumeList", MO_ERR_CONNECTION, "server busy"); }, kFailed,
                 HOST_ERR_ARRAY_NOT_REACHABLE, "Error:Unable to delete DFM snap:[bk1]",
                 "Reason [The snapshot is not found and OCUM server [ocum1] could not say whether "
                 "its volume for path[/vol/volS/lun1] on filer[svm2] is online: server busy]"}),
    [](const ::testing::TestParamInfo<GoneCase> &info) { return std::string(info.param.name); });

// The backup's recorded primary place lacks its path: the server cannot be asked where it is.
TEST_F(DfmDelete, AMoveQuestionWithIncompleteInputsSaysTheRecordIsIncomplete) {
    deletetest::MoveOcumBackup();
    Job job;
    // The value holds array, volume, snapshot and path, separated by bars. Nothing follows the
    // last bar, so the path is empty while the other three parts are intact.
    job.Edit(job.AddOcumSecondary("bk1"),
             [](hostsim::ItemData &d) { d.metadata[SM_MDT_SNAP_UUID] = {"svm1|volA|bk1|"}; });
    EXPECT_EQ(1, job.Delete());
    EXPECT_EQ(std::vector<int>{kFailed}, job.States());
    // The error points at the stored record and not at a connection, because the question was
    // never sent to the server.
    EXPECT_EQ(std::vector<int>{HOST_ERR_SNAPSHOT_INFO_UNREADABLE}, job.ErrorCodes());
    EXPECT_EQ("Error:Unable to delete DFM snap:[bk1] on volume [volS], filer [svm2], DFM Server "
              "[ocum1]. Reason [The snapshot is not at its recorded place and its recorded "
              "primary or secondary location is incomplete, so the OCUM server could not be "
              "asked where the backup is now]",
              job.Item(0).ErrorText());
    EXPECT_EQ(1, kdtest::CountLoggedContaining("Error: INVALID PARAMS."));
    EXPECT_TRUE(MarkedOn("ocum1").empty());
}

struct UnansweredMoveCase {
    const char *name;
    std::function<void()> fault;
};

class DfmMoveUnanswered : public DfmDelete,
                          public ::testing::WithParamInterface<UnansweredMoveCase> {};

// The server does not find the backup at its recorded place and cannot say where it moved it:
// the backup may lie elsewhere, so the item is not taken for deleted.
TEST_P(DfmMoveUnanswered, KeepsTheItemFailedWithTheReason) {
    // The backup must have moved first: the question where it is now comes up only when the
    // snapshot is not at its recorded place.
    deletetest::MoveOcumBackup();
    GetParam().fault();
    Job job;
    job.AddOcumSecondary("bk1");
    EXPECT_EQ(1, job.Delete());
    EXPECT_EQ(std::vector<int>{kFailed}, job.States());
    EXPECT_EQ(std::vector<int>{HOST_ERR_ARRAY_NOT_REACHABLE}, job.ErrorCodes());
    EXPECT_EQ(
        "Error:Unable to delete DFM snap:[bk1] on volume [volS], filer [svm2], DFM Server "
        "[ocum1]. Reason [The snapshot is not at its recorded place and the OCUM server could "
        "not say where the backup is now]",
        job.Item(0).ErrorText());
    EXPECT_TRUE(MarkedOn("ocum1").empty());
    // The volume check must not be reached. With volS online it would take the missing snapshot
    // for gone and count the item as deleted, although the backup lies in volM.
    EXPECT_EQ(0, Calls("DFMVolumeList"));
}

INSTANTIATE_TEST_SUITE_P(Cases, DfmMoveUnanswered,
                         ::testing::Values(UnansweredMoveCase{"ServerObject",
                                                              [] {
                                                                  // The second call is the one made to ask for the new
                                                                  // place. Failing the first would stop the item
                                                                  // earlier, with the text about the ontap object that
                                                                  // AnUnreachableServerLeavesOnlyItsItemsFailed
                                                                  // expects.
                                                                  sim::FailNth("getInstance", 2,
                                                                               MO_ERR_CONNECTION,
                                                                               "server down");
                                                              }},
                                           UnansweredMoveCase{
                                               "Location",
                                               [] {
                                                   // Here the server object is obtained and only the
                                                   // location query fails; both cases must end with the
                                                   // same reason.
                                                   sim::FailNext("DFMGetBackupLocation",
                                                                 MO_ERR_CONNECTION, "no answer");
                                               }}),
                         [](const ::testing::TestParamInfo<UnansweredMoveCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(DfmDelete, AFileServerThatCannotBeConnectedKeepsItsBackup) {
    deletetest::SetUnreachable("cl2");
    Job job;
    job.AddOcumSecondary("bk1");
    EXPECT_EQ(1, job.Delete());
    EXPECT_EQ(std::vector<int>{kFailed}, job.States());
    EXPECT_EQ(1, kdtest::CountLogged("Failed to get connection object for file server[svm2]"));
    EXPECT_EQ(std::vector<int>{HOST_ERR_SOCKET_CONNECT}, job.ErrorCodes());
    EXPECT_TRUE(MarkedOn("ocum1").empty());
}

TEST_F(DfmDelete, AMarkRefusedForAnotherReasonFails) {
    sim::FailNext("DFMMarkSnapshotForDeletion", MO_ERR_CONNECTION, "server busy");
    Job job;
    job.AddOcumSecondary("bk1");
    EXPECT_EQ(1, job.Delete());
    EXPECT_EQ(std::vector<int>{kFailed}, job.States());
    // The refusal does not say that the snapshot is missing, so there is no reason to ask about
    // its volume, and an online volume cannot turn the failure into a success.
    EXPECT_EQ(0, Calls("DFMVolumeList"));
}

TEST_F(DfmDelete, AnUnreachableServerLeavesOnlyItsItemsFailed) {
    // Every attempt to get a server object fails. The svm1 item goes to its file server directly
    // and needs no such object, so it is still deleted and the result is 2.
    sim::FailEvery("getInstance", MO_ERR_CONNECTION, "server down");
    Job job;
    job.AddOcumSecondary("bk1");
    job.Add("svm1", "volA", "bk1", "/vol/volA/lun1");
    EXPECT_EQ(2, job.Delete());
    EXPECT_EQ((std::vector<int>{kFailed, kDeleted}), job.States());
    EXPECT_EQ((std::vector<int>{HOST_ERR_ARRAY_NOT_REACHABLE, 0}), job.ErrorCodes());
    EXPECT_EQ("Snapshot:[bk1] on volume:[volS] not deleted. Reason [Failed to create ontap object "
              "for oncommand server:[ocum1].]",
              job.Item(0).ErrorText());
    // At least once, because the number of attempts to create the object is not fixed here.
    EXPECT_LE(1,
              kdtest::CountLogged("Failed to create ontap object for oncommand server:[ocum1]."));
}

// The batch of a whole retention cycle: 7-mode and cluster snapshots, a SnapVault base, a
// Hyper-V LUN clone, a DFM backup, an OCUM secondary and a backup the OCUM server moved.
TEST_F(DfmDelete, AMixedBatchReachesEveryItemsStateAndReason) {
    std::string cloneName;
    // The item added below records only hv1 and the path of the source LUN. The deletion has to
    // arrive at the same clone name from these, so the test takes the name from the shared
    // function.
    GetLunCloneName("hv1", "/vol/volB/lun1", 0, cloneName);
    {
        // The block ends the lock before the helpers and the deletion work on the same world.
        sim::Lock lock(sim::WorldMutex());
        sim::Vserver &svm1 = *sim::FindSystem(sim::TheWorld(), "svm1");
        // A copy and not a reference, so that the new path and parent do not change lun1 itself.
        sim::Lun clone = *sim::FindLun(svm1, "/vol/volB/lun1");
        clone.path = "/vol/volB/" + cloneName;
        clone.cloneParent = "/vol/volB/lun1";
        sim::FindVolume(svm1, "volB")->luns.push_back(clone);
    }
    deletetest::MoveOcumBackup();
    Job job;
    job.Add("svm1", "volA", "bk1", "/vol/volA/lun1");
    job.Add("fas7", "vol9", "bk2", "/vol/vol9/lun1");
    job.Add("fas7", "vol9", "base", "/vol/vol9/lun1");
    // The flag makes the deletion look for the LUN clone instead of a snapshot named hv1.
    job.Edit(job.Add("svm1", "volB", "hv1", "/vol/volB/lun1"),
             [](hostsim::ItemData &d) { d.stateFlags = SNAP_STATE_LUN_CLONE_INSTEAD_OF_SNAPSHOT; });
    job.AddDfm("bk1", {101, 102});
    job.AddOcumSecondary("bk1"); // moved to volM
    // Five of the six items are deleted. The third one, base, is refused as a SnapVault base,
    // which gives the partial result.
    EXPECT_EQ(2, job.Delete());
    EXPECT_EQ((std::vector<int>{kDeleted, kDeleted, kFailed, kDeleted, kDeleted, kDeleted}),
              job.States());
    EXPECT_EQ(std::vector<std::string>{"bk2"}, SnapshotsOf("svm1", "volA"));
    // bk2 went with the second item and bk1 with the DFM item: both routes deleted from the same
    // volume in one batch.
    EXPECT_EQ(std::vector<std::string>{"base"}, SnapshotsOf("fas7", "vol9"));
    EXPECT_EQ(std::vector<int>{103}, BackupsOf("dfm1"));
    EXPECT_EQ(std::set<std::string>{"svm2:volM:bk1"}, MarkedOn("ocum1"));
    // Taken only after the helper calls above, for the direct reads of the world that follow.
    sim::Lock lock(sim::WorldMutex());
    EXPECT_EQ(nullptr,
              sim::FindLun(*sim::FindSystem(sim::TheWorld(), "svm1"), "/vol/volB/" + cloneName));
    // Both counters back at zero show that no file server or server object outlives the call, even
    // with a failed item in the batch.
    EXPECT_EQ(0, sim::TheWorld().counters.liveOntap);
    EXPECT_EQ(0, sim::TheWorld().counters.liveServers);
}

} // namespace
