// The records of relationship selection: reservations and SVM mappings as the product
// database describes them, and one source of a replication request.
#pragma once
#include "host/KDSOHost.h"
#include "host/OntapRecords.h"

#include <cstdint>
#include <string>

// Outcome of a relationship check.
enum eRelationStatus : std::int32_t {
    RELATION_STATUS_NONE = 0,
    RELATION_STATUS_BUSY = 2,
    RELATION_STATUS_DESTINATION_UNREACHABLE = 3,
    RELATION_STATUS_NOT_ON_SOURCE = 4,
    RELATION_STATUS_NOT_ON_DESTINATION = 5,
    RELATION_STATUS_BROKEN_OFF = 6,
};

// Group flags of a reservation.
constexpr std::uint64_t kGroupFlagExternallyDeleted = 0x2;
constexpr std::uint64_t kGroupFlagMirrorVault = 0x4;
constexpr std::uint64_t kGroupFlagVault = 0x8;
constexpr std::uint64_t kGroupFlagMirror = 0x10;
constexpr std::uint64_t kGroupFlagFlexibleMirror = 0x20;
constexpr std::uint64_t kGroupFlagSvmDrConstituent = 0x40;

// One end of a reserved relationship.
struct _DBRelationEntity {
    std::int32_t ArrayNum;
    std::string sSVMName;
    std::string EntityName; // "<svm>:<volume>"
    std::string sVolumeName;
    std::string EntityId;
    std::int32_t Flags;

    _DBRelationEntity() { Clear(); }
    void Clear() {
        ArrayNum = 0;
        sSVMName.clear();
        EntityName.clear();
        sVolumeName.clear();
        EntityId.clear();
        Flags = 0;
    }
};

// One reservation (replica group).
struct _DBRelationshipInfo {
    std::int32_t ReplicaGroupId;
    std::string GroupId; // the relationship's UUID
    std::int32_t GroupType;
    std::int32_t Flags;
    _DBRelationEntity SrcEnitty;
    _DBRelationEntity TgtEntity;
    eRelationStatus eStatus;

    _DBRelationshipInfo() { Clear(); }
    void Clear() {
        ReplicaGroupId = 0;
        GroupId.clear();
        GroupType = 0;
        Flags = 0;
        SrcEnitty.Clear();
        TgtEntity.Clear();
        eStatus = RELATION_STATUS_NONE;
    }
};

// Which source SVM may replicate to which target SVM.
struct _DBSVMMapping {
    std::string SrcArrayName;
    std::int32_t SrcArrayNum;
    std::string SrcArrayUUID;
    std::string TgtArrayName;
    std::int32_t TgtArrayNum;
    std::string TgtArrayUUID;
    std::int32_t Flags;
    std::int32_t ArchGroupCopyId;
    std::int32_t ReplicaPairId;

    _DBSVMMapping() { Clear(); }
    void Clear() {
        SrcArrayName.clear();
        SrcArrayNum = 0;
        SrcArrayUUID.clear();
        TgtArrayName.clear();
        TgtArrayNum = 0;
        TgtArrayUUID.clear();
        Flags = 0;
        ArchGroupCopyId = 0;
        ReplicaPairId = 0;
    }
};

// One source of a replication request.
struct _NASnapInfo {
    KDSO::SnapInfo *pSnapInfo;
    std::string sFileServerName;
    std::string sVolumeName;
    std::string sSnapName;
    std::string sPath;
    std::int32_t iControlHostId;
    std::int32_t iSVMControlHostId;
    std::string sSVMUUID;

    _NASnapInfo() { Clear(); }
    void Clear() {
        pSnapInfo = nullptr;
        sFileServerName.clear();
        sVolumeName.clear();
        sSnapName.clear();
        sPath.clear();
        iControlHostId = 0;
        iSVMControlHostId = 0;
        sSVMUUID.clear();
    }
};
typedef _NASnapInfo NASnapInfo;

// Splits "<svm>:<volume>" at its first ':'. An empty path leaves the outputs as they are.
bool ParseRelationshipPath(const std::string &path, std::string &svmName, std::string &volumeName);

// A document number as a 32-bit integer: truncated toward zero, clamped to the range.
std::int32_t DocumentInt32(long double number);
