/*
 * Walks the items of one call in order and sends each to the volume or the LUN revert, chosen by
 * its source type. A RevertCall carries the shared state: the array connection, the running and
 * ended flags, the set of reverted items and the LUNs still pending. The loop goes on only while
 * running is set, and RevertOne clears it before each attempt, so an item has to earn it back.
 * After the loop come the wait for LUNs, the two reports and the final resync, and the result is
 * computed from the size of the reverted set.
 */
#include "snapshot/revert/RevertSnaps.h"

#include "array/SetOntapObject.h"
#include "host/DebugHook.h"
#include "host/EntryFrame.h"
#include "host/HostVocabulary.h"
#include "host/SettingsReaders.h"
#include "identify/MountHost.h"
#include "kd/EvDebug.h"
#include "snapshot/revert/RevertBaseline.h"
#include "snapshot/revert/RevertCallState.h"

const char *const kRevertTag = "KDSnapEngineNetApp::kdso_revertSnaps";

// Status and set change together: the result code counts the set, and the volume revert looks in
// it to pass over items already done.
void RevertCall::Reverted(KDSO::SnapInfo *item) {
    item->SetStatus(KDSO::SNAP_STATUS_REVERTED);
    reverted.insert(item);
}

// Clearing running stops the loop after this item, and setting ended also skips the wait for
// pending LUNs.
void RevertCall::Fail(KDSO::SnapInfo *item, int code, const std::string &text) {
    item->LogMessage(2, kRevertTag, "%s", text.c_str());
    item->SetErrorCode(code, text.c_str());
    running = false;
    ended = true;
}

namespace {

bool IsNasType(const std::string &type) {
    return type == "nfs" || type == "native_netapp" || type == "unc";
}

void RevertOne(RevertCall &call, KDSO::SnapInfo *item) {
    // The item starts out as failed. An early return below leaves it that way, and only a revert
    // that succeeds overwrites both values.
    call.running = false;
    item->SetStatus(KDSO::SNAP_STATUS_REVERT_FAILED);
    RevertItem current;
    current.item = item;
    if (!ReadRevertLocation(call.jobId, item, call.util, call.buffer, kRevertTag,
                            current.location)) {
        call.ended = true;
        return;
    }
    RevertLocation &l = current.location;
    if (!l.type.empty())
        item->LogMessage(1, kRevertTag, "Reverting source type [%s]", l.type.c_str());
    // This flag stays set for the rest of the call, so one VMware item also makes the later items
    // skip the probe below.
    if (l.vmware)
        call.vmware = true;
    if (!l.targetIdentifier.empty())
        call.lastTargetIdentifier = l.targetIdentifier;
    bool skipProbe = call.vmware;
    int operation = 2;
    bool lrep = false;
    GetFilerNameFromScsiInquiry(call.jobId, item, l.creds, l.volume, current.mountName, l.nodeType,
                                skipProbe, "lun", operation, nullptr, false, lrep);
    SetONTAPObject(call.ontap, l.creds, call.util, MONTAP_CONNECT_HTTP);
    call.ontap.OpenConnection();
    if (IsNasType(l.type))
        RevertVolumeItem(call, current);
    else
        RevertLunItem(call, current);
}

int RevertSnaps(RevertCall &call) {
    EvDebug().DebugJob(0, kRevertTag, call.jobId, "kdso_revertSnaps count:[%d]", call.count);
    if (!AllocateWorkBuffer(call.buffer, kRevertTag, call.jobId, kAllocFailedTextNoBlank))
        return kResultNoneSucceeded;
    std::string shift;
    if (ReadAdditionalSetting(call.util, "sShiftBaseLineSnapForVaultAndMirror", 64, shift))
        call.shiftBaselines = IsSettingOn(shift.c_str());
    // With five items and a stop at index 2, stoppedAt becomes 2 and items 3 and 4 are not passed
    // to RevertOne.
    for (int i = 0; i < call.count && call.running; ++i) {
        if (!call.items[i])
            continue;
        RevertOne(call, call.items[i]);
        if (!call.running)
            call.stoppedAt = i;
    }
    // LUNs restored anywhere in the call are waited for, whatever type came last.
    if (!call.ended && !call.pendingLuns.empty())
        RediscoverRevertedLuns(call);
    ReportUnconfirmedLuns(call);
    ReportItemsNotReached(call);
    if (call.shiftBaselines)
        FinalResync(call);
    const int result = ComputeResultCode(static_cast<int>(call.reverted.size()), call.count);
    call.buffer.Reset();
    DebugWaitFor("revert.debug");
    return result;
}

} // namespace

extern "C" int kdso_revertSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util) {
    if (!util)
        return kResultNoneSucceeded;
    const KDUint64 jobId = util->getJobId();
    try {
        // A null array gets the count 0, so the loop has nothing to index.
        RevertCall call(items, items ? count : 0, util, jobId);
        return RevertSnaps(call);
    } catch (...) {
        // An exception must not leave a function with C linkage that a host calls, so it is turned
        // into a result code here.
        EvDebug().DebugJob(-1, kRevertTag, jobId, "%s", "Error: Unable to run the revert.");
        return kResultNoneSucceeded;
    }
}
