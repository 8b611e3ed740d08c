// Records of OCUM/DFM backup instances and backup locations.
#pragma once
#include "host/records/MemberRecords.h"
#include "host/records/OntapTypes.h"
#include <cstdint>
#include <string>
#include <vector>

struct DFMMetadata {
    std::string sAttr1;
    std::string sAttr2;
};

struct DFMBackupTransferInfo {
    MOValue64 stAttr1 = 0;
    std::string sAttr2;
    std::string sAttr3;
    MOValue64 stAttr4 = 0;
    std::string sAttr5;
    MOValue128 stAttr6{};
    std::string sAttr7;
};

struct SnapMemberInfo {
    MOValue64 stAttr1 = 0;
    std::string sPrimaryPath; // "<file server>:<path>"
    MOValue64 stAttr3 = 0;
    std::string sSecondaryPath; // its qtree follows the last '/'
    std::string sAttr5;
    std::string sAttr6;
};

struct VersionMemberInfoDuplicate {
    MOValue64 stAttr1 = 0;
    DataSetMemberInfo stAttr2;
    std::string sAttr3;
    std::string sAttr4;
    std::string sAttr5;
    std::vector<SnapMemberInfo> vSnapMembers;
};

// One backup instance of a dataset (DFMBackupInstanceList).
struct DFMBackupInstanceInfoDuplicate {
    MOValue64 stAttr1 = 0;
    std::string sAttr2;
    std::vector<DFMMetadata> vAttr3;
    std::vector<DFMBackupTransferInfo> vAttr4;
    MOValue64 stAttr5 = 0;
    std::int32_t iNodeId = 0; // compared with DSNodeInfo::iId
    MOValue32 stAttr7 = 0;
    std::string sNodeName; // "Backup" is a SnapVault node
    MOValue64 stAttr9 = 0;
    std::vector<VersionMemberInfoDuplicate> vVersionMembers;
};

struct DFMQtreeMap {
    std::string sAttr1;
    std::string sAttr2;
};

// The current location of a backup (DFMGetBackupLocation).
struct BackupLocationInfo {
    MOValue64 stAttr1 = 0;
    std::string sAttr2;
    bool bFound = false;
    std::string sAttr4;
    std::string sAttr5;
    std::string sPath;
    std::string sSnapName;
    std::string sFiler;
    std::string sVolume;
    std::vector<DFMQtreeMap> vAttr10;
    std::string sAttr11;
};
