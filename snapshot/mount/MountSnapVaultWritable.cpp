// The SnapVault secondary made writable: relationships deleted, then the in-place restore.
#include "snapshot/mount/MountSnapVaultWritable.h"

#include "array/SetOntapObject.h"
#include "host/DebugHook.h"
#include "host/HostVocabulary.h"
#include "kd/EvDebug.h"
#include "ontap/ManageONTAP.h"
#include "snapshot/mount/MountCall.h"

#include <vector>

namespace {

// Turns a SnapVault secondary volume into a writable one in two stages: it deletes each
// relationship the array reports for the volume, then restores the volume in place from the given
// snapshot. The stages run in that order on one array connection, and the first failure ends the
// work. Failed array calls go through one helper, which joins the step's text with the array's
// last error.
const char *const kTag = "MakeSnapVaultSecVolumeWritable";

// A failed step: on the item with the array's text so that it says why (and in the host's
// log when toHostLog).
bool Fail(EvDebug &log, MountCall &call, KDSO::SnapInfo *item, ManageONTAP &ontap,
          const std::string &text, bool toHostLog) {
    if (toHostLog)
        log.DebugLvl(kTag, -1, call.jobId, "%s", text.c_str());
    // The array's text is read from the same object that made the failed call, so no other array
    // call may come between the failure and this helper.
    std::string error;
    ontap.GetLastError(error);
    const std::string message = "Error:" + text + ".Error:[" + error + "]";
    item->LogMessage(2, kTag, "%s", message.c_str());
    SetReason(call, item, HOST_ERR_DFM_JOB_FAILED, message);
    return false;
}

} // namespace

bool MakeSnapVaultSecVolumeWritable(MountCall &call, KDSO::SnapInfo *item,
                                    const _NAArrayNameAndCreds &arrayCreds,
                                    const std::string &volumeName, const std::string &snapName,
                                    const std::string & /*unused*/, const std::int64_t &createTime,
                                    const bool &snapVault) {
    const KDUint64 jobId = call.jobId;
    EvDebug log;
    // Without an item there is nowhere to put an error, so this check reports to the host's log
    // alone and sets no reason, even when only a name is missing.
    if (!item || arrayCreds.IsEmpty() || volumeName.empty() || snapName.empty()) {
        log.DebugLvl(kTag, -1, jobId, "%s",
                     "One or more of the following parameters is empty cannot go ahead. File "
                     "server name, login, password, volume name,or snapshot name.");
        return false;
    }
    log.DebugLvl(kTag, 0, jobId,
                 "Making snapvault volume on Filer [%s], Volume [%s], Snap [%s] "
                 "writable",
                 arrayCreds.sArrayName.c_str(), volumeName.c_str(), snapName.c_str());
    ManageONTAP ontap(jobId);
    SetONTAPObject(ontap, arrayCreds, nullptr, MONTAP_CONNECT_HTTP);
    std::vector<SnapVaultInfo> relations;
    if (!ontap.GetSecondarySnapVaultRelations(relations, volumeName))
        return Fail(log, call, item, ontap,
                    "Unable to get SnapVault relationships for volume [" + volumeName + "]", true);
    // Deletions are not undone: if the second of three fails, the first stays deleted, the third
    // stays in place and the restore is not started.
    for (const SnapVaultInfo &relation : relations)
        if (ontap.DeleteSecondarySnapVaultRelation(relation) != 1)
            return Fail(log, call, item, ontap,
                        "Unable to delete SnapVault relationship for destintion path [" +
                            relation.sDstPath + "] for volume [" + volumeName + "]",
                        true);
    // Without relationships the restore is skipped too, and the volume's contents stay as they
    // are.
    if (relations.empty()) {
        log.DebugLvl(kTag, -1, jobId, "No snapvault relations found for volume [%s]",
                     volumeName.c_str());
        return true;
    }
    DebugWaitFor("VolumeRevert.debug");
    // This puts the whole volume back to the snapshot's state, so whatever was written after the
    // snapshot is lost. A failure here is reported on the item but not in the host's log.
    if (ontap.InPlaceVolumeRestoreFromSnap2(volumeName, snapName, false, createTime, snapVault) !=
        1)
        return Fail(log, call, item, ontap,
                    "Unable to restore Volume:[" + volumeName + "] from snap:[" + snapName +
                        "] on file server:[" + arrayCreds.sArrayName + "]",
                    false);
    return true;
}
