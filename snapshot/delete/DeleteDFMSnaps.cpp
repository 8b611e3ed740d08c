#include "snapshot/delete/DeleteDFMSnaps.h"

#include "host/HostVocabulary.h"
#include "identify/DfmSnapLocation.h"
#include "kd/EvDebug.h"
#include "ontap/OntapErrors.h"
#include "snapshot/delete/DeleteOutcome.h"

#include <string>

namespace {

// Where the server says a backup is: starts as the node's own place.
struct Location {
    _NAArrayNameAndCreds creds;
    std::string volume;
    std::string snapName;
    std::string path;
};

// One node of the list on its way through the deletion.
struct DfmSnap {
    DfmSnap(const DeleteSnapDFMServerInfo &s, const DeleteSnapFilerInfo &f, const DeleteSnapNode &n,
            ManageONTAPDFMBase *d, DeletedSnapshots &deleted)
        : server(s), filer(f), node(n), dfm(d), deletedHere(deleted) {}

    const DeleteSnapDFMServerInfo &server;
    const DeleteSnapFilerInfo &filer;
    const DeleteSnapNode &node;
    ManageONTAPDFMBase *dfm = nullptr;
    DeletedSnapshots &deletedHere; // by the file-server step of earlier items of the call
    ManageONTAP *ontap = nullptr;
    bool secondary = false;
    bool isBase = false;
    bool instancesKept = false;    // kind 1: the item's backup instances stay on the server
    bool instancesDeleted = false; // kind 1: the server was asked to delete at least one
    // Result of the server step, not of the file-server deletion. DeleteOne goes near the snapshot
    // itself only when this is true.
    bool done = false;
    // True while this item has one in deletedCount. It keeps the item from being counted twice and
    // tells DeleteOnFileServer whether there is one to take back.
    bool counted = false;
    // Why the item is not deleted, for the item's error code and text.
    int code = 0;
    std::string reason;
};

void Log(KDUint64 jobId, int level, const std::string &text) {
    // The text goes in as an argument of "%s", so a percent sign in a path or snapshot name is not
    // read as a format.
    EvDebug().DebugJob(level, kDeleteDfmTag, jobId, "%s", text.c_str());
}

const std::string &ServerName(const DfmSnap &snap) {
    return snap.server.stDFMServerCreds.sArrayName;
}

// Names the recorded place of the snapshot, even when the failed step was tried at the place it
// moved to.
std::string FailureLine(const DfmSnap &snap) {
    return "Error:Unable to delete DFM snap:[" + snap.node.sSnapName + "] on volume [" +
           snap.node.sVolumeName + "], filer [" + snap.filer.stFilerCreds.sArrayName +
           "], DFM Server [" + ServerName(snap) + "]";
}

// Records why the step failed, with the management server's last error.
void ServerStepFailed(DfmSnap &snap, const std::string &step) {
    // Call this before anything else is asked of the server: the number and the text both come
    // from the connection's last error.
    std::string text;
    snap.code = DeleteErrorCode(snap.dfm->GetOntap().GetLastError(text));
    snap.reason = Reason(step, text);
}

// Only DeleteOnFileServer adds to the record, after a deletion that succeeded, so true means this
// very call removed the snapshot.
bool DeletedEarlier(const DfmSnap &snap) {
    return snap.deletedHere.Has(snap.filer.stFilerCreds.sArrayName, snap.node.sVolumeName,
                                snap.node.sSnapName);
}

// False when the array did not answer: the snapshot is then kept and the item fails. A
// snapshot the array says it does not hold is no base.
bool CheckBase(KDUint64 jobId, DfmSnap &snap) {
    const std::string snapshot =
        "snapshot:[" + snap.node.sSnapName + "]  on volume:[" + snap.node.sVolumeName + "]";
    const std::string Snapshot =
        "Snapshot:[" + snap.node.sSnapName + "]  on volume:[" + snap.node.sVolumeName + "]";
    bool isBase = false;
    if (snap.ontap->IsSnapshotSnapVaultBaseSnap(snap.node.sVolumeName, snap.node.sSnapName,
                                                isBase) != 1) {
        std::string text;
        const int error = snap.ontap->GetLastError(text);
        if (error == MO_ERR_NOT_FOUND && DeletedEarlier(snap)) {
            Log(jobId, 0, Snapshot + " was deleted for an earlier item.");
            return true;
        }
        Log(jobId, -1, "Unable to determine if " + snapshot + " is a SnapVault base snapshot.");
        if (error == MO_ERR_NOT_FOUND) {
            Log(jobId, 0, text + ": it is no SnapVault base snapshot.");
            return true;
        }
        snap.code = DeleteErrorCode(error);
        snap.reason = Reason("Unable to determine if it is a SnapVault base snapshot", text);
        return false;
    }
    snap.isBase = isBase;
    Log(jobId, -1,
        Snapshot +
            (isBase ? " is a SnapVault base snapshot." : " is *NOT* a SnapVault base snapshot."));
    return true;
}

// One backup instance let go by the server; one the server no longer has (54) is gone
// already, as when another item of the same snapshot deleted it.
bool DeleteBackupInstance(KDUint64 jobId, DfmSnap &snap, std::int32_t id) {
    // Both ways to true mean that the server holds no such instance any more, which is all the
    // caller needs to go on.
    if (snap.dfm->DFMDeleteBackupInstance(id) == 1)
        return true;
    if (snap.dfm->GetOntap().GetLastError() == MO_ERR_NOT_FOUND_ON_SERVER) {
        Log(jobId, 0,
            "Backup instance id :[" + std::to_string(id) + "] is no longer on DFM server :[" +
                ServerName(snap) + "].");
        return true;
    }
    ServerStepFailed(snap, "Backup instance [" + std::to_string(id) + "] not deleted");
    return false;
}

// Kind 1: the server deletes the node's backup instances.
void DeleteBackupInstances(KDUint64 jobId, DfmSnap &snap) {
    if (!CheckBase(jobId, snap))
        return;
    KDSO::SnapInfo *item = snap.node.pSnapInfo;
    snap.instancesKept = item->IsOptionSet(SNAP_OPT_LREP_DESTINATION) &&
                         !item->IsOptionSet(SNAP_OPT_DFM_LREP_DELETE);
    snap.done = true;
    for (std::int32_t id : snap.node.vBackupInstanceIds) {
        const std::string instance = "backupinstance id :[" + std::to_string(id) +
                                     "] from DFM server :[" + ServerName(snap) + "]";
        if (snap.instancesKept) {
            Log(jobId, 0, "Not deleting " + instance);
            continue;
        }
        Log(jobId, 0, "Deleting " + instance);
        snap.instancesDeleted = true;
        if (!DeleteBackupInstance(jobId, snap, id))
            snap.done = false;
    }
}

// Kind 1: the server step went through, but the snapshot is the base of a SnapVault
// relationship and stays on its file server: the item stays at 21 and says why. Once the
// server has deleted its backup instances, no later job has anything left to do for it: it
// counts as deleted.
void KeepBase(KDUint64 jobId, DfmSnap &snap, std::int16_t &deletedCount) {
    const std::string instances =
        snap.instancesKept
            ? "Its backup instances are kept on DFM server [" + ServerName(snap) +
                  "] for a replication destination"
            : "Its backup instances were released by DFM server [" + ServerName(snap) + "]";
    snap.code = HOST_ERR_SNAPSHOT_FAILED;
    snap.reason = "Reason [" + instances +
                  "; the snapshot is kept as the base snapshot of a SnapVault relationship]";
    Log(jobId, -1, FailureLine(snap) + ". " + snap.reason);
    FailDeleteItem(snap.node.pSnapInfo, snap.code, FailureLine(snap) + ". " + snap.reason);
    if (!snap.instancesDeleted)
        return;
    ++deletedCount;
    snap.counted = true;
}

bool Moved(const Location &moved, const DfmSnap &snap) {
    // The volume is not compared, because marking a snapshot goes by file server, path and
    // snapshot name. The comparison is exact, so a difference in case alone counts as a move.
    return moved.creds.sArrayName != snap.filer.stFilerCreds.sArrayName ||
           moved.path != snap.node.sPath || moved.snapName != snap.node.sSnapName;
}

// Must run before the new place is marked, so that the log shows both places even if the marking
// fails.
void LogMove(KDUint64 jobId, const DfmSnap &snap, const Location &moved) {
    Log(jobId, 0, "Snapshot location has changed.");
    Log(jobId, 0, "Old filer name : [" + snap.filer.stFilerCreds.sArrayName + "].");
    Log(jobId, 0, "Old Path\t\t: [" + snap.node.sPath + "].");
    Log(jobId, 0, "Old snapshot name : [" + snap.node.sSnapName + "].");
    Log(jobId, 0, "New filer name : [" + moved.creds.sArrayName + "].");
    Log(jobId, 0, "New Path\t\t: [" + moved.path + "].");
    Log(jobId, 0, "New snapshot name : [" + moved.snapName + "].");
}

// The question where the backup moved needs the whole recorded primary and secondary place.
bool MoveQuestionIncomplete(const DfmSnap &snap, const Location &moved) {
    const DeleteSnapNode &node = snap.node;
    return DFMMoveQuestionIncomplete(snap.server.stDFMServerCreds, node.stPrimaryCreds,
                                     node.sPrimaryVolumeName, node.sPrimarySnapName,
                                     node.sPrimaryPath, moved.creds, moved.volume, moved.snapName,
                                     moved.path);
}

void MoveUnanswered(DfmSnap &snap, const Location &moved) {
    const std::string notThere = "Reason [The snapshot is not at its recorded place and ";
    // Tells a question that could not be put from one that got no answer. Either text replaces the
    // reason left by the failed marking, which said only that the server did not know the
    // snapshot.
    if (MoveQuestionIncomplete(snap, moved)) {
        snap.code = HOST_ERR_SNAPSHOT_INFO_UNREADABLE;
        snap.reason = notThere + "its recorded primary or secondary location is incomplete, so "
                                 "the OCUM server could not be asked where the backup is now]";
    } else {
        snap.code = HOST_ERR_ARRAY_NOT_REACHABLE;
        snap.reason = notThere + "the OCUM server could not say where the backup is now]";
    }
}

// The server did not find the snapshot at its place: try where it moved it.
// False when the server could not say where the backup is: it may lie elsewhere, so the
// snapshot is not taken for gone.
bool FollowMove(KDUint64 jobId, DfmSnap &snap, Location &moved) {
    const DeleteSnapNode &node = snap.node;
    // Stays false unless the check sets it, so a check that gives up early reads as no answer.
    bool answered = false;
    // The recorded place goes in through moved, and the place the server names is read from it
    // afterwards. A move is followed only if the check returns true and the place really differs.
    if (!CheckIfDFMSnapHasMoved(jobId, node.pSnapInfo, node.pOSUtil, snap.server.stDFMServerCreds,
                                0, node.sDataSetId, node.sStorageServiceId,
                                node.sStorageServiceNodeId, node.stPrimaryCreds,
                                node.sPrimaryVolumeName, node.sPrimarySnapName, node.sPrimaryPath,
                                moved.creds, moved.volume, moved.snapName, moved.path, &answered) ||
        !Moved(moved, snap)) {
        if (!answered)
            MoveUnanswered(snap, moved);
        // Answered but not moved returns true with done false, which sends the caller on to the
        // volume check. Unanswered returns false, which keeps it away from there.
        return answered;
    }
    LogMove(jobId, snap, moved);
    // The marking is repeated with the new place. The node itself keeps the recorded one, which
    // later messages and the file-server step still use.
    snap.done = snap.dfm->DFMMarkSnapshotForDeletion(moved.creds, moved.path, moved.snapName) == 1;
    // A second failure replaces the code and reason of the first, so the item names the place that
    // was tried last.
    if (!snap.done)
        ServerStepFailed(snap, "The OCUM server did not mark the moved snapshot at [" +
                                   moved.creds.sArrayName + ":" + moved.path + "] for deletion");
    return true;
}

// The snapshot is not found anywhere: gone for good while its volume is healthy, or when the
// server fails the listing for not knowing the volume. A listing that succeeds without a
// volume does not say so: the item is kept.
void CheckVolume(KDUint64 jobId, DfmSnap &snap, const Location &moved) {
    // File server and path are switched together. If either one is empty, both fall back to the
    // recorded place, so the server is never asked about a path of one place on the file server of
    // the other.
    const bool useMoved = !moved.creds.sArrayName.empty() && !moved.path.empty();
    const std::string &array =
        useMoved ? moved.creds.sArrayName : snap.filer.stFilerCreds.sArrayName;
    const std::string &path = useMoved ? moved.path : snap.node.sPath;
    const std::string where = "Volume for path[" + path + "] on filer[" + array + "]";
    std::vector<VolumeInfo_t> volumes;
    const bool listed = snap.dfm->DFMVolumeList(volumes, array, path) == 1;
    if (listed && !volumes.empty()) {
        // Only the first volume of the listing is looked at, and its state must be 1 for the
        // missing snapshot to count as deleted.
        if (volumes.front().iState == 1) {
            Log(jobId, 0,
                where + " is online as per OCUM server[" + ServerName(snap) +
                    "]. Treating snap deletion as success since snapshot not found.");
            snap.done = true;
        } else {
            const std::string text = where + " is not online as per OCUM server[" +
                                     ServerName(snap) +
                                     "] and hence the snapshot cannot be marked for deletion. "
                                     "Snap deletion will be tried on next attempt.";
            Log(jobId, 0, text);
            // An offline volume can hide a snapshot that still exists, so the item fails and can
            // be tried again.
            snap.code = HOST_ERR_VOLUME_OFFLINE;
            snap.reason = "Reason [" + text + "]";
        }
    } else if (!listed && snap.dfm->GetOntap().GetLastError() == MO_ERR_NO_VOLUME) {
        Log(jobId, 0,
            where + " is not seen by OCUM server[" + ServerName(snap) +
                "]. Treating this as success");
        snap.done = true;
    } else {
        std::string text;
        const int error = snap.dfm->GetOntap().GetLastError(text);
        // A listing that succeeded without a volume left no error of its own. The last error would
        // then belong to some earlier call, so a fixed code and an empty text are used instead.
        snap.code = listed ? HOST_ERR_SNAPSHOT_FAILED : DeleteErrorCode(error);
        snap.reason = Reason("The snapshot is not found and OCUM server [" + ServerName(snap) +
                                 "] could not say whether its volume for path[" + path +
                                 "] on filer[" + array + "] is online",
                             listed ? std::string() : text);
    }
}

// Any kind other than 1: the server marks the snapshot for deletion.
void MarkForDeletion(KDUint64 jobId, DfmSnap &snap, std::int16_t &deletedCount) {
    const DeleteSnapNode &node = snap.node;
    // A copy, so following a move never changes the node. For a primary copy it stays at the
    // recorded place, and CheckVolume asks about that.
    Location moved{snap.filer.stFilerCreds, node.sVolumeName, node.sSnapName, node.sPath};
    snap.done = snap.dfm->DFMMarkSnapshotForDeletion(snap.filer.stFilerCreds, node.sPath,
                                                     node.sSnapName) == 1;
    // Recorded at once, while the error is fresh. If a later step sets done after all, the code
    // and reason are simply not used.
    if (!snap.done)
        ServerStepFailed(snap, "The OCUM server did not mark the snapshot for deletion");
    if (!snap.done && snap.dfm->GetOntap().GetLastError() == MO_ERR_NOT_FOUND_ON_SERVER) {
        // Only a secondary copy is followed. For a primary one the question is skipped and counts
        // as answered, which leads straight to the volume check.
        const bool answered = !snap.secondary || FollowMove(jobId, snap, moved);
        // The error is read again because FollowMove may have tried a second marking. If that
        // failed for another reason, such as a lost connection, its code and text stand and the
        // volume is not consulted.
        if (answered && !snap.done &&
            snap.dfm->GetOntap().GetLastError() == MO_ERR_NOT_FOUND_ON_SERVER)
            CheckVolume(jobId, snap, moved);
    }
    if (!snap.done)
        return;
    Log(jobId, -1,
        "+++++++++ Successfully marked snap:[" + node.sSnapName + "] for deletion+++++++++");
    // For a snapshot on a cluster this is the final state. On a file server that is no cluster,
    // DeleteOnFileServer can still turn the item back to failed.
    node.pSnapInfo->SetStatus(KDSO::SNAP_STATUS_DELETED);
    ++deletedCount;
    snap.counted = true;
}

// The 7-mode snapshot itself, once the server has let go of it.
void DeleteOnFileServer(KDUint64 jobId, DfmSnap &snap, std::int16_t &deletedCount) {
    const DeleteSnapNode &node = snap.node;
    const std::string &array = snap.filer.stFilerCreds.sArrayName;
    bool busy = false;
    // Uses the recorded volume and snapshot name. The result is taken together with the record of
    // earlier deletions before it is judged a failure.
    bool deleted = snap.ontap->DeleteOntapSnap(node.sVolumeName, node.sSnapName, busy) == 1;
    if (deleted)
        snap.deletedHere.Add(array, node.sVolumeName, node.sSnapName);
    else if (snap.ontap->GetLastError() == MO_ERR_NOT_FOUND && DeletedEarlier(snap)) {
        Log(jobId, 0,
            "Snapshot:[" + node.sSnapName + "] on volume:[" + node.sVolumeName +
                "] was deleted for an earlier item.");
        // The shared snapshot is gone as this item wanted, so the item counts as deleted like the
        // one that removed it.
        deleted = true;
    }
    // A primary snapshot that the file server keeps is not deleted, whatever the server did. If
    // marking had raised the count from 4 to 5, it drops to 4 again here. A secondary copy skips
    // this branch and is forgiven below.
    if (!deleted && !snap.secondary) {
        std::string text;
        const int error = snap.ontap->GetLastError(text);
        Log(jobId, -1, text);
        snap.code = DeleteErrorCode(error);
        snap.reason = "Failed to delete snapshot:[" + node.sSnapName + "] of volume:[" +
                      node.sVolumeName + "] on file server:[" + array + "]. " +
                      Reason("The file server refused the deletion", text);
        if (error == MO_ERR_SNAPSHOT_BUSY)
            Log(jobId, -1,
                "Snapshot [" + node.sSnapName + "] on volume [" + node.sVolumeName +
                    "], file server [" + array + "]: " +
                    "Error:Unable to delete snap because snap is busy, continuing "
                    "with the next snap");
        // Marked for deletion on the server, but still on the file server: not deleted.
        if (snap.counted)
            --deletedCount;
        snap.counted = false;
        FailDeleteItem(node.pSnapInfo, snap.code, snap.reason);
        return;
    }
    // Reached only for a secondary copy. The forgiven snapshot is not put into deletedHere, so a
    // later item cannot mistake it for one that was removed.
    if (!deleted)
        Log(jobId, -1,
            "Failed to physically delete snapshot[" + node.sSnapName + "] on volume[" +
                node.sVolumeName + "], file server[" + array +
                "].. Ignoring the failure since snapshot is deleted from OCUM server.");
    Log(jobId, -1, "+++++++++ Successfully deleted snap:[" + node.sSnapName + "] +++++++++");
    node.pSnapInfo->SetStatus(KDSO::SNAP_STATUS_DELETED);
    // After a marking the item is already counted. After the 7-mode step it is not, and this is
    // where it adds its one.
    if (!snap.counted)
        ++deletedCount;
    snap.counted = true;
}

void DeleteOne(KDUint64 jobId, NAConnectionObjectCache &cache, eDFMType kind, DfmSnap &snap,
               std::int16_t &deletedCount) {
    const DeleteSnapNode &node = snap.node;
    const std::string &array = snap.filer.stFilerCreds.sArrayName;
    snap.ontap = cache.GetOntapConnectionObject(array, node.pSnapInfo, 0, MONTAP_CONNECT_HTTP);
    if (!snap.ontap || snap.ontap->OpenConnection() != 1) {
        const std::string line = "Failed to get connection object for file server[" + array + "]";
        Log(jobId, -1, line);
        std::string text;
        const int error = snap.ontap ? snap.ontap->GetLastError(text) : kNoConnectionObjectError;
        FailDeleteItem(node.pSnapInfo, DeleteErrorCode(error),
                       FailureLine(snap) + ". " + Reason(line, text));
        return;
    }
    snap.secondary = (node.pSnapInfo->GetOptions() & SNAP_OPTIONS_SECONDARY_COPY) != 0;
    if (kind == DFM_TYPE_7MODE)
        DeleteBackupInstances(jobId, snap);
    else
        MarkForDeletion(jobId, snap, deletedCount);
    if (!snap.done) {
        Log(jobId, -1, FailureLine(snap));
        FailDeleteItem(node.pSnapInfo, snap.code ? snap.code : HOST_ERR_SNAPSHOT_FAILED,
                       FailureLine(snap) + ". " + snap.reason);
    } else if (snap.isBase) {
        KeepBase(jobId, snap, deletedCount);
    } else if (!snap.ontap->IsCluster()) {
        DeleteOnFileServer(jobId, snap, deletedCount);
    }
}

// Every snapshot of a management server that cannot be reached stays where it is.
void FailServerItems(const DeleteSnapDFMServerInfo &server, const std::string &line) {
    // None of these items has been counted yet, so deletedCount needs no correction.
    for (const DeleteSnapFilerInfo &filer : server.vFilers)
        for (const DeleteSnapNode &node : filer.vSnaps)
            FailDeleteItem(node.pSnapInfo, HOST_ERR_ARRAY_NOT_REACHABLE,
                           "Snapshot:[" + node.sSnapName + "] on volume:[" + node.sVolumeName +
                               "] not deleted. Reason [" + line + "]");
}

} // namespace

