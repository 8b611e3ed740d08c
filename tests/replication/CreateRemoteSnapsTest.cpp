// kdso_createRemoteSnaps after kdso_prepareRemoteSnaps: one worker per destination array,
// transfers level by level on the world's clock, the replica's location on each item.
#include "ReplicationWorld.h"

#include "host/HostVocabulary.h"
#include "replication/CreateRemoteSnaps.h"
#include "replication/PrepareRemoteSnaps.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/Find.h"

#include <gtest/gtest.h>

#include <cstring>

namespace repltest {
namespace {

// A test adds its items, calls Prepare and then Create. Whatever it changes between the two calls
// is met by Create alone, which is how a destination can be planned for and then fail.
class CreateRemoteSnaps : public ::testing::Test {
  protected:
    void SetUp() override {
        rels = BuildReplWorld();
        // Only the pair svmA and svmB is mapped by default; a test that replicates to another
        // vserver has to add its own mapping.
        AddMapping("svmA", 31, "svmB", 32);
    }
    int Prepare(ReplJob &job) {
        // Loaded here and not in Add, so that the test has its items and relationships in place by
        // then.
        job.LoadDocuments();
        return kdso_prepareRemoteSnaps(job.Items(), job.Count(), &job.util);
    }
    int Create(ReplJob &job) { return kdso_createRemoteSnaps(job.Items(), job.Count(), &job.util); }

    // Adds snapshots to a source volume.
    void AddSnapshots(const std::string &volume, const std::vector<std::string> &names) {
        sim::Builder builder;
        // Naming the existing cluster, vserver and volume takes the builder back to them, so the
        // snapshots land on the volume the world already has.
        builder.Cluster("clA").Vserver("svmA").Volume(volume);
        for (const std::string &name : names)
            builder.Snapshot(name);
    }
    // Sends svmA:vol2 to svmC instead of svmB.
    void MirrorVol2ToSvmC() {
        // Both changes are needed: the relationship must point to the new destination, and the two
        // vservers must be mapped. Call it before Prepare, which plans the transfers.
        EditRelationship(rels.mirror2, [](sim::Relationship &x) {
            x.destination = {"svmC", "vol1_c", ""};
        });
        AddMapping("svmA", 31, "svmC", 33);
    }
    std::vector<std::string> DestinationSnapshots(const std::string &system,
                                                  const std::string &volume) {
        // The lock is held while the names are copied out, so the result can be compared after it
        // is released. The names keep the order of the volume's snapshot list.
        sim::Lock lock(sim::WorldMutex());
        std::vector<std::string> names;
        for (const sim::Snapshot &s :
             sim::FindVolume(*sim::FindSystem(sim::TheWorld(), system), volume)->snapshots)
            names.push_back(s.name);
        return names;
    }
    // Virtual time: the difference between two readings tells how long a run took on the world's
    // clock, without any real waiting.
    std::int64_t Now() {
        sim::Lock lock(sim::WorldMutex());
        return sim::TheWorld().clock.nowMs;
    }
    // Maps a sleep's length in milliseconds to how often it was slept, added up over all workers.
    // Sleeps()[30000] is thus the number of 30-second waits.
    std::map<std::int64_t, int> Sleeps() {
        sim::Lock lock(sim::WorldMutex());
        return sim::TheWorld().clock.sleepsByMs;
    }

