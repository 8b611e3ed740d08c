#include "snapshot/delete/DeleteSnaps.h"

#include "host/DebugHook.h"
#include "host/EntryFrame.h"
#include "host/HostVocabulary.h"
#include "snapshot/PresentItems.h"
#include "snapshot/SnapPlaceRead.h"
#include "snapshot/delete/DeleteDFMSnaps.h"
#include "snapshot/delete/DeleteItemLocation.h"
#include "snapshot/delete/DeleteLists.h"
#include "snapshot/delete/DeleteOutcome.h"
#include "snapshot/delete/DeleteRegSnaps.h"
#include "snapshot/delete/DfmDeleteTarget.h"

#include <string>
#include <vector>

namespace {

// Lives only for one DeleteSnaps call: arrayCache refers to a local of that function and util is
// borrowed from the host.
struct DeleteCall {
    KDUint64 jobId;
    KDSO::KDOSUtil *util;
    NAArrayInfoCache &arrayCache;
    std::vector<DeleteSnapDFMServerInfo> dfmList;
    std::vector<DeleteSnapFilerInfo> regularList;
    std::int16_t deletedCount = 0;
};

// Status and count change together here. Items on a list are counted by the list functions' return
// values, so calling this for them as well would count them twice.
void MarkDeleted(DeleteCall &call, KDSO::SnapInfo *item) {
    item->SetStatus(KDSO::SNAP_STATUS_DELETED);
    ++call.deletedCount;
}

// The item's metadata does not say where its snapshot is: it stays at 21 and says so.
void FailIncompleteLocation(KDSO::SnapInfo *item, const std::string &text) {
    FailDeleteItem(item, HOST_ERR_SNAPSHOT_INFO_UNREADABLE, text);
}

const char *const kIncompleteLocation =
    "Not deleted: the snapshot information stored in db does not name the file server with "
    "its credentials, the volume, the snapshot and the path.";

void RouteDfmSnap(DeleteCall &call, KDSO::SnapInfo *item, const DfmItemLocation &where) {
    item->LogMessage(1, kDeleteTag,
                     "SnapShot contains DFM info. DataSetId[%s] DFM Server Name [%s].",
                     where.dataSetId.c_str(), where.serverCreds.sArrayName.c_str());
    // True only when isSecondary alone brought the item here, since Route's other two conditions
    // are the very ones tested.
    if (where.backupInstanceIds.empty() && where.storageServiceId.empty()) {
        const char *text = "Failed to fetch metadata from db for secondary snap.";
        item->LogMessage(1, kDeleteTag, "%s", text);
        FailIncompleteLocation(item, text);
        return;
    }
    for (std::int32_t id : where.backupInstanceIds)
        item->LogMessage(1, kDeleteTag, "Backup instance id [%d]", id);
    const SnapshotPlace target = ChooseDfmTarget(item, where);
    // The primary place goes along even when the secondary is the target. On false the item is
    // reported and keeps the 21 set by Route.
    if (!AddSnapToDFMSnapDeleteList(
            call.dfmList, where.serverCreds, target.creds, target.volume, target.path,
            target.snapName, where.backupInstanceIds, where.dataSetId, where.storageServiceId,
            where.storageServiceNodeId, item, call.util, where.primary.creds, where.primary.volume,
            where.primary.path, where.primary.snapName))
        FailIncompleteLocation(item, kIncompleteLocation);
}

void RouteRegularSnap(DeleteCall &call, KDSO::SnapInfo *item) {
    SnapshotPlace target;
    // FailDeleteItem is handed in as the reporter, so a false return needs no further report here.
    if (!ReadSnapPlace(call.jobId, call.util, item, kDeleteTag, &call.arrayCache, target.creds,
                       target.volume, target.snapName, target.path, FailDeleteItem))
        return;
    if (!AddSnapToRegSnapDeleteList(call.regularList, target.creds, target.volume, target.path,
                                    target.snapName, item))
        FailIncompleteLocation(item, kIncompleteLocation);
}

void Route(DeleteCall &call, KDSO::SnapInfo *item, std::int16_t count, bool first) {
    if (first)
        item->LogMessage(1, kDeleteTag, "++++++ Number of snaps to delete [%d] ++++++", count);
    item->LogMessage(1, kDeleteTag, "%s", "++++++++++++++++++++++++++++++++");
    const int replication = item->GetReplicationStatus();
    // Comes before the status test and the metadata read, so a replicated item is counted once
    // whatever its state, and its location is not looked up.
    if (replication != 0) {
        item->LogMessage(1, kDeleteTag,
                         "Snap replication status is set to [%d]. Marking the snap as deleted.",
                         replication);
        MarkDeleted(call, item);
        return;
    }
    // Read now because the status is overwritten with 21 below, while the unreadable-location
    // branch still needs the original.
    const int state = item->GetStatus();
    if (state == KDSO::SNAP_STATUS_PREPARE_FAILED) {
        item->ReportMessage(1, "Prepare failed for the snapshot and hence no hardware snapshot "
                               "was created. Marking delete request as success.");
        MarkDeleted(call, item);
        return;
    }
    // Set before anything can fail, so that each later return leaves the item as failed unless it
    // is explicitly marked deleted.
    item->SetStatus(KDSO::SNAP_STATUS_DELETE_FAILED);
    DfmItemLocation where;
    if (!ReadDfmItemLocation(call.jobId, item, call.util, &call.arrayCache, where)) {
        // A failed or unknown creation state is not enough to skip the deletion: it counts only
        // once the location is unreadable too. With a readable location the item is routed like
        // any other.
        if (state == KDSO::SNAP_STATUS_SNAP_FAILED || state == KDSO::SNAP_STATUS_UNKNOWN) {
            item->ReportMessage(1, "Snapshot creation was not successful. Marking delete request "
                                   "as success.");
            MarkDeleted(call, item);
        } else {
            ReportUnreadableLocation(item);
        }
        return;
    }
    if (where.isSecondary || !where.backupInstanceIds.empty() || !where.storageServiceId.empty())
        RouteDfmSnap(call, item, where);
    else
        RouteRegularSnap(call, item);
}

int DeleteSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util, KDUint64 jobId) {
    // Must be declared before connections, which keeps a pointer to it and so has to be destroyed
    // first.
    NAArrayInfoCache arrayCache(jobId);
    NAConnectionObjectCache connections(jobId, util, &arrayCache);
    DeleteCall call{jobId, util, arrayCache, {}, {}};
    // Null entries of the host's array are passed over; they count as not deleted.
    const std::vector<KDSO::SnapInfo *> present = PresentItems(items, count);
    // The index runs over the non-null items, so the opening log line is written once even when
    // the host's first entry is null. The count logged is still the host's.
    for (std::size_t i = 0; i < present.size(); ++i)
        Route(call, present[i], count, i == 0);
    // An item is on at most one list, so the sums cannot count it twice.
    if (!call.dfmList.empty())
        call.deletedCount = static_cast<std::int16_t>(
            call.deletedCount + DeleteDFMSnaps(call.dfmList, jobId, connections));
    if (!call.regularList.empty())
        call.deletedCount = static_cast<std::int16_t>(
            call.deletedCount + DeleteRegSnaps(call.regularList, jobId, connections));
    // The host's count includes null entries. With 5 entries, one null, one replicated and three
    // deleted from the lists, the call is ComputeResultCode(4, 5).
    const int result = ComputeResultCode(call.deletedCount, count);
    DebugWaitFor("delete.debug");
    return result;
}

} // namespace

// RunItemsCall supplies the job id that DeleteSnaps takes and this entry point does not receive.
extern "C" int kdso_deleteSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util) {
    return RunItemsCall(DeleteSnaps, items, count, util, kDeleteTag,
                        "Error: Unable to set up the delete call.");
}
