/*
 * Runs one snapshot call from start to result code. Clone LUNs are moved first, then the items are
 * grouped per file server and snapped group by group, and the moves are undone at the end even
 * when a move failed. All steps share one call state: its running flag can end the loop over file
 * servers, and its success count decides the result.
 */
#include "snapshot/SnapDevices.h"

#include "host/DebugHook.h"
#include "host/EntryFrame.h"
#include "host/HostVocabulary.h"
#include "kd/EvDebug.h"
#include "snapshot/SnapCallState.h"
#include "snapshot/SnapCloneMoves.h"
#include "snapshot/SnapFileServer.h"
#include "snapshot/VolumeList.h"

#include <vector>

namespace {

const char *ResultText(int result) {
    if (result == kResultAllSucceeded)
        return "success";
    return result == kResultSomeSucceeded ? "partial" : "fail";
}

// Everything between the LUN moves and their undo: the volume list and the snapshots.
void SnapFileServers(SnapCallState &call) {
    std::vector<FsToSnapMap> fileServers;
    if (!BuildVolumeList(call.util, call.items, call.count, call.jobId, fileServers,
                         &call.arrayCache)) {
        EvDebug().DebugJob(-1, kSnapTag, call.jobId, "%s", "Error:Unable to sort volume list.");
        return;
    }
    for (FsToSnapMap &fileServer : fileServers) {
        // A failed snapshot call on one file server clears the flag, so the file servers after it
        // are not attempted.
        if (!call.running)
            break;
        SnapFileServer(call, fileServer);
    }
}

int SnapDevices(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util, KDUint64 jobId) {
    EvDebug().DebugJob(2, kSnapTag, jobId, "%s", "Entering kdso_snapDevices");
    // Without the buffer the getters name the size they need, and it is allocated then.
    HostBuffer buffer;
    AllocateWorkBuffer(buffer, kSnapTag, jobId, nullptr);
    NAArrayInfoCache arrayCache(jobId);
    NAConnectionObjectCache connections(jobId, util, &arrayCache);
    // A null array counts as no items, which keeps items[0] below from being read.
    if (!items)
        count = 0;
    SnapCallState call(items, count, util, jobId, buffer, arrayCache, connections);
    call.hyperVJob = count >= 1 && items[0]->IsStateFlagSet(SNAP_STATE_HYPERV_SNAP_JOB);

    std::vector<LunsRenamed> moves;
    if (MoveCloneLuns(call, moves))
        SnapFileServers(call);
    // Runs whether or not MoveCloneLuns succeeded; moves carries what that call recorded.
    RestoreCloneLuns(call, moves);

    const int result = ComputeResultCode(call.successCount, count);
    buffer.Reset();
    EvDebug().DebugJob(0, kSnapTag, jobId, "Return code:[%s].", ResultText(result));
    DebugWaitFor("snap.debug");
    return result;
}

} // namespace

extern "C" int kdso_snapDevices(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util) {
    const KDUint64 jobId = util->getJobId();
    try {
        return SnapDevices(items, count, util, jobId);
    } catch (...) {
        // The caches' locks cannot be made (out of memory): the call cannot start.
        EvDebug().DebugJob(-1, kSnapTag, jobId, "%s", "Error: Unable to set up the snapshot call.");
        return kResultNoneSucceeded;
    }
}
