// The product database's replication tables: the replica groups (relationships reserved for a
// storage policy copy, each with its two volumes) and the SVM mappings (which source SVM a
// copy may replicate to which target SVM), with a record of every update request.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// One volume of a reserved relationship.
struct ReplicaEntity {
    int arrayNum = 0;       // control-host id of the volume's SVM
    std::string entityId;   // the volume's UUID
    std::string entityName; // "<svm>:<volume>"
    int entityType = 1;
    int flags = 0;
};

// One reserved relationship.
struct ReplicaGroup {
    int replicaGroupId = 0;
    std::string groupId; // the relationship's UUID
    int groupType = 1;
    std::uint64_t flags = 0; // 0x2 externally deleted, 0x4/0x8/0x10/0x20 type, 0x40 SVM-DR
    int copyId = 0;          // the copy that holds it
    int appId = 0;
    ReplicaEntity source;
    ReplicaEntity target;
};

// One SVM mapping of a copy.
struct SvmMapping {
    int copyId = 0;
    int srcArrayNum = 0;
    std::string srcArrayName;
    std::string srcArrayUUID; // optional in the document: left out when empty
    int tgtArrayNum = 0;
    std::string tgtArrayName;
    std::string tgtArrayUUID;
    int flags = 0;
    int archGroupCopyId = 0;
    int replicaPairId = 0;
};

// One update request as the database received it.
struct ReplicaUpdate {
    std::uint64_t jobId = 0;
    int copyId = 0;
    int appId = 0;
    std::vector<ReplicaGroup> groups; // as sent (entities resolved), in order
    bool accepted = false;
};

struct ReplicaDatabase {
    std::vector<ReplicaGroup> groups;
    std::vector<SvmMapping> mappings;
    std::vector<ReplicaUpdate> updates;
    int nextReplicaGroupId = 501;
};

} // namespace sim
