// The revert of a NAS item: the whole volume back to the snapshot, the product snapshots that
// went with the newer ones recorded for reconciliation, and the 7-mode relationships whose
// base snapshot the revert would destroy shifted around it.
#include "host/HostVocabulary.h"
#include "host/SettingsReaders.h"
#include "snapshot/revert/RevertBaseline.h"
#include "snapshot/revert/RevertCallState.h"
#include "snapshot/revert/RevertSnaps.h"
#include "snapshot/revert/RevertViaDfm.h"

#include <algorithm>

namespace {

// Passed to the snapshot listing, so that the before and after lists are both asked for with the
// same prefix.
const char *const kProductSnapPrefix = "RJ_";

// 7-mode arrays address a volume by its name, cluster-mode ones by the path.
std::string VolumeArgument(RevertCall &call, const RevertLocation &l) {
    return call.ontap.IsCluster() ? l.path : l.volume;
}

std::string ArrayError(ManageONTAP &ontap) {
    std::string text;
    ontap.GetLastError(text);
    return text;
}

// The array's own creation time wins, and the number in the snapshot name is the fallback. For a
// name ending in "_1700000000" the fallback gives 1700000000; without digits after the last
// underscore the time stays 0.
std::int64_t CreateTime(RevertCall &call, RevertItem &current) {
    const RevertLocation &l = current.location;
    // GetSnapList takes no volume argument, so the volume has to be set first.
    call.ontap.SetVolume(VolumeArgument(call, l));
    std::vector<SnapInfo_t> snapshots;
    std::int64_t createTime = 0;
    if (call.ontap.GetSnapList(snapshots) == 1) {
        for (const SnapInfo_t &snapshot : snapshots)
            if (snapshot.sName == l.snapName)
                createTime = snapshot.llCreateTime;
    }
    // Zero covers both a failed listing and a snapshot that is not in the list.
    if (createTime != 0) {
        current.item->LogMessage(1, kRevertTag, "Found create timestamp of snapshot [%s] [%lld].",
                                 l.snapName.c_str(), static_cast<long long>(createTime));
        return createTime;
    }
    GetSnapCreateTime(l.snapName, createTime);
    current.item->LogMessage(1, kRevertTag,
                             "Using create timestamp[%lld] from name for snapshot [%s].",
                             static_cast<long long>(createTime), l.snapName.c_str());
    return createTime;
}

// The product snapshots created after the time; false (warned) when they cannot be listed.
bool ProductSnapshots(RevertCall &call, RevertItem &current, std::int64_t createTime,
                      std::vector<SnapShotInfo_t> &snapshots) {
    const RevertLocation &l = current.location;
    snapshots.clear();
    if (call.ontap.GetSnapShotList(snapshots, VolumeArgument(call, l), createTime,
                                   kProductSnapPrefix) == 1)
        return true;
    // A failed listing may have left entries behind. RevertVolumeItem ignores the return value and
    // relies on an empty list.
    snapshots.clear();
    const std::string text =
        "Warning:Unable to get the list of snaps that were created after snap [" + l.snapName +
        "]on filer [" + l.creds.sArrayName +
        "].We will not try to reconcile snaps after the snapshot revert "
        "operation. Error:[" +
        ArrayError(call.ontap) + "]";
    current.item->LogMessage(2, kRevertTag, "%s", text.c_str());
    return false;
}

// Restores through the management server for a secondary copy and directly on the array otherwise.
// On failure error holds the text that RevertVolumeItem puts into the item's message.
bool RestoreVolume(RevertCall &call, RevertItem &current, std::string &error) {
    const RevertLocation &l = current.location;
    const bool nfs = l.type == "nfs";
    // The type passed on decides how the server works: "nfs" volumes use its revert, while the
    // other NAS types may use its restore on a cluster-mode server.
    if (l.isSecondary)
        return RevertViaDFM(
            l.dfmServerCreds, call.jobId, l.backupInstanceId, l.dataSetId, l.storageServiceId,
            l.storageServiceNodeId, {l.path}, l.creds.sArrayName, l.snapName,
            nfs ? OCRVT_VOLUME_OR_LUN : OCRVT_NATIVE_VOLUME, call.util, error, "", "", "", "");
    const bool allowRoot = IsAdditionalSettingOn(call.util, "sNetAppAllowRootVolumeRevert");
    // Types other than "nfs" open the connection again right before the restore, and a failure
    // here returns while the volume is still unchanged.
    if (!nfs && call.ontap.OpenConnection() != 1) {
        current.item->LogMessage(2, kRevertTag, "%s", "ManageOntap::OpenConnection failed !!!");
        error = ArrayError(call.ontap);
        return false;
    }
    if (call.ontap.InPlaceVolumeRestoreFromSnap(VolumeArgument(call, l), l.snapName, allowRoot) ==
        1)
        return true;
    error = ArrayError(call.ontap);
    return false;
}

// Messages only: no status changes, and the other devices still go through their own revert. The
// return value can be ignored, because a partial group merely means fewer messages.
void LogGroupedDevices(RevertCall &call, RevertItem &current) {
    std::vector<KDSO::SnapInfo *> grouped;
    GetDevicesGroupedWithThisDevice(current.item, call.items, call.count, call.jobId, "nfs",
                                    grouped);
    for (KDSO::SnapInfo *other : grouped)
        if (!call.reverted.count(other))
            other->LogMessage(1, kRevertTag,
                              "The volume of snapshot [%s] was reverted with another device of "
                              "its group; this device is reported when its own revert has run.",
                              current.location.snapName.c_str());
}

// Finds the snapshots lost in the revert by comparing names before and after it. With RJ_a and
// RJ_b before and only RJ_b after, the metadata becomes "RJ_a|".
void RecordLostSnapshots(RevertCall &call, RevertItem &current, std::int64_t createTime,
                         const std::vector<SnapShotInfo_t> &before) {
    std::vector<SnapShotInfo_t> after;
    // An empty list after a failed listing would make each earlier snapshot look lost, so nothing
    // is recorded in that case.
    if (!ProductSnapshots(call, current, createTime, after))
        return;
    std::string lost;
    for (const SnapShotInfo_t &snapshot : before) {
        const bool kept = std::any_of(after.begin(), after.end(), [&](const SnapShotInfo_t &s) {
            return s.sName == snapshot.sName;
        });
        if (!kept)
            lost += snapshot.sName + "|";
    }
    if (lost.empty())
        return;
    const RevertLocation &l = current.location;
    current.item->LogMessage(1, kRevertTag,
                             "Setting reconcile metadata[%s] for filer path[%s], snapshot[%s]",
                             lost.c_str(), l.path.c_str(), l.snapName.c_str());
    // The volume has already been reverted by now, so metadata that cannot be stored is only a
    // warning.
    if (current.item->SetSnapMetadata(SM_MDT_RECONCILE_SNAPS, lost.c_str()) != 0)
        current.item->LogMessage(2, kRevertTag, "%s",
                                 "Unable to set metadata for reconcile snaps, continuing...");
}

} // namespace

