// The NAS clean-up of an unmounted item: the NFS export, the CIFS shares, the native export,
// the cluster-mode export policy and the volume clone behind them.
#include "host/HostGetter.h"
#include "host/HostVocabulary.h"
#include "host/TextEscape.h"
#include "kd/EvDebug.h"
#include "snapshot/mount/MountNames.h"
#include "snapshot/mount/UnmountCall.h"

#include <set>
#include <vector>

namespace {

bool Has(const std::string &text, const std::string &mark) {
    return text.find(mark) != std::string::npos;
}

// The value after mark up to end (or the end of the text); "" without mark.
std::string ValueAfter(const std::string &text, const std::string &mark, const std::string &end,
                       bool needEnd) {
    const std::size_t at = text.find(mark);
    if (at == std::string::npos)
        return std::string();
    const std::size_t from = at + mark.size();
    const std::size_t stop = text.find(end, from);
    if (stop == std::string::npos)
        return needEnd ? std::string() : text.substr(from);
    return text.substr(from, stop - from);
}

std::string SnapDevice(KDSO::SnapInfo *item) {
    std::string device;
    ReadItemText(item, &KDSO::SnapInfo::GetSnapDevice, device);
    return device;
}

// The vserver of a cluster-mode path "/<vserver>/..."; "" when it has none.
std::string VserverOf(const std::string &path) {
    const std::size_t slash = path.find('/', 1);
    return slash == std::string::npos ? std::string() : path.substr(1, slash - 1);
}

// An export or share path the unmount may remove: one that lies on the volume clone.
bool OnTheClone(const UnmountItem &mount, const std::string &path) {
    const std::string &clone = mount.cloneVolume;
    if (clone.empty())
        return false;
    const std::string vserver = VserverOf(mount.path);
    return PathLiesUnder(path, "/vol/" + clone) || PathLiesUnder(path, "/" + clone) ||
           (!vserver.empty() && PathLiesUnder(path, "/" + vserver + "/" + clone));
}

void LeaveAlone(const UnmountItem &mount, const char *what, const std::string &path) {
    mount.item->LogMessage(2, kUnmapTag,
                           "Warning: the %s [%s] does not lie on the volume clone [%s]; it is "
                           "left alone.",
                           what, path.c_str(), mount.cloneVolume.c_str());
}

bool CloneStepApplies(UnmountCall &call, const UnmountItem &mount) {
    return mount.clonesExpected && !call.ontap.IsInfiniteVolVserver() && !mount.flexGroup;
}

// Volume clones are not expected, or the volume is infinite or a FlexGroup: the NAS method
// worked on the snapshot itself.
bool WorksOnTheSnapshot(UnmountCall &call, UnmountItem &mount, const char *line) {
    if (mount.clonesExpected && !call.ontap.IsInfiniteVolVserver() &&
        !(mount.item->GetStateFlags() & SNAP_STATE_FLEXGROUP_VOLUME))
        return false;
    mount.item->LogMessage(1, kUnmapTag, "%s", line);
    if (mount.item->GetStateFlags() & SNAP_STATE_FLEXGROUP_VOLUME)
        mount.flexGroup = true;
    mount.clonesExpected = false;
    return true;
}

UnmountStep RemoveNfsExport(UnmountCall &call, UnmountItem &mount) {
    if (WorksOnTheSnapshot(call, mount, "Infinite or flexgroup volume: skip export policy cleanup"))
        return UnmountStep::Continue;
    if (call.ontap.OpenConnection() != 1) {
        const std::string text = "Error:Failed to connect to filer[" + mount.array.sArrayName +
                                 "] ... Error[" + UnmountArrayError(call.ontap) + "]";
        mount.item->LogMessage(2, kUnmapTag, "%s", text.c_str());
        mount.SetError(HOST_ERR_NAS_UNMOUNT_FAILED, text);
        return UnmountStep::Skip;
    }
    const std::string escaped = ValueAfter(SnapDevice(mount.item), "lunuuid:", ",", true);
    if (escaped.empty())
        return UnmountStep::Continue;
    const std::string path = escaped[0] == '\\' ? deformatString(escaped) : escaped;
    if (!OnTheClone(mount, path)) {
        LeaveAlone(mount, "export", path);
        return UnmountStep::Continue;
    }
    call.ontap.DeleteNfsExport(path);
    return UnmountStep::Continue;
}

void ReportUndeletableShare(UnmountItem &mount, const std::string &sharePath) {
    const std::size_t slash = sharePath.rfind('\\');
    const std::string name = slash == std::string::npos ? sharePath : sharePath.substr(slash + 1);
    mount.item->LogMessage(1, kUnmapTag, "Delete of share:[%s] success:[%s]", name.c_str(),
                           "false");
    const std::string text = "Error:Failed to delete share [" + name + "]. Error [" +
                             "UNIX platform doesn't support DeleteShare()" + "]";
    mount.item->LogMessage(2, kUnmapTag, "%s", text.c_str());
    mount.SetError(HOST_ERR_NAS_UNMOUNT_FAILED, text);
}

UnmountStep RemoveShares(UnmountCall &call, UnmountItem &mount) {
    if (call.ontap.OpenConnection() != 1) {
        const std::string text =
            "Error:Failed to connect to file server [" + mount.array.sArrayName + "]";
        mount.item->LogMessage(2, kUnmapTag, "%s", text.c_str());
        mount.SetError(HOST_ERR_NAS_UNMOUNT_FAILED, text);
        return UnmountStep::Skip;
    }
    std::vector<CIFSShareInfo_t> shares;
    if (mount.cluster &&
        !WorksOnTheSnapshot(call, mount, "Trying to unmap from Infinite or flexgroup volume")) {
        const std::string vserver = VserverOf(mount.path);
        const std::string volume =
            vserver.empty() ? mount.cloneVolume : "/" + vserver + "/" + mount.cloneVolume;
        call.ontap.GetCIFSSharesList1(shares, volume, "", "", "");
    }
    if (shares.empty()) {
        const std::string device = SnapDevice(mount.item);
        mount.item->LogMessage(1, kUnmapTag, "Found device name: [%s]", device.c_str());
        if (Has(device, "lunuuid:") && Has(device, ",targethostname")) {
            CIFSShareInfo_t share;
            share.sSharePath = ValueAfter(device, "lunuuid:", ",targethostname", true);
            shares.push_back(share);
        }
    }
    for (const CIFSShareInfo_t &share : shares)
        if (!share.sSharePath.empty())
            ReportUndeletableShare(mount, share.sSharePath);
    return UnmountStep::Continue;
}

UnmountStep RemoveNativeExport(UnmountCall &call, UnmountItem &mount) {
    const std::string device = SnapDevice(mount.item);
    if (!Has(device, ",exportpath:"))
        return UnmountStep::Continue;
    const std::string path = deformatString(ValueAfter(device, ",path:", ",", false));
    if (mount.clonesExpected && mount.cloneVolume.empty())
        FindVolumeCloneName(call.ontap, mount);
    if (!OnTheClone(mount, path)) {
        LeaveAlone(mount, "native export", path);
        return UnmountStep::Continue;
    }
    if (call.ontap.DeleteNfsExport(path, path) == 1)
        return UnmountStep::Continue;
    std::string text;
    if (call.ontap.GetLastError(text) == MO_ERR_NOT_FOUND) {
        // Nothing of that path is exported (any more): nothing stands in the way of the clone.
        mount.item->LogMessage(1, kUnmapTag, "No native export of path [%s] is left.",
                               path.c_str());
        return UnmountStep::Continue;
    }
    const std::string message = "Error:Unable to delete native export [" + path +
                                "] on file server [" + mount.array.sArrayName + "]. Error[" + text +
                                "]";
    mount.item->LogMessage(2, kUnmapTag, "%s", message.c_str());
    mount.SetError(HOST_ERR_NAS_UNMOUNT_FAILED, message);
    return UnmountStep::End;
}

struct PolicyCleanUp {
    std::string policy;
    bool volumeDecoupled = false; // the volume no longer uses the policy
    bool deleted = false;
};

// The policy the volume had before the mount replaced it: a Tessel-secondary mount records it
// in the snap device as its last field (",exportpolicy:<name>}"); "default" when none is.
std::string PolicyToPutBack(const UnmountItem &mount) {
    const std::string recorded =
        deformatString(ValueAfter(SnapDevice(mount.item), ",exportpolicy:", "}", true));
    return recorded.empty() ? std::string("default") : recorded;
}

// Puts back the volume's own policy (see above) where the volume uses the clone's own policy,
// and "default" where its qtrees do (a Tessel-secondary volume's other qtree policies are its
// owner's), then deletes the clone's policy.
void CleanUpExportPolicy(UnmountCall &call, UnmountItem &mount, PolicyCleanUp &cleanUp) {
    if (!GetNormalizedExportPolicyNameCMODE(mount.cloneVolume, cleanUp.policy)) {
        EvDebug().DebugJob(0, kUnmapTag, call.jobId, "%s",
                           "Unable to get the normalized export policy name for CMODE Snap");
        cleanUp.policy.clear();
        return;
    }
    EvDebug().debugLvl(3,
                       "Fetched the export policy name : [%s] associated with the volume clone "
                       "[%s]",
                       cleanUp.policy.c_str(), mount.cloneVolume.c_str());
    std::vector<QtreeInfo> qtrees;
    call.ontap.GetQTreeListCMODE(qtrees, mount.cloneVolume);
    std::string current;
    const bool read = call.ontap.GetVolumeExportPolicy(mount.cloneVolume, current) == 1;
    cleanUp.volumeDecoupled = read && current != cleanUp.policy;
    if (read && current == cleanUp.policy) {
        cleanUp.volumeDecoupled =
            call.ontap.ModifyVolumeCMODE(mount.cloneVolume, "", "", PolicyToPutBack(mount)) == 1;
        if (cleanUp.volumeDecoupled)
            EvDebug().debugLvl(0,
                               "Successfully de-coupled the export policy [%s] associated with "
                               "the volume [%s]",
                               cleanUp.policy.c_str(), mount.cloneVolume.c_str());
        else
            EvDebug().debugLvl(0,
                               "Failed to de-couple the export policy [%s] associated with the "
                               "volume [%s]",
                               cleanUp.policy.c_str(), mount.cloneVolume.c_str());
    }
    for (const QtreeInfo &qtree : qtrees) {
        EvDebug().debugLvl(3, "Export policy [%s] associated with the qtree [%s]",
                           qtree.sAttr3.c_str(), qtree.sName.c_str());
        if (!qtree.sName.empty() && qtree.sAttr3 == cleanUp.policy)
            call.ontap.ModifyQtree(mount.cloneVolume, qtree.sName, "", "", "default", "");
    }
    EvDebug().debugLvl(0, "Cleaning up export policy from the engine : [%s]",
                       cleanUp.policy.c_str());
    cleanUp.deleted = call.ontap.DeleteNfsExportCMODE(cleanUp.policy) == 1;
}

// Once the clone is gone nothing uses its policy any more.
void DeleteLeftOverPolicy(UnmountCall &call, PolicyCleanUp &cleanUp) {
    if (!cleanUp.policy.empty() && !cleanUp.deleted)
        cleanUp.deleted = call.ontap.DeleteNfsExportCMODE(cleanUp.policy) == 1;
}

// The policy's clean-up never decides the item's result, but a policy left on the array is
// said on the item: the host is not told "unmounted" with the mount's policy silently there.
void SayWhatPolicyRemains(UnmountCall &call, UnmountItem &mount, const PolicyCleanUp &cleanUp,
                          bool volumeRemains) {
    if (cleanUp.policy.empty() || cleanUp.deleted)
        return;
    std::string text = "Warning: the export policy [" + cleanUp.policy +
                       "] the mount made remains on file server [" + mount.array.sArrayName + "]";
    if (volumeRemains && !cleanUp.volumeDecoupled)
        text += ", and volume [" + mount.cloneVolume + "] may still use it";
    text += "; unmount again to remove it. Error[" + UnmountArrayError(call.ontap) + "]";
    mount.item->LogMessage(2, kUnmapTag, "%s", text.c_str());
    mount.SetError(HOST_ERR_NAS_UNMOUNT_FAILED, text);
}

// A mount that could not tell the array's mode at first takes a Tessel-secondary item for an
// ordinary one and clones it. Such a clone carries the ordinary name and the item's snapshot
// as its parent: remove it, with its policy, as an ordinary item's.
void RemoveStrayCloneOfTesselItem(UnmountCall &call, UnmountItem &mount) {
    UnmountItem ordinary = mount;
    ordinary.tesselSecondary = false;
    FindVolumeCloneName(call.ontap, ordinary);
    std::string parentVolume;
    std::string parentSnapshot;
    if (call.ontap.GetVolumeCloneParent("/vol/" + ordinary.cloneVolume, parentVolume,
                                        parentSnapshot) != 1 ||
        parentVolume != mount.volume || parentSnapshot != mount.snapName)
        return;
    mount.item->LogMessage(1, kUnmapTag, "Removing volume clone [%s] of snap [%s] as well.",
                           ordinary.cloneVolume.c_str(), mount.snapName.c_str());
    PolicyCleanUp cleanUp;
    if (ordinary.type == "nfs")
        CleanUpExportPolicy(call, ordinary, cleanUp);
    if (RemoveVolumeClone(call, ordinary, ordinary.cloneVolume) != VolumeRemoval::OfflineFailed)
        DeleteLeftOverPolicy(call, cleanUp);
}

UnmountStep RemoveNasVolumeClone(UnmountCall &call, UnmountItem &mount) {
    KDSO::SnapInfo *item = mount.item;
    if (call.ontap.OpenConnection() != 1) {
        const std::string text = "Error:Failed to connect to filer " + mount.array.sArrayName +
                                 " Error[" + UnmountArrayError(call.ontap) + "]";
        item->LogMessage(2, kUnmapTag, "%s", text.c_str());
        mount.SetError(HOST_ERR_NAS_UNMOUNT_FAILED, text);
        return UnmountStep::End;
    }
    item->LogMessage(2, kUnmapTag, "Normalized snap name is [%s]",
                     GetNormalizedSnapName(mount.snapName).c_str());
    if (mount.tesselSecondary)
        mount.cloneVolume = mount.volume;
    else if (mount.cloneVolume.empty())
        FindVolumeCloneName(call.ontap, mount);
    PolicyCleanUp cleanUp;
    if (mount.cluster && mount.type == "nfs")
        CleanUpExportPolicy(call, mount, cleanUp);
    if (mount.tesselSecondary) {
        SayWhatPolicyRemains(call, mount, cleanUp, true);
        RemoveStrayCloneOfTesselItem(call, mount);
        return UnmountStep::Succeeded;
    }
    // A share at the root of its volume has the one-name path "/<junction>": no vserver is
    // needed to name the clone, and refusing here would leave the clone for ever.
    if (mount.cluster && mount.type != "unc" && VserverOf(mount.path).empty()) {
        item->LogMessage(2, kUnmapTag, "Error:Invalid path [%s]", mount.path.c_str());
        mount.SetError(HOST_ERR_NAS_UNMOUNT_FAILED, "Error:Invalid path [" + mount.path + "]");
        return UnmountStep::End;
    }
    // The clone goes by its name alone. A cluster CIFS path ("/<junction>/dir") carries no
    // vserver, and "/<first part>/<clone>" would then name the volume mounted at that junction:
    // the source volume, taken offline and destroyed in the clone's place.
    switch (RemoveVolumeClone(call, mount, mount.cloneVolume)) {
    case VolumeRemoval::Missing:
        DeleteLeftOverPolicy(call, cleanUp);
        SayWhatPolicyRemains(call, mount, cleanUp, false);
        return UnmountStep::Succeeded;
    case VolumeRemoval::Removed:
        DeleteLeftOverPolicy(call, cleanUp);
        SayWhatPolicyRemains(call, mount, cleanUp, false);
        return UnmountStep::Continue;
    default:
        return UnmountStep::Skip;
    }
}

} // namespace

