/*
 * Readies one LUN at a time for a provisioning operation and drives a batch of them. RunLunBatch
 * owns the connection pointer and hands it to the step for each LUN; a step that passes it on to
 * PrepareLun gets it filled once and then reused, aimed anew for each request. Failures go through
 * ReportLunFailure, so log and request carry the same text.
 */
#include "provisioning/ProvisionSteps.h"

#include "host/EntryFrame.h"
#include "kd/EvDebug.h"

void ReportLunFailure(KDSO::LUNInfo *request, const char *tag, KDUint64 jobId, int code,
                      const std::string &text) {
    // The text goes in as an argument, not as the format, because array messages may contain
    // percent signs.
    EvDebug().DebugJob(-1, tag, jobId, "%s", text.c_str());
    request->SetErrorCode(code, text.c_str());
}

LunReadiness PrepareLun(std::unique_ptr<KDSProvNetAppConnection> &connection,
                        KDSO::LUNInfo *request, KDUint64 jobId, const char *tag) {
    if (!connection)
        connection.reset(new KDSProvNetAppConnection());
    // Comes before the open: it aims the connection, which an earlier LUN may have left on another
    // array.
    const CUxError details = connection->GetAndSetDetails(request, jobId);
    if (details.IsError()) {
        ReportLunFailure(request, tag, jobId, kProvErrorDetails,
                         "Error getting filer credentials." + details.AsString());
        return LunReadiness::CallEnds;
    }
    ManageONTAP &ontap = connection->Ontap();
    ontap.SetJobId(jobId);
    if (ontap.OpenConnection() != 1) {
        std::string error;
        const int number = ontap.GetLastError(error);
        // A refusal without a library error number still fails the LUN.
        ReportLunFailure(request, tag, jobId, number != 0 ? number : kProvErrorOperation,
                         "Connection failed. Error[" + error + "]");
        return LunReadiness::CallEnds;
    }
    connection->SetProvObject(KDSprovNetApp::GetInstance(KDPROV_OBJECT_LUN));
    KDSprovNetApp *object = connection->ProvObject();
    if (!object) {
        ReportLunFailure(request, tag, jobId, kProvErrorOperation,
                         "Unable to create KDSprovNetApp instance object");
        return LunReadiness::CallEnds;
    }
    const CUxError objectDetails = object->GetAndSetDetails(request, jobId);
    if (objectDetails.IsError()) {
        ReportLunFailure(request, tag, jobId, kProvErrorDetails,
                         "Error getting and setting object details." + objectDetails.AsString());
        // Kept apart from CallEnds so that a step can fail this LUN alone and let the batch go on.
        return LunReadiness::DetailsFailed;
    }
    return LunReadiness::Ready;
}

int RunLunBatch(KDSO::LUNInfo **luns, std::int16_t count, const char *tag, const LunStep &step) {
    if (count <= 0 || !luns)
        return kResultNoneSucceeded;
    // Declared outside the try so that the count survives an exception, while the connection
    // inside is destroyed first.
    int succeeded = 0;
    try {
        std::unique_ptr<KDSProvNetAppConnection> connection;
        for (std::int16_t index = 0; index < count; ++index) {
            if (!luns[index]) {
                EvDebug().DebugLvl(tag, -1, "Request [%d] of the batch is missing.",
                                   static_cast<int>(index));
                break;
            }
            const LunOutcome outcome = step(connection, luns[index]);
            if (outcome == LunOutcome::CallEnds)
                break;
            succeeded += outcome == LunOutcome::Succeeded ? 1 : 0;
        }
    } catch (...) {
        // Out of memory: nothing leaves the plug-in; the LUNs done so far count.
    }
    // LUNs not reached still count in the total: two successes and a stop at the third of 5 give
    // ComputeResultCode(2, 5).
    return ComputeResultCode(succeeded, count);
}
