// What the unmount does where a literal reading would leave things behind or remove what the
// mount never made: missing LUN clones, export policies whatever fails, exports outside the
// clone, Tessel-secondary mappings and policies, escaped paths, clones of the old naming
// convention, backups the server moved after the mount, null items and masked host
// identifiers; and how far a failure reaches.
#include "LogCapture.h"
#include "host/HostVocabulary.h"
#include "host/TextEscape.h"
#include "mount_test_world.h"
#include "prepare_test_world.h"
#include "sim/Counters.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "sim/World.h"
#include "snapshot/mount/MountNames.h"
#include "snapshot/mount/UnmapSnaps.h"
#include "unmount_methods.h"
#include "unmount_world_state.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using mounttest::BackedUpJob;
typedef std::vector<std::string> Names;

const int kUnmapped = KDSO::SNAP_STATUS_UNMAPPED;
const int kUnmapFailed = KDSO::SNAP_STATUS_UNMAP_FAILED;

// Comes back set up but not mounted, so a test can capture the world or plant a fault before it
// mounts. setUp runs once the job exists because it edits the job's item.
std::unique_ptr<BackedUpJob> Backup(const std::string &method) {
    const unmounttest::MountMethod m = unmounttest::MethodNamed(method);
    std::unique_ptr<BackedUpJob> backup(new BackedUpJob({m.device}));
    m.setUp(*backup);
    return backup;
}

// Takes no lock: the caller holds sim::WorldMutex() for as long as it uses the reference. The
// system must already exist in the world, as the result of the lookup is dereferenced at once.
sim::Vserver &Unit(const std::string &system) {
    return *sim::FindSystem(sim::TheWorld(), system);
}

// Reads the simulator's call log and returns the first target of each call to the method, in log
// order. Calls without a target are left out. The strings are copies, so they stay valid after the
// lock is gone.
std::vector<std::string> TargetsOf(const std::string &method) {
    sim::Lock lock(sim::WorldMutex());
    std::vector<std::string> targets;
    for (const sim::CallRecord &record : sim::TheWorld().counters.log)
        if (record.method == method && !record.targets.empty())
            targets.push_back(record.targets.front());
    return targets;
}

// Looks in the system's own list of policies, so it finds a policy even when no volume or qtree
// refers to it any more.
bool PolicyExists(const std::string &system, const std::string &policy) {
    sim::Lock lock(sim::WorldMutex());
    for (const sim::ExportPolicy &each : Unit(system).exportPolicies)
        if (each.name == policy)
            return true;
    return false;
}

// The volume clone is made before the LUN clone inside it, so a mount that fails at the LUN leaves
// an empty volume clone behind. The unmount has to take the absent LUN as already gone and carry
// on to the volume.
TEST(UnmountMends, MissingLunCloneStillLetsTheVolumeCloneGo) {
    auto backup = Backup("ClusterLunInVolumeClone");
    const unmounttest::WorldState before = unmounttest::CaptureWorld();
    sim::FailNext("CloneLunFromSnap2", 13, "no room");
    EXPECT_EQ(1, backup->Mount());
    // Proves that the failed mount did leave something to remove; without it the final comparison
    // could pass on an untouched world.
    ASSERT_EQ(1u, mounttest::CloneVolumesOf("svm1").size());
    EXPECT_EQ(0, unmounttest::Unmount(*backup));
    EXPECT_EQ(kUnmapped, (*backup)[0].Status());
    EXPECT_EQ("", unmounttest::Differences(before, unmounttest::CaptureWorld()));
}

TEST(UnmountMends, ExportPolicyGoesEvenWhenTheVolumeKeepsItAtFirst) {
    auto backup = Backup("ClusterNfs");
    ASSERT_EQ(0, backup->Mount());
    // Read before the unmount, because the policy's name is built from the clone's name and the
    // clone can't be looked up afterwards.
    const std::string clone = mounttest::CloneVolumesOf("svm1").at(0);
    // With this change refused, the volume clone still holds its export policy. The policy can
    // then go only if it is also deleted once the clone no longer uses it.
    sim::FailNext("ModifyVolumeCMODE", 13, "refused");
    EXPECT_EQ(0, unmounttest::Unmount(*backup));
    EXPECT_TRUE(mounttest::CloneVolumesOf("svm1").empty());
    EXPECT_FALSE(PolicyExists("svm1", "KDExport_" + clone));
}

