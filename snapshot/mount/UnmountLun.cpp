// The LUN clean-up of an unmounted item: the LUN clone the mount made (beside its source or
// inside a volume clone), its mappings, the host device that showed it, and the volume clone
// that held it.
#include "host/HostGetter.h"
#include "host/HostVocabulary.h"
#include "identify/DeviceIdentifier.h"
#include "identify/HostDevices.h"
#include "identify/HostInitiators.h"
#include "identify/LunCloneNames.h"
#include "kd/EvDebug.h"
#include "snapshot/mount/LunCloneRemoval.h"
#include "snapshot/mount/MountNames.h"
#include "snapshot/mount/UnmountCall.h"

#include <algorithm>
#include <vector>

namespace {

// Looks for the host device that shows the clone, by the array's system name and the clone's path
// and volume, and queues it for the final rescan. Without a match nothing is queued and the
// unmount goes on.
void QueueHostDevice(UnmountCall &call, UnmountItem &mount, const LunCloneLocation &clone) {
    MOSystemInfo info;
    call.ontap.GetSystemInformation(info);
    std::string device;
    if (GetLocalDeviceforLun(device, call.nativeUtil, call.jobId, call.hostDevices,
                             call.localHostName, info.sSystemName, clone.path, clone.volume)) {
        mount.item->LogMessage(0, kUnmapTag, "Adding device [%s] to the list for deletion.",
                               device.c_str());
        call.devicesToRefresh.push_back(device);
    }
}

// The groups a mount of this machine (and of its ESX host or test-failover cluster) assigns.
std::vector<std::string> MountGroups(const UnmountCall &call, const UnmountItem &mount) {
    std::vector<std::string> owners{call.localHostName, mount.esxName, mount.clusterId};
    std::vector<std::string> groups;
    for (const std::string &owner : owners)
        if (!owner.empty()) {
            // Owner "esx1" gives "kd_esx1_iSCSI" and "kd_esx1_FC". The names must equal those the
            // mount used, or UnmapFromMountGroups leaves the mapping in place.
            groups.push_back("kd_" + owner + "_iSCSI");
            groups.push_back("kd_" + owner + "_FC");
        }
    return groups;
}

// A Tessel-secondary LUN is the secondary copy's own: only the mappings the mount made go.
bool UnmapFromMountGroups(UnmountCall &call, UnmountItem &mount, const std::string &path) {
    bool assigned = false;
    std::vector<std::string> mapped;
    if (call.ontap.IsLunAssignedToInitiator(path, std::vector<std::string>(), assigned, mapped) !=
        1)
        return false;
    const std::vector<std::string> ours = MountGroups(call, mount);
    // Groups outside our list keep their mapping. The first group that cannot be unassigned stops
    // the loop, so the array's last error is still that failure when Unmap reads it. A LUN with no
    // mappings at all counts as done.
    for (const std::string &group : mapped)
        if (std::find(ours.begin(), ours.end(), group) != ours.end() &&
            call.ontap.UnAssignLunFromInitiator(group, path) != 1)
            return false;
    return true;
}

// Missing means the array no longer knows the LUN, which the caller treats as progress. Failed
// means the item has already been given its error.
enum class LunRemoval { Removed, Missing, Failed };

LunRemoval Unmap(UnmountCall &call, UnmountItem &mount, const LunCloneLocation &clone) {
    const bool done = mount.tesselSecondary
                          ? UnmapFromMountGroups(call, mount, clone.path)
                          : call.ontap.UnAssignLunFromAllInitiators(clone.path) == 1;
    if (done)
        return LunRemoval::Removed;
    int error = 0;
    const std::string text = UnmountArrayError(call.ontap, &error);
    // A LUN that is not found has no mappings left to remove, so a repeated unmount can carry on
    // to the volume clone instead of failing here.
    if (error == MO_ERR_NOT_FOUND)
        return LunRemoval::Missing;
    const std::string message = std::string(kUnmapTag) +
                                ": Error:Unable to unassign LUN from all initiator groups. "
                                "ClonePath:[" +
                                clone.path + "]. Error [" + text + "]";
    mount.item->ReportMessage(2, message.c_str());
    mount.SetError(HOST_ERR_NAS_UNMOUNT_FAILED, message);
    return LunRemoval::Failed;
}

LunRemoval DeleteLunClone(UnmountCall &call, UnmountItem &mount, const LunCloneLocation &clone) {
    // The LUN belongs to the secondary copy and was never cloned, so it must survive. Removed is
    // returned only to let the caller carry on.
    if (mount.tesselSecondary)
        return LunRemoval::Removed;
    if (DeleteLunCloneOfSnap(call.ontap, clone.volume, mount.snapName, clone.path,
                             mount.cloneFromFile, mount.item, kUnmapTag) == 1)
        return LunRemoval::Removed;
    int error = 0;
    const std::string text = UnmountArrayError(call.ontap, &error);
    if (error == MO_ERR_NOT_FOUND)
        return LunRemoval::Missing;
    const std::string message =
        std::string(kUnmapTag) + ": Error:Unable to delete clone LUN from snap:[" + mount.snapName +
        "] of volume:[" + clone.volume + "] on file server:[" + mount.array.sArrayName + "]";
    mount.item->ReportMessage(2, message.c_str());
    mount.SetError(HOST_ERR_NAS_UNMOUNT_FAILED, message + ". Error [" + text + "]");
    return LunRemoval::Failed;
}

// Stays and Unknown both leave the volume in place, but Stays lets the item count as unmounted
// while Unknown does not.
enum class CloneVerdict { Goes, Stays, Unknown };

// Whether the volume clone may go: always with bDoNotCloneLunInVolumeClone, else only when
// no LUN (cluster mode) or no clone of this snapshot's LUNs (7-mode) is left in it. Unknown
// when its LUNs cannot be listed.
CloneVerdict VolumeCloneMayGo(UnmountCall &call, UnmountItem &mount,
                              const LunCloneLocation &clone) {
    KDSO::SnapInfo *item = mount.item;
    // The setting starts as 1 in UnmountSettings; when it is not 0 the volume clone goes without
    // its LUNs being listed.
    if (call.settings.doNotCloneLunInVolumeClone != 0) {
        item->LogMessage(1, kUnmapTag, "%s",
                         "Registry key to not clone lun in volume clone is set.Deleting volume "
                         "clone.");
        return CloneVerdict::Goes;
    }
    std::vector<LunInfo_t> luns;
    if (call.ontap.GetLunsInfo(luns, "", clone.volume) != 1) {
        // Unanswered: the clone may still hold another mount's LUNs, so it stays and the item
        // is not unmounted; a later unmount recomputes every name and removes it.
        const std::string text = "Warning: the LUNs of volume clone [" + clone.volume +
                                 "] could not be listed; the volume clone is left on file "
                                 "server [" +
                                 mount.array.sArrayName + "]. Error[" +
                                 UnmountArrayError(call.ontap) + "]";
        item->LogMessage(2, kUnmapTag, "%s", text.c_str());
        mount.SetError(HOST_ERR_NAS_UNMOUNT_FAILED, text);
        return CloneVerdict::Unknown;
    }
    if (luns.empty()) {
        item->LogMessage(1, kUnmapTag,
                         "No luns present on the volume clone [%s].Go ahead and delete the volume "
                         "clone.",
                         clone.volume.c_str());
        return CloneVerdict::Goes;
    }
    // The item's own LUN clone is already gone by now, so in cluster mode whatever LUN is still
    // listed keeps the volume.
    if (mount.cluster)
        return CloneVerdict::Stays;
    // For snapshot "nightly", a LUN whose clone parent contains ".snapshot/nightly" keeps the
    // volume. LUNs without a clone parent do not hold it back.
    for (const LunInfo_t &lun : luns)
        if (!lun.sCloneParent.empty() &&
            lun.sCloneParent.find(".snapshot/" + mount.snapName) != std::string::npos) {
            item->LogMessage(1, kUnmapTag,
                             "Not deleting volume clone because clone of lun[%s] is present on "
                             "volume.",
                             lun.sCloneParent.c_str());
            return CloneVerdict::Stays;
        }
    item->LogMessage(1, kUnmapTag,
                     "No luns cloned out of snap [%s] on volume [%s], go ahead with the delete.",
                     mount.snapName.c_str(), clone.volume.c_str());
    return CloneVerdict::Goes;
}

UnmountStep RemoveLunVolumeClone(UnmountCall &call, UnmountItem &mount,
                                 const LunCloneLocation &clone) {
    // Both tests protect real volumes. Outside a volume clone, clone.volume is the source volume,
    // and for a Tessel-secondary item it is the item's own volume. The second test is needed
    // because LocateLunClone sets inVolumeClone from the request flags before it looks at
    // tesselSecondary.
    if (!clone.inVolumeClone || mount.tesselSecondary)
        return UnmountStep::Succeeded;
    switch (VolumeCloneMayGo(call, mount, clone)) {
    case CloneVerdict::Stays:
        return UnmountStep::Succeeded;
    case CloneVerdict::Unknown:
        // The error is already set; the item goes uncounted and the walk continues with the next
        // one.
        return UnmountStep::Skip;
    default:
        break;
    }
    // By its name alone, as the NAS clean-up does: the LUN clone's path "/vol/<clone>/..." of a
    // clone already gone resolves by junction to whatever volume is mounted at "/vol".
    switch (RemoveVolumeClone(call, mount, clone.volume)) {
    case VolumeRemoval::Removed:
    case VolumeRemoval::Missing:
        return UnmountStep::Succeeded;
    // A volume clone that could not be taken offline or destroyed ends the whole walk, and the
    // items after it are reported as not reached. The NAS clean-up only skips the item in that
    // case.
    default:
        return UnmountStep::End;
    }
}

} // namespace

