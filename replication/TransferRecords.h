// The records of one replication run: a transfer, the transfers of one destination array in
// levels, and the argument blocks of the workers (one thread per destination array).
#pragma once
#include "array/ConnectionCache.h"
#include "host/ArrayNameAndCreds.h"
#include "kd/KdCriticalSection.h"
#include "kd/KdThread.h"
#include "replication/ConnectionLocks.h"
#include "replication/RelationshipRecords.h"

#include <string>
#include <vector>

// Transfer states.
enum : std::int32_t {
    TRANSFER_NOT_STARTED = 0,
    TRANSFER_REQUESTED = 1,
    TRANSFER_IN_PROGRESS = 2,
    TRANSFER_DONE = 4,
    TRANSFER_FAILED = 5,
    TRANSFER_BUSY = 6,
};

// One transfer: a source snapshot to a destination path, with the items it carries.
struct _NAReplicationInfo {
    std::string sSrcPath;
    std::string sDstPath;
    std::string sSrcSnapName;
    std::string sVersionGUID;
    std::string sDstSnapName;
    ::eRelationshipType eRelationshipType;
    std::vector<_NASnapInfo> vSnaps;
    std::string sOperationId;
    std::string sError;
    std::int32_t iState;
    bool bToThirdNode;
    bool bIsSVMDRConstituent;
    std::string sSVMDRTargetPath;
    bool bDstOntap97;

    _NAReplicationInfo() { Clear(); }
    void Clear() {
        sSrcPath.clear();
        sDstPath.clear();
        sSrcSnapName.clear();
        sVersionGUID.clear();
        sDstSnapName.clear();
        eRelationshipType = RELATIONSHIP_TYPE_NONE;
        vSnaps.clear();
        sOperationId.clear();
        sError.clear();
        iState = TRANSFER_NOT_STARTED;
        bToThirdNode = false;
        bIsSVMDRConstituent = false;
        sSVMDRTargetPath.clear();
        bDstOntap97 = false;
    }
};
typedef _NAReplicationInfo NAReplicationInfo;

// The work of one destination array.
struct _NAArrayToReplicationInfoMap {
    _NAArrayNameAndCreds stDstArrayCreds;
    std::vector<std::vector<_NAReplicationInfo>> vLevels;

    _NAArrayToReplicationInfoMap() { Clear(); }
    void Clear() {
        stDstArrayCreds.Clear();
        vLevels.clear();
    }
};

// What every worker of one call shares, read only while they run.
struct _ThreadCommonArgs {
    KdCriticalSection csLock; // never entered
    KDUint64 llJobId = 0;
    NAConnectionObjectCache *pConnCache = nullptr;
    // Serialises the calls of workers that were handed the same connection.
    ConnectionLocks *pConnectionLocks = nullptr;
};

// One worker's argument block; the worker writes its results into stArrayMap.
struct _ThreadArgs {
    _ThreadCommonArgs *pCommonArgs;
    _NAArrayToReplicationInfoMap stArrayMap;

    _ThreadArgs() { Clear(); }
    _ThreadArgs(const _ThreadArgs &) = delete;
    _ThreadArgs &operator=(const _ThreadArgs &) = delete;
    void Clear() {
        pCommonArgs = nullptr;
        stArrayMap.Clear();
    }
};

struct _ThreadInfo {
    KdThread *pThread = nullptr;
    _ThreadArgs *pArgs = nullptr;
};

// The worker: replicates the levels of its destination array, one after another.
void *ReplicateSnapshots(void *threadArgs);

// Waits while the destination shows a temporary deduplication name for the snapshot of that
// version GUID; true with the actual name when one is found.
bool GetActualSnapshotName(std::string &actualName, ManageONTAP *ontap, ConnectionLocks *locks,
                           KDUint64 jobId, const std::string &volumePath,
                           const std::string &versionGuid);

// Sends the additional update a mirror-vault relationship needs after its transfer.
bool UpdateMirrorVaultRelationship(ManageONTAP *ontap, ConnectionLocks *locks,
                                   const std::string &destinationPath, KDUint64 jobId);
