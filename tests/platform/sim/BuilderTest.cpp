// The world's builder: selection by name, the name table, registration, snapshots.
#include "sim/Builder.h"
#include "sim/Find.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

// A short name for the one shared world. It takes no lock, so the caller must hold one.
sim::World &World() {
    return sim::TheWorld();
}

// Finds the first entry registered under exactly this name, or returns null. The pointer leads
// into the world's list, so the lock has to be held for as long as it is used.
const sim::RegisteredArray *Entry(const std::string &name) {
    for (const sim::RegisteredArray &entry : World().product.arrays)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

TEST(Builder, NamingAnObjectAgainSelectsIt) {
    // The same four names are given twice, the second time with a size and contents for the LUN.
    // Each level must still have one object, and the later arguments must not overwrite the LUN
    // made first.
    sim::Builder()
        .Cluster("c1")
        .Vserver("v1")
        .Volume("vol1")
        .Lun("l1")
        .Cluster("c1")
        .Vserver("v1")
        .Volume("vol1")
        .Lun("l1", 1, "new contents");
    sim::Lock lock(sim::WorldMutex());
    ASSERT_EQ(1u, World().arrays.size());
    ASSERT_EQ(1u, World().arrays[0].vservers.size());
    ASSERT_EQ(1u, World().arrays[0].vservers[0].volumes.size());
    const std::vector<sim::Lun> &luns = World().arrays[0].vservers[0].volumes[0].luns;
    ASSERT_EQ(1u, luns.size());
    // The path is put together from the volume's and the LUN's names and always starts with /vol,
    // also for a volume that belongs to a vserver.
    EXPECT_EQ("/vol/vol1/l1", luns[0].path);
    EXPECT_EQ("", luns[0].contents); // selected, not made again
}

TEST(Builder, AddressesAndInterfacesResolveAndDataInterfacesListen) {
    sim::Builder()
        .Cluster("c1")
        .Address("10.0.0.1")
        .Alias("c1.example.com")
        .Vserver("v1")
        .Lif("v1-nfs", "10.0.1.1", sim::Role::Nfs)
        .Lif("v1-mgmt", "10.0.1.9", sim::Role::Management)
        .Vserver("v2")
        .Lif("v2-cifs", "10.0.2.1", sim::Role::Cifs);
    sim::Lock lock(sim::WorldMutex());
    const auto &names = World().machine.names;
    typedef std::vector<std::string> Addresses;
    EXPECT_EQ(Addresses{"10.0.0.1"}, names.at("c1"));
    EXPECT_EQ(Addresses{"10.0.0.1"}, names.at("c1.example.com"));
    EXPECT_EQ(Addresses{"10.0.1.1"}, names.at("v1-nfs"));
    // The name v1 leads to its management interface, although the NFS one was added first. v2 has
    // no management interface, so its name leads to the data interface it does have.
    EXPECT_EQ(Addresses{"10.0.1.9"}, names.at("v1"));
    EXPECT_EQ(Addresses{"10.0.2.1"}, names.at("v2"));
    const auto &listeners = World().machine.listeners;
    // Data interfaces listen on the standard port of their protocol, 2049 for NFS and 445 for SMB.
    EXPECT_EQ(1u, listeners.count({"10.0.1.1", 2049}));
    EXPECT_EQ(1u, listeners.count({"10.0.2.1", 445}));
    EXPECT_EQ(0u, listeners.count({"10.0.1.9", 2049})); // management interfaces serve no data
    // Exactly these two: the cluster's own address does not listen either.
    EXPECT_EQ(2u, listeners.size());
}

TEST(Builder, RegisterDescribesTheObjectChosenLast) {
    // Login and Register apply to the object named last, so each Register picks up the login given
    // just before it. The cluster is registered ahead of its vserver here, and the vserver's entry
    // refers to the cluster's id.
    sim::Builder()
        .Cluster("c1")
        .Login("admin", "c1-pass-1")
        .Register(11)
        .Vserver("v1")
        .Login("vsadmin", "v1-pass-1")
        .Register(12)
        .Filer("f1")
        .Login("root", "f1-pass-1")
        .Register(13, "f1.example.com")
        .Ocum("o1")
        .Login("ocum", "o1-pass-1")
        .Register(14)
        .Dfm("d1")
        .Register(15);
    sim::Lock lock(sim::WorldMutex());
    ASSERT_EQ(5u, World().product.arrays.size());
    const sim::RegisteredArray *cluster = Entry("c1");
    ASSERT_NE(nullptr, cluster);
    // The flags tell the kinds of entry apart: 4 for a cluster, 0 for a vserver or a filer, 1 for
    // the Ocum server.
    EXPECT_EQ(4, cluster->hostFlags);
    EXPECT_EQ("admin", cluster->userName);
    EXPECT_EQ("c1-pass-1", cluster->password);
    const sim::RegisteredArray *vserver = Entry("v1");
    ASSERT_NE(nullptr, vserver);
    EXPECT_EQ("v1", vserver->vserver);
    EXPECT_EQ("vsadmin", vserver->userName);
    // The id under which the owning cluster was registered, not the vserver's own 12.
    EXPECT_EQ(11, vserver->associatedClusterId);
    EXPECT_EQ(0, vserver->hostFlags);
    // The second argument of Register replaces the object's name in the entry, so this filer is
    // found under its host name and not as f1.
    const sim::RegisteredArray *filer = Entry("f1.example.com");
    ASSERT_NE(nullptr, filer);
    EXPECT_EQ(0, filer->hostFlags);
    EXPECT_EQ(13, filer->controlHostId);
    EXPECT_EQ(1, Entry("o1")->hostFlags);
    // The option separates the two kinds of server: 2 for Ocum, 1 for Dfm.
    EXPECT_EQ(2, Entry("o1")->hostOption);
    EXPECT_EQ(1, Entry("d1")->hostOption);
}

TEST(Builder, CallsThatDoNotFitThrow) {
    // Every line begins a new Builder, so nothing is selected from the line before. Here a
    // cluster's volume is asked for without a vserver to hold it.
    EXPECT_THROW(sim::Builder().Cluster("c1").Volume("vol1"), std::logic_error);
    EXPECT_THROW(sim::Builder().Filer("f1").Vserver("v1"), std::logic_error);
    // A LUN needs a chosen volume, just as Owner below needs a chosen snapshot.
    EXPECT_THROW(sim::Builder().Filer("f1").Lun("l1"), std::logic_error);
    EXPECT_THROW(sim::Builder().Filer("f1").Volume("vol1").Owner(sim::SnapshotOwnerKind::LunClone,
                                                                 "/vol/vol1/c"),
                 std::logic_error);
    // This builder is new, but the world is shared: f1 is known as a filer from the lines above,
    // and a name cannot change its kind.
    EXPECT_THROW(sim::Builder().Cluster("f1"), std::logic_error); // f1 is a filer
}

TEST(Builder, SnapshotKeepsTheContentsOfItsTime) {
    sim::Builder build;
    build.Filer("f1").Volume("vol1").File("/a.txt", "v1").Lun("l1", 1, "blocks v1").Snapshot("s1");
    sim::Lock lock(sim::WorldMutex());
    sim::Volume &volume = build.CurrentVolume();
    // The live volume is changed after the snapshot was taken. If the snapshot shared its files or
    // LUNs with the volume, the checks below would see the second version.
    volume.files["/a.txt"] = "v2";
    volume.luns[0].contents = "blocks v2";
    ASSERT_EQ(1u, volume.snapshots.size());
    const sim::Snapshot &snapshot = volume.snapshots[0];
    EXPECT_EQ("v1", snapshot.files.at("/a.txt"));
    ASSERT_EQ(1u, snapshot.luns.size());
    EXPECT_EQ("blocks v1", snapshot.luns[0].contents);
    // The clock counts milliseconds and a snapshot's time whole seconds. Nothing moves the clock
    // in this test, so both sides are equal.
    EXPECT_EQ(World().clock.nowMs / 1000, snapshot.createTime);
    EXPECT_FALSE(snapshot.versionGuid.empty());
    EXPECT_FALSE(sim::IsBusy(snapshot));
}

// Neither call gives a serial, so the builder has to make up both, with a fixed length and no
// repeats.
TEST(Builder, LunsGetDistinctTwelveCharacterSerials) {
    sim::Builder build;
    build.Filer("f1").Volume("vol1").Lun("l1").Lun("l2");
    sim::Lock lock(sim::WorldMutex());
    const std::vector<sim::Lun> &luns = build.CurrentVolume().luns;
    ASSERT_EQ(2u, luns.size());
    EXPECT_EQ(12u, luns[0].serial.size());
    EXPECT_EQ(12u, luns[1].serial.size());
    EXPECT_NE(luns[0].serial, luns[1].serial);
}

TEST(Builder, RelationshipMakesItsBaseSnapshotBusy) {
    // The destination v2:dst is not built here, so a relationship can be declared for an end that
    // does not exist in the world.
    sim::Builder().Cluster("c1").Vserver("v1").Volume("src").Snapshot("base").Relationship(
        1, {"v1", "src", ""}, {"v2", "dst", ""}, "base");
    sim::Lock lock(sim::WorldMutex());
    const sim::Snapshot &base = World().arrays[0].vservers[0].volumes[0].snapshots[0];
    ASSERT_EQ(1u, base.owners.size());
    // Kind 1 leaves a SnapVault owner on the base snapshot. The owner carries the relationship's
    // id, which ties the hold to the relationship that caused it.
    EXPECT_EQ(sim::SnapshotOwnerKind::SnapVault, base.owners[0].kind);
    EXPECT_EQ(World().relationships[0].id, base.owners[0].name);
}

TEST(Secrets, EveryPasswordOnceAndNoEmptyOne) {
    // The cluster and the filer share one password, which must appear once. v2 gets no login and
    // must not add an empty string.
    sim::Builder()
        .Cluster("c1")
        .Login("admin", "shared-pass")
        .Vserver("v1")
        .Login("vsadmin", "v1-pass-1")
        .Vserver("v2")
        .Filer("f1")
        .Login("root", "shared-pass")
        .Ocum("o1")
        .Login("ocum", "o1-pass-1");
    {
        sim::Lock lock(sim::WorldMutex());
        // This password exists only in a registered entry, not on a system, so both places have to
        // be searched.
        sim::RegisteredArray entry;
        entry.name = "elsewhere";
        entry.password = "only-registered";
        World().product.arrays.push_back(entry);
    }
    std::vector<std::string> secrets = sim::KnownSecrets();
    // Sorted because the test does not depend on the order in which the secrets are gathered.
    std::sort(secrets.begin(), secrets.end());
    EXPECT_EQ(
        (std::vector<std::string>{"o1-pass-1", "only-registered", "shared-pass", "v1-pass-1"}),
        secrets);
}

} // namespace
