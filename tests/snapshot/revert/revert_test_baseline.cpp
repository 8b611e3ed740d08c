// The baseline shift around a 7-mode volume revert: a vault whose base the revert would
// destroy gets the reverted-to snapshot as its base, a mirror is broken off and
// re-synchronised, and every relationship can update again afterwards.
#include "host/HostVocabulary.h"
#include "revert_test_world.h"
#include "sim/Baselines.h"
#include "sim/Builder.h"
#include "sim/Faults.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace reverttest;

// Fixture around fas7's vol7 with three snapshots, older, target and newer, in that order. On
// fas7b, mirror7 and vault7 stand on a base that a revert to target destroys, while mirrorOld
// stands on an older one. SetUp stores the snapshot names in the members, so a test that calls it
// again must read them afresh.
class BaselineShift : public ::testing::Test {
  protected:
    void SetUp() override {
        BuildRevertWorld();
        const BaselineWorld w = AddBaselineShiftWorld();
        older = w.older;
        target = w.target;
        newer = w.newer;
    }

    // Returns a pointer into the shared world, so the caller must hold the world's mutex for as
    // long as it uses the result. It looks for destinations under the name fas7b and gives null
    // when there is none.
    static sim::Relationship *Relationship(const std::string &volume) {
        return sim::FindRelationshipTo(sim::TheWorld(), "fas7b", "/vol/" + volume);
    }
    // Copies the relationship under the lock, so a test can compare its fields after the lock is
    // gone and keep a state from before a revert. The relationship must exist, since the pointer
    // is dereferenced unchecked.
    static sim::Relationship Copy(const std::string &volume) {
        sim::Lock lock(sim::WorldMutex());
        return *Relationship(volume);
    }
    // Asks whether source and destination still share a snapshot, the condition for a further
    // update. It takes the mutex itself, so call it without holding the lock.
    static bool Usable(const std::string &volume) {
        sim::Lock lock(sim::WorldMutex());
        return sim::HasCommonBase(sim::TheWorld(), *Relationship(volume));
    }
    // Each call adds one more item for the same volume and snapshot. Tests add two to see what
    // becomes of the item behind the one that stops the call.
    hostsim::SnapItem &Add(RevertJob &job) {
        return job.Add(NfsIdentifier("/vol/vol7/exp", "fas7"), "fas7", "vol7", target,
                       "/vol/vol7/exp");
    }

    std::string older, target, newer;
};

TEST_F(BaselineShift, RelationshipsWhoseBaseTheRevertDestroysAreShiftedAndStayUsable) {
    RevertJob job;
    Add(job);
    EXPECT_EQ(0, job.Revert());
    EXPECT_EQ(KDSO::SNAP_STATUS_REVERTED, job[0].Status());
    EXPECT_EQ("e1", FileOf("fas7", "vol7", "/exp/f"));
    // A volume revert discards what was taken after the target, so newer is gone. That is why the
    // two relationships based on it had to move to target.
    EXPECT_EQ((std::vector<std::string>{older, target}), SnapshotsOf("fas7", "vol7"));

    EXPECT_EQ(target, Copy("vault7").baseSnapshot);
    EXPECT_EQ("snapmirrored", Copy("mirror7").mirrorState);
    EXPECT_EQ(target, Copy("mirror7").baseSnapshot);
    for (const char *volume : {"mirror7", "vault7", "mirrorOld"})
        EXPECT_TRUE(Usable(volume)) << volume;
    // The mirror whose base is older than the snapshot is not touched.
    EXPECT_EQ(1, Calls("SMBreakRelationship"));
    // The counts add up per relationship: mirror7 takes one break and one resync, vault7 takes one
    // transfer of the target snapshot, and mirrorOld adds nothing.
    EXPECT_EQ(1, Calls("SMResyncRelationship"));
    EXPECT_EQ(1, Calls("SVSecondarySnapTransfer"));
}

