// The management-server objects: removing dataset members, deleting datasets, and the
// storage service's view of a dataset.
#include "ontap/ManageONTAPDFM.h"

#include "DfmDatasetRecord.h"
#include "OntapCall.h"

#include <algorithm>

namespace {

// The pointer leads into the server's own vector, so changes through it take effect there, and it
// is valid only until datasets are added or erased.
sim::Dataset *FindDataset(sim::ManagementServer &server, const std::string &id) {
    for (sim::Dataset &dataset : server.datasets)
        if (dataset.id == id)
            return &dataset;
    return nullptr;
}

// Looks through the nodes until one holds the name; the comparison is exact, including case.
bool HoldsMember(const sim::Dataset &dataset, const std::string &name) {
    for (const sim::DatasetNode &node : dataset.nodes)
        for (const sim::DatasetMember &member : node.members)
            if (member.name == name)
                return true;
    return false;
}

// Takes the name out of every node, not just the first that holds it. A name that no node holds is
// no error, which DFMRemoveDatasetMembers relies on.
void RemoveMember(sim::Dataset &dataset, const std::string &name) {
    for (sim::DatasetNode &node : dataset.nodes)
        node.members.erase(
            std::remove_if(node.members.begin(), node.members.end(),
                           [&](const sim::DatasetMember &member) { return member.name == name; }),
            node.members.end());
}

} // namespace

int ManageONTAPDFMBase::DFMRemoveDatasetMembers(const std::string &dataSetId,
                                                const std::string & /*storageServiceId*/,
                                                const std::vector<std::string> &names,
                                                bool deleteSecondary) {
    ontap_detail::OntapCall call(GetOntap(), "DFMRemoveDatasetMembers", {dataSetId});
    if (!call.Start())
        return 0;
    sim::Dataset *dataset = FindDataset(call.Server(), dataSetId);
    if (!dataset)
        return call.Fail(MO_ERR_NO_DATASET, "Dataset [" + dataSetId + "] not found");
    // All names are checked before the first removal, so one unknown name fails the call with the
    // dataset unchanged. As the check runs up front, a name listed twice passes too, and its
    // second removal simply finds nothing.
    for (const std::string &name : names)
        if (!HoldsMember(*dataset, name))
            return call.Fail(MO_ERR_NOT_FOUND,
                             "Dataset [" + dataSetId + "] has no member [" + name + "]");
    for (const std::string &name : names) {
        RemoveMember(*dataset, name);
        auto &relationships = dataset->relationships;
        // The iterator advances only when the relationship is kept; erase returns the next valid
        // position, so a plain increment after it would skip an element.
        for (auto it = relationships.begin(); it != relationships.end();) {
            if (it->sourceMemberName != name) {
                ++it;
                continue;
            }
            // The destination name has to be read before the relationship is erased. With a
            // relationship from f1:/a to f2:/b, removing f1:/a takes f2:/b out as well if
            // deleteSecondary is set; otherwise f2:/b stays a member and only the relationship
            // goes.
            if (deleteSecondary)
                RemoveMember(*dataset, it->destinationMemberName);
            it = relationships.erase(it);
        }
    }
    return call.Succeed();
}

// Removes the dataset record with its nodes and relationships. Backup instances that carry the
// dataset's id stay in the server's list.
int ManageONTAPDFMBase::DFMDeleteDataset(const DataSetReference &reference,
                                         bool /*deleteSecondary*/) {
    ontap_detail::OntapCall call(GetOntap(), "DFMDeleteDataset", {reference.sDataSetId});
    if (!call.Start())
        return 0;
    std::vector<sim::Dataset> &datasets = call.Server().datasets;
    for (auto it = datasets.begin(); it != datasets.end(); ++it)
        if (it->id == reference.sDataSetId) {
            // The erase invalidates the loop's iterator, so the method has to return here and not
            // go on looping.
            datasets.erase(it);
            return call.Succeed();
        }
    return call.Fail(MO_ERR_NO_DATASET, "Dataset [" + reference.sDataSetId + "] not found");
}

// Presents a storage service in the shape of a dataset: id and name are the service's, the nodes
// and members come from the service, and the relationships are gathered from the datasets that use
// it.
int ManageONTAPDFMCMode::DFMDatasetMemberList(DataSetInfo &record,
                                              const std::string &storageServiceId,
                                              const std::string & /*reserved*/) {
    ontap_detail::OntapCall call(GetOntap(), "DFMDatasetMemberList", {storageServiceId});
    if (!call.Start())
        return 0;
    const sim::ManagementServer &server = call.Server();
    for (const sim::StorageService &service : server.storageServices) {
        if (service.id != storageServiceId)
            continue;
        DataSetInfo view;
        view.sId = service.id;
        view.sName = service.name;
        // The record's node id is an int while service nodes are identified by strings, so nodes
        // are numbered by position: three nodes become 1, 2 and 3. These numbers are not the ids
        // that DFMStorageServiceNodeMemberList expects.
        int nodeId = 1;
        for (const sim::ServiceNode &node : service.nodes) {
            DSNodeInfo nodeInfo;
            nodeInfo.iId = nodeId++;
            nodeInfo.sName = node.name;
            for (const sim::DatasetMember &member : node.members)
                nodeInfo.vMembers.push_back(ontap_detail::DescribeMember(member));
            view.vNodes.push_back(nodeInfo);
        }
        // Several datasets may belong to the service; their relationships end up in one list, in
        // dataset order, without a note of which dataset each came from.
        for (const sim::Dataset &dataset : server.datasets)
            if (dataset.storageServiceId == service.id)
                for (const sim::DatasetRelationship &relationship : dataset.relationships)
                    view.vRelationships.push_back(ontap_detail::DescribeRelationship(relationship));
        // Assigned only once the view is complete, so an unknown service leaves the caller's
        // record as it was.
        record = view;
        return call.Succeed();
    }
    return call.Fail(MO_ERR_NO_STORAGE_SERVICE,
                     "Storage service [" + storageServiceId + "] not found");
}
