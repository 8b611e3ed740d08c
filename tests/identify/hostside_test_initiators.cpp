// detectHBA and refreshSystemBus over the machine's and ESX hosts' initiators.
#include "hostside_test_support.h"

#include "devices_test_world.h"

#include "identify/HostInitiators.h"
#include "kd/KDPlatformInfo.h"
#include "sim/Builder.h"
#include "sim/Counters.h"

namespace {

using hostside::Names;
using sim::InitiatorProtocol;

const InitiatorProtocol kIscsi = InitiatorProtocol::Iscsi;
const InitiatorProtocol kFc = InitiatorProtocol::Fc;

// An initiator as the host lists it, with the login state that the array will report for it.
struct Reported {
    std::string name;
    InitiatorProtocol protocol;
    bool loggedIn;
};

// The order of reported matters, because the first entries decide which protocol is chosen. An
// empty array name is passed when withArray is false.
struct InitiatorCase {
    const char *name;
    std::vector<Reported> reported;
    bool withArray;
    Names expected;
    bool isIscsi;
    bool loggedIn;
    int loginQueries;
};

class Initiators : public hostside::HostSideTest {
  protected:
    // Also called by hand from a loop below, so it must be able to build everything again after a
    // world reset.
    void SetUp() override {
        hostside::BuildCluster().Lif("svm1-iscsi", "10.1.1.3", sim::Role::Iscsi);
        hostside::Aim(ontap, "svm1", "vsadmin", "svm1-Secret-2");
    }

    // Puts the initiators into the world in the given order and records a login on svm1 where
    // asked. Naming c1 and svm1 again selects the existing objects.
    void Report(const std::vector<Reported> &reported) {
        for (const Reported &initiator : reported) {
            sim::AddHostInitiator(sim::TheWorld(), initiator.name, initiator.protocol);
            if (initiator.loggedIn)
                sim::Builder().Cluster("c1").Vserver("svm1").LoggedIn(initiator.name);
        }
    }

