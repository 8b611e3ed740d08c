// The array client library's NAS reads that preparation relies on, over the preparation
// world: export rules and storage paths, the share behind a UNC path, share lists, volume
// lists and the errors by which each says no.
#include "prepare_test_world.h"

#include "ontap/ManageONTAP.h"
#include "sim/Builder.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <gtest/gtest.h>

namespace {

using namespace preparetest;

// The tests call the client directly, with no job or preparation call around it. SetUp builds the
// simulated world first, then gives each client only a name, a login and a password; no test
// connects explicitly, so a read has to work from those alone. svm1 stands for cluster mode and
// filer7 for 7-mode. Reads return 1 on success and 0 on refusal, and the reason is then taken from
// GetLastError of the same client object.
class OntapNasTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BuildPrepareWorld();
        svm1.SetFileServerName("svm1");
        svm1.SetLogin("vsadmin");
        svm1.SetPassword("Vserver-Pass-2", false);
        filer7.SetFileServerName("filer7");
        filer7.SetLogin("root");
        filer7.SetPassword("Filer-Pass-3", false);
    }

    ManageONTAP svm1{42};
    ManageONTAP filer7{42};
};

TEST_F(OntapNasTest, QtreeWithAPolicyOfItsOwnGovernsItsPaths) {
    sim::Builder builder;
    builder.Cluster("cluster1").Vserver("svm1").Volume("volN").Qtree("q1");
    {
        // The lock covers only the direct edits of the shared world; the block ends, and releases
        // it, before the client starts to read.
        sim::Lock lock(sim::WorldMutex());
        sim::Vserver &vserver = builder.CurrentVserver();
        vserver.exportPolicies.push_back(sim::ExportPolicy{"polq", {sim::ExportRule()}});
        vserver.exportPolicies.back().rules[0].index = 7;
        builder.CurrentVolume().qtrees.back().exportPolicy = "polq";
    }
    std::vector<NFSExportRuleInfo_t> rules;
    ASSERT_EQ(svm1.ListNfsExportRulesCMode(rules, "/volN/q1/dir", ""), 1);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].iRuleIndex, 7);
    // /volN/other lies outside q1, so the volume's policy answers. The size is still 1 although
    // the vector already held the qtree's rule: a read replaces the list and does not append to
    // it.
    ASSERT_EQ(svm1.ListNfsExportRulesCMode(rules, "/volN/other", ""), 1);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].sClientMatch, "10.0.0.0/24");
    // A policy named by the caller wins; one that does not exist is error 16.
    ASSERT_EQ(svm1.ListNfsExportRulesCMode(rules, "/volN/q1", "pol1"), 1);
    EXPECT_EQ(rules[0].sClientMatch, "10.0.0.0/24");
    EXPECT_EQ(svm1.ListNfsExportRulesCMode(rules, "/volN", "nosuch"), 0);
    EXPECT_EQ(svm1.GetLastError(), 16);
}

TEST_F(OntapNasTest, StoragePathOfAnExport) {
    std::string path;
    // In cluster mode the storage path is the export path with /vol put in front: /volN/a/b
    // becomes /vol/volN/a/b. A 7-mode export path already starts with /vol and comes back
    // unchanged, as long as the export records no other actual path.
    ASSERT_EQ(svm1.GetActualStoragePathForNfsExport("/volN/a/b", path), 1);
    EXPECT_EQ(path, "/vol/volN/a/b");
    ASSERT_EQ(svm1.GetActualStoragePathForNfsExport("/volN", path), 1);
    EXPECT_EQ(path, "/vol/volN");
    ASSERT_EQ(filer7.GetActualStoragePathForNfsExport("/vol/vol9/exp", path), 1);
    EXPECT_EQ(path, "/vol/vol9/exp");
    {
        sim::Lock lock(sim::WorldMutex());
        // This relies on /vol/vol9/exp being the filer's first export. Once an actual path is set
        // on it, the read returns that path instead of the exported one.
        sim::FindSystem(sim::TheWorld(), "filer7")->exports.front().actualPath = "/vol/vol7/real";
    }
    ASSERT_EQ(filer7.GetActualStoragePathForNfsExport("/vol/vol9/exp", path), 1);
    EXPECT_EQ(path, "/vol/vol7/real");
    // A marker value: a refused read must leave the caller's string as it was.
    path = "kept";
    EXPECT_EQ(filer7.GetActualStoragePathForNfsExport("/vol/vol9/other", path), 0);
    EXPECT_EQ(filer7.GetLastError(), 16);
    EXPECT_EQ(path, "kept");
}

TEST_F(OntapNasTest, ExportReadsBelongToOneMode) {
    std::vector<NFSSecurityRuleInfo_t> sevenMode;
    std::vector<NFSExportRuleInfo_t> cluster;
    // Each call goes to a server of the other mode. The refusal is error 14, distinct from error
    // 16, which the other tests get for an object that does not exist.
    EXPECT_EQ(svm1.ListNfsExportRules("/volN", false, sevenMode), 0);
    EXPECT_EQ(svm1.GetLastError(), 14);
    EXPECT_EQ(filer7.ListNfsExportRulesCMode(cluster, "/vol/vol9/exp", ""), 0);
    EXPECT_EQ(filer7.GetLastError(), 14);
}

