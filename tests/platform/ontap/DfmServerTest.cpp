// Management-server objects: getInstance, the embedded connection and the live count.
#include "OntapTestWorld.h"

#include "ontap/ManageONTAPDFM.h"
#include "sim/Builder.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Returns a copy of the counters as they stand at the moment of the call, so each check has to
// call it again.
sim::Counters CountersNow() {
    sim::Lock lock(sim::WorldMutex());
    return sim::TheWorld().counters;
}

class DfmServer : public ::testing::Test {
  protected:
    void SetUp() override {
        ontaptest::BuildTestWorld();
        // This server has a valid login but cannot be reached, so a refusal with the right
        // password can only come from the connection.
        sim::Builder().Ocum("ocumdown").Login("ocum", "ocumdown-pass").Unreachable();
    }
};

// One login attempt and what should come of it. The name also becomes part of the test's name, so
// it must be unique and hold only letters, digits and underscores.
struct Instance {
    const char *name;
    const char *server;
    const char *user;
    const char *password;
    bool made;
    eDFMType kind; // what kind becomes (it starts at DFM_TYPE_NONE)
};

class DfmGetInstance : public DfmServer, public ::testing::WithParamInterface<Instance> {};

TEST_P(DfmGetInstance, MakesAConnectedObjectOnlyForTheRightLogin) {
    const Instance &c = GetParam();
    eDFMType kind = DFM_TYPE_NONE;
    std::unique_ptr<ManageONTAPDFMBase> server(
        ManageONTAPDFMBase::getInstance(c.server, c.user, c.password, 7, kind, false, 0));
    EXPECT_EQ(c.made, server != nullptr);
    EXPECT_EQ(c.kind, kind);
    // The object counts as live while the pointer above holds it, and a refused login must leave
    // no half-made object behind.
    EXPECT_EQ(c.made ? 1 : 0, CountersNow().liveServers);
    if (server) {
        EXPECT_TRUE(server->GetOntap().IsConnected());
        EXPECT_EQ(c.server, server->GetOntap().GetFileServerName());
        EXPECT_EQ(c.kind, server->GetServerType());
        // The kind decides the class of the object: only a C-mode server can be cast to
        // ManageONTAPDFMCMode.
        EXPECT_EQ(c.kind == DFM_TYPE_CMODE,
                  dynamic_cast<ManageONTAPDFMCMode *>(server.get()) != nullptr);
    }
}

// Covers both kinds of server by name, one also by address, and then refusals that each have one
// cause. The last row uses a storage system's name, which getInstance does not accept as a
// management server.
INSTANTIATE_TEST_SUITE_P(
    Logins, DfmGetInstance,
    ::testing::Values(
        Instance{"Ocum", "ocum1", "ocum", "ocum-pass-1", true, DFM_TYPE_CMODE},
        Instance{"OcumByAddress", "10.4.0.1", "ocum", "ocum-pass-1", true, DFM_TYPE_CMODE},
        Instance{"Dfm", "dfm1", "dfm", "dfm-pass-1", true, DFM_TYPE_7MODE},
        Instance{"Unknown", "nosuch", "ocum", "ocum-pass-1", false, DFM_TYPE_NONE},
        Instance{"Unreachable", "ocumdown", "ocum", "ocumdown-pass", false, DFM_TYPE_NONE},
        Instance{"WrongPassword", "ocum1", "ocum", "wrong-pass", false, DFM_TYPE_NONE},
        Instance{"WrongUser", "ocum1", "admin", "ocum-pass-1", false, DFM_TYPE_NONE},
        Instance{"EmptyPassword", "ocum1", "ocum", "", false, DFM_TYPE_NONE},
        Instance{"AnArrayIsNoServer", "f7", "root", "f7-pass-1", false, DFM_TYPE_NONE}),
    [](const ::testing::TestParamInfo<Instance> &info) { return info.param.name; });

TEST_F(DfmServer, KindBecomesTheServersKind) {
    // Starts with the other kind, so the test sees that the value passed in is overwritten and
    // does not limit which servers are accepted.
    eDFMType kind = DFM_TYPE_CMODE;
    std::unique_ptr<ManageONTAPDFMBase> server(
        ManageONTAPDFMBase::getInstance("dfm1", "dfm", "dfm-pass-1", 7, kind));
    ASSERT_NE(nullptr, server);
    EXPECT_EQ(DFM_TYPE_7MODE, kind);
}

TEST_F(DfmServer, RefusedInstanceLeavesKindAlone) {
    eDFMType kind = DFM_TYPE_CMODE;
    EXPECT_EQ(nullptr, ManageONTAPDFMBase::getInstance("dfm1", "dfm", "bad-pass", 7, kind));
    EXPECT_EQ(DFM_TYPE_CMODE, kind);
}

TEST_F(DfmServer, FaultRuleRefusesTheInstance) {
    // The rule names "ocum1" and is used up by one call, so the second attempt below succeeds.
    sim::FailNext("getInstance", 2, "injected", "ocum1");
    eDFMType kind = DFM_TYPE_NONE;
    EXPECT_EQ(nullptr, ManageONTAPDFMBase::getInstance("ocum1", "ocum", "ocum-pass-1", 7, kind));
    // The refusal comes before any connection is made, so nothing is counted.
    EXPECT_EQ(0, CountersNow().connects);
    std::unique_ptr<ManageONTAPDFMBase> second(
        ManageONTAPDFMBase::getInstance("ocum1", "ocum", "ocum-pass-1", 7, kind));
    EXPECT_NE(nullptr, second);
}

TEST_F(DfmServer, ObjectsAreCountedApartFromManageOntapAndReleasedThroughTheBase) {
    eDFMType kind = DFM_TYPE_NONE;
    // Raw pointers keep the deletes below explicit. They go through the base class, so its
    // destructor must be virtual for the derived parts to be released.
    ManageONTAPDFMBase *first =
        ManageONTAPDFMBase::getInstance("ocum1", "ocum", "ocum-pass-1", 7, kind);
    ManageONTAPDFMBase *second =
        ManageONTAPDFMBase::getInstance("dfm1", "dfm", "dfm-pass-1", 7, kind);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(2, CountersNow().liveServers);
    // Each server object contains a ManageONTAP, but that embedded one must not raise the count of
    // separately created ones.
    EXPECT_EQ(0, CountersNow().liveOntap);
    EXPECT_EQ(1, sim::ConnectCount("ocum1"));
    delete first;
    delete second;
    EXPECT_EQ(0, CountersNow().liveServers);
    // The live count falls with each delete, while the created count only adds up and stays at 2.
    EXPECT_EQ(2, CountersNow().createdServers);
}

TEST_F(DfmServer, EmbeddedConnectionClosesAndReconnectsToTheServer) {
    eDFMType kind = DFM_TYPE_NONE;
    std::unique_ptr<ManageONTAPDFMBase> server(
        ManageONTAPDFMBase::getInstance("ocum1", "ocum", "ocum-pass-1", 7, kind));
    ASSERT_NE(nullptr, server);
    ManageONTAP &ontap = server->GetOntap();
    EXPECT_FALSE(ontap.IsCluster());
    EXPECT_EQ(1, ontap.CloseConnection());
    EXPECT_FALSE(ontap.IsConnected());
    // No name or login is set again, so the embedded connection must have kept those given to
    // getInstance.
    EXPECT_EQ(1, ontap.OpenConnection());
    // One connection was made by getInstance and the second by reopening.
    EXPECT_EQ(2, sim::ConnectCount("ocum1"));
}

} // namespace
