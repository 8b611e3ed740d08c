#include "sim/DefaultWorld.h"

#include "sim/Builder.h"
#include "sim/HostDevices.h"

namespace sim {

namespace {

const char *const kClientIqn = "iqn.1994-05.com.redhat:client1";

void BuildCluster(Builder &build) {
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

} // namespace

void BuildDefaultWorld(World &world) {
    Lock lock(WorldMutex());
    Builder build(world);
    BuildCluster(build);
    BuildFiler(build);
    BuildOcum(build);
    AddHostInitiator(world, kClientIqn, InitiatorProtocol::Iscsi);
    // The NAS sources the machine uses.
    world.machine.nasSources.push_back({NasSource::Kind::Nfs, "svm1", "/vol_nfs"});
    world.machine.nasSources.push_back({NasSource::Kind::Nfs, "filer7", "/vol/vol7b"});
    world.machine.nasSources.push_back({NasSource::Kind::Cifs, "svm2", "share1"});
}

} // namespace sim
