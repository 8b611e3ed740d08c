// The library operations of mounts and unmounts: volume clones, LUN clones inside them,
// initiator groups and mappings, NFS exports on both modes, and the removals the unmount
// relies on (offline, destroy, unmap, unclone, policy deletion).
#include "OntapTestWorld.h"

#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

using ontaptest::Aim;
using ontaptest::AimAt;

const Aim kSvm1{"svm1", "", "", "vsadmin", "svm1-pass-1"};
const Aim kFiler{"f7", "", "", "root", "f7-pass-1"};
const char *const kInitiator = "iqn.1998-01.com.example:host1";

// SetUp puts a source volume with a snapshot on each mode. Tests call the library through cluster
// and filer, then take the world lock and inspect or edit the model through Svm1, F7 and Volume.
class OntapMount : public ::testing::Test {
  protected:
    // RefusedCloneLeavesNothing also calls this by hand after ResetWorld, so everything a test
    // needs has to be rebuilt here, including the aims.
    void SetUp() override {
        ontaptest::BuildTestWorld();
        // The order of the chain matters: lun0 is added before snap1 and lun1 after it, so the
        // snapshot holds only lun0.
        sim::Builder()
            .Cluster("c1")
            .Vserver("svm1")
            .Volume("vol1", "aggr1")
            .Qtree("q1")
            .Lun("lun0", 10 * sim::kGiB, "data-0")
            .Snapshot("snap1")
            .Lun("lun1", 10 * sim::kGiB, "late")
            .Igroup("win", "iscsi", "windows", {"iqn.1998-01.com.example:shared"})
            .Filer("f7")
            .Volume("vol7")
            .File("/q1/file", "seven")
            .Snapshot("snap7");
        AimAt(cluster, kSvm1);
        AimAt(filer, kFiler);
    }

    // The lookup result is used without a check, so the system must exist. The reference points
    // into the world: hold the world lock while using it, and do not keep it across ResetWorld.
    static sim::Vserver &Svm1() { return *sim::FindSystem(sim::TheWorld(), "svm1"); }
    static sim::Vserver &F7() { return *sim::FindSystem(sim::TheWorld(), "f7"); }
    // Gives null when the unit has no such volume, which the tests use to prove that a clone was
    // not made or is gone.
    static sim::Volume *Volume(sim::Vserver &unit, const std::string &name) {
        return sim::FindVolume(unit, name);
    }

    // Clones vol1 on the cluster from snap1, naming the volume by the path of a LUN in it. The
    // call's existed flag is kept in lastExisted for the test to check.
    int Clone(const std::string &clone = "c1vol") {
        // Starts as true so that a false in lastExisted must come from the call.
        bool existed = true;
        const int result = cluster.CloneVolume("/svm1/vol1/lun0", existed, "snap1", clone);
        lastExisted = existed;
        return result;
    }

    ManageONTAP cluster;
    ManageONTAP filer;
    bool lastExisted = false;
};

TEST_F(OntapMount, VolumeCloneCarriesTheSnapshotAndItsLunsAtTheCloneJunction) {
    ASSERT_EQ(1, Clone());
    EXPECT_FALSE(lastExisted);
    sim::Lock lock(sim::WorldMutex());
    const sim::Volume *clone = Volume(Svm1(), "c1vol");
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ("/c1vol", clone->junctionPath);
    EXPECT_EQ("vol1", clone->cloneParentVolume);
    EXPECT_EQ("snap1", clone->cloneParentSnapshot);
    ASSERT_EQ(1u, clone->luns.size()) << "only what the snapshot held";
    // The LUN's path is rewritten to the new volume, from /vol/vol1/lun0 to /vol/c1vol/lun0, and
    // the copy inside the carried snapshot is rewritten the same way.
    EXPECT_EQ("/vol/c1vol/lun0", clone->luns[0].path);
    EXPECT_EQ("data-0", clone->luns[0].contents);
    EXPECT_TRUE(clone->luns[0].mappings.empty());
    ASSERT_EQ(1u, clone->snapshots.size());
    const sim::Snapshot &parentSnap = *sim::FindSnapshot(*Volume(Svm1(), "vol1"), "snap1");
    // The carried snapshot keeps the parent's creation time. CloneLunFromSnap2 compares that time,
    // so a new one would make later LUN clones fail.
    EXPECT_EQ(parentSnap.createTime, clone->snapshots[0].createTime);
    EXPECT_EQ("/vol/c1vol/lun0", clone->snapshots[0].luns.at(0).path);
    // The parent snapshot records the clone as its owner. Destroying or splitting the clone must
    // remove this entry again.
    ASSERT_EQ(1u, parentSnap.owners.size());
    EXPECT_EQ("c1vol", parentSnap.owners[0].name);
    ASSERT_EQ(1u, clone->qtrees.size());
}

