// The volume-clone step of a mount: the FlexClone of the snapshot's volume that NAS mounts
// export and LUN mounts clone their LUN in, or the snapshot itself where no clone can be made;
// the load-sharing mirror update that makes a new clone visible in a vserver's namespace; and
// the step of Tessel-secondary items, which mount the secondary volume itself.
#include "array/SetOntapObject.h"
#include "host/HostVocabulary.h"
#include "host/SettingsReaders.h"
#include "kd/KdSleep.h"
#include "snapshot/mount/MountNames.h"
#include "snapshot/mount/MountSecondaryLayout.h"
#include "snapshot/mount/MountSnapVaultWritable.h"
#include "snapshot/mount/MountSteps.h"

#include <vector>

namespace {

// Gives each mounted item the volume its later steps work on: a new or reused clone, the snapshot
// itself where cloning is impossible, or the secondary volume as it stands. The clone step names
// and requests the clone, then decides from the array's error whether a NAS item may fall back to
// the snapshot. What follows depends on the item: 7-mode NAS volumes are made writable and laid
// out like their primary, cluster NAS volumes have their load-sharing mirrors updated, and fresh
// clones for LUN mounts are cleared of LUNs. The steps share their results through the mount item,
// above all cloneVolume and cloneAllowed.
const char *BoolText(bool value) {
    return value ? "true" : "false";
}

// Updates the first mirror relationship whose source is the root volume; an empty sourceVserver
// accepts a source on any filer. False stands for a failed listing, no match or a failed update
// alike, so callers can only try another way.
bool UpdateFrom(ManageONTAP &ontap, const std::string &vserver, const std::string &root,
                const std::string &sourceVserver) {
    std::vector<SVSMRelationshipInfo> relationships;
    if (!ontap.GetLSSnapMirrorList(relationships, vserver))
        return false;
    for (const SVSMRelationshipInfo &each : relationships)
        if (each.sSrcVolume == root && (sourceVserver.empty() || each.sSrcFiler == sourceVserver))
            return ontap.LSSnapMirrorUpdate(each) != 0;
    return false;
}

// Nothing is returned because a failed update does not fail the mount; the outcome is only logged.
void UpdateLoadSharingMirrors(MountCall &call, MountItem &mount) {
    KDSO::SnapInfo *item = mount.item;
    std::string root;
    call.ontap.GetRootVolName(root);
    item->LogMessage(1, kMapTag, "Check if root volume[%s] has load sharing snapmirror configured.",
                     root.empty() ? "EMPTY" : root.c_str());
    if (UpdateFrom(call.ontap, "", root, "")) {
        item->LogMessage(1, kMapTag,
                         "Successfully updated load sharing snapmirror for root volume [%s] from "
                         "vserver context.",
                         root.c_str());
        return;
    }
    item->LogMessage(1, kMapTag, "%s",
                     "LS Snapmirror update did not complete successfully from SVM context");
    const _NAArrayNameAndCreds &entry = mount.array;
    // The cluster attempt needs the cluster's name to connect, and the vserver and root volume to
    // pick the right relationship. If one is missing, the first attempt was the only one.
    if (entry.sClusterName.empty() || entry.sVserverName.empty() || root.empty())
        return;
    item->LogMessage(1, kMapTag, "%s", "Try running ls snapmirror update from cluster context.");
    // A second connection object is used so that call.ontap keeps its vserver context for the
    // steps that follow. It is closed below, whatever the outcome.
    ManageONTAP cluster(call.jobId);
    cluster.SetConnectType(MONTAP_CONNECT_HTTP);
    cluster.SetFileServerName(entry.sClusterName);
    cluster.SetLogin(entry.sUserName);
    cluster.SetPassword(entry.sPassword, false);
    cluster.SetPartnerFileServerName(entry.sPartnerName);
    cluster.SetPartnerLogin(entry.sPartnerUserName);
    cluster.SetPartnerPassword(entry.sPartnerPassword);
    cluster.SetPartnerAsActive(entry.bPartnerActive);
    // Seen from the cluster, root volumes of different vservers may share a name, so the source
    // vserver has to match as well.
    if (UpdateFrom(cluster, entry.sVserverName, root, entry.sVserverName))
        item->LogMessage(1, kMapTag,
                         "Successfully updated load sharing snapmirror for root volume [%s] from "
                         "cluster context.",
                         root.c_str());
    else
        item->LogMessage(1, kMapTag, "%s",
                         "LS Snapmirror update did not complete successfully from Cluster context");
    cluster.CloseConnection();
}

void WaitForLoadSharingUpdate(MountItem &mount) {
    int seconds = 0;
    if (!GetRegInt(nullptr, "nWaitForLSSnapMirrorUpdate", &seconds))
        return;
    // Zero and negative values are logged but cause no pause; 5 becomes a sleep of 5000
    // milliseconds.
    mount.item->LogMessage(1, kMapTag,
                           "Found reg key [nWaitForLSSnapMirrorUpdate]. Wait for [%d] secs for "
                           "load sharing snapmirror to complete.",
                           seconds);
    if (seconds > 0)
        UXSLEEP_InTeRnAl(static_cast<unsigned>(seconds) * 1000u);
}

// A volume clone starts out with the LUNs its parent had in the snapshot, and these are removed
// before the item's own LUN is cloned in. This is best effort: a failed listing or removal is
// logged and the mount goes on.
void RemoveInheritedLuns(MountCall &call, MountItem &mount) {
    KDSO::SnapInfo *item = mount.item;
    const char *array = mount.array.sArrayName.c_str();
    item->LogMessage(1, kMapTag, " Deleting existing luns on cloned volume[%s], file server[%s].",
                     mount.cloneVolume.c_str(), array);
    std::vector<LunInfo_t> luns;
    if (call.ontap.GetLunsInfo(luns, "", mount.cloneVolume) != 1) {
        item->LogMessage(1, kMapTag, "Failed to get luns on cloned volume:[%s], file server[%s].",
                         mount.cloneVolume.c_str(), array);
        // Drops whatever a failed listing may have left, so that the loop below works on complete
        // results only.
        luns.clear();
    }
    for (const LunInfo_t &lun : luns)
        if (call.ontap.UncloneLunFromSnap(mount.cloneVolume, "", lun.sPath) != 1)
            item->LogMessage(1, kMapTag, "Failed to delete lun:[%s] on file server[%s].",
                             mount.cloneVolume.c_str(), array);
}

// Where no clone can be made, the NAS methods work on the snapshot itself.
void MountFromSnapshot(MountCall &call, MountItem &mount) {
    KDSO::SnapInfo *item = mount.item;
    // The order matters: the infinite-volume test comes first, and the last case covers only items
    // for which cloning was already ruled out.
    if (call.ontap.IsInfiniteVolVserver()) {
        item->LogMessage(1, kMapTag, "%s",
                         "This is an Infinite volume vserver try to mount from snapshot");
        mount.infinite = true;
        // Clearing this flag tells CloneVolumeForMount that the fallback took over. Were it left
        // set after a refused clone, the item would fail.
        mount.cloneAllowed = false;
    } else if (item->IsStateFlagSet(SNAP_STATE_FLEXGROUP_VOLUME)) {
        item->LogMessage(1, kMapTag, "Mount request received for flexgroup volume [%s]",
                         mount.volume.c_str());
        mount.flexGroup = true;
        mount.cloneAllowed = false;
        if (mount.secondaryCopy) {
            item->LogMessage(1, kMapTag, "The snapshot [%s] belongs to a secondary copy",
                             mount.snapName.c_str());
            call.ontap.VolumeMountUnmountOp(mount.volume, true);
        }
    } else if (!mount.cloneAllowed && (mount.dfmSecondary || mount.secondaryCopy)) {
        item->LogMessage(1, kMapTag, "Volume[%s] and Snapshot[%s] belong to secondary/replica copy",
                         mount.volume.c_str(), mount.snapName.c_str());
        // The volume has to be in the namespace before its snapshot can be reached there. The
        // result is not checked, so a failure does not end the item at this point.
        call.ontap.VolumeMountUnmountOp(mount.volume, true);
    }
}

// Also runs when no clone was made; cloned then is false and keeps the LUN removal from touching a
// volume that is not a fresh clone.
bool AfterClone(MountCall &call, MountItem &mount, bool cloned) {
    KDSO::SnapInfo *item = mount.item;
    if (cloned)
        item->LogMessage(1, kMapTag, "Successfully cloned the volume. Already existed:[%s].",
                         BoolText(mount.cloneExisted));
    // The SnapVault step must come before the layout step: its in-place restore puts the volume
    // back to the snapshot and would wipe out data restored into the root.
    if (mount.IsNas() && !mount.cluster) {
        if (mount.snapVault && !MakeSnapVaultSecVolumeWritable(
                                   call, item, mount.array, mount.cloneVolume, mount.snapName,
                                   mount.path, mount.createTime, mount.snapVault))
            return false;
        // cloneVolume is passed by reference and may come back as "<volume>/<qtree>" for a VMware
        // item, so later steps must read it from the mount item again.
        return !mount.dfmSecondary ||
               MakeSecondaryVolumeLookLikePrimaryVolume(
                   call, item, mount.backupInstanceId, mount.dataSetId, mount.dfmServer,
                   mount.array, mount.primary, mount.cloneVolume, mount.snapName, mount.path,
                   mount.primaryVolume, mount.primarySnapName, mount.primaryPath, mount.qmkType);
    }
    if (mount.IsNas()) {
        if (mount.cloneExisted)
            item->LogMessage(1, kMapTag, "%s",
                             "Volume clone already existed. Skip ls-snapmirror update.");
        else
            UpdateLoadSharingMirrors(call, mount);
        // The configured pause applies to a reused clone too, even though the update was skipped
        // for it.
        WaitForLoadSharingUpdate(mount);
        return true;
    }
    // LUN items get here. A clone that already existed keeps its LUNs, since those may belong to
    // an earlier mount; only one made by this call is cleared.
    if (call.settings.doNotCloneLunInVolumeClone != 0) {
        item->LogMessage(1, kMapTag, "%s",
                         "Registry key to not clone lun in volume clone is set. Not deleting "
                         "existing luns from volume clone.");
    } else if (cloned && !mount.cloneExisted) {
        RemoveInheritedLuns(call, mount);
    }
    return true;
}

} // namespace

