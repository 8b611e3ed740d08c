// The library operations of native-path mounts and CIFS share mounts: the export of a native
// path on both modes, its removal by the native path the mount records, and the property
// changes a mount makes on an existing share.
#include "OntapTestWorld.h"

#include "sim/Builder.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using ontaptest::Aim;
using ontaptest::AimAt;

const Aim kSvm1{"svm1", "", "", "vsadmin", "svm1-pass-1"};
const Aim kFiler{"f7", "", "", "root", "f7-pass-1"};

// SetUp extends the common test world with a volume, a share and a snapshot on each mode, and aims
// one object at each. Tests act through cluster and filer and check the result in the world
// through Entries and Share.
class OntapNativeShares : public ::testing::Test {
  protected:
    void SetUp() override {
        ontaptest::BuildTestWorld();
        sim::Builder()
            .Cluster("c1")
            .Vserver("svm1")
            .Volume("vol1", "aggr1")
            .Qtree("q1")
            .Share("docs", "/vol1/q1")
            .Snapshot("snap1")
            .Filer("f7")
            .Volume("vol7")
            .File("/q1/file", "seven")
            .Share("docs7", "/vol/vol7/q1")
            .Snapshot("snap7");
        AimAt(cluster, kSvm1);
        AimAt(filer, kFiler);
        // One host gets both read-write and root access, and every export in these tests uses this
        // rule.
        rule.setRwHosts = rule.setRootHosts = {"10.9.0.1"};
    }

    // Lists the export paths in stored order under the world lock. The system must exist, since
    // the lookup result is used without a check.
    static std::vector<std::string> Entries(const std::string &system) {
        sim::Lock lock(sim::WorldMutex());
        std::vector<std::string> paths;
        for (const sim::Export7 &entry : sim::FindSystem(sim::TheWorld(), system)->exports)
            paths.push_back(entry.path);
        return paths;
    }

    // Returns a reference into the world, so it stays valid only while the share list is
    // unchanged. The name must match exactly, including case.
    static sim::CifsShare &Share(const std::string &system, const std::string &name) {
        for (sim::CifsShare &share : sim::FindSystem(sim::TheWorld(), system)->shares)
            if (share.name == name)
                return share;
        // Throwing makes a misspelt share name fail the test instead of giving a result to
        // compare.
        throw std::runtime_error("no share " + name);
    }

    ManageONTAP cluster;
    ManageONTAP filer;
    NFSSecurityRuleInfo_t rule;
};

TEST_F(OntapNativeShares, ClusterNativeExportIsRemovedByTheNativePathOnTheVolume) {
    bool existed = false;
    ASSERT_EQ(1, cluster.CloneVolume("/svm1/vol1", existed, "snap1", "c1vol"));
    // The clone is mounted at /c1vol, so this path leads to a volume. /nowhere leads to none and
    // is refused with the no-volume error.
    ASSERT_EQ(1, cluster.CreateNfsExport("/c1vol", {rule}));
    EXPECT_EQ(std::vector<std::string>{"/c1vol"}, Entries("svm1"));
    EXPECT_EQ(0, cluster.CreateNfsExport("/nowhere", {rule}));
    EXPECT_EQ(MO_ERR_NO_VOLUME, cluster.GetLastError());

    // Another volume's path does not reach it; the recorded native path does, once.
    EXPECT_EQ(0, cluster.DeleteNfsExport("/svm1/vol1/q1", "/svm1/vol1/q1"));
    EXPECT_EQ(MO_ERR_NOT_FOUND, cluster.GetLastError());
    // An unknown volume gives the no-volume error, while the existing vol1 without an entry of its
    // own gave not found.
    EXPECT_EQ(0, cluster.DeleteNfsExport("/svm1/nosuch/q1", "/svm1/nosuch/q1"));
    EXPECT_EQ(MO_ERR_NO_VOLUME, cluster.GetLastError());
    // The entry was recorded as /c1vol, yet /svm1/c1vol/q1 removes it: on a cluster the path is
    // resolved to its volume, and that volume's entry goes.
    EXPECT_EQ(1, cluster.DeleteNfsExport("/svm1/c1vol/q1", "/svm1/c1vol/q1"));
    EXPECT_TRUE(Entries("svm1").empty());
    // The volume still exists but its only entry is gone, so the repeat is not found rather than
    // no volume.
    EXPECT_EQ(0, cluster.DeleteNfsExport("/svm1/c1vol/q1", "/svm1/c1vol/q1"));
    EXPECT_EQ(MO_ERR_NOT_FOUND, cluster.GetLastError());
}

