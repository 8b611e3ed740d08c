// kdso_pruneStorageServices: storage services, or single nodes of them, deleted on the
// management server once no secondary volume about to go holds a valid snapshot.
#include "host/SettingsReaders.h"
#include "kd/EvDebug.h"
#include "reporting/Prune.h"
#include "reporting/PruneFrame.h"

#include <vector>

namespace {

const char *const kTag = "KDSnapNetApp::kdso_pruneStorageServices";
const char *const kSecondaryDeletionKey = "nEnableSecondaryVolumeDeletionOnStorageServiceDeletion";

// Holds the setting that is read once per batch and then consulted for each request.
struct ServicePruneState {
    int iSecondaryDeletion = 0;
};

// The source of the first mirror connection into node; empty when there is none.
std::string MirrorSource(const StorageServiceInfo &service, const std::string &node) {
    // Only connections of type "mirror" count, so an empty result also tells the caller that the
    // node is not fed by a mirror.
    for (const StgSrvcConnectionInfo &connection : service.vConnections)
        if (connection.sDstNodeId == node && connection.sType == "mirror")
            return connection.sSrcNodeId;
    return std::string();
}

// The node whose volumes must hold no valid snapshot: the node itself, or the start of the
// mirror chain that feeds it.
std::string NodeToValidate(KDSO::StorageServicePruneInfo *request,
                           const StorageServiceInfo &service, const std::string &node) {
    // Follows at most two mirror connections backwards. With mirrors A to B and B to C, a request
    // for C validates A; if A to B is of another type, it validates B. A node without an incoming
    // mirror is validated itself.
    const std::string source = MirrorSource(service, node);
    if (source.empty())
        return node;
    const std::string primary = MirrorSource(service, source);
    if (!primary.empty()) {
        request->LogMessage(1, kTag,
                            "Mirror node deletion for PMM configuration. Validate snapshots on "
                            "primary node [%s]",
                            primary.c_str());
        return primary;
    }
    request->LogMessage(1, kTag, "Mirror node deletion. Validate snapshots on source node [%s]",
                        source.c_str());
    return source;
}

// True when a member volume of the node still holds a valid snapshot, or its members could
// not be listed.
bool SecondaryVolumesBlock(KDSO::StorageServicePruneInfo *request, PruneRequestContext &context,
                           const StorageServiceInfo &service) {
    EvDebug log;
    // These references point into the context's map. They survive later insertions but not the
    // clear at the start of the next request.
    const std::string &name = context.Value(PRUNE_INFO_STORAGE_SERVICE_NAME);
    const std::string &id = context.Value(PRUNE_INFO_STORAGE_SERVICE_ID);
    const std::string &node = context.Value(PRUNE_INFO_STORAGE_SERVICE_NODE_ID);
    request->LogMessage(1, kTag, "%s",
                        "Check if any of the secondary volumes contain valid snapshots.");
    const std::string validated = NodeToValidate(request, service, node);
    std::vector<DSNodeMemberInfo> members;
    // Without a member list nothing is known about the volumes, so the failure blocks the
    // deletion.
    if (context.pServer->DFMStorageServiceNodeMemberList(members, id, validated, "") != 1) {
        request->LogMessage(1, kTag, "%s", "Failed to get storage service members");
        return true;
    }
    // One valid snapshot on any member is enough to block. A node without members blocks nothing.
    for (const DSNodeMemberInfo &member : members) {
        std::string fileServer, volume;
        // A name that cannot be split is logged but not skipped. With an empty file server or
        // volume, IsValidSnapshotPresent answers true and blocks the deletion, unless the setting
        // that skips array validation is on.
        if (!ParseDSMember(member.sName, fileServer, volume))
            log.DebugLvl(kTag, 0, context.llJobId,
                         "Failed to fetch filer and volume information from dataset member[%s]",
                         member.sName.c_str());
        if (!IsValidSnapshotPresent(context.pServer, context.pUtil, context.pCache, fileServer,
                                    volume))
            continue;
        log.DebugLvl(kTag, 0, context.llJobId,
                     "Found valid snapshot on volume[%s] on SVM[%s] associated with storage "
                     "service[%s], Node[%s]. Not deleting storage service.",
                     volume.c_str(), fileServer.c_str(), name.c_str(), member.sAttr7.c_str());
        log.DebugLvl(kTag, 0, context.llJobId,
                     "Storage service [%s], Node [%s] cannot be deleted since it contains valid "
                     "snapshots.",
                     name.c_str(), OrEmptyText(node));
        return true;
    }
    return false;
}

// Handles one storage-service request: confirm that the service and the node still exist, check
// the secondary volumes if they are to go too, then delete. It returns true both for a deletion
// and for an object that is already gone. Exits that set no status leave the preset "not deleted"
// in place.
bool PruneService(KDSO::StorageServicePruneInfo *request, PruneRequestContext &context,
                  const ServicePruneState &state) {
    EvDebug log;
    const std::string &name = context.Value(PRUNE_INFO_STORAGE_SERVICE_NAME);
    const std::string &id = context.Value(PRUNE_INFO_STORAGE_SERVICE_ID);
    const std::string &node = context.Value(PRUNE_INFO_STORAGE_SERVICE_NODE_ID);
    // On a 7-Mode server the request's own flag decides. On any other kind the flag counts only
    // when the setting is 1; with the setting at 0 the secondary volumes are kept even if the
    // request asks for their deletion.
    const bool deleteSecondary = (context.eKind == DFM_TYPE_7MODE || state.iSecondaryDeletion == 1)
                                     ? request->GetDeleteSecondaryVolumes()
                                     : false;
    log.DebugLvl(kTag, 0, context.llJobId,
                 "[%d] StorageServiceName[%s], StorageServiceId[%s], StorageServiceNodeId[%s], "
                 "DeleteSecondaryVolumes[%s]",
                 context.iIndex, name.c_str(), id.c_str(), node.c_str(), FlagText(deleteSecondary));
    std::vector<StorageServiceInfo> services;
    const int result = context.pServer->DFMStorageServiceList(services, id);
    // The server's last error speaks only for a call that failed.
    const bool gone = result == 1
                          ? services.empty()
                          : context.pServer->GetOntap().GetLastError() == MO_ERR_NO_STORAGE_SERVICE;
    // The call failed for a reason other than a missing service, so its state is unknown and
    // nothing may be deleted or reported as gone.
    if (result != 1 && !gone) {
        request->LogMessage(2, kTag, "Failed to get SSId[%s]", id.c_str());
        return false;
    }
    // Either the list call succeeded with no entries or the server said that the service does not
    // exist. Both count as a finished prune.
    if (gone) {
        request->LogMessage(2, kTag,
                            "No information found for storage service Name:[%s], Id:[%s] from "
                            "OCUM server[%s]. Treating the storage service as externally "
                            "deleted.",
                            name.c_str(), id.c_str(), context.sServerName.c_str());
        request->SetStatus(KDSO::PRUNE_STATUS_STORAGE_SERVICE_DELETED);
        return true;
    }
    // The list cannot be empty here: an empty one was handled as gone, and a failed call has
    // already returned on either path.
    const StorageServiceInfo &service = services.front();
    if (!node.empty()) {
        bool found = false;
        for (const StgSrvcNodeInfo &each : service.vNodes)
            found = found || each.sId == node;
        // A missing node is a success like a missing service. It must end here, because the code
        // below would otherwise go on to a delete call with an id the service does not have.
        if (!found) {
            request->LogMessage(2, kTag,
                                "Node [%s] not found on storage service [%s]. Treating cleanup "
                                "as successful.",
                                node.c_str(), service.sAttr2.c_str());
            request->SetStatus(KDSO::PRUNE_STATUS_STORAGE_SERVICE_DELETED);
            return true;
        }
        request->LogMessage(0, kTag, "Found node [%s] on storage service [%s]", node.c_str(),
                            service.sAttr2.c_str());
    }
    // Has to come before either delete call, since those take the secondary volumes along. The
    // order of the conditions matters too: members are listed and arrays contacted only when
    // secondary volumes are really to be deleted on a cluster-mode server.
    if (deleteSecondary && context.eKind == DFM_TYPE_CMODE &&
        SecondaryVolumesBlock(request, context, service)) {
        request->SetStatus(KDSO::PRUNE_STATUS_STORAGE_SERVICE_NOT_DELETED);
        return false;
    }
    // A single node is removed only from a service with exactly three nodes. For a service with
    // two nodes, a request naming one of them deletes the whole service, as does a request without
    // a node id.
    if (!node.empty() && service.vNodes.size() == 3) {
        if (!context.pServer->DFMDeleteStorageServiceNode(id, node, deleteSecondary))
            return false;
        request->LogMessage(2, kTag,
                            "Successfully deleted storage service node SSName[%s], SSID[%s], "
                            "NodeId[%s].",
                            name.c_str(), id.c_str(), node.c_str());
    } else {
        if (!context.pServer->DFMDeleteStorageService(id, 1, deleteSecondary))
            return false;
        request->LogMessage(2, kTag, "Successfully deleted storage service name[%s], id[%s].",
                            name.c_str(), id.c_str());
    }
    // Reached only after one of the two delete calls succeeded; a failed call returned earlier
    // with the preset status.
    request->SetStatus(KDSO::PRUNE_STATUS_STORAGE_SERVICE_DELETED);
    return true;
}

} // namespace

