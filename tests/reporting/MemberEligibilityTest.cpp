// IsDSMemberPrunable and IsValidSnapshotPresent over the topologies a member's copies take.
#include "reporting/PruneInfo.h"

#include "PruneTestWorld.h"
#include "hostsim/OSUtil.h"
#include "kd/KDPlatformInfo.h"
#include "ontap/OntapErrors.h"
#include "sim/Faults.h"
#include "sim/Find.h"

#include <gtest/gtest.h>

namespace {

using namespace prunetest;

// One row of the table. A null change leaves the world as built; otherwise it may edit the world,
// arm a fault or set an agent setting before the question is asked.
struct Topology {
    const char *name;
    std::function<void(sim::World &)> change;
    const char *member;
    const char *memberId;
    bool prunable;
    const char *unmounted; // the secondary volume unmounted, or "" for none
};

// Adds a snapshot without entering it among the server's marked ones, so it counts as a valid
// backup.
void Snap(sim::World &world, const std::string &vserver, const std::string &volume,
          const std::string &snapshot) {
    sim::Volume &named = VolumeOf(world, vserver, volume);
    named.snapshots.push_back(sim::TakeSnapshot(named, snapshot, 0));
}

// A three-node service: Primary data -> Vault -> <third>, the dataset's third node holding t1,
// fed from s1.
std::function<void(sim::World &)> ThreeNodes(const std::string &third) {
    // The name is captured by value because the returned function is kept in a table and runs long
    // after the argument is gone.
    return [third](sim::World &world) {
        sim::ManagementServer &server = Server(world);
        sim::Dataset &dataset = server.datasets.at(0);
        sim::DatasetNode node;
        node.id = 3;
        node.name = third;
        node.members = {{"c1", "svm2:/t1", {"ds1"}, ""}};
        dataset.nodes.push_back(node);
        // Continues the chain of copies from s1, so that the member m1 leads to b1 and from there
        // to c1 on t1.
        dataset.relationships.push_back({3, "b1", "svm2:/s1", "c1", "svm2:/t1"});
        // Replaces the connection list, since the node names in it decide which copies are
        // examined: the second hop counts when its node is called "Backup" and is passed over when
        // it is called "Archive".
        server.storageServices.at(0).connections = {{"n1", "Primary data", "n2", "Vault", "vault"},
                                                    {"n2", "Vault", "n3", third, "mirror"}};
        Snap(world, "svm2", "t1", "tkeep");
    };
}

const Topology kTopologies[] = {
    {"secondary's snapshots all marked", nullptr, "svm1:/p1", "m1", true, "s1"},
    {"secondary holds a valid snapshot", nullptr, "svm1:/p2", "m2", false, ""},
    {"secondary online without snapshots", nullptr, "svm1:/p3", "m3", true, "s3"},
    {"secondary offline without snapshots",
     [](sim::World &w) { VolumeOf(w, "svm2", "s3").state = sim::VolumeState::Offline; }, "svm1:/p3",
     "m3", false, ""},
    {"secondary volume gone",
     [](sim::World &w) {
         // Index 2 is s3, which ties this row to the order in which the prune world creates its
         // volumes. With the volume gone there is nothing left to unmount, hence the empty last
         // column.
         sim::FindVserver(w, "svm2")->volumes.erase(sim::FindVserver(w, "svm2")->volumes.begin() +
                                                    2);
     },
     "svm1:/p3", "m3", true, ""},
    {"no relationship leads from the member",
     [](sim::World &w) { Server(w).datasets.at(0).relationships.clear(); }, "svm1:/p2", "m2", true,
     ""},
    {"second node Mirror: the primary's valid snapshot keeps it",
     [](sim::World &w) {
         // With a second node named "Mirror" the primary's own snapshots decide. s1 alone would
         // let m1 go, as in the first row, but the unmarked pkeep on p1 holds it.
         Server(w).storageServices.at(0).connections.at(0).destinationNodeName = "Mirror";
         Snap(w, "svm1", "p1", "pkeep");
     },
     "svm1:/p1", "m1", false, ""},
    {"second node Mirror: a clean primary lets it go whatever the secondary holds",
     [](sim::World &w) {
         // The reverse of the row above: s2 holds a valid snapshot, which keeps m2 when the node
         // is "Vault", yet here m2 goes and s2 is unmounted.
         Server(w).storageServices.at(0).connections.at(0).destinationNodeName = "Mirror";
     },
     "svm1:/p2", "m2", true, "s2"},
    {"third node Backup: the tertiary's valid snapshot keeps it", ThreeNodes("Backup"), "svm1:/p1",
     "m1", false, ""},
    {"third node of another name: the tertiary is not looked at", ThreeNodes("Archive"), "svm1:/p1",
     "m1", true, "s1"},
    {"member of two subscription contexts",
     [](sim::World &w) {
         Server(w).datasets.at(0).nodes.at(0).members.at(1).subscriptions.push_back("ds2");
     },
     "svm1:/p2", "m2", true, ""},
    {"failed snapshot listing keeps it",
     [](sim::World &) {
         sim::FailNext("GetSnapShotList", MO_ERR_SOCKET_CONNECT, "gone", "/svm2/s1");
     },
     "svm1:/p1", "m1", false, ""},
    {"failed volume listing keeps it",
     [](sim::World &) {
         sim::FailNext("GetVolumeList", MO_ERR_SOCKET_CONNECT, "gone", "/svm2/s3");
     },
     "svm1:/p3", "m3", false, ""},
    {"secondary on an unregistered file server keeps it",
     [](sim::World &w) {
         Server(w).datasets.at(0).relationships.at(0).destinationMemberName = "nowhere:/s1";
     },
     "svm1:/p1", "m1", false, ""},
    {"skipping the array validation lets it go",
     [](sim::World &) {
         kdsettings::SetAgentInt("nNetAppSkipArrayValidationForMemberDeletion", 1);
     },
     "svm1:/p2", "m2", true, "s2"},
    {"empty member name", nullptr, "", "m1", false, ""},
    {"failed system read keeps it",
     [](sim::World &) { sim::FailEvery("GetSystemInformation", 13, "system busy"); }, "svm1:/p1",
     "m1", false, ""},
    {"failed storage-service listing keeps it",
     [](sim::World &) { sim::FailNext("DFMStorageServiceList", 13, "server busy"); }, "svm1:/p1",
     "m1", false, ""},
    {"a storage-service listing of two records keeps it",
     [](sim::World &w) {
         std::vector<sim::StorageService> &services = Server(w).storageServices;
         services.push_back(services.at(0));
     },
     "svm1:/p1", "m1", false, ""},
    {"failed storage-service listing keeps it though only the Mirror primary holds a backup",
     [](sim::World &w) {
         Server(w).storageServices.at(0).connections.at(0).destinationNodeName = "Mirror";
         Snap(w, "svm1", "p1", "pkeep");
         sim::FailNext("DFMStorageServiceList", 13, "server busy");
     },
     "svm1:/p1", "m1", false, ""},
    {"failed storage-service listing keeps it though the Backup tertiary was not examined",
     [](sim::World &w) {
         ThreeNodes("Backup")(w);
         sim::FailNext("DFMStorageServiceList", 13, "server busy");
     },
     "svm1:/p1", "m1", false, ""},
    {"a DFM server's dataset listing that answers nothing keeps it",
     [](sim::World &w) {
         Server(w).versionMajor = 5;
         Server(w).datasets.at(0).storageServiceId = "ssOther";
     },
     "svm1:/p2", "m2", false, ""},
    {"an OCUM server's dataset listing that answers nothing keeps it",
     [](sim::World &w) { Server(w).datasets.at(0).storageServiceId = "ssOther"; }, "svm1:/p1", "m1",
     false, ""},
    {"an unread server version keeps it",
     [](sim::World &) { sim::FailNext("GetFileServerVersion", MO_ERR_SOCKET_CONNECT, "busy"); },
     "svm1:/p1", "m1", false, ""},
    {"a dataset gone from an OCUM server is judged by its storage service",
     [](sim::World &) { sim::FailNext("DFMDatasetList", MO_ERR_NO_DATASET, "no dataset"); },
     "svm1:/p1", "m1", true, "s1"},
    {"a dataset gone from an OCUM server whose service members cannot be read keeps it",
     [](sim::World &) {
         sim::FailNext("DFMDatasetList", MO_ERR_NO_DATASET, "no dataset");
         sim::FailNext("DFMDatasetMemberList", MO_ERR_SOCKET_CONNECT, "server busy");
     },
     "svm1:/p1", "m1", false, ""},
    {"a snapshot the server does not know (54) counts as marked",
     [](sim::World &) {
         sim::FailEvery("DFMIsSnapshotMarkedForExpiration", MO_ERR_NOT_FOUND_ON_SERVER,
                        "not known");
     },
     "svm1:/p2", "m2", true, "s2"},
    {"an expiration question failing with another error keeps it",
     [](sim::World &) {
         sim::FailEvery("DFMIsSnapshotMarkedForExpiration", MO_ERR_SOCKET_CONNECT, "server busy");
     },
     "svm1:/p1", "m1", false, ""},
};

// Returns a copy made while the lock is held, so the caller can compare it without holding the
// lock.
std::string Junction(const std::string &volume) {
    sim::Lock lock(sim::WorldMutex());
    return VolumeOf(sim::TheWorld(), "svm2", volume).junctionPath;
}

class MemberEligibility : public ::testing::Test {
  protected:
    void SetUp() override { BuildPruneWorld(); }
};

TEST_F(MemberEligibility, CopiesDecideOverEachTopology) {
    for (const Topology &t : kTopologies) {
        // Each row starts from a fresh world and cache, and its change comes before the connection
        // is made, so that an edited server version is already in place when the kind of server is
        // found out.
        sim::ResetWorld();
        BuildPruneWorld();
        if (t.change)
            Edit(t.change);
        hostsim::OSUtil util(5);
        NAConnectionObjectCache cache(5, &util, nullptr);
        eDFMType kind = DFM_TYPE_NONE;
        ManageONTAPDFMBase *server = cache.GetOCUMConnectionObject("ocum1", kind, 0);
        ASSERT_NE(nullptr, server) << t.name;
        DataSetInfo dataset;
        EXPECT_EQ(t.prunable, IsDSMemberPrunable(server, &util, "Gold", "ds1", t.member, t.memberId,
                                                 "GoldPolicy", "ss1", dataset, &cache, kind))
            << t.name;
        // All three secondaries are checked in both directions: the named one must have lost its
        // junction path and the others must have kept theirs. For "s1" that means s1 empty, s2 and
        // s3 still mounted; "" matches none.
        for (const char *volume : {"s1", "s2", "s3"}) {
            sim::Lock lock(sim::WorldMutex());
            sim::Volume *named =
                sim::FindVolume(*sim::FindVserver(sim::TheWorld(), "svm2"), volume);
            // Only the row that erases s3 gets here.
            if (!named)
                continue;
            EXPECT_EQ(std::string(t.unmounted) == volume, named->junctionPath.empty())
                << t.name << ": " << volume;
        }
    }
}

// m2 is used because s2 holds a valid backup: the member is prunable only since the DFM server
// does not know "dsGone", and the answer comes before any copy is touched.
TEST_F(MemberEligibility, ADatasetADfmServerNoLongerKnowsMakesMembersPrunable) {
    Edit([](sim::World &w) { Server(w).versionMajor = 5; });
    hostsim::OSUtil util(5);
    NAConnectionObjectCache cache(5, &util, nullptr);
    eDFMType kind = DFM_TYPE_NONE;
    ManageONTAPDFMBase *server = cache.GetOCUMConnectionObject("ocum1", kind, 0);
    DataSetInfo dataset;
    EXPECT_TRUE(IsDSMemberPrunable(server, &util, "Old", "dsGone", "svm1:/p2", "m2", "GoldPolicy",
                                   "ss1", dataset, &cache, kind));
    EXPECT_EQ(1, kdtest::CountLoggedContaining("Treating DS member as prunable."));
    EXPECT_EQ("/s2", Junction("s2")); // nothing was unmounted
}

// A connection error says nothing about whether the dataset exists, unlike the "no dataset" error.
// m1 would otherwise be prunable, so the false result comes from the failed listing.
TEST_F(MemberEligibility, ADatasetTheServerCannotListKeepsTheMember) {
    sim::FailNext("DFMDatasetList", MO_ERR_SOCKET_CONNECT, "server busy");
    hostsim::OSUtil util(5);
    NAConnectionObjectCache cache(5, &util, nullptr);
    eDFMType kind = DFM_TYPE_NONE;
    ManageONTAPDFMBase *server = cache.GetOCUMConnectionObject("ocum1", kind, 0);
    DataSetInfo dataset;
    EXPECT_FALSE(IsDSMemberPrunable(server, &util, "Gold", "ds1", "svm1:/p1", "m1", "GoldPolicy",
                                    "ss1", dataset, &cache, kind));
    EXPECT_EQ(1, kdtest::CountLogged("Failed to get members for DSId[ds1], SSId[ss1]"));
}

// s1 holds only a snapshot marked for expiration, so p1 could go; a vserver that answers its
// system information without a name leaves no path to look at, and s1 stays.
TEST_F(MemberEligibility, AnEmptySystemNameKeepsTheMember) {
    hostsim::OSUtil util(5);
    NAConnectionObjectCache cache(5, &util, nullptr);
    eDFMType kind = DFM_TYPE_NONE;
    ManageONTAPDFMBase *server = cache.GetOCUMConnectionObject("ocum1", kind, 0);
    ASSERT_NE(nullptr, server);
    // The call's connection to svm2 is opened under its name; the vserver then keeps answering
    // to that name as its ZAPI host name while its own name is empty.
    ManageONTAP *svm2 = cache.GetOntapConnectionObject("svm2", nullptr, 0, MONTAP_CONNECT_HTTP);
    ASSERT_NE(nullptr, svm2);
    ASSERT_EQ(1, svm2->OpenConnection());
    Edit([](sim::World &w) {
        sim::Vserver &vserver = *sim::FindVserver(w, "svm2");
        vserver.zapiHostName = vserver.name;
        vserver.name.clear();
    });
    MOSystemInfo system;
    ASSERT_EQ(1, svm2->GetSystemInformation(system));
    ASSERT_EQ("", system.sSystemName);

    DataSetInfo dataset;
    EXPECT_FALSE(IsDSMemberPrunable(server, &util, "Gold", "ds1", "svm1:/p1", "m1", "GoldPolicy",
                                    "ss1", dataset, &cache, kind));
    EXPECT_EQ("/s1", Junction("s1"));
    EXPECT_EQ(1, kdtest::CountLoggedContaining(
                     "Failed to read the system information of file server[svm2]"));
}

// True means "keep the volume", so bad input has to answer true. The last call passes equally bad
// input but gets false, which shows that the skip setting is consulted before the inputs are
// checked.
TEST(ValidSnapshot, InvalidInputsKeepTheVolume) {
    hostsim::OSUtil util(5);
    EXPECT_TRUE(IsValidSnapshotPresent(nullptr, &util, nullptr, "", "vol1"));
    EXPECT_EQ(1, kdtest::CountLogged("Invalid inputs. Fileserver[EMPTY], Volume[vol1]"));
    kdsettings::SetAgentInt("nNetAppSkipArrayValidationForMemberDeletion", 1);
    EXPECT_FALSE(IsValidSnapshotPresent(nullptr, &util, nullptr, "", ""));
}

// Two entries share the id m1 and only the second has two contexts, so the search must not stop at
// the first match. m2 has two contexts too, but in a "Backup" node, which does not count.
TEST(MemberSubscriptions, OnlyPrimaryMembersWithTwoContextsCount) {
    DataSetInfo dataset;
    dataset.vNodes.resize(2);
    dataset.vNodes[0].sName = "Primary data";
    dataset.vNodes[0].vMembers.resize(2);
    dataset.vNodes[0].vMembers[0].sId = "m1";
    dataset.vNodes[0].vMembers[0].vSubscriptions = {"a"};
    dataset.vNodes[0].vMembers[1].sId = "m1";
    dataset.vNodes[0].vMembers[1].vSubscriptions = {"a", "b"};
    dataset.vNodes[1].sName = "Backup";
    dataset.vNodes[1].vMembers.resize(1);
    dataset.vNodes[1].vMembers[0].sId = "m2";
    dataset.vNodes[1].vMembers[0].vSubscriptions = {"a", "b"};
    EXPECT_TRUE(IsMemberPartofMultipleSubscriptions("m1", dataset));
    EXPECT_FALSE(IsMemberPartofMultipleSubscriptions("m2", dataset));
}

} // namespace
