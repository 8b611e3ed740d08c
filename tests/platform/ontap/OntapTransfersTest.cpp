// Relationships and their transfers on the world's clock: listings from both ends, updates
// that go queued, transferring and idle, busy and broken relationships, vault policies.
#include "ontap/ManageONTAP.h"
#include "sim/Builder.h"
#include "sim/Find.h"

#include <gtest/gtest.h>

namespace {

// Two clusters joined by two relationships that share one source volume, svmS:v1. The fixture
// keeps a client for each end, because the two ends answer the same question differently, and
// pointers to the relationships so that a test can change their timing or policy directly.
class OntapTransfers : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::Builder builder;
        builder.Cluster("src")
            .Address("10.9.0.1")
            .Login("admin", "Src-Pass-1")
            .Vserver("svmS")
            .Volume("v1")
            .Snapshot("s1")
            .Snapshot("s2");
        builder.Cluster("dst")
            .Address("10.9.1.1")
            .Login("admin", "Dst-Pass-1")
            .Vserver("svmD")
            .Volume("v1_dst")
            .Volume("v1_vault");
        // The first argument selects the kind of relationship: the tests find the one made with 3
        // under RELATIONSHIP_TYPE_MIRROR and the one made with 1 under RELATIONSHIP_TYPE_VAULT.
        builder.Relationship(3, {"svmS", "v1", ""}, {"svmD", "v1_dst", ""});
        builder.Relationship(1, {"svmS", "v1", ""}, {"svmD", "v1_vault", ""});
        sim::Lock lock(sim::WorldMutex());
        // The indexes follow the order of the two Relationship calls above. These point into the
        // world's own container, so adding a relationship may leave them dangling; use them before
        // growing it.
        mirror = &sim::TheWorld().relationships[0];
        vault = &sim::TheWorld().relationships[1];
        // An update of the mirror waits 30000 ms and then runs 60000 ms, so it is transferring
        // from 30000 and idle again at 90000. The steps of the clock in the tests rely on these
        // two numbers.
        mirror->queueMs = 30000;
        mirror->transferMs = 60000;
        Aim(source, "src", "Src-Pass-1");
        Aim(destination, "dst", "Dst-Pass-1");
    }

    static void Aim(ManageONTAP &ontap, const char *cluster, const char *password) {
        ontap.SetConnectType(MONTAP_CONNECT_HTTP);
        ontap.SetFileServerName(cluster);
        ontap.SetLogin("admin");
        ontap.SetPassword(password, false);
    }

    // Asks the destination's client, so the target must be a path on svmD. It checks with EXPECT
    // because a gtest ASSERT cannot be used in a function that returns a value.
    std::string Status(const std::string &target) {
        _SVSMRelationshipProgressInfo progress;
        EXPECT_EQ(1, destination.GetSnapMirrorInfoCMode(progress, target));
        return progress.stRelationship.sRelationshipStatus;
    }

    ManageONTAP source;
    ManageONTAP destination;
    sim::Relationship *mirror = nullptr;
    sim::Relationship *vault = nullptr;
};