TEST_F(OntapMount, ExistingCloneIsReportedAndNotMadeAgain) {
    ASSERT_EQ(1, Clone());
    ASSERT_EQ(1, Clone());
    EXPECT_TRUE(lastExisted);
    sim::Lock lock(sim::WorldMutex());
    // Two successful calls leave one owner, so the second did not register the clone again.
    EXPECT_EQ(1u, sim::FindSnapshot(*Volume(Svm1(), "vol1"), "snap1")->owners.size());
}

TEST_F(OntapMount, SevenModeCloneHasNoJunctionAndIsNamedByVolume) {
    bool existed = true;
    ASSERT_EQ(1, filer.CloneVolume("vol7", existed, "snap7", "c7"));
    sim::Lock lock(sim::WorldMutex());
    const sim::Volume *clone = Volume(F7(), "c7");
    ASSERT_NE(nullptr, clone);
    // Only cluster clones are mounted in a namespace, so the 7-mode clone has no junction path.
    // The file checked next shows that the snapshot's data came along.
    EXPECT_TRUE(clone->junctionPath.empty());
    EXPECT_EQ("seven", clone->files.at("/q1/file"));
}

// One reason to refuse a clone: edit changes vol1 beforehand, snapshot and clone are passed to the
// call, and error is the code expected.
struct CloneRefusal {
    const char *name;
    std::function<void(sim::Volume &)> edit;
    std::string snapshot;
    std::string clone;
    int error;
};

TEST_F(OntapMount, RefusedCloneLeavesNothing) {
    const CloneRefusal cases[] = {
        {"no snapshot", [](sim::Volume &) {}, "nosnap", "c", MO_ERR_NOT_FOUND},
        {"offline", [](sim::Volume &v) { v.state = sim::VolumeState::Offline; }, "snap1", "c",
         MO_ERR_VOLUME_OFFLINE},
        {"flexgroup", [](sim::Volume &v) { v.flexGroup = true; }, "snap1", "c",
         MO_ERR_VOLUME_CLONE_NOT_POSSIBLE},
        {"infinite", [](sim::Volume &v) { v.infinite = true; }, "snap1", "c",
         MO_ERR_VOLUME_CLONE_NOT_SUPPORTED},
        {"bad name", [](sim::Volume &) {}, "snap1", "a-b", MO_ERR_INVALID_ARGUMENT},
    };
    for (const CloneRefusal &c : cases) {
        // Each case needs a new world, because the previous edit, such as an offline vol1, would
        // otherwise still be in force.
        sim::ResetWorld();
        SetUp();
        {
            // The inner block releases the lock after the edit, before the library is called.
            sim::Lock lock(sim::WorldMutex());
            c.edit(*Volume(Svm1(), "vol1"));
        }
        bool existed = false;
        EXPECT_EQ(0, cluster.CloneVolume("vol1", existed, c.snapshot, c.clone)) << c.name;
        EXPECT_EQ(c.error, cluster.GetLastError()) << c.name;
        sim::Lock lock(sim::WorldMutex());
        // A refusal must leave neither a volume nor an owner on the snapshot, since a stray owner
        // would keep the snapshot busy.
        EXPECT_EQ(nullptr, Volume(Svm1(), c.clone)) << c.name;
        EXPECT_TRUE(sim::FindSnapshot(*Volume(Svm1(), "vol1"), "snap1")->owners.empty()) << c.name;
    }
}

