// LUN map and unmap over the hosts of the map-info document.
#include "provisioning_test_support.h"

#include "LogCapture.h"
#include "kd/EvDebug.h"
#include "provisioning/KDProvEngineNetApp.h"
#include "sim/Builder.h"

#include <gtest/gtest.h>

namespace {

using provtest::Batch;
using provtest::MapHost;

// Compared in full with the request's error text, so it must match the engine's message character
// for character.
const char *const kIncorrect = "Incorrect paramteres in the map info structure.";

// Each test starts from a freshly built world and sends one request at a time through the engine's
// entry points. The return value lands in result, status and error are read from the request, and
// the mappings are read from the simulator, so a report of success is checked against what really
// changed.
class ProvisionMap : public ::testing::Test {
  protected:
    void SetUp() override { provtest::BuildWorld(); }

    // Maps (or unmaps) lun0 of svm1 with the document; the request.
    hostsim::LunRequest &Run(const std::string &document, bool unmap = false) {
        // The request is added to whatever the batch already holds. A test that runs twice
        // therefore replaces the batch in between, or the earlier request would be submitted
        // again.
        hostsim::LunRequestData data = provtest::Request("svm1", "lun0");
        data.mapInfo = document;
        hostsim::LunRequest &request = batch.Add(data);
        result = unmap ? kdso_unmapLUNs(batch.Items(), batch.Count(), nullptr)
                       : kdso_mapLUNs(batch.Items(), batch.Count(), nullptr);
        return request;
    }

    // Reads the simulator's state, not the engine's answer. The LUN must exist in the world,
    // because the lookup result is used without a check.
    static std::vector<std::string> MappedGroups() {
        std::vector<std::string> groups;
        const std::optional<sim::Lun> lun = provtest::LunAt("svm1", "/vol/vol1/lun0");
        for (const sim::LunMapping &mapping : lun->mappings)
            groups.push_back(mapping.igroup);
        return groups;
    }