UnmountStep UnmountNasItem(UnmountCall &call, UnmountItem &mount) {
    if (mount.clonesExpected && !mount.tesselSecondary && !call.ontap.IsInfiniteVolVserver())
        FindVolumeCloneName(call.ontap, mount);
    else if (mount.tesselSecondary)
        mount.cloneVolume = mount.volume;
    UnmountStep step = UnmountStep::Continue;
    if (mount.type == "nfs")
        step = RemoveNfsExport(call, mount);
    else if (mount.type == "unc")
        step = RemoveShares(call, mount);
    else
        step = RemoveNativeExport(call, mount);
    if (step != UnmountStep::Continue)
        return step;
    if (CloneStepApplies(call, mount)) {
        step = RemoveNasVolumeClone(call, mount);
        if (step != UnmountStep::Continue)
            return step;
    }
    if (mount.type != "nfs")
        mount.item->SetSnapDevice("");
    return UnmountStep::Succeeded;
}

VolumeRemoval RemoveVolumeClone(UnmountCall &call, UnmountItem &mount, const std::string &text) {
    KDSO::SnapInfo *item = mount.item;
    const std::string &server = mount.array.sArrayName;
    std::string error;
    const auto missing = [&] {
        item->LogMessage(2, kUnmapTag, "%s",
                         ("Volume :[" + mount.cloneVolume +
                          "] does not exist on the file server:[" + server +
                          "].Treating this as a success and continuing with the next snap")
                             .c_str());
        return VolumeRemoval::Missing;
    };
    if (call.ontap.TakeVolOffline(text) != 1) {
        if (call.ontap.GetLastError(error) == MO_ERR_NO_VOLUME)
            return missing();
        const std::string text = "Error:Unable to take volume :[" + mount.cloneVolume +
                                 "] offline on file server:[" + server + "].Error[" + error + "]";
        item->LogMessage(2, kUnmapTag, "%s", text.c_str());
        mount.SetError(HOST_ERR_NAS_UNMOUNT_FAILED, text);
        return VolumeRemoval::OfflineFailed;
    }
    item->LogMessage(1, kUnmapTag, "%s", "Successfully set the volume clone offline");
    item->LogMessage(1, kUnmapTag, "Destroying cloned Volume :[%s]", mount.cloneVolume.c_str());
    if (call.ontap.DestroyVolume(text, mount.volume) != 1) {
        if (call.ontap.GetLastError(error) == MO_ERR_NO_VOLUME)
            return missing();
        const std::string text = "Error:Unable to destroy clone :[" + mount.cloneVolume +
                                 "] of volume:[" + mount.volume + "] on file server:[" + server +
                                 "].Error[" + error + "]";
        item->LogMessage(2, kUnmapTag, "%s", text.c_str());
        mount.SetError(HOST_ERR_NAS_UNMOUNT_FAILED, text);
        return VolumeRemoval::DestroyFailed;
    }
    item->LogMessage(1, kUnmapTag, "%s", "Successfully deleted volume clone");
    return VolumeRemoval::Removed;
}
