// SnapMirror and SnapVault relationships between volumes of the world's arrays.
//
// An end point is a system (7-mode filer or vserver) and a volume, with an optional qtree for
// 7-mode SnapVault. A transfer runs on the world's clock: when the clock passes its end, the
// snapshot appears on the destination volume and becomes the relationship's base snapshot.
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
};

} // namespace sim
