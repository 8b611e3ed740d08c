// How ManageONTAP finds, refuses and keeps its connection.
#include "OntapTestWorld.h"

#include "sim/Builder.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using ontaptest::Aim;
using ontaptest::AimAt;

// Bits private to these tests: FlagsOf packs three answers of the object into one number, so a
// wrong flag fails a single comparison.
const unsigned kCluster = 0x1, kInterface = 0x2, kInfinite = 0x10;

// Successful connects to all systems together since the world was built.
int Connects() {
    sim::Lock lock(sim::WorldMutex());
    return sim::TheWorld().counters.connects;
}

// Counts refused connects as well, for tests where it matters that the world was asked and not how
// it answered.
int ConnectAttempts() {
    sim::Lock lock(sim::WorldMutex());
    const sim::Counters &counters = sim::TheWorld().counters;
    return counters.connects + counters.failedConnects;
}

// Switches the named array on or off under the world lock. A name that matches no array changes
// nothing.
void SetReachable(const std::string &array, bool reachable) {
    sim::Lock lock(sim::WorldMutex());
    for (sim::Array &candidate : sim::TheWorld().arrays)
        if (candidate.name == array)
            candidate.reachable = reachable;
}

unsigned FlagsOf(const ManageONTAP &ontap) {
    return (ontap.IsCluster() ? kCluster : 0) | (ontap.IsClusterInterface() ? kInterface : 0) |
           (ontap.IsInfiniteVolVserver() ? kInfinite : 0);
}

// The rebuilt world starts with its counters at zero, which is why the tests can expect absolute
// numbers of connects.
class OntapConnect : public ::testing::Test {
  protected:
    void SetUp() override { ontaptest::BuildTestWorld(); }
};

// ---- where an aim leads ---------------------------------------------------------------------

struct Reached {
    // Becomes the last part of the test's name, so it has to be unique and made of letters and
    // digits.
    const char *name;
    Aim aim;
    const char *system; // the system the connection talks to
    // kInterface is expected only when the aim ends at the cluster itself: c1 alone gives kCluster
    // and kInterface, c1 with vserver svm1 gives just kCluster. Among these aims only svm2 has
    // kInfinite, and the filer has no flags.
    unsigned flags;
};

// Takes its SetUp from OntapConnect, so each aim runs in its own fresh world.
class OntapConnectReaches : public OntapConnect, public ::testing::WithParamInterface<Reached> {};

TEST_P(OntapConnectReaches, ConnectsToTheSystemTheAimNames) {
    const Reached &c = GetParam();
    ManageONTAP ontap(7);
    AimAt(ontap, c.aim);

    ASSERT_EQ(1, ontap.OpenConnection()) << ontap.GetLastError();
    EXPECT_TRUE(ontap.IsConnected());
    EXPECT_EQ(0, ontap.GetLastError());
    // One connect to the named system and one in total: finding the target opened no other session
    // on the way, not even on c1 when svm1 is reached through it.
    EXPECT_EQ(1, sim::ConnectCount(c.system));
    EXPECT_EQ(1, Connects());
    EXPECT_EQ(c.flags, FlagsOf(ontap));
    EXPECT_FALSE(ontap.IsPartnerActive());
}

