// SnapMirror and SnapVault relationships between volumes of the world's arrays.
//
// An end point is a system (7-mode filer or vserver) and a volume, with an optional qtree for
// 7-mode SnapVault. A transfer runs on the world's clock: when the clock passes its end, the
// snapshot appears on the destination volume and becomes the relationship's base snapshot.
//
// A transfer started on a relationship with a queue time waits "queued" that long before it
// is "transferring"; the relationship is "idle" again when it ends. A relationship whose
// mirror state is "broken-off" takes no transfer. A vault relationship whose policy names
// snapmirror labels sends only snapshots with one of them (StartTransfer, Transfers.h). A
// FlexGroup relationship answers updates with the all-zero operation id; a destination that
// deduplicates shows a transferred snapshot under a temporary name for a while.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct Endpoint {
    std::string system; // filer or vserver name
    std::string volume;
    std::string qtree;
};

struct Transfer {
    std::string operationId;
    std::string snapshot; // the source snapshot being sent
    std::int64_t endMs = 0;
    std::int64_t startMs = 0; // queued until then
};

struct Relationship {
    std::string id; // relationship UUID
    int type = 3;   // 1 vault, 3 mirror, 5 mirror-vault, 6 version-flexible mirror
    Endpoint source;
    Endpoint destination;
    std::string mirrorState = "snapmirrored"; // "broken-off" when broken
    std::string status = "idle";              // "transferring" while a transfer runs
    std::string baseSnapshot;
    std::string policy;
    bool loadSharing = false;
    bool constituent = false; // part of an SVM disaster-recovery relationship
    std::string lastError;
    std::int64_t transferMs = 60000; // how long a transfer takes on the world's clock
    std::vector<Transfer> transfers; // the running transfer, if any (at most one)

    std::int64_t queueMs = 0;              // how long a started transfer stays queued
    std::vector<std::string> policyLabels; // vault: labels its policy sends (empty: all)
    // A FlexGroup relationship: an update answers the all-zero operation id.
    bool flexGroup = false;
    // Deduplication on the destination: a transferred snapshot first carries this name for
    // temporaryMs (forever when temporaryMs is negative), then its own.
    std::string temporaryName;
    std::int64_t temporaryMs = 0;
    std::int64_t renameAtMs = 0; // when the snapshot under temporaryName gets its name
    std::string renameTo;        // its own name
};

} // namespace sim
