// Records of volumes, snapshots and qtrees exchanged with ManageONTAP.
#pragma once
#include "host/records/OntapTypes.h"
#include <cstdint>
#include <string>
#include <vector>

// One volume (GetVolumeList, GetVolumeListCMODE, IsInfiniteVolume).
struct VolumeInfo_t {
    std::string sName;
    std::string sAttr2;
    std::int32_t iUsedPercent = 0;
    bool bAttr4 = false;
    std::string sAggregate;
    std::uint64_t llAttr6 = 0;
    std::uint64_t llAttr7 = 0;
    std::uint64_t llTotalSize = 0;
    std::uint64_t llUsedSize = 0;
    std::uint64_t llAvailableSize = 0;
    std::int32_t iState = 0; // 1 online; 2, 3 offline; 7 cluster-mode secondary
    std::int32_t iAttr12 = 0;
    std::string sUUID;
    std::string sJunctionPath;
    std::string sVserverName;
    std::uint64_t llAttr16 = 0;
    std::string sAttr17;
    std::string sTypeAttributes; // "read-only" marks a 7-mode secondary
    bool bAttr19 = false;
    bool bAttr20 = false;
    bool bAttr21 = false;
    std::string sAttr22;
    bool bAttr23 = false;
    std::string sAttr24;
    bool bAttr25 = true;
    std::int32_t iSnapshotCount = 0;
    std::uint64_t llSnapReserveSize = 0;
    std::uint64_t llSnapReserveUsed = 0;
    bool bAttr29 = false;
};

// One snapshot of the simple list (GetSnapList).
struct SnapInfo_t {
    std::string sName;
    std::int64_t llCreateTime = 0; // seconds since the epoch
    MOValue64 stAttr3 = 0;
    std::string sAttr4;
};

// One snapshot of the detailed list (GetSnapShotList, GetSnapShotListCMODE, ModifySnapshot).
struct SnapShotInfo_t {
    std::string sName;
    bool bAttr2 = false;
    std::uint64_t llAttr3 = 0;
    bool bAttr4 = false;
    std::int32_t iAttr5 = 0;
    std::int32_t iAttr6 = 0;
    std::uint64_t llAttr7 = 0;
    std::string sAttr8;
    std::int32_t iAttr9 = 0;
    std::int32_t iAttr10 = 0;
    std::vector<std::string> vAttr11;
    std::uint64_t llSize = 0;
    std::string sVersionGUID;
    std::string sAttr14;
    std::string sSnapmirrorLabel;

    void Clear() { *this = SnapShotInfo_t(); }
};

// The snapshot reserve of a volume (GetSnapshotReservedSpaceList).
struct SnapShotReserveSpaceInfo_t {
    std::string sAttr1;
    std::uint64_t llReserveSize = 0; // 0: no percentage is computed
    MOValue64 stAttr3 = 0;
};

// One qtree (GetQTreeListCMODE).
struct QtreeInfo {
    MOValue64 stAttr1 = 0;
    std::string sName;
    std::string sAttr3;
    std::string sAttr4;
    std::string sAttr5;
    std::string sAttr6;
    std::string sAttr7;
};
