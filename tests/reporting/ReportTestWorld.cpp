/*
 * Builds the simulated arrays for the report tests: a cluster with one vserver, and a standalone
 * filer. The builder lays down healthy objects, then edits under the world lock set the offline,
 * data protection and usage states. TunnelVserver changes the registration of svm1, so it has an
 * effect only after BuildReportWorld has run.
 */
#include "ReportTestWorld.h"

#include "sim/Builder.h"

namespace reporttest {

void BuildReportWorld() {
    const sim::Endpoint vol1{"svm1", "vol1", ""};
    sim::Builder builder;
    builder.Cluster("cluster1")
        .Address("10.0.0.1")
        .Login("admin", "Cluster-Pass-1")
        .Version(9, 8)
        .Node("node1")
        .Aggregate("aggr1", "node1")
        .Aggregate("aggr2", "node1")
        .Register(kClusterId)
        .Vserver("svm1")
        .Login("vsadmin", "Vserver-Pass-2")
        .Lif("svm1-nfs", "10.0.1.1", sim::Role::Nfs)
        .Lif("svm1-cifs", "10.0.1.2", sim::Role::Cifs)
        .Volume("vol1", "aggr1")
        .Lun("lun1", 10 * sim::kGiB)
        .Lun("lun2", 10 * sim::kGiB)
        .Volume("vol2", "aggr1")
        .Volume("vol3", "aggr2")
        .Volume("vol4", "aggr1")
        .Share("share1", "/vol1")
        .Register(kVserverId)
        .Relationship(3, vol1, {"svm1", "vol3", ""})
        .Relationship(1, vol1, {"svm1", "vol4", ""});
    builder.Filer("filer7")
        .Address("10.0.2.1")
        .Login("root", "Filer-Pass-3")
        .Version(8, 0, 2)
        .Aggregate("aggr0")
        .Volume("vol7", "aggr0")
        .Lun("lunA", 5 * sim::kGiB)
        .Volume("vol7dp", "aggr0")
        .Register(kFilerId);
    sim::Lock lock(sim::WorldMutex());
    sim::World &world = sim::TheWorld();
    // The indexes below follow the order of the builder calls, so adding an array, aggregate or
    // volume before these would move the edits to other objects.
    sim::Array &cluster = world.arrays.at(0);
    cluster.aggregates.at(1).state = "offline";
    sim::Vserver &svm1 = cluster.vservers.at(0);
    svm1.aggregates = {"aggr1", "aggr2"};
    svm1.volumes.at(0).luns.at(0).usedBytes = 4 * sim::kGiB;
    svm1.volumes.at(0).luns.at(1).online = false;
    svm1.volumes.at(1).type = sim::VolumeType::DataProtection;
    // Index 2 is vol3, which lies on the offline aggr2 and is the target of one of vol1's
    // relationships.
    svm1.volumes.at(2).state = sim::VolumeState::Offline;
    world.arrays.at(1).vservers.at(0).volumes.at(1).type = sim::VolumeType::DataProtection;
}

// Clears the login of entries named svm1 but leaves them registered; without a match nothing
// changes.
void TunnelVserver() {
    sim::Lock lock(sim::WorldMutex());
    for (sim::RegisteredArray &entry : sim::TheWorld().product.arrays)
        if (entry.name == "svm1") {
            entry.userName.clear();
            entry.password.clear();
        }
}

} // namespace reporttest
