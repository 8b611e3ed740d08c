// kdso_prepareRemoteSnaps over the replication world: relationships chosen and reserved,
// snapshots checked and labelled, the replication metadata stored.
#include "ReplicationWorld.h"

#include "host/HostVocabulary.h"
#include "replication/PrepareRemoteSnaps.h"

#include <gtest/gtest.h>

namespace repltest {
namespace {

// Runs kdso_prepareRemoteSnaps against a simulated replication world and checks its return code,
// the status and error text of the items and the replication metadata stored on them. SetUp builds
// the world and maps svmA (array 31) to svmB (array 32). A test then fills a ReplJob, alters the
// item or the world, and calls Prepare, or the function directly where LoadDocuments must not run.
// The tests expect 0 when no item failed, 2 when only some failed and 1 when nothing could be
// prepared. rels belongs to the current world, so a test that rebuilds the world has to assign it
// again.
class PrepareRemoteSnaps : public ::testing::Test {
  protected:
    void SetUp() override {
        rels = BuildReplWorld();
        AddMapping("svmA", 31, "svmB", 32);
    }
    // Loads the documents only at this point, after the test has added and edited its items,
    // because the function under test reads its relationships and mappings from them.
    int Prepare(ReplJob &job) {
        job.LoadDocuments();
        return kdso_prepareRemoteSnaps(job.Items(), job.Count(), &job.util);
    }
    ReplWorld rels;
};

TEST_F(PrepareRemoteSnaps, PreparesEverySourceAndLabelsEachSnapshotOnce) {
    ReplJob job;
    job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
    job.Add("svmA", "vol2", "SP_1_100", "/vol/vol2/lun1");
    EXPECT_EQ(0, Prepare(job));
    EXPECT_EQ(KDSO::SNAP_STATUS_PREPARED, job.Item(0).Status());
    EXPECT_EQ(KDSO::SNAP_STATUS_PREPARED, job.Item(1).Status());
    // The metadata is a list of fields each closed by '|': destination SVM, destination path,
    // source path, GUID of the source snapshot and a flag. A missing entry compares as an empty
    // string through value_or, so it shows up as a plain mismatch.
    EXPECT_EQ("svmB|svmB:vol1_dst|svmA:vol1|" + SnapshotGuid("svmA", "vol1", "SP_1_100") +
                  "|false|",
              job.Item(0).Metadata(SM_MDT_REPLICATION_METADATA).value_or(""));
    EXPECT_EQ("svmB|svmB:vol2_dst|svmA:vol2|" + SnapshotGuid("svmA", "vol2", "SP_1_100") +
                  "|false|",
              job.Item(1).Metadata(SM_MDT_REPLICATION_METADATA).value_or(""));
    // One label call for the one name on the one file server; it labels both volumes.
    EXPECT_EQ(1, Calls("ModifySnapshot"));
    EXPECT_EQ("Velloxane", LabelOf("svmA", "vol1", "SP_1_100"));
    EXPECT_EQ("Velloxane", LabelOf("svmA", "vol2", "SP_1_100"));
    EXPECT_TRUE(job.Item(0).Data().replicaGroupId.has_value());
    EXPECT_TRUE(job.Item(1).Data().replicaGroupId.has_value());
    // The two volumes replicate through different relationships, so each item must carry the id of
    // its own reservation. Equal ids would mean that one reservation was used for both.
    EXPECT_NE(*job.Item(0).Data().replicaGroupId, *job.Item(1).Data().replicaGroupId);
}

// Both forms of empty input return 1: a valid array with count 0, and a null array with a non-zero
// count. The log is counted between the two calls, so the single FAIL status belongs to the first.
TEST_F(PrepareRemoteSnaps, NoItemsIsAFailureThatTouchesNothing) {
    ReplJob job;
    EXPECT_EQ(1, kdso_prepareRemoteSnaps(job.Items(), 0, &job.util));
    EXPECT_EQ(1, CountLogged("Status : [FAIL]"));
    EXPECT_EQ(1, kdso_prepareRemoteSnaps(nullptr, 3, &job.util));
}

// An item that is already SNAPPED counts as a success, hence the return value 0, but it is passed
// over: no status change, no metadata and no label call. The oversized device name checks that a
// long value does not turn the item into a failure.
TEST_F(PrepareRemoteSnaps, AlreadyCopiedItemsCountAndStayUntouched) {
    ReplJob job;
    job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1").Update([](hostsim::ItemData &data) {
        data.status = KDSO::SNAP_STATUS_SNAPPED;
        data.snapDevice = std::string(2000, 'd'); // longer than the buffer it is read into
    });
    EXPECT_EQ(0, Prepare(job));
    EXPECT_EQ(KDSO::SNAP_STATUS_SNAPPED, job.Item(0).Status());
    EXPECT_TRUE(job.Item(0).Data().statusHistory.empty());
    EXPECT_FALSE(job.Item(0).Metadata(SM_MDT_REPLICATION_METADATA).has_value());
    EXPECT_EQ(0, Calls("ModifySnapshot"));
}

