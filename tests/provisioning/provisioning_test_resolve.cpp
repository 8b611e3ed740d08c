// kdso_resolveLunsToUsers: the initiator groups of each LUN handed to the host.
#include "provisioning_test_support.h"

#include "provisioning/KDProvEngineNetApp.h"
#include "sim/Builder.h"

#include <gtest/gtest.h>

// Declared here so that a test can compare the address stored in the request with this variable;
// its value is not looked at.
extern "C" int iEndPointId;

namespace {

using hostsim::Answer;
using hostsim::Op;
using provtest::Batch;

class ProvisionResolve : public ::testing::Test {
  protected:
    void SetUp() override { provtest::BuildWorld(); }

    // The path to resolve is set apart from the LUN name and must point at the same LUN. For
    // "nosuch" it becomes /vol/vol1/nosuch, which the lookup cannot read.
    static hostsim::LunRequestData Resolving(const std::string &lun) {
        hostsim::LunRequestData data = provtest::Request("svm1", lun);
        data.pathToResolve = "/vol/vol1/" + lun;
        return data;
    }
};

// The two groups differ in protocol, OS type and number of initiators, so mixed-up entries would
// show. They are expected in the order in which they were mapped, with ids 3 and 4.
TEST_F(ProvisionResolve, HandsOverEveryGroupInOrder) {
    sim::Builder()
        .Cluster("c1")
        .Vserver("svm1")
        .Igroup("g-iscsi", "iscsi", "windows", {"iqn.a", "iqn.b"})
        .Igroup("g-fc", "fcp", "linux", {"21:00:00:00:00:00:00:01"})
        .Volume("vol1")
        .Lun("lun0")
        .Map("g-iscsi", 3)
        .Map("g-fc", 4);
    Batch batch;
    batch.Add(Resolving("lun0"));
    ASSERT_EQ(0, kdso_resolveLunsToUsers(batch.Items(), batch.Count(), nullptr))
        << batch[0].ErrorText();
    // Resolving starts at status 6 and ends at 5 on success; a LUN that fails stays at 6.
    EXPECT_EQ((std::vector<int>{6, 5}), batch[0].Data().statusHistory);
    const hostsim::LunRequestData data = batch[0].Data();
    ASSERT_TRUE(data.igroups);
    ASSERT_EQ(2u, data.igroups->size());
    const KDSO::IGroupInfo &first = (*data.igroups)[0];
    EXPECT_EQ("g-iscsi", first.sName);
    EXPECT_EQ((std::vector<std::string>{"iqn.a", "iqn.b"}), first.vInitiators);
    EXPECT_EQ("windows", first.sOsType);
    EXPECT_FALSE(first.bAttr4);
    // This field carries the group's protocol, as the fcp of the second group confirms.
    EXPECT_EQ("iscsi", first.sAttr5);
    EXPECT_EQ("g-fc", (*data.igroups)[1].sName);
    EXPECT_EQ("fcp", (*data.igroups)[1].sAttr5);
    EXPECT_EQ(&iEndPointId, data.endPointId);
}

TEST_F(ProvisionResolve, AnUnmappedLunGetsAnEmptyList) {
    Batch batch;
    batch.Add(Resolving("lun0"));
    EXPECT_EQ(0, kdso_resolveLunsToUsers(batch.Items(), batch.Count(), nullptr));
    // The list must be present but empty, which tells a LUN without mappings from one that could
    // not be resolved, where no list is set.
    ASSERT_TRUE(batch[0].Data().igroups);
    EXPECT_TRUE(batch[0].Data().igroups->empty());
    EXPECT_EQ(5, batch[0].Status());
}

TEST_F(ProvisionResolve, FailingDetailsEndOnlyTheirLun) {
    Batch batch;
    for (const char *lun : {"lun0", "lun0", "lun0"}) {
        hostsim::LunRequestData data = Resolving(lun);
        // An empty aggregate name makes the details check fail for this LUN before its groups are
        // read.
        data.aggregateName.clear();
        batch.Add(data);
    }
    // Three failures still return 1, so the return value is not a count of failed LUNs. Each
    // request has to be checked for its own status and error.
    EXPECT_EQ(1, kdso_resolveLunsToUsers(batch.Items(), batch.Count(), nullptr));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(6, batch[i].Status());
        EXPECT_EQ(70001, batch[i].ErrorCode());
    }
}

TEST_F(ProvisionResolve, AnUnreadableLunGets70024AndTheNextIsResolved) {
    Batch batch;
    batch.Add(Resolving("nosuch"));
    batch.Add(Resolving("lun0"));
    // The call returns 2 here, not the 1 given for failing details, even though the second LUN is
    // resolved. Status 6 appears twice for the first LUN: once at the start and once with the
    // error.
    EXPECT_EQ(2, kdso_resolveLunsToUsers(batch.Items(), batch.Count(), nullptr));
    EXPECT_EQ((std::vector<int>{6, 6}), batch[0].Data().statusHistory);
    EXPECT_EQ(70024, batch[0].ErrorCode());
    EXPECT_EQ(0u, batch[0].ErrorText().find("Unable to get the Initiators. Error:["));
    EXPECT_FALSE(batch[0].Data().igroups);
    EXPECT_EQ(5, batch[1].Status());
}

// A failed login ends the whole call, unlike the failures of single LUNs. The second request has
// good credentials but is never reached, so it has no status at all.
TEST_F(ProvisionResolve, AFailedConnectEndsTheCall) {
    Batch batch;
    batch.Add(Resolving("lun0")).Update([](hostsim::LunRequestData &d) { d.password = "bad"; });
    batch.Add(Resolving("lun0"));
    EXPECT_EQ(1, kdso_resolveLunsToUsers(batch.Items(), batch.Count(), nullptr));
    EXPECT_EQ(33, batch[0].ErrorCode());
    EXPECT_FALSE(batch[1].Status());
}

} // namespace
