#include "snapshot/delete/DeleteRegSnaps.h"

#include "host/HostVocabulary.h"
#include "identify/LunCloneNames.h"
#include "kd/EvDebug.h"

#include <set>
#include <string>

namespace {

// One node of the list on its way through the deletion.
struct RegSnap {
    const DeleteSnapFilerInfo &filer;
    const DeleteSnapNode &node;
    ManageONTAP *ontap = nullptr;
    bool deleted = false;
    bool counted = false;
    bool noSnapshot = false; // a Hyper-V item whose volume has no such snapshot
};

void Log(KDUint64 jobId, int level, const std::string &text) {
    EvDebug().DebugJob(level, kDeleteRegTag, jobId, "%s", text.c_str());
}

bool IsHyperVClone(const DeleteSnapNode &node) {
    return node.pSnapInfo->IsStateFlagSet(SNAP_STATE_LUN_CLONE_INSTEAD_OF_SNAPSHOT);
}

// 7-mode: the snapshot is deleted only when the array says it is no SnapVault base.
bool Delete7Mode(KDUint64 jobId, ManageONTAP &ontap, const DeleteSnapNode &node) {
    const std::string what =
        "snapshot:[" + node.sSnapName + "]  on volume:[" + node.sVolumeName + "]";
    bool isBase = false;
    if (ontap.IsSnapshotSnapVaultBaseSnap(node.sVolumeName, node.sSnapName, isBase) != 1) {
        Log(jobId, -1, "Unable to determine if " + what + " is a SnapVault base snapshot.");
        return false;
    }
    if (isBase) {
        Log(jobId, -1,
            "Snapshot:[" + node.sSnapName + "]  on volume:[" + node.sVolumeName +
                "] is a SnapVault base snapshot.");
        return false;
    }
    Log(jobId, -1,
        "Snapshot:[" + node.sSnapName + "]  on volume:[" + node.sVolumeName +
            "] is *NOT* a SnapVault base snapshot.");
    bool busy = false;
    return ontap.DeleteOntapSnap(node.sVolumeName, node.sSnapName, busy) == 1;
}

bool DeleteOnArray(KDUint64 jobId, ManageONTAP &ontap, const DeleteSnapNode &node) {
    if (!ontap.IsCluster())
        return Delete7Mode(jobId, ontap, node);
    bool busy = false;
    return ontap.DeleteOntapSnap(node.sPath, node.sSnapName, busy) == 1;
}

void ReportFailure(KDUint64 jobId, RegSnap &snap) {
    std::string text;
    const int error = snap.ontap ? snap.ontap->GetLastError(text) : kNoConnectionObjectError;
    KDSO::SnapInfo *item = snap.node.pSnapInfo;
    if (IsHyperVClone(snap.node) && error == MO_ERR_NOT_FOUND) {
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
    item->SetStatus(KDSO::SNAP_STATUS_DELETE_FAILED);
    if (error == MO_ERR_SNAPSHOT_BUSY) {
        Log(jobId, -1, message + "Reason [Snapshot is busy]");
    } else if (error == MO_ERR_AUTHENTICATION) {
        const std::string &name =
            creds.sClusterName.empty() ? creds.sArrayName : creds.sClusterName;
        message += "Reason [Authorization failure]. Please verify the credentials for file "
                   "server:[" +
                   name + "]";
        Log(jobId, 5, message);
        item->SetErrorCode(HOST_ERR_AUTHENTICATION, message.c_str());
    } else if (!text.empty()) {
        Log(jobId, -1, text);
    }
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
    const bool removed = snap.ontap->UncloneLunFromSnap(snap.node.sVolumeName, snap.node.sSnapName,
                                                        clonePath) == 1 ||
                         snap.ontap->GetLastError() == MO_ERR_NOT_FOUND;
    if (!removed) {
        item->LogMessage(1, tag, "Failed to delete lun clone [%s]", clonePath.c_str());
        item->SetStatus(KDSO::SNAP_STATUS_DELETE_FAILED);
        if (snap.counted)
            --deletedCount;
        return;
    }
    if (snap.noSnapshot && !snap.counted) {
        item->SetStatus(KDSO::SNAP_STATUS_DELETED);
        ++deletedCount;
    }
}

// Items of devices on one volume share the volume's snapshot: it is deleted once per call.
typedef std::set<std::string> DeletedSnapshots;

std::string SnapshotKey(const RegSnap &snap) {
    return snap.filer.stFilerCreds.sArrayName + '|' + snap.node.sVolumeName + '|' +
           snap.node.sSnapName;
}

void DeleteOne(KDUint64 jobId, NAConnectionObjectCache &cache, DeletedSnapshots &deletedHere,
               RegSnap &snap, std::int16_t &deletedCount) {
    snap.ontap = cache.GetOntapConnectionObject(snap.filer.stFilerCreds.sArrayName,
                                                snap.node.pSnapInfo, 0, MONTAP_CONNECT_HTTP);
    const bool deletedBefore = deletedHere.count(SnapshotKey(snap)) != 0;
    if (deletedBefore)
        Log(jobId, 0,
            "Snapshot:[" + snap.node.sSnapName + "] on volume:[" + snap.node.sVolumeName +
                "] was deleted for an earlier item.");
    else if (snap.ontap && snap.ontap->OpenConnection() == 1)
        snap.deleted = DeleteOnArray(jobId, *snap.ontap, snap.node);
    if (snap.deleted)
        deletedHere.insert(SnapshotKey(snap));
    if (snap.deleted || deletedBefore) {
        Log(jobId, -1,
            "+++++++++ Successfully deleted snap:[" + snap.node.sSnapName + "] +++++++++");
        snap.node.pSnapInfo->SetStatus(KDSO::SNAP_STATUS_DELETED);
        ++deletedCount;
        snap.counted = true;
    } else {
        ReportFailure(jobId, snap);
    }
    if (IsHyperVClone(snap.node) && snap.ontap)
        RemoveHyperVClone(jobId, snap, deletedCount);
}

} // namespace

std::int16_t DeleteRegSnaps(const std::vector<DeleteSnapFilerInfo> &list, KDUint64 jobId,
                            NAConnectionObjectCache &cache) {
    if (list.empty()) {
        Log(jobId, 0, "Size of delete snap list is 0. ");
        return 0;
    }
    std::int16_t deletedCount = 0;
    DeletedSnapshots deletedHere;
    for (const DeleteSnapFilerInfo &filer : list) {
        for (const DeleteSnapNode &node : filer.vSnaps) {
            RegSnap snap{filer, node};
            DeleteOne(jobId, cache, deletedHere, snap, deletedCount);
        }
    }
    return deletedCount;
}
