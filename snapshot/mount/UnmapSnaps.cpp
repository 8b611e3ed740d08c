/*
 * Unmounts the host's array of snapshot items in one call: the exported function turns any
 * exception into a result code, and UnmapSnaps allocates the work buffer, reads the settings and
 * walks the items in order. Each item is prepared first and then handed to the NAS or the LUN
 * clean-up, whose returned step decides whether it is counted, passed over or ends the walk. The
 * call object carries the array connection, the device lists and the success count from item to
 * item, so EndOfCall can close up once for all of them.
 */
#include "snapshot/mount/UnmapSnaps.h"

#include "host/DebugHook.h"
#include "host/EntryFrame.h"
#include "host/HostVocabulary.h"
#include "host/SettingsReaders.h"
#include "identify/HostDevices.h"
#include "identify/HostInitiators.h"
#include "kd/EvDebug.h"
#include "snapshot/ItemsNotReached.h"
#include "snapshot/mount/UnmountCall.h"

#include <string>

const char *const kUnmapTag = "KDSnapEngineNetApp::kdso_unmapSnaps";

namespace {

void ReadSettings(UnmountCall &call) {
    UnmountSettings &s = call.settings;
    ReadUnmountSettings(call.util, s);
    EvDebug().DebugJob(0, kUnmapTag, call.jobId,
                       "kdso_unmapSnaps count:[%d], bTestNonPersMount:[%d], bTestPersMount:[%d] "
                       "bCreateVolCloneForPriLunMount:[%d], bDoNotCloneLunInVolumeClone[%d, "
                       "bCheckIfSnapshotLocationChanged[%d]",
                       call.count, s.testNonPersistentMount, s.testPersistentMount,
                       s.cloneVolumeForPrimaryLun, s.doNotCloneLunInVolumeClone,
                       s.checkIfSnapshotLocationChanged);
}

UnmountStep UnmountOneItem(UnmountCall &call, UnmountItem &mount) {
    UnmountStep step = PrepareUnmountItem(call, mount);
    // Preparation comes first because IsNas reads mount.type, which is empty in a new item and
    // would send it to the LUN clean-up. A step other than Continue is already the item's outcome.
    if (step != UnmountStep::Continue)
        return step;
    return mount.IsNas() ? UnmountNasItem(call, mount) : UnmountLunItem(call, mount);
}

void EndOfCall(UnmountCall &call, bool walkCompleted) {
    if (walkCompleted)
        DumpOSDevices(call.jobId);
    call.ontap.CloseConnection();
    call.buffer.Reset();
    // The rescan needs at least one counted item and at least one that reached the LUN clean-up,
    // so a call with only NAS items does none.
    if (call.successCount > 0 && call.lunItems)
        refreshSystemBus(call.util, std::vector<std::string>(), call.devicesToRefresh,
                         call.hostIdentity);
}

// The items after the one whose failure ended the loop keep the state the host gave them; each
// is told why nothing was done for it.
void ReportUnmountNotReached(UnmountCall &call, int stoppedAt) {
    ReportItemsNotReached(call.items, call.count, stoppedAt,
                          {kUnmapTag, HOST_ERR_NAS_UNMOUNT_FAILED,
                           "Not unmounted: the unmount stopped at " + HostItemNumber(stoppedAt) +
                               ", whose unmount failed."});
}

int UnmapSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util, KDUint64 jobId) {
    if (!items)
        count = 0;
    UnmountCall call(items, count, util, jobId);
    if (!AllocateWorkBuffer(call.buffer, kUnmapTag, jobId, kAllocFailedTextNoBlank))
        return kResultNoneSucceeded;
    ReadSettings(call);
    bool walkCompleted = true;
    for (int i = 0; i < call.count && walkCompleted; ++i) {
        // A null entry is skipped but stays in call.count: with three entries, one null and two
        // unmounted, the result is computed from 2 of 3.
        if (!items[i])
            continue;
        UnmountItem mount(items[i]);
        switch (UnmountOneItem(call, mount)) {
        case UnmountStep::Succeeded:
            ++call.successCount;
            items[i]->SetStatus(KDSO::SNAP_STATUS_UNMAPPED);
            break;
        case UnmountStep::End:
            walkCompleted = false;
            ReportUnmountNotReached(call, i);
            break;
        // A skipped item is not counted and keeps its status, and the walk goes on.
        default:
            break;
        }
    }
    EndOfCall(call, walkCompleted);
    const int result = ComputeResultCode(call.successCount, call.count);
    DebugWaitFor("unmap.debug");
    return result;
}

} // namespace

UnmountCall::UnmountCall(KDSO::SnapInfo **itemList, int itemCount, KDSO::KDOSUtil *hostUtil,
                         KDUint64 job)
    : items(itemList), count(itemCount), util(hostUtil), jobId(job), ontap(job), arrayCache(job) {}

UnmountCall::~UnmountCall() {
    // Copying a call is deleted, so the object is released once, also when an exception unwinds
    // the walk.
    delete nativeUtil;
}

extern "C" int kdso_unmapSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util) {
    const KDUint64 jobId = util ? util->getJobId() : 0;
    try {
        return UnmapSnaps(items, count, util, jobId);
    } catch (...) {
        EvDebug().DebugJob(-1, kUnmapTag, jobId, "%s", "Error: Unable to run the unmount call.");
        return kResultNoneSucceeded;
    }
}
