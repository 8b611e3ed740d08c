// Snapshot deletion on both modes with the array's refusals, LUN clone removal, the simple
// snapshot list, and the management servers' backup deletion, marks and volume list.
#include "OntapTestWorld.h"

#include "ontap/ManageONTAPDFM.h"
#include "sim/Builder.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const ontaptest::Aim kSvm1{"svm1", "", "", "vsadmin", "svm1-pass-1"};
const ontaptest::Aim kF7{"f7", "", "", "root", "f7-pass-1"};

// Copies the names in stored order under the world lock, which is released on return so that a
// test can call the library between two readings. The system and volume must exist, as neither
// lookup is checked for null.
std::vector<std::string> SnapshotNames(const std::string &system, const std::string &volume) {
    sim::Lock lock(sim::WorldMutex());
    std::vector<std::string> names;
    sim::Vserver *unit = sim::FindSystem(sim::TheWorld(), system);
    for (const sim::Snapshot &snapshot : sim::FindVolume(*unit, volume)->snapshots)
        names.push_back(snapshot.name);
    return names;
}

// Adds volume vc on svm1 and volume v7 on f7 to the shared world, with each snapshot in a
// different position: "free" and "plain" are unused, "held" has a LUN clone as owner, "mirrorbase"
// and "vaultbase" are bases of relationships, and "later" is unused until a test clones from it.
class SnapshotDelete : public ::testing::Test {
  protected:
    void SetUp() override {
        ontaptest::BuildTestWorld();
        sim::Builder build;
        // Naming c1 and svm1 again continues the ones BuildTestWorld made, including aggr1, so
        // that call has to come first.
        build.Cluster("c1")
            .Vserver("svm1")
            .Volume("vc", "aggr1")
            .Lun("lun1")
            .Snapshot("free")
            .Snapshot("held")
            .Owner(sim::SnapshotOwnerKind::LunClone, "/vol/vc/clone")
            .Snapshot("mirrorbase")
            .Snapshot("later");
        build.Filer("f7").Volume("v7").Lun("lun7").Snapshot("plain").Snapshot("vaultbase");
        // The last argument names the base snapshot. Kind 1 makes vaultbase a SnapVault base and
        // kind 3 makes mirrorbase a SnapMirror base, a difference the base test below depends on.
        build.Relationship(1, sim::Endpoint{"f7", "v7", ""}, sim::Endpoint{"f7", "v7dst", ""},
                           "vaultbase");
        build.Relationship(3, sim::Endpoint{"svm1", "vc", ""}, sim::Endpoint{"svm2", "vd", ""},
                           "mirrorbase");
        ontaptest::AimAt(svm1, kSvm1);
        ontaptest::AimAt(f7, kF7);
    }
    ManageONTAP svm1{1};
    ManageONTAP f7{1};
};

// One refused deletion. The name becomes the suffix of the generated test name, so it must be
// unique and made of letters and digits; the volume may be a plain name or a LUN path.
struct Refusal {
    const char *name;
    const char *volume;
    const char *snapshot;
    int error;
    bool busy;
};

class SnapshotDeleteRefusal : public SnapshotDelete,
                              public ::testing::WithParamInterface<Refusal> {};

TEST_P(SnapshotDeleteRefusal, LeavesEverySnapshotInPlace) {
    const Refusal &c = GetParam();
    const std::vector<std::string> before = SnapshotNames("svm1", "vc");
    // Starts as the opposite of the expected value, so a call that leaves the flag untouched fails
    // the test: NoSnapshot expects false and therefore starts with true.
    bool busy = !c.busy;
    EXPECT_EQ(0, svm1.DeleteOntapSnap(c.volume, c.snapshot, busy));
    EXPECT_EQ(c.error, svm1.GetLastError());
    EXPECT_EQ(c.busy, busy);
    EXPECT_EQ(before, SnapshotNames("svm1", "vc"));
}

