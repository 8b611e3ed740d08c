/*
 * Swaps a clone LUN into its source LUN's path before a snapshot and puts both back afterwards.
 * MoveCloneLuns first renames the source aside with a suffix and then gives the clone the freed
 * path, recording in moves which of the two renames took place. RestoreCloneLuns takes that list
 * and undoes the renames in reverse order for each device. Both directions work out the paths from
 * the item through ReadClonePaths, so the item's information must still be readable at restore
 * time.
 */
#include "snapshot/SnapCloneMoves.h"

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
        ReportSnapFailure(item, HOST_ERR_SNAPSHOT_FAILED,
                          std::string(kSnapTag) +
                              ": Error:Unable to get the filer and volume information from the "
                              "snap information");
        return false;
    }
    EvDebug().DebugJob(0, kSnapTag, call.jobId, "%s", "This seems to be a snap of a clone.");
    // The clone's own array and volume are discarded; only its path is kept, and both renames go
    // through the connection to the source's array.
    _NAArrayNameAndCreds cloneEntry;
    std::string cloneVolume, cloneSnapshot;
    if (!GetVolumeAndFilerInfoFromSnap(call.jobId, call.util, item, cloneEntry, cloneVolume,
                                       cloneSnapshot, paths.clonePath, &call.arrayCache, true)) {
        ReportSnapFailure(item, HOST_ERR_SNAPSHOT_FAILED,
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
    // Nothing has been renamed yet, so a failure here adds no record to moves.
    ClonePaths paths;
    if (!ReadClonePaths(call, item, paths))
        return false;
    ManageONTAP ontap(call.jobId);
    SetONTAPObject(ontap, paths.entry, nullptr, ReadConnectType(call, item, item));
    // With source /vol/v/a and clone /vol/v/b, the source becomes /vol/v/a_exclude and then the
    // clone becomes /vol/v/a. The source must go first because the clone needs its path.
    const std::string excluded = paths.sourcePath + kExcludeSuffix;
    if (!Rename(call, ontap, paths.sourcePath, excluded)) {
        std::string text;
        const std::uint32_t error = static_cast<std::uint32_t>(ontap.GetLastError(text));
        std::uint32_t code = 0;
        MontapErrToMM(error, code, text);
        ReportSnapFailure(item, static_cast<int>(code),
                          RenameFailure(paths.sourcePath, excluded, text));
        return false;
    }
    LunsRenamed move;
    move.pSnapInfo = item;
    move.bSrcRenamed = true;
    move.bCloneRenamed = Rename(call, ontap, paths.clonePath, paths.sourcePath);
    // Recorded before the second result is tested: if the clone's rename failed, the source is
    // still set aside, and only this record lets RestoreCloneLuns bring it back.
    moves.push_back(move);
    if (move.bCloneRenamed)
        return true;
    std::string text;
    ontap.GetLastError(text);
    ReportSnapFailure(item, HOST_ERR_SNAPSHOT_FAILED,
                      RenameFailure(paths.clonePath, paths.sourcePath, text));
    return false;
}

// Accepts null so that a connection that could not be obtained is reported through the same
// message, with an empty error text.
std::string LastErrorText(const ManageONTAP *ontap) {
    std::string text;
    if (ontap)
        ontap->GetLastError(text);
    return text;
}

// Moves one device's LUNs back; a failure is reported on it.
void RestoreDeviceLuns(SnapCallState &call, const LunsRenamed &move) {
    KDSO::SnapInfo *item = move.pSnapInfo;
    ClonePaths paths;
    // MoveDeviceLuns stores only the item and the two flags, so the paths are worked out again
    // here.
    if (!ReadClonePaths(call, item, paths))
        return;
    const std::string &name = paths.entry.sArrayName;
    ManageONTAP *ontap =
        call.connections.GetOntapConnectionObject(name, nullptr, 0, MONTAP_CONNECT_HTTP);
    if (!ontap || ontap->OpenConnection() != 1) {
        ReportSnapFailure(item, HOST_ERR_SNAPSHOT_FAILED,
                          "Unable to connect to file server [" + name + "].Error [" +
                              LastErrorText(ontap) + "]");
        if (!ontap)
            return;
    }
    EvDebug log;
    const std::string excluded = paths.sourcePath + kExcludeSuffix;
    // The clone has to leave the source path before the source can return to it. If that rename
    // fails the path is still occupied, so the source's rename is not tried.
    if (move.bCloneRenamed) {
        log.DebugJob(0, kSnapTag, call.jobId,
                     "Clone path was renamed to [%s] before snap renaming it back to [%s].",
                     paths.sourcePath.c_str(), paths.clonePath.c_str());
        if (ontap->LunRename(paths.sourcePath, paths.clonePath) != 1) {
            ReportSnapFailure(
                item, HOST_ERR_SNAPSHOT_FAILED,
                RenameFailure(paths.sourcePath, paths.clonePath, LastErrorText(ontap)));
            return;
        }
    }
    // Also reached when only the source was moved, in which case the step above was skipped.
    if (move.bSrcRenamed) {
        log.DebugJob(0, kSnapTag, call.jobId,
                     "Source path was renamed to [%s] before snap renaming it back to [%s].",
                     excluded.c_str(), paths.sourcePath.c_str());
        if (ontap->LunRename(excluded, paths.sourcePath) != 1)
            ReportSnapFailure(item, HOST_ERR_SNAPSHOT_FAILED,
                              RenameFailure(excluded, paths.sourcePath, LastErrorText(ontap)));
    }
}

} // namespace

// Stops at the first device that fails; moves then holds the devices renamed so far, including a
// half-moved one. Entries of call.items must not be null, as they are used untested.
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

// Each device is handled on its own, so a failure on one is reported on its item and the rest are
// still restored.
void RestoreCloneLuns(SnapCallState &call, const std::vector<LunsRenamed> &moves) {
    for (const LunsRenamed &move : moves)
        RestoreDeviceLuns(call, move);
}