TEST_F(OntapMount, FaultedCloneLeavesNothing) {
    sim::FailNext("CloneVolume", MO_ERR_SOCKET_CONNECT, "down");
    EXPECT_EQ(0, Clone());
    EXPECT_EQ(MO_ERR_SOCKET_CONNECT, cluster.GetLastError());
    sim::Lock lock(sim::WorldMutex());
    EXPECT_EQ(nullptr, Volume(Svm1(), "c1vol"));
}

// The LUN clone is made from the snapshot that came with c1vol, not from the one on vol1. The
// creation time has to match as well as the name.
TEST_F(OntapMount, LunCloneInsideTheVolumeCloneComesFromTheCarriedSnapshot) {
    ASSERT_EQ(1, Clone());
    std::int64_t created = 0;
    {
        sim::Lock lock(sim::WorldMutex());
        created = sim::FindSnapshot(*Volume(Svm1(), "c1vol"), "snap1")->createTime;
    }
    bool existed = true;
    // One unit off is enough to be refused: a snapshot of the same name but another time counts as
    // a different one.
    EXPECT_EQ(0, cluster.CloneLunFromSnap2("c1vol", "snap1", "/vol/c1vol/lun0", "/vol/c1vol/x",
                                           created + 1, existed, true));
    EXPECT_EQ(MO_ERR_NOT_FOUND, cluster.GetLastError()) << "another creation time";
    ASSERT_EQ(1, cluster.CloneLunFromSnap2("c1vol", "snap1", "/vol/c1vol/lun0", "/vol/c1vol/x",
                                           created, existed, true));
    EXPECT_FALSE(existed);
    std::vector<LunInfo_t> luns;
    ASSERT_EQ(1, cluster.GetLunsInfo(luns, "", "c1vol"));
    ASSERT_EQ(2u, luns.size());
    // The list has the carried lun0 first, with no parent, and then the new clone x, which names
    // its source LUN and backing snapshot.
    EXPECT_EQ("", luns[0].sCloneParent);
    EXPECT_EQ("/vol/c1vol/lun0", luns[1].sCloneParent);
    EXPECT_EQ("snap1", luns[1].sBackingSnapName);
    // The carried snapshot is now busy: the clone volume cannot be destroyed before the LUN.
    ASSERT_EQ(1, cluster.TakeVolOffline("c1vol"));
    // Being offline is not enough here: the LUN clone x still uses snap1 inside c1vol.
    EXPECT_EQ(0, cluster.DestroyVolume("c1vol", "vol1"));
    EXPECT_EQ(MO_ERR_SNAPSHOT_BUSY, cluster.GetLastError());
}

TEST_F(OntapMount, MappingCreatesTheGroupAndGivesTheLowestFreeLunId) {
    std::vector<LunIgroupAssign_t> groups(1);
    groups[0].sIgroupName = "kd_h1_iSCSI";
    // The record is both input and output: the call writes iLunId and iError into it, and the same
    // record is reused for the next mappings.
    groups[0].vInitiators = {kInitiator};
    groups[0].sOsType = "linux";
    groups[0].bIsIscsi = true;
    ASSERT_EQ(1, cluster.AssignLunToInitiator(groups, "/vol/vol1/lun0"));
    EXPECT_EQ(0, groups[0].iLunId);
    // The group already uses ID 0 for lun0, so lun1 gets 1, the lowest one left.
    ASSERT_EQ(1, cluster.AssignLunToInitiator(groups, "/vol/vol1/lun1"));
    EXPECT_EQ(1, groups[0].iLunId);
    ASSERT_EQ(1, cluster.AssignLunToInitiator(groups, "/vol/vol1/lun0"));
    EXPECT_EQ(0, groups[0].iLunId) << "a mapping the LUN has is kept";
    sim::Lock lock(sim::WorldMutex());
    const sim::Igroup *made = sim::FindIgroup(Svm1(), "kd_h1_iSCSI");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ("iscsi", made->protocol);
    EXPECT_EQ(std::vector<std::string>{kInitiator}, made->initiators);
    // lun0 was assigned twice but has a single mapping, so the repeat returned the old one.
    EXPECT_EQ(1u, sim::FindLun(Svm1(), "/vol/vol1/lun0")->mappings.size());
}

