// kdso_resolveLunsToUsers: the initiator groups each requested LUN is mapped to.
#include "provisioning/KDProvEngineNetApp.h"

#include "kd/EvDebug.h"
#include "provisioning/ProvisionSteps.h"

#include <memory>
#include <vector>

// Only its address is used here, handed to the host with the groups.
extern "C" int iEndPointId;

namespace {

const char *const kTag = "kdso_resolveLunsToUsers";
constexpr int kStartState = 6;
constexpr int kDoneState = 5;

// Translates the array's group record into the host's; note that sAttr8 goes into sAttr5.
KDSO::IGroupInfo HostGroup(const LunIgroupAssign_t &group) {
    KDSO::IGroupInfo info;
    info.sName = group.sIgroupName;
    info.vInitiators = group.vInitiators;
    info.sOsType = group.sOsType;
    info.sAttr5 = group.sAttr8;
    return info;
}

LunOutcome ResolveLun(std::unique_ptr<KDSProvNetAppConnection> &connection,
                      KDSO::LUNInfo *request) {
    request->SetStatus(kStartState);
    const KDUint64 jobId = request->GetJobId();
    // Failed lets the batch go on to the next LUN, while CallEnds stops it. Failed details
    // therefore cost only this LUN.
    switch (PrepareLun(connection, request, jobId, kTag)) {
    case LunReadiness::CallEnds:
        return LunOutcome::CallEnds;
    case LunReadiness::DetailsFailed:
        return LunOutcome::Failed;
    case LunReadiness::Ready:
        break;
    }
    std::string path;
    request->GetLunPathToResolve(path);
    std::vector<LunIgroupAssign_t> groups;
    const CUxError listed =
        connection->ProvObject()->GetLUNInitiators(connection->Ontap(), path, groups);
    if (listed.IsError()) {
        EvDebug().DebugJob(-1, kTag, jobId, "%s", "Unable to get Initiators list from the array");
        // The error is stored on the request and the state remains the start state, so the done
        // state marks resolved LUNs only.
        request->SetErrorCode(kProvErrorInitiators, listed.AsString().c_str());
        request->SetStatus(kStartState);
        return LunOutcome::Failed;
    }
    std::vector<KDSO::IGroupInfo> hostGroups;
    for (const LunIgroupAssign_t &group : groups)
        hostGroups.push_back(HostGroup(group));
    // A LUN with no groups also gets here: the host receives an empty list and the LUN counts as
    // resolved.
    request->SetIGroups(hostGroups, &iEndPointId);
    request->SetStatus(kDoneState);
    return LunOutcome::Succeeded;
}

} // namespace

int kdso_resolveLunsToUsers(KDSO::LUNInfo **luns, std::int16_t count, void * /*reserved*/) {
    return RunLunBatch(luns, count, kTag, ResolveLun);
}
