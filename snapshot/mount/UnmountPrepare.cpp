// The steps of an unmounted item before its clean-up: the clone id, the snapshot's location,
// the source device and its identifier, the connection, the VMware and Tessel-secondary flags,
// the host identity, the request source and the wildcard rule; and the names the clean-up
// recomputes.
#include "array/SetOntapObject.h"
#include "host/HostGetter.h"
#include "host/HostVocabulary.h"
#include "host/ItemFlags.h"
#include "host/SettingsReaders.h"
#include "host/TextUtil.h"
#include "identify/DeviceIdentifier.h"
#include "identify/DfmSnapLocation.h"
#include "kd/EvDebug.h"
#include "kd/KdNet.h"
#include "snapshot/SnapPlaceRead.h"
#include "snapshot/mount/MapSnaps.h"
#include "snapshot/mount/MountNames.h"
#include "snapshot/mount/UnmountCall.h"

namespace {

// Where a secondary snapshot lies: its file server, volume, snapshot name and path.
struct SecondaryPlace {
    _NAArrayNameAndCreds array;
    std::string volume;
    std::string snapName;
    std::string path;
};

// Copies the four values out of the item, so the result keeps the old location even after the
// item's own fields are overwritten.
SecondaryPlace PlaceOf(const UnmountItem &mount) {
    return SecondaryPlace{mount.array, mount.volume, mount.snapName, mount.path};
}

// Whether the volume clone the mount would have made of the snapshot at place is there.
bool VolumeCloneAt(UnmountCall &call, const UnmountItem &mount, const SecondaryPlace &place) {
    // Uses a connection of its own rather than call.ontap, because it may be pointed at two
    // different file servers in turn before the item's final one is known.
    ManageONTAP probe(call.jobId);
    SetONTAPObject(probe, place.array, call.util, MONTAP_CONNECT_HTTP);
    // False here means the clone could not be looked for, which callers cannot tell from a clone
    // that is not there.
    if (probe.OpenConnection() != 1)
        return false;
    // The mode comes from this probe because mount.cluster is filled only after the snapshot has
    // been located.
    const bool cluster = probe.IsCluster();
    std::string name;
    // Nothing stores the clone's name, so it is worked out again from the values the mount used.
    // The clone id and the SnapVault flag are among them, so both must be settled before this
    // runs; a wrong one gives another name and the clone seems absent.
    GetVolCloneName2(mount.item, place.path, place.volume, GetNormalizedSnapName(place.snapName),
                     name, mount.primaryVolume, mount.snapVault, mount.cloneId, cluster);
    const bool found = VolumeCloneExists(probe, place.path, name, cluster);
    probe.CloseConnection();
    return found;
}

// A mount whose own look-up of the moved snapshot failed cloned it where the host's database
// places it. The server's new place holds no clone then, and the clean-up goes to the place
// whose clone is there.
void KeepTheMountsPlace(UnmountCall &call, UnmountItem &mount, const SecondaryPlace &recorded) {
    // The recorded place is probed only if the new one shows no clone. When neither shows one, the
    // item stays at the new location.
    if (VolumeCloneAt(call, mount, PlaceOf(mount)) || !VolumeCloneAt(call, mount, recorded))
        return;
    mount.item->LogMessage(1, kUnmapTag,
                           "No volume clone of snap [%s] at its new location; the mount cloned "
                           "it on file server [%s], volume [%s]. Unmounting it there.",
                           recorded.snapName.c_str(), recorded.array.sArrayName.c_str(),
                           recorded.volume.c_str());
    // These four values describe one location and must change together. PrepareUnmountItem
    // connects to mount.array afterwards, so the switch also decides which file server is cleaned
    // up.
    mount.array = recorded.array;
    mount.volume = recorded.volume;
    mount.snapName = recorded.snapName;
    mount.path = recorded.path;
}

// Settles the location in a fixed order: save the recorded place, ask the server for a newer one,
// find the SnapVault flag, then look for the clone. The flag has to come before the look-up
// because the clone's name depends on it.
UnmountStep LocateOnSecondary(UnmountCall &call, UnmountItem &mount) {
    KDSO::SnapInfo *item = mount.item;
    item->LogMessage(2, kUnmapTag,
                     "DFM Meta data in SnapShot - this is a snapshot on secondary copy. Secondary "
                     "filer name [%s].",
                     mount.array.sArrayName.c_str());
    mount.dfmSecondary = true;
    // Must be taken before the check below, which receives the item's array, volume, snapshot name
    // and path and can replace them with the new location.
    const SecondaryPlace recorded = PlaceOf(mount);
    // Only the value 1 turns the check on. With any other value the server is not asked, moved is
    // false and the recorded location is used as it is.
    const bool checked = call.settings.checkIfSnapshotLocationChanged == 1;
    bool answered = true;
    const bool moved =
        checked && CheckIfDFMSnapHasMoved(
                       call.jobId, item, call.util, mount.dfmServer, mount.backupInstanceId,
                       mount.dataSetId, mount.storageServiceId, mount.storageServiceNodeId,
                       mount.primary, mount.primaryVolume, mount.primarySnapName, mount.primaryPath,
                       mount.array, mount.volume, mount.snapName, mount.path, &answered);
    if (moved)
        item->LogMessage(2, kUnmapTag, "%s", "Detected that the DFM snapshot has moved.");
    // One storage service id is enough to treat the item as cluster mode. The SnapVault flag is
    // then simply false, and the server is not asked about it.
    if (!mount.storageServiceId.empty() || !mount.storageServiceNodeId.empty()) {
        item->LogMessage(0, kUnmapTag, "%s", "This is NetApp cluster mode secondary snapshot");
        mount.snapVault = false;
    } else {
        std::string errorText;
        std::string nodeName;
        if (!IsSnapVaultSnapShot(call.jobId, item, mount.backupInstanceId, mount.dataSetId,
                                 mount.dfmServer, mount.snapVault, errorText, nodeName)) {
            mount.SetError(HOST_ERR_SNAPSHOT_INFO_UNREADABLE,
                           "Unable to find out if this snapshot is from a SnapVault node, error[" +
                               errorText + "]");
            return UnmountStep::Skip;
        }
    }
    // Three ways lead on from here. A moved snapshot goes through the comparison of both places.
    // One that did not move, but whose server gave no answer, is skipped unless its clone is found
    // at the recorded place. Otherwise the item continues with the location it has.
    if (moved) {
        KeepTheMountsPlace(call, mount, recorded);
    } else if (checked && !answered && !VolumeCloneAt(call, mount, recorded)) {
        // The mount may have cloned the backup where the server had moved it; finding nothing
        // here proves nothing, so the item is not called unmounted.
        mount.SetError(HOST_ERR_SNAPSHOT_INFO_UNREADABLE,
                       "Unable to learn from server [" + mount.dfmServer.sArrayName +
                           "] where the backup lies now, and no volume clone of snap [" +
                           recorded.snapName + "] is at its recorded location on file server [" +
                           recorded.array.sArrayName +
                           "]. Nothing was unmounted; unmount again when the server answers.");
        return UnmountStep::Skip;
    }
    return UnmountStep::Continue;
}

// Fills in array, volume, snapshot name and path from one of two sources: the DFM data for a
// secondary copy, or ReadSnapPlace for a primary one. On failure the item carries an error code
// and is skipped. The array cache belongs to the call, so it is shared between the items of one
// request.
UnmountStep LocateSnapshot(UnmountCall &call, UnmountItem &mount) {
    KDSO::SnapInfo *item = mount.item;
    bool secondary = false;
    if (!GetDFMInfoFromSnap(call.jobId, item, call.util, mount.backupInstanceId, mount.dataSetId,
                            mount.storageServiceId, mount.storageServiceNodeId, mount.dfmServer,
                            mount.array, mount.primary, mount.volume, mount.snapName, mount.path,
                            mount.primaryVolume, mount.primarySnapName, mount.primaryPath,
                            secondary, &call.arrayCache)) {
        const char *text = "Unable to get snapshot information stored in db.";
        item->ReportMessage(2, text);
        mount.SetError(HOST_ERR_SNAPSHOT_INFO_UNREADABLE, text);
        return UnmountStep::Skip;
    }
    if (secondary)
        return LocateOnSecondary(call, mount);
    // This value feeds the clone name in FindVolumeCloneName. For a primary snapshot it goes in
    // empty, whatever the DFM look-up left in it.
    mount.primaryVolume.clear();
    if (!ReadSnapPlace(call.jobId, call.util, item, kUnmapTag, &call.arrayCache, mount.array,
                       mount.volume, mount.snapName, mount.path)) {
        // The item has its code now: the reader's own or the one given for it.
        mount.errorSet = true;
        return UnmountStep::Skip;
    }
    return UnmountStep::Continue;
}

bool ParseIdentifier(UnmountCall &call, UnmountItem &mount) {
    // A source device without this mark is not parsed and is no error. The identifier, type and
    // qmkType then keep the values they had, and the later VMware tests work on those.
    if (nase_findi(mount.sourceDevice, "type:") == std::string::npos)
        return true;
    if (ParseDeviceIdentifier(call.jobId, mount.sourceDevice, mount.identifier,
                              mount.targetIdentifier, mount.targetHostName, mount.type,
                              mount.qmkType))
        return true;
    // The device text can contain a VMware host identifier, so it is masked before it reaches the
    // log and the item's error.
    const std::string text = "Error:Unable to determine the file server information for device " +
                             MaskVMWareHostIdentifier(mount.sourceDevice);
    mount.item->LogMessage(2, kUnmapTag, "%s", text.c_str());
    mount.SetError(HOST_ERR_NAS_UNMOUNT_FAILED, text);
    return false;
}

void FindTesselSecondary(UnmountItem &mount) {
    KDSO::SnapInfo *item = mount.item;
    // Needs results from three earlier steps: type and qmkType from ParseIdentifier, cluster from
    // the open connection and secondaryCopy from ReadRequestFlags. For example, a VMware nfs item
    // on a cluster, mounted from secondary with the test failover flag, gives true; the same item
    // with the extra flag set as well gives false.
    mount.tesselSecondary = mount.qmkType == "vmware" && mount.cluster &&
                            (mount.type == "iscsi" || mount.type == "fc" || mount.type == "nfs") &&
                            mount.secondaryCopy &&
                            IsSnapActionFlagSet(item, SNAP_ACTION_VM_TEST_FAILOVER) &&
                            !IsSnapActionFlagSet(item, SNAP_ACTION_VM_TEST_FAILOVER_EXTRA);
}

// Chooses the name that stands for the host: the item's host identifier for VMware, the local host
// name otherwise. The result is kept on the call, so each item that gets this far replaces the
// previous one's value.
bool FindHostIdentity(UnmountCall &call, UnmountItem &mount) {
    KDSO::SnapInfo *item = mount.item;
    // Looked up once and kept on the call for later items. An empty name is an error only in the
    // branch without VMware, which is why it is not tested here.
    if (call.localHostName.empty())
        call.localHostName = KD_gethostname();
    if (call.vmware) {
        std::string identifier;
        if (!ReadItemText(item, &KDSO::SnapInfo::GetHostIdentifier, identifier)) {
            const char *text = "Error:Unable to get the host identifier.";
            item->LogMessage(2, kUnmapTag, "%s", text);
            mount.SetError(HOST_ERR_NAS_UNMOUNT_FAILED, text);
            return false;
        }
        call.hostIdentity = identifier;
        std::string vcName;
        std::vector<std::string> addresses;
        // The full identifier stays the host identity; of its parts, only the ESX name and the
        // cluster id are kept on the item.
        getESXFromHostIdentifier(identifier, mount.esxName, vcName, mount.clusterId, addresses);
        item->LogMessage(1, kUnmapTag, "Host Identifier:[%s]",
                         MaskVMWareHostIdentifier(mount.esxName).c_str());
        return true;
    }
    if (call.localHostName.empty()) {
        const char *text = "Error:Unable to determine client name";
        item->LogMessage(2, kUnmapTag, "%s", text);
        mount.SetError(HOST_ERR_NAS_UNMOUNT_FAILED, text);
        return false;
    }
    call.hostIdentity = call.localHostName;
    return true;
}

// Can only turn clonesExpected off, never on. It applies to cluster mode volumes flagged for
// wildcard content, when the request did not come from the GUI and the setting is above zero.
void ApplyWildcardRule(UnmountItem &mount, std::int32_t requestSource) {
    if (!mount.cluster || requestSource == KDSO::VOLSNAP_OP_SOURCE_GUI ||
        !IsVolumeFlagSet(mount.item, VOLUME_FLAG_CMODE_WILDCARD_CONTENT))
        return;
    int avoid = 0;
    if (GetRegInt(nullptr, "nNetAppCModeWildcardAvoidVolumeClone", &avoid) && avoid > 0) {
        mount.item->LogMessage(1, kUnmapTag, "%s",
                               "Additional setting to avoid volume clones on NetApp C-mode with "
                               "wildcard contents is present, assuming volume clones are not "
                               "created");
        mount.clonesExpected = false;
    }
}

bool StringSettingOn(KDSO::KDOSUtil *util, const char *key) {
    std::string value;
    ReadAdditionalSetting(util, key, 64, value);
    return IsSettingOn(value.c_str());
}

} // namespace

