// Where the snapshot of a revert request lives, read from the item the way both revert entry
// points need it: the OCUM/DFM bookkeeping, the array, volume, snapshot and path to revert,
// and the source device's identifier.
#pragma once
#include "host/ArrayNameAndCreds.h"
#include "host/HostBuffer.h"
#include "host/KDSOHost.h"

#include <cstdint>
#include <string>

struct RevertLocation {
    std::string sourceDevice;
    // As GetDFMInfoFromSnap gives them.
    std::int32_t backupInstanceId = -1;
    std::string dataSetId;
    std::string storageServiceId;
    std::string storageServiceNodeId;
    _NAArrayNameAndCreds dfmServerCreds;
    _NAArrayNameAndCreds secondaryCreds;
    _NAArrayNameAndCreds primaryCreds;
    std::string secondaryVolume;
    std::string secondarySnapName;
    std::string secondaryPath;
    std::string primaryVolume;
    std::string primarySnapName;
    std::string primaryPath;
    bool isSecondary = false;
    // The array to revert on and what: on a secondary copy the primary's.
    _NAArrayNameAndCreds creds;
    std::string volume;
    std::string snapName;
    std::string path;
    // "Primary data", or the dataset node of a DFM 5.x secondary copy.
    std::string nodeType;
    // From the device identifier ("type" empty for an operating-system device).
    std::string identifier;
    std::string targetIdentifier;
    std::string targetHostName;
    std::string type;
    std::string qmkType;
    bool vmware = false;
};

// Reads the location (source device, snapshot location, base, device identifier). On failure
// the item has been told why (under tag) and false is returned.
bool ReadRevertLocation(KDUint64 jobId, KDSO::SnapInfo *item, KDSO::KDOSUtil *util,
                        HostBuffer &buffer, const char *tag, RevertLocation &location);