bool InVolumeClone(const UnmountItem &mount) {
    return mount.dfmSecondary || mount.asksVolumeClone || mount.secondaryCopy;
}

// Computes again where the mount put the LUN clone, filling clone for the later steps. Where a
// volume clone or a Tessel-secondary volume is involved it also sets mount.cloneVolume, which
// RemoveVolumeClone uses in its messages.
void LocateLunClone(KDUint64 jobId, ManageONTAP &ontap, UnmountItem &mount,
                    LunCloneLocation &clone) {
    KDSO::SnapInfo *item = mount.item;
    clone.inVolumeClone = InVolumeClone(mount);
    if (mount.tesselSecondary) {
        // The LUN itself was mapped, so the location is the item's own volume and path, and
        // clone.name stays empty.
        mount.cloneVolume = clone.volume = mount.volume;
        clone.path = ReplaceVolumeNameInFSPath(mount.path, mount.volume);
        item->LogMessage(1, kUnmapTag,
                         "Volume is not cloned for Tessel secondary LUN snapshots. Volume [%s] "
                         "ClonePath [%s]",
                         mount.volume.c_str(), clone.path.c_str());
        return;
    }
    GetLunCloneName(mount.snapName, mount.path, mount.cloneId, clone.name);
    if (clone.inVolumeClone) {
        item->LogMessage(2, kUnmapTag, "Normalized snap name is [%s]",
                         GetNormalizedSnapName(mount.snapName).c_str());
        // Must run before GetClonePath, since it fills mount.cloneVolume: a volume clone named
        // "vc1" makes "/vol/vc1/" the base of the LUN clone's path.
        FindVolumeCloneName(ontap, mount);
        item->LogMessage(1, kUnmapTag, " sFSSnapName [%s] sFSPath [%s] sCloneName [%s]",
                         mount.snapName.c_str(), mount.path.c_str(), clone.name.c_str());
        GetClonePath(jobId, "/vol/" + mount.cloneVolume + "/", clone.name, clone.path);
        item->LogMessage(1, kUnmapTag, " sCloneName [%s] sClonePath [%s]", clone.name.c_str(),
                         clone.path.c_str());
        clone.volume = mount.cloneVolume;
        return;
    }
    // Without a volume clone the LUN clone lies beside its source, so its path is built from the
    // source LUN's path and its volume is the source volume.
    GetClonePath(jobId, mount.path, clone.name, clone.path);
    item->LogMessage(1, kUnmapTag, "Lun Clone Path:[%s]", clone.path.c_str());
    clone.volume = mount.volume;
}

