// Deletion of the OCUM/DFM delete list: snapshots that a management server keeps as backups.
//
// A DFM server for 7-mode arrays (kind 1) deletes the node's backup instances (one the server
// no longer has is gone already); the snapshot is then deleted on its 7-mode file server
// unless it is a SnapVault base snapshot, which stays there and fails with a reason naming
// what became of its instances. An unanswered base question keeps the instances and the
// snapshot; a snapshot the file server says it does not hold is no base (its instances go,
// and on a secondary copy its failed deletion on the file server is forgiven). Any other
// server kind is asked to mark the snapshot for deletion; a snapshot it does not find (54) is
// followed to where the server moved it, and one gone for good counts as deleted while its
// volume is online or unknown to the server (42); while the server cannot say where a
// secondary backup lies, it is not taken for gone.
//
// Counting: each item adds at most one, at the first of: marked for deletion, a SnapVault base
// snapshot (kind 1) whose backup instances were all deleted (at least one asked for; the item
// stays at 21), deleted (or, for a secondary copy, forgiven) on the file server. A primary
// snapshot that its 7-mode file server keeps after the server let go of it is taken back off
// the count. An item not deleted carries a code and a text naming the failed step.
#pragma once
#include "array/ConnectionCache.h"
#include "host/EngineRecords.h"

#include <cstdint>
#include <vector>

constexpr const char *kDeleteDfmTag = "DeleteDFMSnaps";

// Returns the number of items counted as deleted.
std::int16_t DeleteDFMSnaps(const std::vector<DeleteSnapDFMServerInfo> &list, KDUint64 jobId,
                            NAConnectionObjectCache &cache);
