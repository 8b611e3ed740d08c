/*
 * Replicates prepared snapshots and writes each replica's location back to its item.
 * CreateRemoteSnaps turns the items into transfers grouped by destination array (CollectItem),
 * RunWorkers gives each group a thread, and once all threads are joined ReportResults reads the
 * transfer states from the workers' arguments. A collected item is marked failed at the start and
 * becomes snapped only in RecordReplica, so a path that stops early leaves a failed item. The
 * connection cache and the locks are shared by the workers and live until the call returns.
 */
#include "replication/CreateRemoteSnaps.h"

#include "host/EntryFrame.h"
#include "host/HostVocabulary.h"
#include "identify/SnapLocation.h"
#include "kd/EvDebug.h"
#include "replication/ReplicationItems.h"
#include "replication/ReplicationMetadata.h"

#include <memory>

namespace {

const char *const kTag = "KDSnapEngineNetApp::kdso_createRemoteSnaps";

std::string Tagged(const std::string &text) {
    return std::string(kTag) + text;
}

void FailAndReport(KDSO::SnapInfo *item, const std::string &text) {
    item->SetErrorCode(HOST_ERR_SNAPSHOT_FAILED, text.c_str());
    item->ReportMessage(2, text.c_str());
}

// Reads one item into the map; false when it cannot be replicated (its error is set).
bool CollectItem(KDSO::SnapInfo *item, KDSO::KDOSUtil *util, KDUint64 jobId,
                 std::vector<_NAArrayToReplicationInfoMap> &arrays) {
    _NAReplicationInfo transfer;
    _NAArrayNameAndCreds destination, sourceCreds;
    _NASnapInfo source;
    // Failed until proven otherwise: the early returns below, a worker that does not start and a
    // RecordReplica that gives up all rely on this status.
    item->SetStatus(KDSO::SNAP_STATUS_SNAP_FAILED);
    if (!GetReplicationInfoFromSnap(item, util, transfer, destination)) {
        FailAndReport(item,
                      Tagged(" Unable to get replication information from the snap metadata"));
        return false;
    }
    if (!GetVolumeAndFilerInfoFromSnap1(jobId, util, item, sourceCreds, source.sVolumeName,
                                        source.sSnapName, source.sPath, nullptr, false, true)) {
        FailItem(item, kTag, HOST_ERR_STORAGE_LAYOUT,
                 Tagged("Unable to get the array and volume information from the snap uuid "
                        "metadata"));
        return false;
    }
    source.iControlHostId = sourceCreds.iControlHostId;
    source.sFileServerName = sourceCreds.sArrayName;
    // ReportResults finds its way back to the host's item through this pointer, so the items must
    // outlive the workers.
    source.pSnapInfo = item;
    transfer.vSnaps.push_back(source);
    transfer.sSrcSnapName = source.sSnapName;
    if (!GetCopyInformation(item, transfer)) {
        FailAndReport(item, "Unable to get source copy information ");
        return false;
    }
    AddSnapToMap(arrays, destination, transfer);
    EvDebug().DebugLvl(kTag, 0, jobId, "%s", std::string(96, '=').c_str());
    return true;
}

// "/<svm>/<volume>" of a relationship path; empty without ':'.
std::string VolumePathOf(const std::string &path, std::string *svm, std::string *volume) {
    // For "svm1:vol1" the colon is at 4, which gives svm1, vol1 and "/svm1/vol1"; only the first
    // colon splits.
    const std::string::size_type colon = path.find(':');
    if (colon == std::string::npos)
        return std::string();
    if (svm)
        *svm = path.substr(0, colon);
    if (volume)
        *volume = path.substr(colon + 1);
    return "/" + path.substr(0, colon) + "/" + path.substr(colon + 1);
}

// Records the replica on one item of a transfer that succeeded; true when it did.
bool RecordReplica(const _NAArrayNameAndCreds &destination, const _NAReplicationInfo &t,
                   const _NASnapInfo &snap) {
    KDSO::SnapInfo *item = snap.pSnapInfo;
    const std::string &array = destination.sArrayName;
    // A non-zero answer is taken to mean that the destination array was not found; the item then
    // keeps its failed status.
    if (item->SetArrayName(array.c_str()) != 0) {
        item->LogMessage(2, kTag, "Failed to find secondary file server [%s].", array.c_str());
        return false;
    }
    item->LogMessage(1, kTag, "Found array information for secondary file server [%s]",
                     array.c_str());
    std::string svm, volume;
    std::string replicaPath = VolumePathOf(t.sDstPath, &svm, &volume);
    if (replicaPath.empty() || VolumePathOf(t.sSrcPath, nullptr, nullptr).empty()) {
        FailAndReport(item, Tagged("Invalid relationship path format. SourcePath:[" + t.sSrcPath +
                                   "]. Destination Path:[" + t.sDstPath + "]."));
        return false;
    }
    const std::string &path = snap.sPath;
    // Finds the part below the volume, if there is one: in "/svm1/vol1/q1" the second slash is at
    // 5 and the third at 10, so "/q1" is appended to the replica's volume path. "/svm1/vol1" has
    // no third slash and adds nothing.
    const std::string::size_type second = path.size() > 1 ? path.find('/', 1) : std::string::npos;
    const std::string::size_type third =
        second == std::string::npos ? std::string::npos : path.find('/', second + 1);
    if (third != std::string::npos)
        replicaPath += path.substr(third);
    // For a FlexGroup the flag has to follow the destination's version, so it is cleared as well
    // as set.
    if (item->IsStateFlagSet(SNAP_STATE_FLEXGROUP_VOLUME)) {
        if (t.bDstOntap97)
            item->SetStateFlags(SNAP_STATE_SNAPDIFF_OR_ONTAP_9_7);
        else
            item->ClearStateFlags(SNAP_STATE_SNAPDIFF_OR_ONTAP_9_7);
    }
    // Array, volume, snapshot and path joined by bars, for example
    // "dst1|vol2|snapA|/svm2/vol2/q1". From here on the item's snap uuid metadata points at the
    // replica.
    const std::string location = array + "|" + volume + "|" + t.sDstSnapName + "|" + replicaPath;
    item->LogMessage(1, kTag, "Snapmetadata for replica snap:[%s]", location.c_str());
    item->SetSnapMetadata(SM_MDT_SNAP_UUID, location.c_str());
    item->SetSnapName(t.sDstSnapName.c_str());
    item->SetSnapMetadata(SM_MDT_SNAP_PRI_FILER_SCSI_INQ_NAME, svm.c_str());
    item->SetStatus(KDSO::SNAP_STATUS_SNAPPED);
    return true;
}

// Runs after the joins, so the states that the workers left in args need no lock. Returns the
// items recorded, not the transfers: one finished transfer carrying three items can add 3.
int ReportResults(const _ThreadArgs &args) {
    int succeeded = 0;
    const _NAArrayToReplicationInfoMap &map = args.stArrayMap;
    for (const std::vector<_NAReplicationInfo> &level : map.vLevels)
        for (const _NAReplicationInfo &t : level) {
            if (t.iState == TRANSFER_DONE) {
                for (const _NASnapInfo &snap : t.vSnaps)
                    succeeded += RecordReplica(map.stDstArrayCreds, t, snap) ? 1 : 0;
                continue;
            }
            const std::string text =
                t.sError.empty() ? std::string("Replication Failed on File Server.") : t.sError;
            for (const _NASnapInfo &snap : t.vSnaps) {
                snap.pSnapInfo->LogMessage(1, kTag, "Error:[%s]", text.c_str());
                snap.pSnapInfo->SetErrorCode(HOST_ERR_SNAPSHOT_FAILED, text.c_str());
                snap.pSnapInfo->SetStatus(KDSO::SNAP_STATUS_SNAP_FAILED);
            }
        }
    return succeeded;
}

// Starts one worker per destination array, all before the first join, then joins them all.
std::vector<_ThreadInfo> RunWorkers(const std::vector<_NAArrayToReplicationInfoMap> &arrays,
                                    _ThreadCommonArgs &common) {
    std::vector<_ThreadInfo> workers;
    for (const _NAArrayToReplicationInfoMap &entry : arrays) {
        std::unique_ptr<KdThread> thread(new KdThread());
        std::unique_ptr<_ThreadArgs> args(new _ThreadArgs());
        // The worker gets its own copy of the group, so its results are found in args, not in
        // arrays.
        args->stArrayMap = entry;
        args->pCommonArgs = &common;
        if (thread->createThread(ReplicateSnapshots, args.get()) != 0) {
            // Both unique_ptrs free their objects on this path; the items of this array stay
            // failed and the other arrays go on.
            EvDebug().DebugLvl(kTag, 0, common.llJobId,
                               "Failed to start replication thread for array:[%s].",
                               entry.stDstArrayCreds.sArrayName.c_str());
            continue;
        }
        // Ownership passes to the list; CreateRemoteSnaps deletes both after reading the results.
        workers.push_back({thread.release(), args.release()});
    }
    for (_ThreadInfo &worker : workers) {
        worker.pThread->joinThread();
        delete worker.pThread;
        // Makes the caller's second delete of pThread harmless, as deleting a null pointer does
        // nothing.
        worker.pThread = nullptr;
    }
    return workers;
}

int CreateRemoteSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util,
                      KDUint64 jobId) {
    EvDebug log;
    NAConnectionObjectCache cache(jobId, util, nullptr);
    ConnectionLocks locks;
    _ThreadCommonArgs common;
    log.DebugLvl(kTag, 0, jobId, "Replicate [%d] snaps to destination.", count);
    if (!items && count > 0) {
        log.DebugLvl(kTag, -1, jobId, "%s", "No snaps were given for replication.");
        // With a count of 0 the loop and the items[count - 1] access below are both skipped.
        count = 0;
    }
    int succeeded = 0;
    std::vector<_NAArrayToReplicationInfoMap> arrays;
    for (int i = 0; i < count; ++i) {
        KDSO::SnapInfo *item = items[i];
        if (!item)
            continue;
        // A snapshot copied before is counted but not collected, so it is not transferred again.
        if (item->GetStatus() == KDSO::SNAP_STATUS_SNAPPED) {
            LogAlreadyCopied(item, kTag);
            ++succeeded;
            continue;
        }
        CollectItem(item, util, jobId, arrays);
    }
    // Must be complete before RunWorkers, since the threads may read it as soon as they start.
    common.llJobId = jobId;
    common.pConnCache = &cache;
    common.pConnectionLocks = &locks;
    std::vector<_ThreadInfo> workers = RunWorkers(arrays, common);
    for (_ThreadInfo &worker : workers) {
        succeeded += ReportResults(*worker.pArgs);
        delete worker.pThread;
        delete worker.pArgs;
    }
    log.DebugLvl(kTag, 0, jobId,
                 "Replication successful for [%d] out of [%d] snaps for replication.", succeeded,
                 static_cast<int>(count));
    const char *status = StatusLine(succeeded, count);
    // The closing line goes to the last item's log, or to the debug log when there is no such
    // item.
    if (count > 0 && items[count - 1])
        items[count - 1]->LogMessage(1, kTag, "%s", status);
    else
        log.DebugLvl(kTag, 0, jobId, "%s", status);
    return ComputeResultCode(succeeded, count);
}

} // namespace

extern "C" int kdso_createRemoteSnaps(KDSO::SnapInfo **items, std::int16_t count,
                                      KDSO::KDOSUtil *util) {
    const KDUint64 jobId = util ? util->getJobId() : 0;
    // No exception may leave through the C entry point into the host.
    try {
        return CreateRemoteSnaps(items, count, util, jobId);
    } catch (...) {
        EvDebug().DebugLvl(kTag, -1, jobId, "%s", "Error: Unable to set up the replication call.");
        return kResultNoneSucceeded;
    }
}
