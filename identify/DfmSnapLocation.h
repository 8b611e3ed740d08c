// Where a snapshot that an OCUM/DFM server protects lives: on the primary array, or on a
// secondary copy (a SnapVault or SnapMirror destination) to which the server may since have
// moved it.
//
// The host keeps the server's bookkeeping as snapshot metadata on the item: the backup
// instances (26, one decimal id per part; 77, "<id>|<dataset id>" per part), the dataset
// (28), storage service (51) and storage-service node (52) ids, the server's control-host
// id (30), the copy UUID (29: "<file server>|<volume>|<snapshot>|<path>" on the secondary),
// the primary array's control-host id (84); the snapshot UUID (6) is preparation's.
#pragma once
#include "array/ArrayInfoCache.h"
#include "host/ArrayNameAndCreds.h"
#include "host/KDSOHost.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads the location of the item's snapshot. Every output is emptied first; isSecondary
// starts as the item's option bit 0x10000000 and is set by a copy UUID. False when the
// source device cannot be read, the server's control-host id has no entry, a copy UUID is
// present but the item's own array entry is missing (62005 unless the item carries a code),
// the snapshot UUID is missing or empty, or, for a primary snapshot, the primary entry is
// missing (62005). A snapshot on a secondary copy gives true without primary credentials.
bool GetDFMInfoFromSnap2(KDUint64 jobId, KDSO::SnapInfo *item, KDSO::KDOSUtil *util,
                         std::vector<std::int32_t> &backupInstanceIds, std::string &dataSetId,
                         std::string &storageServiceId, std::string &storageServiceNodeId,
                         _NAArrayNameAndCreds &dfmServerCreds, _NAArrayNameAndCreds &secondaryCreds,
                         _NAArrayNameAndCreds &primaryCreds, std::string &secondaryVolume,
                         std::string &secondarySnapName, std::string &secondaryPath,
                         std::string &primaryVolume, std::string &primarySnapName,
                         std::string &primaryPath, bool &isSecondary, NAArrayInfoCache *arrayCache);

// GetDFMInfoFromSnap2 with the first backup-instance id collected (-1 when none), also when
// the reading fails part-way.
bool GetDFMInfoFromSnap(KDUint64 jobId, KDSO::SnapInfo *item, KDSO::KDOSUtil *util,
                        std::int32_t &backupInstanceId, std::string &dataSetId,
                        std::string &storageServiceId, std::string &storageServiceNodeId,
                        _NAArrayNameAndCreds &dfmServerCreds, _NAArrayNameAndCreds &secondaryCreds,
                        _NAArrayNameAndCreds &primaryCreds, std::string &secondaryVolume,
                        std::string &secondarySnapName, std::string &secondaryPath,
                        std::string &primaryVolume, std::string &primarySnapName,
                        std::string &primaryPath, bool &isSecondary, NAArrayInfoCache *arrayCache);

// Whether the question where a backup moved lacks an input it needs: the server's, the
// primary's or the secondary's entry (name, user or password), or a primary or secondary
// volume, snapshot name or path. CheckIfDFMSnapHasMoved does not ask the server then.
bool DFMMoveQuestionIncomplete(const _NAArrayNameAndCreds &dfmServerCreds,
                               const _NAArrayNameAndCreds &primaryCreds,
                               const std::string &primaryVolume, const std::string &primarySnapName,
                               const std::string &primaryPath,
                               const _NAArrayNameAndCreds &secondaryCreds,
                               const std::string &secondaryVolume,
                               const std::string &secondarySnapName,
                               const std::string &secondaryPath);

// Asks the server where the backup is now. True when it has moved to another file server,
// volume or snapshot (the path does not count): the secondary arguments then hold the new
// location and the new file server's entry. False when it has not moved and on every
// failure; the secondary arguments then stay as they were. Sets no error code. When
// `answered` is given it tells the two falses apart: true when the server named the
// backup's location (moved or not), false when that could not be learnt.
bool CheckIfDFMSnapHasMoved(KDUint64 jobId, KDSO::SnapInfo *item, KDSO::KDOSUtil *util,
                            const _NAArrayNameAndCreds &dfmServerCreds,
                            std::int32_t backupInstanceId, const std::string &dataSetId,
                            const std::string &storageServiceId,
                            const std::string &storageServiceNodeId,
                            const _NAArrayNameAndCreds &primaryCreds,
                            const std::string &primaryVolume, const std::string &primarySnapName,
                            const std::string &primaryPath, _NAArrayNameAndCreds &secondaryCreds,
                            std::string &secondaryVolume, std::string &secondarySnapName,
                            std::string &secondaryPath, bool *answered = nullptr);

// Whether the backup instance lies on the dataset's SnapVault node ("Backup"). True when the
// question was answered (isSnapVault and nodeName are then valid); a cluster-mode OCUM
// server answers at once with isSnapVault false and nodeName unchanged. False, with
// errorText, when the server, the instance or the dataset cannot be reached or listed.
bool IsSnapVaultSnapShot(KDUint64 jobId, KDSO::SnapInfo *item, std::int32_t backupInstanceId,
                         const std::string &dataSetId, const _NAArrayNameAndCreds &dfmServerCreds,
                         bool &isSnapVault, std::string &errorText, std::string &nodeName);