TEST_F(BaselineShift, WithoutTheShiftTheArrayRefusesToRevertOverNewerBases) {
    SetAdditionalSetting("sShiftBaseLineSnapForVaultAndMirror", "no");
    RevertJob job;
    Add(job);
    EXPECT_EQ(1, job.Revert());
    // With the setting at "no" the relationships are not even asked for, so the refusal comes from
    // the array's own restore call.
    EXPECT_EQ(0, Calls("GetVaultMirrorRelationsInfo"));
    EXPECT_EQ(KDSO::SNAP_STATUS_REVERT_FAILED, job[0].Status());
    EXPECT_EQ(HOST_ERR_REVERT_FAILED, job[0].ErrorCode());
    EXPECT_NE(std::string::npos,
              job[0].ErrorText().find("Snapshot [" + newer +
                                      "] of volume [vol7] is the base of relationship"))
        << job[0].ErrorText();
    EXPECT_EQ("changed", FileOf("fas7", "vol7", "/exp/f"));
    EXPECT_EQ((std::vector<std::string>{older, target, newer}), SnapshotsOf("fas7", "vol7"));
    for (const char *volume : {"mirror7", "vault7", "mirrorOld"})
        EXPECT_TRUE(Usable(volume)) << volume;
}

TEST_F(BaselineShift, UnregisteredDestinationStopsTheRevertAndTheBrokenMirrorIsResynced) {
    // This vault also stands on newer, so it needs the shift too, but its destination filer fas7c
    // is not registered and cannot be reached for it.
    sim::Builder().Relationship(1, {"fas7", "vol7", ""}, {"fas7c", "vaultX", ""}, newer);
    RevertJob job;
    Add(job);
    Add(job);
    EXPECT_EQ(1, job.Revert());
    // The second item keeps its SNAPPED state because the call ends at the first one. None of two
    // reverted gives result 1.
    EXPECT_EQ((std::vector<int>{KDSO::SNAP_STATUS_REVERT_FAILED, KDSO::SNAP_STATUS_SNAPPED}),
              job.States());
    EXPECT_EQ(HOST_ERR_REVERT_FAILED, job[0].ErrorCode());
    EXPECT_EQ("Unable to find secondary filer:[fas7c]in the db. Cannot shift the baseline "
              "snapfor atleast one of relationships on volume:[vol7].",
              job[0].ErrorText());
    EXPECT_EQ(0, Calls("InPlaceVolumeRestoreFromSnap"));
    EXPECT_EQ("changed", FileOf("fas7", "vol7", "/exp/f"));
    EXPECT_EQ("snapmirrored", Copy("mirror7").mirrorState) << "re-synced at the end of the call";
    EXPECT_TRUE(Usable("mirror7"));
}

TEST_F(BaselineShift, FailedResyncEndsTheCallAndTheFinalResyncRetries) {
    RevertJob job;
    Add(job);
    Add(job);
    // Fails one call only. The resync after the volume revert gets "busy", and the one at the end
    // of the call goes through, which makes the two calls counted below.
    sim::FailNext("SMResyncRelationship", 13, "busy");
    // The result is 2 when some but not all items were reverted, here one of two. It is 0 when all
    // were and 1 when none was.
    EXPECT_EQ(2, job.Revert());
    EXPECT_EQ((std::vector<int>{KDSO::SNAP_STATUS_REVERTED, KDSO::SNAP_STATUS_SNAPPED}),
              job.States());
    // An item can be REVERTED and still carry an error: its data went back, but its mirror was not
    // re-synchronised at the first try.
    EXPECT_EQ(HOST_ERR_REVERT_FAILED, job[0].ErrorCode());
    EXPECT_EQ("Failed to re-sync snapmirror relationship(Source: fas7:/vol/vol7, Destination: "
              "fas7b:/vol/mirror7Error:[busy]",
              job[0].ErrorText());
    // The first item was reverted: the second is told what stopped the call.
    EXPECT_EQ(HOST_ERR_REVERT_FAILED, job[1].ErrorCode());
    EXPECT_EQ("Not reverted: the revert stopped at item [1], whose relationships could not be "
              "re-synchronised.",
              job[1].ErrorText());
    EXPECT_EQ(2, Calls("SMResyncRelationship"));
    EXPECT_TRUE(Usable("mirror7"));
}

