// Reverts of backups that an OCUM/DFM server keeps on a secondary copy: the server runs a job
// that puts the primary paths back to the backup's state, and the caller waits for it.
#pragma once
#include "host/ArrayNameAndCreds.h"
#include "host/KDSOHost.h"

#include <cstdint>
#include <string>
#include <vector>

// What a server revert puts back.
enum ocrvt_type : std::int32_t {
    OCRVT_FILES = 0,         // files of a single-file revert
    OCRVT_NATIVE_VOLUME = 1, // the volume of a "native_netapp" or "unc" device
    OCRVT_VOLUME_OR_LUN = 2, // the volume of an "nfs" device, or a LUN
};

// The server's job polls: statuses 0, 1, 3 and 4 mean running, 7 succeeded.
constexpr unsigned kDfmJobPollMs = 30720;

// Starts the revert (an OCUM server restores files and native volumes from the secondary,
// every other combination uses the server's revert) and waits until its job has ended. True
// when the job ended with status 7; otherwise errorText says why. Anything but files from a
// cluster-mode OCUM server needs the setting sNetAppAllowSecondaryRevert.
bool RevertViaDFM(const _NAArrayNameAndCreds &dfmServerCreds, KDUint64 jobId,
                  std::int32_t backupInstanceId, const std::string &dataSetId,
                  const std::string &storageServiceId, const std::string &storageServiceNodeId,
                  const std::vector<std::string> &paths, const std::string &primaryFilerName,
                  const std::string &snapName, ocrvt_type revertType, KDSO::KDOSUtil *util,
                  std::string &errorText, const std::string &primaryPath,
                  const std::string &secondaryFilerName, const std::string &secondaryVolume,
                  const std::string &secondarySnapName);