// This mount exports volN itself, so its policy is KDExport_volN and there is no clone whose
// removal would tidy up. The unmount must take that policy off the volume and delete it, yet leave
// the policy of a qtree on the same volume alone.
TEST(UnmountMends, TesselSecondaryKeepsItsOwnersQtreePolicies) {
    auto backup = Backup("TesselSecondaryNfs");
    {
        sim::Lock lock(sim::WorldMutex());
        sim::Vserver &svm = Unit("svm1");
        sim::ExportPolicy user;
        user.name = "userpol";
        svm.exportPolicies.push_back(user);
        sim::Qtree qtree;
        qtree.name = "q9";
        qtree.exportPolicy = "userpol";
        // Added before the mount, so that the mount meets a qtree which already has a policy of
        // its own.
        sim::FindVolume(svm, "volN")->qtrees.push_back(qtree);
    }
    ASSERT_EQ(0, backup->Mount());
    EXPECT_EQ(0, unmounttest::Unmount(*backup));
    EXPECT_TRUE(PolicyExists("svm1", "userpol"));
    EXPECT_FALSE(PolicyExists("svm1", "KDExport_volN"));
    // PolicyExists above takes this mutex itself, so the lock starts only after those calls.
    sim::Lock lock(sim::WorldMutex());
    const sim::Volume &volume = *sim::FindVolume(Unit("svm1"), "volN");
    EXPECT_EQ("userpol", volume.qtrees.back().exportPolicy);
    EXPECT_NE("KDExport_volN", volume.exportPolicy);
}