    // Names the relationships of the current world, so it has to be assigned again whenever a test
    // rebuilds that world.
    ReplWorld rels;
};

TEST_F(CreateRemoteSnaps, ReplicatesAndRecordsWhereTheReplicaLives) {
    ReplJob job;
    job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
    ASSERT_EQ(0, Prepare(job));
    // Read after Prepare, so the time measured below is that of Create alone.
    const std::int64_t start = Now();
    EXPECT_EQ(0, Create(job));
    hostsim::SnapItem &item = job.Item(0);
    EXPECT_EQ(KDSO::SNAP_STATUS_SNAPPED, item.Status());
    // The location is made of system, volume, snapshot and path, parted by bars. The source's
    // /vol/vol1/lun1 becomes /svmB/vol1_dst/lun1: the item's own path inside the volume is kept
    // and the part before it is replaced.
    EXPECT_EQ("svmB|vol1_dst|SP_1_100|/svmB/vol1_dst/lun1",
              item.Metadata(SM_MDT_SNAP_UUID).value_or(""));
    EXPECT_EQ("svmB", item.Metadata(SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME).value_or(""));
    EXPECT_EQ("SP_1_100", item.Data().snapName);
    // The item was added for svmA; its array now names the destination.
    EXPECT_EQ("svmB", item.Data().arrayName);
    EXPECT_EQ(0, item.ErrorCode());
    EXPECT_EQ((std::vector<std::string>{"SP_1_100"}), DestinationSnapshots("svmB", "vol1_dst"));
    // The equal GUID shows that this is a copy of the source snapshot; the name alone would not,
    // because a replica can carry another name.
    EXPECT_EQ(SnapshotGuid("svmA", "vol1", "SP_1_100"),
              SnapshotGuid("svmB", "vol1_dst", "SP_1_100"));
    // The one-minute transfer took two 30-second polls of virtual time.
    EXPECT_EQ(60000, Now() - start);
    EXPECT_EQ(1, item.Logs().empty() ? 0 : kdtest::CountEqual(item.Logs(), "Status : [SUCCESS]"));
}

TEST_F(CreateRemoteSnaps, SnapshotsForOneDestinationPathRunLevelByLevel) {
    // These two are not in the basic world and must exist on the source before the run is
    // prepared.
    AddSnapshots("vol1", {"SP_1_200", "SP_1_300"});
    ReplJob job;
    // Three snapshots for one destination path cannot run together, so they are spread over levels
    // 0, 1 and 2. The item on vol2 has a path of its own and joins level 0.
    job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
    job.Add("svmA", "vol1", "SP_1_200", "/vol/vol1/lun1");
    job.Add("svmA", "vol1", "SP_1_300", "/vol/vol1/lun1");
    job.Add("svmA", "vol2", "SP_1_100", "/vol/vol2/lun1");
    ASSERT_EQ(0, Prepare(job));
    EXPECT_EQ(0, Create(job));
    EXPECT_EQ(1, CountLoggedContaining(
                     "Adding source snapshot[SP_1_200], source path[svmA:vol1] to level[1]"));
    EXPECT_EQ(1, CountLoggedContaining(
                     "Adding source snapshot[SP_1_300], source path[svmA:vol1] to level[2]"));
    EXPECT_EQ((std::vector<std::string>{"SP_1_100", "SP_1_200", "SP_1_300"}),
              DestinationSnapshots("svmB", "vol1_dst"));
    // The second volume's transfer ran beside the first level's.
    std::vector<std::string> updates;
    {
        // The inner block releases the mutex as soon as the call log has been read.
        sim::Lock lock(sim::WorldMutex());
        for (const sim::CallRecord &call : sim::TheWorld().counters.log)
            if (call.method == "StartSVSMUpdate")
                updates.push_back(call.targets.at(0) + " " + call.targets.at(1));
    }
    // Both transfers of the first level start before SP_1_200, and SP_1_300 comes last: a level
    // begins only when the one before it is done.
    EXPECT_EQ((std::vector<std::string>{"svmB:vol1_dst SP_1_100", "svmB:vol2_dst SP_1_100",
                                        "svmB:vol1_dst SP_1_200", "svmB:vol1_dst SP_1_300"}),
              updates);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(KDSO::SNAP_STATUS_SNAPPED, job.Item(i).Status()) << i;
}

TEST_F(CreateRemoteSnaps, AnUnreachableDestinationFailsOnlyItsOwnItems) {
    MirrorVol2ToSvmC();
    ReplJob job;
    job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
    job.Add("svmA", "vol2", "SP_1_100", "/vol/vol2/lun1");
    ASSERT_EQ(0, Prepare(job));
    // Switched off after Prepare, so the transfer to svmC is already planned and the failure
    // occurs in its worker.
    SetReachable("clC", false);
    // 2 is the mixed result, with one item copied and one failed. The tests expect 0 when all
    // items end well and 1 when their only item fails.
    EXPECT_EQ(2, Create(job));
    EXPECT_EQ(KDSO::SNAP_STATUS_SNAPPED, job.Item(0).Status());
    EXPECT_EQ(KDSO::SNAP_STATUS_SNAP_FAILED, job.Item(1).Status());
    EXPECT_EQ(HOST_ERR_SNAPSHOT_FAILED, job.Item(1).ErrorCode());
    EXPECT_EQ("Replication Failed on File Server.", job.Item(1).ErrorText());
    // This entry is written for a finished replica only, so a failed item must not have it.
    EXPECT_FALSE(job.Item(1).Metadata(SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME).has_value());
    EXPECT_EQ(1, CountLogged("Failed to connect to file server[svmC]."));
}

TEST_F(CreateRemoteSnaps, TwoDestinationArraysReplicateSideBySide) {
    MirrorVol2ToSvmC();
    ReplJob job;
    job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
    job.Add("svmA", "vol2", "SP_1_100", "/vol/vol2/lun1");
    ASSERT_EQ(0, Prepare(job));
    const std::int64_t start = Now();
    EXPECT_EQ(0, Create(job));
    // Both workers poll their one-minute transfers at the same time.
    EXPECT_EQ(60000, Now() - start);
    // Two workers with two polls each make four sleeps, yet the clock moved by only 60 seconds.
    // One after the other they would have taken 120.
    EXPECT_EQ(4, Sleeps()[30000]);
    EXPECT_EQ("svmC|vol1_c|SP_1_100|/svmC/vol1_c/lun1",
              job.Item(1).Metadata(SM_MDT_SNAP_UUID).value_or(""));
}

TEST_F(CreateRemoteSnaps, ABusyRelationshipIsRetriedThenReportedForALaterRun) {
    ReplJob job;
    job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
    ASSERT_EQ(0, Prepare(job));
    // The running transfer is of another snapshot and lasts 24 hours, far longer than the retries,
    // so the relationship never becomes free during the run.
    MakeBusy(rels.mirror1, "someone-elses", 24LL * 3600 * 1000);
    EXPECT_EQ(1, Create(job));
    const hostsim::ItemData data = job.Item(0).Data();
    // 15 waits of 30 seconds are 450 seconds, or seven and a half minutes, after which the worker
    // gives up.
    EXPECT_EQ(15, Sleeps()[30000]);
    // The errors are kept in order: first the precise reason, then the general one for the item.
    ASSERT_EQ(2u, data.errors.size());
    EXPECT_EQ(HOST_ERR_REPLICATION_FAILED, data.errors[0].code);
    EXPECT_NE(
        std::string::npos,
        data.errors[0].text.find(
            "is in a 'transferring' state.The replication will be re-attempted after sometime."));
    EXPECT_EQ(HOST_ERR_SNAPSHOT_FAILED, data.errors[1].code);
    EXPECT_EQ("Replication Failed on File Server.", data.errors[1].text);
    // The item still counts as failed in this run; this separate status is what says that a later
    // run may try again.
    EXPECT_EQ(KDSO::SNAP_REPLICATION_RETRY_LATER, data.replicationStatus);
    EXPECT_EQ(KDSO::SNAP_STATUS_SNAP_FAILED, data.status);
}

TEST_F(CreateRemoteSnaps, ATransferOfThisSnapshotAlreadyRunningIsAdopted) {
    ReplJob job;
    job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
    ASSERT_EQ(0, Prepare(job));
    // This time the running transfer carries the snapshot that the item wants, and it ends after
    // 90 seconds.
    MakeBusy(rels.mirror1, "SP_1_100", 90000);
    EXPECT_EQ(0, Create(job));
    // The update is still asked for once. As the relationship is busy with the right snapshot, the
    // worker follows that transfer and does not enter the retry loop.
    EXPECT_EQ(1, sim::CallCount("StartSVSMUpdate"));
    EXPECT_EQ(0, CountLoggedContaining("is in use. Retry after 30 secs"));
    EXPECT_EQ(KDSO::SNAP_STATUS_SNAPPED, job.Item(0).Status());
}

TEST_F(CreateRemoteSnaps, ItemsOfOneSnapshotAndDestinationShareOneTransfer) {
    ReplJob job;
    job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
    // Differs from the first item in its path only. Items are joined by snapshot and destination,
    // so one transfer serves both, while each keeps its own path in the location recorded below.
    job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/dir/file");
    ASSERT_EQ(0, Prepare(job));
    EXPECT_EQ(0, Create(job));
    EXPECT_EQ(1, sim::CallCount("StartSVSMUpdate"));
    EXPECT_EQ("svmB|vol1_dst|SP_1_100|/svmB/vol1_dst/lun1",
              job.Item(0).Metadata(SM_MDT_SNAP_UUID).value_or(""));
    EXPECT_EQ("svmB|vol1_dst|SP_1_100|/svmB/vol1_dst/dir/file",
              job.Item(1).Metadata(SM_MDT_SNAP_UUID).value_or(""));
}

TEST_F(CreateRemoteSnaps, AnUpdateThatFailedWithoutAnIdEndsAfterTheSnapshotSearches) {
    ReplJob job;
    job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
    ASSERT_EQ(0, Prepare(job));
    // Fails a single call, so there is no operation whose progress could be followed.
    sim::FailNext("StartSVSMUpdate", 13, "refused");
    EXPECT_EQ(1, Create(job));
    // The worker then looks for the snapshot on the destination by its version id, in case it is
    // there all the same. It lists the volume three times before the item fails.
    EXPECT_EQ(3, sim::CallCount("GetSnapShotListCMODE", "svmB"));
    EXPECT_NE(std::string::npos,
              job.Item(0).ErrorText().find("Failed to find snapshot with version id["));
    EXPECT_EQ(KDSO::SNAP_STATUS_SNAP_FAILED, job.Item(0).Status());
}

TEST_F(CreateRemoteSnaps, AQueuedTransferKeepsTheLevelPolling) {
    EditRelationship(rels.mirror1, [](sim::Relationship &x) { x.queueMs = 120000; });
    ReplJob job;
    job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
    ASSERT_EQ(0, Prepare(job));
    const std::int64_t start = Now();
    EXPECT_EQ(0, Create(job));
    // 120 seconds in the queue and 60 of transfer: a queued transfer counts as unfinished, so the
    // level must not end at the first poll.
    EXPECT_EQ(180000, Now() - start);
    EXPECT_EQ(KDSO::SNAP_STATUS_SNAPPED, job.Item(0).Status());
}

TEST_F(CreateRemoteSnaps, AQueuedTransferOfAnotherRequestIsWaitedFor) {
    ReplJob job;
    job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
    ASSERT_EQ(0, Prepare(job));
    // Someone else's update of the same snapshot is queued for a minute; ours is refused.
    EditRelationship(rels.mirror1, [](sim::Relationship &x) {
        sim::Transfer queued;
        queued.operationId = "op-queued";
        queued.snapshot = "SP_1_100";
        // Starts 60 seconds from now and ends 30 seconds later, so a poll meets it first while it
        // is still waiting.
        queued.startMs = sim::TheWorld().clock.nowMs + 60000;
        queued.endMs = queued.startMs + 30000;
        x.transfers.push_back(queued);
        x.status = "queued";
    });
    sim::FailNext("StartSVSMUpdate", 13, "refused");
    EXPECT_EQ(0, Create(job));
    // At least one line, because the number of polls that see the queue is not part of the rule.
    EXPECT_GE(CountLoggedContaining("is in a queued state."), 1);
    EXPECT_EQ(KDSO::SNAP_STATUS_SNAPPED, job.Item(0).Status());
}

TEST_F(CreateRemoteSnaps, ATemporaryDeduplicationNameTable) {
    struct Case {
        const char *name;
        std::string temporaryName;
        // The time in milliseconds until the temporary name gives way to the real one; -1 means
        // that it never does.
        std::int64_t temporaryMs;
        std::string replicaName;
        int dedupChecks; // 30-second sleeps after the two polls of the transfer
    } cases[] = {
        {"the name settles after 90 s", "snapmirrorPreSE.3.SP_1_100", 90000, "SP_1_100", 3},
        {"never settles, the product's name follows the last dot", "snapmirrorPreSE.9.RJ_42", -1,
         "RJ_42", 15},
        {"never settles, nothing to take", "snapmirrorSE_pending", -1, "snapmirrorSE_pending", 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Sleeps and the clock belong to the world, so each row needs a new one for its count to
        // start at zero. The world made by SetUp is dropped as well.
        sim::ResetWorld();
        rels = BuildReplWorld();
        AddMapping("svmA", 31, "svmB", 32);
        EditRelationship(rels.mirror1, [&](sim::Relationship &x) {
            x.temporaryName = c.temporaryName;
            x.temporaryMs = c.temporaryMs;
        });
        ReplJob job;
        job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
        ASSERT_EQ(0, Prepare(job));
        EXPECT_EQ(0, Create(job));
        // When the name never settles, the text after its last dot is taken:
        // "snapmirrorPreSE.9.RJ_42" gives "RJ_42". The third name has no dot and is recorded as it
        // is. The run succeeds in all three rows.
        EXPECT_EQ(c.replicaName, job.Item(0).Data().snapName);
        // Two polls for the transfer plus the checks of the name. For the first row 90 seconds
        // make three checks, so five sleeps; the other two rows use up all 15 checks and reach 17.
        EXPECT_EQ(2 + c.dedupChecks, Sleeps()[30000]);
    }
}

TEST_F(CreateRemoteSnaps, AFlexGroupUpdateAdoptsTheRunningOperation) {
    // Changed before Prepare, so both calls see the relationship as a FlexGroup one.
    EditRelationship(rels.mirror1, [](sim::Relationship &x) { x.flexGroup = true; });
    ReplJob job;
    job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
    ASSERT_EQ(0, Prepare(job));
    EXPECT_EQ(0, Create(job));
    EXPECT_EQ(1, CountLoggedContaining("The current operationID for flexgroup replication is ["));
    EXPECT_EQ(0, CountLoggedContaining("The current operationID for flexgroup replication is "
                                       "[00000000-0000-0000-0000-000000000000]"));
    EXPECT_EQ(KDSO::SNAP_STATUS_SNAPPED, job.Item(0).Status());
}

TEST_F(CreateRemoteSnaps, AMirrorVaultGetsItsAdditionalUpdate) {
    // Type 5 is the mirror-vault, a relationship that a vault copy accepts.
    EditRelationship(rels.mirror1, [](sim::Relationship &x) { x.type = 5; });
    ReplJob job(4); // a vault copy over the mirror-vault relationship
    job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
    // The plain vault is taken out of the way: it becomes a mirror, which a vault copy ignores.
    EditRelationship(rels.vault1, [](sim::Relationship &x) { x.type = 3; });
    ASSERT_EQ(0, Prepare(job));
    EXPECT_EQ(0, Create(job));
    // One update is the transfer itself, the other is the additional one, whose success the log
    // line below confirms.
    EXPECT_EQ(2, sim::CallCount("StartSVSMUpdate"));
    EXPECT_EQ(1, CountLoggedContaining("Successfully updated the mirror vault relationship for "
                                       "destination path [svmB:vol1_dst]"));
}

TEST_F(CreateRemoteSnaps, FlexGroupSourcesLearnWhetherTheDestinationIsAtLeast97) {
    MirrorVol2ToSvmC(); // svmC runs 9.6, svmB 9.8
    ReplJob job;
    job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
    job.Add("svmA", "vol2", "SP_1_100", "/vol/vol2/lun1");
    // The same volume and snapshot as the first item but without any flags, to show that the flags
    // are handled for each item and not for each transfer.
    job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun2");
    for (std::size_t i = 0; i < 2; ++i)
        job.Item(i).Update([](hostsim::ItemData &d) {
            // Both flags are set beforehand, so the run has something to take away: the 9.7 flag
            // must go where the destination is older.
            d.stateFlags = SNAP_STATE_FLEXGROUP_VOLUME | SNAP_STATE_SNAPDIFF_OR_ONTAP_9_7;
        });
    ASSERT_EQ(0, Prepare(job));
    EXPECT_EQ(0, Create(job));
    EXPECT_EQ(SNAP_STATE_FLEXGROUP_VOLUME | SNAP_STATE_SNAPDIFF_OR_ONTAP_9_7,
              job.Item(0).Data().stateFlags);
    EXPECT_EQ(SNAP_STATE_FLEXGROUP_VOLUME, job.Item(1).Data().stateFlags);
    // svmB is new enough, but an item that is not from a FlexGroup volume gets no flag added.
    EXPECT_EQ(0u, job.Item(2).Data().stateFlags);
}

TEST_F(CreateRemoteSnaps, NoItemsTouchesNothing) {
    ReplJob job;
    EXPECT_EQ(1, kdso_createRemoteSnaps(job.Items(), 0, &job.util));
    // Counted before the next call, so that a line logged for the null array cannot change the
    // number.
    EXPECT_EQ(1, CountLogged("Status : [FAIL]"));
    // A null array is refused even though the count says two items, so it is never indexed.
    EXPECT_EQ(1, kdso_createRemoteSnaps(nullptr, 2, &job.util));
}

TEST_F(CreateRemoteSnaps, ItemReadFailuresTable) {
    struct Case {
        const char *name;
        std::string metadata; // replaces the replication metadata
        int code;
        std::string text;
    } cases[] = {
        {"no metadata", "", HOST_ERR_SNAPSHOT_FAILED,
         "KDSnapEngineNetApp::kdso_createRemoteSnaps Unable to get replication information from "
         "the snap metadata"},
        {"a destination array management does not know", "nowhere|nowhere:v|svmA:vol1|g|false|",
         HOST_ERR_SNAPSHOT_FAILED, " Unable to get replication information from the snap metadata"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReplJob job;
        job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
        job.Item(0).Update([&](hostsim::ItemData &d) {
            // An empty entry in the table means that the key is missing altogether, not that it
            // holds an empty value.
            if (c.metadata.empty())
                d.metadata.erase(SM_MDT_REPLICATION_METADATA);
            else
                d.metadata[SM_MDT_REPLICATION_METADATA] = {c.metadata};
        });
        // Create runs without Prepare here, because the row itself decides what the item's
        // metadata holds.
        EXPECT_EQ(1, Create(job));
        EXPECT_EQ(KDSO::SNAP_STATUS_SNAP_FAILED, job.Item(0).Status());
        EXPECT_EQ(c.code, job.Item(0).ErrorCode());
        EXPECT_NE(std::string::npos, job.Item(0).ErrorText().find(c.text))
            << job.Item(0).ErrorText();
    }
}

TEST_F(CreateRemoteSnaps, RunFailuresTable) {
    struct Case {
        const char *name;
        // Run after Prepare has succeeded, so that the fault hits the creation only.
        std::function<void(ReplJob &)> arrange;
        int code; // 0: none
        std::string text;
    } cases[] = {
        {"the copy type is neither vault nor mirror",
         [](ReplJob &job) {
             // 9 is a copy type that is neither of the two known ones, so no source can be chosen
             // for it.
             job.Item(0).Update(
                 [](hostsim::ItemData &d) { d.values[KDSO::GET_SNAP_COPY_TYPE] = 9; });
         },
         HOST_ERR_SNAPSHOT_FAILED, "Unable to get source copy information "},
        {"the source location is gone",
         [](ReplJob &job) {
             job.Item(0).Update(
                 [](hostsim::ItemData &d) { d.metadata.erase(SM_MDT_SOURCE_SNAP_UUID); });
         },
         HOST_ERR_STORAGE_LAYOUT, "Unable to get the array and volume information"},
        {"the worker cannot be started",
         [](ReplJob &) {
             sim::Lock lock(sim::WorldMutex());
             // Lets a thread start fail. The item then ends as failed without an error of its own,
             // which is why this row expects code 0.
             sim::TheWorld().machine.faults.threadStarts = 1;
         },
         0, ""},
        {"the transfer is refused",
         [](ReplJob &) { sim::FailEvery("StartSVSMUpdate", 13, "refused"); },
         HOST_ERR_SNAPSHOT_FAILED, "Failed to find snapshot with version id["},
        {"the destination cannot be listed after the transfer",
         [](ReplJob &) { sim::FailEvery("GetSnapShotListCMODE", 13, "listing refused"); },
         HOST_ERR_SNAPSHOT_FAILED, "] could not be verified: listing refused"},
        {"the progress cannot be read",
         [](ReplJob &) { sim::FailEvery("GetSnapMirrorInfoCMode", 13, "no"); },
         HOST_ERR_SNAPSHOT_FAILED, "Replication Failed on File Server."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Some rows use FailEvery, whose fault goes on for every later call; a new world for each
        // row keeps it from reaching the next one.
        sim::ResetWorld();
        rels = BuildReplWorld();
        AddMapping("svmA", 31, "svmB", 32);
        ReplJob job;
        job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
        ASSERT_EQ(0, Prepare(job));
        c.arrange(job);
        EXPECT_EQ(1, Create(job));
        EXPECT_EQ(KDSO::SNAP_STATUS_SNAP_FAILED, job.Item(0).Status());
        EXPECT_EQ(c.code, job.Item(0).ErrorCode());
        EXPECT_NE(std::string::npos, job.Item(0).ErrorText().find(c.text))
            << job.Item(0).ErrorText();
        // Whatever the failure, the item must not name a destination that holds no verified
        // replica.
        EXPECT_FALSE(job.Item(0).Metadata(SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME).has_value());
    }
}

TEST_F(CreateRemoteSnaps, AlreadyCopiedItemsCountWithoutATransfer) {
    ReplJob job;
    job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1").Update([](hostsim::ItemData &d) {
        // Set before the run, as though an earlier one had copied the item; Prepare is not needed
        // for it.
        d.status = KDSO::SNAP_STATUS_SNAPPED;
    });
    EXPECT_EQ(0, Create(job));
    EXPECT_EQ(0, sim::CallCount("StartSVSMUpdate"));
    // The status is not written again either, not even with the same value.
    EXPECT_TRUE(job.Item(0).Data().statusHistory.empty());
}

// A host that fills the whole device buffer and leaves no NUL in it.
class FullDeviceBufferItem : public hostsim::SnapItem {
  public:
    using hostsim::SnapItem::SnapItem;
    int GetSnapDevice(char *buffer, std::int16_t *size) override {
        // Fills exactly the number of bytes the caller announced and leaves *size as it is, so
        // nothing in the answer marks the end of the text.
        std::memset(buffer, 'x', static_cast<std::size_t>(*size));
        return 0;
    }
};

TEST_F(CreateRemoteSnaps, ADeviceBufferWithoutNulIsReadNoFurtherThanItsEnd) {
    hostsim::ItemData data;
    // An item already copied takes the short way that logs its device name, which is the text
    // under test.
    data.status = KDSO::SNAP_STATUS_SNAPPED;
    FullDeviceBufferItem item(data);
    ReplJob job;
    // The special item is passed in an array made by hand; the job only lends its util object.
    KDSO::SnapInfo *items[] = {&item};
    EXPECT_EQ(0, kdso_createRemoteSnaps(items, 1, &job.util));
    // The name must stop after 1023 characters. As the whole line is compared below, one character
    // more or less would not be found.
    const std::string line = "Snapshot for device [" + std::string(1023, 'x') +
                             "] already copied to secondary. No need to process in this run.";
    int found = 0;
    for (const hostsim::LogLine &logged : item.Logs())
        found += logged.text == line ? 1 : 0;
    EXPECT_EQ(1, found);
}

} // namespace
} // namespace repltest
