// A backed-up job over the preparation tests' world, ready to be mounted: the items are
// prepared and snapped, and keep what the host's database would give the mount.
#pragma once
#include "prepare_test_world.h"
#include "sim/Builder.h"

#include <string>
#include <vector>

namespace mounttest {

// The job's devices, by index.
enum : std::size_t {
    kClusterLun = 0, // svm1 /vol/volA/lun1
    kClusterNfs,     // svm1 /volN/data
    kFilerLun,       // filer7 /vol/vol7/lun7
    kFilerNfs,       // filer7 /vol/vol9/exp
    kItems
};
// Further devices, not part of the default job.
enum : std::size_t {
    kClusterNative = kItems, // svm1 native path /svm1/volN/data
    kFilerNative,            // filer7 native path /vol/vol9/exp
    kClusterCifs,            // svm1 share share1 at /volC/dir
    kFilerCifs,              // filer7 share share7 at /vol/vol9/cifs
};

class BackedUpJob {
  public:
    // Builds the world, adds the devices named (all when empty), prepares and snaps them.
    explicit BackedUpJob(const std::vector<std::size_t> &devices = std::vector<std::size_t>());

    int Mount();
    hostsim::SnapItem &operator[](std::size_t i) { return job[i]; }
    std::vector<int> States();
    // The snapshot every volume got.
    std::string Snapshot() const { return snapshot; }

    preparetest::Job job;
    std::string snapshot;
};

// The DFM server dfm1 (login dfmadmin) of a 7-mode secondary's tests: dataset 77 "ds1" with
// the nodes 1 "Primary data" (member m1, pri:/vol/privol/q1), 2 "Backup" and 3 "Mirror", and
// backup 12 at location; registered under controlHostId.
void AddDfmServer(sim::Builder &builder, const sim::BackupLocation &location, int controlHostId);

// Names of the volumes of a system whose names end in "_KDclone".
std::vector<std::string> CloneVolumesOf(const std::string &system);
// The export policy of a volume, its junction, and the paths of its LUNs.
std::string ExportPolicyOf(const std::string &system, const std::string &volume);
std::string JunctionOf(const std::string &system, const std::string &volume);
// The rules of an export policy of a vserver: client match per rule, in order.
std::vector<std::string> PolicyClients(const std::string &system, const std::string &policy);
// The paths of a system's export entries (7-mode entries and those of native paths).
std::vector<std::string> ExportEntriesOf(const std::string &system);
// A 7-mode export entry's read-write and root hosts ("" entries when absent).
std::vector<std::string> ExportHosts(const std::string &system, const std::string &path, bool root);
// The igroups a LUN is mapped to.
std::vector<std::string> MappingsOf(const std::string &system, const std::string &lunPath);

} // namespace mounttest
