// Branches of the unmount that decide what stays on the array or what the host is told: which
// volume clone of a LUN item goes (and by which name), what a failed step tells the item, the
// snap devices and state flags the unmount leaves, and the final bus refresh.
#include "host/HostVocabulary.h"
#include "mount_test_world.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "sim/HostDevices.h"
#include "sim/World.h"
#include "snapshot/mount/UnmapSnaps.h"
#include "unmount_methods.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using mounttest::BackedUpJob;
typedef std::vector<std::string> Names;

const int kUnmapped = KDSO::SNAP_STATUS_UNMAPPED;
const int kUnmapFailed = KDSO::SNAP_STATUS_UNMAP_FAILED;

void Dedicated(BackedUpJob &backup, std::size_t i = 0) {
    backup[i].Update([](hostsim::ItemData &d) {
        d.optionBits |= SNAP_OPT_DEDICATED_CLONES;
        d.values[KDSO::GET_VALUE_MOUNT_JOB_ID] = 4711;
    });
}

void SetRegInt(const std::string &key, const std::string &value) {
    sim::Lock lock(sim::WorldMutex());
    sim::TheWorld().settings.values[{"~Quillmark", key}] = value;
}

int Refreshes() {
    sim::Lock lock(sim::WorldMutex());
    return static_cast<int>(sim::TheWorld().hostDevices.refreshes.size());
}

Names LastRefreshDevices() {
    sim::Lock lock(sim::WorldMutex());
    const std::vector<sim::BusRefresh> &refreshes = sim::TheWorld().hostDevices.refreshes;
    return refreshes.empty() ? Names() : refreshes.back().devices;
}

bool VolumeExists(const std::string &system, const std::string &volume) {
    sim::Lock lock(sim::WorldMutex());
    return sim::FindVolume(*sim::FindSystem(sim::TheWorld(), system), volume) != nullptr;
}

// A LUN in the volume, cloned from parent.
void AddLun(const std::string &system, const std::string &volume, const std::string &name,
            const std::string &parent) {
    sim::Lock lock(sim::WorldMutex());
    sim::Lun lun;
    lun.path = "/vol/" + volume + "/" + name;
    lun.serial = "ExtraLun0001";
    lun.cloneParent = parent;
    sim::FindVolume(*sim::FindSystem(sim::TheWorld(), system), volume)->luns.push_back(lun);
}

// The volume clone of a LUN item is removed by its name: once the clone is gone, its LUN
// path "/vol/<clone>/..." names, by junction, the volume mounted at "/vol".
TEST(UnmountLunVolumeClone, CloneAlreadyGoneNeverResolvesToTheVolumeAtVol) {
    BackedUpJob backup({mounttest::kClusterLun});
    Dedicated(backup);
    sim::Builder().Cluster("cluster1").Vserver("svm1").Volume("volroot").Junction("/vol");
    ASSERT_EQ(0, backup.Mount());
    const Names clones = mounttest::CloneVolumesOf("svm1");
    ASSERT_EQ(1u, clones.size());
    {
        sim::Lock lock(sim::WorldMutex());
        std::vector<sim::Volume> &volumes = sim::FindSystem(sim::TheWorld(), "svm1")->volumes;
        volumes.erase(std::remove_if(volumes.begin(), volumes.end(),
                                     [&](const sim::Volume &v) { return v.name == clones[0]; }),
                      volumes.end());
    }
    EXPECT_EQ(0, unmounttest::Unmount(backup));
    EXPECT_EQ(kUnmapped, backup[0].Status());
    ASSERT_TRUE(VolumeExists("svm1", "volroot"));
    sim::Lock lock(sim::WorldMutex());
    EXPECT_EQ(sim::VolumeState::Online,
              sim::FindVolume(*sim::FindSystem(sim::TheWorld(), "svm1"), "volroot")->state);
}