INSTANTIATE_TEST_SUITE_P(
    Aims, OntapConnectReaches,
    ::testing::Values(
        Reached{"FilerByName", {"f7", "", "", "root", "f7-pass-1"}, "f7", 0},
        Reached{
            "FilerByAliasInOtherCase", {"F7.Example.COM", "", "", "root", "f7-pass-1"}, "f7", 0},
        Reached{"FilerByInterfaceAddress", {"10.2.0.2", "", "", "root", "f7-pass-1"}, "f7", 0},
        Reached{"FilerIgnoresVserver", {"f7", "", "vf1", "root", "f7-pass-1"}, "f7", 0},
        Reached{"ClusterByAddress",
                {"10.1.0.1", "", "", "admin", "c1-pass-1"},
                "c1",
                kCluster | kInterface},
        Reached{
            "ClusterByNode", {"c1-n1", "", "", "admin", "c1-pass-1"}, "c1", kCluster | kInterface},
        Reached{"VserverByName", {"svm1", "", "svm1", "vsadmin", "svm1-pass-1"}, "svm1", kCluster},
        Reached{"VserverByInterfaceName",
                {"svm1-nfs", "", "", "vsadmin", "svm1-pass-1"},
                "svm1",
                kCluster},
        Reached{"VserverByInterfaceAddress",
                {"10.1.1.2", "", "", "vsadmin", "svm1-pass-1"},
                "svm1",
                kCluster},
        Reached{"VserverThroughItsCluster",
                {"svm1", "c1", "svm1", "admin", "c1-pass-1"},
                "svm1",
                kCluster},
        Reached{"VserverNamedByHostThroughCluster",
                {"svm1-cifs", "c1", "", "admin", "c1-pass-1"},
                "svm1",
                kCluster},
        Reached{
            "ClusterWithVserverSet", {"c1", "", "svm1", "admin", "c1-pass-1"}, "svm1", kCluster},
        Reached{"InfiniteVolumeVserver",
                {"svm2", "", "svm2", "vsadmin", "svm2-pass-1"},
                "svm2",
                kCluster | kInfinite}),
    [](const ::testing::TestParamInfo<Reached> &info) { return info.param.name; });

// ---- refused connects ------------------------------------------------------------------------

struct Refused {
    const char *name;
    Aim aim;
    // Tells how far the attempt got: 2 for a missing or unknown name, 34 for a system that does
    // not answer, 33 for a refused login, 15 for an unknown vserver. In UnknownPhysicalFiler svm1
    // exists, but the cluster name it is to be reached through does not.
    int error;
    const char *textNames; // a name the error text carries
};

class OntapConnectRefuses : public OntapConnect, public ::testing::WithParamInterface<Refused> {};

TEST_P(OntapConnectRefuses, FailsWithTheErrorAndStaysUnconnected) {
    const Refused &c = GetParam();
    ManageONTAP ontap(7);
    AimAt(ontap, c.aim);

    EXPECT_EQ(0, ontap.OpenConnection());
    std::string text;
    EXPECT_EQ(c.error, ontap.GetLastError(text));
    EXPECT_NE(std::string::npos, text.find(c.textNames)) << text;
    // The password must not appear in the text. The case with an empty one is skipped because a
    // search for an empty string matches at position 0 and the check would fail.
    if (!c.aim.password.empty()) {
        EXPECT_EQ(std::string::npos, text.find(c.aim.password)) << text;
    }
    EXPECT_FALSE(ontap.IsConnected());
    EXPECT_FALSE(ontap.IsCluster());
    // Refused attempts are counted apart, so this stays 0.
    EXPECT_EQ(0, Connects());

    // A second attempt asks the world again and fails the same way.
    EXPECT_EQ(0, ontap.OpenConnection());
    EXPECT_EQ(c.error, ontap.GetLastError());
}

INSTANTIATE_TEST_SUITE_P(
    Aims, OntapConnectRefuses,
    ::testing::Values(
        Refused{"NoName", {"", "", "", "root", "f7-pass-1"}, 2, "No file server"},
        Refused{"UnknownHost", {"nosuch", "", "", "root", "f7-pass-1"}, 2, "nosuch"},
        Refused{"UnknownPhysicalFiler",
                {"svm1", "nocluster", "svm1", "admin", "c1-pass-1"},
                2,
                "nocluster"},
        Refused{"UnreachableByName", {"down", "", "", "admin", "down-pass-1"}, 34, "down"},
        Refused{
            "UnreachableByAddress", {"10.3.0.1", "", "", "admin", "down-pass-1"}, 34, "10.3.0.1"},
        Refused{"WrongPassword", {"f7", "", "", "root", "f7-wrong-pw"}, 33, "root"},
        Refused{"WrongLogin", {"f7", "", "", "admin", "f7-pass-1"}, 33, "admin"},
        Refused{"EmptyPassword", {"f7", "", "", "root", ""}, 33, "root"},
        Refused{"ClusterLoginOnVserverInterface",
                {"svm1-nfs", "", "", "admin", "c1-pass-1"},
                33,
                "svm1-nfs"},
        Refused{"VserverLoginThroughCluster",
                {"svm1", "c1", "svm1", "vsadmin", "svm1-pass-1"},
                33,
                "vsadmin"},
        Refused{"UnknownVserverOnCluster", {"c1", "", "svm9", "admin", "c1-pass-1"}, 15, "svm9"},
        Refused{"InterfaceOfAnotherVserver",
                {"svm1-nfs", "", "svm9", "vsadmin", "svm1-pass-1"},
                15,
                "svm9"}),
    [](const ::testing::TestParamInfo<Refused> &info) { return info.param.name; });

