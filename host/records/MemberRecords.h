// Records by which the caller describes members, backup versions and revert or restore paths
// to an OCUM/DFM server.
#pragma once
#include "host/records/DataSetRecords.h"
#include <cstdint>
#include <string>
#include <vector>

// One member as the caller describes it to the server.
struct DataSetMemberInfo {
    std::string sHostName; // the file server's name as the server knows it
    std::string sVolume;
    std::string sPath;
    std::string sUserName;
    std::string sPassword; // opaque, never logged
    std::string sAttr6;
    bool bAttr7 = false;
    std::string sAttr8;
    std::string sAttr9;
    bool bHostNameFlag = false;
    std::int32_t iAttr11 = 0;
    std::vector<std::string> vAttr12;
    std::vector<std::string> vAttr13;
    std::string sAttr14;
    std::string sAttr15;
    std::string sAttr16;
    std::string sAttr17;
    bool bAttr18 = false;

    void Clear() { *this = DataSetMemberInfo(); }
};

struct ExtReplicationInfo {
    std::int32_t iAttr1 = 0;
    RelationshipInfo stAttr2;
    std::string sAttr3;
    bool bAttr4 = true;
    bool bAttr5 = false;

    void Clear() { *this = ExtReplicationInfo(); }
};

// One member of a backup version (DFMGetBackupLocation).
struct VersionMemberInfo {
    bool bAttr1 = true;
    DataSetMemberInfo stMember; // the primary member
    std::string sSnapName;      // primary snapshot
    std::string sAttr4;
    std::string sVolumeName; // primary volume
    std::int32_t iAttr6 = 0;
    DataSetMemberInfo stAttr7;
    std::string sAttr8;
    std::string sAttr9;
    std::string sAttr10;
    ExtReplicationInfo stAttr11;

    void Clear() { *this = VersionMemberInfo(); }
};

// One path of a revert or restore job (DFMRevert; inside RestorePathInfoDfm).
struct PathInfoDfm {
    std::string sPath;
    std::string sHostName;
    std::string sUserName;
    std::string sPassword; // opaque
    std::string sSnapName;
    bool bAttr6 = false;
    std::string sDstHostName;
    std::string sDstVolume;
    std::string sDstSnapName;

    void clear() { *this = PathInfoDfm(); }
};

// One path of an OCUM or 7-mode DFM restore job (DFMRestore3, DFMRestore).
struct RestorePathInfoDfm {
    PathInfoDfm stPath;
    std::string sRestoreHostName;
    std::string sRestoreVolume;
    bool bRestoreFlag = false;

    // Resets the three restore fields; the path part keeps its values.
    void clear() {
        sRestoreHostName.clear();
        sRestoreVolume.clear();
        bRestoreFlag = false;
    }
};
