/*
 * Fills a World with a ready-made setup: a cluster with two SVMs, a 7-mode filer, a replication
 * target for each of these arrays, a management server and the client that uses them.
 * BuildDefaultWorld runs the steps through one shared Builder, whose current selection carries
 * along each chain, so the order of the calls decides which object a setting lands on. The numbers
 * given to Register are repeated in the replication tables and have to agree with them.
 */
#include "sim/DefaultWorld.h"

#include "sim/Builder.h"
#include "sim/HostDevices.h"

namespace sim {

namespace {

// One initiator name is shared by the igroups, the logged-in sessions and the host itself; LUN
// access depends on these agreeing.
const char *const kClientIqn = "iqn.1994-05.com.redhat:client1";

void BuildCluster(Builder &build) {
    // The nodes come before the aggregates that name them. Register closes the chain while the
    // cluster is still in focus, and it has to run before the SVMs register so that they can find
    // entry 11.
    build.Cluster("cluster1")
        .Address("10.0.1.10")
        .Alias("cluster1.example.com")
        .Login("admin", "Cl-admin-2026")
        .Version(9, 8)
        .Node("cluster1-01", "10.0.1.11")
        .Node("cluster1-02", "10.0.1.12")
        .Aggregate("aggr1", "cluster1-01", 4096 * kGiB)
        .Aggregate("aggr2", "cluster1-02", 4096 * kGiB)
        .Register(11);

    // Calls after a Volume apply to that volume: the files, export policy and snapshot belong to
    // vol_nfs, the LUNs to vol_lun. Each Map applies to the LUN just before it. Register still
    // sees the SVM in focus and records it as 12.
    build.Vserver("svm1")
        .Login("vsadmin", "Svm1-admin-2026")
        .Lif("svm1-mgmt", "10.0.2.10", Role::Management, "cluster1-01")
        .Lif("svm1-nfs", "10.0.2.11", Role::Nfs, "cluster1-01")
        .Lif("svm1-iscsi", "10.0.2.12", Role::Iscsi, "cluster1-02")
        .LoggedIn(kClientIqn)
        .Volume("vol_nfs", "aggr1", 200 * kGiB)
        .File("/data/report.txt", "quarterly report v1")
        .File("/data/notes.txt", "meeting notes v1")
        .ExportPolicy("pol_client1", "10.0.0.10")
        .Snapshot("nightly.0")
        .Volume("vol_lun", "aggr2", 500 * kGiB)
        .Igroup("client1_iscsi", "iscsi", "linux", {kClientIqn})
        .Lun("lun_db", 100 * kGiB, "database blocks v1")
        .Map("client1_iscsi", 0)
        .Lun("lun_log", 20 * kGiB, "log blocks v1")
        .Map("client1_iscsi", 1)
        .Register(12);

    // The share path is the junction path that Volume derives from the name vol_cifs.
    build.Vserver("svm2")
        .Login("vsadmin", "Svm2-admin-2026")
        .Lif("svm2-mgmt", "10.0.3.10", Role::Management, "cluster1-02")
        .Lif("svm2-cifs", "10.0.3.11", Role::Cifs, "cluster1-02")
        .Volume("vol_cifs", "aggr2", 100 * kGiB)
        .File("/projects/plan.docx", "project plan v1")
        .Share("share1", "/vol_cifs")
        .ShareAcl("EXAMPLE\\backup", "full_control")
        .Register(13);
}

void BuildFiler(Builder &build) {
    // No Vserver call is needed, since Filer selects its own unit and the volumes, igroup and
    // export go there. The focus stays on the filer, so Login and Register(14) apply to the filer
    // itself.
    build.Filer("filer7")
        .Address("10.0.4.10")
        .Alias("filer7.example.com")
        .Login("root", "Filer7-root-2026")
        .Aggregate("aggr0")
        .Lif("e0a", "10.0.4.11", Role::Nfs)
        .LoggedIn(kClientIqn)
        .Volume("vol7a", "aggr0", 100 * kGiB)
        .Igroup("client1_iscsi", "iscsi", "linux", {kClientIqn})
        .Lun("lun7", 10 * kGiB, "filer7 LUN blocks v1")
        .Map("client1_iscsi", 0)
        .Volume("vol7b", "aggr0", 50 * kGiB)
        .File("/home/readme.txt", "filer7 readme v1")
        .Export("/vol/vol7b", {"client1"})
        .Register(14);
}

void BuildOcum(Builder &build) {
    // With the server in focus, Address, Login and Register act on it and not on the filer built
    // before. The dataset refers to the storage service by the id "ss-1", and the member goes to
    // the node added just before it.
    build.Ocum("ocum1")
        .Address("10.0.5.10")
        .Login("ocumadmin", "Ocum1-admin-2026")
        .HostName("svm1", "svm1")
        .StorageService("ss-1", "gold")
        .Dataset("ds-1", "svm1_vol_nfs", "ss-1")
        .DatasetNode(1, "Primary data")
        .DatasetMember("m-1", "svm1:/vol_nfs")
        .Register(15);
}

// The backup's volumes are mirrored to a second cluster and a second 7-mode filer. The
// replication copy (2) maps the source SVMs to the destination SVM; the 7-mode relationships
// are already reserved for it in the product database.
constexpr int kReplicationCopy = 2;

void BuildReplicaArrays(Builder &build) {
    // Vserver moves the focus, so the second Login and Register(16) belong to svm_dr. The cluster
    // itself gets no product entry in this chain.
    build.Cluster("cluster2")
        .Address("10.0.6.10")
        .Login("admin", "Cl2-admin-2026")
        .Version(9, 8)
        .Node("cluster2-01", "10.0.6.11")
        .Aggregate("aggr_dr", "cluster2-01", 4096 * kGiB)
        .Vserver("svm_dr")
        .Login("vsadmin", "Svmdr-admin-2026")
        .Lif("svm_dr-mgmt", "10.0.7.10", Role::Management, "cluster2-01")
        .Volume("vol_nfs_dst", "aggr_dr", 200 * kGiB)
        .Volume("vol_lun_dst", "aggr_dr", 500 * kGiB)
        .Volume("vol_cifs_dst", "aggr_dr", 100 * kGiB)
        .Register(16);
    build.Filer("filer7dr")
        .Address("10.0.8.10")
        .Login("root", "Filer7dr-root-2026")
        .Aggregate("aggr0")
        .Volume("vol7a_dst", "aggr0", 100 * kGiB)
        .Volume("vol7b_dst", "aggr0", 50 * kGiB)
        .Register(17);
}

// Builds one side of a replica pair. For filer7 and vol7a the name is "filer7:vol7a" and the id is
// "filer7-vol7a".
ReplicaEntity Entity(int arrayNum, const std::string &system, const std::string &volume) {
    ReplicaEntity entity;
    entity.arrayNum = arrayNum;
    entity.entityName = system + ":" + volume;
    entity.entityId = system + "-" + volume;
    return entity;
}

void BuildReplication(World &world, Builder &build) {
    // The numbers are the ids given to Register: 12 and 13 for the source SVMs, 14 for the filer,
    // 16 and 17 for the targets. A change there has to be repeated here.
    const struct {
        const char *system, *volume, *destination, *destinationVolume;
        int arrayNum, destinationNum;
    } mirrors[] = {
        {"svm1", "vol_nfs", "svm_dr", "vol_nfs_dst", 12, 16},
        {"svm1", "vol_lun", "svm_dr", "vol_lun_dst", 12, 16},
        {"svm2", "vol_cifs", "svm_dr", "vol_cifs_dst", 13, 16},
        {"filer7", "vol7a", "filer7dr", "vol7a_dst", 14, 17},
        {"filer7", "vol7b", "filer7dr", "vol7b_dst", 14, 17},
    };
    for (const auto &m : mirrors) {
        build.Relationship(3, {m.system, m.volume, ""}, {m.destination, m.destinationVolume, ""});
        // Just the two rows that target the second filer, 17, go on to get a replica group. The
        // three SVM rows end with their relationship and are covered by the mappings below.
        if (m.destinationNum != 17)
            continue;
        ReplicaGroup group;
        group.replicaGroupId = world.product.replicas.nextReplicaGroupId++;
        // back() is the relationship added at the top of this pass, so nothing may add another one
        // in between.
        group.groupId = world.relationships.back().id;
        group.flags = 0x10;
        group.copyId = kReplicationCopy;
        group.source = Entity(m.arrayNum, m.system, m.volume);
        group.target = Entity(m.destinationNum, m.destination, m.destinationVolume);
        world.product.replicas.groups.push_back(group);
    }
    // Both source SVMs map to the single destination SVM, registered as 16, under the same copy id
    // as the replica groups.
    for (const auto &pair : {std::make_pair("svm1", 12), std::make_pair("svm2", 13)}) {
        SvmMapping mapping;
        mapping.copyId = kReplicationCopy;
        mapping.srcArrayName = pair.first;
        mapping.srcArrayNum = pair.second;
        mapping.tgtArrayName = "svm_dr";
        mapping.tgtArrayNum = 16;
        world.product.replicas.mappings.push_back(mapping);
    }
}

} // namespace

void BuildDefaultWorld(World &world) {
    // The lock is held for the whole build, so other threads that take it do not see a half-built
    // world. The builder methods lock again inside, which requires a mutex that one thread can
    // take repeatedly.
    Lock lock(WorldMutex());
    Builder build(world);
    BuildCluster(build);
    BuildFiler(build);
    BuildReplicaArrays(build);
    BuildOcum(build);
    // This comes after the arrays because Relationship looks up its source system in the world,
    // and the rows refer to arrays registered by then.
    BuildReplication(world, build);
    AddHostInitiator(world, kClientIqn, InitiatorProtocol::Iscsi);
    // The NAS sources the machine uses.
    world.machine.nasSources.push_back({NasSource::Kind::Nfs, "svm1", "/vol_nfs"});
    // A filer source uses the full "/vol/..." path passed to Export, whereas the SVM's NFS source
    // uses the junction path.
    world.machine.nasSources.push_back({NasSource::Kind::Nfs, "filer7", "/vol/vol7b"});
    // A CIFS source names the share, not a path.
    world.machine.nasSources.push_back({NasSource::Kind::Cifs, "svm2", "share1"});
}

} // namespace sim
