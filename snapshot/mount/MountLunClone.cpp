// The LUN method of a mount: the host's devices before the first clone, the LUN clone beside
// its source or inside the volume clone, a new serial number when asked, the mapping to the
// initiator groups (with the OS-type retry), and the clone queued for the device wait.
#include "host/DebugHook.h"
#include "host/DiskSignatures.h"
#include "host/HostVocabulary.h"
#include "host/SettingsReaders.h"
#include "identify/DeviceIdentifier.h"
#include "identify/HostDevices.h"
#include "identify/LunCloneNames.h"
#include "kd/EvDebug.h"
#include "snapshot/mount/LunCloneRemoval.h"
#include "snapshot/mount/MountInitiatorGroups.h"
#include "snapshot/mount/MountNames.h"
#include "snapshot/mount/MountSerialNumbers.h"
#include "snapshot/mount/MountSteps.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

namespace {

const char *const kDebugHookFile = "/tmp/KDSNAPENGINENETAPP_DEBUG_HOOK";

const char *BoolText(bool value) {
    return value ? "true" : "false";
}

// Tested at each use, so the device listing follows the file without a restart.
bool DebugHookPresent() {
    struct stat info;
    return ::stat(kDebugHookFile, &info) == 0;
}

// Notes which devices the host has before clones are mapped. The device wait treats these as old
// and offers them only to clones that already existed, or to all on one late pass; a list taken
// after the mapping would hide the new device.
bool ReadBaseline(MountCall &call, MountItem &mount) {
    // Later items of the call share the first list, so devices of clones mapped in between still
    // count as new.
    if (!call.baseline.empty())
        return true;
    DumpOSDevices(call.jobId);
    if (!getDeviceListV2(call.baseline, call.util, call.host.identifier, kNetAppDeviceVendor)) {
        NoteFailure(call, mount.item,
                    "Error:Unable to get the devicelist before the clone operation for host [" +
                        MaskVMWareHostIdentifier(call.host.identifier) + "]");
        return false;
    }
    mount.item->LogMessage(0, kMapTag, "%s", "Printing volumes before clone ::");
    if (DebugHookPresent())
        for (std::size_t i = 0; i < call.baseline.size(); ++i)
            mount.item->LogMessage(0, kMapTag, " Volume [%d] DeviceName [%s]", static_cast<int>(i),
                                   call.baseline[i].c_str());
    return true;
}

// What is known of one item's clone on its way through the steps: MakeLunClone fills it, and the
// later steps only read it.
struct LunClone {
    std::string name;
    std::string path;
    std::string volume; // the volume that holds the clone
    // Passed on to the device wait, which then accepts a device from the baseline for this clone.
    bool existed = false;
    // The permission to delete: DiscardClone leaves the LUN alone unless this is set.
    bool made = false; // this call made it
};

// Any one of the three flags sends the LUN clone into a volume clone instead of beside its source.
bool InVolumeClonePath(const MountItem &mount) {
    return mount.dfmSecondary || mount.asksVolumeClone || mount.secondaryCopy;
}

void LogCloneName(MountItem &mount, const LunClone &clone) {
    mount.item->LogMessage(1, kMapTag, " sFSSnapName [%s] sFSPath [%s] sCloneName [%s]",
                           mount.snapName.c_str(), mount.path.c_str(), clone.name.c_str());
    mount.item->LogMessage(1, kMapTag, " sCloneName [%s] sClonePath [%s]", clone.name.c_str(),
                           clone.path.c_str());
    mount.item->LogMessage(1, kMapTag, "Cloning LUN to path:[%s]", clone.path.c_str());
}

// The clone inside the volume clone; 1 when it exists.
int CloneInsideVolumeClone(MountCall &call, MountItem &mount, LunClone &clone) {
    GetLunCloneName(mount.snapName, mount.path, mount.CloneId(), clone.name);
    // The target folder is the volume clone's root: a volume clone "vc1" gives "/vol/vc1/".
    GetClonePath(call.jobId, "/vol/" + mount.cloneVolume + "/", clone.name, clone.path, false);
    LogCloneName(mount, clone);
    // The source is addressed inside the volume clone too, because the clone calls below work in
    // that volume and not in the item's own.
    const std::string sourceInClone = ReplaceVolumeNameInFSPath(mount.path, mount.cloneVolume);
    mount.item->LogMessage(1, kMapTag, "New Vol FS Path: [%s]", sourceInClone.c_str());
    clone.volume = mount.cloneVolume;
    DebugWaitFor("LunClone.debug");
    if (mount.cloneFromFile) {
        mount.item->LogMessage(1, kMapTag, "%s", "This is lrep cmode trying clone from a file");
        return call.ontap.CloneLunFromAFileUsingSnap(mount.cloneVolume, mount.snapName,
                                                     sourceInClone, clone.path, clone.existed);
    }
    return call.ontap.CloneLunFromSnap2(mount.cloneVolume, mount.snapName, sourceInClone,
                                        clone.path, mount.createTime, clone.existed, true);
}

// Clones in the source's own volume, in one of three ways: from a file, by finding a clone that is
// already there, or from the snapshot. Returns 1 when the clone exists.
int CloneBesideSource(MountCall &call, MountItem &mount, LunClone &clone) {
    GetLunCloneName(mount.snapName, mount.path, mount.CloneId(), clone.name);
    GetClonePath(call.jobId, mount.path, clone.name, clone.path, false);
    LogCloneName(mount, clone);
    clone.volume = mount.volume;
    if (mount.cloneFromFile) {
        mount.item->LogMessage(1, kMapTag, "%s", "This is lrep cmode trying clone from a file");
        return call.ontap.CloneLunFromAFileUsingSnap(mount.volume, mount.snapName, mount.path,
                                                     clone.path, clone.existed);
    }
    // For such an item nothing is cloned: its LUN must already be on the array. A found LUN counts
    // as existing, so a later failure will not delete it; a missing one returns 0 and fails the
    // item.
    if (mount.item->IsStateFlagSet(SNAP_STATE_LUN_CLONE_INSTEAD_OF_SNAPSHOT)) {
        std::vector<LunInfo_t> luns;
        clone.existed = call.ontap.GetLunsInfo(luns, clone.path, "") == 1 && !luns.empty();
        return clone.existed ? 1 : 0;
    }
    return call.ontap.CloneLunFromSnap(mount.volume, mount.snapName, mount.path, clone.path,
                                       clone.existed);
}

// Chooses the way to a LUN for the item and records the result in clone. When it returns false, no
// cleanup follows, since FinishLunClone is not entered.
bool MakeLunClone(MountCall &call, MountItem &mount, LunClone &clone) {
    KDSO::SnapInfo *item = mount.item;
    int made = 0;
    // A Tessel-secondary LUN is used where it is: no clone is made.
    const bool tesselLun = InVolumeClonePath(mount) && mount.tesselSecondary;
    // Both conditions are needed: the LUN is addressed through the volume clone, so the item must
    // also be on the volume clone path.
    if (tesselLun) {
        clone.path = ReplaceVolumeNameInFSPath(mount.path, mount.cloneVolume);
        clone.volume = mount.cloneVolume;
        item->LogMessage(1, kMapTag,
                         "Skipping LUN clone operation as this is a mount from Tessel secondary "
                         "LUN snapshots:[%s]",
                         clone.path.c_str());
        made = 1;
    } else if (InVolumeClonePath(mount)) {
        // Without this stop the clone path would be built from an empty volume name, as "/vol//".
        if (mount.cloneVolume.empty()) {
            FailItem(call, item, HOST_ERR_VOLUME_CLONE_FAILED,
                     "Error:No volume clone to clone the LUN in for snap:[" + mount.snapName +
                         "] of volume:[" + mount.volume + "].");
            return false;
        }
        made = CloneInsideVolumeClone(call, mount, clone);
    } else {
        made = CloneBesideSource(call, mount, clone);
    }
    // Only 1 means success. The message names clone.volume, which both clone functions set before
    // they call the array.
    if (made != 1) {
        std::string text;
        const int error = call.ontap.GetLastError(text);
        FailItem(call, item, CloneFailureCode(error, HOST_ERR_LUN_CLONE_FAILED),
                 "Error:Unable to clone LUN from snap:[" + mount.snapName + "] of volume:[" +
                     clone.volume + "] on file server:[" + mount.array.sArrayName + "]. Error[" +
                     text + "]");
        return false;
    }
    // The Tessel LUN needs its own exclusion: existed is still false for it, though this call did
    // not create it, and it would otherwise be deleted after a failure.
    clone.made = !clone.existed && !tesselLun;
    item->LogMessage(1, kMapTag, "Successfully cloned the lun. Already existed:[%s].",
                     BoolText(clone.existed));
    // This overwrites the item's earlier state, which is why MountLunClone saves that state
    // beforehand.
    item->SetStatus(KDSO::SNAP_STATUS_CLONE_UNMAPPED);
    return true;
}

// Applies the identity changes asked for: serial number, disk signature, GPT structure. They come
// before the mapping, so that the host does not first meet the LUN under its old identity, and
// before QueueClone, which reads back the serial number the wait looks for.
bool ChangeIdentity(MountCall &call, MountItem &mount, const LunClone &clone) {
    KDSO::SnapInfo *item = mount.item;
    if (mount.newSerial) {
        std::string serial;
        // The number is derived from the snapshot name; a name that cannot be formatted fails the
        // item before the array is touched.
        if (!FormatSerialNumber(serial, mount.snapName, call.jobId)) {
            SetReason(call, item, HOST_ERR_NEW_SERIAL_FAILED,
                      "Unable to format new serial number from snap name.");
            return false;
        }
        if (call.ontap.LunSetSerialNumber(clone.path, serial) != 1) {
            std::string text;
            call.ontap.GetLastError(text);
            item->ReportMessage(2, text.c_str());
            SetReason(call, item, HOST_ERR_NEW_SERIAL_FAILED, text.c_str());
            return false;
        }
    }
    if (mount.newSignature && !ChangeNTDiskSignature(call.jobId, item, mount.array, clone.path))
        return false;
    // Needs the setting and also an item that is cloned from a file or marked lrep; other items
    // skip the step.
    if (call.settings.gptClusterSizeOver4K && (mount.cloneFromFile || mount.lrep) &&
        !ChangeGPTDiskStructForNOSB(call.jobId, item, mount.array, clone.path))
        return false;
    return true;
}

// The OS type to retry a record of error 39 with ("" when none).
std::string RetryOsType(MountCall &call, const LunIgroupAssign_t &record) {
    // Three sources in falling order: the host setting, the type of a group on the array that
    // already holds one of the record's initiators, and last a swap between "windows" and
    // "hyper_v".
    std::string osType;
    ReadAdditionalSetting(call.util, "sIgroupOstype", HostBuffer::kWorkSize, osType);
    if (osType.empty()) {
        std::vector<IgroupInfo_t> groups;
        // The result is not checked: with no groups returned, the search finds nothing and the
        // swap below decides.
        call.ontap.GetIgroupInfo("", true, groups);
        for (const IgroupInfo_t &group : groups)
            for (const std::string &initiator : group.vInitiators)
                for (const std::string &wanted : record.vInitiators)
                    if (osType.empty() && initiator == wanted)
                        osType = group.sOsType;
        // Other types have no partner, so a "linux" record without a matching group yields "" and
        // is not tried again.
        if (osType.empty() && record.sOsType == "windows")
            osType = "hyper_v";
        else if (osType.empty() && record.sOsType == "hyper_v")
            osType = "windows";
    }
    EvDebug().DebugJob(0, kMapTag, call.jobId, "Try creating igroup with os type [%s]",
                       osType.empty() ? "EMPTY" : osType.c_str());
    return osType;
}

// Maps the clone to all groups in one call, then goes through the records, each of which carries
// its own error. A type mismatch gets one retry with another OS type.
bool AssignToGroups(MountCall &call, MountItem &mount, const std::string &clonePath) {
    bool assigned = call.ontap.AssignLunToInitiator(call.igroups, clonePath) != 0;
    // The loop ends at the first group whose failure counts, so records behind it get no retry.
    for (std::size_t i = 0; assigned && i < call.igroups.size(); ++i) {
        LunIgroupAssign_t &record = call.igroups[i];
        if (record.iError == MO_ERR_IGROUP_OSTYPE_MISMATCH) {
            const std::string osType = RetryOsType(call, record);
            int lunId = -1;
            // A retry with the same type would meet the same refusal; the record then keeps its
            // mismatch error.
            if (!osType.empty() && osType != record.sOsType) {
                // The record lives in call.igroups, so later clones for the same array start with
                // the new type.
                record.sOsType = osType;
                if (call.ontap.AssignLunToInitiator(record.sIgroupName, record.vInitiators,
                                                    clonePath, osType, record.bIsIscsi,
                                                    lunId) != 0) {
                    // The mismatch of the first attempt has to be cleared, or the check below
                    // would still see a failure.
                    record.iError = 0;
                    record.sErrorMsg.clear();
                    record.iLunId = lunId;
                } else {
                    // The retry's refusal is what the array says now.
                    record.iError = call.ontap.GetLastError(record.sErrorMsg);
                }
            }
        }
        // The local group of a VMware mount may fail; every other group must succeed.
        if (record.iError != 0 && !(call.vmware && record.sOsType != "vmware"))
            assigned = false;
        mount.item->LogMessage(1, kMapTag, "Assign was [%s] for igroup [%s].",
                               record.iError ? "failed" : "successful", record.sIgroupName.c_str());
    }
    if (assigned)
        return true;
    std::string text = std::string(kMapTag) +
                       ": Error:Unable to assign LUN to initiator groups for clone:[" + clonePath +
                       "]. Error ";
    // Collects the errors of all failed records, including a local group's that would have been
    // tolerated by itself.
    for (const LunIgroupAssign_t &record : call.igroups)
        if (record.iError != 0)
            text += "-[" + record.sErrorMsg + "] ";
    mount.item->ReportMessage(2, text.c_str());
    SetReason(call, mount.item, HOST_ERR_LUN_CLONE_MAP_FAILED, text.c_str());
    return false;
}

// For the log only. Digits are not padded and bytes are widened with their sign: "A1" gives
// "4131", byte 0x0A gives "a", and byte 0xE9 gives "ffffffe9". Eight digits are the longest
// result, so the buffer has room.
std::string HexOf(const std::string &serial) {
    std::string hex;
    char digits[16];
    for (char c : serial) {
        std::snprintf(digits, sizeof(digits), "%x",
                      static_cast<unsigned>(static_cast<int>(static_cast<signed char>(c))));
        hex += digits;
    }
    return hex;
}

// Hands the clone to the device wait. It is the last step, and the push comes at its very end: a
// clone that fails earlier is discarded and must not be left in call.pending.
bool QueueClone(MountCall &call, MountItem &mount, const LunClone &clone) {
    KDSO::SnapInfo *item = mount.item;
    std::string serial;
    // The number is read from the array instead of being passed along, since clones without a new
    // serial number need it too.
    if (call.ontap.GetLunSerialNumber(clone.path, serial) != 1) {
        std::string text;
        call.ontap.GetLastError(text);
        FailItem(call, item, HOST_ERR_LUN_SERIAL_FAILED,
                 "Error:Unable to get serial number for path:[" + clone.path + "]. Error [" + text +
                     "]");
        return false;
    }
    item->LogMessage(1, kMapTag, "Serial number of newly cloned lun is:[%s]", serial.c_str());
    item->LogMessage(1, kMapTag, "LUN serial number in Hex :[%s]", HexOf(serial).c_str());
    CloneInfo info;
    info.sSerialNumber = serial;
    info.sClonePath = clone.path;
    info.sFileServer = mount.mountFileServer;
    // In cluster mode the array's system name replaces the mount name as the file server to
    // compare with what a device reports.
    if (mount.cluster) {
        MOSystemInfo system;
        if (call.ontap.GetSystemInformation(system) == 1 && !system.sSystemName.empty()) {
            info.sFileServer = system.sSystemName;
        } else {
            // The mount name stands in; should no device match it, the item says why.
            std::string text;
            call.ontap.GetLastError(text);
            call.waitNotes[item] = "the system name of file server:[" + mount.array.sArrayName +
                                   "] could not be read to find its device.Error[" + text + "]";
            item->LogMessage(1, kMapTag, "Warning: %s", call.waitNotes[item].c_str());
        }
        item->LogMessage(1, kMapTag, "Using [%s] as the array identifier to find mounted luns",
                         info.sFileServer.c_str());
    }
    // Has to be the volume holding the clone, which may be the volume clone; together with the
    // path it forms the key for finding the device.
    info.sVolume = clone.volume;
    info.bCloneExisted = clone.existed;
    info.bSuccess = true;
    info.pSnapInfo = item;
    call.pending.push_back(info);
    return true;
}

// A LUN clone this call made goes again, with any mapping it got, when a later step fails the
// item or an unexpected error cuts the mount short there; the item takes back its state from
// before. A volume clone the item's mount made for it stays (the unmount removes it). A clone
// that cannot be removed keeps the item at state 7 and is noted for its reason.
void DiscardClone(MountCall &call, MountItem &mount, const LunClone &clone, int statusBefore) {
    if (!clone.made)
        return;
    KDSO::SnapInfo *item = mount.item;
    // Unmapping goes first, and a failure there stops the deletion, so a LUN that is still mapped
    // is not deleted.
    if (call.ontap.UnAssignLunFromAllInitiators(clone.path) == 1 &&
        DeleteLunCloneOfSnap(call.ontap, clone.volume, mount.snapName, clone.path,
                             mount.cloneFromFile, item, kMapTag) == 1) {
        item->LogMessage(1, kMapTag, "Removed LUN clone:[%s] of the failed mount.",
                         clone.path.c_str());
        item->SetStatus(statusBefore);
        return;
    }
    std::string text;
    call.ontap.GetLastError(text);
    // Reached when either step failed. The item keeps its present status, and the entry tells
    // which clone stayed on the array.
    call.clonesLeft[item] = "[" + clone.path + "] on file server [" + mount.array.sArrayName + "]";
    item->LogMessage(2, kMapTag,
                     "Error:Unable to remove LUN clone:[%s] of the failed mount; it stays on "
                     "file server:[%s]. Error[%s]",
                     clone.path.c_str(), mount.array.sArrayName.c_str(), text.c_str());
}

// The steps after the clone was made; the clone goes again when one fails or throws.
bool FinishLunClone(MountCall &call, MountItem &mount, const LunClone &clone, int statusBefore) {
    bool done = false;
    // A thrown error would otherwise leave a mapped clone behind that no one is waiting for. After
    // the cleanup the same exception goes on to the caller.
    try {
        // The && keeps the order and stops at the first failure: identity, then mapping, then the
        // queue.
        done = ChangeIdentity(call, mount, clone) && AssignToGroups(call, mount, clone.path);
        if (done) {
            mount.item->LogMessage(1, kMapTag, "%s", "Successfully assigned initiator group");
            done = QueueClone(call, mount, clone);
        }
    } catch (...) {
        DiscardClone(call, mount, clone, statusBefore);
        throw;
    }
    if (!done)
        DiscardClone(call, mount, clone, statusBefore);
    return done;
}

} // namespace

// True means that the clone is mapped and queued, not that its device has appeared;
// WaitForMountedDevices settles that.
bool MountLunClone(MountCall &call, MountItem &mount) {
    call.lunItems.insert(mount.item);
    // Both run before anything is created, so a failure here leaves nothing to remove from the
    // array.
    if (!ReadBaseline(call, mount) || !BuildInitiatorGroups(call, mount))
        return false;
    // Must be read before MakeLunClone changes it; DiscardClone puts it back once the clone is
    // gone.
    const int statusBefore = mount.item->GetStatus();
    LunClone clone;
    return MakeLunClone(call, mount, clone) && FinishLunClone(call, mount, clone, statusBefore);
}
