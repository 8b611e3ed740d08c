// The end of a revert call for the items that did not end reverted without saying why: LUNs
// whose data was restored but whose device the host did not show again, and the items the
// loop never reached once a failure had ended it.
#include "host/HostVocabulary.h"
#include "snapshot/ItemsNotReached.h"
#include "snapshot/revert/RevertCallState.h"

#include <string>

void ReportUnconfirmedLuns(RevertCall &call) {
    for (const CloneInfo &lun : call.pendingLuns) {
        // A LUN whose restore failed has its reason already.
        if (!lun.bSuccess || call.reverted.count(lun.pSnapInfo))
            continue;
        std::string text =
            "Error:The data of LUN:[" + lun.sClonePath + "] was restored from its snapshot, but ";
        if (call.ended)
            text += "the revert stopped at " + HostItemNumber(call.stoppedAt) +
                    " before the host was rescanned: its device was not found again.";
        else
            text += "the host did not show its device again; rescan the host and check the LUN.";
        lun.pSnapInfo->LogMessage(2, kRevertTag, "%s", text.c_str());
        lun.pSnapInfo->SetErrorCode(HOST_ERR_AFTER_REVERT_FAILED, text.c_str());
    }
}

void ReportItemsNotReached(RevertCall &call) {
    if (call.stoppedAt < 0)
        return;
    // An item that was reverted ends the call only when its relationships could not be
    // re-synchronised afterwards.
    const bool reverted = call.reverted.count(call.items[call.stoppedAt]) != 0;
    const std::string text = "Not reverted: the revert stopped at " +
                             HostItemNumber(call.stoppedAt) +
                             (reverted ? ", whose relationships could not be re-synchronised."
                                       : ", whose revert failed.");
    ReportItemsNotReached(call.items, call.count, call.stoppedAt,
                          {kRevertTag, HOST_ERR_REVERT_FAILED, text});
}
