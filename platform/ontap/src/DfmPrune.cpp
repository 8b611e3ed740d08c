// The management-server objects: storage services, their nodes and members, and whether a
// snapshot is marked for expiration.
#include "ontap/ManageONTAPDFM.h"

#include "DfmDatasetRecord.h"
#include "OntapCall.h"
#include "sim/Find.h"

#include <algorithm>

namespace {

// The pointer leads into the server's vector, so callers can edit the service in place; adding or
// erasing services invalidates it.
sim::StorageService *FindService(sim::ManagementServer &server, const std::string &id) {
    for (sim::StorageService &service : server.storageServices)
        if (service.id == id)
            return &service;
    return nullptr;
}

// Starts a call about a storage service: an id the server does not know fails it (87).
sim::StorageService *StartOnService(ontap_detail::OntapCall &call, const std::string &id) {
    // Null covers both a call that did not start and an unknown service. In the second case the
    // error is already set, so callers only return 0.
    if (!call.Start())
        return nullptr;
    sim::StorageService *service = FindService(call.Server(), id);
    if (!service)
        call.Fail(MO_ERR_NO_STORAGE_SERVICE, "Storage service [" + id + "] not found");
    return service;
}

// Sets the error on the call itself when the node is missing, so callers return 0 on null without
// another Fail. It expects a call that has already started.
sim::ServiceNode *FindNode(ontap_detail::OntapCall &call, sim::StorageService &service,
                           const std::string &nodeId) {
    for (sim::ServiceNode &node : service.nodes)
        if (node.id == nodeId)
            return &node;
    call.Fail(MO_ERR_NOT_FOUND,
              "Storage service [" + service.id + "] has no node [" + nodeId + "]");
    return nullptr;
}

// "<file server>:<path>" lies on that file server and volume.
bool MemberOnVolume(const std::string &member, const std::string &fileServer,
                    const std::string &volume) {
    // For "filer1:/vol/v1/q1" the file server is "filer1" and the path "/vol/v1/q1". A name
    // without a colon has no path and so lies on no volume.
    const std::string::size_type colon = member.find(':');
    if (colon == std::string::npos || !sim::SameName(member.substr(0, colon), fileServer))
        return false;
    const std::string path = member.substr(colon + 1);
    // Besides paths that VolumeOfLunPath resolves, a path that begins with the volume name itself
    // counts: "/v1" and "/v1/q1" both lie on v1. The slash after the name in the prefix test keeps
    // "/v10/q1" from matching v1, and rfind with position 0 tests the start of the path only.
    return sim::VolumeOfLunPath(path + "/") == volume || path == "/" + volume ||
           path.rfind("/" + volume + "/", 0) == 0;
}

// Tells a volume the server has never heard of from one it knows, which lets
// DFMIsSnapshotMarkedForExpiration choose between its two errors.
bool KnowsVolume(const sim::ManagementServer &server, const std::string &fileServer,
                 const std::string &volume) {
    for (const sim::Dataset &dataset : server.datasets)
        for (const sim::DatasetNode &node : dataset.nodes)
            for (const sim::DatasetMember &member : node.members)
                if (MemberOnVolume(member.name, fileServer, volume))
                    return true;
    // Service nodes hold members of their own, apart from those of the datasets, so a volume may
    // be known through either.
    for (const sim::StorageService &service : server.storageServices)
        for (const sim::ServiceNode &node : service.nodes)
            for (const sim::DatasetMember &member : node.members)
                if (MemberOnVolume(member.name, fileServer, volume))
                    return true;
    return false;
}

} // namespace

// An empty id lists all services, and then an empty result is a success; only a given id that
// matches nothing is an error.
int ManageONTAPDFMBase::DFMStorageServiceList(std::vector<StorageServiceInfo> &services,
                                              const std::string &id) {
    ontap_detail::OntapCall call(GetOntap(), "DFMStorageServiceList", {id});
    if (!call.Start())
        return 0;
    std::vector<StorageServiceInfo> listed;
    for (const sim::StorageService &service : call.Server().storageServices)
        if (id.empty() || service.id == id)
            listed.push_back(ontap_detail::DescribeStorageService(service));
    if (!id.empty() && listed.empty())
        return call.Fail(MO_ERR_NO_STORAGE_SERVICE, "Storage service [" + id + "] not found");
    services = listed;
    return call.Succeed();
}

