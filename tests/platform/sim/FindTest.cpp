// Look-ups by the names callers use, and the snapshot limits.
#include "sim/Find.h"
#include "sim/Builder.h"

#include <gtest/gtest.h>

namespace {

// One object of each kind, with names and addresses that do not overlap, so a match can only come
// from the object that is meant.
class Find : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::Builder()
            .Cluster("c1")
            .Address("10.0.0.1")
            .Alias("c1.example.com")
            .Node("c1-n1", "10.0.0.11")
            .Vserver("v1")
            .Lif("v1-nfs", "10.0.1.1", sim::Role::Nfs)
            .Volume("vol1", "", 1)
            .Lun("l1")
            .Filer("f1")
            .Address("10.0.9.1")
            .Lif("e0a", "10.0.9.2", sim::Role::Nfs)
            .Ocum("o1")
            .Address("10.0.8.1");
    }
    // Bound before SetUp runs. It is a reference to the shared world and no copy, so it sees
    // everything SetUp builds.
    sim::World &world = sim::TheWorld();
};

TEST_F(Find, ArrayByAnyOfItsNames) {
    sim::Lock lock(sim::WorldMutex());
    // A cluster answers to its name, alias and address and to those of its nodes, with case
    // ignored. The conditional keeps a failed search from dereferencing null.
    for (const char *name : {"c1", "C1.EXAMPLE.com", "10.0.0.1", "c1-n1", "10.0.0.11"})
        EXPECT_EQ("c1", sim::FindArray(world, name) ? sim::FindArray(world, name)->name : "")
            << name;
    for (const char *name : {"f1", "e0a", "10.0.9.2"})
        EXPECT_NE(nullptr, sim::FindArray(world, name)) << name;
    // A vserver's name or interface does not lead to its cluster, although a filer's interface
    // does lead to the filer. The server o1 is no array at all.
    for (const char *name : {"", "v1", "v1-nfs", "10.0.1.1", "o1"})
        EXPECT_EQ(nullptr, sim::FindArray(world, name)) << name;
}

TEST_F(Find, VserverByItsNameOrInterfaces) {
    sim::Lock lock(sim::WorldMutex());
    for (const char *name : {"v1", "V1-NFS", "10.0.1.1"}) {
        sim::Array *array = nullptr;
        // The last argument is optional and receives the array that holds the vserver.
        sim::Vserver *vserver = sim::FindVserver(world, name, &array);
        ASSERT_NE(nullptr, vserver) << name;
        EXPECT_EQ("v1", vserver->name);
        EXPECT_EQ("c1", array->name);
    }
    EXPECT_EQ(nullptr, sim::FindVserver(world, "f1")); // a filer's unit is no vserver
    EXPECT_NE(nullptr, sim::FindSystem(world, "f1"));
    EXPECT_EQ(nullptr, sim::FindSystem(world, "v1-nfs")); // systems only by their own name
}

TEST_F(Find, StorageByNameAndPath) {
    sim::Lock lock(sim::WorldMutex());
    sim::Vserver *vserver = sim::FindSystem(world, "v1");
    ASSERT_NE(nullptr, vserver);
    EXPECT_NE(nullptr, sim::FindLun(*vserver, "/vol/vol1/l1"));
    // The LUN's name is right but the volume is not, so the whole path has to match.
    EXPECT_EQ(nullptr, sim::FindLun(*vserver, "/vol/vol2/l1"));
    EXPECT_EQ(nullptr, sim::FindVolume(*vserver, "VOL1")); // volume names are exact
    EXPECT_NE(nullptr, sim::FindServer(world, "10.0.8.1"));
}

TEST(VolumeOfLunPath, SecondComponentOfAVolPath) {
    EXPECT_EQ("vol1", sim::VolumeOfLunPath("/vol/vol1/lun1"));
    EXPECT_EQ("vol1", sim::VolumeOfLunPath("/vol/vol1/qtree/lun1"));
    EXPECT_EQ("vol1", sim::VolumeOfLunPath("/vol/vol1"));
    // Without the leading /vol the result is empty, even though a volume name is in the path.
    EXPECT_EQ("", sim::VolumeOfLunPath("/svm1/vol1/lun1"));
    EXPECT_EQ("", sim::VolumeOfLunPath(""));
}

TEST(MaxSnapshotsPerVolume, RaisedFromNinePointFour) {
    EXPECT_EQ(255, sim::MaxSnapshotsPerVolume(8, 2));
    EXPECT_EQ(255, sim::MaxSnapshotsPerVolume(9, 3));
    EXPECT_EQ(1023, sim::MaxSnapshotsPerVolume(9, 4));
    // The minor number 0 is below 4, yet the limit is the higher one: the minor number counts only
    // when the major is 9.
    EXPECT_EQ(1023, sim::MaxSnapshotsPerVolume(10, 0));
}

} // namespace