TEST_F(OntapTransfers, ListsRelationshipsFromBothEnds) {
    std::vector<SVSMRelationshipInfo> list;
    // The calls tested here return 1 when they succeed and 0 when they refuse, with the reason
    // left for GetLastError. The path names the source, and the type chooses between the two
    // relationships that start there.
    ASSERT_EQ(1, source.GetSnapMirrorDestinationCMode(list, "svmS:v1", RELATIONSHIP_TYPE_MIRROR));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("svmD:v1_dst", list[0].sDstPath);
    EXPECT_EQ("svmD", list[0].sDstFiler);
    EXPECT_EQ("v1_dst", list[0].sDstVolume);
    EXPECT_EQ("idle", list[0].sRelationshipStatus);
    // The same list is passed again while it still holds the mirror. A size of 1 afterwards shows
    // that the call replaces the contents and does not append to them.
    ASSERT_EQ(1, source.GetSnapMirrorDestinationCMode(list, "svmS:v1", RELATIONSHIP_TYPE_VAULT));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(vault->id, list[0].sRelationshipId);
    // The destination does not see the source's side.
    ASSERT_EQ(1,
              destination.GetSnapMirrorDestinationCMode(list, "svmS:v1", RELATIONSHIP_TYPE_MIRROR));
    // The list held one entry before this call, so it must be emptied even when nothing is found.
    // Finding nothing still counts as success.
    EXPECT_TRUE(list.empty());

    // An empty argument does not narrow the search: the id alone finds the mirror, and svmD with
    // v1_vault alone finds the vault.
    ASSERT_EQ(1, destination.GetSecondaryRelationsList(list, "", "", "", mirror->id));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("svmS:v1", list[0].sSrcPath);
    ASSERT_EQ(1, destination.GetSecondaryRelationsList(list, "", "svmD", "v1_vault", ""));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(vault->id, list[0].sRelationshipId);
    // The id is a real one, but the source is not the secondary end, so the answer is a success
    // with no entries.
    ASSERT_EQ(1, source.GetSecondaryRelationsList(list, "", "", "", mirror->id));
    EXPECT_TRUE(list.empty());
}

TEST_F(OntapTransfers, AnUpdateGoesQueuedTransferringIdleOnTheClock) {
    std::string operation;
    ASSERT_EQ(1, destination.StartSVSMUpdate(operation, "svmD:v1_dst", "s1"));
    EXPECT_FALSE(operation.empty());
    _SVSMRelationshipProgressInfo progress;
    ASSERT_EQ(1, destination.GetSnapMirrorInfoCMode(progress, "svmD:v1_dst"));
    // The id handed out by StartSVSMUpdate is the one the progress report shows, which lets a
    // caller recognise its own update.
    EXPECT_EQ(operation, progress.sOperationId);
    EXPECT_EQ("s1", progress.sTransferringSnapshot);
    EXPECT_EQ("queued", progress.stRelationship.sRelationshipStatus);
    EXPECT_EQ(RELATIONSHIP_TYPE_MIRROR, progress.stRelationship.eRelationshipType);

    // A second update while one runs is refused with 103.
    std::string second;
    // It asks for s2, which exists and has not been sent, so the refusal can only come from the
    // update that is still queued.
    EXPECT_EQ(0, destination.StartSVSMUpdate(second, "svmD:v1_dst", "s2"));
    EXPECT_EQ(MO_ERR_TRANSFER_IN_PROGRESS, destination.GetLastError());

    // Exactly the queue time has passed, so the change of state happens at 30000 itself and not
    // one millisecond later.
    sim::AdvanceClock(30000);
    EXPECT_EQ("transferring", Status("svmD:v1_dst"));
    std::vector<SnapShotInfo_t> snapshots;
    // While the data is on its way the destination must not show the snapshot yet. The listing
    // succeeds and is empty, so a caller cannot take a half-sent snapshot for a finished one.
    ASSERT_EQ(1, destination.GetSnapShotListCMODE(snapshots, "/svmD/v1_dst", 0, "s1", ""));
    EXPECT_TRUE(snapshots.empty());

    // 30000 + 60000 = 90000 ms since the start, the end of the transfer. The operation id is
    // cleared together with the return to idle.
    sim::AdvanceClock(60000);
    ASSERT_EQ(1, destination.GetSnapMirrorInfoCMode(progress, "svmD:v1_dst"));
    EXPECT_EQ("", progress.sOperationId);
    EXPECT_EQ("idle", progress.stRelationship.sRelationshipStatus);

    std::vector<SnapShotInfo_t> sourceSnaps;
    ASSERT_EQ(1, source.GetSnapShotListCMODE(sourceSnaps, "/svmS/v1", 0, "s1", ""));
    ASSERT_EQ(1u, sourceSnaps.size());
    // The name filter is left empty and the source snapshot's version GUID is used instead. The
    // copy is found by it, so a transfer keeps the GUID, and the two ends can be matched without
    // trusting names.
    ASSERT_EQ(1, destination.GetSnapShotListCMODE(snapshots, "/svmD/v1_dst", 0, "",
                                                  sourceSnaps[0].sVersionGUID));
    ASSERT_EQ(1u, snapshots.size());
    EXPECT_EQ("s1", snapshots[0].sName);
}