TEST_F(OntapNativeShares, ClusterNativeExportGoesWithItsVolume) {
    bool existed = false;
    ASSERT_EQ(1, cluster.CloneVolume("/svm1/vol1", existed, "snap1", "c1vol"));
    ASSERT_EQ(1, cluster.CreateNfsExport("/c1vol", {rule}));
    // The volume must be offline before it can be destroyed. Its export entry disappears with it,
    // without a DeleteNfsExport call.
    ASSERT_EQ(1, cluster.TakeVolOffline("/svm1/c1vol"));
    ASSERT_EQ(1, cluster.DestroyVolume("/svm1/c1vol", "vol1"));
    EXPECT_TRUE(Entries("svm1").empty());
}

TEST_F(OntapNativeShares, SevenModeNativeExportIsRemovedByItsExactPath) {
    bool existed = false;
    ASSERT_EQ(1, filer.CloneVolume("vol7", existed, "snap7", "c7"));
    ASSERT_EQ(1, filer.CreateNfsExport("/vol/c7/q1", {rule}));
    ASSERT_EQ(1, filer.CreateNfsExport("/vol/c7/", {rule}));
    EXPECT_EQ(1, filer.DeleteNfsExport("/vol/c7/q1", "/vol/c7/q1"));
    // The remaining entry keeps its trailing slash: 7-mode stores the path as it was given.
    EXPECT_EQ(std::vector<std::string>{"/vol/c7/"}, Entries("f7"));
    // No fallback to another entry of the volume on 7-mode.
    EXPECT_EQ(0, filer.DeleteNfsExport("/vol/c7/q1", "/vol/c7/q1"));
    EXPECT_EQ(MO_ERR_NOT_FOUND, filer.GetLastError());
}

TEST_F(OntapNativeShares, ClusterSharePropertiesAndProfileAreSet) {
    // The share is called docs, so DOCS shows that the library ignores case. The property list is
    // replaced as a whole, leaving just oplocks.
    ASSERT_EQ(1, cluster.ModifyShareCMODE({"oplocks"}, "strict", "DOCS", ""));
    EXPECT_EQ(std::vector<std::string>{"oplocks"}, Share("svm1", "docs").properties);
    EXPECT_EQ("strict", Share("svm1", "docs").vscanProfile);
    // Empty values change nothing.
    ASSERT_EQ(1, cluster.ModifyShareCMODE({}, "", "docs", ""));
    EXPECT_EQ(std::vector<std::string>{"oplocks"}, Share("svm1", "docs").properties);
    EXPECT_EQ("strict", Share("svm1", "docs").vscanProfile);
    EXPECT_EQ(0, cluster.ModifyShareCMODE({"oplocks"}, "", "nosuch", ""));
    EXPECT_EQ(MO_ERR_NOT_FOUND, cluster.GetLastError());
    // The share docs7 does exist on the filer, so the refusal comes from the 7-mode system and not
    // from a missing name.
    EXPECT_EQ(0, filer.ModifyShareCMODE({"oplocks"}, "", "docs7", ""));
    EXPECT_EQ(MO_ERR_NOT_SUPPORTED, filer.GetLastError());
}

TEST_F(OntapNativeShares, ShareBrowsableIsTurnedOffAndOnAgain) {
    // Counts the entries instead of testing for one, so a property added twice would show up as 2.
    const auto browsable = [&] {
        const std::vector<std::string> &p = Share("f7", "docs7").properties;
        return std::count(p.begin(), p.end(), "browsable");
    };
    ASSERT_EQ(1, browsable());
    ASSERT_EQ(1, filer.ModifyShare(false, "docs7", ""));
    EXPECT_EQ(0, browsable());
    ASSERT_EQ(1, filer.ModifyShare(true, "docs7", ""));
    // Turning it on a second time succeeds and adds no second entry.
    ASSERT_EQ(1, filer.ModifyShare(true, "docs7", ""));
    EXPECT_EQ(1, browsable());
    EXPECT_EQ(0, filer.ModifyShare(false, "nosuch", ""));
    EXPECT_EQ(MO_ERR_NOT_FOUND, filer.GetLastError());
}

} // namespace
