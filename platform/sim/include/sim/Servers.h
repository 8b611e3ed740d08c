// OCUM/DFM management servers: datasets, storage services, backup instances and jobs.
//
// A DFM server manages 7-mode arrays, an OCUM server cluster-mode arrays. Jobs (revert and
// restore) run on the world's clock: while it has not reached their end they report their
// running status, afterwards their final one, and their effect (if any) is applied once.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sim {

struct World;

enum class ServerKind { Dfm7Mode = 1, Ocum = 2 };

struct DatasetMember {
    std::string id;
    std::string name;                       // "<file server>:<path>"
    std::vector<std::string> subscriptions; // datasets the member belongs to
    std::string node;                       // the storage-service node that lists it
};

struct DatasetNode {
    int id = 1; // 1 the primary node, 2 and 3 the following ones
    std::string name = "Primary data";
    std::string resourcePool;
    std::vector<DatasetMember> members;
};

struct DatasetRelationship {
    int type = 1; // 1 vault, 3 mirror
    std::string sourceMemberId;
    std::string sourceMemberName;
    std::string destinationMemberId;
    std::string destinationMemberName;
};

struct Dataset {
    std::string id;
    std::string name;
    std::string storageServiceId;
    int conformance = 2; // 1 nonconformant, 2 conformant, 3 conforming
    std::vector<DatasetNode> nodes;
    std::vector<DatasetRelationship> relationships;
};

struct ServiceNode {
    std::string id;
    std::string name;
    std::vector<DatasetMember> members;
};

struct ServiceConnection {
    std::string sourceNodeId;
    std::string sourceNodeName;
    std::string destinationNodeId;
    std::string destinationNodeName;
    std::string type = "mirror";
};

struct StorageService {
    std::string id;
    std::string name;
    std::vector<ServiceNode> nodes;
    std::vector<ServiceConnection> connections;
    std::vector<std::string> datasetIds;
};

// One member of a backup version: where the primary data was and where its copy is now.
struct BackupMember {
    std::string primaryPath; // "<file server>:<path>"
    std::string primarySnapshot;
    std::string secondaryPath; // "<file server>:<path>", its qtree after the last '/'
};

// The current place of a backup on the secondary (moves when the server moves backups).
struct BackupLocation {
    bool found = true;
    std::string filer;
    std::string volume;
    std::string snapshot;
    std::string path;
};

struct BackupInstance {
    int id = 0;
    std::string datasetId;
    int nodeId = 2;
    std::string nodeName = "Backup";
    std::vector<BackupMember> members;
    BackupLocation location;
    // Further versions of the backup, listed after the one of members.
    std::vector<std::vector<BackupMember>> laterVersions;
};

struct ServerJob {
    std::string id;
    std::string kind; // "revert", "restore", ...
    std::int64_t endMs = 0;
    int runningStatus = 3;
    int finalStatus = 7; // 7 succeeded, anything else failed
    std::string finalText;
    int status = 3;
    bool done = false;
    std::function<void(World &)> onComplete; // the job's effect on the world, or empty
};

struct ManagementServer {
    std::string name;
    std::vector<std::string> addresses;
    ServerKind kind = ServerKind::Ocum;
    std::string login;
    std::string password;
    bool reachable = true;
    int versionMajor = 9;
    int versionMinor = 5;
    std::int64_t jobMs = 60000; // how long a job takes on the world's clock
    int jobFinalStatus = 7;     // the status the server's jobs end with (7 succeeded)
    std::map<std::string, std::string> hostNames; // file server -> the name the server knows
    std::vector<Dataset> datasets;
    std::vector<StorageService> storageServices;
    std::vector<BackupInstance> backups;
    std::vector<ServerJob> jobs;
    // Snapshots marked for deletion or expiration, as "<file server>:<volume>:<snapshot>".
    std::set<std::string> markedSnapshots;
};

} // namespace sim
