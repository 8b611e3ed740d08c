// kdso_resolveLunsToUsers: the initiator groups each requested LUN is mapped to.
#include "provisioning/KDProvEngineNetApp.h"

#include "host/EntryFrame.h"
#include "kd/EvDebug.h"
#include "provisioning/ProvisionSteps.h"

#include <memory>
#include <vector>

extern "C" int iEndPointId;

namespace {

const char *const kTag = "kdso_resolveLunsToUsers";
constexpr int kStartState = 6;
constexpr int kDoneState = 5;

KDSO::IGroupInfo HostGroup(const LunIgroupAssign_t &group) {
    KDSO::IGroupInfo info;
    info.sName = group.sIgroupName;
    info.vInitiators = group.vInitiators;
    info.sOsType = group.sOsType;
    info.sAttr5 = group.sAttr8;
    return info;
}

enum class Resolved { Yes, No, CallEnds };

Resolved ResolveLun(std::unique_ptr<KDSProvNetAppConnection> &connection, KDSO::LUNInfo *request) {
    request->SetStatus(kStartState);
    const KDUint64 jobId = request->GetJobId();
    switch (PrepareLun(connection, request, jobId, kTag)) {
    case LunReadiness::CallEnds:
        return Resolved::CallEnds;
    case LunReadiness::DetailsFailed:
        return Resolved::No;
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
        request->SetErrorCode(kProvErrorInitiators, listed.AsString().c_str());
        request->SetStatus(kStartState);
        return Resolved::No;
    }
    std::vector<KDSO::IGroupInfo> hostGroups;
    for (const LunIgroupAssign_t &group : groups)
        hostGroups.push_back(HostGroup(group));
    request->SetIGroups(hostGroups, &iEndPointId);
    request->SetStatus(kDoneState);
    return Resolved::Yes;
}

} // namespace

int kdso_resolveLunsToUsers(KDSO::LUNInfo **luns, std::int16_t count, void * /*reserved*/) {
    if (count <= 0 || !luns)
        return kResultNoneSucceeded;
    int succeeded = 0;
    try {
        std::unique_ptr<KDSProvNetAppConnection> connection;
        for (std::int16_t index = 0; index < count; ++index) {
            if (!luns[index])
                continue;
            const Resolved resolved = ResolveLun(connection, luns[index]);
            if (resolved == Resolved::CallEnds)
                break;
            succeeded += resolved == Resolved::Yes ? 1 : 0;
        }
    } catch (...) {
        // Out of memory: nothing leaves the plug-in; the LUNs resolved so far count.
    }
    return ComputeResultCode(succeeded, count);
}
