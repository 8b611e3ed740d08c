// IsInitiatorLoggedIn, GetSystemInformation, GetAggrInfo, GetNodeForIPAddress, the flat
// GetAliasList and GetVolumeListCMODE.
#include "OntapTestWorld.h"

#include "sim/Builder.h"
#include "sim/Counters.h"

#include <gtest/gtest.h>

namespace {

using ontaptest::Aim;
using ontaptest::AimAt;

typedef std::vector<std::string> Names;

// The three connections the tests compare: a vserver, the cluster that holds it, and a filer. The
// same call gives a different answer or is refused depending on which one it is made on.
const Aim kSvm1{"svm1", "", "", "vsadmin", "svm1-pass-1"};
const Aim kCluster{"c1", "", "", "admin", "c1-pass-1"};
const Aim kFiler{"f7", "", "", "root", "f7-pass-1"};

// Every test starts from the shared test world plus a second node, c1-n2, with its own aggregate,
// volume and interface, so that answers naming a node, an aggregate or a vserver have more than
// one candidate. A test makes its own ManageONTAP, points it with AimAt and then checks the return
// value, the output argument and, for a refusal, GetLastError. Some tests also edit the world
// under its mutex to see whether the library follows.
class OntapNodes : public ::testing::Test {
  protected:
    // Calls after Vserver apply to the vserver it selects, so host1 and the FC name are logged in
    // to svm1 and host2 to svm2. The FC name is stored with colons and capitals, which lets a test
    // ask for it in other spellings.
    void SetUp() override {
        ontaptest::BuildTestWorld();
        // A second node with an aggregate, a volume on it and an NFS interface on it.
        sim::Builder()
            .Cluster("c1")
            .Node("c1-n2", "10.1.0.12")
            .Aggregate("aggr2", "c1-n2")
            .Vserver("svm1")
            .Lif("svm1-nfs3", "10.1.1.5", sim::Role::Nfs, "c1-n2")
            .Volume("vol2", "aggr2")
            .Junction("/data/vol2")
            .LoggedIn("iqn.1998-01.com.example:host1")
            .LoggedIn("20:00:00:25:B5:AA:00:01")
            .Vserver("svm2")
            .LoggedIn("iqn.1998-01.com.example:host2");
    }
};

struct LoginCase {
    const char *name;
    Aim aim;
    std::string initiator;
    bool isIscsi;
    // The expected value of the output flag, not of the return value: a missing session is still a
    // successful call.
    bool loggedIn;
};

TEST_F(OntapNodes, InitiatorLoginIsAnsweredFromWhatTheConnectionReaches) {
    // 20000025b5aa0001 has to match the stored 20:00:00:25:B5:AA:00:01, so colons and case do not
    // count for an FC name. The trailing x of host1x has to prevent a match, so beginning with a
    // logged-in name is not enough.
    const LoginCase cases[] = {
        {"iscsi name in another case", kSvm1, "IQN.1998-01.COM.EXAMPLE:HOST1", true, true},
        {"fc name without separators", kSvm1, "20000025b5aa0001", false, true},
        {"fc name with separators", kSvm1, "20:00:00:25:b5:aa:00:01", false, true},
        {"iscsi name never compared without separators", kSvm1, "iqn.1998-01.com.example:host1x",
         true, false},
        {"another vserver's session", kSvm1, "iqn.1998-01.com.example:host2", true, false},
        {"cluster interface sees every vserver", kCluster, "iqn.1998-01.com.example:host2", true,
         true},
        {"filer without sessions", kFiler, "iqn.1998-01.com.example:host1", true, false},
    };
    for (const LoginCase &c : cases) {
        ManageONTAP ontap(7);
        AimAt(ontap, c.aim);
        // Starts as the opposite of the expected answer, so a call that returns 1 without writing
        // the flag fails the check.
        bool loggedIn = !c.loggedIn;
        EXPECT_EQ(1, ontap.IsInitiatorLoggedIn(c.initiator, c.isIscsi, loggedIn)) << c.name;
        EXPECT_EQ(c.loggedIn, loggedIn) << c.name;
    }
}

TEST_F(OntapNodes, SystemNameIsTheVserverFilerOrCluster) {
    const std::pair<Aim, std::string> cases[] = {
        {kSvm1, "svm1"},  {{"svm1-nfs", "", "", "vsadmin", "svm1-pass-1"}, "svm1"},
        {kFiler, "f7"},   {{"10.2.0.2", "", "", "root", "f7-pass-1"}, "f7"},
        {kCluster, "c1"},
    };
    for (const auto &c : cases) {
        ManageONTAP ontap(7);
        AimAt(ontap, c.first);
        MOSystemInfo info;
        info.sAttr2 = "stale";
        ASSERT_EQ(1, ontap.GetSystemInformation(info)) << c.first.fileServer;
        EXPECT_EQ(c.second, info.sSystemName) << c.first.fileServer;
        EXPECT_EQ("", info.sAttr2) << "the record is replaced";
        EXPECT_FALSE(info.sText3.empty()) << "the version";
    }
}

TEST_F(OntapNodes, AggregatesListTheirNodeOnTheClusterInterfaceOnly) {
    ManageONTAP cluster(7);
    AimAt(cluster, kCluster);
    std::vector<MOAggregateInfo> aggregates;
    ASSERT_EQ(1, cluster.GetAggrInfo(aggregates, "aggr2"));
    ASSERT_EQ(1u, aggregates.size());
    EXPECT_EQ("aggr2", aggregates[0].sName);
    EXPECT_EQ((Names{"c1-n2"}), aggregates[0].vNodes);
    EXPECT_EQ(15, aggregates[0].iState);

    // An empty name filters nothing, so aggr2 is joined by the aggregate of the shared world. The
    // two records also serve the failure check below, which expects to find them untouched.
    ASSERT_EQ(1, cluster.GetAggrInfo(aggregates, ""));
    EXPECT_EQ(2u, aggregates.size());

    EXPECT_EQ(0, cluster.GetAggrInfo(aggregates, "nosuch"));
    EXPECT_EQ(MO_ERR_NOT_FOUND, cluster.GetLastError());
    EXPECT_EQ(2u, aggregates.size()) << "left alone on failure";

    ManageONTAP vserver(7);
    AimAt(vserver, kSvm1);
    // The error concerns the kind of connection, not the name: a vserver gets MO_ERR_NOT_SUPPORTED
    // where the cluster gets MO_ERR_NOT_FOUND for an unknown aggregate.
    EXPECT_EQ(0, vserver.GetAggrInfo(aggregates, "aggr1"));
    EXPECT_EQ(MO_ERR_NOT_SUPPORTED, vserver.GetLastError());
}

// The lookup takes an interface's name as well as its address, and searches only what the
// connection reaches.
TEST_F(OntapNodes, NodeOfAnInterfaceFollowsTheWorld) {
    ManageONTAP ontap(7);
    AimAt(ontap, kSvm1);
    std::string node;
    ASSERT_EQ(1, ontap.GetNodeForIPAddress("10.1.1.5", node));
    EXPECT_EQ("c1-n2", node);
    ASSERT_EQ(1, ontap.GetNodeForIPAddress("svm1-nfs", node));
    EXPECT_EQ("c1-n1", node);
    {
        sim::Lock lock(sim::WorldMutex());
        sim::Builder().Cluster("c1").Vserver("svm1").CurrentVserver().interfaces[0].node = "c1-n2";
    }
    ASSERT_EQ(1, ontap.GetNodeForIPAddress("10.1.1.1", node));
    EXPECT_EQ("c1-n2", node) << "an interface that moved answers its new node";

    node = "kept";
    EXPECT_EQ(0, ontap.GetNodeForIPAddress("10.1.2.1", node)) << "svm2's interface";
    EXPECT_EQ(MO_ERR_NOT_FOUND, ontap.GetLastError());
    EXPECT_EQ("kept", node);

    ManageONTAP cluster(7);
    AimAt(cluster, kCluster);
    // node still holds "kept" from the refused lookup, so the match below proves that this call
    // wrote it.
    ASSERT_EQ(1, cluster.GetNodeForIPAddress("10.1.0.12", node));
    EXPECT_EQ("c1-n2", node) << "a node management address";

    ManageONTAP filer(7);
    AimAt(filer, kFiler);
    EXPECT_EQ(0, filer.GetNodeForIPAddress("10.2.0.2", node));
    EXPECT_EQ(MO_ERR_NOT_SUPPORTED, filer.GetLastError());
}

TEST_F(OntapNodes, FlatAliasListIsOneCountedCall) {
    ManageONTAP filer(7);
    AimAt(filer, kFiler);
    Names names{"old"};
    ASSERT_EQ(1, filer.GetAliasList(names));
    EXPECT_EQ((Names{"f7", "f7.example.com", "10.2.0.1", "e0a", "10.2.0.2"}), names);
    // Has to be checked before the two later GetAliasList calls in this test.
    EXPECT_EQ(1, sim::CallCount("GetAliasList"));

    ManageONTAP vserver(7);
    AimAt(vserver, kSvm1);
    ASSERT_EQ(1, vserver.GetAliasList(names));
    // Each interface gives its name and then its address. svm1-nfs3 was added after svm1-cifs but
    // is listed before it, so the order is not that of creation. Nothing of the filer's five
    // entries remains.
    EXPECT_EQ((Names{"svm1-nfs", "10.1.1.1", "svm1-nfs2", "10.1.1.4", "svm1-nfs3", "10.1.1.5",
                     "svm1-cifs", "10.1.1.2"}),
              names);

    ManageONTAP down(7);
    AimAt(down, {"down", "", "", "admin", "down-pass-1"});
    EXPECT_EQ(0, down.GetAliasList(names));
    // Eight is the vserver's four interfaces at two entries each, carried over from the call
    // before.
    EXPECT_EQ(8u, names.size()) << "left alone on failure";
}

// An empty volume, junction or type sets no filter. The volume field may also hold a path, from
// which the library has to find the volume.
struct VolumeCase {
    const char *name;
    Aim aim;
    std::string volume;
    std::string junction;
    std::string type;
    Names expected;
};

TEST_F(OntapNodes, VolumeListFiltersByNameJunctionAndType) {
    // Names match without regard to case. /vol/vol1/lun1 leads to vol1 by its second part, while
    // /data/vol2/dir/file leads to vol2 because it lies below that volume's junction. As a
    // junction filter /vol2 finds nothing, since vol2 is mounted at /data/vol2.
    const VolumeCase cases[] = {
        {"all of the vserver", kSvm1, "", "", "", {"vol1", "vol2"}},
        {"by name", kSvm1, "VOL2", "", "", {"vol2"}},
        {"by junction path", kSvm1, "", "/vol1", "", {"vol1"}},
        {"name given as a junction path", kSvm1, "/data/vol2", "", "", {"vol2"}},
        {"name given as a LUN path", kSvm1, "/vol/vol1/lun1", "", "", {"vol1"}},
        {"name given as a path below a junction", kSvm1, "/data/vol2/dir/file", "", "", {"vol2"}},
        {"name given as a path of no volume", kSvm1, "/vol/none/lun1", "", "", {}},
        {"junction path of another volume", kSvm1, "", "/vol2", "", {}},
        {"read-write only", kSvm1, "", "", "rw", {"vol1", "vol2"}},
        {"infinite volumes of a vserver without", kSvm1, "", "", "infinitevol", {}},
        {"cluster interface sees every vserver", kCluster, "vol2", "", "", {"vol2"}},
    };
    for (const VolumeCase &c : cases) {
        ManageONTAP ontap(7);
        AimAt(ontap, c.aim);
        // Starts with one blank record: a call that appended to the list would show up as an extra
        // empty name.
        std::vector<VolumeInfo_t> volumes(1);
        // A filter that matches nothing still returns 1, with an empty list. GetAggrInfo differs,
        // as it fails with MO_ERR_NOT_FOUND.
        ASSERT_EQ(1, ontap.GetVolumeListCMODE(volumes, c.volume, c.junction, c.type, {})) << c.name;
        Names listed;
        for (const VolumeInfo_t &volume : volumes)
            listed.push_back(volume.sName);
        EXPECT_EQ(c.expected, listed) << c.name;
    }
}

TEST_F(OntapNodes, VolumeRecordCarriesAggregateStateAndVserver) {
    {
        sim::Lock lock(sim::WorldMutex());
        // Naming a volume that exists selects it rather than making another, so vol2 keeps its
        // aggregate and junction and only its type changes.
        sim::Builder().Cluster("c1").Vserver("svm1").Volume("vol2").CurrentVolume().type =
            sim::VolumeType::DataProtection;
    }
    ManageONTAP ontap(7);
    AimAt(ontap, kSvm1);
    std::vector<VolumeInfo_t> volumes;
    ASSERT_EQ(1, ontap.GetVolumeListCMODE(volumes, "", "/data/vol2", "", {}));
    ASSERT_EQ(1u, volumes.size());
    EXPECT_EQ("aggr2", volumes[0].sAggregate);
    EXPECT_EQ(7, volumes[0].iState) << "an online data-protection volume";
    EXPECT_EQ("svm1", volumes[0].sVserverName);
    EXPECT_EQ("/data/vol2", volumes[0].sJunctionPath);
    EXPECT_FALSE(volumes[0].sUUID.empty());

    ManageONTAP filer(7);
    AimAt(filer, kFiler);
    EXPECT_EQ(0, filer.GetVolumeListCMODE(volumes, "", "", "", {}));
    EXPECT_EQ(MO_ERR_NOT_SUPPORTED, filer.GetLastError());
}

} // namespace