TEST_F(OntapTransfers, RefusalsTable) {
    {
        // The policy now sends only snapshots labelled daily, and neither s1 nor s2 has a label.
        // Asking for s1 by name is therefore an invalid argument, while leaving the choice to the
        // policy finds nothing.
        sim::Lock lock(sim::WorldMutex());
        vault->policyLabels = {"daily"};
        // The third relationship starts as a copy of the idle mirror, so it needs its own id and
        // destination volume to be told apart from it. The vault pointer is used before this line,
        // as the container may move its elements here.
        sim::TheWorld().relationships.push_back(*mirror);
        sim::Relationship &broken = sim::TheWorld().relationships.back();
        broken.id = "broken";
        broken.destination.volume = "v1_broken";
        broken.mirrorState = "broken-off";
    }
    // An empty snapshot leaves the choice to the relationship's policy; the name is printed when a
    // row fails.
    struct Case {
        const char *name;
        std::string target, snapshot;
        int error;
    } cases[] = {
        {"no relationship", "svmD:nothing", "s1", MO_ERR_NOT_FOUND},
        {"no such snapshot", "svmD:v1_dst", "s9", MO_ERR_NOT_FOUND},
        {"broken off", "svmD:v1_broken", "s1", MO_ERR_INVALID_ARGUMENT},
        {"the vault policy does not send the label", "svmD:v1_vault", "s1",
         MO_ERR_INVALID_ARGUMENT},
        {"the vault policy has no labelled snapshot to send", "svmD:v1_vault", "",
         MO_ERR_NOT_FOUND},
    };
    for (const Case &c : cases) {
        std::string operation;
        EXPECT_EQ(0, destination.StartSVSMUpdate(operation, c.target, c.snapshot)) << c.name;
        EXPECT_EQ(c.error, destination.GetLastError()) << c.name;
    }
    // A refusal must leave nothing behind: a transfer queued before the checks were done would
    // show up here.
    sim::Lock lock(sim::WorldMutex());
    for (const sim::Relationship &relationship : sim::TheWorld().relationships)
        EXPECT_TRUE(relationship.transfers.empty());
}

TEST_F(OntapTransfers, LabelsChooseWhatAVaultSends) {
    {
        sim::Lock lock(sim::WorldMutex());
        vault->policyLabels = {"daily"};
    }
    SnapShotInfo_t label;
    label.sSnapmirrorLabel = "daily";
    // Only s1 gets the label. With no snapshot named in the update, s1 is sent although s2 was
    // made after it, so the label decides and not the age.
    ASSERT_EQ(1, source.ModifySnapshot("s1", label));
    std::string operation;
    ASSERT_EQ(1, destination.StartSVSMUpdate(operation, "svmD:v1_vault", ""));
    _SVSMRelationshipProgressInfo progress;
    ASSERT_EQ(1, destination.GetSnapMirrorInfoCMode(progress, "svmD:v1_vault"));
    EXPECT_EQ("s1", progress.sTransferringSnapshot);
    // ModifySnapshot is given no volume, only a snapshot name, and a name that matches nothing is
    // an error.
    EXPECT_EQ(0, source.ModifySnapshot("nothing", label));
    EXPECT_EQ(MO_ERR_NOT_FOUND, source.GetLastError());
}

TEST_F(OntapTransfers, VserverAndVolumeOfAPath) {
    std::string system, volume;
    // The path is split into its two parts, svmS and v1, and the volume is looked up as well:
    // /svmS/none has the same form and is still refused.
    ASSERT_EQ(1, source.GetVserverAndVolName("/svmS/v1", system, volume));
    EXPECT_EQ("svmS", system);
    EXPECT_EQ("v1", volume);
    EXPECT_EQ(0, source.GetVserverAndVolName("/svmS/none", system, volume));
    EXPECT_EQ(MO_ERR_NO_VOLUME, source.GetLastError());
}

} // namespace
