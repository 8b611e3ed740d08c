// Provisioning's create and map against what the array refuses: a LUN OS type off the array's
// list, a LUN that a second host's group would show to an initiator that sees it already, a
// LUN id an initiator already sees. A refused request fails with the array's text and leaves
// no volume and no mapping of its own behind.
#include "provisioning_test_support.h"

#include "LogCapture.h"
#include "provisioning/KDProvEngineNetApp.h"
#include "sim/Builder.h"
#include "sim/Faults.h"

#include <gtest/gtest.h>

namespace {

using provtest::Batch;
using provtest::MapHost;

const char *const kSecondIqn = "iqn.1994-05.com.redhat:client2";

class ProvisionArrayRules : public ::testing::Test {
  protected:
    void SetUp() override {
        provtest::BuildWorld();
        // A map that names an initiator not logged in is refused for that reason, so without this
        // login client2's map could not show the sharing rule.
        sim::Builder().Cluster("c1").Vserver("svm1").LoggedIn(kSecondIqn);
    }

    // Leaves the call's return code in result and hands back the request, which batch owns, for
    // its error text. Each call adds to the same batch, so a test calls this once.
    hostsim::LunRequest &Map(const std::vector<MapHost> &hosts) {
        hostsim::LunRequestData data = provtest::Request("svm1", "lun0");
        data.mapInfo = provtest::MapDocument(hosts);
        hostsim::LunRequest &request = batch.Add(data);
        result = kdso_mapLUNs(batch.Items(), batch.Count(), nullptr);
        return request;
    }

    // Gives each mapping as "group:id", such as "client1_igroup_provisioning_iscsi:0". The LUN
    // must exist on svm1, since the optional is read without a check.
    static std::vector<std::string> Mappings(const std::string &path = "/vol/vol1/lun0") {
        std::vector<std::string> groups;
        const std::optional<sim::Lun> lun = provtest::LunAt("svm1", path);
        for (const sim::LunMapping &mapping : lun->mappings)
            groups.push_back(mapping.igroup + ":" + std::to_string(mapping.lunId));
        return groups;
    }

    // Has one initiator of its own and one that the default MapHost's group already covers, so the
    // conflict arises only through the second endpoint.
    static MapHost SecondHostSharing() {
        MapHost second;
        second.name = "client2";
        second.endpoints = {kSecondIqn, provtest::kIqn};
        return second;
    }

    Batch batch;
    // Neither of the codes expected here (0 and 1), so a test that reads it without a call to Map
    // fails.
    int result = -1;
};

// The hosts are handled in order: client1's mapping succeeds and client2's is refused because kIqn
// would see the LUN twice. The undo must then take back both client1's mapping and the group made
// for client2.
TEST_F(ProvisionArrayRules, ASecondHostsGroupSharingAnInitiatorFailsTheMapAndUndoesTheFirst) {
    hostsim::LunRequest &request = Map({MapHost(), SecondHostSharing()});
    EXPECT_EQ(1, result);
    EXPECT_EQ("Lun map failed. Error:[LUN [/vol/vol1/lun0] is already mapped to initiator [" +
                  std::string(provtest::kIqn) +
                  "] through initiator group [client1_igroup_provisioning_iscsi]]",
              request.ErrorText());
    EXPECT_TRUE(Mappings().empty()) << "client1's mapping of this map is undone";
    EXPECT_FALSE(provtest::IgroupOn("svm1", "client2_igroup_provisioning_iscsi"));
}

TEST_F(ProvisionArrayRules, AMappingThatCannotBeUndoneIsNamed) {
    // The map itself needs no unmap call, so the armed failure hits the undo of client1's mapping.
    // The error must then carry both texts, the refusal and the failed undo.
    sim::FailNext("UnAssignLunFromInitiator", 13, "unmap refused");
    hostsim::LunRequest &request = Map({MapHost(), SecondHostSharing()});
    EXPECT_EQ(1, result);
    EXPECT_NE(std::string::npos,
              request.ErrorText().find("through initiator group [client1_igroup_provisioning_"
                                       "iscsi]] The lun stays mapped to igroup "
                                       "[client1_igroup_provisioning_iscsi]. Error:[unmap "
                                       "refused]"))
        << request.ErrorText();
    EXPECT_EQ(std::vector<std::string>{"client1_igroup_provisioning_iscsi:0"}, Mappings());
}

TEST_F(ProvisionArrayRules, TheLunGetsAnIdTheHostSeesNoOtherLunAt) {
    // The initiator already sees "other" at id 0 through a different group. The new group is
    // empty, so an id picked from that group alone would be 0 and clash; looking at what the
    // initiator sees gives 1.
    sim::Builder()
        .Cluster("c1")
        .Vserver("svm1")
        .Igroup("hostgrp", "iscsi", "linux", {provtest::kIqn})
        .Volume("vol1")
        .Lun("other")
        .Map("hostgrp", 0);
    hostsim::LunRequest &request = Map({MapHost()});
    ASSERT_EQ(0, result) << request.ErrorText();
    EXPECT_EQ(std::vector<std::string>{"client1_igroup_provisioning_iscsi:1"}, Mappings());
}

TEST_F(ProvisionArrayRules, AHostOsIsMappedThroughAGroupTypeTheArrayTakes) {
    MapHost host;
    // Free text from the host, not a group type: the map has to reduce it to "windows" before it
    // makes the group.
    host.os = "Windows Server 2008 R2";
    hostsim::LunRequest &request = Map({host});
    ASSERT_EQ(0, result) << request.ErrorText();
    EXPECT_EQ("windows", provtest::IgroupOn("svm1", "client1_igroup_provisioning_iscsi")->osType);
}

TEST_F(ProvisionArrayRules, ACreateWithAnOsTypeOffTheLunListFailsAndMakesNoVolume) {
    // The volume is one the world does not have, so a volume left behind by the failed create
    // would show up in the checks below.
    hostsim::LunRequestData data = provtest::Request("svm1", "lun1", "newvol");
    data.osType = "Windows 2008";
    hostsim::LunRequest &request = batch.Add(data);
    EXPECT_EQ(1, kdso_createLUNs(batch.Items(), batch.Count(), nullptr));
    EXPECT_EQ("Lun Creation failed. Error:[OS type [Windows 2008] is not a LUN OS type]",
              request.ErrorText());
    EXPECT_FALSE(provtest::VolumeOn("svm1", "newvol"));
    EXPECT_FALSE(provtest::LunAt("svm1", "/vol/newvol/lun1"));
}

} // namespace