TEST_F(PrepareRemoteSnaps, WithoutTheDatabaseDocumentsNoItemIsProcessed) {
    ReplJob job;
    job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
    job.Item(0).Update([](hostsim::ItemData &data) {
        data.valuesJson.erase(KDSO::GET_ARRAY_REPL_GROUP_INFO_JSN);
    });
    // Called directly rather than through Prepare, so that LoadDocuments does not run after the
    // erase. The failure comes before the item loop, which is why the item has no status history
    // although the call returns 1.
    EXPECT_EQ(1, kdso_prepareRemoteSnaps(job.Items(), job.Count(), &job.util));
    EXPECT_TRUE(job.Item(0).Data().statusHistory.empty());
    EXPECT_EQ(1, CountLogged("Failed to get relationship and SVM mapping information from the "
                             "database."));
}

// One way to make the first item fail. arrange runs after both items are added and before Prepare;
// message is a fragment that must occur in the error text of item 0.
struct ItemFailure {
    const char *name;
    std::function<void(ReplJob &, const ReplWorld &)> arrange;
    std::string message;
};

// Each case breaks the item for vol1 and watches the one for vol2. If the cause is confined to the
// first item, the second is still PREPARED and the call returns 2; if it lies in the shared
// source, both fail and the call returns 1.
TEST_F(PrepareRemoteSnaps, ItemFailuresTable) {
    const std::string tag = "KDSnapEngineNetApp::kdso_prepareRemoteSnaps";
    const std::vector<ItemFailure> cases = {
        {"no source location",
         [](ReplJob &job, const ReplWorld &) {
             job.Item(0).Update(
                 [](hostsim::ItemData &d) { d.metadata.erase(SM_MDT_SOURCE_SNAP_UUID); });
         },
         tag + "Unable to get the array and volume information from the snap uuid metadata"},
        {"the source cannot be reached",
         [](ReplJob &, const ReplWorld &) { SetReachable("clA", false); },
         tag + "Failed get connection information for file server[svmA]"},
        {"the snapshot is not on the source",
         [](ReplJob &job, const ReplWorld &) {
             job.Item(0).Update([](hostsim::ItemData &d) {
                 d.metadata[SM_MDT_SOURCE_SNAP_UUID] = {"svmA|vol1|SP_gone|/vol/vol1/lun1"};
             });
         },
         tag + "Snapshot[SP_gone]not found on file server[svmA] path[/vol/vol1/lun1]"},
        {"the snapshot list fails",
         [](ReplJob &, const ReplWorld &) { sim::FailEvery("GetSnapShotListCMODE", 13, "no"); },
         tag + "Snapshot[SP_1_100]not found on file server[svmA]"},
        {"no relationship can be used",
         [](ReplJob &, const ReplWorld &r) {
             // Only the relationship of vol1 becomes unusable. vol2 has its own, so the second
             // item still finds one and is prepared.
             EditRelationship(r.mirror1, [](sim::Relationship &x) { x.status = "aborting"; });
         },
         "No relationships found that can be used to replicate snapshots"},
    };
    for (const ItemFailure &c : cases) {
        SCOPED_TRACE(c.name);
        // The world is rebuilt for every case, since some cases change the file server or inject
        // call failures. rels is refreshed with it because arrange edits relationships through
        // that value.
        sim::ResetWorld();
        rels = BuildReplWorld();
        AddMapping("svmA", 31, "svmB", 32);
        ReplJob job;
        job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
        job.Add("svmA", "vol2", "SP_1_100", "/vol/vol2/lun1");
        c.arrange(job, rels);
        // These two cases are recognised by their name text, so renaming one in the table means
        // changing it here as well.
        const bool bothFail = std::string(c.name) == "the source cannot be reached" ||
                              std::string(c.name) == "the snapshot list fails";
        EXPECT_EQ(bothFail ? 1 : 2, Prepare(job));
        EXPECT_EQ(KDSO::SNAP_STATUS_PREPARE_FAILED, job.Item(0).Status());
        EXPECT_EQ(HOST_ERR_STORAGE_LAYOUT, job.Item(0).ErrorCode());
        EXPECT_NE(std::string::npos, job.Item(0).ErrorText().find(c.message))
            << job.Item(0).ErrorText();
        EXPECT_FALSE(job.Item(0).Metadata(SM_MDT_REPLICATION_METADATA).has_value());
        EXPECT_EQ(bothFail ? KDSO::SNAP_STATUS_PREPARE_FAILED : KDSO::SNAP_STATUS_PREPARED,
                  job.Item(1).Status());
    }
}