// The order matters. The creation time and the first list must be read before the restore, which
// removes the newer snapshots, and the second list can only be taken after it.
void RevertVolumeItem(RevertCall &call, RevertItem &current) {
    const RevertLocation &l = current.location;
    const std::int64_t createTime = CreateTime(call, current);
    std::vector<SnapShotInfo_t> before;
    // A failure here does not stop the revert; the empty list just leaves nothing to reconcile
    // later.
    ProductSnapshots(call, current, createTime, before);
    // Baselines are shifted before the restore because it would destroy them. If that fails, the
    // volume is not restored, and the item keeps the failed status that RevertOne gave it.
    if (!call.ontap.IsCluster() && call.shiftBaselines &&
        !ShiftBaselines(call, current, createTime)) {
        call.ended = true;
        return;
    }
    std::string error;
    if (!RestoreVolume(call, current, error)) {
        call.Fail(current.item, HOST_ERR_REVERT_FAILED,
                  "Error:Unable to restore Volume:[" + l.volume + "] from snap:[" + l.snapName +
                      "] on file server:[" + l.creds.sArrayName + "].Error:[" + error + "]");
        return;
    }
    // Gives back the flag that RevertOne cleared, so the loop can go on to the next item.
    call.running = true;
    call.Reverted(current.item);
    if (l.type == "nfs")
        LogGroupedDevices(call, current);
    RecordLostSnapshots(call, current, createTime, before);
    // A failed resync ends the call, but the item stays in the reverted set and counts as a
    // success in the result.
    if (call.shiftBaselines && !ResyncAfterRevert(call, current)) {
        call.running = false;
        call.ended = true;
    }
}
