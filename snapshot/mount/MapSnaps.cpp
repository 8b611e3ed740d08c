#include "snapshot/mount/MapSnaps.h"

#include "host/DebugHook.h"
#include "host/EntryFrame.h"
#include "host/HostVocabulary.h"
#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"
#include "snapshot/ItemsNotReached.h"
#include "snapshot/mount/MountPersistence.h"
#include "snapshot/mount/MountSteps.h"

#include <string>

const char *const kMapTag = "KDSnapEngineNetApp::kdso_mapSnaps";

namespace {

bool StringSettingOn(KDSO::KDOSUtil *util, const char *key) {
    std::string value;
    ReadAdditionalSetting(util, key, HostBuffer::kWorkSize, value);
    return IsSettingOn(value.c_str());
}

void ReadSettings(MountCall &call) {
    MountSettings &s = call.settings;
    s.testDiskSignatureChange = StringSettingOn(call.util, "sTestDiskSignatureChange");
    s.gptClusterSizeOver4K = StringSettingOn(call.util, "sSPOSClusterSizeGrt4K");
    s.testNonPersistentMount = StringSettingOn(call.util, "sTestNonPersistentMount");
    s.testPersistentMount = StringSettingOn(call.util, "sTestPersistentMount");
    s.cloneVolumeForPrimaryLun =
        StringSettingOn(call.util, "sNetappCreateVolCloneForPrimaryLunMount");
    // These two are integers, not on/off texts, and hold their MountSettings defaults of 1 and 0
    // until this read.
    GetRegInt(nullptr, "bDoNotCloneLunInVolumeClone", &s.doNotCloneLunInVolumeClone);
    GetRegInt(nullptr, "bCheckIfSnapshotLocationChanged", &s.checkIfSnapshotLocationChanged);
    EvDebug().DebugJob(0, kMapTag, call.jobId,
                       "kdso_mapSnaps count:[%d], bTestNonPersMount:[%d],bTestPersMount:[%d], "
                       "bTestDiskSigChange:[%d], bCreateVolCloneForPriLunMount:[%d], "
                       "bDoNotCloneLunInVolumeClone[%d], bCheckIfSnapshotLocationChanged[%d]",
                       call.count, s.testNonPersistentMount, s.testPersistentMount,
                       s.testDiskSignatureChange, s.cloneVolumeForPrimaryLun,
                       s.doNotCloneLunInVolumeClone, s.checkIfSnapshotLocationChanged);
}

// The volume-clone step applies to NAS items and to LUN items that ask for a clone; never to
// Tessel-secondary items, which work on their own volume.
bool TakesVolumeCloneStep(const MountItem &mount) {
    // Tested first because a Tessel-secondary item can also have a NAS type or a clone flag, and
    // the test below would then accept it.
    if (mount.tesselSecondary)
        return false;
    return mount.IsNas() || mount.dfmSecondary || mount.asksVolumeClone || mount.secondaryCopy;
}

// Takes one item through the steps in a fixed order, since each step works from what earlier ones
// left in call and mount. The first step that returns false ends the item, and MapSnaps then ends
// the whole walk, so later items are not tried.
bool MountOneItem(MountCall &call, MountItem &mount) {
    if (!PrepareMountItem(call, mount))
        return false;
    if (TakesVolumeCloneStep(mount) && !CloneVolumeForMount(call, mount))
        return false;
    if (mount.tesselSecondary && !MountTesselSecondaryVolume(call, mount))
        return false;
    if (!FindMountFileServer(call, mount))
        return false;
    if (mount.type == "nfs")
        return MountNfsExport(call, mount);
    if (mount.type == "native_netapp")
        return MountNativeExport(call, mount);
    if (mount.type == "unc")
        return MountCifsShare(call, mount);
    // Every type other than the three exact, case-sensitive names above is mounted as a LUN clone.
    return MountLunClone(call, mount);
}

// Selects items by their request option, or takes every non-null item when the test setting is on.
// The item's state plays no part in the choice here.
void MakeMountsPersistent(MountCall &call) {
    for (int i = 0; i < call.count; ++i) {
        KDSO::SnapInfo *item = call.items[i];
        if (item &&
            (item->IsOptionSet(SNAP_OPT_PERSISTENT_MOUNT) || call.settings.testPersistentMount))
            MakeSnapMountPersistent(item, call.util, call.jobId);
    }
}

void ReportItems(MountCall &call, int result) {
    EvDebug().DebugJob(0, kMapTag, call.jobId, "%s", "Printing status of clones at the end of map");
    for (int i = 0; i < call.count; ++i) {
        KDSO::SnapInfo *item = call.items[i];
        if (!item)
            continue;
        // Filled with zero bytes, so c_str() below gives an empty text if the call writes nothing.
        std::string device(HostBuffer::kWorkSize, '\0');
        std::int16_t size = static_cast<std::int16_t>(HostBuffer::kWorkSize);
        item->GetSnapDevice(&device[0], &size);
        item->LogMessage(1, kMapTag, "pSnapInfo->SnapDevice: [%s] status [%d]", device.c_str(),
                         item->GetStatus());
    }
    // The summary goes on the item in the last slot of the list, whatever became of that item; it
    // is left out when the slot is null or the list is empty.
    KDSO::SnapInfo *last = call.count > 0 ? call.items[call.count - 1] : nullptr;
    if (last && result == kResultNoneSucceeded)
        last->LogMessage(1, kMapTag, "%s", "iSnaps=0");
    else if (last && result == kResultSomeSucceeded)
        last->LogMessage(1, kMapTag, "%s", "iSnaps < count");
    // The text speaks of LUN devices, so it is tied to clones still held in call.pending; a failed
    // call that queued no clone does not log it.
    if (result != kResultAllSucceeded && !call.pending.empty()) {
        EvDebug().DebugJob(
            -1, kMapTag, call.jobId, "%s",
            "Error:Unable to find device(s) corresponding to clone(s). Possible reasons could be "
            "that 1) We are using FC/ISCSI and  the FC/ISCSI connection between the host and "
            "the filer is not proper 2) The OS didn't find the device corresponding to the "
            "clone");
        DebugWaitFor("mount.debug");
    }
}

// Where the walk over the items ended, when it did not end with the last item.
struct WalkEnd {
    int at = -1;           // the index of the item the walk ended at
    bool failed = false;   // that item's mount failed
    bool cutShort = false; // an unexpected error stopped the call there (at -1: after the walk)
};

// Gives a clause without a full stop, so that callers can either close the sentence or go on with
// what became of the clone.
std::string CutShortAt(const WalkEnd &end) {
    return "the mount call was cut short by an unexpected error " +
           (end.at < 0 ? std::string("while it waited for the host's devices")
                       : "at " + HostItemNumber(end.at));
}

std::string NotMountedCutShort(const WalkEnd &end) {
    return "Not mounted: " + CutShortAt(end) + ".";
}

// The reason given to an item the walk reached that the call left unmounted without a reason
// of this call's own.
std::string UnmountedReason(const MountCall &call, const WalkEnd &end, int index,
                            bool cloneQueued) {
    KDSO::SnapInfo *item = call.items[index];
    // The error struck after the clone was made but before it was queued for the device wait. The
    // clone still exists, so the reason has to say so, with its path when clonesLeft has one.
    if (end.cutShort && index == end.at && !cloneQueued &&
        item->GetStatus() == KDSO::SNAP_STATUS_CLONE_UNMAPPED) {
        const auto left = call.clonesLeft.find(item);
        return "Not mounted: " + CutShortAt(end) + "; the LUN clone made for it stays" +
               (left == call.clonesLeft.end() ? std::string(" on the array.")
                                              : ": " + left->second + ".");
    }
    // When the error came after the walk, end.at is -1 and matches no index, so those items go on
    // to the cases below.
    if (end.cutShort && index == end.at)
        return NotMountedCutShort(end);
    if (!cloneQueued && !call.failureText.empty())
        return call.failureText;
    if (!cloneQueued)
        return "Not mounted: the mount of this item failed; the job log holds the details.";
    // From here on the item's clone is queued, and the cases differ only in why its device was not
    // found. For example, if item 0 queued a clone and item 1 then failed, item 0 is told that the
    // job stopped at item 1.
    const std::string made = "Not mounted: the LUN clone is made and mapped, but ";
    if (end.cutShort)
        return made + CutShortAt(end) + ", before its device was found.";
    if (end.failed)
        return made + "the job stopped at " + HostItemNumber(end.at) +
               ", whose mount failed, before its device was looked for.";
    if (call.nativeExportMounted || call.cifsShareMounted)
        return made + "this call also mounts a native export or a CIFS share, so no host "
                      "device was looked for.";
    const auto note = call.waitNotes.find(item);
    return made + "no device of the host showed it within the wait" +
           (note == call.waitNotes.end() ? std::string(".") : ": " + note->second);
}

// The code of an item the call left unmounted without a reason of its own: a LUN item's clone
// that waits for its device was made and mapped; any other LUN item's clone was not made.
int UnmountedCode(const MountCall &call, KDSO::SnapInfo *item, bool cloneQueued) {
    if (cloneQueued)
        return HOST_ERR_LUN_CLONE_MAP_FAILED;
    // Membership in lunItems starts when an item reaches the LUN method. An item that failed
    // before that point gets the NAS code, unless its state shows an unmapped clone.
    const bool lun =
        call.lunItems.count(item) != 0 || item->GetStatus() == KDSO::SNAP_STATUS_CLONE_UNMAPPED;
    return lun ? HOST_ERR_LUN_CLONE_FAILED : HOST_ERR_NAS_MOUNT_FAILED;
}

// The items after the one the walk ended at keep the state the host handed them over with (a
// clone of one may exist), except that one handed over as snapped takes the failed mount's
// state; each is told where the call stopped. An item handed over already mounted stays
// mounted and is told nothing: this call did not touch it.
void ReportNotReached(MountCall &call, const WalkEnd &end) {
    const std::string text = end.cutShort ? NotMountedCutShort(end)
                                          : "Not mounted: the job stopped at " +
                                                HostItemNumber(end.at) + ", whose mount failed.";
    for (int i = end.at + 1; i < call.count; ++i)
        if (call.items[i] && call.items[i]->GetStatus() == KDSO::SNAP_STATUS_SNAPPED)
            call.items[i]->SetStatus(KDSO::SNAP_STATUS_MAP_FAILED);
    ReportItemsNotReached(call.items, call.count, end.at,
                          {kMapTag, HOST_ERR_NAS_MOUNT_FAILED, text, -1, KDSO::SNAP_STATUS_MAPPED});
}

// Every item this call did not mount ends with a code and a reason. An item the walk reached
// ends in state 11, except a LUN item whose clone waits for its device, or whose clone could
// not be removed, which keeps state 7; a reason this call gave the item (from its failed
// step) stays.
void ReportUnmountedItems(MountCall &call, const WalkEnd &end) {
    const int last = end.at < 0 ? call.count - 1 : end.at;
    for (int i = 0; i <= last; ++i) {
        KDSO::SnapInfo *item = call.items[i];
        if (!item || item->GetStatus() == KDSO::SNAP_STATUS_MAPPED)
            continue;
        bool queued = false;
        for (const CloneInfo &clone : call.pending)
            queued = queued || clone.pSnapInfo == item;
        const bool cutHere = end.cutShort && i == end.at;
        if (cutHere && !queued && item->GetStatus() != KDSO::SNAP_STATUS_CLONE_UNMAPPED)
            item->SetStatus(KDSO::SNAP_STATUS_MAP_FAILED);
        if (!cutHere && call.reasonGiven.count(item))
            continue;
        FailItem(call, item, UnmountedCode(call, item, queued),
                 UnmountedReason(call, end, i, queued));
    }
    if (end.at >= 0)
        ReportNotReached(call, end);
}

int MapSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util, KDUint64 jobId) {
    // A null list is treated as an empty one, so none of the loops below touches it.
    if (!items)
        count = 0;
    MountCall call(items, count, util, jobId);
    if (!AllocateWorkBuffer(call.buffer, kMapTag, jobId, kAllocFailedTextNoBlank))
        return kResultNoneSucceeded;
    ReadSettings(call);
    WalkEnd end;
    // Caught here rather than only in kdso_mapSnaps, because the reporting below needs call and
    // end, which would be gone by then.
    try {
        for (int i = 0; i < call.count && !end.failed; ++i) {
            if (!items[i])
                continue;
            end.at = i;
            // Cleared for each item, so that text noted for an earlier item is not given as the
            // reason for this one.
            call.failureText.clear();
            const int codeBefore = items[i]->GetErrorCode();
            MountItem mount(items[i]);
            end.failed = !MountOneItem(call, mount);
            // A code set by a step outside this folder (which does not note it) changes the
            // item's.
            if (items[i]->GetErrorCode() != codeBefore)
                call.reasonGiven.insert(items[i]);
        }
        if (!end.failed) {
            // Marks the walk as complete. It has to come before the steps below, so that an
            // exception in them is reported as one during the device wait and not blamed on the
            // last item.
            end.at = -1;
            if (call.ontap.IsConnected())
                call.ontap.CloseConnection();
            // One native export or CIFS share turns the wait off for the whole call, including LUN
            // clones queued by other items; UnmountedReason has a text for those. An NFS mount
            // does not set either flag here.
            if (!call.nativeExportMounted && !call.cifsShareMounted)
                WaitForMountedDevices(call);
            MakeMountsPersistent(call);
        }
    } catch (...) {
        EvDebug().DebugJob(-1, kMapTag, jobId, "%s",
                           "Error: The mount call was cut short by an unexpected error.");
        end.cutShort = true;
    }
    // Comes before ReportItems, so that the states logged there are the final ones.
    ReportUnmountedItems(call, end);
    const int result = ComputeResultCode(call.successCount, call.count);
    ReportItems(call, result);
    call.buffer.Reset();
    DebugWaitFor("map.debug");
    return result;
}

} // namespace

