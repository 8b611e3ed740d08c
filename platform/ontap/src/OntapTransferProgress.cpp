// ManageONTAP: the progress of a relationship's transfer.
#include "OntapCall.h"
#include "OntapRelationshipRecord.h"

#include "sim/Transfers.h"

int ManageONTAP::GetSnapMirrorInfoCMode(_SVSMRelationshipProgressInfo &progress,
                                        const std::string &target) {
    ontap_detail::OntapCall call(*this, "GetSnapMirrorInfoCMode", {target});
    if (!call.Start())
        return 0;
    const sim::Relationship *relationship = sim::FindRelationshipTo(call.World(), target);
    // A relationship whose destination system this call does not see gets the same error as one
    // that does not exist. Progress has not been touched yet.
    if (!relationship || !ontap_detail::SeesSystem(call, relationship->destination.system))
        return call.Fail(MO_ERR_NOT_FOUND, "No relationship to [" + target + "]");
    progress.stRelationship = ontap_detail::DescribeRelationship(*relationship);
    progress.sLastError = relationship->lastError;
    // Cleared first because the caller may reuse the record: with no transfer listed, both stay
    // empty and show no earlier transfer.
    progress.sOperationId.clear();
    progress.sTransferringSnapshot.clear();
    if (!relationship->transfers.empty()) {
        // Only the first transfer in the list is reported.
        progress.sOperationId = relationship->transfers.front().operationId;
        progress.sTransferringSnapshot = relationship->transfers.front().snapshot;
    }
    return call.Succeed();
}
