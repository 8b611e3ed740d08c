// The steps of a mounted item before its mount method: options, the snapshot's location, the
// source device and its identifier, the request source, the connection, the mount host, the
// snapshot's creation time and the wildcard rule.
#include "array/SetOntapObject.h"
#include "host/HostBuffer.h"
#include "host/HostGetter.h"
#include "host/HostVocabulary.h"
#include "host/ItemFlags.h"
#include "host/SettingsReaders.h"
#include "host/TextUtil.h"
#include "identify/DeviceIdentifier.h"
#include "identify/DfmSnapLocation.h"
#include "identify/MountHost.h"
#include "identify/SnapLocation.h"
#include "kd/EvDebug.h"
#include "kd/KdNet.h"
#include "snapshot/mount/MountSteps.h"

#include <vector>

namespace {

// Copies the options into the mount item so that later steps need not ask the item again. Only
// newSignature and asksVolumeClone mix item options with the call's settings.
void ReadOptions(MountCall &call, MountItem &mount) {
    KDSO::SnapInfo *item = mount.item;
    mount.dedicatedClones = item->IsOptionSet(SNAP_OPT_DEDICATED_CLONES);
    mount.persistent = item->IsOptionSet(SNAP_OPT_PERSISTENT_MOUNT);
    mount.newSerial = item->IsOptionSet(SNAP_OPT_NEW_LUN_SERIAL);
    // Either source is enough: the test setting turns the new signature on even for items that did
    // not ask for it.
    mount.newSignature =
        item->IsOptionSet(SNAP_OPT_CHANGE_DISK_SIGNATURE) || call.settings.testDiskSignatureChange;
    mount.lrep = item->IsOptionSet(SNAP_OPT_LREP_DESTINATION);
    mount.cloneFromFile = item->IsOptionSet(SNAP_OPT_LREP_INQ_NAME_FROM_METADATA);
    mount.secondaryCopy = item->IsOptionSet(SNAP_OPT_MOUNT_FROM_SECONDARY);
    const MountSettings &s = call.settings;
    // One of the five reasons suffices. A persistent mount counts because making it persistent
    // later splits a volume clone, which must exist by then.
    mount.asksVolumeClone = mount.dedicatedClones || mount.persistent || s.testNonPersistentMount ||
                            s.testPersistentMount || s.cloneVolumeForPrimaryLun;
}

// Completes the location of a secondary copy: first the moved check, then the question whether the
// copy comes from a SnapVault node. It relies on the ids and names that LocateSnapshot has just
// filled from the DFM lookup.
bool LocateOnSecondary(MountCall &call, MountItem &mount) {
    KDSO::SnapInfo *item = mount.item;
    item->LogMessage(2, kMapTag,
                     "DFM Meta data in SnapShot - this is a snapshot on secondary copy.Secondary "
                     "filer name [%s] Backup Instance ID [%d] DataSet ID [%s]",
                     mount.array.sArrayName.c_str(), mount.backupInstanceId,
                     mount.dataSetId.c_str());
    mount.dfmSecondary = true;
    // The setting is tested first, so with a value other than 1 the check is not run at all and
    // moved is left alone.
    if (call.settings.checkIfSnapshotLocationChanged == 1 &&
        CheckIfDFMSnapHasMoved(call.jobId, item, call.util, mount.dfmServer, mount.backupInstanceId,
                               mount.dataSetId, mount.storageServiceId, mount.storageServiceNodeId,
                               mount.primary, mount.primaryVolume, mount.primarySnapName,
                               mount.primaryPath, mount.array, mount.volume, mount.snapName,
                               mount.path)) {
        item->LogMessage(2, kMapTag, "%s", "Detected that the DFM snapshot has moved.");
        mount.moved = true;
    }
    // One non-empty storage service id is enough to take the copy as cluster mode. It then counts
    // as not SnapVault without asking, and nodeType is not filled on this way out.
    if (!mount.storageServiceId.empty() || !mount.storageServiceNodeId.empty()) {
        item->LogMessage(0, kMapTag, "%s", "This is NetApp cluster mode secondary snapshot");
        mount.snapVault = false;
        return true;
    }
    std::string errorText;
    if (!IsSnapVaultSnapShot(call.jobId, item, mount.backupInstanceId, mount.dataSetId,
                             mount.dfmServer, mount.snapVault, errorText, mount.nodeType)) {
        SetReason(call, item, HOST_ERR_SNAPSHOT_INFO_UNREADABLE,
                  ("Unable to find out if this snapshot is from a SnapVault node, error[" +
                   errorText + "]")
                      .c_str());
        return false;
    }
    return true;
}

// Runs the DFM lookup for every item, since its secondary flag picks the branch. Secondary copies
// keep that location; for others the second lookup fills array, volume, snapshot name and path.
// Both lookups are handed the call's array cache.
bool LocateSnapshot(MountCall &call, MountItem &mount) {
    KDSO::SnapInfo *item = mount.item;
    bool secondary = false;
    if (!GetDFMInfoFromSnap(call.jobId, item, call.util, mount.backupInstanceId, mount.dataSetId,
                            mount.storageServiceId, mount.storageServiceNodeId, mount.dfmServer,
                            mount.array, mount.primary, mount.volume, mount.snapName, mount.path,
                            mount.primaryVolume, mount.primarySnapName, mount.primaryPath,
                            secondary, &call.arrayCache)) {
        const char *text = "Unable to get snapshot information stored in db.";
        item->ReportMessage(2, text);
        SetReason(call, item, HOST_ERR_SNAPSHOT_INFO_UNREADABLE, text);
        return false;
    }
    if (secondary)
        return LocateOnSecondary(call, mount);
    if (!GetVolumeAndFilerInfoFromSnap(call.jobId, call.util, item, mount.array, mount.volume,
                                       mount.snapName, mount.path, &call.arrayCache, false)) {
        const std::string text = std::string(kMapTag) +
                                 ": Error:Unable to get the filer and volume information from "
                                 "the snap information";
        item->ReportMessage(2, text.c_str());
        // Only the text is kept here and no error code is set, unlike the DFM failure above.
        call.failureText = text;
        return false;
    }
    mount.nodeType = kPrimaryDataNodeType;
    return true;
}

// Runs after LocateSnapshot because its error text quotes the volume and snapshot name found
// there.
bool ReadSourceAndRequest(MountCall &call, MountItem &mount) {
    KDSO::SnapInfo *item = mount.item;
    if (!ReadItemText(item, &KDSO::SnapInfo::GetSourceDevice, mount.sourceDevice)) {
        NoteFailure(call, item, "Error:Unable to get the src device to be mapped.");
        return false;
    }
    int source = 0;
    if (item->GetValue(KDSO::GET_VALUE_VOLSNAP_OP_SOURCE, &source) == 1) {
        FailItem(call, item, HOST_ERR_NAS_MOUNT_FAILED,
                 "Error: Failed to determine mount request source. Volume:[" + mount.volume +
                     "], Snap:[" + mount.snapName + "] for path [" + mount.sourceDevice + "]");
        return false;
    }
    mount.requestSource = source;
    return true;
}

// A source device without "type:" is a plain device name. It counts as success and leaves type and
// qmkType untouched, so the VMware branch in PrepareMountItem is not entered on account of this
// item's name.
bool ParseIdentifier(MountCall &call, MountItem &mount) {
    if (nase_findi(mount.sourceDevice, "type:") == std::string::npos)
        return true;
    if (!ParseDeviceIdentifier(call.jobId, mount.sourceDevice, mount.identifier,
                               mount.targetIdentifier, mount.targetHostName, mount.type,
                               mount.qmkType)) {
        NoteFailure(call, mount.item,
                    "Error:Unable to parse vmware src device name: [" +
                        MaskVMWareHostIdentifier(mount.sourceDevice) + "]");
        return false;
    }
    return true;
}

bool FixMountHost(MountCall &call, MountItem &mount) {
    KDSO::SnapInfo *item = mount.item;
    char hostName[64] = {0};
    KD_gethostname(hostName, sizeof(hostName));
    // The buffer starts zeroed, so a call that writes nothing shows up here as an empty name.
    if (hostName[0] == '\0') {
        NoteFailure(call, item, "Error:Unable to determine client name.");
        return false;
    }
    MountHost &host = call.host;
    host.localName = hostName;
    if (!call.vmware) {
        // Outside VMware the mount host is this machine, so all three names are equal.
        host.identifier = host.name = host.localName;
        return true;
    }
    if (!ReadItemText(item, &KDSO::SnapInfo::GetHostIdentifier, host.identifier)) {
        NoteFailure(call, item, "Error:Unable to get the host identifier.");
        return false;
    }
    // The host is kept in the call, so an id left from an earlier attempt must not survive if the
    // identifier carries none.
    host.clusterId.clear();
    std::string vcName;
    getESXFromHostIdentifier(host.identifier, host.name, vcName, host.clusterId,
                             host.vmkernelAddresses);
    // The mount host list is a fallback for GUI requests: it is asked only when the identifier
    // yielded no vmkernel addresses.
    if (mount.requestSource == KDSO::VOLSNAP_OP_SOURCE_GUI && host.vmkernelAddresses.empty() &&
        call.util->getMountHostList(host.identifier.c_str(), host.vmkernelAddresses))
        for (const std::string &address : host.vmkernelAddresses)
            item->LogMessage(1, kMapTag, "Tessel GUI mount host [%s]", address.c_str());
    item->LogMessage(1, kMapTag, "Temp Host Identifier:[%s]",
                     MaskVMWareHostIdentifier(host.name).c_str());
    return true;
}

// A missing list or an unmatched name is not an error: createTime keeps its earlier value and the
// mount goes on. Names are compared exactly, and the first match ends the search.
void FindCreateTime(MountCall &call, MountItem &mount) {
    // In cluster mode the array is addressed by the path, otherwise by the volume name, so
    // mount.cluster must be set before this runs.
    call.ontap.SetVolume(mount.cluster ? mount.path : mount.volume);
    std::vector<SnapInfo_t> snapshots;
    if (call.ontap.GetSnapList(snapshots) != 1) {
        mount.item->LogMessage(1, kMapTag,
                               "Warning! Unable to get the snapshot list for volume [%s].",
                               call.ontap.GetVolume().c_str());
        return;
    }
    for (const SnapInfo_t &snapshot : snapshots)
        if (snapshot.sName == mount.snapName) {
            mount.createTime = snapshot.llCreateTime;
            mount.item->LogMessage(1, kMapTag, "Found create timestamp of snapshot [%s] [%d].",
                                   snapshot.sName.c_str(), static_cast<int>(snapshot.llCreateTime));
            return;
        }
}

// Can only withdraw the permission to clone, never grant it. It applies to cluster mode items with
// wildcard content whose request did not come from the GUI.
void ApplyWildcardRule(MountItem &mount) {
    if (!mount.cluster || mount.requestSource == KDSO::VOLSNAP_OP_SOURCE_GUI ||
        !IsVolumeFlagSet(mount.item, VOLUME_FLAG_CMODE_WILDCARD_CONTENT))
        return;
    int avoid = 0;
    // The setting must exist and be positive: 1 forbids the clone, while a missing value, 0 or -1
    // leaves cloneAllowed as it was.
    if (GetRegInt(nullptr, "nNetAppCModeWildcardAvoidVolumeClone", &avoid) && avoid > 0) {
        mount.item->LogMessage(1, kMapTag, "%s",
                               "Additional setting to avoid volume clones on NetApp C-mode with "
                               "wildcard contents is present, do not clone volumes");
        mount.cloneAllowed = false;
    }
}

} // namespace

