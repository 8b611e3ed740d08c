// Choosing the relationship of a source: reservations first, then the source's relationships,
// each checked on its destination; reserving a new one in the database.
#include "ReplicationWorld.h"

#include "host/HostVocabulary.h"
#include "replication/RelationshipMgmt.h"
#include "sim/Find.h"

#include <gtest/gtest.h>

namespace repltest {
namespace {

// Each test gets a fresh world from SetUp, arranges reservations or edits in it, and then calls
// Select, which builds a job and runs one selection. The results are read back from three places:
// the returned Outcome, the item of the job, and the reservations and updates that the simulated
// database holds.
class RelationshipSelection : public ::testing::Test {
  protected:
    void SetUp() override { rels = BuildReplWorld(); }

    struct Outcome {
        bool chosen = false;
        std::string sourcePath, server, destinationPath;
        bool constituent = false;
    };

    // Initialises a manager for a job of the copy type and selects for svmA's vol1.
    Outcome Select(int copyType = 5, const std::string &volume = "vol1", int primary = 1) {
        bool mapped = false;
        {
            // The braces release the world lock before AddMapping, which takes the same mutex
            // itself. The check lets a test bring its own mapping: a case that maps svmA to svmC
            // must not also get the svmB mapping, or its relationship would conform after all.
            sim::Lock lock(sim::WorldMutex());
            mapped = !sim::TheWorld().product.replicas.mappings.empty();
        }
        if (copyType == 5 && !mapped) // a mirror copy needs its SVM mapping
            AddMapping("svmA", 31, "svmB", 32);
        job = std::make_unique<ReplJob>(copyType, primary);
        // Reservations and mappings have to be in the database before this line, because Add
        // copies the database's documents into the item. What a test reserves later is not seen by
        // the selection.
        hostsim::SnapItem &item = job->Add("svmA", volume, "SP_1_100", "/vol/" + volume + "/lun1");
        cache = std::make_unique<NAConnectionObjectCache>(77, &job->util, nullptr);
        manager = std::make_unique<NARelationshipMgmt>(cache.get(), jobId);
        Outcome outcome;
        // A failed Initialize returns the default Outcome, whose chosen is false. A test that
        // expects a refusal therefore also checks the error text or code on the item, to know
        // which step refused.
        if (!manager->Initialize(&item))
            return outcome;
        // Copy type 4 asks for a vault; any other value asks for a mirror, including the default
        // 5.
        manager->SetRelationshipType(copyType == 4 ? RELATIONSHIP_TYPE_VAULT
                                                   : RELATIONSHIP_TYPE_MIRROR);
        _NASnapInfo source;
        source.pSnapInfo = &item;
        source.sFileServerName = "svmA";
        source.sVolumeName = volume;
        source.sSnapName = "SP_1_100";
        source.sPath = "svmA:" + volume;
        // 31 is the number svmA is registered under in the world, and the source end of a new
        // reservation is expected to carry it.
        source.iControlHostId = 31;
        outcome.chosen =
            manager->GetRelationshipTargetForSource(source, outcome.sourcePath, outcome.server,
                                                    outcome.destinationPath, outcome.constituent);
        return outcome;
    }

    // Usable only after Select, which creates the job. It refers to the item of the latest Select.
    hostsim::SnapItem &Item() { return job->Item(0); }

    // Returns a copy made under the lock, so a test can compare the reservations without holding
    // it.
    std::vector<sim::ReplicaGroup> Groups() {
        sim::Lock lock(sim::WorldMutex());
        return sim::TheWorld().product.replicas.groups;
    }
    // The updates sent to the database, as opposed to what it holds. Reserve writes the
    // reservations directly and adds nothing here, so an empty result means the selection itself
    // wrote nothing.
    std::vector<sim::ReplicaUpdate> Updates() {
        sim::Lock lock(sim::WorldMutex());
        return sim::TheWorld().product.replicas.updates;
    }