    Batch batch;
    // Starts at a value that no test expects, so it cannot be taken for the outcome of a call.
    int result = -1;
};

TEST_F(ProvisionMap, MapsThroughTheHostsOwnGroup) {
    hostsim::LunRequest &request = Run(provtest::MapDocument({MapHost()}));
    ASSERT_EQ(0, result) << request.ErrorText();
    // A map sets status 11 on entry and 9 once it has succeeded; a refused map stays at 11. The
    // unmap uses 15 and 14 in the same way.
    EXPECT_EQ((std::vector<int>{11, 9}), request.Data().statusHistory);
    EXPECT_EQ((std::vector<std::string>{"client1_igroup_provisioning_iscsi"}), MappedGroups());
    const std::optional<sim::Igroup> igroup =
        provtest::IgroupOn("svm1", "client1_igroup_provisioning_iscsi");
    ASSERT_TRUE(igroup);
    EXPECT_EQ("linux", igroup->osType);
    EXPECT_EQ("iscsi", igroup->protocol);
    EXPECT_EQ((std::vector<std::string>{provtest::kIqn}), igroup->initiators);
    EXPECT_EQ(1, kdtest::CountLogged("Successfully mapped lun[/vol/vol1/lun0] at id :[0] to "
                                     "host[client1]"));
}

TEST_F(ProvisionMap, FibreChannelGroupsEndInFc) {
    // The WWPN has to be logged in to the SVM before the map, since a host with an initiator that
    // is not logged in is refused.
    sim::Builder().Cluster("c1").Vserver("svm1").LoggedIn(provtest::kWwpn);
    MapHost host;
    // Protocol 4 selects both the _fc ending of the group name and the group protocol fcp; the 3
    // used elsewhere gives _iscsi and iscsi.
    host.protocol = "4";
    host.endpoints = {provtest::kWwpn};
    hostsim::LunRequest &request = Run(provtest::MapDocument({host}));
    ASSERT_EQ(0, result) << request.ErrorText();
    EXPECT_EQ((std::vector<std::string>{"client1_igroup_provisioning_fc"}), MappedGroups());
    EXPECT_EQ("fcp", provtest::IgroupOn("svm1", "client1_igroup_provisioning_fc")->protocol);
}

struct RefusedHost {
    const char *name;
    const char *protocol;
    const char *os;
    bool endpoints;
    const char *error;
};

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class ProvisionMapRefusals : public ProvisionMap,
                             public ::testing::WithParamInterface<RefusedHost> {};

TEST_P(ProvisionMapRefusals, TheHostIsRefusedAndNothingMapped) {
    const RefusedHost &c = GetParam();
    MapHost host;
    host.protocol = c.protocol;
    host.os = c.os;
    // MapHost comes with an endpoint by default, so the row without endpoints has to clear the
    // list.
    if (!c.endpoints)
        host.endpoints.clear();
    hostsim::LunRequest &request = Run(provtest::MapDocument({host}));
    EXPECT_EQ(1, result);
    EXPECT_EQ(11, request.Status());
    EXPECT_EQ(70003, request.ErrorCode());
    EXPECT_EQ(c.error, request.ErrorText());
    EXPECT_TRUE(MappedGroups().empty());
    // No assign call at all shows that the host was refused beforehand, not mapped and then
    // undone.
    EXPECT_EQ(0, sim::CallCount("AssignLunToInitiator"));
}

// 65539 is 65536 + 3, so cutting it to 16 bits would give the valid protocol 3; it has to be
// refused instead. The last row gets past the check for an empty OS, but "VMware ESXi" translates
// to an empty OS type, so a later check refuses it with its own message. There, [1] is the number
// of initiators and [3] the protocol.
INSTANTIATE_TEST_SUITE_P(
    Hosts, ProvisionMapRefusals,
    ::testing::Values(RefusedHost{"ProtocolFive", "5", "AIX 7.2", true, kIncorrect},
                      RefusedHost{"ProtocolText", "iscsi", "AIX 7.2", true, kIncorrect},
                      RefusedHost{"ProtocolMissing", "", "AIX 7.2", true, kIncorrect},
                      RefusedHost{"ProtocolBeyond16Bits", "65539", "AIX 7.2", true, kIncorrect},
                      RefusedHost{"NoOs", "3", "", true, kIncorrect},
                      RefusedHost{"NoEndpoints", "3", "AIX 7.2", false, kIncorrect},
                      RefusedHost{
                          "OsWithoutType", "3", "VMware ESXi", true,
                          "Required parameters lun path [/vol/vol1/lun0] or initiator list [1] or "
                          "protocoltype [3] or ostype [EMPTY] or mount host name [client1] is "
                          "missing."}),
    [](const ::testing::TestParamInfo<RefusedHost> &info) { return info.param.name; });

// The two empty endpoint objects give a host with no endpoints. A map needs initiators and refuses
// it, while an unmap gets by with the host name and protocol that make up the group name. The
// mapping is built directly in the simulator because this document could not create it.
TEST_F(ProvisionMap, EmptyEndpointObjectsRefuseTheMapButNotTheUnmap) {
    const std::string document = "{\"hosts\": [{\"hostname\": \"client1\", \"hostos\": "
                                 "\"Linux\", \"protocol\": \"3\", \"endpoints\": [{}, {}]}]}";
    sim::Builder()
        .Cluster("c1")
        .Vserver("svm1")
        .Igroup("client1_igroup_provisioning_iscsi", "iscsi", "linux", {provtest::kIqn})
        .Volume("vol1")
        .Lun("lun0")
        .Map("client1_igroup_provisioning_iscsi", 0);
    EXPECT_EQ(kIncorrect, Run(document).ErrorText());
    // Drops the refused map request so that the unmap call gets only its own.
    batch = Batch();
    hostsim::LunRequest &unmapped = Run(document, true);
    EXPECT_EQ(0, result) << unmapped.ErrorText();
    EXPECT_EQ((std::vector<int>{15, 14}), unmapped.Data().statusHistory);
    EXPECT_TRUE(MappedGroups().empty());
}

TEST_F(ProvisionMap, UnreadableDocumentsGiveTheHostListMessage) {
    // The first two documents fail to parse and the third parses to zero hosts, yet all of them
    // end in the same message. Only the unmap's wording names the LUN.
    for (const char *document : {"{}", "no json", "{\"hosts\": []}"}) {
        batch = Batch();
        EXPECT_EQ("Unable to get the host list to map the luns.", Run(document).ErrorText())
            << document;
        batch = Batch();
        EXPECT_EQ("Unable to get the host list to unmap the lun[/vol/vol1/lun0].",
                  Run(document, true).ErrorText())
            << document;
    }
}

TEST_F(ProvisionMap, ADocumentCutOffAfterTheHostsStillMaps) {
    const std::string whole = provtest::MapDocument({MapHost()});
    // Cuts the last character, which closes the document, and adds a member that never ends. The
    // hosts array itself stays complete, and that is enough for the map.
    const std::string cut = whole.substr(0, whole.size() - 1) + ", \"extra\": [1, ";
    hostsim::LunRequest &request = Run(cut);
    EXPECT_EQ(0, result) << request.ErrorText();
    EXPECT_EQ(1u, MappedGroups().size());
}

// A map is all or nothing across its hosts. The first host is assigned, the second fails the login
// check, and the first assignment is taken back, which gives one assign and one unassign call.
TEST_F(ProvisionMap, AHostWhoseInitiatorIsNotLoggedInEndsTheMap) {
    MapHost second;
    second.name = "client2";
    second.endpoints = {"iqn.1994-05.com.redhat:client2"};
    hostsim::LunRequest &request = Run(provtest::MapDocument({MapHost(), second}));
    EXPECT_EQ(1, result);
    EXPECT_EQ("Initiator :[iqn.1994-05.com.redhat:client2] is not logged into filer:[svm1].Please "
              "check the SAN or iSCSI connectivity between the file server and the client.",
              request.ErrorText());
    EXPECT_TRUE(MappedGroups().empty()) << "the first host's mapping is undone";
    EXPECT_EQ(1, sim::CallCount("AssignLunToInitiator"));
    EXPECT_EQ(1, sim::CallCount("UnAssignLunFromInitiator"));
}

TEST_F(ProvisionMap, AGroupHoldingAnotherHostsInitiatorIsNotUsed) {
    // The group has the name the engine would choose and includes the host's own initiator, but
    // also a foreign one. Mapping through it would present the LUN to that other initiator too, so
    // the request fails before any assign call.
    sim::Builder().Cluster("c1").Vserver("svm1").Igroup(
        "client1_igroup_provisioning_iscsi", "iscsi", "linux",
        {provtest::kIqn, "iqn.1994-05.com.redhat:stranger"});
    hostsim::LunRequest &request = Run(provtest::MapDocument({MapHost()}));
    EXPECT_EQ(1, result);
    EXPECT_EQ(70003, request.ErrorCode());
    EXPECT_EQ("Initiator group [client1_igroup_provisioning_iscsi] already holds initiator "
              "[iqn.1994-05.com.redhat:stranger], which is not one of the host's. The lun "
              "[/vol/vol1/lun0] is not mapped.",
              request.ErrorText());
    EXPECT_TRUE(MappedGroups().empty());
    EXPECT_EQ(0, sim::CallCount("AssignLunToInitiator"));
}

TEST_F(ProvisionMap, AGroupHoldingOnlyTheHostsInitiatorsIsUsed) {
    std::string upper = provtest::kIqn;
    // Upper case makes the stored name differ from the document's only in case, so the test passes
    // only if initiators are compared without regard to case. The cast to unsigned char is needed
    // because toupper is undefined for negative values.
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    sim::Builder().Cluster("c1").Vserver("svm1").Igroup("client1_igroup_provisioning_iscsi",
                                                        "iscsi", "linux", {upper});
    hostsim::LunRequest &request = Run(provtest::MapDocument({MapHost()}));
    EXPECT_EQ(0, result) << request.ErrorText();
    EXPECT_EQ(1u, MappedGroups().size());
}

TEST_F(ProvisionMap, UnmapRemovesEveryHostsMappingAndKeepsTheGroups) {
    MapHost second;
    second.name = "client2";
    second.endpoints = {"iqn.1994-05.com.redhat:client2"};
    // Without this login the map of the second host would fail and undo the first, leaving nothing
    // to unmap.
    sim::Builder().Cluster("c1").Vserver("svm1").LoggedIn(second.endpoints[0]);
    hostsim::LunRequest &mapped = Run(provtest::MapDocument({MapHost(), second}));
    ASSERT_EQ(0, result) << mapped.ErrorText();
    ASSERT_EQ(2u, MappedGroups().size());
    batch = Batch();
    // Clears the messages of the map so that the count below covers the unmap alone.
    kdlog::ClearCapture();
    hostsim::LunRequest &unmapped = Run(provtest::MapDocument({MapHost(), second}), true);
    EXPECT_EQ(0, result) << unmapped.ErrorText();
    EXPECT_TRUE(MappedGroups().empty());
    EXPECT_EQ(2, sim::CallCount("UnAssignLunFromInitiator"));
    // One message for two unassign calls: success is logged once for the LUN, not once per host.
    EXPECT_EQ(1, kdtest::CountLogged("Successfully unmapped lun"));
    // The groups outlive the unmap, so a later map of the same host finds its group already there.
    EXPECT_TRUE(provtest::IgroupOn("svm1", "client1_igroup_provisioning_iscsi"));
    EXPECT_TRUE(provtest::IgroupOn("svm1", "client2_igroup_provisioning_iscsi"));
}

TEST_F(ProvisionMap, UnmapOfAHostNotMappedFails) {
    hostsim::LunRequest &request = Run(provtest::MapDocument({MapHost()}), true);
    EXPECT_EQ(1, result);
    // The status stays at the unmap's starting value 15 and never reaches 14.
    EXPECT_EQ(15, request.Status());
    // A position of 0 means that the text starts with this prefix; the reason inside the brackets
    // is left open.
    EXPECT_EQ(0u, request.ErrorText().find("Lun UnMap failed. Error:["));
}

TEST_F(ProvisionMap, AMappedLunBecomesADeviceOfTheMachine) {
    Run(provtest::MapDocument({MapHost()}));
    ASSERT_EQ(0, result);
    // The refresh and the lookup work directly on the shared world, so one lock covers both. The
    // refresh comes first because it brings the machine's devices in line with the new mapping.
    sim::Lock lock(sim::WorldMutex());
    sim::RefreshHostDevices(sim::TheWorld());
    EXPECT_FALSE(sim::HostDevicesOfLun(sim::TheWorld(), "svm1", "/vol/vol1/lun0").empty());
}

} // namespace