TEST_F(OntapMount, OsTypeMismatchIsErrorThirtyNineAndMapsNothing) {
    std::vector<LunIgroupAssign_t> groups(2);
    groups[0].sIgroupName = "kd_h1_iSCSI";
    groups[0].vInitiators = {"iqn.1998-01.com.example:shared"};
    groups[0].sOsType = "linux";
    groups[1].sIgroupName = "win";
    groups[1].sOsType = "linux";
    // The call returns 1 although both records failed. A caller has to look at iError in each
    // record, not just at the return value.
    EXPECT_EQ(1, cluster.AssignLunToInitiator(groups, "/vol/vol1/lun0")) << "records tell";
    // The new group asks for linux, but its initiator is already in win, a windows group, so the
    // two would disagree about the same host.
    EXPECT_EQ(MO_ERR_IGROUP_OSTYPE_MISMATCH, groups[0].iError) << "initiator in group win";
    EXPECT_EQ(MO_ERR_IGROUP_OSTYPE_MISMATCH, groups[1].iError) << "group win is windows";
    // A missing LUN fails the call as a whole, unlike a mismatch, which is reported per record.
    EXPECT_EQ(0, cluster.AssignLunToInitiator(groups, "/vol/vol1/none"));
    EXPECT_EQ(MO_ERR_NOT_FOUND, cluster.GetLastError());
    {
        sim::Lock lock(sim::WorldMutex());
        EXPECT_TRUE(sim::FindLun(Svm1(), "/vol/vol1/lun0")->mappings.empty());
        // The refused record must not leave an empty group behind either.
        EXPECT_EQ(nullptr, sim::FindIgroup(Svm1(), "kd_h1_iSCSI"));
    }
    // The single form with the other group's OS type succeeds.
    int lunId = -1;
    // With windows the initiator's two groups agree, so the group is made and the LUN gets the
    // first ID, 0.
    EXPECT_EQ(1, cluster.AssignLunToInitiator("kd_h1_iSCSI", {"iqn.1998-01.com.example:shared"},
                                              "/vol/vol1/lun0", "windows", true, lunId));
    EXPECT_EQ(0, lunId);
    std::vector<IgroupInfo_t> listed;
    ASSERT_EQ(1, cluster.GetIgroupInfo("", true, listed));
    ASSERT_EQ(2u, listed.size());
    // The groups are listed in the order they were made: win from SetUp, then the one from the
    // call above.
    EXPECT_EQ("win", listed[0].sAttr1);
    EXPECT_EQ("windows", listed[1].sOsType);
}

TEST_F(OntapMount, UnmapOfALunWithoutMappingsSucceedsAndAMissingLunIsNotFound) {
    // Removing mappings that do not exist counts as success, so an unmount can repeat the step.
    // Only a missing LUN is an error.
    EXPECT_EQ(1, cluster.UnAssignLunFromAllInitiators("/vol/vol1/lun0"));
    EXPECT_EQ(0, cluster.UnAssignLunFromAllInitiators("/vol/vol1/none"));
    EXPECT_EQ(MO_ERR_NOT_FOUND, cluster.GetLastError());
    EXPECT_EQ(0, cluster.UncloneLunFromSnap("vol1", "", "/vol/vol1/none"));
    EXPECT_EQ(MO_ERR_NOT_FOUND, cluster.GetLastError());
}

