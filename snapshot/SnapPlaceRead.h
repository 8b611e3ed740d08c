// Where an item's snapshot is, read back from its snapshot UUID by the jobs that work on a
// snapshot taken earlier (delete, reconcile, revert, unmount), and the failure they all
// report when it cannot be read.
#pragma once
#include "array/ArrayInfoCache.h"
#include "host/ArrayNameAndCreds.h"
#include "host/KDSOHost.h"

#include <string>

// How a job fails an item: gives it the code and text (and, for some jobs, a state).
typedef void (*ItemFailure)(KDSO::SnapInfo *item, int code, const std::string &text);

// Reads the file server's entry, the volume, the snapshot name and the path of the item's
// snapshot (GetVolumeAndFilerInfoFromSnap, not the clone's). When they cannot be read,
// reports at level 2, under tag, that the file server and volume cannot be derived and,
// unless the reader set a code of its own in this call (62005), fails the item with 60528 and
// that text through fail (when null: the item's error code and text alone); false then.
bool ReadSnapPlace(KDUint64 jobId, KDSO::KDOSUtil *util, KDSO::SnapInfo *item, const char *tag,
                   NAArrayInfoCache *arrayCache, _NAArrayNameAndCreds &creds, std::string &volume,
                   std::string &snapName, std::string &path, ItemFailure fail = nullptr);