// The order of steps matters: the location names the array to connect to, the connection tells the
// mode, and the parsed identifier decides whether VMware rules apply, which the host lookup then
// needs. False means that a step failed and the item must not be mounted.
bool PrepareMountItem(MountCall &call, MountItem &mount) {
    KDSO::SnapInfo *item = mount.item;
    if (item->IsOptionSet(SNAP_OPT_DEDICATED_CLONES)) {
        item->GetValue(KDSO::GET_VALUE_MOUNT_JOB_ID, &mount.mountJobId);
        EvDebug().DebugJob(0, kMapTag, call.jobId,
                           "Flag to create dedicated clones using mount job id [%d]is set.",
                           mount.mountJobId);
        item->SetStateFlags(SNAP_STATE_DEDICATED_CLONES);
    }
    // Set before the first step that can fail, so an early return leaves the item marked as failed
    // without further work.
    item->SetStatus(KDSO::SNAP_STATUS_MAP_FAILED);
    ReadOptions(call, mount);
    if (!LocateSnapshot(call, mount) || !ReadSourceAndRequest(call, mount))
        return false;
    SetONTAPObject(call.ontap, mount.array, call.util, MONTAP_CONNECT_HTTP);
    // The mode decides every later step: it is read from a connection that was made, never
    // guessed from one that failed.
    if (call.ontap.OpenConnection() != 1) {
        std::string error;
        call.ontap.GetLastError(error);
        const std::string text = "Connection failed. Error[" + error + "]";
        item->ReportMessage(2, text.c_str());
        SetReason(call, item, HOST_ERR_ARRAY_NOT_REACHABLE, text.c_str());
        return false;
    }
    if (!ParseIdentifier(call, mount))
        return false;
    mount.cluster = call.ontap.IsCluster();
    if (mount.qmkType == "vmware") {
        // This belongs to the call and is not reset here, so it also holds for items prepared
        // later in the same call.
        call.vmware = true;
        // All conditions must hold. A cluster mode "nfs" item mounted from secondary with the test
        // failover flag gives true; the same item with the extra flag also set gives false.
        mount.tesselSecondary =
            mount.cluster && (mount.type == "iscsi" || mount.type == "fc" || mount.type == "nfs") &&
            mount.secondaryCopy && IsSnapActionFlagSet(item, SNAP_ACTION_VM_TEST_FAILOVER) &&
            !IsSnapActionFlagSet(item, SNAP_ACTION_VM_TEST_FAILOVER_EXTRA);
    }
    // The host is resolved once per call: later items find the name filled and reuse it, including
    // what the first item's request source led to.
    if (call.host.name.empty() && !FixMountHost(call, mount))
        return false;
    FindCreateTime(call, mount);
    item->LogMessage(1, kMapTag, "Mounting on host:[%s]",
                     MaskVMWareHostIdentifier(call.host.name).c_str());
    ApplyWildcardRule(mount);
    item->LogMessage(1, kMapTag, "Mount request source is [%d]", mount.requestSource);
    return true;
}
