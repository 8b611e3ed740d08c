// kdso_isMapped: for each snapshot, whether the LUN clone its mount made is presented to this
// machine: mapped to a group of this machine's initiators and shown by one of its devices.
#include "array/SetOntapObject.h"
#include "host/DebugHook.h"
#include "host/EntryFrame.h"
#include "host/HostGetter.h"
#include "host/HostVocabulary.h"
#include "host/TextUtil.h"
#include "identify/DeviceIdentifier.h"
#include "identify/FileServer.h"
#include "identify/HostDevices.h"
#include "identify/HostInitiators.h"
#include "identify/SnapLocation.h"
#include "kd/EvDebug.h"
#include "kd/KdNet.h"
#include "snapshot/mount/UnmapSnaps.h"
#include "snapshot/mount/UnmountCall.h"

#include <algorithm>
#include <vector>

namespace {

const char *const kMappedTag = "KDSnapEngineNetApp::kdso_isMapped";

// State shared by all items of one call. The initiators, devices and host identity are gathered
// for the first item that needs them and reused by later ones, while the device list shrinks as
// TestClone matches its entries.
struct MappedCall {
    explicit MappedCall(KDUint64 job) : jobId(job), ontap(job) {}
    KDUint64 jobId;
    ManageONTAP ontap;
    HostBuffer buffer;
    std::vector<std::string> initiators;
    std::vector<std::string> devices;
    bool vmware = false;
    std::string hostIdentity;
    UnmountSettings settings;
    int successCount = 0;
};

// How an item's test steers the walk in IsMapped: Next goes on to the following item, End stops
// but still computes the result from the successes so far, and Return gives up with
// kResultNoneSucceeded whatever was counted.
enum class Scope { Next, End, Return };

// The host's initiators and devices, while no device is listed.
Scope FindHostDevices(MappedCall &call, UnmountItem &mount, KDSO::KDOSUtil *util) {
    KDSO::SnapInfo *item = mount.item;
    if (nase_findi(mount.sourceDevice, "vmware") == std::string::npos) {
        call.vmware = false;
        call.hostIdentity = KD_gethostname();
        // The one case that yields Scope::Return and so discards successes already counted.
        if (call.hostIdentity.empty()) {
            item->LogMessage(2, kMappedTag, "%s", "Error:Unable to determine client name.");
            return Scope::Return;
        }
    } else {
        call.vmware = true;
        if (!ParseDeviceIdentifier(call.jobId, mount.sourceDevice, mount.identifier,
                                   mount.targetIdentifier, mount.targetHostName, mount.type,
                                   mount.qmkType)) {
            item->LogMessage(2, kMappedTag, "Error:Unable to parse vmware src device name:[%s].",
                             MaskVMWareHostIdentifier(mount.sourceDevice).c_str());
            return Scope::End;
        }
        if (!ReadItemText(item, &KDSO::SnapInfo::GetHostIdentifier, call.hostIdentity)) {
            item->LogMessage(2, kMappedTag, "%s", "Error:Unable to get the host identifier.");
            return Scope::End;
        }
    }
    bool isIscsi = false;
    bool loggedIn = false;
    call.initiators.clear();
    if (!detectHBA(call.initiators, isIscsi, loggedIn, mount.array.sArrayName, util,
                   call.hostIdentity, call.ontap, call.vmware) ||
        call.initiators.empty()) {
        item->LogMessage(2, kMappedTag, "%s", "Error:Unable to detect initiator info.");
        // A failed detection and an empty initiator list both end the walk, but only the empty
        // list gives the item an error code and a message, since that is the case the user can fix
        // by configuring the host.
        if (call.initiators.empty()) {
            const char *text = "No iSCSI or FC initiators have been setup on this machine.Please "
                               "configure either iSCSI or FC on the host and retry the operation.";
            item->ReportMessage(2, text);
            item->SetErrorCode(HOST_ERR_NO_INITIATORS, text);
        }
        return Scope::End;
    }
    if (!getDeviceList(call.devices, util, call.hostIdentity, kNetAppDeviceVendor)) {
        item->LogMessage(2, kMappedTag, "Error:Unable to get the devicelist for Host [%s]",
                         MaskVMWareHostIdentifier(call.hostIdentity).c_str());
        return Scope::End;
    }
    return Scope::Next;
}

// Tells whether one host device is the given clone. For VMware the device identifier is parsed and
// must equal the LUN's serial number. Otherwise the device is resolved to its place on the array,
// and server, path and volume must all agree, because a path alone could exist on another server.
bool DeviceShows(MappedCall &call, const UnmountItem &mount, KDSO::KDOSUtil *util,
                 const std::string &device, const LunCloneLocation &clone,
                 const std::string &serial) {
    if (call.vmware) {
        std::string identifier, target, targetHost, type, qmkType;
        return ParseDeviceIdentifier(call.jobId, device, identifier, target, targetHost, type,
                                     qmkType) &&
               identifier == serial;
    }
    std::string server, path, volume, type;
    return DetermineFileServer(device, util, false, server, path, volume, type) &&
           server == mount.array.sArrayName && path == clone.path && volume == clone.volume;
}

// The clone's state: 14 when it does not exist, 7 mapped nowhere, 10 mapped elsewhere, 9
// mapped here, 12 mapped here and shown by a device of this machine.
Scope TestClone(MappedCall &call, UnmountItem &mount, KDSO::KDOSUtil *util) {
    KDSO::SnapInfo *item = mount.item;
    LunCloneLocation clone;
    LocateLunClone(call.jobId, call.ontap, mount, clone);
    bool assigned = false;
    std::vector<std::string> groups;
    // Only a clear "not found" proves that the clone is gone, and it counts as a success. After
    // any other error the item keeps the unknown state that TestItem gave it, and the walk goes
    // on.
    if (call.ontap.IsLunAssignedToInitiator(clone.path, call.initiators, assigned, groups) != 1) {
        if (call.ontap.GetLastError() == MO_ERR_NOT_FOUND) {
            item->SetStatus(KDSO::SNAP_STATUS_UNMAPPED);
            ++call.successCount;
        }
        return Scope::Next;
    }
    std::string serial;
    // Read before the mapping is judged, so a failed read ends the walk with this item still in
    // the unknown state, even if its clone is mapped nowhere.
    if (call.ontap.GetLunSerialNumber(clone.path, serial) != 1) {
        item->LogMessage(
            2, kMappedTag, "%s",
            ("Error:Unable to get serial number for path:[" + clone.path + "].").c_str());
        return Scope::End;
    }
    // The clone is not mapped to this host's initiators; the groups returned tell a clone mapped
    // nowhere from one mapped to others.
    if (!assigned) {
        item->SetStatus(groups.empty() ? KDSO::SNAP_STATUS_CLONE_UNMAPPED
                                       : KDSO::SNAP_STATUS_CLONE_MAPPED_ELSEWHERE);
        return Scope::Next;
    }
    // Set first as the lesser finding; the loop raises it to SNAP_STATUS_MAPPED if a device shows
    // the clone. Without such a device the item is not counted as a success.
    item->SetStatus(KDSO::SNAP_STATUS_CLONE_MAPPED_TO_HOST);
    for (auto device = call.devices.begin(); device != call.devices.end(); ++device)
        if (DeviceShows(call, mount, util, *device, clone, serial)) {
            item->SetStatus(KDSO::SNAP_STATUS_MAPPED);
            ++call.successCount;
            // A device stands for one clone, so it is removed to spare later items the comparison.
            // The loop must stop right after, because erase invalidates the iterator.
            call.devices.erase(device);
            break;
        }
    return Scope::Next;
}

// Finds the state of one item. Success here means a settled answer, not a mounted snapshot:
// successCount grows both when no clone exists and when the clone is mapped and shown by a device,
// but not for the states in between.
Scope TestItem(MappedCall &call, UnmountItem &mount, KDSO::KDOSUtil *util) {
    KDSO::SnapInfo *item = mount.item;
    // Every early exit below that sets no state leaves this one, so a state from an earlier call
    // is not taken for a fresh answer.
    item->SetStatus(KDSO::SNAP_STATUS_UNKNOWN);
    if (!GetVolumeAndFilerInfoFromSnap(call.jobId, util, item, mount.array, mount.volume,
                                       mount.snapName, mount.path, nullptr, false)) {
        item->ReportMessage(2, (std::string(kMappedTag) +
                                ": Error:Unable to get the filer and volume information from "
                                "the snap information")
                                   .c_str());
        return Scope::Next;
    }
    if (!ReadItemText(item, &KDSO::SnapInfo::GetSourceDevice, mount.sourceDevice)) {
        item->ReportMessage(
            2, (std::string(kMappedTag) + ": Error:Unable to get the src device to be snapped.")
                   .c_str());
        return Scope::End;
    }
    // Also true again once TestClone has matched and removed every device, in which case the host
    // is queried anew for the next item.
    if (call.devices.empty()) {
        const Scope found = FindHostDevices(call, mount, util);
        if (found != Scope::Next)
            return found;
    }
    SetONTAPObject(call.ontap, mount.array, nullptr, MONTAP_CONNECT_HTTP);
    bool listed = false;
    std::vector<std::string> luns;
    // A failed query or an unlisted answer proves nothing about the clone, so the item stays
    // unknown and the walk goes on.
    if (call.ontap.GetLunsForSnapShot(mount.snapName, mount.volume, listed, luns) != 1 || !listed)
        return Scope::Next;
    // An empty list is an answer in itself: the item is unmapped, and that counts as a success.
    if (luns.empty()) {
        item->SetStatus(KDSO::SNAP_STATUS_UNMAPPED);
        ++call.successCount;
        return Scope::Next;
    }
    if (std::find(luns.begin(), luns.end(), mount.path) == luns.end())
        return Scope::Next;
    // The names the mount gave the clone.
    mount.cluster = call.ontap.IsCluster();
    // The cluster mode, the request flags and the clone id must all be in place before TestClone,
    // which hands mount to LocateLunClone to work out the clone's location.
    ReadRequestFlags(call.settings, mount);
    mount.cloneId = UnmountCloneId(item, call.jobId);
    return TestClone(call, mount, util);
}

int IsMapped(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util, KDUint64 jobId) {
    if (!items)
        count = 0;
    MappedCall call(jobId);
    if (!AllocateWorkBuffer(call.buffer, kMappedTag, jobId, kAllocFailedTextNoBlank))
        return kResultNoneSucceeded;
    ReadUnmountSettings(util, call.settings);
    for (int i = 0; i < count; ++i) {
        if (!items[i])
            continue;
        UnmountItem mount(items[i]);
        const Scope scope = TestItem(call, mount, util);
        if (scope == Scope::Return)
            return kResultNoneSucceeded;
        if (scope == Scope::End)
            break;
    }
    call.buffer.Reset();
    // The successes are measured against the full count, which includes null slots and items left
    // untested after Scope::End.
    const int result = ComputeResultCode(call.successCount, count);
    DebugWaitFor("ismapped.debug");
    return result;
}

} // namespace

extern "C" int kdso_isMapped(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util) {
    const KDUint64 jobId = util ? util->getJobId() : 0;
    // Keeps exceptions from crossing the C interface; the caller sees them as a call in which no
    // item succeeded.
    try {
        return IsMapped(items, count, util, jobId);
    } catch (...) {
        EvDebug().DebugJob(-1, kMappedTag, jobId, "%s", "Error: Unable to run the mapped test.");
        return kResultNoneSucceeded;
    }
}
