// Deletion of the regular delete list: snapshots deleted directly on their file servers.
//
// Each item arrives in state 21 and ends in 20 (deleted) or 21 (not deleted, the reason in the
// job log; error 60520 on the item for an authorization failure). On 7-mode file servers a
// SnapVault base snapshot is never deleted. A Hyper-V backup's item (state flag 0x100000)
// has a LUN clone of the active LUN instead of a snapshot: the clone is removed, a missing
// snapshot is no failure, and the item counts as deleted once its clone is gone. Devices on
// one volume share its snapshot: an item whose snapshot an earlier item of the call deleted
// counts as deleted without asking the array again.
#pragma once
#include "array/ConnectionCache.h"
#include "host/EngineRecords.h"

#include <cstdint>
#include <vector>

constexpr const char *kDeleteRegTag = "DeleteRegSnaps";

// Error number of a file server for which no connection object came back.
constexpr int kNoConnectionObjectError = 50;

// Returns the number of items set to 20.
std::int16_t DeleteRegSnaps(const std::vector<DeleteSnapFilerInfo> &list, KDUint64 jobId,
                            NAConnectionObjectCache &cache);