// ---- keeping and dropping the connection -----------------------------------------------------

const Aim kSvm1 = {"svm1", "", "svm1", "vsadmin", "svm1-pass-1"};
const Aim kFiler = {"f7", "", "", "root", "f7-pass-1"};

// Open on a live session answers from the object's own state. Of the three calls one connects and
// two are counted as reused.
TEST_F(OntapConnect, OpenAgainAnswersOneWithoutANewConnect) {
    ManageONTAP ontap(7);
    AimAt(ontap, kSvm1);
    ASSERT_EQ(1, ontap.OpenConnection());
    // Not even an array that stopped answering is asked again.
    SetReachable("c1", false);
    EXPECT_EQ(1, ontap.OpenConnection());
    EXPECT_EQ(1, ontap.OpenConnection());

    sim::Lock lock(sim::WorldMutex());
    EXPECT_EQ(1, sim::TheWorld().counters.connects);
    EXPECT_EQ(2, sim::TheWorld().counters.reusedConnects);
    EXPECT_EQ(3, sim::CallCount("OpenConnection"));
}

struct Reaiming {
    const char *name;
    // Applied to an object connected through kSvm1, so the value set must differ from that aim to
    // count as a change: an empty vserver or physical filer c1, for example.
    std::function<void(ManageONTAP &)> change;
};

class OntapReaim : public OntapConnect, public ::testing::WithParamInterface<Reaiming> {};

TEST_P(OntapReaim, SetterThatChangesTheAimDropsTheConnection) {
    ManageONTAP ontap(7);
    AimAt(ontap, kSvm1);
    ASSERT_EQ(1, ontap.OpenConnection());

    GetParam().change(ontap);
    EXPECT_FALSE(ontap.IsConnected());
    // Changing the aim clears the cluster flag too, unlike CloseConnection, which keeps it.
    EXPECT_FALSE(ontap.IsCluster());

    ontap.OpenConnection(); // may be refused by the new aim; it asks the world either way
    // Counts attempts because the new aim may be refused: the first connect and this one make two,
    // whichever way it ends.
    EXPECT_EQ(2, ConnectAttempts());
}

INSTANTIATE_TEST_SUITE_P(
    Setters, OntapReaim,
    ::testing::Values(
        Reaiming{"ConnectType", [](ManageONTAP &o) { o.SetConnectType(MONTAP_CONNECT_HTTPS); }},
        Reaiming{"FileServerName", [](ManageONTAP &o) { o.SetFileServerName("svm1-nfs"); }},
        Reaiming{"PhysicalFiler", [](ManageONTAP &o) { o.SetPhysicalFiler("c1"); }},
        Reaiming{"Vserver", [](ManageONTAP &o) { o.SetVserver(""); }},
        Reaiming{"Login", [](ManageONTAP &o) { o.SetLogin("other"); }},
        Reaiming{"Password", [](ManageONTAP &o) { o.SetPassword("other-pw", false); }},
        Reaiming{"PartnerName", [](ManageONTAP &o) { o.SetPartnerFileServerName("c2"); }},
        Reaiming{"PartnerLogin", [](ManageONTAP &o) { o.SetPartnerLogin("padmin"); }},
        Reaiming{"PartnerPassword", [](ManageONTAP &o) { o.SetPartnerPassword("partner-pw"); }},
        Reaiming{"PartnerActive", [](ManageONTAP &o) { o.SetPartnerAsActive(true); }}),
    [](const ::testing::TestParamInfo<Reaiming> &info) { return info.param.name; });