// Fails with a different error for an unknown service than for an unknown node within it, and
// writes the members only when both are found.
int ManageONTAPDFMBase::DFMStorageServiceNodeMemberList(std::vector<DSNodeMemberInfo> &members,
                                                        const std::string &id,
                                                        const std::string &nodeId,
                                                        const std::string & /*reserved*/) {
    ontap_detail::OntapCall call(GetOntap(), "DFMStorageServiceNodeMemberList", {id, nodeId});
    sim::StorageService *service = StartOnService(call, id);
    if (!service)
        return 0;
    const sim::ServiceNode *node = FindNode(call, *service, nodeId);
    if (!node)
        return 0;
    std::vector<DSNodeMemberInfo> listed;
    for (const sim::DatasetMember &member : node->members) {
        DSNodeMemberInfo info = ontap_detail::DescribeMember(member);
        // Replaces the node that DescribeMember copied from the member, so that each listed member
        // names the service node it was found under.
        info.sAttr7 = node->id;
        listed.push_back(info);
    }
    members = listed;
    return call.Succeed();
}

// Members held by the node go with it. Datasets that use the service are not changed.
int ManageONTAPDFMBase::DFMDeleteStorageServiceNode(const std::string &id,
                                                    const std::string &nodeId,
                                                    bool /*deleteSecondary*/) {
    ontap_detail::OntapCall call(GetOntap(), "DFMDeleteStorageServiceNode", {id, nodeId});
    sim::StorageService *service = StartOnService(call, id);
    // The order matters: FindNode dereferences the service, so the null test has to come first.
    // Its result serves only as an existence check, as the removal below goes by id.
    if (!service || !FindNode(call, *service, nodeId))
        return 0;
    auto &nodes = service->nodes;
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                               [&](const sim::ServiceNode &node) { return node.id == nodeId; }),
                nodes.end());
    // Connections refer to nodes by id, so those touching the deleted node at either end have to
    // go too, or they would name a node that is gone. With connections 1 to 2 and 2 to 3, deleting
    // node 2 removes both and leaves nodes 1 and 3 unconnected.
    auto &connections = service->connections;
    connections.erase(std::remove_if(connections.begin(), connections.end(),
                                     [&](const sim::ServiceConnection &connection) {
                                         return connection.sourceNodeId == nodeId ||
                                                connection.destinationNodeId == nodeId;
                                     }),
                      connections.end());
    return call.Succeed();
}

// Drops the service together with its nodes and connections; the server's datasets are a separate
// list and stay.
int ManageONTAPDFMBase::DFMDeleteStorageService(const std::string &id, int /*reserved*/,
                                                bool /*deleteSecondary*/) {
    ontap_detail::OntapCall call(GetOntap(), "DFMDeleteStorageService", {id});
    // Only the null result matters here: it stops the call for an unknown id, so the removal below
    // has at least one service to erase.
    if (!StartOnService(call, id))
        return 0;
    auto &services = call.Server().storageServices;
    services.erase(
        std::remove_if(services.begin(), services.end(),
                       [&](const sim::StorageService &service) { return service.id == id; }),
        services.end());
    return call.Succeed();
}

// The answer lies in the outcome of the call: success means marked, MO_ERR_NOT_FOUND means the
// volume is known but the snapshot is not marked, and MO_ERR_NOT_FOUND_ON_SERVER means the server
// does not know the volume either.
int ManageONTAPDFMBase::DFMIsSnapshotMarkedForExpiration(const std::string &fileServer,
                                                         const std::string &volume,
                                                         const SnapShotInfo_t &snapshot) {
    ontap_detail::OntapCall call(GetOntap(), "DFMIsSnapshotMarkedForExpiration",
                                 {fileServer, volume, snapshot.sName});
    if (!call.Start())
        return 0;
    const sim::ManagementServer &server = call.Server();
    for (const std::string &marked : server.markedSnapshots) {
        // Marks have the form written by DFMMarkSnapshotForDeletion. "svm1:vol1:nightly" is split
        // at the first colon: "svm1" is compared through SameName, and the rest has to equal
        // "vol1:nightly" exactly.
        const std::string::size_type colon = marked.find(':');
        if (colon != std::string::npos && sim::SameName(marked.substr(0, colon), fileServer) &&
            marked.substr(colon + 1) == volume + ":" + snapshot.sName)
            return call.Succeed();
    }
    // Reached only when no mark matched, so a marked snapshot is reported even if no dataset or
    // service member lies on its volume.
    if (!KnowsVolume(server, fileServer, volume))
        return call.Fail(MO_ERR_NOT_FOUND_ON_SERVER,
                         "Snapshot [" + snapshot.sName + "] is not known to [" + server.name + "]");
    return call.Fail(MO_ERR_NOT_FOUND,
                     "Snapshot [" + snapshot.sName + "] is not marked for expiration");
}
