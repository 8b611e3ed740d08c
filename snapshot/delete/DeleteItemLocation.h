// Where the snapshot of a delete or reconcile item lives, as its metadata tells it, and the
// failure both entry points report the same way when that metadata cannot be read.
#pragma once
#include "array/ArrayInfoCache.h"
#include "host/ArrayNameAndCreds.h"
#include "host/KDSOHost.h"

#include <cstdint>
#include <string>
#include <vector>

// One place of a snapshot: its file server's entry, volume, snapshot name and path.
struct SnapshotPlace {
    _NAArrayNameAndCreds creds;
    std::string volume;
    std::string snapName;
    std::string path;
};

// The item's OCUM/DFM location (GetDFMInfoFromSnap2): the server's bookkeeping, the server's
// entry, and the places on the secondary copy and on the primary.
struct DfmItemLocation {
    std::vector<std::int32_t> backupInstanceIds;
    std::string dataSetId;
    std::string storageServiceId;
    std::string storageServiceNodeId;
    _NAArrayNameAndCreds serverCreds;
    SnapshotPlace secondary;
    SnapshotPlace primary;
    bool isSecondary = false;

    // The first backup-instance id, -1 when there is none.
    std::int32_t FirstBackupInstanceId() const;
};

bool ReadDfmItemLocation(KDUint64 jobId, KDSO::SnapInfo *item, KDSO::KDOSUtil *util,
                         NAArrayInfoCache *arrayCache, DfmItemLocation &location);

// Reports "Unable to get snapshot information stored in db." at level 2, with error 60528.
void ReportUnreadableLocation(KDSO::SnapInfo *item);
