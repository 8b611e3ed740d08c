#include "snapshot/backup/SnapCloneMoves.h"

#include "array/SetOntapObject.h"
#include "host/HostVocabulary.h"
#include "identify/SnapLocation.h"
#include "kd/EvDebug.h"
#include "snapshot/ArrayErrorMap.h"

namespace {

const char *const kExcludeSuffix = "_exclude";

// Where the source LUN and the clone LUN of a clone device are.
struct ClonePaths {
    _NAArrayNameAndCreds entry; // the source's array
    std::string sourcePath;
    std::string clonePath;
};

bool ReadClonePaths(SnapCallState &call, KDSO::SnapInfo *item, ClonePaths &paths) {
    std::string volume, snapshot;
    if (!GetVolumeAndFilerInfoFromSnap(call.jobId, call.util, item, paths.entry, volume, snapshot,
                                       paths.sourcePath, &call.arrayCache, false)) {
        call.Fail(item, HOST_ERR_SNAPSHOT_FAILED,
                  std::string(kSnapTag) +
                      ": Error:Unable to get the filer and volume information from the "
                      "snap information");
        return false;
    }
    EvDebug().DebugJob(0, kSnapTag, call.jobId, "%s", "This seems to be a snap of a clone.");
    _NAArrayNameAndCreds cloneEntry;
    std::string cloneVolume, cloneSnapshot;
    if (!GetVolumeAndFilerInfoFromSnap(call.jobId, call.util, item, cloneEntry, cloneVolume,
                                       cloneSnapshot, paths.clonePath, &call.arrayCache, true)) {
        call.Fail(item, HOST_ERR_SNAPSHOT_FAILED,
                  std::string(kSnapTag) +
                      ": Error:This seems to be a snap of a clone but the clone UUID "
                      "seems to be missing. Unable to get the filer and volume "
                      "information from the clone information");
        return false;
    }
    return true;
}

bool Rename(SnapCallState &call, ManageONTAP &ontap, const std::string &from,
            const std::string &to) {
    EvDebug().DebugJob(0, kSnapTag, call.jobId, "Renaming [%s] to [%s].", from.c_str(), to.c_str());
    return ontap.LunRename(from, to) == 1;
}

std::string RenameFailure(const std::string &from, const std::string &to,
                          const std::string &error) {
    return "Unable to rename [" + from + "] to [" + to + "].Error [" + error + "]";
}

// Moves the LUNs of one clone device; false when a move failed (reported).
bool MoveDeviceLuns(SnapCallState &call, KDSO::SnapInfo *item, std::vector<LunsRenamed> &moves) {
    ClonePaths paths;
    if (!ReadClonePaths(call, item, paths))
        return false;
    ManageONTAP ontap(call.jobId);
    SetONTAPObject(ontap, paths.entry, nullptr, ReadConnectType(call, item, item));
    const std::string excluded = paths.sourcePath + kExcludeSuffix;
    if (!Rename(call, ontap, paths.sourcePath, excluded)) {
        std::string text;
        const std::uint32_t error = static_cast<std::uint32_t>(ontap.GetLastError(text));
        std::uint32_t code = 0;
        MontapErrToMM(error, code, text);
        call.Fail(item, static_cast<int>(code), RenameFailure(paths.sourcePath, excluded, text));
        return false;
    }
    LunsRenamed move;
    move.pSnapInfo = item;
    move.bSrcRenamed = true;
    move.bCloneRenamed = Rename(call, ontap, paths.clonePath, paths.sourcePath);
    moves.push_back(move);
    if (move.bCloneRenamed)
        return true;
    std::string text;
    ontap.GetLastError(text);
    call.Fail(item, HOST_ERR_SNAPSHOT_FAILED,
              RenameFailure(paths.clonePath, paths.sourcePath, text));
    return false;
}

std::string LastErrorText(const ManageONTAP *ontap) {
    std::string text;
    if (ontap)
        ontap->GetLastError(text);
    return text;
}

// The moves of one device still to be undone.
struct PendingMoves {
    bool clone = false;  // the clone LUN still lies at the source path
    bool source = false; // the source LUN still lies at its path + "_exclude"
};

// Undoes the pending moves on ontap, clone first, then source; false with the failing
// rename's text in failure when one fails (what it did not undo stays pending).
bool UndoMoves(SnapCallState &call, ManageONTAP &ontap, const ClonePaths &paths,
               PendingMoves &pending, std::string &failure) {
    EvDebug log;
    const std::string excluded = paths.sourcePath + kExcludeSuffix;
    if (pending.clone) {
        log.DebugJob(0, kSnapTag, call.jobId,
                     "Clone path was renamed to [%s] before snap renaming it back to [%s].",
                     paths.sourcePath.c_str(), paths.clonePath.c_str());
        if (ontap.LunRename(paths.sourcePath, paths.clonePath) != 1) {
            failure = RenameFailure(paths.sourcePath, paths.clonePath, LastErrorText(&ontap));
            return false;
        }
        pending.clone = false;
    }
    if (pending.source) {
        log.DebugJob(0, kSnapTag, call.jobId,
                     "Source path was renamed to [%s] before snap renaming it back to [%s].",
                     excluded.c_str(), paths.sourcePath.c_str());
        if (ontap.LunRename(excluded, paths.sourcePath) != 1) {
            failure = RenameFailure(excluded, paths.sourcePath, LastErrorText(&ontap));
            return false;
        }
        pending.source = false;
    }
    return true;
}

// Where the LUNs of a device lie when its moves could not all be undone.
std::string WhereLunsLie(const ClonePaths &paths, const PendingMoves &pending) {
    const std::string excluded = paths.sourcePath + kExcludeSuffix;
    if (pending.clone)
        return " LUN [" + paths.sourcePath + "] lies at [" + excluded + "] and [" +
               paths.sourcePath + "] holds the clone LUN of [" + paths.clonePath + "].";
    return " LUN [" + paths.sourcePath + "] lies at [" + excluded + "] and [" + paths.sourcePath +
           "] holds no LUN; the clone LUN is back at [" + paths.clonePath + "].";
}

// Moves one device's LUNs back: on the call's connection, then once more on a connection of
// its own. What stays moved fails the device and the call, and the device is told where its
// LUNs lie.
void RestoreDeviceLuns(SnapCallState &call, const LunsRenamed &move) {
    KDSO::SnapInfo *item = move.pSnapInfo;
    ClonePaths paths;
    if (!ReadClonePaths(call, item, paths)) {
        call.lunsLeftMoved = true;
        item->SetStatus(KDSO::SNAP_STATUS_SNAP_FAILED);
        return;
    }
    PendingMoves pending;
    pending.clone = move.bCloneRenamed;
    pending.source = move.bSrcRenamed;
    std::string failure;
    const std::string &name = paths.entry.sArrayName;
    ManageONTAP *ontap =
        call.connections.GetOntapConnectionObject(name, nullptr, 0, MONTAP_CONNECT_HTTP);
    if (!ontap || ontap->OpenConnection() != 1) {
        failure =
            "Unable to connect to file server [" + name + "].Error [" + LastErrorText(ontap) + "]";
        item->LogMessage(2, kSnapTag, "%s", failure.c_str());
    }
    if (ontap && UndoMoves(call, *ontap, paths, pending, failure))
        return;
    ManageONTAP fresh(call.jobId);
    SetONTAPObject(fresh, paths.entry, nullptr, ReadConnectType(call, item, item));
    if (UndoMoves(call, fresh, paths, pending, failure))
        return;
    call.lunsLeftMoved = true;
    item->SetStatus(KDSO::SNAP_STATUS_SNAP_FAILED);
    call.Fail(item, HOST_ERR_SNAPSHOT_FAILED, failure + WhereLunsLie(paths, pending));
}

} // namespace

bool MoveCloneLuns(SnapCallState &call, std::vector<LunsRenamed> &moves) {
    for (std::int16_t i = 0; i < call.count; ++i) {
        KDSO::SnapInfo *item = call.items[i];
        if (!item->IsOptionSet(SNAP_OPT_PRODUCT_CLONE))
            continue;
        // A clone device that preparation did not prepare has no location of this job.
        if (item->GetStatus() == KDSO::SNAP_STATUS_PREPARE_FAILED)
            continue;
        if (!MoveDeviceLuns(call, item, moves))
            return false;
    }
    return true;
}

void RestoreCloneLuns(SnapCallState &call, const std::vector<LunsRenamed> &moves) {
    for (const LunsRenamed &move : moves)
        RestoreDeviceLuns(call, move);
}
