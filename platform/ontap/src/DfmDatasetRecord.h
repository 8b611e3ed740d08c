// The records by which the management-server objects describe the world's datasets and
// storage services.
#pragma once
#include "host/DfmRecords.h"
#include "sim/Servers.h"

namespace ontap_detail {

DSNodeMemberInfo DescribeMember(const sim::DatasetMember &member);
DSNodeInfo DescribeNode(const sim::DatasetNode &node);
RelationshipInfo DescribeRelationship(const sim::DatasetRelationship &relationship);
DataSetInfo DescribeDataset(const sim::Dataset &dataset);
StorageServiceInfo DescribeStorageService(const sim::StorageService &service);

} // namespace ontap_detail