// UncloneLunFromSnap deletes the LUN itself, here an ordinary one given without a snapshot name.
// It refuses while a mapping exists, so unmapping has to come first.
TEST_F(OntapMount, MappedLunIsNotDestroyedUntilUnmapped) {
    int lunId = -1;
    ASSERT_EQ(1, cluster.AssignLunToInitiator("kd_h1_iSCSI", {kInitiator}, "/vol/vol1/lun1",
                                              "linux", true, lunId));
    EXPECT_EQ(0, cluster.UncloneLunFromSnap("vol1", "", "/vol/vol1/lun1"));
    EXPECT_EQ(MO_ERR_LUN_MAPPED, cluster.GetLastError());
    ASSERT_EQ(1, cluster.UnAssignLunFromAllInitiators("/vol/vol1/lun1"));
    ASSERT_EQ(1, cluster.UncloneLunFromSnap("vol1", "", "/vol/vol1/lun1"));
    std::vector<LunInfo_t> luns;
    // Asking for a single LUN that is gone returns 0 rather than an empty list with success.
    EXPECT_EQ(0, cluster.GetLunsInfo(luns, "/vol/vol1/lun1", ""));
    sim::Lock lock(sim::WorldMutex());
    // Unmapping and deleting the LUN leave the group in place, even though nothing is mapped to it
    // now.
    EXPECT_NE(nullptr, sim::FindIgroup(Svm1(), "kd_h1_iSCSI")) << "groups stay";
}

// The volume may be named by a LUN path, a vserver path or its bare name. The required order is
// offline, then destroy.
TEST_F(OntapMount, OfflineTwiceSucceedsAndALunPathNamesItsVolume) {
    ASSERT_EQ(1, Clone());
    EXPECT_EQ(0, cluster.DestroyVolume("/vol/c1vol/lun0", "vol1"));
    EXPECT_EQ(MO_ERR_INVALID_ARGUMENT, cluster.GetLastError()) << "still online";
    ASSERT_EQ(1, cluster.TakeVolOffline("/vol/c1vol/lun0"));
    // The volume is already offline, and the repeat still succeeds. After the destroy the same
    // call gives the no-volume error.
    ASSERT_EQ(1, cluster.TakeVolOffline("/svm1/c1vol"));
    ASSERT_EQ(1, cluster.DestroyVolume("/vol/c1vol/lun0", "vol1"));
    EXPECT_EQ(0, cluster.TakeVolOffline("/svm1/c1vol"));
    EXPECT_EQ(MO_ERR_NO_VOLUME, cluster.GetLastError());
    EXPECT_EQ(0, cluster.DestroyVolume("c1vol", "vol1"));
    EXPECT_EQ(MO_ERR_NO_VOLUME, cluster.GetLastError());
    sim::Lock lock(sim::WorldMutex());
    // Destroying the clone gives up its hold on the parent's snapshot.
    EXPECT_TRUE(sim::FindSnapshot(*Volume(Svm1(), "vol1"), "snap1")->owners.empty());
}

TEST_F(OntapMount, SplittingCloneCannotGoOffline) {
    ASSERT_EQ(1, Clone());
    {
        sim::Lock lock(sim::WorldMutex());
        // The running split is set straight in the model, so that the refusal can be tested
        // without a real split in progress.
        Volume(Svm1(), "c1vol")->cloneSplitting = true;
    }
    EXPECT_EQ(0, cluster.TakeVolOffline("c1vol"));
    EXPECT_EQ(MO_ERR_CLONE_SPLIT_IN_PROGRESS, cluster.GetLastError());
}

