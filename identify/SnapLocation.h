// Where a snapshot lives, from the snapshot UUID that preparation records on the item.
//
// The snapshot UUID is the metadata text "<array>|<volume>|<snapshot>|<path>": the array's
// name in array management, the volume, the array snapshot's name and the path of the
// device's data on the array (a LUN path, or the storage path of an export or share). The
// first three fields never hold '|'; the path is everything after the third '|' and may. No
// field is empty and nothing is escaped. The same form is kept under SM_MDT_SNAP_UUID (6),
// SM_MDT_CLONE_SNAP_UUID (35, a device that is itself a clone made by the product) and
// SM_MDT_SOURCE_SNAP_UUID (82, the source of a replica).
#pragma once
#include "array/ArrayInfoCache.h"
#include "host/ArrayNameAndCreds.h"
#include "host/KDSOHost.h"

#include <string>

// Splits a snapshot UUID. True when all four fields are there and none is empty; otherwise
// false with all four outputs empty, so that no caller goes on with the values of an
// earlier snapshot. A null text gives false without a log line.
bool ParseUniqueId(KDUint64 jobId, const char *text, std::string &arrayName, std::string &volume,
                   std::string &snapshot, std::string &path);

// Reads the item's snapshot UUID (type 35 with cloneSnapshot, else 82 with sourceSnapshot,
// else 6; no other type is tried), splits it, and fills arrayRecord with the entry the host
// gives for the item's own array-information text (which replaces the UUID's array name).
// All outputs are cleared first; false when the metadata cannot be read, is empty or
// malformed, or the array entry cannot be found (then with error 62005 on the item). When
// codeSet is given it tells whether this call set an error code on the item.
bool GetVolumeAndFilerInfoFromSnap1(KDUint64 jobId, KDSO::KDOSUtil *util, KDSO::SnapInfo *item,
                                    _NAArrayNameAndCreds &arrayRecord, std::string &volume,
                                    std::string &snapshot, std::string &path,
                                    NAArrayInfoCache *arrayCache, bool cloneSnapshot,
                                    bool sourceSnapshot, bool *codeSet = nullptr);

// GetVolumeAndFilerInfoFromSnap1 without the source-snapshot flag.
bool GetVolumeAndFilerInfoFromSnap(KDUint64 jobId, KDSO::KDOSUtil *util, KDSO::SnapInfo *item,
                                   _NAArrayNameAndCreds &arrayRecord, std::string &volume,
                                   std::string &snapshot, std::string &path,
                                   NAArrayInfoCache *arrayCache, bool cloneSnapshot,
                                   bool *codeSet = nullptr);
