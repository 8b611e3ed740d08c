// CIFS shares mounted from end to end: the share named for the snapshot must already exist
// at the clone's path (shares are never made from this platform); its place is checked, the
// property settings applied and the share recorded for the host.
#include "host/HostVocabulary.h"
#include "host/TextEscape.h"
#include "mount_test_world.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "sim/World.h"
#include "snapshot/mount/MapSnaps.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using mounttest::BackedUpJob;
using mounttest::kFilerCifs;

const int kMapped = KDSO::SNAP_STATUS_MAPPED;
const int kMapFailed = KDSO::SNAP_STATUS_MAP_FAILED;

// The name the mount gives its volume clone, built from the source volume vol9 and the snapshot's
// name. It can be computed before the mount runs, and the tests need it then, because the share
// has to point into a clone that does not exist yet.
std::string Clone(BackedUpJob &backup) {
    return "vol9_" + backup.Snapshot() + "_KDclone";
}

// The share name the mount derives from the snapshot and looks for on the filer when the job does
// not come from the GUI. A share added under another name is not found, and the mount then fails
// as in the missing-share test.
std::string ShareFor(BackedUpJob &backup) {
    return backup.Snapshot() + "_share7_0";
}

// A share an administrator made on the filer, pointing at path.
void AddShare(const std::string &name, const std::string &path) {
    sim::Builder().Filer("filer7").Share(name, path);
}

// Reads filer7's share list under the world lock. The result is false both for a share without the
// property and for a share that is not there, so a false result means something only after a mount
// that has succeeded with that share. The filer itself must exist.
bool Browsable(const std::string &name) {
    sim::Lock lock(sim::WorldMutex());
    for (const sim::CifsShare &share : sim::FindSystem(sim::TheWorld(), "filer7")->shares)
        if (share.name == name)
            return std::count(share.properties.begin(), share.properties.end(), "browsable") > 0;
    return false;
}

// One place for the share. The full path is "/vol/", the clone's name and then below, so "/cifs"
// with a snapshot S gives /vol/vol9_S_KDclone/cifs.
struct PlaceCase {
    const char *name;
    const char *below; // the share's path below the clone
    bool accepted;
};

class CifsSharePlace : public ::testing::TestWithParam<PlaceCase> {};

// The share is added under the right name in every case, so only its path decides between a mount
// and a refusal.
TEST_P(CifsSharePlace, ShareIsMountedOnlyWhereTheCloneHoldsTheSourceDirectory) {
    const PlaceCase &c = GetParam();
    BackedUpJob backup({kFilerCifs});
    const std::string share = ShareFor(backup);
    AddShare(share, "/vol/" + Clone(backup) + c.below);
    if (c.accepted) {
        ASSERT_EQ(0, backup.Mount()) << backup[0].ErrorText();
        EXPECT_EQ(kMapped, backup[0].Status());
        EXPECT_EQ(formatString("{vendor:netapp,type:unc,lunuuid:UNC-NT_filer7\\" + share +
                               ",targethostname:filer7}"),
                  backup[0].Data().snapDevice);
        // The simulated clock counts sleeps, and none means that a CIFS item is mounted without
        // waiting for a device to appear.
        EXPECT_EQ(0, sim::TheWorld().clock.sleeps);
    } else {
        // The job holds one item, so its failure means that none is mounted, which is result 1.
        EXPECT_EQ(1, backup.Mount());
        EXPECT_EQ(kMapFailed, backup[0].Status());
        EXPECT_EQ(HOST_ERR_NAS_MOUNT_FAILED, backup[0].ErrorCode());
        // A find result of 0 means that the error text begins with this sentence; more text may
        // follow it.
        EXPECT_EQ(0u, backup[0].ErrorText().find("Share is not present on expected mount point."));
        EXPECT_TRUE(backup[0].Data().snapDevice.empty());
    }
}

// The source directory is cifs. It is accepted with or without a trailing slash, and so is a
// directory below it. The clone's root is refused although it contains cifs, and so is a sibling
// directory.
INSTANTIATE_TEST_SUITE_P(
    MountPoints, CifsSharePlace,
    ::testing::Values(PlaceCase{"exact", "/cifs", true}, PlaceCase{"trailing", "/cifs/", true},
                      PlaceCase{"below", "/cifs/deeper", true}, PlaceCase{"volume", "", false},
                      PlaceCase{"other", "/other", false}),
    [](const ::testing::TestParamInfo<PlaceCase> &info) { return std::string(info.param.name); });

