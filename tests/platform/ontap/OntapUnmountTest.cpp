// The library operations only the unmount and the mapped test use: export policies put back
// on a volume and its qtrees, a volume clone's parent, the native export removal, the mapping
// to one group removed, the LUNs of a snapshot and the groups of a LUN; and a process that
// stops at a call.
#include "OntapTestWorld.h"

#include "sim/Builder.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <gtest/gtest.h>

namespace {

using ontaptest::Aim;
using ontaptest::AimAt;
typedef std::vector<std::string> Names;

// One client speaks to the vserver svm1 with that vserver's own login, the other to the filer f7.
// Several calls below answer differently for the two.
const Aim kSvm1{"svm1", "", "", "vsadmin", "svm1-pass-1"};
const Aim kFiler{"f7", "", "", "root", "f7-pass-1"};
const char *const kInitiator = "iqn.1998-01.com.example:host1";

// Extends the shared test world with a LUN mapped to two groups and a second export policy, the
// state that the removal and put-back calls work on.
class OntapUnmount : public ::testing::Test {
  protected:
    void SetUp() override {
        ontaptest::BuildTestWorld();
        // Naming an object that the shared world already has selects it and makes no second one,
        // so this chain only adds what is not there yet. The LUN comes before snap1, since a
        // snapshot holds what the volume had when it was taken.
        sim::Builder()
            .Cluster("c1")
            .Vserver("svm1")
            .Volume("vol1", "aggr1")
            .Qtree("q1")
            .Lun("lun0", 10 * sim::kGiB, "data-0")
            .Snapshot("snap1")
            .Igroup("mine", "iscsi", "linux", {kInitiator})
            .Igroup("theirs", "iscsi", "linux", {"iqn.1998-01.com.example:other"})
            .Filer("f7")
            .Volume("vol7");
        AimAt(cluster, kSvm1);
        AimAt(filer, kFiler);
        // Held to the end of SetUp, because everything below edits the world directly and not
        // through a client.
        sim::Lock lock(sim::WorldMutex());
        sim::Vserver &svm = Svm1();
        sim::ExportPolicy policy;
        policy.name = "KDExport_vol1";
        svm.exportPolicies.push_back(policy);
        // The LUN is mapped to both groups, as 0 and as 3, but kInitiator belongs only to mine.
        // That difference is what the mapping test relies on.
        sim::FindLun(svm, "/vol/vol1/lun0")->mappings = {{"mine", 0}, {"theirs", 3}};
    }

    // Both helpers return references into the world, so the caller must hold the world's lock.
    // They dereference the result of the search unchecked and need svm1 and vol1 to exist.
    static sim::Vserver &Svm1() { return *sim::FindSystem(sim::TheWorld(), "svm1"); }
    static sim::Volume &Vol1() { return *sim::FindVolume(Svm1(), "vol1"); }