// A question of the shift that goes unanswered leaves the volume and every relationship as
// they were (a mirror broken before it is re-synchronised at the end of the call), and the item
// fails with the reason; the item after it is not reverted and says so.
TEST_F(BaselineShift, UnansweredQuestionOfTheShiftRevertsNothingAndBreaksNothing) {
    const struct {
        const char *method;
        int nth; // the first snapshot listing is the revert's own, of the product snapshots
        const char *text; // %s: the snapshot reverted to
    } cases[] = {
        {"GetSnapShotList", 2,
         "Unable to get snaps on volume [vol7]on filer [fas7]..Error:[no answer]"},
        {"GetVaultMirrorRelationsInfo", 1,
         "Unable to get the vault and mirror relationship info for volume [vol7]on filer "
         "[fas7]..Error:[no answer]"},
        {"SVSecondarySnapTransfer", 1,
         "Failed to shift baseline to primary snapshot:[%s]for relationship(Source: "
         "fas7:/vol/vol7, Destination: fas7b:/vol/vault7Error:[no answer]"},
        {"SMBreakRelationship", 1,
         "Failed to break snapmirror relationship(Source: fas7:/vol/vol7, Destination: "
         "fas7b:/vol/mirror7Error:[no answer]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        // Every case needs untouched relationships and fresh call counts, so the world is rebuilt
        // by hand. SetUp also assigns target again, which is why %s is filled in inside the loop
        // and not in the table.
        TearDown();
        SetUp();
        // Taken before the revert, so that the vault's base can be compared with its state
        // afterwards.
        const sim::Relationship vault = Copy("vault7");
        RevertJob job;
        Add(job);
        Add(job);
        sim::FailNth(c.method, c.nth, 13, "no answer");
        EXPECT_EQ(1, job.Revert());
        EXPECT_EQ((std::vector<int>{KDSO::SNAP_STATUS_REVERT_FAILED, KDSO::SNAP_STATUS_SNAPPED}),
                  job.States());
        std::string text = c.text;
        // Only the transfer's message names the snapshot. The other texts have no placeholder and
        // are compared as they stand.
        const std::size_t at = text.find("%s");
        if (at != std::string::npos)
            text.replace(at, 2, target);
        EXPECT_EQ(HOST_ERR_REVERT_FAILED, job[0].ErrorCode());
        EXPECT_EQ(text, job[0].ErrorText());
        EXPECT_EQ(HOST_ERR_REVERT_FAILED, job[1].ErrorCode());
        EXPECT_EQ("Not reverted: the revert stopped at item [1], whose revert failed.",
                  job[1].ErrorText());
        EXPECT_EQ(0, Calls("InPlaceVolumeRestoreFromSnap"));
        EXPECT_EQ("changed", FileOf("fas7", "vol7", "/exp/f"));
        EXPECT_EQ((std::vector<std::string>{older, target, newer}), SnapshotsOf("fas7", "vol7"));
        EXPECT_EQ("snapmirrored", Copy("mirror7").mirrorState);
        EXPECT_EQ(vault.baseSnapshot, Copy("vault7").baseSnapshot);
        for (const char *volume : {"mirror7", "vault7", "mirrorOld"})
            EXPECT_TRUE(Usable(volume)) << volume;
    }
}

TEST_F(BaselineShift, DestinationKnownOnlyByAnAddressIsFoundThroughTheAliases) {
    {
        sim::Lock lock(sim::WorldMutex());
        // Changes the destination of mirror7 from the name fas7b to an address, so a plain
        // comparison with the registered name no longer matches. The lock ends with this block,
        // before the revert works on the same world.
        for (sim::Relationship &r : sim::TheWorld().relationships)
            if (r.destination.volume == "mirror7")
                r.destination.system = "10.9.0.2";
    }
    RevertJob job;
    Add(job);
    EXPECT_EQ(0, job.Revert());
    std::vector<std::string> logs;
    for (const hostsim::LogLine &line : job[0].Logs())
        logs.push_back(line.text);
    EXPECT_NE(std::find(logs.begin(), logs.end(),
                        "Array[10.9.0.2] is added as [fas7b] in array management."),
              logs.end());
    sim::Lock lock(sim::WorldMutex());
    // The relationship keeps the address as its destination after the revert. The fixture's
    // helpers search under fas7b and would not find it, hence the direct search, with the lock
    // held while the pointer is in use.
    const sim::Relationship *mirror =
        sim::FindRelationshipTo(sim::TheWorld(), "10.9.0.2", "/vol/mirror7");
    ASSERT_TRUE(mirror);
    EXPECT_EQ("snapmirrored", mirror->mirrorState);
    EXPECT_EQ(target, mirror->baseSnapshot);
}

TEST_F(BaselineShift, FailedVolumeRevertLeavesNoMirrorBroken) {
    RevertJob job;
    Add(job);
    // The failure comes at the restore itself, when mirror7 has already been broken off for the
    // shift. The mirror must be re-synchronised even though the volume did not go back.
    sim::FailNext("InPlaceVolumeRestoreFromSnap", 13, "refused");
    EXPECT_EQ(1, job.Revert());
    EXPECT_EQ("snapmirrored", Copy("mirror7").mirrorState);
    EXPECT_EQ("changed", FileOf("fas7", "vol7", "/exp/f"));
}

} // namespace