// The string settings become flags here, while the two integers are stored raw and interpreted
// where they are used: LocateOnSecondary, for instance, compares its setting with 1.
void ReadUnmountSettings(KDSO::KDOSUtil *util, UnmountSettings &s) {
    s.testNonPersistentMount = StringSettingOn(util, "sTestNonPersistentMount");
    s.testPersistentMount = StringSettingOn(util, "sTestPersistentMount");
    s.cloneVolumeForPrimaryLun = StringSettingOn(util, "sNetappCreateVolCloneForPrimaryLunMount");
    GetRegInt(nullptr, "bDoNotCloneLunInVolumeClone", &s.doNotCloneLunInVolumeClone);
    GetRegInt(nullptr, "bCheckIfSnapshotLocationChanged", &s.checkIfSnapshotLocationChanged);
}

void ReadRequestFlags(const UnmountSettings &s, UnmountItem &mount) {
    KDSO::SnapInfo *item = mount.item;
    // Any one of these five reasons is enough. The last three are settings rather than item
    // options, so they apply to all items prepared with the same settings.
    mount.asksVolumeClone = item->IsOptionSet(SNAP_OPT_DEDICATED_CLONES) ||
                            item->IsOptionSet(SNAP_OPT_PERSISTENT_MOUNT) ||
                            s.testNonPersistentMount || s.testPersistentMount ||
                            s.cloneVolumeForPrimaryLun;
    mount.secondaryCopy = item->IsOptionSet(SNAP_OPT_MOUNT_FROM_SECONDARY);
    mount.lrep = item->IsOptionSet(SNAP_OPT_LREP_DESTINATION);
    mount.cloneFromFile = item->IsOptionSet(SNAP_OPT_LREP_INQ_NAME_FROM_METADATA);
}

