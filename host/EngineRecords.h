// Records of the engine's own that travel between its parts: the LUN a mount or revert waits
// for on the host, and the lists of snapshot deletion. Plain values; pointers to host objects
// are borrowed from the entry point's arguments and copied, never owned.
#pragma once
#include "host/ArrayNameAndCreds.h"
#include "host/KDSOHost.h"

#include <cstdint>
#include <string>
#include <vector>

// One LUN whose host device the mount (LUN clone) or the revert (reverted LUN) waits for.
struct CloneInfo {
    std::string sSourceDevice; // revert: the item's source device before the revert
    std::string sClonePath;    // array path of the LUN to find on the host
    std::string sSerialNumber; // matched against VMware device identifiers
    std::string sFileServer;   // file-server identifier matched against host devices
    std::string sVolume;
    std::string sSpare1;
    std::string sSpare2;
    std::string sSpare3;
    bool bCloneExisted = true; // the clone was there before: examine every host device
    bool bSuccess = false;     // the LUN operation succeeded
    std::int32_t iLunNumber = 0;
    KDSO::SnapInfo *pSnapInfo = nullptr; // the item to update when the device is found
};

// One snapshot to delete.
struct DeleteSnapNode {
    std::string sVolumeName; // the secondary volume for an OCUM/DFM snapshot on a secondary
    std::string sSnapName;
    bool bIsDFMSnap = false;
    std::vector<std::int32_t> vBackupInstanceIds;
    std::string sDataSetId;
    KDSO::SnapInfo *pSnapInfo = nullptr;
    std::string sPath;                 // cluster mode: the path handed to the snapshot deletion
    KDSO::KDOSUtil *pOSUtil = nullptr; // OCUM/DFM list only
    std::string sStorageServiceId;
    std::string sStorageServiceNodeId;
    _NAArrayNameAndCreds stPrimaryCreds;
    std::string sPrimaryVolumeName;
    std::string sPrimaryPath;
    std::string sPrimarySnapName;
};

// The snapshots to delete on one file server.
struct DeleteSnapFilerInfo {
    _NAArrayNameAndCreds stFilerCreds;
    std::vector<DeleteSnapNode> vSnaps;
};

// The file servers under one OCUM/DFM server.
struct DeleteSnapDFMServerInfo {
    _NAArrayNameAndCreds stDFMServerCreds;
    std::vector<DeleteSnapFilerInfo> vFilers;
};