// The path in snapDevice decides which export would be deleted, so it must be checked against the
// clone. Here it names an export on the source volume: that export keeps its host, no delete is
// sent, and the volume clone is removed all the same.
TEST(UnmountMends, ExportOutsideTheCloneIsLeftAlone) {
    auto backup = Backup("FilerNfs");
    ASSERT_EQ(0, backup->Mount());
    (*backup)[0].Update([](hostsim::ItemData &d) {
        // Changed after the mount, so the clone exists and only the recorded path is wrong.
        d.snapDevice =
            formatString("{vendor:netapp,type:nfs,lunuuid:/vol/vol9/exp,targethostname:filer7}");
    });
    EXPECT_EQ(0, unmounttest::Unmount(*backup));
    EXPECT_EQ(Names{"adminhost"}, mounttest::ExportHosts("filer7", "/vol/vol9/exp", false));
    EXPECT_TRUE(TargetsOf("DeleteNfsExport").empty());
    EXPECT_TRUE(mounttest::CloneVolumesOf("filer7").empty());
    bool warned = false;
    for (const std::string &text : preparetest::LogTexts((*backup)[0]))
        warned = warned || text.find("the export [/vol/vol9/exp] does not lie on the volume "
                                     "clone") != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST(UnmountMends, DeepExportPathIsUnescapedWhole) {
    auto backup = Backup("FilerNfs");
    ASSERT_EQ(0, backup->Mount());
    const std::string clone = mounttest::CloneVolumesOf("filer7").at(0);
    // The parts vol, the clone's name and twelve letters make a path of 14 parts. If only some of
    // them were unescaped, the delete would be sent for a different path.
    const std::string deep = "/vol/" + clone + "/a/b/c/d/e/f/g/h/i/j/k/l";
    (*backup)[0].Update([&](hostsim::ItemData &d) {
        d.snapDevice =
            formatString("{vendor:netapp,type:nfs,lunuuid:" + deep + ",targethostname:filer7}");
    });
    EXPECT_EQ(0, unmounttest::Unmount(*backup));
    // Compares the whole list, so a second delete for another path would fail the test too.
    EXPECT_EQ(Names{deep}, TargetsOf("DeleteNfsExport"));
}

// With these flags the mount maps the source LUN itself and makes no clone. The unmount may
// therefore remove only the mappings that the mount added, and must keep those that were there
// before.
TEST(UnmountMends, TesselSecondaryLunLosesOnlyTheMountsMappings) {
    auto backup = Backup("VmwareLun");
    (*backup)[0].Update([](hostsim::ItemData &d) {
        d.optionBits |= SNAP_OPT_MOUNT_FROM_SECONDARY;
        d.values64[KDSO::GET_SNAP_ACTION_FLAGS] = SNAP_ACTION_VM_TEST_FAILOVER;
    });
    const Names before = mounttest::MappingsOf("svm1", "/vol/volA/lun1");
    ASSERT_FALSE(before.empty());
    // The result is not checked: VmwareLun is listed with a mount result of 1, and the mappings
    // below show whether the mount did its part.
    backup->Mount();
    ASSERT_NE(before, mounttest::MappingsOf("svm1", "/vol/volA/lun1"));
    EXPECT_EQ(0, unmounttest::Unmount(*backup));
    EXPECT_EQ(before, mounttest::MappingsOf("svm1", "/vol/volA/lun1"));
    // No clone was made, so an unclone or offline call could only hit the source LUN or its
    // volume.
    EXPECT_EQ(0, sim::CallCount("UncloneLunFromSnap"));
    EXPECT_EQ(0, sim::CallCount("TakeVolOffline"));
}

// A clone under the old 20-character name, cloned from parentSnapshot.
std::string AddOldNameClone(const std::string &snapshot, const std::string &parentSnapshot) {
    sim::Lock lock(sim::WorldMutex());
    sim::Volume clone;
    clone.name = "volN_" + GetNormalizedSnapNameOld(snapshot) + "_KDclone";
    clone.junctionPath = "/" + clone.name;
    clone.cloneParentVolume = "volN";
    clone.cloneParentSnapshot = parentSnapshot;
    Unit("svm1").volumes.push_back(clone);
    return clone.name;
}

// The old name keeps only part of a long snapshot name, so two snapshots can share it. The name
// alone is thus no proof that the clone is the item's: its parent snapshot must match as well. The
// clone is planted by hand, and no mount takes place.
TEST(UnmountMends, OldNameCloneGoesOnlyWhenClonedFromTheItemsSnapshot) {
    for (const bool sameSnapshot : {true, false}) {
        SCOPED_TRACE(sameSnapshot);
        BackedUpJob backup({mounttest::kClusterNfs});
        // A shorter name could come out the same under the old and the current convention, and the
        // search by old name would not be tested.
        ASSERT_GT(backup.Snapshot().size(), 20u);
        const std::string old =
            AddOldNameClone(backup.Snapshot(), sameSnapshot ? backup.Snapshot() : "other");
        EXPECT_EQ(0, unmounttest::Unmount(backup));
        const Names clones = mounttest::CloneVolumesOf("svm1");
        // In the second pass the clone comes from the snapshot "other" and must stay. The unmount
        // still returns 0, since the item has no clone of its own.
        EXPECT_EQ(sameSnapshot ? Names() : Names{old}, clones);
    }
}

// The mount could not ask the server where the moved backup is now and cloned it where the
// host's database places it (sec); the unmount, which can, finds no clone at the new place
// (sec2) and removes the one the mount made.
TEST(UnmountMends, MovedBackupIsUnmountedWhereTheMountClonedIt) {
    for (const char *method : {"DfmMovedSecondaryNfs", "DfmMovedSnapVaultLun"}) {
        SCOPED_TRACE(method);
        // Comes before Backup, since a reset afterwards would wipe what the method's setUp puts
        // into the world.
        sim::ResetWorld();
        auto backup = Backup(method);
        const unmounttest::WorldState before = unmounttest::CaptureWorld();
        // The fault serves one call. The mount uses it up, so the unmount's own question is
        // answered.
        sim::FailNext("DFMGetBackupLocation", 13, "server busy");
        EXPECT_EQ(0, backup->Mount()) << (*backup)[0].ErrorText();
        ASSERT_EQ(1u, mounttest::CloneVolumesOf("sec").size());
        ASSERT_TRUE(mounttest::CloneVolumesOf("sec2").empty());
        EXPECT_EQ(0, unmounttest::Unmount(*backup));
        EXPECT_EQ(kUnmapped, (*backup)[0].Status());
        EXPECT_EQ("", unmounttest::Differences(before, unmounttest::CaptureWorld()));
    }
}

// With a clone at both places the server's new place goes first; the next unmount finds none
// there and removes the other.
TEST(UnmountMends, MovedBackupWithClonesAtBothPlacesGoesFromTheNewPlaceFirst) {
    auto backup = Backup("DfmMovedSecondaryNfs");
    sim::FailNext("DFMGetBackupLocation", 13, "server busy");
    // The first mount meets the fault and clones on sec; the second gets an answer and clones on
    // sec2. The two checks below make sure of that before the order of removal is tested.
    ASSERT_EQ(0, backup->Mount());
    ASSERT_EQ(0, backup->Mount());
    ASSERT_EQ(1u, mounttest::CloneVolumesOf("sec").size());
    ASSERT_EQ(1u, mounttest::CloneVolumesOf("sec2").size());
    EXPECT_EQ(0, unmounttest::Unmount(*backup));
    EXPECT_EQ(1u, mounttest::CloneVolumesOf("sec").size());
    EXPECT_TRUE(mounttest::CloneVolumesOf("sec2").empty());
    EXPECT_EQ(0, unmounttest::Unmount(*backup));
    EXPECT_TRUE(mounttest::CloneVolumesOf("sec").empty());
}

// The unmount cannot learn where the server moved the backup, and its recorded place holds no
// clone: the mount may have cloned it at the new place, so the item is not called unmounted
// (it was, leaving the clone, its export and the host's mount behind). Once the server
// answers, the unmount removes the clone. A clone at the recorded place goes as before, and a
// second unmount, with the server answering, finds nothing and succeeds.
TEST(UnmountMends, MovedBackupIsNotCalledUnmountedWhileTheServerCannotSayWhere) {
    auto backup = Backup("DfmMovedSecondaryNfs");
    const unmounttest::WorldState before = unmounttest::CaptureWorld();
    ASSERT_EQ(0, backup->Mount());
    ASSERT_EQ(1u, mounttest::CloneVolumesOf("sec2").size());
    // Planted after the mount, so the clone is on sec2 and it is the unmount that gets no answer.
    sim::FailNext("DFMGetBackupLocation", 13, "server busy");
    EXPECT_NE(0, unmounttest::Unmount(*backup));
    EXPECT_EQ(kUnmapFailed, (*backup)[0].Status());
    EXPECT_EQ(HOST_ERR_SNAPSHOT_INFO_UNREADABLE, (*backup)[0].Data().errorCode);
    EXPECT_NE(std::string::npos, (*backup)[0].ErrorText().find("unmount again"));
    // The failed unmount must leave the clone in place, for the next one to find.
    EXPECT_EQ(1u, mounttest::CloneVolumesOf("sec2").size());
    EXPECT_EQ(0, unmounttest::Unmount(*backup));
    EXPECT_EQ(kUnmapped, (*backup)[0].Status());
    EXPECT_EQ("", unmounttest::Differences(before, unmounttest::CaptureWorld()));

    sim::ResetWorld();
    auto recorded = Backup("DfmSecondaryNfs"); // not moved, and now checked
    {
        sim::Lock lock(sim::WorldMutex());
        // DfmSecondaryNfs does not ask the server by itself. Without this setting the fault below
        // would never be met, and the test would show nothing about a failed question.
        sim::TheWorld().settings.values[{"~Quillmark", "bCheckIfSnapshotLocationChanged"}] = "1";
    }
    const unmounttest::WorldState empty = unmounttest::CaptureWorld();
    ASSERT_EQ(0, recorded->Mount());
    sim::FailNext("DFMGetBackupLocation", 13, "server busy");
    // A clone found at the recorded place settles the matter, so the unanswered question does not
    // fail the item.
    EXPECT_EQ(0, unmounttest::Unmount(*recorded));
    EXPECT_EQ(kUnmapped, (*recorded)[0].Status());
    EXPECT_EQ("", unmounttest::Differences(empty, unmounttest::CaptureWorld()));
    // Nothing is left anywhere, and the server says the backup has not moved: that is
    // an unmount done.
    EXPECT_EQ(0, unmounttest::Unmount(*recorded));
    EXPECT_EQ(kUnmapped, (*recorded)[0].Status());
}

// The result is 2 although the one real item is unmapped, because the null entry does not count as
// done. A nonzero result alone therefore does not mean that an item failed; the status of each
// item tells.
TEST(UnmountMends, NullItemsAreSkippedAndNotCounted) {
    BackedUpJob backup({mounttest::kFilerNfs});
    ASSERT_EQ(0, backup.Mount());
    KDSO::SnapInfo *items[] = {nullptr, backup.job.Items()[0]};
    EXPECT_EQ(2, kdso_unmapSnaps(items, 2, &backup.job.util));
    EXPECT_EQ(kUnmapped, backup[0].Status());
    EXPECT_TRUE(mounttest::CloneVolumesOf("filer7").empty());
    // The NFS snapshot holds no LUN: counted; the null item is not.
    EXPECT_EQ(2, kdso_isMapped(items, 2, &backup.job.util));
    EXPECT_EQ(kUnmapped, backup[0].Status());
}

// The text searched for is the password that the method's setUp puts into hostIdentifier. Both the
// job's log and the item's own log are searched, as a line may be in either.
TEST(UnmountMends, VmwareHostIdentifierIsNeverLogged) {
    auto backup = Backup("VmwareLun");
    backup->Mount();
    EXPECT_EQ(0, unmounttest::Unmount(*backup));
    EXPECT_EQ(0, kdtest::CountLoggedContaining("Esx-Secret-7"));
    for (const std::string &text : preparetest::LogTexts((*backup)[0]))
        EXPECT_EQ(std::string::npos, text.find("Esx-Secret-7")) << text;
}

// Nothing is mounted here; the item is only made to look like a mounted share. A share that can't
// be deleted leaves its error code and text on the item but does not fail it, so the status and
// not the error code says whether the unmount succeeded.
TEST(UnmountScopes, SevenModeShareCannotBeDeletedButTheItemIsUnmapped) {
    BackedUpJob backup({mounttest::kFilerNfs});
    backup[0].Update([](hostsim::ItemData &d) {
        d.sourceDevice = preparetest::UncIdentifier("filer7", "share7");
        // The share name in the expected error text, snap_share7_0, is the last part of this path.
        d.snapDevice = "{lunuuid:\\UNC-NT_filer7\\snap_share7_0,targethostname:filer7}";
    });
    EXPECT_EQ(0, unmounttest::Unmount(backup));
    EXPECT_EQ(kUnmapped, backup[0].Status());
    EXPECT_EQ(HOST_ERR_NAS_UNMOUNT_FAILED, backup[0].Data().errorCode);
    EXPECT_EQ("Error:Failed to delete share [snap_share7_0]. Error [UNIX platform doesn't support "
              "DeleteShare()]",
              backup[0].Data().errorText);
    // No clone was there (42 at offline): a success that keeps the snap device.
    EXPECT_NE("", backup[0].Data().snapDevice);
}

// Items are taken in order. When the second one's request source can't be read, the loop stops:
// the first is already unmapped, and the third keeps the status its mount gave it.
TEST(UnmountScopes, RequestSourceUnreadableEndsTheLoop) {
    BackedUpJob backup({mounttest::kFilerNfs, mounttest::kClusterNfs, mounttest::kFilerLun});
    ASSERT_EQ(0, backup.Mount());
    // Removed only now, so that all three items are mounted first.
    backup[1].Update(
        [](hostsim::ItemData &d) { d.values.erase(KDSO::GET_VALUE_VOLSNAP_OP_SOURCE); });
    EXPECT_EQ(2, unmounttest::Unmount(backup));
    EXPECT_EQ(kUnmapped, backup[0].Status());
    EXPECT_EQ(kUnmapFailed, backup[1].Status());
    EXPECT_EQ(KDSO::SNAP_STATUS_MAPPED, backup[2].Status());
    EXPECT_EQ(HOST_ERR_NAS_MOUNT_FAILED, backup[1].Data().errorCode);
}

// Unlike an unreadable request source, a NAS volume that won't go offline costs only its own item,
// and the LUN after it is still unmapped.
TEST(UnmountScopes, NasOfflineFailureSkipsTheItemAndGoesOn) {
    BackedUpJob backup({mounttest::kFilerNfs, mounttest::kFilerLun});
    ASSERT_EQ(0, backup.Mount());
    sim::FailNext("TakeVolOffline", 13, "busy");
    EXPECT_EQ(2, unmounttest::Unmount(backup));
    EXPECT_EQ(kUnmapFailed, backup[0].Status());
    EXPECT_EQ(kUnmapped, backup[1].Status());
    // The clone left is the NFS item's. The LUN was cloned beside its source and made no volume
    // clone.
    EXPECT_EQ(1u, mounttest::CloneVolumesOf("filer7").size());
}

// A LUN that could not be unmapped may still be in use by a host, so its clone must not be removed
// after the failure.
TEST(UnmountScopes, LunUnmapFailureSkipsTheItemAndKeepsTheClone) {
    BackedUpJob backup({mounttest::kClusterLun, mounttest::kFilerLun});
    ASSERT_EQ(0, backup.Mount());
    sim::FailNext("UnAssignLunFromAllInitiators", 13, "busy");
    EXPECT_EQ(2, unmounttest::Unmount(backup));
    EXPECT_EQ(kUnmapFailed, backup[0].Status());
    EXPECT_EQ(kUnmapped, backup[1].Status());
    // Counts calls on svm1 only, so that cleaning up the second item's LUN does not matter here.
    EXPECT_EQ(0, sim::CallCount("UncloneLunFromSnap", "svm1"));
}

TEST(UnmountScopes, LunVolumeCloneOfflineFailureEndsTheLoop) {
    auto backup = Backup("ClusterLunInVolumeClone");
    ASSERT_EQ(0, backup->Mount());
    // The same fault as in the NAS test, here on the volume clone that holds a LUN: the item fails
    // and the clone stays.
    sim::FailNext("TakeVolOffline", 13, "busy");
    EXPECT_EQ(1, unmounttest::Unmount(*backup));
    EXPECT_EQ(kUnmapFailed, (*backup)[0].Status());
    EXPECT_EQ(1u, mounttest::CloneVolumesOf("svm1").size());
}

// Three clones of one snapshot differ only in the middle of their names. Without the option the
// part is "_"; with the option and the state flag it is the mount job's id, 4711; with the option
// alone it is the mount host's id, 77. In the last case vol9_77_<snapshot>_KDclone goes and the
// other two stay.
TEST(UnmountCloneIds, EachRuleFindsOnlyTheCloneOfThatName) {
    struct Case {
        std::uint32_t options;
        KDUint64 stateFlags;
        const char *clonePart; // between the volume and the snapshot
    } cases[] = {
        {0, 0, "_"},
        {SNAP_OPT_DEDICATED_CLONES, SNAP_STATE_DEDICATED_CLONES, "_4711_"},
        {SNAP_OPT_DEDICATED_CLONES, 0, "_77_"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clonePart);
        BackedUpJob backup({mounttest::kFilerNfs});
        std::string made;
        for (const char *part : {"_", "_4711_", "_77_"}) {
            sim::Lock lock(sim::WorldMutex());
            sim::Volume clone;
            clone.name = "vol9" + std::string(part) + backup.Snapshot() + "_KDclone";
            // Parent volume and snapshot are the same for all three, so only the name can tell
            // them apart.
            clone.cloneParentVolume = "vol9";
            clone.cloneParentSnapshot = backup.Snapshot();
            Unit("filer7").volumes.push_back(clone);
        }
        backup[0].Update([&](hostsim::ItemData &d) {
            d.optionBits |= c.options;
            d.stateFlags |= c.stateFlags;
            // Both ids are set in every case, which leaves the choice between them to the flags
            // alone.
            d.values[KDSO::GET_VALUE_MOUNT_JOB_ID] = 4711;
            d.mountHostId = 77;
        });
        EXPECT_EQ(0, unmounttest::Unmount(backup));
        const Names left = mounttest::CloneVolumesOf("filer7");
        EXPECT_EQ(2u, left.size());
        const std::string gone = "vol9" + std::string(c.clonePart) + backup.Snapshot() + "_KDclone";
        EXPECT_EQ(left.end(), std::find(left.begin(), left.end(), gone));
    }
}

} // namespace