bool CloneVolumeForMount(MountCall &call, MountItem &mount) {
    KDSO::SnapInfo *item = mount.item;
    // The normalized name only goes into the clone's name. The clone request itself uses the
    // snapshot's real name.
    const std::string normalized = GetNormalizedSnapName(mount.snapName);
    item->LogMessage(2, kMapTag, "Normalized snap name is [%s]", normalized.c_str());
    if (mount.cloneAllowed && item->IsStateFlagSet(SNAP_STATE_FLEXGROUP_VOLUME)) {
        mount.cloneAllowed = false;
        item->LogMessage(0, kMapTag, "%s", "Volume clone not supported for FlexGroup volumes");
    }
    // Remembers whether a clone was attempted, since MountFromSnapshot may clear
    // mount.cloneAllowed further down.
    const bool allowed = mount.cloneAllowed;
    bool cloned = false;
    if (allowed) {
        std::string name;
        GetVolCloneName2(item, mount.path, mount.volume, normalized, name,
                         mount.dfmSecondary ? mount.primaryVolume : std::string(), mount.snapVault,
                         mount.CloneId(), mount.cluster);
        item->LogMessage(1, kMapTag, "Cloning Volume to Name:[%s]", name.c_str());
        call.ontap.OpenConnection();
        // In cluster mode the volume is addressed by its path, otherwise by its name.
        cloned = call.ontap.CloneVolume(mount.cluster ? mount.path : mount.volume,
                                        mount.cloneExisted, mount.snapName, name) == 1;
        if (cloned)
            mount.cloneVolume = name;
    }
    // The number is taken before the fallback makes further array calls, because it decides both
    // the fallback and the failure code.
    const int error = call.ontap.GetLastError();
    // Errors 44 and 96 let a NAS item try the snapshot. On an infinite-volume vserver the fallback
    // clears cloneAllowed and the mount goes on; on an ordinary volume the flag stays set and the
    // next test fails the item. Other errors, and LUN items, go straight to that test.
    if (!allowed || (!cloned && (error == 44 || error == 96) && mount.IsNas()))
        MountFromSnapshot(call, mount);
    if (!cloned && mount.cloneAllowed) {
        std::string text;
        call.ontap.GetLastError(text);
        const std::string message = "Error:Unable to clone volume from snap:[" + mount.snapName +
                                    "] of volume:[" + mount.volume + "] on file server:[" +
                                    mount.array.sArrayName + "].Error[" + text + "]";
        FailItem(call, item, CloneFailureCode(error, HOST_ERR_VOLUME_CLONE_FAILED), message);
        return false;
    }
    return AfterClone(call, mount, cloned);
}

bool MountTesselSecondaryVolume(MountCall &call, MountItem &mount) {
    // Later steps read cloneVolume, so it is set to the secondary volume itself although nothing
    // was cloned.
    mount.cloneVolume = mount.volume;
    mount.item->LogMessage(1, kMapTag,
                           "Skipping volume clone operation as this is a mount from Tessel "
                           "secondary snapshots. Volume [%s]",
                           mount.volume.c_str());
    // Only an "nfs" item needs the volume in the namespace here. Unlike in MountFromSnapshot the
    // result is checked, and a failure ends the item.
    if (mount.type == "nfs" && call.ontap.VolumeMountUnmountOp(mount.volume, true) != 1) {
        mount.item->LogMessage(1, kMapTag, "Unable to mount the secondary volume [%s]",
                               mount.volume.c_str());
        std::string text;
        call.ontap.GetLastError(text);
        FailItem(call, mount.item, HOST_ERR_NAS_MOUNT_FAILED,
                 "Error:Unable to mount the secondary volume:[" + mount.volume +
                     "] in the namespace of file server:[" + mount.array.sArrayName + "].Error[" +
                     text + "]");
        return false;
    }
    return true;
}