TEST_F(OntapNasTest, UncPathNamesServerShareAndDirectory) {
    std::string server, volume, share, path;
    // The server by an interface name, two leading backslashes, a directory below the share.
    ASSERT_EQ(svm1.GetNameAndVolume("\\\\svm1-cifs\\SHARE1\\sub\\dir", server, volume, share, path),
              1);
    // The results are the array's own names, not the caller's spelling: svm1-cifs comes back as
    // svm1 and SHARE1 as share1. The directory below the share is appended to the share's path, so
    // /volC/dir plus sub\dir gives /volC/dir/sub/dir.
    EXPECT_EQ(server, "svm1");
    EXPECT_EQ(volume, "volC");
    EXPECT_EQ(share, "share1");
    EXPECT_EQ(path, "/volC/dir/sub/dir");
    // The other accepted form: one leading backslash, the UNC-NT_ prefix, and here an address in
    // place of the server's name.
    ASSERT_EQ(filer7.GetNameAndVolume("\\UNC-NT_10.0.2.1\\share7", server, volume, share, path), 1);
    EXPECT_EQ(server, "filer7");
    EXPECT_EQ(path, "/vol/vol9/cifs");

    // A well-formed path that names another server is "not found" (16), while a path without
    // leading backslashes is rejected for its form (13).
    EXPECT_EQ(svm1.GetNameAndVolume("\\\\svm2-data\\share1", server, volume, share, path), 0);
    EXPECT_EQ(svm1.GetLastError(), 16);
    EXPECT_EQ(svm1.GetNameAndVolume("svm1\\share1", server, volume, share, path), 0);
    EXPECT_EQ(svm1.GetLastError(), 13);
}

TEST_F(OntapNasTest, ShareListsPassEveryFilter) {
    // share2 joins share1 on volC, which is why the volume filter below finds two shares and the
    // path filter /volC/dir only one.
    sim::Builder().Cluster("cluster1").Vserver("svm1").Volume("volC").Share("share2", "/volC/two");
    std::vector<CIFSShareInfo_t> shares;
    ASSERT_EQ(svm1.GetCIFSSharesList1(shares, "", "", "", "\\UNC-NT_svm1\\share2"), 1);
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].sSharePath, "\\\\svm1\\share2");
    EXPECT_EQ(shares[0].vProperties,
              (std::vector<std::string>{"browsable", "oplocks", "changenotify"}));
    ASSERT_EQ(svm1.GetCIFSSharesList1(shares, "volC", "", "", ""), 1);
    EXPECT_EQ(shares.size(), 2u);
    ASSERT_EQ(svm1.GetCIFSSharesList1(shares, "", "/volC/dir", "", ""), 1);
    EXPECT_EQ(shares.size(), 1u);
    // Filters are combined: volC has shares, but none passes the third filter. An empty list still
    // counts as success, unlike the access list of a missing share below, which is error 16.
    ASSERT_EQ(svm1.GetCIFSSharesList1(shares, "volC", "", "nosuch", ""), 1);
    EXPECT_TRUE(shares.empty());

    std::vector<CIFSShareACL_t> acls;
    ASSERT_EQ(svm1.GetShareACL(acls, "share2", ""), 1);
    ASSERT_EQ(acls.size(), 1u);
    EXPECT_EQ(acls[0].sAccess, "full_control");
    EXPECT_EQ(acls[0].sUserOrGroup, "Everyone");
    EXPECT_EQ(svm1.GetShareACL(acls, "", "\\UNC-NT_svm1\\nosuch"), 0);
    EXPECT_EQ(svm1.GetLastError(), 16);
}

TEST_F(OntapNasTest, VolumeListOfAllOrOfTheOneNamed) {
    std::vector<VolumeInfo_t> volumes;
    ASSERT_EQ(svm1.GetVolumeList(volumes, "", {}), 1);
    EXPECT_EQ(volumes.size(), 4u);
    // The name may be a path: the vserver comes first, then the volume, and what follows the
    // volume is ignored.
    ASSERT_EQ(svm1.GetVolumeList(volumes, "/svm1/volB/sub", {}), 1);
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].sName, "volB");
    EXPECT_EQ(volumes[0].sVserverName, "svm1");
    EXPECT_EQ(volumes[0].llTotalSize, 100 * sim::kGiB);
    EXPECT_EQ(filer7.GetVolumeList(volumes, "vol8", {}), 0);
    EXPECT_EQ(filer7.GetLastError(), 42);
    // The one entry is still volB from the read before, since a refused read does not clear the
    // list.
    EXPECT_EQ(volumes.size(), 1u);
}

TEST_F(OntapNasTest, VersionOfTheArray) {
    int major = 0, minor = 0, micro = 0;
    ASSERT_EQ(svm1.GetFileServerVersion(major, minor, micro, false), 1);
    EXPECT_EQ(major, 9);
    EXPECT_EQ(minor, 8);
}

} // namespace