    ReplWorld rels;
    KDUint64 jobId = 77;
    // The order of these three matters on destruction: the cache is given the job's util and the
    // manager is given the cache, so the manager has to go first and the job last.
    std::unique_ptr<ReplJob> job;
    std::unique_ptr<NAConnectionObjectCache> cache;
    std::unique_ptr<NARelationshipMgmt> manager;
};

// No reservation exists, so the first pass finds nothing and the second looks at the relationships
// of svmA:vol1. It has both a mirror and a vault; the mirror request has to take mirror1 and store
// it with flags 0x10.
TEST_F(RelationshipSelection, PassTwoReservesTheSourcesMirror) {
    const Outcome outcome = Select();
    ASSERT_TRUE(outcome.chosen);
    EXPECT_EQ("svmA:vol1", outcome.sourcePath);
    EXPECT_EQ("svmB", outcome.server);
    EXPECT_EQ("svmB:vol1_dst", outcome.destinationPath);
    EXPECT_FALSE(outcome.constituent);
    const std::vector<sim::ReplicaGroup> groups = Groups();
    ASSERT_EQ(1u, groups.size());
    EXPECT_EQ(rels.mirror1, groups[0].groupId);
    EXPECT_EQ(0x10u, groups[0].flags);
    EXPECT_EQ(kCopyId, groups[0].copyId);
    EXPECT_EQ(kAppId, groups[0].appId);
    EXPECT_EQ(31, groups[0].source.arrayNum);
    EXPECT_EQ("svmA:vol1", groups[0].source.entityName);
    EXPECT_EQ("svmB:vol1_dst", groups[0].target.entityName);
    EXPECT_FALSE(groups[0].target.entityId.empty());
    // The id the database gave the new reservation has to reach the item as well, so that the two
    // can be matched later.
    EXPECT_EQ(std::optional<KDUint64>(groups[0].replicaGroupId), Item().Data().replicaGroupId);
    EXPECT_EQ(0, Item().ErrorCode());
}

// Same source volume as the mirror test, but copy type 4 passes over mirror1 and takes vault1. The
// flags follow the kind of relationship: 0x8 here against 0x10 for the mirror. No SVM mapping is
// added for this type.
TEST_F(RelationshipSelection, VaultRequestTakesTheVaultRelationship) {
    const Outcome outcome = Select(4);
    ASSERT_TRUE(outcome.chosen);
    EXPECT_EQ("svmB:vol1_vault", outcome.destinationPath);
    ASSERT_EQ(1u, Groups().size());
    EXPECT_EQ(0x8u, Groups()[0].flags);
}

TEST_F(RelationshipSelection, PassOneUsesAReservationWithoutWritingTheDatabase) {
    // The flags are 0x10 | 0x40 = 0x50. The selection without a reservation reports the same
    // relationship as no constituent, so the true expected below comes from the 0x40 bit of the
    // reservation.
    Reserve(41, rels.mirror1, "svmA:vol1", "svmB:vol1_dst", 31, 0x10 | 0x40);
    const Outcome outcome = Select();
    ASSERT_TRUE(outcome.chosen);
    EXPECT_EQ("svmB:vol1_dst", outcome.destinationPath);
    EXPECT_TRUE(outcome.constituent);
    EXPECT_EQ(std::optional<KDUint64>(41), Item().Data().replicaGroupId);
    EXPECT_TRUE(Updates().empty());
}

TEST_F(RelationshipSelection, ABusyReservationIsUsedLikeAnIdleOne) {
    Reserve(41, rels.mirror1, "svmA:vol1", "svmB:vol1_dst", 31);
    // The transfer runs for 60000 ms of simulated time and sets the status to "transferring". That
    // status does not rule a reservation out, unlike "aborting" or an empty one in the failures
    // table.
    MakeBusy(rels.mirror1, "older", 60000);
    EXPECT_TRUE(Select().chosen);
    EXPECT_EQ(std::optional<KDUint64>(41), Item().Data().replicaGroupId);
}

// Both reservations pass their checks, and the later one replaces the earlier: 42 wins over 41.
// The request is for a mirror, yet the winner lies on vault1, so a reservation is not filtered by
// the requested type.
TEST_F(RelationshipSelection, TheLastUsableReservationStands) {
    Reserve(41, rels.mirror1, "svmA:vol1", "svmB:vol1_dst", 31);
    Reserve(42, rels.vault1, "svmA:vol1", "svmB:vol1_vault", 31);
    const Outcome outcome = Select();
    ASSERT_TRUE(outcome.chosen);
    EXPECT_EQ("svmB:vol1_vault", outcome.destinationPath);
    EXPECT_EQ(std::optional<KDUint64>(42), Item().Data().replicaGroupId);
}

TEST_F(RelationshipSelection, AStaleReservationIsMarkedDeletedWithTheNewOne) {
    // The destination knows no relationship with this id, so the reservation is stale. The
    // selection then goes on to the second pass and reserves mirror1 anew.
    Reserve(41, "gone-relationship", "svmA:vol1", "svmB:vol1_dst", 31, 0x10);
    // A reservation of another source volume is not sent.
    Reserve(43, "other-gone", "svmA:vol2", "svmB:vol2_dst", 31, 0x10);
    ASSERT_TRUE(Select().chosen);
    const std::vector<sim::ReplicaUpdate> updates = Updates();
    ASSERT_EQ(1u, updates.size());
    // One update carries both changes, the new reservation first and the stale one after it.
    ASSERT_EQ(2u, updates[0].groups.size());
    EXPECT_EQ(rels.mirror1, updates[0].groups[0].groupId);
    EXPECT_EQ("gone-relationship", updates[0].groups[1].groupId);
    EXPECT_EQ(41, updates[0].groups[1].replicaGroupId);
    // Deletion is marked by adding 0x02 to the stored flags: 0x10 | 0x02 = 0x12. The entry is
    // identified by its ids, and its source name is sent empty.
    EXPECT_EQ(0x12u, updates[0].groups[1].flags);
    EXPECT_EQ("", updates[0].groups[1].source.entityName);
    // The database dropped the stale reservation and holds the new one.
    std::vector<std::string> held;
    for (const sim::ReplicaGroup &group : Groups())
        held.push_back(group.groupId);
    // The order shows what happened: 43 stayed in place, 41 was removed, and the new reservation
    // was added at the end.
    EXPECT_EQ((std::vector<std::string>{"other-gone", rels.mirror1}), held);
}

// Only a destination that answers can say a reservation's relationship is gone.
TEST_F(RelationshipSelection, AReservationTheDestinationDoesNotAnswerForIsNotMarkedDeleted) {
    Reserve(41, "gone-relationship", "svmA:vol1", "svmB:vol1_dst", 31, 0x10);
    // The destination fails to list its relationships, which is different from listing them
    // without this one. Only the second case may mark the reservation deleted.
    sim::FailNext("GetSecondaryRelationsList", 13, "destination busy");
    EXPECT_FALSE(Select().chosen);
    // Passes with no updates at all too; what matters is that the reservation is in none of them.
    // The check of the held list below covers the database's side.
    for (const sim::ReplicaUpdate &update : Updates())
        for (const auto &group : update.groups)
            EXPECT_NE("gone-relationship", group.groupId);
    std::vector<std::string> held;
    for (const sim::ReplicaGroup &group : Groups())
        held.push_back(group.groupId);
    EXPECT_EQ(std::vector<std::string>{"gone-relationship"}, held);
    EXPECT_EQ(HOST_ERR_STORAGE_LAYOUT, Item().ErrorCode());
}

// One row of the failures table. arrange runs after the world is rebuilt and is handed that
// world's ids, so a row must not use ids from an earlier one.
struct FailureCase {
    const char *name;
    std::function<void(const ReplWorld &)> arrange;
    std::string message; // part of the error text on the item
};

TEST_F(RelationshipSelection, FailuresTable) {
    // Rows for pass 1 call Reserve first, so that a reservation is there to be checked; rows for
    // pass 2 leave the database empty and fail on the source's relationships. The two passes word
    // some errors differently, and the texts are compared literally, so they show which pass
    // refused.
    const std::vector<FailureCase> cases = {
        {"pass 1: the destination cannot be reached",
         [](const ReplWorld &r) {
             Reserve(41, r.mirror1, "svmA:vol1", "svmB:vol1_dst", 31);
             // Reachability is switched off on the cluster clB, while the error names the vserver
             // svmB that lives on it.
             SetReachable("clB", false);
         },
         "Target SVM:[svmB] is not reachable. Please make sure the target SVM is configured in "
         "array management"},
        {"pass 2: the destination cannot be reached",
         [](const ReplWorld &) { SetReachable("clB", false); },
         "Target SVM:[svmB] is not reachable. Please make sure the target SVM is configuredin "
         "array management"},
        {"pass 1: the relationship is broken off",
         [](const ReplWorld &r) {
             Reserve(41, r.mirror1, "svmA:vol1", "svmB:vol1_dst", 31);
             EditRelationship(r.mirror1,
                              [](sim::Relationship &x) { x.mirrorState = "broken-off"; });
         },
         "cannot be used for replication as the relationship is in a 'broken-off' state"},
        {"pass 2: the relationship is broken off",
         [](const ReplWorld &r) {
             EditRelationship(r.mirror1,
                              [](sim::Relationship &x) { x.mirrorState = "broken-off"; });
         },
         "] with Source [svmA:vol1] and Destination [svmB:vol1_dst] cannot be used"},
        {"pass 1: the relationship's status is unusable",
         [](const ReplWorld &r) {
             Reserve(41, r.mirror1, "svmA:vol1", "svmB:vol1_dst", 31);
             EditRelationship(r.mirror1, [](sim::Relationship &x) { x.status = "aborting"; });
         },
         "Please make sure the relationship status is Idle and resume the job."},
        {"pass 1: the destination relationship's status is empty",
         [](const ReplWorld &r) {
             Reserve(41, r.mirror1, "svmA:vol1", "svmB:vol1_dst", 31);
             EditRelationship(r.mirror1, [](sim::Relationship &x) { x.status = ""; });
         },
         "Please make sure the relationship status is Idle and resume the job."},
        {"pass 2: the destination relationship's status is empty",
         [](const ReplWorld &r) {
             // Without a reservation the relationship is passed over quietly, and the error is the
             // general one about no usable relationship, not the one that asks for an Idle status.
             EditRelationship(r.mirror1, [](sim::Relationship &x) { x.status = ""; });
         },
         "No relationships found that can be used to replicate snapshots on file server:[svmA] "
         "for source volume:[vol1]"},
        {"no relationship conforms to the mappings",
         [](const ReplWorld &) { AddMapping("svmA", 31, "svmC", 33); },
         "If SVM mapping is configured on secondary snapshot copy, file server relationship must "
         "conform to the mapping."},
        {"the database refuses the only relationship",
         [](const ReplWorld &r) {
             // The reservation belongs to copy 4 (kCopyId + 1), while the item is loaded with the
             // documents of copy 3. The first pass therefore has nothing to use, and the refusal
             // comes when the second pass tries to reserve mirror1.
             Reserve(90, r.mirror1, "svmA:vol1", "svmB:vol1_dst", 31, 0x10, kCopyId + 1);
         },
         "No relationships found that can be used to replicate snapshots on file server:[svmA] "
         "for source volume:[vol1]"},
        {"the database fails the update",
         [](const ReplWorld &) { sim::FailEvery("updateReplicaGroups", 0, "down"); },
         "No relationships found that can be used"},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Rows change reachability, faults, mappings and relationships, so each starts from a
        // reset world. Rebuilding gives new ids, which is why rels is assigned again before
        // arrange.
        sim::ResetWorld();
        rels = BuildReplWorld();
        c.arrange(rels);
        EXPECT_FALSE(Select().chosen);
        EXPECT_EQ(HOST_ERR_STORAGE_LAYOUT, Item().ErrorCode());
        EXPECT_NE(std::string::npos, Item().ErrorText().find(c.message)) << Item().ErrorText();
        EXPECT_FALSE(Item().Reports().empty());
    }
}

TEST_F(RelationshipSelection, AUsableReservationThenAnUnreachableOneKeepsTheFirst) {
    Reserve(41, rels.mirror1, "svmA:vol1", "svmB:vol1_dst", 31);
    Reserve(42, "rel-on-c", "svmA:vol1", "svmC:vol1_c", 31);
    SetReachable("clC", false);
    // The second reservation's target end is svmC; make its entity say so.
    {
        sim::Lock lock(sim::WorldMutex());
        // Reserve always writes 32, the number of svmB, as the target. back() is reservation 42
        // because Reserve appends, so this has to stay directly after the two Reserve calls.
        sim::TheWorld().product.replicas.groups.back().target.arrayNum = 33;
    }
    const Outcome outcome = Select();
    EXPECT_TRUE(outcome.chosen);
    EXPECT_EQ("svmB:vol1_dst", outcome.destinationPath);
    EXPECT_EQ(std::optional<KDUint64>(41), Item().Data().replicaGroupId);
    // The unreachable second reservation leaves its error on the item although the first one was
    // chosen. A chosen target therefore does not mean that the item has no error.
    EXPECT_EQ(HOST_ERR_STORAGE_LAYOUT, Item().ErrorCode());
    EXPECT_NE(std::string::npos, Item().ErrorText().find("Target SVM:[svmC] is not reachable"));
}

// Does the steps of Select by hand, because Select does not fill in the source's SVM UUID, which
// is what the mapping is compared with here. An empty UUID in the mapping is not compared; a
// filled one has to match.
TEST_F(RelationshipSelection, SvmMappingConformanceTable) {
    struct Case {
        const char *name;
        std::string mappingUuid;
        bool chosen;
    } cases[] = {
        {"no UUID in the mapping", "", true},
        {"the source SVM's own UUID", "*", true},
        {"another UUID", "not-the-uuid", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::ResetWorld();
        rels = BuildReplWorld();
        // The "*" stands for the UUID of svmA, which is known only once the world of this row is
        // built. SvmUuid takes and releases the world lock before AddMapping is entered, so the
        // two do not hold it together.
        AddMapping("svmA", 31, "svmB", 32, c.mappingUuid == "*" ? SvmUuid("svmA") : c.mappingUuid);
        job = std::make_unique<ReplJob>(5, 1);
        hostsim::SnapItem &item = job->Add("svmA", "vol1", "SP_1_100", "/vol/vol1/lun1");
        cache = std::make_unique<NAConnectionObjectCache>(77, &job->util, nullptr);
        NARelationshipMgmt mgmt(cache.get(), jobId);
        ASSERT_TRUE(mgmt.Initialize(&item));
        mgmt.SetRelationshipType(RELATIONSHIP_TYPE_MIRROR);
        _NASnapInfo source;
        source.pSnapInfo = &item;
        source.sFileServerName = "svmA";
        source.sVolumeName = "vol1";
        source.sPath = "svmA:vol1";
        source.iControlHostId = 31;
        source.sSVMUUID = SvmUuid("svmA");
        std::string a, b, d;
        bool constituent = false;
        EXPECT_EQ(c.chosen, mgmt.GetRelationshipTargetForSource(source, a, b, d, constituent));
    }
}

TEST_F(RelationshipSelection, MirrorVaultFromASecondaryNeedsTheSetting) {
    // The source's only vault-side relationship is a mirror-vault one.
    EditRelationship(rels.vault1, [](sim::Relationship &x) { x.type = 5; });
    // primary 0 says that the source copy is itself a secondary. From there a relationship of type
    // 5 is refused with its own message, not with the general one about no usable relationship.
    Outcome outcome = Select(4, "vol1", /*primary=*/0);
    EXPECT_FALSE(outcome.chosen);
    EXPECT_EQ("MirrorVault relationship is not supported for replication from secondary to "
              "tertiary node.",
              Item().ErrorText());

    // The second half starts over, so that the first refusal leaves nothing behind. The setting
    // lives in the world and has to be made after the reset.
    sim::ResetWorld();
    rels = BuildReplWorld();
    EditRelationship(rels.vault1, [](sim::Relationship &x) {
        x.type = 5;
        x.constituent = true;
    });
    SetRegInt("nAllowMirrorVaultRelationship", 1);
    outcome = Select(4, "vol1", 0);
    ASSERT_TRUE(outcome.chosen);
    EXPECT_TRUE(outcome.constituent);
    ASSERT_EQ(1u, Groups().size());
    // 0x4 comes from the mirror-vault type and 0x40 from the constituent, 0x44 together.
    EXPECT_EQ(0x4u | 0x40u, Groups()[0].flags);
}

TEST_F(RelationshipSelection, MirrorRequestAlsoTriesFlexibleMirrors) {
    // The builder made this relationship with type 3. As type 6 it is still found by a mirror
    // request, but is stored with flags 0x20 instead of 0x10.
    EditRelationship(rels.mirror1, [](sim::Relationship &x) { x.type = 6; });
    const Outcome outcome = Select();
    ASSERT_TRUE(outcome.chosen);
    EXPECT_EQ("svmB:vol1_dst", outcome.destinationPath);
    EXPECT_EQ(0x20u, Groups()[0].flags);
}

} // namespace
} // namespace repltest
