/*
 * Copies the simulated server's datasets and storage services into the plain records that callers
 * receive. DescribeDataset and DescribeStorageService are the outer conversions; a dataset is
 * built from the node, member and relationship conversions, which other files also call on their
 * own. The results are returned by value and the sources are taken as const, so a conversion
 * changes no server state and cannot fail.
 */
#include "DfmDatasetRecord.h"

namespace ontap_detail {

DSNodeMemberInfo DescribeMember(const sim::DatasetMember &member) {
    DSNodeMemberInfo info;
    info.sId = member.id;
    info.sName = member.name;
    info.vSubscriptions = member.subscriptions;
    // Holds the node recorded in the member itself; DFMStorageServiceNodeMemberList overwrites it
    // with the id of the service node it is listing.
    info.sAttr7 = member.node;
    return info;
}

DSNodeInfo DescribeNode(const sim::DatasetNode &node) {
    DSNodeInfo info;
    info.iId = node.id;
    info.sName = node.name;
    // A node without a resource pool gets an empty list, not one reference with an empty name.
    if (!node.resourcePool.empty()) {
        ResourcePoolReference pool;
        pool.sName = node.resourcePool;
        info.vResourcePools.push_back(pool);
    }
    for (const sim::DatasetMember &member : node.members)
        info.vMembers.push_back(DescribeMember(member));
    return info;
}

RelationshipInfo DescribeRelationship(const sim::DatasetRelationship &relationship) {
    RelationshipInfo info;
    info.eRelationshipType = relationship.type;
    info.sSrcMemberId = relationship.sourceMemberId;
    info.sSrcMemberName = relationship.sourceMemberName;
    info.sDstMemberId = relationship.destinationMemberId;
    info.sDstMemberName = relationship.destinationMemberName;
    return info;
}

DataSetInfo DescribeDataset(const sim::Dataset &dataset) {
    DataSetInfo info;
    info.sId = dataset.id;
    info.sName = dataset.name;
    // This field carries the id of the storage service the dataset belongs to, which may be empty.
    info.sText1 = dataset.storageServiceId;
    for (const sim::DatasetNode &node : dataset.nodes)
        info.vNodes.push_back(DescribeNode(node));
    for (const sim::DatasetRelationship &relationship : dataset.relationships)
        info.vRelationships.push_back(DescribeRelationship(relationship));
    info.stStatus.iConformance = dataset.conformance;
    return info;
}

StorageServiceInfo DescribeStorageService(const sim::StorageService &service) {
    StorageServiceInfo info;
    info.sAttr2 = service.name;
    info.sAttr3 = service.id;
    // Only id and name are taken from a service node; its members are listed separately by
    // DFMStorageServiceNodeMemberList.
    for (const sim::ServiceNode &node : service.nodes) {
        StgSrvcNodeInfo nodeInfo;
        nodeInfo.sId = node.id;
        nodeInfo.sAttr3 = node.name;
        info.vNodes.push_back(nodeInfo);
    }
    // The service stores bare dataset ids, so each reference is completed with the service's own
    // id. The ids are not looked up among the server's datasets.
    for (const std::string &dataSetId : service.datasetIds) {
        DataSetReference reference;
        reference.sDataSetId = dataSetId;
        reference.sStorageServiceId = service.id;
        info.vDataSets.push_back(reference);
    }
    for (const sim::ServiceConnection &connection : service.connections) {
        StgSrvcConnectionInfo connectionInfo;
        connectionInfo.sSrcNodeId = connection.sourceNodeId;
        connectionInfo.sSrcNodeName = connection.sourceNodeName;
        connectionInfo.sDstNodeId = connection.destinationNodeId;
        connectionInfo.sDstNodeName = connection.destinationNodeName;
        connectionInfo.sType = connection.type;
        info.vConnections.push_back(connectionInfo);
    }
    return info;
}

} // namespace ontap_detail
