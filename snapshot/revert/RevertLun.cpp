// The revert of a LUN item: the LUN restored in place from the snapshot, brought online, and
// queued until the host sees its device again.
#include "host/HostVocabulary.h"
#include "host/SettingsReaders.h"
#include "identify/HostInitiators.h"
#include "identify/MountHost.h"
#include "snapshot/revert/RevertCallState.h"
#include "snapshot/revert/RevertViaDfm.h"

#include <algorithm>

namespace {

const char *const kNoInitiators =
    "No iSCSI or FC initiators have been setup on this machine.Please configure either iSCSI or "
    "FC on the host and retry the operation.";

std::string ArrayError(ManageONTAP &ontap) {
    std::string text;
    ontap.GetLastError(text);
    return text;
}

// The host's initiators towards the item's array, detected once per array in a row.
bool DetectInitiators(RevertCall &call, RevertItem &current) {
    const _NAArrayNameAndCreds &creds = current.location.creds;
    // Only the latest array is remembered: items on arrays A, A, B, A run the detection for the
    // first, third and fourth.
    if (creds.sArrayName == call.initiatorFiler)
        return true;
    call.initiatorFiler = creds.sArrayName;
    std::vector<std::string> found;
    bool isIscsi = false;
    bool loggedIn = false;
    const bool ok =
        detectHBA(found, isIscsi, loggedIn, creds, call.util, "", call.ontap, call.vmware);
    if (ok && !found.empty()) {
        // The list grows over the whole call without duplicates, because the bus rescan at the end
        // covers the LUNs of all arrays at once.
        for (const std::string &initiator : found)
            if (std::find(call.initiators.begin(), call.initiators.end(), initiator) ==
                call.initiators.end())
                call.initiators.push_back(initiator);
        return true;
    }
    current.item->LogMessage(2, kRevertTag, "%s", "Error:Unable to detect initiator info.");
    current.item->ReportMessage(2, kNoInitiators);
    current.item->SetErrorCode(HOST_ERR_NO_INITIATORS, kNoInitiators);
    // This path does not go through call.Fail, so it sets both flags itself: running stops further
    // items and ended suppresses the device re-discovery.
    call.running = false;
    call.ended = true;
    return false;
}

// Turns the array session's last error number into the host's error code, so that connection and
// login trouble can be told from other failures. Any number not listed, such as 5, becomes the
// general revert failure.
int SerialErrorCode(int error) {
    switch (error) {
    case 34:
        return HOST_ERR_SOCKET_CONNECT;
    case 33:
        return HOST_ERR_AUTHENTICATION;
    case 2:
        return HOST_ERR_ARRAY_NOT_REACHABLE;
    default:
        return HOST_ERR_REVERT_FAILED;
    }
}

// Only the first character counts: "Y", "y" and "Yes" turn the wait on, while a missing or empty
// setting, "1" or "true" leaves it off.
bool WaitForSplit(KDSO::KDOSUtil *util) {
    std::string value;
    return ReadAdditionalSetting(util, "sNetAppRevertWaitForSplit", 64, value) && !value.empty() &&
           (value[0] == 'Y' || value[0] == 'y');
}

bool RestoreLun(RevertCall &call, RevertItem &current, std::string &error) {
    const RevertLocation &l = current.location;
    const bool waitForSplit = WaitForSplit(call.util);
    // A secondary copy is restored through the DFM server, with the primary's path, array and
    // snapshot name from the location. The split setting applies to the direct array restore
    // alone. Each route fills error in its own way: the server call writes it, the array's text is
    // fetched below.
    if (l.isSecondary)
        return RevertViaDFM(l.dfmServerCreds, call.jobId, l.backupInstanceId, l.dataSetId,
                            l.storageServiceId, l.storageServiceNodeId, {l.path},
                            l.creds.sArrayName, l.snapName, OCRVT_VOLUME_OR_LUN, call.util, error,
                            "", "", "", "");
    if (call.ontap.InPlaceFileRestoreFromSnap(l.path, l.snapName, waitForSplit, "") == 1)
        return true;
    error = ArrayError(call.ontap);
    return false;
}

// The restored LUN online; a LUN that stays offline after the first try is tried once more.
bool BringOnline(RevertCall &call, RevertItem &current) {
    const std::string &path = current.location.path;
    bool wasOnline = false;
    if (call.ontap.MarkLunOnline(path, wasOnline) == 1)
        return true;
    // The array's error text is read here, before the second try can replace it; the caller then
    // reports the text left after that second try.
    current.item->LogMessage(1, kRevertTag,
                             "LUN [%s] did not come online after the revert (%s); trying once "
                             "more.",
                             path.c_str(), ArrayError(call.ontap).c_str());
    return call.ontap.MarkLunOnline(path, wasOnline) == 1;
}

void QueueLun(RevertCall &call, RevertItem &current, const std::string &serial, bool restored) {
    const RevertLocation &l = current.location;
    std::string mountName;
    bool skipProbe = call.vmware;
    int operation = 2;
    bool lrep = false;
    // Asks for the name under which the host's devices report this array. It goes into
    // sFileServer, which the re-discovery compares with each device's file server, so the
    // configured array name is not simply used instead.
    GetFilerNameFromScsiInquiry(call.jobId, current.item, l.creds, l.volume, mountName,
                                kPrimaryDataNodeType, skipProbe, "lun", operation, nullptr, false,
                                lrep);
    CloneInfo lun;
    lun.sSourceDevice = l.sourceDevice;
    lun.sClonePath = l.path;
    lun.sSerialNumber = serial;
    lun.sFileServer = mountName;
    lun.sVolume = l.volume;
    lun.bCloneExisted = false;
    // Decides what finding the device means later: with true the item is counted as reverted, with
    // false the LUN only leaves the queue.
    lun.bSuccess = restored;
    // No LUN number is known at this point; the re-discovery uses the field for its log lines
    // only.
    lun.iLunNumber = -1;
    // A plain pointer to the host's item. The re-discovery calls methods on it, so the item has to
    // stay valid until that has finished.
    lun.pSnapInfo = current.item;
    call.pendingLuns.push_back(lun);
}

} // namespace