// With bDoNotCloneLunInVolumeClone 0 a LUN item's volume clone goes only when nothing of the
// snapshot is left in it: on cluster mode no LUN at all, on 7-mode no clone of the snapshot.
TEST(UnmountLunVolumeClone, StaysWhileItHoldsWhatTheRuleKeeps) {
    struct Case {
        const char *name;
        std::size_t device;
        const char *system;
        bool extraLun;
        const char *parentSnapshot; // of the extra LUN, "" for a LUN that is no clone; null
                                    // for the item's own snapshot
        const char *setting;
        bool stays;
    } cases[] = {
        {"cluster, a LUN left, 0", mounttest::kClusterLun, "svm1", true, "", "0", true},
        {"cluster, a LUN left, default 1", mounttest::kClusterLun, "svm1", true, "", nullptr,
         false},
        {"cluster, no LUN left, 0", mounttest::kClusterLun, "svm1", false, "", "0", false},
        {"7-mode, clone of the snapshot left", mounttest::kFilerLun, "filer7", true, nullptr, "0",
         true},
        {"7-mode, clone of another snapshot", mounttest::kFilerLun, "filer7", true, "other", "0",
         false},
        {"7-mode, a LUN that is no clone", mounttest::kFilerLun, "filer7", true, "", "0", false},
        {"7-mode, no LUN left", mounttest::kFilerLun, "filer7", false, "", "0", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BackedUpJob backup({c.device});
        Dedicated(backup);
        if (c.setting)
            SetRegInt("bDoNotCloneLunInVolumeClone", c.setting);
        ASSERT_EQ(0, backup.Mount());
        const Names clones = mounttest::CloneVolumesOf(c.system);
        ASSERT_EQ(1u, clones.size());
        if (c.extraLun) {
            const std::string snapshot = c.parentSnapshot ? c.parentSnapshot : backup.Snapshot();
            AddLun(c.system, clones[0], "lun0",
                   snapshot.empty() ? ""
                                    : "/vol/" + clones[0] + "/.snapshot/" + snapshot + "/lun0");
        }
        EXPECT_EQ(0, unmounttest::Unmount(backup));
        EXPECT_EQ(kUnmapped, backup[0].Status());
        EXPECT_EQ(c.stays, VolumeExists(c.system, clones[0]));
        EXPECT_EQ(c.stays ? 0 : 1, sim::CallCount("DestroyVolume"));
    }
}

// The LUNs of the volume clone cannot be listed: it may hold another mount's LUN clones, so it
// stays, and the item is not called unmounted; the next unmount removes the clone.
TEST(UnmountLunVolumeClone, UnlistableCloneStaysAndTheItemFails) {
    BackedUpJob backup({mounttest::kClusterLun});
    Dedicated(backup);
    SetRegInt("bDoNotCloneLunInVolumeClone", "0");
    ASSERT_EQ(0, backup.Mount());
    const Names clones = mounttest::CloneVolumesOf("svm1");
    ASSERT_EQ(1u, clones.size());
    sim::FailNext("GetLunsInfo", 13, "busy");
    EXPECT_EQ(1, unmounttest::Unmount(backup));
    EXPECT_EQ(kUnmapFailed, backup[0].Status());
    EXPECT_EQ(clones, mounttest::CloneVolumesOf("svm1"));
    EXPECT_EQ(HOST_ERR_NAS_UNMOUNT_FAILED, backup[0].Data().errorCode);
    EXPECT_EQ("Warning: the LUNs of volume clone [" + clones[0] +
                  "] could not be listed; the volume clone is left on file server [svm1]. "
                  "Error[busy]",
              backup[0].ErrorText());
    EXPECT_EQ(0, unmounttest::Unmount(backup));
    EXPECT_EQ(kUnmapped, backup[0].Status());
    EXPECT_TRUE(mounttest::CloneVolumesOf("svm1").empty());
}

// The first call of the unmount fails: the array's mode, which decides every name, cannot be
// told; the item is not called unmounted, and the next unmount removes everything.
TEST(UnmountFailures, NoFirstConnectionLeavesTheItemFailedWithItsReason) {
    BackedUpJob backup({mounttest::kClusterNfs});
    ASSERT_EQ(0, backup.Mount());
    const Names clones = mounttest::CloneVolumesOf("svm1");
    ASSERT_EQ(1u, clones.size());
    sim::FailNth("OpenConnection", 1, 13, "no route");
    EXPECT_EQ(1, unmounttest::Unmount(backup));
    EXPECT_EQ(kUnmapFailed, backup[0].Status());
    EXPECT_EQ(HOST_ERR_NAS_UNMOUNT_FAILED, backup[0].Data().errorCode);
    EXPECT_EQ("Error:Failed to connect to file server [svm1]. Nothing was unmounted. Error[no "
              "route]",
              backup[0].ErrorText());
    EXPECT_EQ(clones, mounttest::CloneVolumesOf("svm1"));
    EXPECT_EQ(0, unmounttest::Unmount(backup));
    EXPECT_TRUE(mounttest::CloneVolumesOf("svm1").empty());
    sim::Lock lock(sim::WorldMutex());
    for (const sim::ExportPolicy &policy : sim::FindSystem(sim::TheWorld(), "svm1")->exportPolicies)
        EXPECT_NE("KDExport_" + clones[0], policy.name);
}

// The clone goes but its export policy cannot be deleted: the item is unmounted and says what
// remains (a code and a text), never silently.
TEST(UnmountFailures, PolicyThatRemainsIsSaid) {
    BackedUpJob backup({mounttest::kClusterNfs});
    ASSERT_EQ(0, backup.Mount());
    const std::string clone = mounttest::CloneVolumesOf("svm1").at(0);
    sim::FailEvery("DeleteNfsExportCMODE", 13, "policy locked");
    EXPECT_EQ(0, unmounttest::Unmount(backup));
    EXPECT_EQ(kUnmapped, backup[0].Status());
    EXPECT_TRUE(mounttest::CloneVolumesOf("svm1").empty());
    EXPECT_EQ(HOST_ERR_NAS_UNMOUNT_FAILED, backup[0].Data().errorCode);
    EXPECT_EQ("Warning: the export policy [KDExport_" + clone +
                  "] the mount made remains on file server [svm1]; unmount again to remove it. "
                  "Error[policy locked]",
              backup[0].ErrorText());
}

// A Tessel secondary's own volume carries the mount's policy: when the policy cannot be
// deleted the item also says whether the volume may still use it, which it does only when the
// volume's own policy could not be put back.
TEST(UnmountFailures, PolicyThatRemainsOnATesselSecondarySaysWhetherTheVolumeUsesIt) {
    for (const bool putBackFails : {true, false}) {
        SCOPED_TRACE(putBackFails ? "volume keeps the policy" : "volume gets its own back");
        const unmounttest::MountMethod method = unmounttest::MethodNamed("TesselSecondaryNfs");
        BackedUpJob backup({method.device});
        method.setUp(backup);
        ASSERT_EQ(0, backup.Mount());
        if (putBackFails)
            sim::FailEvery("ModifyVolumeCMODE", 13, "volume busy");
        sim::FailEvery("DeleteNfsExportCMODE", 13, "policy locked");
        EXPECT_EQ(0, unmounttest::Unmount(backup));
        EXPECT_EQ(kUnmapped, backup[0].Status());
        EXPECT_EQ(HOST_ERR_NAS_UNMOUNT_FAILED, backup[0].Data().errorCode);
        EXPECT_EQ(std::string("Warning: the export policy [KDExport_volN] the mount made remains "
                              "on file server [svm1]") +
                      (putBackFails ? ", and volume [volN] may still use it" : "") +
                      "; unmount again to remove it. Error[policy locked]",
                  backup[0].ErrorText());
        sim::Lock lock(sim::WorldMutex());
        const sim::Volume &volume =
            *sim::FindVolume(*sim::FindSystem(sim::TheWorld(), "svm1"), "volN");
        EXPECT_EQ(putBackFails, volume.exportPolicy == "KDExport_volN") << volume.exportPolicy;
    }
}

// Each failing step of an unmount gives the item the unmount code with the step and the
// array's text, not a log line alone.
TEST(UnmountFailures, EachFailedStepGivesTheItemACode) {
    struct Case {
        const char *method;
        std::size_t device;
        bool dedicated;
        const char *failing;
        const char *textStart;
    } cases[] = {
        {"LUN unmap", mounttest::kClusterLun, false, "UnAssignLunFromAllInitiators",
         "KDSnapEngineNetApp::kdso_unmapSnaps: Error:Unable to unassign LUN from all initiator "
         "groups."},
        {"LUN delete", mounttest::kClusterLun, false, "UncloneLunFromSnap",
         "KDSnapEngineNetApp::kdso_unmapSnaps: Error:Unable to delete clone LUN from snap:["},
        {"LUN volume clone offline", mounttest::kFilerLun, true, "TakeVolOffline",
         "Error:Unable to take volume :["},
        {"LUN volume clone destroy", mounttest::kFilerLun, true, "DestroyVolume",
         "Error:Unable to destroy clone :["},
        {"NAS volume clone offline", mounttest::kFilerNfs, false, "TakeVolOffline",
         "Error:Unable to take volume :["},
        {"NAS volume clone destroy", mounttest::kFilerNfs, false, "DestroyVolume",
         "Error:Unable to destroy clone :["},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        BackedUpJob backup({c.device});
        if (c.dedicated)
            Dedicated(backup);
        ASSERT_EQ(0, backup.Mount());
        sim::FailNext(c.failing, 13, "array busy");
        EXPECT_EQ(1, unmounttest::Unmount(backup));
        EXPECT_EQ(kUnmapFailed, backup[0].Status());
        EXPECT_EQ(HOST_ERR_NAS_UNMOUNT_FAILED, backup[0].Data().errorCode);
        const std::string text = backup[0].ErrorText();
        EXPECT_EQ(0u, text.find(c.textStart)) << text;
        EXPECT_NE(std::string::npos, text.find("array busy")) << text;
    }
}

// Items that fail before their array is asked: each has a code and the step's text, and the
// item after it is still unmounted.
TEST(UnmountFailures, ItemsFailingBeforeTheirArrayIsAskedSayWhy) {
    const struct {
        const char *name;
        std::function<void(hostsim::ItemData &)> change;
        int code;
        const char *text;
    } cases[] = {
        {"snapshot UUID malformed",
         [](hostsim::ItemData &d) { d.metadata[SM_MDT_SNAP_UUID] = {"svm1|volA"}; },
         HOST_ERR_SNAPSHOT_INFO_UNREADABLE,
         "KDSnapEngineNetApp::kdso_unmapSnaps: Error:Unable to get the filer and volume "
         "information from the snap information"},
        {"identifier unparsable",
         [](hostsim::ItemData &d) { d.sourceDevice = "{lunuuid:abc,type:iscsi}"; },
         HOST_ERR_NAS_UNMOUNT_FAILED,
         "Error:Unable to determine the file server information for device "
         "{lunuuid:abc,type:iscsi}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BackedUpJob backup({mounttest::kClusterLun, mounttest::kFilerNfs});
        ASSERT_EQ(0, backup.Mount());
        backup[0].Update(c.change);
        EXPECT_EQ(2, unmounttest::Unmount(backup));
        EXPECT_EQ((std::vector<int>{kUnmapFailed, kUnmapped}), backup.States());
        EXPECT_EQ(c.code, backup[0].Data().errorCode);
        EXPECT_EQ(c.text, backup[0].ErrorText());
    }
}

// A native export that cannot be removed ends the loop: 60003 naming the step, the export and
// the array's text, and the next item is not touched (its clone and state stay; it is told
// why).
TEST(UnmountFailures, NativeExportRemovalFailureEndsTheLoop) {
    BackedUpJob backup({mounttest::kFilerNative, mounttest::kFilerNfs});
    ASSERT_EQ(0, backup.Mount());
    const int nfsState = backup[1].Status();
    // Both items' volume is vol9: one clone serves them.
    const Names clones = mounttest::CloneVolumesOf("filer7");
    ASSERT_EQ(1u, clones.size());
    sim::FailNext("DeleteNfsExport", 13, "export busy");
    EXPECT_EQ(1, unmounttest::Unmount(backup));
    EXPECT_EQ(kUnmapFailed, backup[0].Status());
    EXPECT_EQ(HOST_ERR_NAS_UNMOUNT_FAILED, backup[0].Data().errorCode);
    EXPECT_EQ("Error:Unable to delete native export [/vol/" + clones[0] +
                  "/exp] on file server [filer7]. Error[export busy]",
              backup[0].ErrorText());
    EXPECT_EQ(nfsState, backup[1].Status());
    EXPECT_EQ(HOST_ERR_NAS_UNMOUNT_FAILED, backup[1].Data().errorCode);
    EXPECT_EQ("Not unmounted: the unmount stopped at item [1], whose unmount failed.",
              backup[1].ErrorText());
    EXPECT_EQ(clones, mounttest::CloneVolumesOf("filer7"));
    EXPECT_EQ(0, sim::CallCount("TakeVolOffline"));
}

// unc and native items give up their snap device; nfs and LUN items keep theirs.
TEST(UnmountResults, SnapDeviceIsClearedForUncAndNativeItemsOnly) {
    struct Case {
        const char *method;
        bool cleared;
    } cases[] = {
        {"FilerNativeExport", true}, {"ClusterNativeExport", true},   {"ClusterCifsShare", true},
        {"ClusterNfs", false},       {"FilerLunBesideSource", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        const unmounttest::MountMethod method = unmounttest::MethodNamed(c.method);
        BackedUpJob backup({method.device});
        method.setUp(backup);
        ASSERT_EQ(0, backup.Mount());
        const std::string mounted = backup[0].Data().snapDevice;
        ASSERT_NE("", mounted);
        EXPECT_EQ(0, unmounttest::Unmount(backup));
        EXPECT_EQ(c.cleared ? std::string() : mounted, backup[0].Data().snapDevice);
    }
}

// The state flag of a LUN clone made in place of a snapshot goes once its clone is deleted;
// the item's other state flags stay.
TEST(UnmountResults, LunCloneInsteadOfSnapshotFlagIsCleared) {
    BackedUpJob backup({mounttest::kClusterLun});
    ASSERT_EQ(0, backup.Mount());
    backup[0].Update([](hostsim::ItemData &d) {
        d.stateFlags |= SNAP_STATE_LUN_CLONE_INSTEAD_OF_SNAPSHOT | SNAP_STATE_HYPERV_SNAP_JOB;
    });
    EXPECT_EQ(0, unmounttest::Unmount(backup));
    EXPECT_EQ(0u, backup[0].Data().stateFlags & SNAP_STATE_LUN_CLONE_INSTEAD_OF_SNAPSHOT);
    EXPECT_NE(0u, backup[0].Data().stateFlags & SNAP_STATE_HYPERV_SNAP_JOB);
}

// The final refresh lists the OS devices the mount recorded for non-VMware LUN items; with
// every LUN item skipped there is none.
TEST(UnmountResults, FinalRefreshListsTheUnmountedDevicesOnly) {
    BackedUpJob backup({mounttest::kClusterLun, mounttest::kFilerLun});
    ASSERT_EQ(0, backup.Mount());
    const Names devices{backup[0].Data().snapDevice, backup[1].Data().snapDevice};
    ASSERT_NE("", devices[0]);
    const int before = Refreshes();
    EXPECT_EQ(0, unmounttest::Unmount(backup));
    EXPECT_EQ(before + 1, Refreshes());
    EXPECT_EQ(devices, LastRefreshDevices());

    BackedUpJob skipped({mounttest::kClusterLun, mounttest::kFilerLun});
    ASSERT_EQ(0, skipped.Mount());
    const int mounted = Refreshes();
    sim::FailEvery("UnAssignLunFromAllInitiators", 13, "busy");
    EXPECT_EQ(1, unmounttest::Unmount(skipped));
    EXPECT_EQ((std::vector<int>{kUnmapFailed, kUnmapFailed}), skipped.States());
    EXPECT_EQ(mounted, Refreshes());
}

TEST(MappedTest, NullItemIsPassedOver) {
    BackedUpJob backup({mounttest::kClusterLun});
    ASSERT_EQ(0, backup.Mount());
    KDSO::SnapInfo *items[] = {nullptr, backup.job.Items()[0], nullptr};
    EXPECT_EQ(2, kdso_isMapped(items, 3, &backup.job.util));
    EXPECT_EQ(KDSO::SNAP_STATUS_MAPPED, backup[0].Status());
}

} // namespace
