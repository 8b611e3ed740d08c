// Records of OCUM storage services, their nodes, connections and resource pools.
#pragma once
#include "host/records/DataSetRecords.h"
#include "host/records/OntapTypes.h"
#include <string>
#include <vector>

// Plain value records that form a tree: a storage service holds its nodes, a node its resource
// pools, a pool its members and a member its node entries. Each level sits by value in its
// parent's vector, so copying a StorageServiceInfo copies the whole tree. Data sets and
// connections hang beside the nodes on the service itself.
struct ResourcePoolNodeInfo {
    MOValue64 stAttr1 = 0;
    std::string sAttr2;
    MOValue64 stAttr3 = 0;
    std::string sAttr4;
    MOValue64 stAttr5 = 0;
};

struct ResourcePoolMemberInfo {
    MOValue64 stAttr1 = 0;
    std::string sAttr2;
    std::string sAttr3;
    MOValue192 stAttr4{};
    std::string sAttr5;
    std::string sAttr6;
    std::vector<ResourcePoolNodeInfo> vAttr7;
};

struct ResourcePoolInfo {
    MOValue64 stAttr1 = 0;
    std::string sAttr2;
    std::string sAttr3;
    std::string sAttr4;
    MOValue128 stAttr5{};
    std::string sAttr6;
    std::string sAttr7;
    std::string sAttr8;
    MOValue64 stAttr9 = 0;
    std::vector<ResourcePoolMemberInfo> vAttr10;
};

struct StgSrvcNodeInfo {
    MOValue64 stAttr1 = 0;
    std::string sId;
    std::string sAttr3;
    std::string sAttr4;
    std::string sAttr5;
    MOValue64 stAttr6 = 0;
    std::string sAttr7;
    std::vector<ResourcePoolInfo> vAttr8;
    std::string sAttr9;
};

// A directed link from a source node to a destination node. Both ends are text, so reordering or
// copying vNodes breaks no link, but nothing here checks that an id matches a node.
struct StgSrvcConnectionInfo {
    std::string sAttr1;
    std::string sSrcNodeId;
    std::string sSrcNodeName; // for example "Primary data"
    std::string sDstNodeId;
    std::string sDstNodeName;
    std::string sType; // for example "mirror"
};

// One storage service (DFMStorageServiceList).
struct StorageServiceInfo {
    MOValue64 stAttr1 = 0;
    std::string sAttr2;
    std::string sAttr3;
    MOValue64 stAttr4 = 0;
    std::string sAttr5;
    std::string sAttr6;
    std::vector<StgSrvcNodeInfo> vNodes;
    std::vector<DataSetReference> vDataSets;
    std::vector<StgSrvcConnectionInfo> vConnections;
};