TEST_F(OntapConnect, SettersThatKeepTheAimKeepTheConnection) {
    ManageONTAP ontap(7);
    AimAt(ontap, kSvm1);
    ASSERT_EQ(1, ontap.OpenConnection());

    AimAt(ontap, kSvm1); // the same values again
    ontap.SetPassword("svm1-pass-1", true);
    // The identifier, volume and job id are no part of the aim, so they can change while a
    // connection is open.
    ontap.SetUniqueIdentifier("uid-1");
    ontap.SetVolume("/svm1/vol1");
    ontap.SetJobId(8);

    EXPECT_TRUE(ontap.IsConnected());
    EXPECT_EQ(1, ontap.OpenConnection());
    EXPECT_EQ(1, ConnectAttempts());
}

TEST_F(OntapConnect, ReaimedObjectTalksToTheNewTarget) {
    ManageONTAP ontap(7);
    AimAt(ontap, kFiler);
    ASSERT_EQ(1, ontap.OpenConnection());
    EXPECT_FALSE(ontap.IsCluster());

    // The new aim drops the session to f7; GetAliasList below then opens the one to svm1.
    AimAt(ontap, kSvm1);
    std::vector<MOCModeAlias> aliases;
    ASSERT_EQ(1, ontap.GetAliasList(aliases)); // connects on demand to svm1
    EXPECT_TRUE(ontap.IsCluster());
    // f7 stays at one connect and the operation is counted under svm1, so nothing more went to the
    // old target.
    EXPECT_EQ(1, sim::ConnectCount("f7"));
    EXPECT_EQ(1, sim::ConnectCount("svm1"));
    EXPECT_EQ(1, sim::CallCount("GetAliasList", "svm1"));
}

TEST_F(OntapConnect, OperationOnConfiguredNeverOpenedObjectConnectsOnDemand) {
    ManageONTAP ontap(7);
    AimAt(ontap, kFiler);
    std::vector<MOCModeAlias> aliases;
    ASSERT_EQ(1, ontap.GetAliasList(aliases));
    EXPECT_TRUE(ontap.IsConnected());
    EXPECT_EQ(1, Connects());
    // An on-demand connect does not count as an OpenConnection call.
    EXPECT_EQ(0, sim::CallCount("OpenConnection"));

    // The opened connection is then reused.
    EXPECT_EQ(1, ontap.OpenConnection());
    EXPECT_EQ(1, Connects());
}

TEST_F(OntapConnect, OnDemandConnectThatIsRefusedFailsTheOperationAndLeavesItsOutput) {
    ManageONTAP ontap(7);
    AimAt(ontap, {"f7", "", "", "root", "f7-wrong-pw"});
    std::vector<MOCModeAlias> aliases(1);
    // A marker value: finding it again shows that the refused operation left the caller's vector
    // alone.
    aliases[0].iType = 42;
    EXPECT_EQ(0, ontap.GetAliasList(aliases));
    EXPECT_EQ(33, ontap.GetLastError());
    ASSERT_EQ(1u, aliases.size());
    EXPECT_EQ(42, aliases[0].iType);
}

TEST_F(OntapConnect, CloseDropsTheSessionAndTheNextOperationReconnects) {
    ManageONTAP ontap(7);
    AimAt(ontap, kSvm1);
    ASSERT_EQ(1, ontap.OpenConnection());
    EXPECT_EQ(1, ontap.CloseConnection());
    EXPECT_FALSE(ontap.IsConnected());
    EXPECT_TRUE(ontap.IsCluster()); // the flags describe the last connection

    std::vector<MOCModeAlias> aliases;
    // The aim survives the close, so the operation can connect by itself; that makes the second
    // connect.
    EXPECT_EQ(1, ontap.GetAliasList(aliases));
    EXPECT_EQ(2, Connects());
}

