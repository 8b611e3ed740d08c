// Management-server objects: removing members, deleting datasets, storage services and their
// nodes, and snapshots marked for expiration.
#include "ontap/ManageONTAPDFM.h"
#include "sim/Builder.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Sets up one management server with dataset d1, whose primary node holds m1 and m2 and whose
// backup node holds b1, and with storage service s1. Each test gets its own logged-in object in
// dfm.
class DfmPrune : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::Builder()
            .Ocum("po1")
            .Login("ocum", "po1-pass")
            .Dataset("d1", "D1", "s1")
            .DatasetNode(1, "Primary data")
            .DatasetMember("m1", "v1:/a")
            .DatasetMember("m2", "v1:/b")
            .DatasetNode(2, "Backup")
            .DatasetMember("b1", "v2:/a")
            .StorageService("s1", "S1");
        sim::Lock lock(sim::WorldMutex());
        sim::ManagementServer &server = sim::TheWorld().servers.at(0);
        // Only m1 is tied to the backup member b1; m2 has no relationship. Removing "v1:/a" can
        // therefore be checked for its effect on b1.
        server.datasets[0].relationships.push_back({1, "m1", "v1:/a", "b1", "v2:/a"});
        // Node n2 lists the same b1 that the dataset's backup node holds, and names d1 as its
        // dataset.
        server.storageServices[0].nodes = {{"n1", "Primary data", {}},
                                           {"n2", "Backup", {{"b1", "v2:/a", {"d1"}, "n2"}}}};
        server.markedSnapshots.insert("V2:a:old");
        eDFMType kind = DFM_TYPE_NONE;
        dfm.reset(ManageONTAPDFMBase::getInstance("po1", "ocum", "po1-pass", 0, kind));
    }
    std::unique_ptr<ManageONTAPDFMBase> dfm;
};

TEST_F(DfmPrune, RemovingAMemberTakesItsRelationshipAndOnRequestItsCopy) {
    // One unknown member refuses the whole request. The next call succeeds for "v1:/a", which
    // shows that the refused one had not already removed it.
    ASSERT_EQ(0, dfm->DFMRemoveDatasetMembers("d1", "s1", {"v1:/a", "nosuch"}, true));
    EXPECT_EQ(MO_ERR_NOT_FOUND, dfm->GetOntap().GetLastError());
    ASSERT_EQ(1, dfm->DFMRemoveDatasetMembers("d1", "s1", {"v1:/a"}, true));
    std::vector<DataSetInfo> listed;
    ASSERT_EQ(1, dfm->DFMDatasetList(listed, "d1", "s1", 0, 1));
    // Only m2 is left on the primary node. The final true also asked for the copy to go, so b1 has
    // left the backup node together with the relationship.
    EXPECT_EQ(1u, listed[0].vNodes[0].vMembers.size());
    EXPECT_TRUE(listed[0].vNodes[1].vMembers.empty());
    EXPECT_TRUE(listed[0].vRelationships.empty());
    EXPECT_EQ(0, dfm->DFMRemoveDatasetMembers("d9", "", {"v1:/b"}, false));
    EXPECT_EQ(MO_ERR_NO_DATASET, dfm->GetOntap().GetLastError());
}

TEST_F(DfmPrune, DatasetsOfAnotherStorageServiceAreNotListed) {
    std::vector<DataSetInfo> listed;
    // A dataset that exists under another storage service gives success with an empty list. A
    // dataset that does not exist is an error, as the same call shows after the deletion below.
    ASSERT_EQ(1, dfm->DFMDatasetList(listed, "d1", "other", 0, 1));
    EXPECT_TRUE(listed.empty());
    DataSetReference reference;
    reference.sDataSetId = "d1";
    ASSERT_EQ(1, dfm->DFMDeleteDataset(reference, false));
    EXPECT_EQ(0, dfm->DFMDatasetList(listed, "d1", "", 0, 1));
    EXPECT_EQ(MO_ERR_NO_DATASET, dfm->GetOntap().GetLastError());
}

TEST_F(DfmPrune, StorageServicesTheirNodesAndMembers) {
    std::vector<StorageServiceInfo> services;
    ASSERT_EQ(1, dfm->DFMStorageServiceList(services, "s1"));
    EXPECT_EQ("S1", services.at(0).sAttr2);
    std::vector<DSNodeMemberInfo> members;
    ASSERT_EQ(1, dfm->DFMStorageServiceNodeMemberList(members, "s1", "n2", ""));
    ASSERT_EQ(1u, members.size());
    // The member's sAttr7 carries the id of its node.
    EXPECT_EQ("n2", members[0].sAttr7);
    EXPECT_EQ(0, dfm->DFMStorageServiceNodeMemberList(members, "s1", "n9", ""));
    EXPECT_EQ(MO_ERR_NOT_FOUND, dfm->GetOntap().GetLastError());
    // The node is deleted while its service still exists, since the node is addressed through the
    // service's id.
    ASSERT_EQ(1, dfm->DFMDeleteStorageServiceNode("s1", "n2", false));
    ASSERT_EQ(1, dfm->DFMDeleteStorageService("s1", 1, false));
    EXPECT_EQ(0, dfm->DFMStorageServiceList(services, "s1"));
    EXPECT_EQ(MO_ERR_NO_STORAGE_SERVICE, dfm->GetOntap().GetLastError());
}

TEST_F(DfmPrune, ExpirationIsAnsweredPerSnapshot) {
    SnapShotInfo_t snapshot;
    snapshot.sName = "old";
    // The mark was stored as "V2:a:old" and is found through "v2", so the case of the volume name
    // does not matter.
    EXPECT_EQ(1, dfm->DFMIsSnapshotMarkedForExpiration("v2", "a", snapshot));
    snapshot.sName = "new";
    // The result 0 covers both a snapshot that is not marked and a volume that is unknown, so
    // callers need the last error to tell them apart.
    EXPECT_EQ(0, dfm->DFMIsSnapshotMarkedForExpiration("v2", "a", snapshot));
    EXPECT_EQ(MO_ERR_NOT_FOUND, dfm->GetOntap().GetLastError());
    EXPECT_EQ(0, dfm->DFMIsSnapshotMarkedForExpiration("v9", "a", snapshot));
    EXPECT_EQ(MO_ERR_NOT_FOUND_ON_SERVER, dfm->GetOntap().GetLastError());
}

TEST_F(DfmPrune, TheStorageServiceViewOfADataset) {
    // DFMDatasetMemberList is called through the C-mode class here, so the base pointer has to be
    // cast first.
    ManageONTAPDFMCMode *cmode = dynamic_cast<ManageONTAPDFMCMode *>(dfm.get());
    ASSERT_NE(nullptr, cmode);
    DataSetInfo record;
    // The dataset is found by its storage service: s1 leads to d1, with its two nodes and one
    // relationship.
    ASSERT_EQ(1, cmode->DFMDatasetMemberList(record, "s1", ""));
    EXPECT_EQ(2u, record.vNodes.size());
    EXPECT_EQ(1u, record.vRelationships.size());
    EXPECT_EQ(0, cmode->DFMDatasetMemberList(record, "s9", ""));
    EXPECT_EQ(MO_ERR_NO_STORAGE_SERVICE, dfm->GetOntap().GetLastError());
}

} // namespace