// Describes the storage-service variant to RunPruneRequests. Both lambdas capture state by
// reference, which holds because the entry is used only during the call below, while state is
// still alive. Unlike a plain preset, a connection failure gets its own status here.
extern "C" int kdso_pruneStorageServices(KDSO::StorageServicePruneInfo **requests,
                                         std::int16_t count, KDSO::KDOSUtil *util) {
    ServicePruneState state;
    PruneEntry<KDSO::StorageServicePruneInfo> entry{
        kTag,
        "storage services/nodes",
        "storage service/nodes",
        KDSO::PRUNE_STATUS_STORAGE_SERVICE_NOT_DELETED,
        KDSO::PRUNE_STATUS_OCUM_CONNECTION_FAILED,
        {PRUNE_INFO_STORAGE_SERVICE_NAME, PRUNE_INFO_STORAGE_SERVICE_ID,
         PRUNE_INFO_STORAGE_SERVICE_NODE_ID},
        &GetStorageServicePruneInfo,
        [&state](PruneRequestContext &context) {
            // Runs once before the first request, so every request in the batch is judged by the
            // same setting.
            GetRegInt(nullptr, kSecondaryDeletionKey, &state.iSecondaryDeletion);
            if (state.iSecondaryDeletion == 1)
                EvDebug().DebugLvl(kTag, 0, context.llJobId,
                                   "Found additional setting "
                                   "[nEnableSecondaryVolumeDeletionOnStorageServiceDeletion] to "
                                   "enable secondary volume deletion whendeleting storage policy "
                                   "or secondary snapshot copy");
        },
        [&state](KDSO::StorageServicePruneInfo *request, PruneRequestContext &context) {
            return PruneService(request, context, state);
        }};
    return RunPruneRequests(requests, count, util, entry);
}