// No share is added here. The NFS item behind the CIFS one shows what a failure does to the rest
// of the job: neither item is mounted, hence result 1 and not 2.
TEST(CifsShare, MissingShareFailsBecauseSharesCannotBeMadeHere) {
    BackedUpJob backup({kFilerCifs, mounttest::kFilerNfs});
    EXPECT_EQ(1, backup.Mount());
    EXPECT_EQ(kMapFailed, backup[0].Status());
    EXPECT_EQ(HOST_ERR_NAS_MOUNT_FAILED, backup[0].ErrorCode());
    EXPECT_EQ("Error: Unable to create share:[" + ShareFor(backup) +
                  "] on file server:[filer7].Error[UNIX platform doesn't support CreateShare()]",
              backup[0].ErrorText());
    // The walk ended there; the clone stays for the unmount.
    EXPECT_NE(kMapped, backup[1].Status());
    EXPECT_EQ(std::vector<std::string>{Clone(backup)}, mounttest::CloneVolumesOf("filer7"));
}

// Two spellings of the setting, "no" and "N", are tried in two worlds. The inner block ends the
// first job before the world under it is reset.
TEST(CifsShare, BrowsableSettingTurnsTheShareOffAndARefusalIsOnlyLogged) {
    {
        BackedUpJob backup({kFilerCifs});
        AddShare(ShareFor(backup), "/vol/" + Clone(backup) + "/cifs");
        preparetest::SetAdditionalSetting("sCIFSShareBrowsable", "no");
        ASSERT_EQ(0, backup.Mount()) << backup[0].ErrorText();
        EXPECT_FALSE(Browsable(ShareFor(backup)));
    }
    sim::ResetWorld();
    BackedUpJob backup({kFilerCifs});
    AddShare(ShareFor(backup), "/vol/" + Clone(backup) + "/cifs");
    preparetest::SetAdditionalSetting("sCIFSShareBrowsable", "N");
    // Only the next ModifyShare call fails. The item must still be mounted, since the share is
    // usable without the changed property.
    sim::FailNext("ModifyShare", 13, "refused");
    ASSERT_EQ(0, backup.Mount()) << backup[0].ErrorText();
    EXPECT_EQ(kMapped, backup[0].Status());
    // True here also proves that the share still exists, because the helper answers false for a
    // missing one.
    EXPECT_TRUE(Browsable(ShareFor(backup)));
}

// Returns a copy, so that the caller can look at the share after the lock is gone. An unknown name
// gives a default share, which does not have the properties or the profile the test expects.
sim::CifsShare ClusterShare(const std::string &name) {
    sim::Lock lock(sim::WorldMutex());
    for (const sim::CifsShare &share : sim::FindSystem(sim::TheWorld(), "svm1")->shares)
        if (share.name == name)
            return share;
    return sim::CifsShare();
}

// On the cluster the share's path is given in the vserver's namespace, so it starts with the
// clone's name and has no /vol in front.
TEST(CifsShare, ClusterShareInTheCloneNamespaceGetsTheSourcePropertiesAndTheSettings) {
    BackedUpJob backup({mounttest::kClusterCifs});
    const std::string clone = "volC_" + backup.Snapshot() + "_KDclone";
    const std::string share = backup.Snapshot() + "_share1_0";
    sim::Builder().Cluster("cluster1").Vserver("svm1").Share(share, "/" + clone + "/dir");
    {
        // The share is cut down to oplocks before the mount. The browsable found afterwards is
        // named by no setting here, so it must have come from the properties recorded for the
        // source share. The lock covers the edit only and is released before the mount runs.
        sim::Lock lock(sim::WorldMutex());
        for (sim::CifsShare &each : sim::FindSystem(sim::TheWorld(), "svm1")->shares)
            if (each.name == share)
                each.properties = {"oplocks"};
    }
    preparetest::SetAdditionalSetting("sCModeAddCIFSShareProperties", "showsnapshot");
    preparetest::SetAdditionalSetting("sCModeRemoveCIFSShareProperties", "changenotify");
    preparetest::SetAdditionalSetting("sCModeCIFSShareVscanProfile", "strict");
    ASSERT_EQ(0, backup.Mount()) << backup[0].ErrorText();
    EXPECT_EQ(formatString("{vendor:netapp,type:unc,lunuuid:UNC-NT_svm1\\" + share +
                           ",targethostname:svm1}"),
              backup[0].Data().snapDevice);
    // The source share's properties as recorded at backup, with the settings' changes.
    const sim::CifsShare made = ClusterShare(share);
    EXPECT_EQ((std::vector<std::string>{"browsable", "oplocks", "showsnapshot"}), made.properties);
    EXPECT_EQ("strict", made.vscanProfile);
}