    ManageONTAP cluster;
    ManageONTAP filer;
};

TEST_F(OntapUnmount, PoliciesArePutOnVolumesAndQtreesOnlyWhenTheyExist) {
    ASSERT_EQ(1, cluster.ModifyVolumeCMODE("vol1", "", "", "KDExport_vol1"));
    std::string policy;
    ASSERT_EQ(1, cluster.GetVolumeExportPolicy("vol1", policy));
    EXPECT_EQ("KDExport_vol1", policy);
    // The volume exists but the policy does not. A policy has to be present on the vserver before
    // it can be put on a volume.
    EXPECT_EQ(0, cluster.ModifyVolumeCMODE("vol1", "", "", "nosuch"));
    EXPECT_EQ(MO_ERR_NOT_FOUND, cluster.GetLastError());
    // The only odd value is "x", where the accepted call passes an empty string; the answer is an
    // invalid argument and not a missing object.
    EXPECT_EQ(0, cluster.ModifyVolumeCMODE("vol1", "x", "", "default"));
    EXPECT_EQ(MO_ERR_INVALID_ARGUMENT, cluster.GetLastError());
    EXPECT_EQ(1, cluster.ModifyQtree("vol1", "q1", "", "", "KDExport_vol1", ""));
    EXPECT_EQ(0, cluster.ModifyQtree("vol1", "q9", "", "", "default", ""));
    EXPECT_EQ(MO_ERR_NOT_FOUND, cluster.GetLastError());
    // The volume vol7 exists on the filer, so the refusal concerns the kind of system and not the
    // name.
    EXPECT_EQ(0, filer.ModifyVolumeCMODE("vol7", "", "", "default"));
    EXPECT_EQ(MO_ERR_NOT_SUPPORTED, filer.GetLastError());
    sim::Lock lock(sim::WorldMutex());
    // The qtree still has the policy from the successful call; the failed one for q9 changed
    // nothing here.
    EXPECT_EQ("KDExport_vol1", Vol1().qtrees[0].exportPolicy);
}

TEST_F(OntapUnmount, CloneParentIsReadAndEmptyForOrdinaryVolumes) {
    bool existed = false;
    ASSERT_EQ(1, cluster.CloneVolume("/svm1/vol1/lun0", existed, "snap1", "c1vol"));
    // Filled beforehand, so that a call which returns 1 without writing its results fails the
    // checks.
    std::string volume = "x";
    std::string snapshot = "x";
    ASSERT_EQ(1, cluster.GetVolumeCloneParent("/vol/c1vol", volume, snapshot));
    EXPECT_EQ("vol1", volume);
    EXPECT_EQ("snap1", snapshot);
    // Both strings still hold vol1 and snap1 from the clone, so an ordinary volume must clear
    // them. The volume is accepted as a bare name here and as a /vol path above.
    ASSERT_EQ(1, cluster.GetVolumeCloneParent("vol1", volume, snapshot));
    EXPECT_EQ("", volume + snapshot);
    EXPECT_EQ(0, cluster.GetVolumeCloneParent("nope", volume, snapshot));
    EXPECT_EQ(MO_ERR_NO_VOLUME, cluster.GetLastError());
}

TEST_F(OntapUnmount, NativeExportRemovalTakesTheEntryOfThatPath) {
    NFSSecurityRuleInfo_t rule;
    rule.setRwHosts = {"h1"};
    ASSERT_EQ(1, filer.CreateNfsExport("/vol/vol7/dir", {rule}));
    EXPECT_EQ(1, filer.DeleteNfsExport("/vol/vol7/dir", "/vol/vol7/dir"));
    // The same call a second time finds no entry, which shows that the first one really took it
    // away.
    EXPECT_EQ(0, filer.DeleteNfsExport("/vol/vol7/dir", "/vol/vol7/dir"));
    EXPECT_EQ(MO_ERR_NOT_FOUND, filer.GetLastError());
    // The path names an existing qtree, but no native export was made for it, so the answer is
    // "not found".
    EXPECT_EQ(0, cluster.DeleteNfsExport("/svm1/vol1/q1", "/svm1/vol1/q1"));
    EXPECT_EQ(MO_ERR_NOT_FOUND, cluster.GetLastError());
}

TEST_F(OntapUnmount, OneGroupsMappingGoesAndTheOthersStay) {
    Names groups;
    bool assigned = false;
    // The initiator is spelled partly in capitals and still matches. The group list holds every
    // group the LUN is mapped to, including theirs, which does not contain this initiator.
    ASSERT_EQ(1, cluster.IsLunAssignedToInitiator(
                     "/vol/vol1/lun0", {"IQN.1998-01.com.example:HOST1"}, assigned, groups));
    EXPECT_TRUE(assigned);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((Names{"mine", "theirs"}), groups);
    ASSERT_EQ(1, cluster.UnAssignLunFromInitiator("mine", "/vol/vol1/lun0"));
    EXPECT_EQ(0, cluster.UnAssignLunFromInitiator("nosuch", "/vol/vol1/lun0")); // maps nothing
    EXPECT_EQ(MO_ERR_NOT_FOUND, cluster.GetLastError());
    ASSERT_EQ(1,
              cluster.IsLunAssignedToInitiator("/vol/vol1/lun0", {kInitiator}, assigned, groups));
    // The LUN is still mapped to theirs, so the flag depends on the initiator's own groups and not
    // on whether there is a mapping at all.
    EXPECT_FALSE(assigned);
    EXPECT_EQ(Names{"theirs"}, groups);
    // The group mine still exists; this time it is the LUN that is missing, with the same error.
    EXPECT_EQ(0, cluster.UnAssignLunFromInitiator("mine", "/vol/vol1/gone"));
    EXPECT_EQ(MO_ERR_NOT_FOUND, cluster.GetLastError());
    EXPECT_EQ(0,
              cluster.IsLunAssignedToInitiator("/vol/vol1/gone", {kInitiator}, assigned, groups));
    EXPECT_EQ(MO_ERR_NOT_FOUND, cluster.GetLastError());
}

TEST_F(OntapUnmount, SnapshotListsTheLunsItHolds) {
    bool found = false;
    Names luns;
    ASSERT_EQ(1, cluster.GetLunsForSnapShot("snap1", "vol1", found, luns));
    EXPECT_TRUE(found);
    EXPECT_EQ(Names{"/vol/vol1/lun0"}, luns);
    EXPECT_EQ(0, cluster.GetLunsForSnapShot("nosuch", "vol1", found, luns));
    // The flag was true from the call before, so a failed call must reset it.
    EXPECT_FALSE(found);
    EXPECT_EQ(MO_ERR_NOT_FOUND, cluster.GetLastError());
}

TEST_F(OntapUnmount, AbandonedCallThrowsAndChangesNothing) {
    // Call number 2 of that name is the one that stops; the first runs normally and takes the
    // mapping count from 2 to 1.
    sim::AbandonAt("UnAssignLunFromInitiator", 2);
    EXPECT_EQ(1, cluster.UnAssignLunFromInitiator("mine", "/vol/vol1/lun0"));
    EXPECT_THROW(cluster.UnAssignLunFromInitiator("theirs", "/vol/vol1/lun0"), sim::Abandoned);
    sim::Lock lock(sim::WorldMutex());
    // One mapping is left, that of theirs: the abandoned call threw before it removed anything.
    EXPECT_EQ(1u, sim::FindLun(Svm1(), "/vol/vol1/lun0")->mappings.size());
}

} // namespace