    ManageONTAP ontap{77};
};

// Initiators are asked in order until one is logged in; from then on only those of its protocol
// are asked. In the first case iqn.h:1 says no and the FC one yes, so iqn.h:2 is skipped: two
// queries. With nobody logged in all three are asked, and the first reported entry, fc-a, fixes
// the protocol. Without an array name that same fallback applies after zero queries.
TEST_F(Initiators, LoggedInInitiatorsOfTheFirstLoggedInProtocolElseAllOfTheFirstReported) {
    const InitiatorCase cases[] = {
        {"only the FC one logged in",
         {{"iqn.h:1", kIscsi, false},
          {"20:00:00:00:00:00:00:01", kFc, true},
          {"iqn.h:2", kIscsi, false}},
         true,
         {"20:00:00:00:00:00:00:01"},
         false,
         true,
         2},
        {"none logged in: every FC initiator reported first",
         {{"fc-a", kFc, false}, {"fc-b", kFc, false}, {"iqn.h:c", kIscsi, false}},
         true,
         {"fc-a", "fc-b"},
         false,
         false,
         3},
        {"first logged-in fixes iSCSI, FC ones are not asked",
         {{"iqn.h:1", kIscsi, true}, {"fc-a", kFc, true}, {"iqn.h:2", kIscsi, true}},
         true,
         {"iqn.h:1", "iqn.h:2"},
         true,
         true,
         2},
        {"no array name: nobody is asked",
         {{"iqn.h:1", kIscsi, true}, {"fc-a", kFc, true}, {"iqn.h:2", kIscsi, false}},
         false,
         {"iqn.h:1", "iqn.h:2"},
         true,
         false,
         0},
    };
    for (const InitiatorCase &c : cases) {
        sim::ResetWorld();
        // The reset has removed the cluster that the fixture built, so it is built again for each
        // case.
        SetUp();
        Report(c.reported);
        // A new connection per case, so that nothing held by the previous one reaches into the
        // freshly built world.
        ManageONTAP connection(77);
        hostside::Aim(connection, "svm1", "vsadmin", "svm1-Secret-2");
        Names initiators{"stale"};
        // Both flags start as the opposite of what is expected, so the assertions hold only if
        // detectHBA writes them.
        bool isIscsi = !c.isIscsi;
        bool loggedIn = !c.loggedIn;
        ASSERT_TRUE(detectHBA(initiators, isIscsi, loggedIn, c.withArray ? "svm1" : "", &util,
                              "client1", connection, false))
            << c.name;
        EXPECT_EQ(c.expected, initiators) << c.name;
        EXPECT_EQ(c.isIscsi, isIscsi) << c.name;
        EXPECT_EQ(c.loggedIn, loggedIn) << c.name;
        // The counter starts from zero in each case because the reset clears it along with the
        // world.
        EXPECT_EQ(c.loginQueries, sim::CallCount("IsInitiatorLoggedIn")) << c.name;
    }
}

// The host answers, but with an empty list. That is a failure and is not retried: one call, one
// error line.
TEST_F(Initiators, NoInitiatorOnTheHostFails) {
    Names initiators;
    bool isIscsi = true, loggedIn = false;
    EXPECT_FALSE(detectHBA(initiators, isIscsi, loggedIn, "svm1", &util, "client1", ontap, false));
    EXPECT_TRUE(initiators.empty());
    EXPECT_EQ(1, util.Script().Calls(hostsim::Op::detectHBAlist));
    EXPECT_EQ(1, devicetest::CountLoggedContaining("Error:Unable to detect initiator info."));
}

TEST_F(Initiators, BuffersGrowToWhatTheHostAsks) {
    // Twelve long names: more than 4096 bytes of names and more than 10 flag bytes.
    std::vector<Reported> many;
    // Each name has 24 + 400 = 424 characters, so twelve take 5088 bytes even without separators.
    // The fill letter runs from a to l, which keeps the names distinct.
    for (int i = 0; i < 12; ++i)
        many.push_back({"iqn.1998-01.com.example:" + std::string(400, 'a' + i), kIscsi, false});
    Report(many);
    Names initiators;
    bool isIscsi = false, loggedIn = true;
    ASSERT_TRUE(detectHBA(initiators, isIscsi, loggedIn, "", &util, "client1", ontap, false));
    EXPECT_EQ(12u, initiators.size());
    EXPECT_EQ(many.back().name, initiators.back());
    // The first call learns the sizes and the second one fits; names and flags grow together, not
    // in a call each.
    EXPECT_EQ(2, util.Script().Calls(hostsim::Op::detectHBAlist));
}

TEST_F(Initiators, HostAskingForMoreRoomForeverIsAskedFourTimes) {
    Report({{"iqn.h:1", kIscsi, false}});
    // The host repeats its demand even when it has been met, so only a limit on the number of
    // calls can end the loop.
    util.Script().Always(hostsim::Op::detectHBAlist, hostsim::Answer::TooSmall(5000));
    Names initiators;
    bool isIscsi = false, loggedIn = true;
    EXPECT_FALSE(detectHBA(initiators, isIscsi, loggedIn, "svm1", &util, "client1", ontap, false));
    EXPECT_EQ(4, util.Script().Calls(hostsim::Op::detectHBAlist));
    EXPECT_TRUE(initiators.empty());
}

class EsxInitiators : public Initiators {
  protected:
    // The FC initiator is added first and only the iSCSI one is logged in. The two kinds of reply
    // therefore lead to different answers in the test below.
    void SetUp() override {
        Initiators::SetUp();
        sim::AddEsxInitiator(sim::TheWorld(), "esx1", "20:00:00:00:00:00:00:0e", kFc);
        sim::AddEsxInitiator(sim::TheWorld(), "esx1", "iqn.1998-01.com.vmware:esx1", kIscsi);
        sim::Builder().Cluster("c1").Vserver("svm1").LoggedIn("iqn.1998-01.com.vmware:esx1");
    }