// The share has the expected name but points at /volC/dir in the live volume. Serving it would
// show the host current data and not the snapshot, so the item fails and the share's properties
// are left alone.
TEST(CifsShare, ClusterShareOutsideTheCloneIsRefused) {
    BackedUpJob backup({mounttest::kClusterCifs});
    const std::string share = backup.Snapshot() + "_share1_0";
    sim::Builder().Cluster("cluster1").Vserver("svm1").Share(share, "/volC/dir");
    EXPECT_EQ(1, backup.Mount());
    EXPECT_EQ(HOST_ERR_NAS_MOUNT_FAILED, backup[0].ErrorCode());
    EXPECT_EQ(0u, backup[0].ErrorText().find("Share is not present on expected mount point."));
    EXPECT_EQ(0, sim::CallCount("ModifyShareCMODE"));
}

TEST(CifsShare, ClusterPathWhoseVolumeCannotBeReadFailsBeforeTheShareIsLookedFor) {
    BackedUpJob backup({mounttest::kClusterCifs});
    // The count before the mount is the baseline, so look-ups made while the job was set up do not
    // matter.
    const int lookUps = sim::CallCount("GetNameAndVolume");
    sim::FailNext("GetVolumeListCMODE", 42, "no volume");
    EXPECT_EQ(1, backup.Mount());
    EXPECT_EQ(kMapFailed, backup[0].Status());
    EXPECT_TRUE(backup[0].Data().snapDevice.empty());
    EXPECT_EQ(lookUps, sim::CallCount("GetNameAndVolume"));
    bool logged = false;
    // The path error must start a log line of its own as well as the item's error text, which also
    // carries the array's message.
    for (const hostsim::LogLine &line : backup[0].Data().logs)
        logged = logged || line.text.find("ERROR. Invalid path.[/volC/dir]") == 0;
    EXPECT_TRUE(logged);
    EXPECT_EQ(HOST_ERR_NAS_MOUNT_FAILED, backup[0].ErrorCode());
    EXPECT_EQ(0u, backup[0].ErrorText().find("ERROR. Invalid path.[/volC/dir]"));
    EXPECT_NE(std::string::npos, backup[0].ErrorText().find("no volume")) << "the array's text";
}

// One pair of GUI values, the flag and the share name, with the error that must begin the item's
// text.
struct GuiCase {
    const char *name;
    int flag;
    const char *shareName; // value 9 (nullptr: not given)
    const char *error;     // start of the error text, "" when mounted
};

class CifsShareGui : public ::testing::TestWithParam<GuiCase> {};

// The share is called guishare, a name the mount would not derive from the snapshot. Finding it
// proves that the name came from the item's values.
TEST_P(CifsShareGui, ShareNameComesFromTheGuiMountPath) {
    const GuiCase &c = GetParam();
    BackedUpJob backup({kFilerCifs});
    AddShare("guishare", "/vol/" + Clone(backup) + "/cifs");
    backup[0].Update([&](hostsim::ItemData &d) {
        d.values[KDSO::GET_VALUE_VOLSNAP_OP_SOURCE] = KDSO::VOLSNAP_OP_SOURCE_GUI;
        d.values[KDSO::GET_VALUE_VOL_MOUNT_PATH_FLAG] = c.flag;
        // With a null name the value is left out of the item altogether, which differs from an
        // empty string.
        if (c.shareName)
            d.valueStrings[KDSO::GET_VALUE_VOL_MOUNT_PATH] = c.shareName;
    });
    const int result = backup.Mount();
    if (*c.error == '\0') {
        ASSERT_EQ(0, result) << backup[0].ErrorText();
        EXPECT_EQ(formatString("{vendor:netapp,type:unc,lunuuid:UNC-NT_filer7\\guishare,"
                               "targethostname:filer7}"),
                  backup[0].Data().snapDevice);
    } else {
        EXPECT_EQ(1, result);
        EXPECT_EQ(HOST_ERR_NAS_MOUNT_FAILED, backup[0].ErrorCode());
        EXPECT_EQ(0u, backup[0].ErrorText().find(c.error)) << backup[0].ErrorText();
    }
}

// Leading backslashes are stripped, so \\guishare and guishare give the same snap device. With the
// flag at 0 the name is not used even though it is present, and an empty name under a set flag has
// its own error text, which tells the two failures apart.
INSTANTIATE_TEST_SUITE_P(
    Values, CifsShareGui,
    ::testing::Values(
        GuiCase{"leadingBackslashes", 1, "\\\\guishare", ""},
        GuiCase{"plainName", 1, "guishare", ""},
        GuiCase{"flagOff", 0, "guishare", "Error: Failed to determine mount path for GUI"},
        GuiCase{"nameEmpty", 1, "", "Error2: Failed to determine mount path for GUI"}),
    [](const ::testing::TestParamInfo<GuiCase> &info) { return std::string(info.param.name); });

} // namespace