// An export names a path, a volume and a policy. The policy is applied to both the clone and its
// qtree, and both must let go of it before it can be deleted.
TEST_F(OntapMount, ClusterExportPolicyGoesToTheCloneAndItsQtreeAndIsRefusedWhileInUse) {
    ASSERT_EQ(1, Clone());
    NFSExportRuleInfo_t rule;
    rule.sClientMatch = "10.9.0.1";
    rule.iRuleIndex = 1;
    rule.setRoRules = rule.setRwRules = rule.setSuperUser = {"any"};
    // The path is checked before anything is made, so a wrong qtree leaves no unused policy
    // behind.
    EXPECT_EQ(0,
              cluster.CreateNfsExportCMode("/c1vol/nope", "c1vol", "KDExport_c1vol", true, {rule}));
    EXPECT_EQ(MO_ERR_NOT_FOUND, cluster.GetLastError()) << "no such qtree";
    {
        sim::Lock lock(sim::WorldMutex());
        EXPECT_TRUE(Svm1().exportPolicies.empty()) << "a refused export makes no policy";
    }
    ASSERT_EQ(1,
              cluster.CreateNfsExportCMode("/c1vol/q1", "c1vol", "KDExport_c1vol", true, {rule}));
    std::vector<QtreeInfo> qtrees;
    ASSERT_EQ(1, cluster.GetQTreeListCMODE(qtrees, "c1vol"));
    ASSERT_EQ(1u, qtrees.size());
    // The policy name of a qtree is returned in sAttr3.
    EXPECT_EQ("KDExport_c1vol", qtrees[0].sAttr3);
    std::vector<NFSExportRuleInfo_t> read;
    // The export was made for /c1vol/q1, but reading by the volume's path finds the rule too,
    // since the volume got the same policy.
    ASSERT_EQ(1, cluster.ListNfsExportRulesCMode(read, "/c1vol", ""));
    ASSERT_EQ(1u, read.size());
    EXPECT_EQ("10.9.0.1", read[0].sClientMatch);

    EXPECT_EQ(0, cluster.DeleteNfsExportCMODE("KDExport_c1vol"));
    EXPECT_EQ(MO_ERR_INVALID_ARGUMENT, cluster.GetLastError()) << "in use";
    {
        sim::Lock lock(sim::WorldMutex());
        // Both users of the policy are moved to default here, directly in the model, after which
        // the delete is accepted.
        Volume(Svm1(), "c1vol")->exportPolicy = "default";
        Volume(Svm1(), "c1vol")->qtrees[0].exportPolicy = "default";
    }
    EXPECT_EQ(1, cluster.DeleteNfsExportCMODE("KDExport_c1vol"));
    EXPECT_EQ(0, cluster.DeleteNfsExportCMODE("KDExport_c1vol"));
    EXPECT_EQ(MO_ERR_NOT_FOUND, cluster.GetLastError());
}

TEST_F(OntapMount, SevenModeExportIsMadeModifiedAndGoesWithItsVolume) {
    bool existed = false;
    ASSERT_EQ(1, filer.CloneVolume("vol7", existed, "snap7", "c7"));
    NFSSecurityRuleInfo_t rule;
    rule.setRwHosts = rule.setRootHosts = {"10.9.0.1"};
    // Modifying needs an existing entry and does not create one, hence not found before the export
    // is made.
    EXPECT_EQ(0, filer.ModifyNfsExport("/vol/c7/q1", {rule}));
    EXPECT_EQ(MO_ERR_NOT_FOUND, filer.GetLastError());
    ASSERT_EQ(1, filer.CreateNfsExport("/vol/c7/q1", {rule}));
    rule.setRoHosts = {"10.9.0.2"};
    ASSERT_EQ(1, filer.ModifyNfsExport("/vol/c7/q1", {rule}));
    std::vector<NFSSecurityRuleInfo_t> read;
    ASSERT_EQ(1, filer.ListNfsExportRules("/vol/c7/q1", true, read));
    ASSERT_EQ(1u, read.size());
    // The read-only host was added after the export was made, so finding it proves that the change
    // was stored.
    EXPECT_EQ(std::set<std::string>{"10.9.0.2"}, read[0].setRoHosts);
    // The test sets no security type, and the rule reads back as sys.
    EXPECT_EQ(std::set<std::string>{"sys"}, read[0].setSecurity);
    EXPECT_EQ(0, filer.CreateNfsExport("/nowhere", {rule}));
    EXPECT_EQ(MO_ERR_NO_VOLUME, filer.GetLastError());

    ASSERT_EQ(1, filer.TakeVolOffline("c7"));
    ASSERT_EQ(1, filer.DestroyVolume("c7", "vol7"));
    // The entry was never deleted by hand, so not found shows that it went with c7.
    EXPECT_EQ(0, filer.DeleteNfsExport("/vol/c7/q1")) << "destroyed with its volume";
    EXPECT_EQ(MO_ERR_NOT_FOUND, filer.GetLastError());
}