    const std::string host =
        "{vcname:vc1,esxname:esx1,vmkernel:10.9.0.1|,clusterId:c7,password:Esx-Pass-99}";
};

// The normal request returns one protocol, here FC, so the logged-in iSCSI initiator is not seen
// and loggedIn becomes false. With the setting at 1 both protocols arrive, and the logged-in one
// wins over the FC one listed first.
TEST_F(EsxInitiators, OneProtocolReplyUnlessAllEsxInitiatorsAreAskedFor) {
    Names initiators;
    bool isIscsi = true, loggedIn = true;
    ASSERT_TRUE(detectHBA(initiators, isIscsi, loggedIn, "svm1", &util, host, ontap, true));
    EXPECT_EQ((Names{"20:00:00:00:00:00:00:0e"}), initiators) << "the FC reply holds no iSCSI";
    EXPECT_FALSE(isIscsi);
    EXPECT_FALSE(loggedIn);
    EXPECT_EQ(1, util.Script().Calls(hostsim::Op::detectESXHBAlist));

    kdsettings::SetAgentInt("nNetappUseAllESXInitiators", 1);
    ASSERT_TRUE(detectHBA(initiators, isIscsi, loggedIn, "svm1", &util, host, ontap, true));
    EXPECT_EQ((Names{"iqn.1998-01.com.vmware:esx1"}), initiators);
    EXPECT_TRUE(isIscsi);
    EXPECT_TRUE(loggedIn);
    EXPECT_EQ(1, util.Script().Calls(hostsim::Op::detectAllESXHBAlist));
    // Still 1 from the first part: the setting replaces the one-protocol request and does not add
    // to it.
    EXPECT_EQ(1, util.Script().Calls(hostsim::Op::detectESXHBAlist));
    EXPECT_FALSE(hostside::AnyLogContains("Esx-Pass-99"));
}

// The reply carries one flag for two names. If the flag were applied to the first name only,
// esx2-b would lose its protocol and drop out of the result.
TEST_F(EsxInitiators, EveryNameOfAOneFlagReplyHasItsProtocol) {
    sim::AddEsxInitiator(sim::TheWorld(), "esx2", "iqn.1998-01.com.vmware:esx2-a", kIscsi);
    sim::AddEsxInitiator(sim::TheWorld(), "esx2", "iqn.1998-01.com.vmware:esx2-b", kIscsi);
    Names initiators;
    // Starts as false, the opposite of what the reply has to set.
    bool isIscsi = false, loggedIn = true;
    ASSERT_TRUE(detectHBA(initiators, isIscsi, loggedIn, "", &util, "{vcname:vc1,esxname:esx2}",
                          ontap, true));
    EXPECT_EQ((Names{"iqn.1998-01.com.vmware:esx2-a", "iqn.1998-01.com.vmware:esx2-b"}),
              initiators);
    EXPECT_TRUE(isIscsi);
}

class BusRefresh : public Initiators {};

// Both the placeholder and an empty list make the refresh detect the host's initiators. The first
// reported one is FC, so fc-a and fc-b are passed and iqn.h:1 is left out. A real name is handed
// on unchanged, although this host never reported it.
TEST_F(BusRefresh, PlaceholderOrNoInitiatorsPassTheHostsOwn) {
    Report({{"fc-a", kFc, false}, {"iqn.h:1", kIscsi, false}, {"fc-b", kFc, false}});
    const Names placeholder{"USERDEFINED"};
    refreshSystemBus(&util, placeholder, {}, "client1");
    refreshSystemBus(&util, {}, {"/dev/sdb"}, "client1");
    refreshSystemBus(&util, {"iqn.given:1"}, {}, "client1");
    const std::vector<sim::BusRefresh> refreshes = hostside::Refreshes();
    ASSERT_EQ(3u, refreshes.size());
    EXPECT_EQ((Names{"fc-a", "fc-b"}), refreshes[0].initiators);
    EXPECT_TRUE(refreshes[0].devices.empty());
    EXPECT_EQ((Names{"fc-a", "fc-b"}), refreshes[1].initiators);
    EXPECT_EQ((Names{"/dev/sdb"}), refreshes[1].devices);
    EXPECT_EQ((Names{"iqn.given:1"}), refreshes[2].initiators);
    EXPECT_EQ("client1", refreshes[2].hostIdentifier);
    // The detection inside the refresh works without an array, so logins play no part in the
    // choice.
    EXPECT_EQ(0, sim::CallCount("IsInitiatorLoggedIn"));
}

// Devices follow the mappings only at a refresh, in both directions: the LUN is absent until the
// first one and disappears with the second.
TEST_F(BusRefresh, MappedLunAppearsAndVanishesWithItsMapping) {
    Report({{"iqn.1998-01.com.example:client1", kIscsi, false}});
    sim::Builder()
        .Cluster("c1")
        .Vserver("svm1")
        .Volume("vol1")
        .Lun("lun1")
        .Igroup("ig1", "iscsi", "linux", {"iqn.1998-01.com.example:client1"})
        .Map("ig1", 0);
    std::vector<std::string> devices;
    ASSERT_TRUE(util.getDeviceNames("client1", "NetApp", devices));
    EXPECT_TRUE(devices.empty()) << "not before a refresh";

    refreshSystemBus(&util, {}, {}, "client1");
    ASSERT_TRUE(util.getDeviceNames("client1", "NetApp", devices));
    ASSERT_EQ(1u, devices.size());
    // Position 0 means that the name begins with this prefix; the rest depends on the LUN.
    EXPECT_EQ(0u, devices[0].find("/dev/mapper/3600a0980"));

    {
        // The mapping list is edited in place, so the lock covers the whole statement. Repeating
        // the names walks to the existing LUN and creates no second one.
        sim::Lock lock(sim::WorldMutex());
        sim::Builder()
            .Cluster("c1")
            .Vserver("svm1")
            .Volume("vol1")
            .Lun("lun1")
            .CurrentLun()
            .mappings.clear();
    }
    // The device found before is handed over as well, and the query afterwards shows that it is
    // gone.
    refreshSystemBus(&util, {}, devices, "client1");
    ASSERT_TRUE(util.getDeviceNames("client1", "NetApp", devices));
    EXPECT_TRUE(devices.empty());
}

} // namespace
