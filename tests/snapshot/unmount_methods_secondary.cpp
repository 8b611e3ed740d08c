// The mounts of snapshots on 7-mode secondary copies that a DFM server protects: the item is
// the one the host keeps for such a snapshot (the server's bookkeeping as metadata), in place
// of the backed-up job's own item.
//
//   pri   7-mode filer, registered 23: the primary, volume privol
//   sec   7-mode filer, registered 24: the secondary, volume secvol with snapA (a qtree q1, the
//         qtree pri_root holding privol's non-qtree data, a LUN lun1); SnapVault relationships
//         from pri into q1 and pri_root
//   sec2  7-mode filer, registered 25: where the server moved the backup to, volume secvol2
//   dfm1  DFM server, registered 60: dataset 77 (nodes 1 "Primary data", 2 "Backup",
//         3 "Mirror"), backup 12 at sec:secvol:snapA on node 2 (SnapVault) or 3 (a mirror of
//         the vault, whose non-qtree data the server restores into the clone's root)
#include "unmount_methods.h"

#include "host/HostVocabulary.h"
#include "sim/Builder.h"
#include "sim/World.h"

namespace unmounttest {

namespace {

using mounttest::BackedUpJob;

enum class Node { SnapVault, Mirror };

struct Secondary {
    Node node;
    bool lun;
    bool moved; // the server moved the backup to sec2 and the mount is asked to check
};

void BuildSecondaryWorld(const Secondary &shape) {
    sim::Builder builder;
    builder.Filer("pri").Login("root", "Pri-Pass-1").Register(23).Volume("privol");
    builder.Filer("sec")
        .Login("root", "Sec-Pass-2")
        .LoggedIn(preparetest::kInitiator)
        .Register(24)
        .Volume("secvol")
        .File("/pri_root/top.txt", "non-qtree data")
        .File("/q1/data", "backed up")
        .Lun("lun1", 10 * sim::kGiB, "secondary lun")
        .Snapshot("snapA");
    for (const char *qtree : {"q1", "pri_root"})
        builder.Relationship(1, sim::Endpoint{"pri", "privol", qtree},
                             sim::Endpoint{"sec", "secvol", qtree});
    builder.Filer("sec2")
        .Login("root", "Sec-Pass-3")
        .LoggedIn(preparetest::kInitiator)
        .Register(25)
        .Volume("secvol2")
        .File("/q1/data", "backed up")
        .Lun("lun1", 10 * sim::kGiB, "secondary lun")
        .Snapshot("snapA");
    const char *const path = shape.lun ? "/vol/secvol/lun1" : "/vol/secvol/q1";
    const sim::BackupLocation location =
        shape.moved ? sim::BackupLocation{true, "sec2", "secvol2", "snapA",
                                          shape.lun ? "/vol/secvol2/lun1" : "/vol/secvol2/q1"}
                    : sim::BackupLocation{true, "sec", "secvol", "snapA", path};
    builder.Dfm("dfm1")
        .Login("dfmadmin", "Dfm-Pass-5")
        .Dataset("77", "ds1")
        .DatasetNode(1, "Primary data")
        .DatasetMember("m1", "pri:/vol/privol/q1")
        .DatasetNode(2, "Backup")
        .DatasetNode(3, "Mirror")
        .Backup(12, "77", location)
        .Register(60);
    sim::Lock lock(sim::WorldMutex());
    if (shape.node == Node::Mirror) {
        sim::BackupInstance &backup = builder.CurrentServer().backups.back();
        backup.nodeId = 3;
        backup.nodeName = "Mirror";
        backup.members = {{"pri:/privol/-", "snapA", "sec:/vol/secvol/pri_root"},
                          {"pri:/vol/privol/q1", "snapA", "sec:/vol/secvol/q1"}};
    }
    if (shape.moved)
        sim::TheWorld().settings.values[{"~Quillmark", "bCheckIfSnapshotLocationChanged"}] = "1";
}

void SecondaryItem(BackedUpJob &backup, const Secondary &shape) {
    BuildSecondaryWorld(shape);
    const std::string path = shape.lun ? "/vol/secvol/lun1" : "/vol/secvol/q1";
    const std::string primaryPath = shape.lun ? "/vol/privol/lun1" : "/vol/privol/q1";
    backup[0].Update([&](hostsim::ItemData &d) {
        hostsim::ItemData data;
        data.snapUUID = d.snapUUID;
        data.sourceDevice =
            shape.lun ? "/dev/sdq" : "{lunuuid:\\/vol\\/privol\\/q1,type:nfs,targethostname:pri}";
        data.arrayName = "sec";
        data.values[KDSO::GET_VALUE_VOLSNAP_OP_SOURCE] = 0;
        data.metadata = {{SM_MDT_EXT_BACKUP_INSTANCE, {"12"}},
                         {SM_MDT_DFM_DATASET_ID, {"77"}},
                         {SM_MDT_DFM_CONTROL_HOST_ID, {"60"}},
                         {SM_MDT_COPY_UUID, {"sec|secvol|snapA|" + path}},
                         {SM_MDT_SNAP_UUID, {"pri|privol|snapA|" + primaryPath}}};
        d = data;
    });
}

void SnapVaultNfs(BackedUpJob &backup) {
    SecondaryItem(backup, {Node::SnapVault, false, false});
}

void SnapVaultLun(BackedUpJob &backup) {
    SecondaryItem(backup, {Node::SnapVault, true, false});
}

void DfmMirrorNfs(BackedUpJob &backup) {
    SecondaryItem(backup, {Node::Mirror, false, false});
}

void DfmMirrorLun(BackedUpJob &backup) {
    SecondaryItem(backup, {Node::Mirror, true, false});
}

void DfmMovedNfs(BackedUpJob &backup) {
    SecondaryItem(backup, {Node::Mirror, false, true});
}

void DfmMovedLun(BackedUpJob &backup) {
    SecondaryItem(backup, {Node::SnapVault, true, true});
}

} // namespace

std::vector<MountMethod> SecondaryMountMethods() {
    // The job's own device is replaced by the secondary item; any device serves.
    const std::size_t device = mounttest::kFilerNfs;
    return {
        {"SnapVaultSecondaryNfs", device, SnapVaultNfs, 0, nullptr},
        {"SnapVaultSecondaryLun", device, SnapVaultLun, 0, nullptr},
        {"DfmSecondaryNfs", device, DfmMirrorNfs, 0, nullptr},
        {"DfmSecondaryLun", device, DfmMirrorLun, 0, nullptr},
        {"DfmMovedSecondaryNfs", device, DfmMovedNfs, 0, nullptr},
        {"DfmMovedSnapVaultLun", device, DfmMovedLun, 0, nullptr},
    };
}

} // namespace unmounttest