// Gives the id that went into the clone's name at mount time. Without the dedicated clones option
// it is 0. With it, the state flag selects the mount job id, and without that flag the id comes
// from getMountHostId. A different choice would make the clean-up look for another clone name.
std::int32_t UnmountCloneId(KDSO::SnapInfo *item, KDUint64 jobId) {
    if (!item->IsOptionSet(SNAP_OPT_DEDICATED_CLONES))
        return 0;
    if (item->GetStateFlags() & SNAP_STATE_DEDICATED_CLONES) {
        std::int32_t id = 0;
        item->GetValue(KDSO::GET_VALUE_MOUNT_JOB_ID, &id);
        EvDebug().DebugJob(0, kUnmapTag, jobId,
                           "Dedicated clones were created using mount job id [%d].", id);
        return id;
    }
    const std::int32_t id = getMountHostId(item);
    EvDebug().DebugJob(0, kUnmapTag, jobId, "Clones were created using mountSnapId[%d].", id);
    return id;
}

// Runs the steps in the order their results are needed, and stops at the first that fails. Skip
// and End both mean that this item must not go on to clean-up.
UnmountStep PrepareUnmountItem(UnmountCall &call, UnmountItem &mount) {
    KDSO::SnapInfo *item = mount.item;
    ReadRequestFlags(call.settings, mount);
    // Has to precede LocateSnapshot, whose search for a secondary clone builds the name with this
    // id.
    mount.cloneId = UnmountCloneId(item, call.jobId);
    // Marked as failed in advance, so that an early return below leaves the right status without
    // setting it again.
    item->SetStatus(KDSO::SNAP_STATUS_UNMAP_FAILED);
    const UnmountStep located = LocateSnapshot(call, mount);
    if (located != UnmountStep::Continue)
        return located;
    if (!ReadItemText(item, &KDSO::SnapInfo::GetSourceDevice, mount.sourceDevice)) {
        const char *text = "Error:Unable to get the src device that was snapped";
        item->LogMessage(2, kUnmapTag, "%s", text);
        mount.SetError(HOST_ERR_NAS_UNMOUNT_FAILED, text);
        return UnmountStep::Skip;
    }
    // The array is final only now, since LocateSnapshot may have changed it. This function leaves
    // the connection open when it returns Continue.
    SetONTAPObject(call.ontap, mount.array, call.util, MONTAP_CONNECT_HTTP);
    // Whether the array is in cluster mode decides every name the clean-up recomputes; without
    // a connection it cannot be told, and a 7-mode guess leaves the clone's export policy.
    if (call.ontap.OpenConnection() != 1) {
        const std::string text = "Error:Failed to connect to file server [" +
                                 mount.array.sArrayName + "]. Nothing was unmounted. Error[" +
                                 UnmountArrayError(call.ontap) + "]";
        item->LogMessage(2, kUnmapTag, "%s", text.c_str());
        mount.SetError(HOST_ERR_NAS_UNMOUNT_FAILED, text);
        return UnmountStep::Skip;
    }
    if (!ParseIdentifier(call, mount))
        return UnmountStep::Skip;
    mount.cluster = call.ontap.IsCluster();
    // Set on the call and not cleared here, so once one item is VMware, FindHostIdentity treats
    // the items after it in the same way.
    if (mount.qmkType == "vmware")
        call.vmware = true;
    FindTesselSecondary(mount);
    if (!FindHostIdentity(call, mount))
        return UnmountStep::Skip;
    std::int32_t source = 0;
    // A result of 1 is taken as failure here, whereas 1 from OpenConnection above is success. This
    // is also the one failure in this function that returns End instead of Skip.
    if (item->GetValue(KDSO::GET_VALUE_VOLSNAP_OP_SOURCE, &source) == 1) {
        const std::string text = "Error: Failed to determine mount request source. Volume:[" +
                                 mount.volume + "], Snap:[" + mount.snapName + "] for path [" +
                                 mount.identifier + "]";
        mount.SetError(HOST_ERR_NAS_MOUNT_FAILED, text);
        item->LogMessage(2, kUnmapTag, "%s", text.c_str());
        return UnmountStep::End;
    }
    ApplyWildcardRule(mount, source);
    return UnmountStep::Continue;
}

