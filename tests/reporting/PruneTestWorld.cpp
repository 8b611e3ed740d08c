/*
 * Builds the simulated world for the prune tests and offers locked access to it. Construction has
 * two steps: the builder creates the arrays and the management server, then an edit adds the
 * relationships, the service's nodes and the snapshot mark. Edit and DatasetMembers take the world
 * lock themselves, while Server and VolumeOf take none and return references into the world, so
 * their callers must hold it.
 */
#include "PruneTestWorld.h"

#include "sim/Builder.h"
#include "sim/Find.h"

#include <stdexcept>

namespace prunetest {

void BuildPruneWorld() {
    sim::Builder builder;
    builder.Cluster("cluster1")
        .Address("10.0.0.1")
        .Login("admin", "Cluster-Pass-1")
        .Node("node1")
        .Aggregate("aggr1", "node1")
        .Vserver("svm1")
        .Login("vsadmin", "Vserver-Pass-2")
        .Lif("svm1-nfs", "10.0.1.1", sim::Role::Nfs)
        .Volume("p1", "aggr1")
        .Volume("p2", "aggr1")
        .Volume("p3", "aggr1")
        .Register(12)
        .Vserver("svm2")
        .Login("vsadmin2", "Vserver-Pass-4")
        .Lif("svm2-nfs", "10.0.3.1", sim::Role::Nfs)
        .Volume("s1", "aggr1")
        .Snapshot("old1")
        .Volume("s2", "aggr1")
        .Snapshot("keep2")
        .Volume("s3", "aggr1")
        .Volume("t1", "aggr1")
        .Register(14);
    builder.Ocum("ocum1")
        .Address("10.0.9.1")
        .Login("ocumadmin", "Ocum-Pass-9")
        .Register(kServerId)
        .Dataset("ds1", "Gold", "ss1")
        .DatasetNode(1, "Primary data")
        .DatasetMember("m1", "svm1:/p1")
        .DatasetMember("m2", "svm1:/p2")
        .DatasetMember("m3", "svm1:/p3")
        .DatasetNode(2, "Backup")
        .DatasetMember("b1", "svm2:/s1")
        .DatasetMember("b2", "svm2:/s2")
        .DatasetMember("b3", "svm2:/s3")
        .StorageService("ss1", "GoldPolicy");
    // Runs after both builder chains because it picks the first dataset and the first service by
    // index; at() throws if either is missing.
    Edit([](sim::World &world) {
        sim::ManagementServer &server = Server(world);
        sim::Dataset &dataset = server.datasets.at(0);
        for (int i = 1; i <= 3; ++i) {
            const std::string n = std::to_string(i);
            // For i = 2 this links m2 at svm1:/p2 to b2 at svm2:/s2.
            dataset.relationships.push_back({1, "m" + n, "svm1:/p" + n, "b" + n, "svm2:/s" + n});
        }
        sim::StorageService &service = server.storageServices.at(0);
        service.datasetIds = {"ds1"};
        service.nodes = {{"n1", "Primary data", {}}, {"n2", "Backup", {}}};
        // The service node lists s1 and s2 but not s3, although the dataset's backup node has all
        // three.
        service.nodes[1].members = {{"b1", "svm2:/s1", {"ds1"}, "n2"},
                                    {"b2", "svm2:/s2", {"ds1"}, "n2"}};
        service.connections = {{"n1", "Primary data", "n2", "Backup", "vault"}};
        server.markedSnapshots.insert("svm2:s1:old1");
    });
}

// The callback runs with the lock held, so it should work on the world it is given.
void Edit(const std::function<void(sim::World &)> &edit) {
    sim::Lock lock(sim::WorldMutex());
    edit(sim::TheWorld());
}

// The lookup result is dereferenced unchecked, so ocum1 must have been built first.
sim::ManagementServer &Server(sim::World &world) {
    return *sim::FindServer(world, "ocum1");
}

sim::Volume &VolumeOf(sim::World &world, const std::string &vserver, const std::string &volume) {
    sim::Vserver *found = sim::FindVserver(world, vserver);
    sim::Volume *named = found ? sim::FindVolume(*found, volume) : nullptr;
    // A missing vserver and a missing volume end in the same exception, which names just the
    // volume.
    if (!named)
        throw std::logic_error("no volume " + volume);
    return *named;
}

// Also returns "" when ds1 exists but has no members.
std::string DatasetMembers() {
    sim::Lock lock(sim::WorldMutex());
    std::string text;
    for (const sim::Dataset &dataset : Server(sim::TheWorld()).datasets)
        if (dataset.id == "ds1")
            for (const sim::DatasetNode &node : dataset.nodes)
                for (const sim::DatasetMember &member : node.members)
                    text += (text.empty() ? "" : " ") + std::to_string(node.id) + ":" + member.name;
    return text;
}

} // namespace prunetest
