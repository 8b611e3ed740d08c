#include "snapshot/backup/SnapDevices.h"

#include "host/DebugHook.h"
#include "host/EntryFrame.h"
#include "host/HostVocabulary.h"
#include "kd/EvDebug.h"
#include "snapshot/BufferedReads.h"
#include "snapshot/PresentItems.h"
#include "snapshot/backup/SnapCallState.h"
#include "snapshot/backup/SnapCloneMoves.h"
#include "snapshot/backup/SnapFileServer.h"
#include "snapshot/backup/VolumeList.h"

#include <unordered_set>
#include <vector>

namespace {

const char *ResultText(int result) {
    if (result == kResultAllSucceeded)
        return "success";
    return result == kResultSomeSucceeded ? "partial" : "fail";
}

// The device at which the volume list stopped: the first one of the job, in order, that it
// neither placed nor passes over; call.count when there is none.
std::int16_t FirstUnplaced(const SnapCallState &call, const std::vector<FsToSnapMap> &list) {
    std::unordered_set<const KDSO::SnapInfo *> placed;
    for (const FsToSnapMap &fileServer : list)
        for (const VolToGroupMap &volume : fileServer.vVolumes)
            placed.insert(volume.vSnapInfos.begin(), volume.vSnapInfos.end());
    for (std::int16_t i = 0; i < call.count; ++i) {
        KDSO::SnapInfo *item = call.items[i];
        if (!placed.count(item) && item->GetStatus() != KDSO::SNAP_STATUS_PREPARE_FAILED)
            return i;
    }
    return call.count;
}

// The volume list failed: the device that stopped it, and every other device, learn why.
// codesBefore: each device's error code before the list was built.
void ReportVolumeListFailure(SnapCallState &call, const std::vector<FsToSnapMap> &list,
                             const std::vector<int> &codesBefore) {
    EvDebug().DebugJob(-1, kSnapTag, call.jobId, "%s", "Error:Unable to sort volume list.");
    std::string device;
    const std::int16_t stopped = FirstUnplaced(call, list);
    if (stopped < call.count) {
        KDSO::SnapInfo *item = call.items[stopped];
        ReadItemTextInto(call.buffer, item, &KDSO::SnapInfo::GetSourceDevice, device);
        item->SetStatus(KDSO::SNAP_STATUS_SNAP_FAILED);
        // The list's own report (credentials not found) stays when it made one.
        if (item->GetErrorCode() != codesBefore[static_cast<std::size_t>(stopped)])
            call.failed.insert(item);
        else
            call.Fail(item, HOST_ERR_SNAPSHOT_FAILED,
                      "The device carries no readable snapshot location of this job; prepare "
                      "it again.");
    }
    call.stopReason = "No snapshot was taken: device [" + device +
                      "] of the job carries no readable snapshot location of this job.";
}

// Everything between the LUN moves and their undo: the volume list and the snapshots.
void SnapFileServers(SnapCallState &call) {
    std::vector<int> codesBefore;
    for (std::int16_t i = 0; i < call.count; ++i)
        codesBefore.push_back(call.items[i]->GetErrorCode());
    std::vector<FsToSnapMap> fileServers;
    if (!BuildVolumeList(call.util, call.items, call.count, call.jobId, fileServers,
                         &call.arrayCache)) {
        ReportVolumeListFailure(call, fileServers, codesBefore);
        return;
    }
    for (FsToSnapMap &fileServer : fileServers) {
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
    // Null entries of the host's array are passed over; they count as not snapped.
    std::vector<KDSO::SnapInfo *> present = PresentItems(items, count);
    SnapCallState call(present.data(), static_cast<std::int16_t>(present.size()), util, jobId,
                       buffer, arrayCache, connections);
    call.hyperVJob = call.count >= 1 && present[0]->IsStateFlagSet(SNAP_STATE_HYPERV_SNAP_JOB);

    std::vector<LunsRenamed> moves;
    if (MoveCloneLuns(call, moves))
        SnapFileServers(call);
    else
        call.stopReason = "No snapshot was taken: the LUNs of a clone device of the job could "
                          "not be moved aside.";
    RestoreCloneLuns(call, moves);
    ReportUnsnappedDevices(call);

    const int result =
        call.lunsLeftMoved ? kResultNoneSucceeded : ComputeResultCode(call.successCount, count);
    buffer.Reset();
    EvDebug().DebugJob(0, kSnapTag, jobId, "Return code:[%s].", ResultText(result));
    DebugWaitFor("snap.debug");
    return result;
}

} // namespace

// When the caches' locks cannot be made (out of memory) the call cannot start.
extern "C" int kdso_snapDevices(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util) {
    return RunItemsCall(SnapDevices, items, count, util, kSnapTag,
                        "Error: Unable to set up the snapshot call.");
}