TEST_F(OntapMount, NamespaceMountAndPathLookUps) {
    {
        sim::Lock lock(sim::WorldMutex());
        // The junction is removed first, so the mount below has something to do and the path
        // lookup after it depends on that mount.
        Volume(Svm1(), "vol1")->junctionPath.clear();
    }
    ASSERT_EQ(1, cluster.VolumeMountUnmountOp("vol1", true));
    std::string vserver;
    std::string volume;
    // Mounting gave vol1 the junction /vol1. The lookup takes the volume from the junction and
    // accepts the qtree below it.
    ASSERT_EQ(1, cluster.GetVserverAndVolName("/vol1/q1", vserver, volume));
    EXPECT_EQ("svm1", vserver);
    EXPECT_EQ("vol1", volume);
    EXPECT_EQ(0, cluster.GetVserverAndVolName("/svm1/none", vserver, volume));
    EXPECT_EQ(MO_ERR_NO_VOLUME, cluster.GetLastError());
    std::vector<VolumeInfo_t> volumes;
    // Here 0 is the answer no, not a failure. The last error tells them apart: it is MO_ERR_NONE.
    EXPECT_EQ(0, cluster.IsInfiniteVolume("/svm1/vol1", volumes));
    EXPECT_EQ(MO_ERR_NONE, cluster.GetLastError());
    EXPECT_EQ(0, filer.VolumeMountUnmountOp("vol7", true));
    EXPECT_EQ(MO_ERR_NOT_SUPPORTED, filer.GetLastError());

    // GetSnapList takes no volume argument; it lists the snapshots of the volume set here.
    cluster.SetVolume("/svm1/vol1");
    std::vector<SnapInfo_t> snapshots;
    ASSERT_EQ(1, cluster.GetSnapList(snapshots));
    ASSERT_EQ(1u, snapshots.size());
    EXPECT_EQ("snap1", snapshots[0].sName);
    EXPECT_GT(snapshots[0].llCreateTime, 0);
}

TEST_F(OntapMount, SerialNumbersAreSetAndReadBack) {
    std::string serial;
    ASSERT_EQ(1, cluster.GetLunSerialNumber("/vol/vol1/lun0", serial));
    EXPECT_EQ(12u, serial.size());
    // A serial number has 12 characters, so the five of "short" are refused and the twelve of
    // "abcdefghijkl" are accepted.
    EXPECT_EQ(0, cluster.LunSetSerialNumber("/vol/vol1/lun0", "short"));
    EXPECT_EQ(MO_ERR_INVALID_ARGUMENT, cluster.GetLastError());
    ASSERT_EQ(1, cluster.LunSetSerialNumber("/vol/vol1/lun0", "abcdefghijkl"));
    ASSERT_EQ(1, cluster.GetLunSerialNumber("/vol/vol1/lun0", serial));
    EXPECT_EQ("abcdefghijkl", serial);
}

