#include "snapshot/delete/DeleteRegSnaps.h"

#include "host/HostVocabulary.h"
#include "identify/LunCloneNames.h"
#include "kd/EvDebug.h"
#include "ontap/OntapErrors.h"
#include "snapshot/delete/DeleteOutcome.h"

#include <string>

namespace {

// One node of the list on its way through the deletion.
struct RegSnap {
    RegSnap(const DeleteSnapFilerInfo &f, const DeleteSnapNode &n) : filer(f), node(n) {}

    const DeleteSnapFilerInfo &filer;
    const DeleteSnapNode &node;
    ManageONTAP *ontap = nullptr;
    bool connected = false;
    bool deleted = false;
    bool counted = false;
    bool noSnapshot = false; // a Hyper-V item whose volume has no such snapshot
    bool isBase = false;     // kept as the base snapshot of a SnapVault relationship
    bool baseUnanswered = false;
    bool baseNotThere = false; // the base question's answer: the array holds no such snapshot
    // Why the item is not deleted, for the item's error code and text.
    int code = 0;
    std::string reason;
};

void Log(KDUint64 jobId, int level, const std::string &text) {
    EvDebug().DebugJob(level, kDeleteRegTag, jobId, "%s", text.c_str());
}

bool IsHyperVClone(const DeleteSnapNode &node) {
    return node.pSnapInfo->IsStateFlagSet(SNAP_STATE_LUN_CLONE_INSTEAD_OF_SNAPSHOT);
}

// 7-mode: the snapshot is deleted only when the array says it is no SnapVault base.
bool Delete7Mode(KDUint64 jobId, ManageONTAP &ontap, RegSnap &snap) {
    const DeleteSnapNode &node = snap.node;
    const std::string what =
        "snapshot:[" + node.sSnapName + "]  on volume:[" + node.sVolumeName + "]";
    bool isBase = false;
    if (ontap.IsSnapshotSnapVaultBaseSnap(node.sVolumeName, node.sSnapName, isBase) != 1) {
        Log(jobId, -1, "Unable to determine if " + what + " is a SnapVault base snapshot.");
        // "No such snapshot" is the array's answer, not a question left open; either way
        // nothing was deleted.
        snap.baseNotThere = ontap.GetLastError() == MO_ERR_NOT_FOUND;
        snap.baseUnanswered = !snap.baseNotThere;
        return false;
    }
    if (isBase) {
        Log(jobId, -1,
            "Snapshot:[" + node.sSnapName + "]  on volume:[" + node.sVolumeName +
                "] is a SnapVault base snapshot.");
        snap.isBase = true;
        return false;
    }
    Log(jobId, -1,
        "Snapshot:[" + node.sSnapName + "]  on volume:[" + node.sVolumeName +
            "] is *NOT* a SnapVault base snapshot.");
    bool busy = false;
    return ontap.DeleteOntapSnap(node.sVolumeName, node.sSnapName, busy) == 1;
}

bool DeleteOnArray(KDUint64 jobId, ManageONTAP &ontap, RegSnap &snap) {
    snap.isBase = snap.baseUnanswered = snap.baseNotThere = false;
    if (!ontap.IsCluster())
        return Delete7Mode(jobId, ontap, snap);
    bool busy = false;
    return ontap.DeleteOntapSnap(snap.node.sPath, snap.node.sSnapName, busy) == 1;
}

void ReportFailure(KDUint64 jobId, RegSnap &snap) {
    std::string text;
    const int error = snap.ontap ? snap.ontap->GetLastError(text) : kNoConnectionObjectError;
    if (IsHyperVClone(snap.node) && error == MO_ERR_NOT_FOUND && !snap.isBase) {
        // Snapshot creation cloned the LUN instead of taking a snapshot.
        snap.noSnapshot = true;
        Log(jobId, 0,
            "No snapshot [" + snap.node.sSnapName + "] on volume [" + snap.node.sVolumeName +
                "] for the HyperV backup; its lun clone is removed.");
        return;
    }
    const _NAArrayNameAndCreds &creds = snap.filer.stFilerCreds;
    std::string message = "Failed to delete snapshot:[" + snap.node.sSnapName + "] of volume:[" +
                          snap.node.sVolumeName + "] on file server:[" + creds.sArrayName + "]. ";
    snap.node.pSnapInfo->SetStatus(KDSO::SNAP_STATUS_DELETE_FAILED);
    snap.code = DeleteErrorCode(error);
    if (snap.isBase) {
        snap.code = HOST_ERR_SNAPSHOT_FAILED;
        snap.reason = message + "Reason [It is the base snapshot of a SnapVault relationship]";
    } else if (error == MO_ERR_SNAPSHOT_BUSY) {
        snap.reason = message + "Reason [Snapshot is busy]";
        Log(jobId, -1, snap.reason);
    } else if (error == MO_ERR_AUTHENTICATION) {
        const std::string &name =
            creds.sClusterName.empty() ? creds.sArrayName : creds.sClusterName;
        snap.reason = message +
                      "Reason [Authorization failure]. Please verify the credentials for file "
                      "server:[" +
                      name + "]";
        Log(jobId, 5, snap.reason);
    } else {
        if (!text.empty())
            Log(jobId, -1, text);
        const char *step = !snap.ontap       ? "No connection to the file server"
                           : !snap.connected ? "Unable to connect to the file server"
                           : snap.baseUnanswered
                               ? "Unable to determine if it is a SnapVault base snapshot"
                           : snap.baseNotThere ? "The file server does not hold the snapshot"
                                               : "The file server refused the deletion";
        snap.reason = message + Reason(step, text);
    }
}

void CountDeleted(RegSnap &snap, std::int16_t &deletedCount) {
    snap.node.pSnapInfo->SetStatus(KDSO::SNAP_STATUS_DELETED);
    ++deletedCount;
    snap.counted = true;
}

// With its clone removed, a Hyper-V item whose snapshot deletion failed is asked about once
// more: the clone may have kept the snapshot busy, or it may never have had one.
void RetryAfterClone(KDUint64 jobId, RegSnap &snap) {
    // The connection is opened only if the first three tests leave something to retry. If opening
    // fails, the code and reason of the first attempt stay in place.
    if (snap.counted || snap.noSnapshot || snap.isBase ||
        !(snap.connected = snap.ontap->OpenConnection() == 1))
        return;
    // If the clone had kept the snapshot busy, this try can succeed. If the array now reports no
    // snapshot, ReportFailure sets noSnapshot and the caller counts the item.
    snap.deleted = DeleteOnArray(jobId, *snap.ontap, snap);
    if (!snap.deleted)
        ReportFailure(jobId, snap);
}

// The LUN clone that snapshot creation made for a Hyper-V backup instead of a snapshot.
void RemoveHyperVClone(KDUint64 jobId, RegSnap &snap, std::int16_t &deletedCount) {
    KDSO::SnapInfo *item = snap.node.pSnapInfo;
    const char *tag = kDeleteRegTag;
    item->LogMessage(1, tag, "%s",
                     "Delete the lun clone created in snap phase for HyperV snap backup job.");
    std::string cloneName, clonePath;
    GetLunCloneName(snap.node.sSnapName, snap.node.sPath, 0, cloneName);
    item->LogMessage(1, tag, " sFSSnapName [%s] sFSPath [%s] sCloneName [%s]",
                     snap.node.sSnapName.c_str(), snap.node.sPath.c_str(), cloneName.c_str());
    GetClonePath(jobId, snap.node.sPath, cloneName, clonePath);
    item->LogMessage(1, tag, " sCloneName [%s] sClonePath [%s]", cloneName.c_str(),
                     clonePath.c_str());
    item->LogMessage(1, tag, "Deleting lun clone:[%s]", clonePath.c_str());
    // A clone that is no longer there was removed by an earlier delete job.
    std::string text;
    // The last error is read only when the removal failed, and the same call fills the text used
    // in the reason below.
    const bool removed = snap.ontap->UncloneLunFromSnap(snap.node.sVolumeName, snap.node.sSnapName,
                                                        clonePath) == 1 ||
                         snap.ontap->GetLastError(text) == MO_ERR_NOT_FOUND;
    // A clone left behind fails the whole item, even if its snapshot is gone. A count of 3 that
    // includes the item goes back to 2, and with counted cleared DeleteOne reports the failure.
    if (!removed) {
        item->LogMessage(1, tag, "Failed to delete lun clone [%s]", clonePath.c_str());
        item->SetStatus(KDSO::SNAP_STATUS_DELETE_FAILED);
        snap.code = DeleteErrorCode(snap.ontap->GetLastError());
        snap.reason =
            "Failed to delete lun clone [" + clonePath + "]. " + Reason("Lun clone removal", text);
        if (snap.counted)
            --deletedCount;
        snap.counted = false;
        return;
    }
    RetryAfterClone(jobId, snap);
    // The test of counted keeps an item that was counted before the clone step from adding a
    // second one.
    if ((snap.noSnapshot || snap.deleted) && !snap.counted)
        CountDeleted(snap, deletedCount);
}

void DeleteOne(KDUint64 jobId, NAConnectionObjectCache &cache, DeletedSnapshots &deletedHere,
               RegSnap &snap, std::int16_t &deletedCount) {
    const std::string &array = snap.filer.stFilerCreds.sArrayName;
    const DeleteSnapNode &node = snap.node;
    // Fetched even when the snapshot turns out to be deleted already, because a Hyper-V item still
    // needs it to remove its clone.
    snap.ontap = cache.GetOntapConnectionObject(array, node.pSnapInfo, 0, MONTAP_CONNECT_HTTP);
    const bool deletedBefore = deletedHere.Has(array, node.sVolumeName, node.sSnapName);
    if (deletedBefore)
        Log(jobId, 0,
            "Snapshot:[" + node.sSnapName + "] on volume:[" + node.sVolumeName +
                "] was deleted for an earlier item.");
    else if ((snap.connected = snap.ontap && snap.ontap->OpenConnection() == 1))
        snap.deleted = DeleteOnArray(jobId, *snap.ontap, snap);
    // Recorded at once, so later items on the same volume and snapshot skip the array.
    if (snap.deleted)
        deletedHere.Add(array, node.sVolumeName, node.sSnapName);
    if (snap.deleted || deletedBefore) {
        Log(jobId, -1, "+++++++++ Successfully deleted snap:[" + node.sSnapName + "] +++++++++");
        CountDeleted(snap, deletedCount);
    } else {
        ReportFailure(jobId, snap);
    }
    // Runs whether or not the snapshot was deleted, since the clone has to go in either case.
    // Without a connection object the failure reported above stands.
    if (IsHyperVClone(node) && snap.ontap)
        RemoveHyperVClone(jobId, snap, deletedCount);
    // Comes last because the clone step can change the result both ways. It also overwrites a
    // deleted status that was set before the clone removal failed.
    if (!snap.counted)
        FailDeleteItem(node.pSnapInfo, snap.code, snap.reason);
}

} // namespace

std::int16_t DeleteRegSnaps(const std::vector<DeleteSnapFilerInfo> &list, KDUint64 jobId,
                            NAConnectionObjectCache &cache) {
    if (list.empty()) {
        Log(jobId, 0, "Size of delete snap list is 0. ");
        return 0;
    }
    std::int16_t deletedCount = 0;
    // Lives for the whole call, so it also covers items that are not next to each other in the
    // list.
    DeletedSnapshots deletedHere;
    for (const DeleteSnapFilerInfo &filer : list) {
        for (const DeleteSnapNode &node : filer.vSnaps) {
            RegSnap snap(filer, node);
            DeleteOne(jobId, cache, deletedHere, snap, deletedCount);
        }
    }
    return deletedCount;
}
