/*
 * Carries out the host's request to delete a batch of snapshots. Each item is first routed: marked
 * deleted at once where no array call is needed, left as failed, or put on the DFM list or the
 * regular list. The lists are worked off only when the whole batch has been sorted, by
 * DeleteDFMSnaps and DeleteRegSnaps, which share one set of connections. Both phases add to one
 * count of deleted items, from which the result code is computed.
 */
#include "snapshot/DeleteSnaps.h"

#include "host/DebugHook.h"
#include "host/EntryFrame.h"
#include "host/HostVocabulary.h"
#include "identify/DfmSnapLocation.h"
#include "identify/SnapLocation.h"
#include "kd/EvDebug.h"
#include "snapshot/DeleteDFMSnaps.h"
#include "snapshot/DeleteLists.h"
#include "snapshot/DeleteRegSnaps.h"

#include <string>
#include <vector>

namespace {

// The state one call carries from item to item. arrayCache refers to a local of DeleteSnaps, so
// the struct must not outlive that function.
struct DeleteCall {
    KDUint64 jobId;
    KDSO::KDOSUtil *util;
    NAArrayInfoCache &arrayCache;
    std::vector<DeleteSnapDFMServerInfo> dfmList;
    std::vector<DeleteSnapFilerInfo> regularList;
    std::int16_t deletedCount = 0;
};

// Where the item's snapshot is, as the OCUM/DFM reader gives it.
struct SnapWhere {
    std::vector<std::int32_t> backupInstanceIds;
    std::string dataSetId, storageServiceId, storageServiceNodeId;
    _NAArrayNameAndCreds serverCreds, secondaryCreds, primaryCreds;
    std::string secondaryVolume, secondarySnapName, secondaryPath;
    std::string primaryVolume, primarySnapName, primaryPath;
    bool isSecondary = false;
};

// Status and count change together; an item set to deleted without the count would make the result
// code report too few successes.
void MarkDeleted(DeleteCall &call, KDSO::SnapInfo *item) {
    item->SetStatus(KDSO::SNAP_STATUS_DELETED);
    ++call.deletedCount;
}

// Leaves the status alone: Route has already set it to delete failed.
void ReportFailure(KDSO::SnapInfo *item, const char *text) {
    item->ReportMessage(2, text);
    item->SetErrorCode(HOST_ERR_SNAPSHOT_INFO_UNREADABLE, text);
}

void RouteDfmSnap(DeleteCall &call, KDSO::SnapInfo *item, const SnapWhere &where) {
    item->LogMessage(1, kDeleteTag,
                     "SnapShot contains DFM info. DataSetId[%s] DFM Server Name [%s].",
                     where.dataSetId.c_str(), where.serverCreds.sArrayName.c_str());
    // An item can get here on isSecondary alone. With neither a backup instance nor a storage
    // service there is nothing to name the backup by, so it is not listed and keeps the failed
    // status set in Route.
    if (where.backupInstanceIds.empty() && where.storageServiceId.empty()) {
        item->LogMessage(1, kDeleteTag, "%s",
                         "Failed to fetch metadata from db for secondary snap.");
        return;
    }
    for (std::int32_t id : where.backupInstanceIds)
        item->LogMessage(1, kDeleteTag, "Backup instance id [%d]", id);
    _NAArrayNameAndCreds creds;
    std::string volume, snapName, path;
    // The secondary copy is preferred, and the primary is taken only if the secondary's volume or
    // snapshot name is missing. A copy needs both names to be chosen.
    if (!where.secondaryVolume.empty() && !where.secondarySnapName.empty()) {
        item->LogMessage(1, kDeleteTag,
                         "DFM SnapShot on secondary copy. Secondary volume name [%s] Secondary "
                         "snap name [%s] Secondary filer name [%s]",
                         where.secondaryVolume.c_str(), where.secondarySnapName.c_str(),
                         where.secondaryCreds.sArrayName.c_str());
        creds = where.secondaryCreds;
        volume = where.secondaryVolume;
        snapName = where.secondarySnapName;
        path = where.secondaryPath;
    } else if (!where.primaryVolume.empty() && !where.primarySnapName.empty()) {
        item->LogMessage(1, kDeleteTag,
                         "DFM SnapShot on primary copy. Primary volume name [%s] Primary snap "
                         "name [%s] Primary file name [%s]",
                         where.primaryVolume.c_str(), where.primarySnapName.c_str(),
                         where.primaryCreds.sArrayName.c_str());
        creds = where.primaryCreds;
        volume = where.primaryVolume;
        snapName = where.primarySnapName;
        path = where.primaryPath;
    }
    // The primary's details are passed along in any case, so an entry for a secondary copy carries
    // them too.
    AddSnapToDFMSnapDeleteList(call.dfmList, where.serverCreds, creds, volume, path, snapName,
                               where.backupInstanceIds, where.dataSetId, where.storageServiceId,
                               where.storageServiceNodeId, item, call.util, where.primaryCreds,
                               where.primaryVolume, where.primaryPath, where.primarySnapName);
}

void RouteRegularSnap(DeleteCall &call, KDSO::SnapInfo *item) {
    _NAArrayNameAndCreds creds;
    std::string volume, snapName, path;
    // On failure the item is not listed and stays at the delete failed status.
    if (!GetVolumeAndFilerInfoFromSnap(call.jobId, call.util, item, creds, volume, snapName, path,
                                       &call.arrayCache, false)) {
        const std::string text = std::string(kDeleteTag) +
                                 ": Error:Unable to get the filer and volume information from "
                                 "the snap information";
        item->ReportMessage(2, text.c_str());
        return;
    }
    AddSnapToRegSnapDeleteList(call.regularList, creds, volume, path, snapName, item);
}

// Decides what happens to one item. The tests run from the cheapest to the one that reads stored
// information, and a nonzero replication status settles the matter before the item's own state is
// looked at.
void Route(DeleteCall &call, KDSO::SnapInfo *item, std::int16_t count, bool first) {
    if (first)
        item->LogMessage(1, kDeleteTag, "++++++ Number of snaps to delete [%d] ++++++", count);
    item->LogMessage(1, kDeleteTag, "%s", "++++++++++++++++++++++++++++++++");
    const int replication = item->GetReplicationStatus();
    if (replication != 0) {
        item->LogMessage(1, kDeleteTag,
                         "Snap replication status is set to [%d]. Marking the snap as deleted.",
                         replication);
        MarkDeleted(call, item);
        return;
    }
    const int state = item->GetStatus();
    if (state == KDSO::SNAP_STATUS_PREPARE_FAILED) {
        item->ReportMessage(1, "Prepare failed for the snapshot and hence no hardware snapshot "
                               "was created. Marking delete request as success.");
        MarkDeleted(call, item);
        return;
    }
    // Failure is assumed up front, so each later return that does not call MarkDeleted leaves the
    // item failed. The old status must be read before this line, because the branch below still
    // depends on it.
    item->SetStatus(KDSO::SNAP_STATUS_DELETE_FAILED);
    SnapWhere where;
    if (!GetDFMInfoFromSnap2(call.jobId, item, call.util, where.backupInstanceIds, where.dataSetId,
                             where.storageServiceId, where.storageServiceNodeId, where.serverCreds,
                             where.secondaryCreds, where.primaryCreds, where.secondaryVolume,
                             where.secondarySnapName, where.secondaryPath, where.primaryVolume,
                             where.primarySnapName, where.primaryPath, where.isSecondary,
                             &call.arrayCache)) {
        // Missing information is expected when the snapshot was never made, so such an item counts
        // as deleted. For another state it is an error.
        if (state == KDSO::SNAP_STATUS_SNAP_FAILED || state == KDSO::SNAP_STATUS_UNKNOWN) {
            item->ReportMessage(1, "Snapshot creation was not successful. Marking delete request "
                                   "as success.");
            MarkDeleted(call, item);
        } else {
            ReportFailure(item, "Unable to get snapshot information stored in db.");
        }
        return;
    }
    // One of the three signs is enough to send the item to the DFM side.
    if (where.isSecondary || !where.backupInstanceIds.empty() || !where.storageServiceId.empty())
        RouteDfmSnap(call, item, where);
    else
        RouteRegularSnap(call, item);
}

int DeleteSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util, KDUint64 jobId) {
    // Declared before connections, which is given its address, so it is destroyed after it.
    NAArrayInfoCache arrayCache(jobId);
    NAConnectionObjectCache connections(jobId, util, &arrayCache);
    DeleteCall call{jobId, util, arrayCache, {}, {}};
    if (!items)
        count = 0;
    for (std::int16_t i = 0; i < count; ++i)
        Route(call, items[i], count, i == 0);
    // An empty list skips its deleter. For five items with one marked while routing, two deleted
    // through DFM and one through the regular list, the count ends at 4 of 5.
    if (!call.dfmList.empty())
        call.deletedCount = static_cast<std::int16_t>(
            call.deletedCount + DeleteDFMSnaps(call.dfmList, jobId, connections));
    if (!call.regularList.empty())
        call.deletedCount = static_cast<std::int16_t>(
            call.deletedCount + DeleteRegSnaps(call.regularList, jobId, connections));
    const int result = ComputeResultCode(call.deletedCount, count);
    DebugWaitFor("delete.debug");
    return result;
}

} // namespace

extern "C" int kdso_deleteSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util) {
    // Read outside the try block so that the handler can still log it. An exception from the batch
    // is turned into a result code because it must not pass through a C interface.
    const KDUint64 jobId = util->getJobId();
    try {
        return DeleteSnaps(items, count, util, jobId);
    } catch (...) {
        EvDebug().DebugJob(-1, kDeleteTag, jobId, "%s", "Error: Unable to set up the delete call.");
        return kResultNoneSucceeded;
    }
}
