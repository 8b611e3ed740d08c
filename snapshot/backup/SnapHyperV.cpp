/*
 * Replaces the volume snapshot by one LUN clone per device for Hyper-V jobs. SnapFileServer first
 * asks TakesHyperVPath, then CloneHyperVLuns goes through all devices of the file server; each
 * gets its own status and error, and its messages are logged on the first device.
 */
#include "snapshot/backup/SnapHyperV.h"

#include "host/HostVocabulary.h"
#include "identify/LunCloneNames.h"
#include "identify/SnapLocation.h"
#include "snapshot/BufferedReads.h"
#include "snapshot/OntapVersionCheck.h"

namespace {

void CloneDeviceLun(SnapCallState &call, ManageONTAP &ontap, KDSO::SnapInfo *item,
                    KDSO::SnapInfo *logTo) {
    logTo->LogMessage(2, kSnapTag, "%s",
                      "Skipping creation of crash consistent snapshot for HyperV snap backup job.");
    item->SetStateFlags(SNAP_STATE_LUN_CLONE_INSTEAD_OF_SNAPSHOT);
    // Failed is set up front so that each early return below leaves the right status; only the end
    // of the function changes it to snapped.
    item->SetStatus(KDSO::SNAP_STATUS_SNAP_FAILED);
    std::string value, arrayName, volume, snapName, lunPath;
    if (!ReadMetadataInto(call.buffer, item, SM_MDT_SNAP_UUID, value) ||
        !ParseUniqueId(call.jobId, value.c_str(), arrayName, volume, snapName, lunPath)) {
        // No clone call was made for this device, so call.running keeps its earlier value.
        logTo->LogMessage(2, kSnapTag, "%s", "Failed to get lun path from the database.");
        call.Fail(item, HOST_ERR_SNAPSHOT_FAILED, "Failed to get lun path from the database.");
        return;
    }
    std::string cloneName, clonePath;
    GetLunCloneName(snapName, lunPath, 0, cloneName);
    GetClonePath(call.jobId, lunPath, cloneName, clonePath);
    logTo->LogMessage(1, kSnapTag, " sFSSnapName [%s] sFSPath [%s] sCloneName [%s]",
                      snapName.c_str(), lunPath.c_str(), cloneName.c_str());
    logTo->LogMessage(1, kSnapTag, " sCloneName [%s] sClonePath [%s]", cloneName.c_str(),
                      clonePath.c_str());
    logTo->LogMessage(1, kSnapTag, "Cloning LUN to path:[%s]", clonePath.c_str());
    bool existed = false;
    call.running = ontap.CloneLunFromSnap(volume, "", lunPath, clonePath, existed) == 1;
    // Tested before running, so a clone that was already there is refused whatever the call
    // returned. It is not known to hold the LUN's current data.
    if (existed) {
        const std::string text = "LUN clone [" + clonePath +
                                 "] already present on the file server. This lun clone cannot "
                                 "be used for HyperV snapbackup.";
        logTo->LogMessage(2, kSnapTag, "%s", text.c_str());
        call.Fail(item, HOST_ERR_LUN_CLONE_FAILED, text);
        return;
    }
    if (!call.running) {
        std::string error;
        ontap.GetLastError(error);
        call.Fail(item, HOST_ERR_LUN_CLONE_FAILED,
                  "Unable to clone LUN [" + lunPath + "] to [" + clonePath + "].Error [" + error +
                      "]");
        return;
    }
    logTo->LogMessage(1, kSnapTag, "%s", "Clone created successfully");
    ++call.successCount;
    item->SetStatus(KDSO::SNAP_STATUS_SNAPPED);
}

} // namespace

bool TakesHyperVPath(SnapCallState &call, ManageONTAP &ontap) {
    // hyperVJob is set only for a job with at least one device, so testing it first also keeps the
    // count - 1 index below in range.
    if (!call.hyperVJob || !ontap.IsCluster())
        return false;
    KDSO::SnapInfo *last = call.items[call.count - 1];
    if (!last->IsStateFlagSet(SNAP_STATE_HYPERV_SNAP_JOB) ||
        last->IsOptionSet(SNAP_OPT_PRODUCT_CLONE))
        return false;
    return IsOntapVersionAbove(ontap, 8, 2);
}

void CloneHyperVLuns(SnapCallState &call, ManageONTAP &ontap, const FsToSnapMap &fileServer) {
    KDSO::SnapInfo *first = fileServer.vVolumes.front().vSnapInfos.front();
    // A failed clone does not end the loop. If the first device fails and the second succeeds,
    // running ends up true and the job goes on.
    for (const VolToGroupMap &volume : fileServer.vVolumes)
        for (KDSO::SnapInfo *item : volume.vSnapInfos)
            CloneDeviceLun(call, ontap, item, first);
}