TEST_F(OntapConnect, CloseOnANeverOpenedObjectIsHarmless) {
    ManageONTAP ontap(7);
    // With nothing to close the call still answers 1 and does not contact an array.
    EXPECT_EQ(1, ontap.CloseConnection());
    EXPECT_FALSE(ontap.IsConnected());
    EXPECT_EQ(0, ConnectAttempts());
}

TEST_F(OntapConnect, OperationOnAConnectionWhoseArrayStoppedAnsweringFailsWith34) {
    ManageONTAP ontap(7);
    AimAt(ontap, kSvm1);
    ASSERT_EQ(1, ontap.OpenConnection());
    // The object still holds its session while the array is gone. OpenConnection would answer 1
    // here, as OpenAgainAnswersOneWithoutANewConnect shows; an operation notices.
    SetReachable("c1", false);

    std::vector<MOCModeAlias> aliases;
    EXPECT_EQ(0, ontap.GetAliasList(aliases));
    EXPECT_EQ(34, ontap.GetLastError());
    // The failure drops the session, so the object recovers by itself: once the array answers
    // again, the next operation makes the second connect and needs no OpenConnection.
    EXPECT_FALSE(ontap.IsConnected());

    SetReachable("c1", true);
    EXPECT_EQ(1, ontap.GetAliasList(aliases));
    EXPECT_EQ(2, Connects());
}

// ---- MetroCluster ------------------------------------------------------------------------------

TEST_F(OntapConnect, UnreachableClusterIsReachedThroughItsPartner) {
    // Both clusters have a vserver vsa but different admin passwords, so reaching mcB takes the
    // partner's password and not the aim's.
    sim::Builder()
        .Cluster("mcA")
        .Login("admin", "mca-pass-1")
        .Unreachable()
        .Vserver("vsa")
        .Cluster("mcB")
        .Login("admin", "mcb-pass-1")
        .Vserver("vsa");
    ManageONTAP ontap(7);
    AimAt(ontap, {"vsa", "mcA", "vsa", "admin", "mca-pass-1"});
    // Without partner settings the unreachable cluster is a plain 34.
    EXPECT_EQ(0, ontap.OpenConnection());
    EXPECT_EQ(34, ontap.GetLastError());

    ontap.SetPartnerFileServerName("mcB");
    ontap.SetPartnerLogin("admin");
    ontap.SetPartnerPassword("mcb-pass-1");
    ASSERT_EQ(1, ontap.OpenConnection());
    EXPECT_TRUE(ontap.IsPartnerActive());
    EXPECT_TRUE(ontap.IsCluster());
    // The aim's vserver name holds on the partner as well.
    EXPECT_EQ("vsa", ontap.GetVserverName());

    // Changing the password drops the working partner session. Now both ways fail, and the 34 from
    // mcA is reported, not the 33 of a refused login.
    ontap.SetPartnerPassword("wrong-partner-pw");
    EXPECT_EQ(0, ontap.OpenConnection());
    EXPECT_EQ(34, ontap.GetLastError()); // the aim's own refusal is reported
}

TEST_F(OntapConnect, PartnerStateIsWhatTheClusterReports) {
    // The second argument of MetroClusterPartner is the state the cluster reports: true for mcA,
    // false for mcC.
    sim::Builder()
        .Cluster("mcA")
        .Login("admin", "mca-pass-1")
        .MetroClusterPartner("mcB", true)
        .Cluster("mcC")
        .Login("admin", "mcc-pass-1")
        .MetroClusterPartner("mcD", false);
    ManageONTAP active(7), inactive(7);
    AimAt(active, {"mcA", "", "", "admin", "mca-pass-1"});
    AimAt(inactive, {"mcC", "", "", "admin", "mcc-pass-1"});
    // Set before opening; the connect replaces it with the cluster's answer, so IsPartnerActive is
    // false afterwards.
    inactive.SetPartnerAsActive(true); // what the database says does not decide
    ASSERT_EQ(1, active.OpenConnection());
    ASSERT_EQ(1, inactive.OpenConnection());
    EXPECT_TRUE(active.IsPartnerActive());
    EXPECT_FALSE(inactive.IsPartnerActive());
}

} // namespace