// Works out two names: current, built from the item's values alone, and the one GetVolCloneName3
// settles on with the help of the array. If they differ, the second is accepted only after the
// array confirms which snapshot the clone came from.
bool FindVolumeCloneName(ManageONTAP &ontap, UnmountItem &mount) {
    const std::string snapName = GetNormalizedSnapName(mount.snapName);
    std::string current;
    GetVolCloneName2(mount.item, mount.path, mount.volume, snapName, current, mount.primaryVolume,
                     mount.snapVault, mount.cloneId, mount.cluster);
    const bool valid = GetVolCloneName3(mount.item, mount.path, mount.volume, snapName,
                                        mount.cloneVolume, mount.primaryVolume, mount.snapVault,
                                        mount.cloneId, mount.cluster, &ontap);
    if (!valid || mount.cloneVolume == current)
        return valid;
    // Found only under the older, shorter name: that name may belong to a clone of another
    // snapshot whose name starts alike.
    std::string parentVolume;
    std::string parentSnapshot;
    // The array is asked with a volume path in cluster mode and a bare name otherwise: clone c1
    // becomes /vol/c1 on a cluster and stays c1 in 7-mode.
    const std::string volumeText = mount.cluster ? "/vol/" + mount.cloneVolume : mount.cloneVolume;
    // A parent that cannot be read counts as a mismatch, so an unconfirmed clone is not touched.
    // The comparison uses the snapshot's own name, not the normalized one: parent daily.10 does
    // not match daily.1, and the current name is used instead.
    if (ontap.GetVolumeCloneParent(volumeText, parentVolume, parentSnapshot) != 1 ||
        parentSnapshot != mount.snapName) {
        mount.item->LogMessage(1, kUnmapTag,
                               "Volume clone [%s] was not cloned from snap [%s]; it is left "
                               "alone. Using volume clone name[%s] for unmount.",
                               mount.cloneVolume.c_str(), mount.snapName.c_str(), current.c_str());
        mount.cloneVolume = current;
    }
    return true;
}

// Reads text and number in a single call, so they belong to the same error. The number is optional
// and may be null.
std::string UnmountArrayError(ManageONTAP &ontap, int *number) {
    std::string text;
    const int error = ontap.GetLastError(text);
    if (number)
        *number = error;
    return text;
}

// The first error wins. Later steps can report freely without hiding the original cause, and
// LocateSnapshot sets errorSet directly when the reader has already stored a code.
void UnmountItem::SetError(int code, const std::string &text) {
    if (errorSet)
        return;
    errorSet = true;
    item->SetErrorCode(code, text.c_str());
}

bool PathLiesUnder(const std::string &path, const std::string &prefix) {
    // The character after the prefix must be a slash, so /vol/a/b lies under /vol/a but /vol/ab
    // does not. A path equal to the prefix counts as under it, and an empty prefix matches
    // nothing. The prefix must not end in a slash: with /vol/a/ the next character of /vol/a/b is
    // b, and the test fails.
    return !prefix.empty() && path.compare(0, prefix.size(), prefix) == 0 &&
           (path.size() == prefix.size() || path[prefix.size()] == '/');
}
