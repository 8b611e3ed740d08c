#include "snapshot/delete/ReconcileSnaps.h"

#include "array/ConnectionCache.h"
#include "host/DebugHook.h"
#include "host/EntryFrame.h"
#include "host/HostVocabulary.h"
#include "identify/DfmSnapLocation.h"
#include "snapshot/ItemsNotReached.h"
#include "snapshot/SnapPlaceRead.h"
#include "snapshot/delete/DeleteItemLocation.h"
#include "snapshot/delete/DeleteOutcome.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Holds references to the two caches that are locals of ReconcileSnaps, so it must not outlive
// that call.
struct ReconcileCall {
    KDUint64 jobId;
    KDSO::KDOSUtil *util;
    NAArrayInfoCache &arrayCache;
    NAConnectionObjectCache &connections;
    // Array names exactly as the metadata gives them; the same array recorded under two names is
    // tried once for each.
    std::vector<std::string> unreachable;
    // Counts items with a settled answer: found, gone, or skipped because there is nothing to look
    // for. Items that could not be checked are left out.
    int reconciled = 0;
};

typedef SnapshotPlace Target;

// What looking at one place gave. ServerUnanswered: the snapshot is not at its recorded place
// and the management server could not say whether it moved the backup; MoveUnasked: nor could
// the server be asked, the recorded place being incomplete.
enum class Look { Found, NotThere, Unreachable, Unlisted, ServerUnanswered, MoveUnasked };

bool IsUnreachable(const ReconcileCall &call, const std::string &array) {
    return std::find(call.unreachable.begin(), call.unreachable.end(), array) !=
           call.unreachable.end();
}

// The format must take three strings, in the order array, snapshot, path. The status is left
// alone; only the error code and text are set.
void ReportUnreachable(KDSO::SnapInfo *item, const Target &target, const char *format) {
    item->LogMessage(2, kReconcileTag, format, target.creds.sArrayName.c_str(),
                     target.snapName.c_str(), target.path.c_str());
    const std::string text = "Array:[" + target.creds.sArrayName + "] not reachable.";
    item->SetErrorCode(HOST_ERR_ARRAY_NOT_REACHABLE, text.c_str());
}

// The connection to the target's array, opened; null (reported, and the array remembered as
// unreachable) when it cannot be opened.
ManageONTAP *Connect(ReconcileCall &call, KDSO::SnapInfo *item, KDSO::SnapInfo *owner,
                     const Target &target) {
    const std::string &array = target.creds.sArrayName;
    // Asked before the connection cache, so that many items on one dead array cost a single failed
    // attempt. Each item still gets its own log line and error.
    if (IsUnreachable(call, array)) {
        ReportUnreachable(item, target,
                          "Array [%s] is marked unreachable. Unable to check status of "
                          "snapshot[%s] for path [%s]. Continue with next snap.");
        return nullptr;
    }
    ManageONTAP *ontap =
        call.connections.GetOntapConnectionObject(array, owner, 0, MONTAP_CONNECT_HTTP);
    if (ontap && ontap->OpenConnection() == 1)
        return ontap;
    ReportUnreachable(item, target,
                      "Array [%s] not reachable. Unable to check status of snapshot[%s] for "
                      "path [%s]. Continue with next snap.");
    // A missing connection object and a failed open are remembered alike, and nothing removes the
    // name again during the call.
    call.unreachable.push_back(array);
    return nullptr;
}