// The same refused label call has two outcomes. For a constituent vault the item fails and no
// metadata is stored; for a mirror the item is still PREPARED with error code 0. Copy type 4
// selects the vault relationship and 5 the mirror.
TEST_F(PrepareRemoteSnaps, ALabelFailureFailsOnlyAConstituentVault) {
    for (bool constituentVault : {false, true}) {
        SCOPED_TRACE(constituentVault ? "constituent vault" : "mirror");
        sim::ResetWorld();
        rels = BuildReplWorld();
        AddMapping("svmA", 31, "svmB", 32);
        if (constituentVault)
            EditRelationship(rels.vault1, [](sim::Relationship &x) { x.constituent = true; });
        sim::FailEvery("ModifySnapshot", 13, "label refused");
        ReplJob job(constituentVault ? 4 : 5);
        job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
        EXPECT_EQ(constituentVault ? 1 : 0, Prepare(job));
        const std::string metadata = job.Item(0).Metadata(SM_MDT_REPLICATION_METADATA).value_or("");
        if (constituentVault) {
            EXPECT_EQ(KDSO::SNAP_STATUS_PREPARE_FAILED, job.Item(0).Status());
            EXPECT_NE(std::string::npos,
                      job.Item(0).ErrorText().find("Failed to set snapmirror label for snapshot:["
                                                   "SP_1_100] on file server[svmA]."));
            EXPECT_EQ("", metadata);
        } else {
            EXPECT_EQ(KDSO::SNAP_STATUS_PREPARED, job.Item(0).Status());
            EXPECT_EQ(0, job.Item(0).ErrorCode());
            // The last six characters are the closing flag field, "false|", which shows that the
            // metadata was written to its end despite the refused label.
            EXPECT_EQ("false|", metadata.substr(metadata.size() - 6));
        }
    }
}

// The relationship type carries over from one item to the next when the copy type is neither vault
// nor mirror. Item 0 has type 4 and selects vault; item 1 has type 9 and stays with vault. A fall
// back to mirror would find the mirror of vol2 and return 0 instead of 2.
TEST_F(PrepareRemoteSnaps, ACopyTypeOfNeitherKindKeepsTheLastRelationshipType) {
    ReplJob job(4);
    job.Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
    job.Add("svmA", "vol2", "SP_1_100", "/vol/vol2/lun1");
    job.Item(1).Update([](hostsim::ItemData &d) { d.values[KDSO::GET_SNAP_COPY_TYPE] = 9; });
    // vol2 has no vault relationship: with the vault type kept, the second item finds none.
    EXPECT_EQ(2, Prepare(job));
    // The prefix "svmB|svmB:vol1_vault|" is 21 characters long, 5 for the SVM field and 16 for the
    // path field, and shows that the vault was chosen over the mirror of vol1.
    EXPECT_EQ("svmB|svmB:vol1_vault|",
              job.Item(0).Metadata(SM_MDT_REPLICATION_METADATA).value_or("").substr(0, 21));
    EXPECT_EQ(KDSO::SNAP_STATUS_PREPARE_FAILED, job.Item(1).Status());
}

} // namespace
} // namespace repltest