MountCall::MountCall(KDSO::SnapInfo **itemList, int itemCount, KDSO::KDOSUtil *hostUtil,
                     KDUint64 job)
    : items(itemList), count(itemCount), util(hostUtil), jobId(job), ontap(job), arrayCache(job) {}

int CloneFailureCode(int arrayError, int otherCode) {
    switch (arrayError) {
    case 34:
        return HOST_ERR_SOCKET_CONNECT;
    case 33:
        return HOST_ERR_AUTHENTICATION;
    case 2:
        return HOST_ERR_ARRAY_NOT_REACHABLE;
    case 8:
        return HOST_ERR_CLONE_OUT_OF_SPACE;
    default:
        return otherCode;
    }
}

// The entry in reasonGiven is what keeps ReportUnmountedItems from replacing this code and text
// with a general one. The item must not be null.
void SetReason(MountCall &call, KDSO::SnapInfo *item, int code, const std::string &text) {
    item->SetErrorCode(code, text.c_str());
    call.reasonGiven.insert(item);
}

void FailItem(MountCall &call, KDSO::SnapInfo *item, int code, const std::string &text) {
    item->LogMessage(2, kMapTag, "%s", text.c_str());
    SetReason(call, item, code, text);
}

// Sets no code and leaves reasonGiven alone, unlike FailItem. ReportUnmountedItems later picks the
// code through UnmountedCode and uses this text as the reason.
void NoteFailure(MountCall &call, KDSO::SnapInfo *item, const std::string &text) {
    item->LogMessage(2, kMapTag, "%s", text.c_str());
    call.failureText = text;
}

std::int32_t getMountHostId(KDSO::SnapInfo *item) {
    return item ? static_cast<std::int32_t>(item->GetMountHostId()) : 0;
}

extern "C" int kdso_mapSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util) {
    const KDUint64 jobId = util ? util->getJobId() : 0;
    // Covers what MapSnaps does outside its own try block, such as building MountCall, reading
    // settings and reporting. No exception may leave through the C interface.
    try {
        return MapSnaps(items, count, util, jobId);
    } catch (...) {
        EvDebug().DebugJob(-1, kMapTag, jobId, "%s", "Error: Unable to set up the mount call.");
        return kResultNoneSucceeded;
    }
}