bool ListSnapshots(KDSO::SnapInfo *item, ManageONTAP &ontap, const Target &target,
                   std::vector<SnapInfo_t> &snapshots) {
    // The connection is pointed at the path on a cluster and at the volume otherwise, and stays so
    // until it is reset below.
    ontap.SetVolume(ontap.IsCluster() ? target.path : target.volume);
    const bool listed = ontap.GetSnapList(snapshots) == 1;
    std::string error;
    int number = 0;
    // The error is fetched before the next call on the connection, so that resetting the volume
    // cannot replace it.
    if (!listed)
        number = ontap.GetLastError(error);
    // Reset on success and failure alike: the connection comes from a shared cache, and a later
    // user must not inherit this item's volume.
    ontap.SetVolume("");
    if (listed)
        return true;
    item->LogMessage(1, kReconcileTag,
                     "Warning:Unable find the snap status for snap:[%s] on volume:[%s] on "
                     "file server:[%s] : error : [%s]. Continuing with the next snap",
                     target.snapName.c_str(), target.volume.c_str(),
                     target.creds.sArrayName.c_str(), error.c_str());
    // Unanswered: the snapshot stays on record, and the item says why it was not checked.
    const std::string text = "Unable to check snapshot:[" + target.snapName + "] on volume:[" +
                             target.volume + "] of file server:[" + target.creds.sArrayName +
                             "]: the snapshots could not be listed. Error[" + error + "]";
    item->SetErrorCode(DeleteErrorCode(number), text.c_str());
    return false;
}

// Compares whole names, case included; a name that merely contains the wanted one is no match.
bool Holds(const std::vector<SnapInfo_t> &snapshots, const std::string &name) {
    return std::any_of(snapshots.begin(), snapshots.end(),
                       [&](const SnapInfo_t &snapshot) { return snapshot.sName == name; });
}

void LogFound(KDSO::SnapInfo *item, const std::string &snapName, const Target &target) {
    item->LogMessage(1, kReconcileTag, "Found the snap :[%s] on volume:[%s] on file server:[%s].",
                     snapName.c_str(), target.volume.c_str(), target.creds.sArrayName.c_str());
}

// Looks for the target's snapshot on its array; with a connection and a list on the way.
Look LookAt(ReconcileCall &call, KDSO::SnapInfo *item, KDSO::SnapInfo *owner, const Target &target,
            ManageONTAP *&ontap, std::vector<SnapInfo_t> &snapshots) {
    // Handed out to the caller because Reconcile later asks this same connection whether it is a
    // cluster. It is null exactly when the result is Unreachable.
    ontap = Connect(call, item, owner, target);
    if (!ontap)
        return Look::Unreachable;
    if (!ListSnapshots(item, *ontap, target, snapshots))
        return Look::Unlisted;
    // The list stays filled when the name is missing, so the search by suffix can reuse it without
    // asking the array again.
    if (!Holds(snapshots, target.snapName))
        return Look::NotThere;
    LogFound(item, target.snapName, target);
    return Look::Found;
}

// A cluster-mode secondary copy may hold the snapshot under the part of its name after the
// last '.'.
bool FoundBySuffix(KDSO::SnapInfo *item, const Target &target,
                   const std::vector<SnapInfo_t> &snapshots) {
    // For "daily.0412.snap7" the part is "snap7". A name without a dot, or one ending in a dot
    // such as "snap7.", gives an empty part and so no match.
    const std::string::size_type dot = target.snapName.rfind('.');
    const std::string part =
        dot == std::string::npos ? std::string() : target.snapName.substr(dot + 1);
    if (part.empty())
        return false;
    item->LogMessage(1, kReconcileTag,
                     "Check if snap :[%s] is present on volume:[%s] on file server:[%s].",
                     part.c_str(), target.volume.c_str(), target.creds.sArrayName.c_str());
    if (!Holds(snapshots, part))
        return false;
    LogFound(item, part, target);
    return true;
}

// A secondary snapshot not at its recorded place: where the server moved it, if it did.
Look LookWhereMoved(ReconcileCall &call, KDSO::SnapInfo *item, const DfmItemLocation &where,
                    Target &target, ManageONTAP *&ontap, std::vector<SnapInfo_t> &snapshots) {
    Target moved = target;
    bool answered = false;
    if (!CheckIfDFMSnapHasMoved(
            call.jobId, item, call.util, where.serverCreds, where.FirstBackupInstanceId(),
            where.dataSetId, where.storageServiceId, where.storageServiceNodeId,
            where.primary.creds, where.primary.volume, where.primary.snapName, where.primary.path,
            moved.creds, moved.volume, moved.snapName, moved.path, &answered)) {
        if (answered)
            return Look::NotThere;
        return DFMMoveQuestionIncomplete(where.serverCreds, where.primary.creds,
                                         where.primary.volume, where.primary.snapName,
                                         where.primary.path, target.creds, target.volume,
                                         target.snapName, target.path)
                   ? Look::MoveUnasked
                   : Look::ServerUnanswered;
    }
    item->LogMessage(1, kReconcileTag, "%s", "Detected that the DFM snapshot has moved.");
    target = moved;
    std::vector<SnapInfo_t> movedList;
    const Look look = LookAt(call, item, nullptr, target, ontap, movedList);
    if (look == Look::NotThere || look == Look::Found)
        snapshots = movedList;
    return look;
}