TEST_F(OntapMount, CallsAfterCloseConnectAgainOnDemand) {
    ASSERT_EQ(1, cluster.OpenConnection());
    cluster.CloseConnection();
    EXPECT_EQ(1, cluster.UnAssignLunFromAllInitiators("/vol/vol1/lun0"));
    // One connect is the explicit open and the other was made by the unmap call after the close.
    EXPECT_EQ(2, sim::ConnectCount("svm1"));
}

TEST_F(OntapMount, LoadSharingMirrorsOfTheVserverAreListedAndUpdated) {
    // The relationship is added as an ordinary one. The block below then marks it as load sharing
    // through back(), which relies on it being the newest entry.
    sim::Builder().Relationship(3, sim::Endpoint{"svm1", "root1", ""},
                                sim::Endpoint{"svm1", "root1_ls", ""});
    {
        sim::Lock lock(sim::WorldMutex());
        sim::TheWorld().relationships.back().loadSharing = true;
        Svm1().rootVolume = "root1";
    }
    std::string root;
    ASSERT_EQ(1, cluster.GetRootVolName(root));
    EXPECT_EQ("root1", root);
    std::vector<SVSMRelationshipInfo> list;
    ASSERT_EQ(1, cluster.GetLSSnapMirrorList(list, ""));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("root1", list[0].sSrcVolume);
    EXPECT_EQ("svm1", list[0].sSrcFiler);
    EXPECT_EQ(1, cluster.LSSnapMirrorUpdate(list[0]));
    // With another source volume and no relationship ID the record no longer points to a mirror
    // that exists, so the update is refused.
    list[0].sSrcVolume = "other";
    list[0].sRelationshipId.clear();
    EXPECT_EQ(0, cluster.LSSnapMirrorUpdate(list[0]));
}

} // namespace

namespace {

// Follows the order that splitting needs: first the LUN clone that holds the carried snapshot,
// then the volume clone. Doing it the other way round is refused as busy.
TEST_F(OntapMount, SplitsFreeTheSnapshotsLunClonesFirst) {
    ASSERT_EQ(1, Clone());
    bool existed = false;
    // A creation time of 0 is accepted although snap1's own time is above 0, so 0 means that the
    // time is not compared.
    ASSERT_EQ(1, cluster.CloneLunFromSnap2("c1vol", "snap1", "/vol/c1vol/lun0", "/vol/c1vol/x", 0,
                                           existed, true));
    EXPECT_EQ(0, cluster.VolumeCloneSplit("c1vol", true));
    EXPECT_EQ(MO_ERR_SNAPSHOT_BUSY, cluster.GetLastError()) << "the LUN clone holds snap1";
    EXPECT_EQ(0, cluster.LunCloneSplit("/vol/c1vol/lun0", false, true));
    EXPECT_EQ(MO_ERR_INVALID_ARGUMENT, cluster.GetLastError()) << "not a clone";
    ASSERT_EQ(1, cluster.LunCloneSplit("/vol/c1vol/x", false, true));
    ASSERT_EQ(1, cluster.VolumeCloneSplit("c1vol", true));
    // After the split c1vol is an ordinary volume, so there is nothing left to split and the
    // repeat fails.
    EXPECT_EQ(0, cluster.VolumeCloneSplit("c1vol", true));
    sim::Lock lock(sim::WorldMutex());
    const sim::Volume *clone = Volume(Svm1(), "c1vol");
    // Both parent links are cleared and snap1 on vol1 has no owner left, so the source no longer
    // depends on the clone.
    EXPECT_TRUE(clone->cloneParentVolume.empty());
    EXPECT_TRUE(sim::FindLun(Svm1(), "/vol/c1vol/x")->cloneParent.empty());
    EXPECT_TRUE(sim::FindSnapshot(*Volume(Svm1(), "vol1"), "snap1")->owners.empty());
}

} // namespace
