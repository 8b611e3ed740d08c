// Storage objects of an array: volumes with their qtrees, LUNs, files and snapshots, initiator
// groups, NFS export policies (cluster mode), 7-mode exports and CIFS shares.
//
// Data: every file of a volume and every LUN holds a small text. A snapshot keeps a copy of
// the volume's files and LUNs as they were; clones start from that copy and a revert copies it
// back, so that tests can prove a revert or a restore by the contents.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sim {

constexpr std::uint64_t kGiB = 1024ULL * 1024ULL * 1024ULL;

// Path inside the volume ("/dir/file") -> contents.
typedef std::map<std::string, std::string> FileTree;

struct LunMapping {
    std::string igroup;
    int lunId = 0;
};

struct Lun {
    std::string path; // "/vol/<volume>/[<qtree>/]<name>"
    std::uint64_t sizeBytes = 0;
    std::uint64_t usedBytes = 0;
    std::string serial; // 12 characters
    std::string osType = "linux";
    bool online = true;
    std::string uuid;
    std::string comment;
    std::vector<LunMapping> mappings;
    // A LUN clone: the LUN it was cloned from and the snapshot that backs it (busy while the
    // clone is not split).
    std::string cloneParent;
    std::string backingSnapshot;
    // Cluster mode: a LUN clone of the active LUN shares blocks with it until the world's clock
    // passes this time (ms); until then the array refuses snapshots of the volume. 0: never.
    std::int64_t cloneSplitEndMs = 0;
    std::string contents;
};

// How long a cluster-mode LUN clone of the active LUN shares blocks with its source.
constexpr std::int64_t kActiveLunCloneSplitMs = 30000;

// What keeps a snapshot busy.
enum class SnapshotOwnerKind { LunClone, VolumeClone, SnapMirror, SnapVault };

struct SnapshotOwner {
    SnapshotOwnerKind kind = SnapshotOwnerKind::LunClone;
    std::string name; // the clone's path or name, or the relationship id
};

struct Snapshot {
    std::string name;            // up to 255 characters
    std::int64_t createTime = 0; // seconds since the epoch (world clock)
    std::uint64_t sizeBytes = 0;
    std::vector<SnapshotOwner> owners; // a snapshot with owners is busy
    std::string snapmirrorLabel;
    std::string versionGuid;
    // The volume's contents when the snapshot was taken.
    FileTree files;
    std::vector<Lun> luns;
};

struct Qtree {
    std::string name;
    std::string exportPolicy = "default";
    std::string securityStyle = "unix";
};

enum class VolumeState { Online, Offline, Restricted };
enum class VolumeType { ReadWrite, DataProtection, LoadSharing };

struct Volume {
    std::string name; // up to 203 characters
    std::string aggregate;
    std::string uuid;
    std::uint64_t sizeBytes = 100 * kGiB;
    std::uint64_t usedBytes = 0;
    VolumeState state = VolumeState::Online;
    VolumeType type = VolumeType::ReadWrite;
    std::string junctionPath; // cluster mode, "/<volume>" by default
    bool flexGroup = false;
    bool infinite = false;
    bool root = false;
    std::map<std::string, std::string> options; // "no_i2p", "nosnap", "no_atime_update", ...
    int snapshotReservePercent = 5;
    bool snapshotScheduleOn = true;
    std::map<std::string, std::string> autodelete; // "state" -> "on" / "off", ...
    bool snapshotCloneDependency = false;
    // A volume clone: its parent volume and snapshot (busy while the clone is not split).
    std::string cloneParentVolume;
    std::string cloneParentSnapshot;
    bool cloneSplitting = false;
    std::string exportPolicy = "default";
    std::vector<Qtree> qtrees;
    std::vector<Lun> luns;
    std::vector<Snapshot> snapshots;
    FileTree files;
};

struct Igroup {
    std::string name;               // up to 96 characters
    std::string protocol = "iscsi"; // "iscsi", "fcp", "mixed"
    std::string osType = "linux";
    std::vector<std::string> initiators;
};

// One rule of a cluster-mode export policy.
struct ExportRule {
    int index = 1;
    std::string clientMatch;
    std::set<std::string> roRule{"sys"};
    std::set<std::string> rwRule{"sys"};
    std::set<std::string> superUser{"sys"};
    std::set<std::string> protocols{"nfs"};
    std::string anon = "65534";
    bool noSuid = false;
};

struct ExportPolicy {
    std::string name;
    std::vector<ExportRule> rules;
};

// One 7-mode export entry ("/etc/exports").
struct Export7 {
    std::string path;       // the exported path
    std::string actualPath; // the storage path when it differs ("-actual")
    std::set<std::string> roHosts;
    std::set<std::string> rwHosts;
    std::set<std::string> rootHosts;
    std::set<std::string> security{"sys"};
    std::string anon;
    bool noSuid = false;
};

struct ShareAcl {
    std::string userOrGroup;
    std::string access; // "full_control", "read", "change", ...
};

struct CifsShare {
    std::string name;
    std::string path; // cluster mode "/<junction>[/...]"; 7-mode "/vol/<volume>[/...]"
    std::string comment;
    std::vector<std::string> properties{"browsable", "oplocks", "changenotify"};
    std::string vscanProfile = "standard";
    std::vector<ShareAcl> acls{{"Everyone", "full_control"}};
};

// True when something still holds the snapshot.
inline bool IsBusy(const Snapshot &snapshot) {
    return !snapshot.owners.empty();
}

// Whether the ONTAP version is 9.4 or later, where the snapshot limits rise.
bool IsFrom9_4(int major, int minor);
// At most 255 snapshots per volume before ONTAP 9.4, 1023 from 9.4 on (fewer on volumes in
// relationships: MaxSnapshotsOnVolume, SnapshotLimits.h).
int MaxSnapshotsPerVolume(int major, int minor);

// Copies the volume's files and LUNs into a new snapshot taken at the world's time.
Snapshot TakeSnapshot(const Volume &volume, const std::string &name, std::int64_t createTime);

} // namespace sim