// Goes from the cheapest look to the least exact. Target, connection and list must always describe
// the same place when the suffix is tried: the recorded one if the backup did not move, the new
// one if it did.
Look Reconcile(ReconcileCall &call, KDSO::SnapInfo *item, const DfmItemLocation &where,
               Target &target, bool isDfm) {
    ManageONTAP *ontap = nullptr;
    std::vector<SnapInfo_t> snapshots;
    Look look = LookAt(call, item, item, target, ontap, snapshots);
    // A found snapshot and a failed look both end here. Items that are not secondary copies stop
    // at the first answer, without a question to the server or a suffix search.
    if (look != Look::NotThere || !isDfm)
        return look;
    look = LookWhereMoved(call, item, where, target, ontap, snapshots);
    if (look != Look::NotThere)
        return look;
    // Example: the target is "daily.0412.snap7" and the cluster's list holds only "snap7". The
    // full name failed, the suffix matches, and the item counts as found rather than deleted.
    return ontap && ontap->IsCluster() && FoundBySuffix(item, target, snapshots) ? Look::Found
                                                                                 : Look::NotThere;
}

// "Not answered" is not "not moved": the item keeps its state, as with an unreachable array.
void ReportServerUnanswered(KDSO::SnapInfo *item, const DfmItemLocation &where,
                            const Target &target, Look look) {
    const std::string &server = where.serverCreds.sArrayName;
    const bool unasked = look == Look::MoveUnasked;
    const std::string text =
        "Snapshot:[" + target.snapName + "] is not on volume:[" + target.volume +
        "] of file server:[" + target.creds.sArrayName + "] and " +
        (unasked ? "its recorded primary or secondary location is incomplete, so OCUM/DFM "
                   "server:[" +
                       server + "] could not be asked where the backup is now."
                 : "OCUM/DFM server:[" + server + "] could not say where the backup is now.");
    item->LogMessage(2, kReconcileTag, "%s", text.c_str());
    item->SetErrorCode(unasked ? HOST_ERR_SNAPSHOT_INFO_UNREADABLE : HOST_ERR_ARRAY_NOT_REACHABLE,
                       text.c_str());
}

// False when the loop must end.
bool ReconcileOne(ReconcileCall &call, KDSO::SnapInfo *item) {
    DfmItemLocation where;
    if (!ReadDfmItemLocation(call.jobId, item, call.util, &call.arrayCache, where)) {
        ReportUnreadableLocation(item);
        return false;
    }
    Target target;
    if (where.isSecondary) {
        item->LogMessage(2, kReconcileTag,
                         "DFM Meta data in SnapShot - this is a snapshot on secondary copy. "
                         "Secondary filer name [%s].",
                         where.secondary.creds.sArrayName.c_str());
        target = where.secondary;
    } else if (!ReadSnapPlace(call.jobId, call.util, item, kReconcileTag, &call.arrayCache,
                              target.creds, target.volume, target.snapName, target.path)) {
        return false;
    }
    const Look look = Reconcile(call, item, where, target, where.isSecondary);
    const bool serverUnanswered = look == Look::ServerUnanswered || look == Look::MoveUnasked;
    if (serverUnanswered)
        ReportServerUnanswered(item, where, target, look);
    if (look == Look::Unreachable || look == Look::Unlisted || serverUnanswered)
        return true;
    if (look == Look::NotThere) {
        item->LogMessage(1, kReconcileTag,
                         "Warning:Unable find the snap :[%s] on volume:[%s] on file "
                         "server:[%s]:Seems to have been deleted ",
                         target.snapName.c_str(), target.volume.c_str(),
                         target.creds.sArrayName.c_str());
        item->SetStatus(KDSO::SNAP_STATUS_NOT_ON_ARRAY);
    }
    ++call.reconciled;
    return true;
}