// Works from the outside in: mappings first, then the LUN clone, then the volume clone that held
// it. A failure in the first two steps skips the item before the volume is touched.
UnmountStep UnmountLunItem(UnmountCall &call, UnmountItem &mount) {
    KDSO::SnapInfo *item = mount.item;
    call.lunItems = true;
    LunCloneLocation clone;
    LocateLunClone(call.jobId, call.ontap, mount, clone);
    item->LogMessage(
        1, kUnmapTag, "Host Identifier:[%s]",
        MaskVMWareHostIdentifier(call.vmware ? mount.esxName : call.localHostName).c_str());
    if (call.vmware) {
        // The native utility object is fetched by the first VMware item and reused by later ones.
        // On failure the pointer is set back to null, so the destructor of the call has nothing to
        // delete.
        if (!call.nativeUtil && !item->GetNativeOSUtil(&call.nativeUtil)) {
            call.nativeUtil = nullptr;
            item->ReportMessage(2, "Failed to get native os util object");
            mount.SetError(HOST_ERR_NAS_UNMOUNT_FAILED, "Failed to get native os util object");
            return UnmountStep::End;
        }
        // Done before Unmap, while the LUN is still mapped and the host can still show its device.
        QueueHostDevice(call, mount, clone);
    }
    LunRemoval removal = Unmap(call, mount, clone);
    if (removal == LunRemoval::Failed)
        return UnmountStep::Skip;
    // VMware items get a rescan between the unmapping and the deletion, with empty device lists;
    // the devices queued so far wait for the rescan at the end of the call.
    if (call.vmware) {
        call.ontap.CloseConnection();
        refreshSystemBus(call.util, std::vector<std::string>(), std::vector<std::string>(),
                         call.hostIdentity);
    }
    // A LUN already found missing is not deleted again. If the deletion finds it missing, that too
    // is accepted below, and the volume clone is still dealt with.
    if (removal == LunRemoval::Removed)
        removal = DeleteLunClone(call, mount, clone);
    if (removal == LunRemoval::Failed)
        return UnmountStep::Skip;
    if (removal == LunRemoval::Missing)
        item->LogMessage(1, kUnmapTag,
                         "LUN clone [%s] does not exist; treating it as unmapped and deleted.",
                         clone.path.c_str());
    if (item->IsStateFlagSet(SNAP_STATE_LUN_CLONE_INSTEAD_OF_SNAPSHOT)) {
        item->LogMessage(0, kUnmapTag, "%s", "Clearing flag for HyperV snapshot.");
        item->ClearStateFlags(SNAP_STATE_LUN_CLONE_INSTEAD_OF_SNAPSHOT);
    }
    std::string device;
    // Other hosts take the device from the item's own snap device. VMware items queued theirs
    // earlier through QueueHostDevice.
    if (!call.vmware && ReadItemText(item, &KDSO::SnapInfo::GetSnapDevice, device))
        call.devicesToRefresh.push_back(device);
    // Comes last because VolumeCloneMayGo may list the LUNs left in the volume, and this item's
    // own clone would otherwise keep it there.
    return RemoveLunVolumeClone(call, mount, clone);
}