std::int16_t DeleteDFMSnaps(const std::vector<DeleteSnapDFMServerInfo> &list, KDUint64 jobId,
                            NAConnectionObjectCache &cache) {
    if (list.empty()) {
        Log(jobId, 0, "Size of delete snap list is 0. ");
        return 0;
    }
    std::int16_t deletedCount = 0;
    // One record for all servers, so a snapshot listed under two of them is still recognised when
    // the second item comes.
    DeletedSnapshots deletedHere;
    for (const DeleteSnapDFMServerInfo &server : list) {
        const std::string &name = server.stDFMServerCreds.sArrayName;
        eDFMType kind = DFM_TYPE_NONE;
        ManageONTAPDFMBase *dfm = cache.GetOCUMConnectionObject(name, kind, 0);
        // Fails the items of this server only; the loop goes on with the next one.
        if (!dfm) {
            const std::string line = "Failed to create ontap object for oncommand server:[" +
                                     (name.empty() ? std::string("EMPTY") : name) + "].";
            Log(jobId, 0, line);
            FailServerItems(server, line);
            continue;
        }
        for (const DeleteSnapFilerInfo &filer : server.vFilers) {
            for (const DeleteSnapNode &node : filer.vSnaps) {
                // Built anew for each node, so no flag, code or reason carries over from the item
                // before. What one item leaves to the next is the count and deletedHere.
                DfmSnap snap(server, filer, node, dfm, deletedHere);
                DeleteOne(jobId, cache, kind, snap, deletedCount);
            }
        }
    }
    return deletedCount;
}
