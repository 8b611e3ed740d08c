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
#include "kd/KdNet.h"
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
    mounttest::AddDfmServer(builder, location, 60);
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

template <Node node, bool lun, bool moved> void Shaped(BackedUpJob &backup) {
    SecondaryItem(backup, {node, lun, moved});
}

// A VMware agent's NFS datastore on the DFM secondary: the mount is pointed at the qtree that
// holds the primary's non-qtree data instead of restoring it.
void DfmVmwareNfs(BackedUpJob &backup) {
    Shaped<Node::Mirror, false, false>(backup);
    kdnet::AddName("esx1", {"10.0.9.2"});
    backup[0].Update([](hostsim::ItemData &d) {
        d.sourceDevice.insert(d.sourceDevice.size() - 1, ",qmktype:vmware");
        d.hostIdentifier =
            "{vcname:vc1,esxname:esx1,vmkernel:10.0.9.1|,clusterId:c9,password:Esx-Secret-9}";
    });
}

// The backed-up job's own cluster snapshot, as the copy that a cluster-mode OCUM server with
// storage services keeps on svm1 (ocum1, registered 61: dataset 77 of service ss1, backup 12
// where the copy is). With check set, the mount asks the server where the backup is now; with
// moved, the server has moved the LUN's backup to svm2 (registered 62), volume volM.
void OcumSecondary(BackedUpJob &backup, bool check, bool moved = false) {
    const hostsim::ItemData data = backup[0].Data();
    const std::string copy = data.metadata.at(SM_MDT_SNAP_UUID).front();
    std::vector<std::string> fields;
    for (std::size_t from = 0, bar;; from = bar + 1) {
        bar = copy.find('|', from);
        fields.push_back(copy.substr(from, bar == std::string::npos ? bar : bar - from));
        if (bar == std::string::npos)
            break;
    }
    sim::BackupLocation location{true, fields[0], fields[1], fields[2], fields[3]};
    if (moved) {
        sim::Builder()
            .Cluster("cluster1")
            .Vserver("svm2")
            .Login("vsadmin", "Vserver-Pass-4")
            .LoggedIn(preparetest::kInitiator)
            .Register(62)
            .Volume("volM")
            .Lun("lun1")
            .Snapshot(fields[2]);
        location = sim::BackupLocation{true, "svm2", "volM", fields[2], "/vol/volM/lun1"};
    }
    sim::Builder()
        .Ocum("ocum1")
        .Login("ocumadmin", "Ocum-Pass-6")
        .StorageService("ss1", "protect")
        .Dataset("77", "ds1", "ss1")
        .Backup(12, "77", location)
        .Register(61);
    if (check) {
        sim::Lock lock(sim::WorldMutex());
        sim::TheWorld().settings.values[{"~Quillmark", "bCheckIfSnapshotLocationChanged"}] = "1";
    }
    backup[0].Update([copy](hostsim::ItemData &d) {
        d.metadata[SM_MDT_COPY_UUID] = {copy};
        d.metadata[SM_MDT_SNAP_UUID] = {"filer7|vol7|" + d.snapName + "|/vol/vol7/lun7"};
        d.metadata[SM_MDT_EXT_BACKUP_INSTANCE] = {"12"};
        d.metadata[SM_MDT_DFM_DATASET_ID] = {"77"};
        d.metadata[SM_MDT_DFM_CONTROL_HOST_ID] = {"61"};
        d.metadata[SM_MDT_DFM_STORAGE_SERVICE_ID] = {"ss1"};
        d.metadata[SM_MDT_DFM_STORAGE_SERVICE_NODE_ID] = {"2"};
    });
}

void OcumNfs(BackedUpJob &backup) {
    OcumSecondary(backup, false);
}

void OcumLunChecked(BackedUpJob &backup) {
    OcumSecondary(backup, true);
}

void OcumLunMoved(BackedUpJob &backup) {
    OcumSecondary(backup, true, true);
}

} // namespace

std::vector<MountMethod> SecondaryMountMethods() {
    // The job's own device is replaced by the secondary item; any device serves.
    const std::size_t device = mounttest::kFilerNfs;
    return {
        {"SnapVaultSecondaryNfs", device, Shaped<Node::SnapVault, false, false>, 0, nullptr},
        {"SnapVaultSecondaryLun", device, Shaped<Node::SnapVault, true, false>, 0, nullptr},
        {"DfmSecondaryNfs", device, Shaped<Node::Mirror, false, false>, 0, nullptr},
        {"DfmSecondaryLun", device, Shaped<Node::Mirror, true, false>, 0, nullptr},
        {"DfmMovedSecondaryNfs", device, Shaped<Node::Mirror, false, true>, 0, nullptr},
        {"DfmMovedSnapVaultLun", device, Shaped<Node::SnapVault, true, true>, 0, nullptr},
        {"DfmSecondaryVmwareNfs", device, DfmVmwareNfs, 0, nullptr},
        {"OcumSecondaryNfs", mounttest::kClusterNfs, OcumNfs, 0, nullptr},
        {"OcumSecondaryLunChecked", mounttest::kClusterLun, OcumLunChecked, 0, nullptr},
        {"OcumMovedSecondaryLun", mounttest::kClusterLun, OcumLunMoved, 0, nullptr},
    };
}

} // namespace unmounttest