// The busy flag goes with MO_ERR_SNAPSHOT_BUSY; a missing snapshot or volume fails with the flag
// cleared.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotDeleteRefusal,
    ::testing::Values(Refusal{"LunCloneOwner", "/vol/vc/lun1", "held", MO_ERR_SNAPSHOT_BUSY, true},
                      Refusal{"MirrorBase", "vc", "mirrorbase", MO_ERR_SNAPSHOT_BUSY, true},
                      Refusal{"NoSnapshot", "vc", "gone", MO_ERR_NOT_FOUND, false},
                      Refusal{"NoVolume", "/vol/nov/lun1", "free", MO_ERR_NO_VOLUME, false}),
    [](const ::testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

TEST_F(SnapshotDelete, DeletesByPathOnClusterAndByNameOn7Mode) {
    // Starts true so that the first successful delete has to clear it.
    bool busy = true;
    ASSERT_EQ(1, svm1.DeleteOntapSnap("/vol/vc/lun1", "free", busy));
    EXPECT_FALSE(busy);
    EXPECT_EQ((std::vector<std::string>{"held", "mirrorbase", "later"}),
              SnapshotNames("svm1", "vc"));
    ASSERT_EQ(1, f7.DeleteOntapSnap("v7", "plain", busy));
    EXPECT_EQ(std::vector<std::string>{"vaultbase"}, SnapshotNames("f7", "v7"));
}

TEST_F(SnapshotDelete, RefusesOnAnOfflineVolume) {
    {
        // The braces release the world lock before the library call and before SnapshotNames takes
        // it again.
        sim::Lock lock(sim::WorldMutex());
        sim::FindVolume(*sim::FindSystem(sim::TheWorld(), "svm1"), "vc")->state =
            sim::VolumeState::Offline;
    }
    bool busy = false;
    // "free" can be deleted while the volume is online, so the offline state alone causes this
    // refusal.
    EXPECT_EQ(0, svm1.DeleteOntapSnap("vc", "free", busy));
    EXPECT_EQ(MO_ERR_VOLUME_OFFLINE, svm1.GetLastError());
    EXPECT_EQ(4u, SnapshotNames("svm1", "vc").size());
}

TEST_F(SnapshotDelete, TellsTheSnapVaultBaseAndRefusesToDeleteIt) {
    bool isBase = true;
    // The return value says whether the question could be answered; the answer itself comes back
    // in isBase.
    ASSERT_EQ(1, f7.IsSnapshotSnapVaultBaseSnap("v7", "plain", isBase));
    EXPECT_FALSE(isBase);
    ASSERT_EQ(1, f7.IsSnapshotSnapVaultBaseSnap("v7", "vaultbase", isBase));
    EXPECT_TRUE(isBase);
    EXPECT_EQ(0, f7.GetLastError());
    // A SnapMirror base is busy but is not a SnapVault base.
    ASSERT_EQ(1, svm1.IsSnapshotSnapVaultBaseSnap("vc", "mirrorbase", isBase));
    EXPECT_FALSE(isBase);
    EXPECT_EQ(0, f7.IsSnapshotSnapVaultBaseSnap("v7", "gone", isBase));
    EXPECT_EQ(MO_ERR_NOT_FOUND, f7.GetLastError());

    bool busy = false;
    EXPECT_EQ(0, f7.DeleteOntapSnap("v7", "vaultbase", busy));
    EXPECT_TRUE(busy);
    EXPECT_EQ((std::vector<std::string>{"plain", "vaultbase"}), SnapshotNames("f7", "v7"));
}

TEST_F(SnapshotDelete, UnclonesALunCloneAndFreesItsSnapshot) {
    bool existed = true;
    // This clone is backed by "later", which makes a snapshot that was free until now refuse
    // deletion.
    ASSERT_EQ(1, svm1.CloneLunFromSnap("vc", "later", "/vol/vc/lun1", "/vol/vc/c1", existed));
    ASSERT_EQ(1, svm1.CloneLunFromSnap("vc", "", "/vol/vc/lun1", "/vol/vc/active", existed));
    bool busy = false;
    EXPECT_EQ(0, svm1.DeleteOntapSnap("vc", "later", busy));

    // lun1 exists but is no clone of "later", which gives an invalid argument; a path with no LUN
    // gives not found.
    EXPECT_EQ(0, svm1.UncloneLunFromSnap("vc", "later", "/vol/vc/lun1"));
    EXPECT_EQ(MO_ERR_INVALID_ARGUMENT, svm1.GetLastError()); // not backed by "later"
    EXPECT_EQ(0, svm1.UncloneLunFromSnap("vc", "later", "/vol/vc/none"));
    EXPECT_EQ(MO_ERR_NOT_FOUND, svm1.GetLastError());

    // The order matters: the snapshot can be deleted once the clone that rests on it is gone.
    ASSERT_EQ(1, svm1.UncloneLunFromSnap("vc", "later", "/vol/vc/c1"));
    ASSERT_EQ(1, svm1.DeleteOntapSnap("vc", "later", busy));
    ASSERT_EQ(1, svm1.UncloneLunFromSnap("vc", "", "/vol/vc/active"));
    // FindLun returns pointers into the shared world, so the lock is held while they are looked
    // at. Null for both paths shows that uncloning removes the LUN itself.
    sim::Lock lock(sim::WorldMutex());
    sim::Vserver &unit = *sim::FindSystem(sim::TheWorld(), "svm1");
    EXPECT_EQ(nullptr, sim::FindLun(unit, "/vol/vc/c1"));
    EXPECT_EQ(nullptr, sim::FindLun(unit, "/vol/vc/active"));
}

TEST_F(SnapshotDelete, RefusesToUncloneAMappedClone) {
    bool existed = true;
    ASSERT_EQ(1, svm1.CloneLunFromSnap("vc", "", "/vol/vc/lun1", "/vol/vc/c1", existed));
    {
        // The mapping is written straight into the simulated LUN, and the lock is dropped before
        // the library is called.
        sim::Lock lock(sim::WorldMutex());
        sim::FindLun(*sim::FindSystem(sim::TheWorld(), "svm1"), "/vol/vc/c1")
            ->mappings.push_back(sim::LunMapping{"ig1", 3});
    }
    EXPECT_EQ(0, svm1.UncloneLunFromSnap("vc", "", "/vol/vc/c1"));
    EXPECT_EQ(MO_ERR_LUN_MAPPED, svm1.GetLastError());
}

TEST_F(SnapshotDelete, ListsTheSnapshotsOfTheSelectedVolume) {
    std::vector<SnapInfo_t> listed;
    // No volume has been selected yet, which is an invalid argument and not an empty list.
    EXPECT_EQ(0, svm1.GetSnapList(listed));
    EXPECT_EQ(MO_ERR_INVALID_ARGUMENT, svm1.GetLastError());
    // A LUN path selects the volume that holds it, here vc.
    svm1.SetVolume("/vol/vc/lun1");
    ASSERT_EQ(1, svm1.GetSnapList(listed));
    ASSERT_EQ(4u, listed.size());
    EXPECT_EQ("free", listed[0].sName);
    EXPECT_EQ("later", listed[3].sName);
    svm1.SetVolume("nov");
    EXPECT_EQ(0, svm1.GetSnapList(listed));
    EXPECT_EQ(MO_ERR_NO_VOLUME, svm1.GetLastError());
    // The failed call leaves the four entries of the earlier listing in the caller's vector.
    EXPECT_EQ(4u, listed.size());
}

// Adds backups 7 and 8 to dfm1 and opens one object for each management server; the fixture owns
// both objects and deletes them after each test.
class ServerBackupDelete : public SnapshotDelete {
  protected:
    void SetUp() override {
        // The base SetUp builds the world with dfm1 and ocum1 in it, so it must run before the
        // backups are added and the servers are opened.
        SnapshotDelete::SetUp();
        sim::Builder()
            .Dfm("dfm1")
            .Backup(7, "ds1", sim::BackupLocation())
            .Backup(8, "ds1", sim::BackupLocation());
        eDFMType kind = DFM_TYPE_NONE;
        dfm.reset(ManageONTAPDFMBase::getInstance("dfm1", "dfm", "dfm-pass-1", 1, kind));
        ocum.reset(ManageONTAPDFMBase::getInstance("ocum1", "ocum", "ocum-pass-1", 1, kind));
        // A fatal failure in SetUp makes the framework skip the test body, so no test dereferences
        // a null pointer.
        ASSERT_TRUE(dfm && ocum);
    }
    std::unique_ptr<ManageONTAPDFMBase> dfm;
    std::unique_ptr<ManageONTAPDFMBase> ocum;
};

TEST_F(ServerBackupDelete, ForgetsABackupInstanceOnce) {
    ASSERT_EQ(1, dfm->DFMDeleteBackupInstance(7));
    // The first call removed the record, so the same id is now unknown. The error is read from the
    // ManageONTAP object inside the server object.
    EXPECT_EQ(0, dfm->DFMDeleteBackupInstance(7));
    EXPECT_EQ(MO_ERR_NOT_FOUND_ON_SERVER, dfm->GetOntap().GetLastError());
    sim::Lock lock(sim::WorldMutex());
    const sim::ManagementServer &server = *sim::FindServer(sim::TheWorld(), "dfm1");
    ASSERT_EQ(1u, server.backups.size());
    EXPECT_EQ(8, server.backups[0].id);
}

TEST_F(ServerBackupDelete, MarksOnlyASnapshotItFinds) {
    _NAArrayNameAndCreds svm1Creds;
    svm1Creds.sArrayName = "svm1";
    ASSERT_EQ(1, ocum->DFMMarkSnapshotForDeletion(svm1Creds, "/vol/vc/lun1", "free"));
    EXPECT_EQ(0, ocum->DFMMarkSnapshotForDeletion(svm1Creds, "/vol/vc/lun1", "gone"));
    EXPECT_EQ(MO_ERR_NOT_FOUND_ON_SERVER, ocum->GetOntap().GetLastError());
    _NAArrayNameAndCreds nowhere;
    nowhere.sArrayName = "nowhere";
    EXPECT_EQ(0, ocum->DFMMarkSnapshotForDeletion(nowhere, "/vol/vc/lun1", "free"));
    EXPECT_EQ(MO_ERR_NOT_FOUND_ON_SERVER, ocum->GetOntap().GetLastError());
    sim::Lock lock(sim::WorldMutex());
    // The mark is stored as array, volume and snapshot, with the LUN path reduced to vc. One entry
    // in the set shows that neither failed call left a mark.
    EXPECT_EQ(std::set<std::string>{"svm1:vc:free"},
              sim::FindServer(sim::TheWorld(), "ocum1")->markedSnapshots);
}

TEST_F(ServerBackupDelete, ListsTheVolumeOfAPathWithItsState) {
    std::vector<VolumeInfo_t> volumes;
    // On a cluster the path starts with the vserver, so /svm1/vc/lun1 leads to volume vc; the
    // 7-mode path further down starts with /vol.
    ASSERT_EQ(1, ocum->DFMVolumeList(volumes, "c1", "/svm1/vc/lun1"));
    ASSERT_EQ(1u, volumes.size());
    EXPECT_EQ("vc", volumes[0].sName);
    EXPECT_EQ(1, volumes[0].iState);
    EXPECT_EQ(0, ocum->DFMVolumeList(volumes, "svm1", "/vol/none"));
    EXPECT_EQ(MO_ERR_NO_VOLUME, ocum->GetOntap().GetLastError());
    {
        sim::Lock lock(sim::WorldMutex());
        sim::FindVolume(*sim::FindSystem(sim::TheWorld(), "f7"), "v7")->state =
            sim::VolumeState::Offline;
    }
    ASSERT_EQ(1, dfm->DFMVolumeList(volumes, "f7", "/vol/v7"));
    // State 2 is offline, where the online vc gave 1. Finding it at index 0 also shows that v7 was
    // not appended behind the earlier vc entry.
    EXPECT_EQ(2, volumes.at(0).iState);
}

} // namespace