// False when the loop must end.
bool Visit(ReconcileCall &call, KDSO::SnapInfo *item, std::int16_t count, bool first) {
    // The order of the tests matters: all three skips come before ReconcileOne, because an item
    // without a snapshot could have no readable location and would then end the loop for the items
    // after it.
    if (first)
        item->LogMessage(1, kReconcileTag, "++++++ Number of snaps to reconcile [%d] ++++++",
                         count);
    item->LogMessage(1, kReconcileTag, "%s", "++++++++++++++++++++++++++++++++");
    const int replication = item->GetReplicationStatus();
    if (replication != 0) {
        item->LogMessage(1, kReconcileTag,
                         "Snap replication status is set to [%d]. Skipping the snap for "
                         "reconciliation.",
                         replication);
        ++call.reconciled;
        return true;
    }
    if (item->GetStatus() == KDSO::SNAP_STATUS_PREPARE_FAILED) {
        item->ReportMessage(1, "Prepare failed for the snapshot and hence no hardware snapshot "
                               "was created. Skipping the snap for reconciliation.");
        ++call.reconciled;
        return true;
    }
    // Without this skip the look would answer NotThere and the item would get state 24, although
    // its backup is a clone.
    if (item->IsStateFlagSet(SNAP_STATE_LUN_CLONE_INSTEAD_OF_SNAPSHOT)) {
        // Snapshot creation cloned the LUN instead: the missing snapshot says nothing.
        item->LogMessage(1, kReconcileTag, "%s",
                         "The backup is a lun clone made for a HyperV snap backup job; there is "
                         "no snapshot to look for.");
        ++call.reconciled;
        return true;
    }
    return ReconcileOne(call, item);
}

int ReconcileSnaps(KDSO::SnapInfo **items, std::int16_t count, KDSO::KDOSUtil *util,
                   KDUint64 jobId) {
    // Declared before connections, which holds its address and must be destroyed first.
    NAArrayInfoCache arrayCache(jobId);
    NAConnectionObjectCache connections(jobId, util, &arrayCache);
    ReconcileCall call{jobId, util, arrayCache, connections, {}};
    // Null entries of the host's array are passed over; they count as not reconciled. The
    // items after the one whose location ended the loop keep their state, and say why they
    // were not checked.
    bool first = true;
    // A null array runs the loop zero times and leaves the count at 0. The index is the host's
    // own, nulls included, because the stop message and ReportItemsNotReached use it to name
    // positions.
    for (int i = 0; items && i < count; ++i) {
        if (!items[i])
            continue;
        if (!Visit(call, items[i], count, first)) {
            ReportItemsNotReached(items, count, i,
                                  {kReconcileTag, HOST_ERR_SNAPSHOT_INFO_UNREADABLE,
                                   "Not reconciled: the call stopped at " + HostItemNumber(i) +
                                       ", whose snapshot location could not be read."});
            break;
        }
        // Cleared only after a non-null item, so leading null entries do not swallow the opening
        // log line.
        first = false;
    }
    // Also reached after an early stop. With 4 entries, the first found and the second unreadable,
    // the call is ComputeResultCode(1, 4).
    const int result = ComputeResultCode(call.reconciled, count);
    DebugWaitFor("reconcile.debug");
    return result;
}

} // namespace

// RunItemsCall provides the job id and calls ReconcileSnaps with it.
extern "C" int kdso_reconcileSnaps(KDSO::SnapInfo **items, std::int16_t count,
                                   KDSO::KDOSUtil *util) {
    return RunItemsCall(ReconcileSnaps, items, count, util, kReconcileTag,
                        "Error: Unable to set up the reconcile call.");
}
