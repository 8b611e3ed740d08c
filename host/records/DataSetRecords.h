// Records of OCUM/DFM datasets: nodes, members, relationships and conformance.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ResultDetail {
    std::string sAttr1;
    std::string sAttr2;
    std::string sAttr3;
    std::int32_t iAttr4 = 0;
    std::string sAttr5;
};

struct ConformanceRunResult {
    std::int32_t iAttr1 = 0;
    std::string sAttr2;
    std::string sAttr3;
    std::string sAttr4;
    std::vector<ResultDetail> vAttr5;
    std::int32_t iAttr6 = 0;
    std::string sAttr7;
};

struct DataSetStatus {
    std::int32_t iConformance = 0; // 1 nonconformant, 2 conformant, 3 conforming
    std::vector<ConformanceRunResult> vConformanceResults;
};

struct ResourcePoolReference {
    std::int32_t iAttr1 = 0;
    std::string sAttr2;
    std::string sName;
};

// One member (a volume or qtree) of a dataset node.
struct DSNodeMemberInfo {
    std::int32_t iAttr1 = 0;
    std::string sId;
    std::string sName; // "<file server>:<path>"
    std::string sAttr4;
    std::string sText;
    std::vector<std::string> vSubscriptions; // the datasets the member belongs to
    std::string sAttr7;
    std::string sAttr8;
    std::string sAttr9;
    std::string sAttr10;
    std::string sAttr11;
    std::string sAttr12;
    bool bAttr13 = false;
    bool bAttr14 = false;
};

// One node of a dataset: 1 the primary node, 2 and 3 the following ones.
struct DSNodeInfo {
    std::int32_t iId = 0;
    std::string sName; // "Primary data", "Backup", "Mirror"
    std::int32_t iAttr3 = 0;
    std::string sAttr4;
    std::string sText1;
    std::vector<ResourcePoolReference> vResourcePools;
    std::int32_t iAttr7 = 0;
    std::string sAttr8;
    std::vector<DSNodeMemberInfo> vMembers;
    std::int32_t iItemId = 0;
    std::string sItemName;
    std::string sText2;
};

// One relationship between two dataset members.
struct RelationshipInfo {
    std::int32_t iAttr1 = 0;
    std::string sAttr2;
    std::int32_t iAttr3 = 0;
    std::int32_t eRelationshipType = 0; // 1 vault, 3 mirror
    std::int32_t iAttr5 = 0;
    std::string sAttr6;
    std::int32_t iAttr7 = 0;
    std::string sAttr8;
    std::int32_t iAttr9 = 0;
    std::int32_t iAttr10 = 0;
    std::int32_t iAttr11 = 0;
    std::string sAttr12;
    std::string sSrcMemberName;
    std::int32_t iAttr14 = 0;
    std::string sSrcMemberId;
    std::int32_t iAttr16 = 0;
    std::string sAttr17;
    std::int32_t iAttr18 = 0;
    std::int32_t iAttr19 = 0;
    std::int32_t iAttr20 = 0;
    std::string sAttr21;
    std::string sDstMemberName;
    std::int32_t iAttr23 = 0;
    std::string sDstMemberId;
    bool bAttr25 = false;
    bool bAttr26 = false;
    bool bAttr27 = false;
    bool bAttr28 = false;
    std::int32_t iAttr29 = 0;
    std::string sAttr30;
    std::string sAttr31;
    std::string sAttr32;
    std::int64_t llValue = 0;

    void Clear() { *this = RelationshipInfo(); }
};

// One dataset (a subscription context of a storage service on cluster-mode OCUM).
struct DataSetInfo {
    std::int32_t iAttr1 = 0;
    std::string sId;
    std::string sName;
    std::int32_t iAttr4 = 0;
    bool bAttr5 = false;
    std::int32_t iAttr6 = 0;
    std::int32_t iAttr7 = 0;
    std::int32_t iAttr8 = 0;
    std::string sText4;
    std::int32_t iAttr10 = 0;
    std::string sText2;
    std::string sText3;
    std::vector<DSNodeInfo> vNodes; // the first is the primary node
    std::string sAttr14;
    DataSetStatus stStatus;
    std::vector<RelationshipInfo> vRelationships;
    std::string sText1;

    // Resets every field except sText2 and stStatus.
    void Clear() {
        std::string text2 = std::move(sText2);
        DataSetStatus status = std::move(stStatus);
        *this = DataSetInfo();
        sText2 = std::move(text2);
        stStatus = std::move(status);
    }
};

// Names a dataset to delete, and the datasets of a storage service.
struct DataSetReference {
    std::int32_t iAttr1 = 0;
    std::string sDataSetId;
    std::string sAttr3;
    std::string sStorageServiceId;

    void Clear() { *this = DataSetReference(); }
};