void RevertLunItem(RevertCall &call, RevertItem &current) {
    const RevertLocation &l = current.location;
    if (!DetectInitiators(call, current))
        return;
    std::string serial;
    // Read before anything is changed: a failure here leaves the LUN as it was, and the serial is
    // needed for the queue whether or not the restore succeeds.
    if (call.ontap.GetLunSerialNumber(l.path, serial) != 1) {
        call.Fail(current.item, SerialErrorCode(call.ontap.GetLastError()),
                  "Error:Unable to get serial number for path:[" + l.path + "].");
        return;
    }
    std::string error;
    if (!RestoreLun(call, current, error)) {
        const std::string text = "Error:Unable to restore LUN:[" + l.path + "] from snap:[" +
                                 l.snapName + "] on file server:[" + l.creds.sArrayName +
                                 "].Error:[" + error + "]";
        // Logged and set directly instead of through call.Fail, which ends the call and with it
        // the re-discovery that the LUN queued below still needs.
        current.item->LogMessage(2, kRevertTag, "%s", text.c_str());
        current.item->SetErrorCode(HOST_ERR_REVERT_FAILED, text.c_str());
        // The loop ends here, but the LUN is still waited for.
        QueueLun(call, current, serial, false);
        return;
    }
    // The data is already back at this point, so the error code differs from that of a failed
    // restore. The LUN is not queued, and the item ends with this error.
    if (!BringOnline(call, current)) {
        call.Fail(current.item, HOST_ERR_AFTER_REVERT_FAILED,
                  "Error:Unable to mark LUN online:[" + l.path + "] on file server:[" +
                      l.creds.sArrayName + "] after successful revert. Error:[" +
                      ArrayError(call.ontap) + "]");
        return;
    }
    // The item is not yet reported as reverted; that happens only once the host shows the LUN's
    // device again.
    QueueLun(call, current, serial, true);
    call.running = true;
}
