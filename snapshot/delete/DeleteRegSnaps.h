// Deletion of the regular delete list: snapshots deleted directly on their file servers.
//
// Each item arrives in state 21 and ends in 20 (deleted) or 21 (not deleted, the reason in the
// job log and on the item: a code of DeleteErrorCode, 60520 for an authorization failure, and
// a text naming the failed step with the array's own text). On 7-mode file servers a
// SnapVault base snapshot is never deleted, nor one whose base question goes unanswered; one
// the array says it does not hold fails with the array's text, as on a cluster. A
// Hyper-V backup's item (state flag 0x100000) has a LUN clone of the active LUN instead of a
// snapshot: the clone is removed, a missing snapshot is no failure, and the item counts as
// deleted once its clone is gone and the array holds no snapshot of it (a deletion that failed
// before the clone went is asked once more). Devices on one volume share its snapshot: an item
// whose snapshot an earlier item of the call deleted on the same file server counts as deleted
// without asking the array again.
#pragma once
#include "array/ConnectionCache.h"
#include "host/EngineRecords.h"
#include "snapshot/delete/DeleteOutcome.h"

#include <cstdint>
#include <vector>

constexpr const char *kDeleteRegTag = "DeleteRegSnaps";

// Returns the number of items set to 20.
std::int16_t DeleteRegSnaps(const std::vector<DeleteSnapFilerInfo> &list, KDUint64 jobId,
                            NAConnectionObjectCache &cache);
