// kdso_pruneDataSets, kdso_pruneDataSetMembers and kdso_pruneStorageServices end to end.
#include "reporting/Prune.h"

#include "PruneTestWorld.h"
#include "hostsim/OSUtil.h"
#include "hostsim/PruneRequests.h"
#include "kd/KDPlatformInfo.h"
#include "ontap/OntapErrors.h"
#include "sim/Counters.h"
#include "sim/Faults.h"

#include <gtest/gtest.h>

namespace {

using namespace prunetest;
using hostsim::Answer;
using hostsim::Op;

// Fixture for the three prune entry points: a test fills request objects, runs an entry point,
// then checks its result, the request's status and the simulated world. The results expected below
// follow one scheme: 0 when each request succeeded, 1 when none did, 2 when only some did. The
// helpers use the ids and names BuildPruneWorld gives, so a test states just what differs.
class Prune : public ::testing::Test {
  protected:
    void SetUp() override { BuildPruneWorld(); }

    static void Dataset(hostsim::DataSetPruneRequest &request, const std::string &id = "ds1",
                        const std::string &name = "Gold") {
        request.SetServer("ocum1");
        request.values.datasetId = id;
        request.values.datasetName = name;
        request.values.storageServiceId = "ss1";
        request.values.storageServiceName = "GoldPolicy";
    }
    // Takes the name before the id, the reverse of Dataset. Both are strings, so swapped arguments
    // still compile.
    static void Member(hostsim::DataSetMemberPruneRequest &request, const std::string &name,
                       const std::string &id) {
        request.SetServer("ocum1");
        request.values.datasetId = "ds1";
        request.values.datasetName = "Gold";
        request.values.storageServiceId = "ss1";
        request.values.storageServiceName = "GoldPolicy";
        request.values.memberName = name;
        request.values.memberId = id;
    }
    static void Service(hostsim::StorageServicePruneRequest &request, const std::string &nodeId) {
        request.SetServer("ocum1");
        request.values.storageServiceId = "ss1";
        request.values.storageServiceName = "GoldPolicy";
        request.values.nodeId = nodeId;
    }
    // The entry point takes an array of pointers and a 16-bit count. The vector lives only for
    // this call, while the requests belong to the test and are read afterwards for status and
    // logs.
    int RunDatasets(std::vector<KDSO::DataSetPruneInfo *> requests) {
        return kdso_pruneDataSets(requests.data(), static_cast<std::int16_t>(requests.size()),
                                  &util);
    }
    int RunServices(std::vector<KDSO::StorageServicePruneInfo *> requests) {
        return kdso_pruneStorageServices(requests.data(),
                                         static_cast<std::int16_t>(requests.size()), &util);
    }
    static bool HasDataset() {
        sim::Lock lock(sim::WorldMutex());
        return !Server(sim::TheWorld()).datasets.empty();
    }
    // Returns -1 when the service is gone, which keeps that apart from a service that still exists
    // with no nodes.
    static int ServiceNodes() {
        sim::Lock lock(sim::WorldMutex());
        const auto &services = Server(sim::TheWorld()).storageServices;
        return services.empty() ? -1 : static_cast<int>(services.front().nodes.size());
    }

    hostsim::OSUtil util{9};
};

// Partial cleanup still counts as failure. s1 holds only the marked old1 and s3 holds no snapshot,
// so p1 and p3 can leave the dataset, but keep2 on s2 keeps p2 and with it the dataset.
TEST_F(Prune, NothingIsDeletedWhileAValidSnapshotRemains) {
    hostsim::DataSetPruneRequest request;
    Dataset(request);
    EXPECT_EQ(1, RunDatasets({&request}));
    // m2's secondary s2 holds a valid backup: m1 and m3 go in one call, the dataset stays.
    EXPECT_EQ(KDSO::PRUNE_STATUS_DATASET_NOT_DELETED, request.Status());
    // Removal touches the primary node alone: s1 and s3 stay listed under node 2 although p1 and
    // p3 have left node 1.
    EXPECT_EQ("1:svm1:/p2 2:svm2:/s1 2:svm2:/s2 2:svm2:/s3", DatasetMembers());
    EXPECT_EQ(1, sim::CallCount("DFMRemoveDatasetMembers"));
    EXPECT_EQ(0, sim::CallCount("DFMDeleteDataset"));
    EXPECT_EQ(1, request.CountLogs("Member[svm1:/p2] not eligible for deletion. "
                                   "Dataset/subscription context[Gold] cannot be deleted."));
}

TEST_F(Prune, ADatasetWithoutValidBackupsIsDeleted) {
    // Marks are keyed as vserver:volume:snapshot. old1 is marked by the world and s3 has no
    // snapshots, so marking keep2 takes away the last valid backup.
    Edit([](sim::World &w) { Server(w).markedSnapshots.insert("svm2:s2:keep2"); });
    hostsim::DataSetPruneRequest request;
    Dataset(request);
    EXPECT_EQ(0, RunDatasets({&request}));
    EXPECT_EQ(KDSO::PRUNE_STATUS_DATASET_DELETED, request.Status());
    EXPECT_FALSE(HasDataset());
}

// Status 1 goes with result 0 and status 2 with result 1. A dataset the server does not know
// counts as deleted, and so does a listing that fails with MO_ERR_NO_DATASET; another listing
// error fails the request. In both of those success cases ds1 stays in the world, because nothing
// had to be deleted there.
TEST_F(Prune, DatasetOutcomes) {
    struct Case {
        const char *name;
        std::function<void()> change;
        std::string id, dbName;
        int status;
        int result;
        bool datasetRemains;
    };
    const Case cases[] = {
        {"unknown to the server", nullptr, "dsGone", "Gold", 1, 0, true},
        {"listing refused (not 88)",
         [] { sim::FailNext("DFMDatasetList", MO_ERR_SOCKET_CONNECT, "busy"); }, "ds1", "Gold", 2,
         1, true},
        {"listing refused with 88",
         [] { sim::FailNext("DFMDatasetList", MO_ERR_NO_DATASET, "gone"); }, "ds1", "Gold", 1, 0,
         true},
        {"name differs in case", nullptr, "ds1", "gold", 2, 1, true},
        {"deletion refused",
         [] {
             // Without this mark the valid keep2 would end the run before DFMDeleteDataset is
             // called, and the fault set next would never be met.
             Edit([](sim::World &w) { Server(w).markedSnapshots.insert("svm2:s2:keep2"); });
             sim::FailNext("DFMDeleteDataset", MO_ERR_SOCKET_CONNECT, "busy");
         },
         "ds1", "Gold", 2, 1, true},
        {"member removal refused",
         [] {
             // Marking keep2 makes the three members removable, so the refused removal is the one
             // thing left that can keep the dataset.
             Edit([](sim::World &w) { Server(w).markedSnapshots.insert("svm2:s2:keep2"); });
             sim::FailNext("DFMRemoveDatasetMembers", MO_ERR_SOCKET_CONNECT, "busy");
         },
         "ds1", "Gold", 2, 1, true},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh world, since an earlier one may have removed members or
        // set faults.
        sim::ResetWorld();
        BuildPruneWorld();
        // Cases without a change hold an empty std::function, and calling that would throw.
        if (c.change)
            c.change();
        hostsim::DataSetPruneRequest request;
        Dataset(request, c.id, c.dbName);
        EXPECT_EQ(c.result, RunDatasets({&request})) << c.name;
        EXPECT_EQ(c.status, request.Status()) << c.name;
        EXPECT_EQ(c.datasetRemains, HasDataset()) << c.name;
        if (c.id == "dsGone") {
            EXPECT_EQ(0, sim::CallCount("DFMRemoveDatasetMembers")) << c.name;
        }
        // An id that matches under a name that differs in case must stop the prune before any
        // member is removed, not just before the dataset is deleted.
        if (c.dbName == "gold") {
            EXPECT_EQ("1:svm1:/p1 1:svm1:/p2 1:svm1:/p3 2:svm2:/s1 2:svm2:/s2 2:svm2:/s3",
                      DatasetMembers());
        }
    }
}

// The same lost connection shows up differently: a dataset request gets its own connection status,
// while a member request just reports that the member was not removed.
TEST_F(Prune, AnUnreachableServerFailsDatasetAndMemberRequestsApart) {
    Edit([](sim::World &w) { Server(w).reachable = false; });
    hostsim::DataSetPruneRequest dataset;
    Dataset(dataset);
    hostsim::DataSetMemberPruneRequest member;
    Member(member, "svm1:/p1", "m1");
    EXPECT_EQ(1, RunDatasets({&dataset}));
    KDSO::DataSetMemberPruneInfo *members[] = {&member};
    EXPECT_EQ(1, kdso_pruneDataSetMembers(members, 1, &util));
    EXPECT_EQ(KDSO::PRUNE_STATUS_OCUM_CONNECTION_FAILED, dataset.Status());
    EXPECT_EQ(KDSO::PRUNE_STATUS_MEMBER_NOT_REMOVED, member.Status());
    EXPECT_EQ(1, dataset.CountLogs("Failed to connect to OCUM server[ocum1], Login[ocumadmin]"));
}

// p1's copy s1 holds only an expired snapshot, so p1 goes; p2's copy s2 holds keep2, so p2 stays.
// One success and one failure give the mixed result 2.
TEST_F(Prune, MembersGoOnlyWhenTheirCopiesHoldNoValidBackup) {
    hostsim::DataSetMemberPruneRequest p1;
    Member(p1, "svm1:/p1", "m1");
    hostsim::DataSetMemberPruneRequest p2;
    Member(p2, "svm1:/p2", "m2");
    KDSO::DataSetMemberPruneInfo *members[] = {&p1, &p2};
    EXPECT_EQ(2, kdso_pruneDataSetMembers(members, 2, &util));
    EXPECT_EQ(KDSO::PRUNE_STATUS_MEMBER_REMOVED, p1.Status());
    EXPECT_EQ(KDSO::PRUNE_STATUS_MEMBER_NOT_REMOVED, p2.Status());
    EXPECT_EQ("1:svm1:/p2 1:svm1:/p3 2:svm2:/s1 2:svm2:/s2 2:svm2:/s3", DatasetMembers());
    // Both requests used one server object.
    sim::Lock lock(sim::WorldMutex());
    EXPECT_EQ(1, sim::TheWorld().counters.createdServers);
}

// Uses p1 because it is eligible for removal: p2 would be held back by its valid backup and the
// refused call would not be reached.
TEST_F(Prune, ARefusedMemberRemovalKeepsTheMemberRequestFailed) {
    sim::FailNext("DFMRemoveDatasetMembers", MO_ERR_SOCKET_CONNECT, "busy");
    hostsim::DataSetMemberPruneRequest p1;
    Member(p1, "svm1:/p1", "m1");
    KDSO::DataSetMemberPruneInfo *members[] = {&p1};
    EXPECT_EQ(1, kdso_pruneDataSetMembers(members, 1, &util));
    EXPECT_EQ(KDSO::PRUNE_STATUS_MEMBER_NOT_REMOVED, p1.Status());
    EXPECT_EQ(1, p1.CountLogs("Failed to remove member[svm1:/p1] from dataset/subscription "
                              "context[Gold]"));
    EXPECT_EQ("1:svm1:/p1 1:svm1:/p2 1:svm1:/p3 2:svm2:/s1 2:svm2:/s2 2:svm2:/s3",
              DatasetMembers());
}

// A scripted answer is used up by one read, in the order pushed. A buffer reported as too small is
// no failure, as the value is still read and the request runs on; a failed read ends its own
// request and leaves the next one to run.
TEST_F(Prune, UnreadableValuesEndOnlyTheirRequest) {
    hostsim::DataSetPruneRequest tooSmall;
    Dataset(tooSmall);
    tooSmall.Script().Push(Op::PruneGetText, Answer::TooSmall(9000));
    hostsim::DataSetPruneRequest failing;
    // The id is one the server does not know, which would otherwise count as deleted. The
    // not-deleted status checked below therefore proves that the failed read ended the request.
    Dataset(failing, "dsGone");
    failing.Script().Push(Op::PruneGetText, Answer::AsHost()); // the host info
    failing.Script().Push(Op::PruneGetText, Answer::Fail(1));  // the dataset id
    EXPECT_EQ(1, RunDatasets({&failing, &tooSmall}));
    EXPECT_EQ(KDSO::PRUNE_STATUS_DATASET_NOT_DELETED, failing.Status());
    EXPECT_EQ(1, failing.CountLogs("Failed to get information[2]"));
    EXPECT_EQ(1, failing.CountLogs("Failed to get information from db."));
    EXPECT_EQ(KDSO::PRUNE_STATUS_DATASET_NOT_DELETED, tooSmall.Status()); // read; m2 stays
    // The single removal call belongs to tooSmall, which drops m1 and m3 together and keeps m2.
    EXPECT_EQ(1, sim::CallCount("DFMRemoveDatasetMembers"));
}

// A null array is accepted with a count of 0. The result is 1 although no request failed, and both
// the opening and the closing line are still logged. They are looked up in the general log, as
// there is no request to hold them.
TEST_F(Prune, NoRequestsIsAFailure) {
    EXPECT_EQ(1, kdso_pruneDataSets(nullptr, 0, &util));
    EXPECT_EQ(1, kdtest::CountLogged("Request to prune [0] dataset/subscription contexts"));
    EXPECT_EQ(1, kdtest::CountLogged("Deleted [0] dataset/subscription contexts out of [0]"));
}

// Status 5 marks cases where the cleanup counts as done, including a service or node that is
// already missing; status 6 marks those that fail. Removing n2 from the two-node service would
// leave n1 alone, so the whole service goes (-1). With three nodes, removing n3 leaves 2, or 3 if
// the server refuses.
TEST_F(Prune, StorageServiceOutcomes) {
    struct Case {
        const char *name;
        std::function<void(sim::World &)> change;
        const char *nodeId;
        bool wish;
        int status;
        int nodesAfter; // -1: the service is gone
        const char *line;
    };
    // Adds n3 behind n2, so that deleting n3 still leaves a connected pair and takes the node path
    // instead of deleting the service.
    const auto threeNodes = [](sim::World &w) {
        sim::StorageService &service = Server(w).storageServices.at(0);
        service.nodes.push_back({"n3", "Mirror", {}});
        service.connections.push_back({"n2", "Backup", "n3", "Mirror", "mirror"});
    };
    const Case cases[] = {
        {"unknown service", [](sim::World &w) { Server(w).storageServices.clear(); }, "", false, 5,
         -1,
         "No information found for storage service Name:[GoldPolicy], Id:[ss1] from OCUM "
         "server[ocum1]. Treating the storage service as externally deleted."},
        {"node not on the service", nullptr, "n9", false, 5, 2,
         "Node [n9] not found on storage service [GoldPolicy]. Treating cleanup as successful."},
        {"whole service", nullptr, "", false, 5, -1,
         "Successfully deleted storage service name[GoldPolicy], id[ss1]."},
        {"a node of a two-node service deletes the service", nullptr, "n2", false, 5, -1,
         "Successfully deleted storage service name[GoldPolicy], id[ss1]."},
        {"a node of a three-node service", threeNodes, "n3", false, 5, 2,
         "Successfully deleted storage service node SSName[GoldPolicy], SSID[ss1], NodeId[n3]."},
        {"valid snapshot on a secondary blocks", nullptr, "n2", true, 6, 2,
         "Check if any of the secondary volumes contain valid snapshots."},
        {"listing refused",
         [](sim::World &) {
             sim::FailNext("DFMStorageServiceList", MO_ERR_SOCKET_CONNECT, "busy");
         },
         "", false, 6, 2, "Failed to get SSId[ss1]"},
        {"deletion refused",
         [](sim::World &) {
             sim::FailNext("DFMDeleteStorageService", MO_ERR_SOCKET_CONNECT, "busy");
         },
         "", false, 6, 2, "Found node [n2] on storage service [GoldPolicy]"},
        {"node deletion refused",
         [threeNodes](sim::World &w) {
             // Edit already holds the world lock while a change runs, so the helper is called
             // directly on the world passed in.
             threeNodes(w);
             sim::FailNext("DFMDeleteStorageServiceNode", MO_ERR_SOCKET_CONNECT, "busy");
         },
         "n3", false, 6, 3, "Found node [n3] on storage service [GoldPolicy]"},
        {"members of the node to validate cannot be listed",
         [](sim::World &w) {
             // With keep2 marked, no valid snapshot could block the deletion, so the failed member
             // listing alone explains the status.
             Server(w).markedSnapshots.insert("svm2:s2:keep2");
             sim::FailNext("DFMStorageServiceNodeMemberList", MO_ERR_SOCKET_CONNECT, "busy");
         },
         "n2", true, 6, 2, "Failed to get storage service members"},
    };
    kdsettings::SetAgentInt("nEnableSecondaryVolumeDeletionOnStorageServiceDeletion", 1);
    for (const Case &c : cases) {
        sim::ResetWorld();
        BuildPruneWorld();
        // The two cases with the wish set depend on this setting. Without it the snapshots on the
        // secondaries are not checked and the service would be deleted.
        kdsettings::SetAgentInt("nEnableSecondaryVolumeDeletionOnStorageServiceDeletion", 1);
        if (c.change)
            Edit(c.change);
        hostsim::StorageServicePruneRequest request;
        Service(request, c.nodeId);
        request.values.deleteSecondary = c.wish;
        RunServices({&request});
        EXPECT_EQ(c.status, request.Status()) << c.name;
        EXPECT_EQ(c.nodesAfter, ServiceNodes()) << c.name;
        // A line may land in the request's own log or in the general one, so the two counts are
        // added and must come to exactly one. The skip goes by the case's name, so renaming that
        // case would bring the log check back for it.
        if (std::string(c.name) != "deletion refused") {
            EXPECT_EQ(1, request.CountLogs(c.line) + kdtest::CountLogged(c.line)) << c.name;
        }
    }
}

// With every snapshot marked for expiration everything could go; a vserver name the array
// does not tell leaves every copy where it is, whichever entry point asks.
TEST_F(Prune, AnUnreadSystemNameKeepsEveryCopy) {
    const std::string everyMember = "1:svm1:/p1 1:svm1:/p2 1:svm1:/p3 2:svm2:/s1 2:svm2:/s2 "
                                    "2:svm2:/s3";
    // Looks at the copies themselves: a volume that lost its junction path could still be listed
    // as a dataset member, and the member list would not show it.
    const auto junctionsKept = [] {
        sim::Lock lock(sim::WorldMutex());
        for (const char *volume : {"s1", "s2", "s3"})
            if (VolumeOf(sim::TheWorld(), "svm2", volume).junctionPath.empty())
                return false;
        return true;
    };
    // Runs before each of the three entry points, so each one starts with its members and mounts
    // complete. Marking keep2 removes the valid-backup reason, which leaves the failing system
    // query as the cause of what is kept.
    const auto prepare = [] {
        sim::ResetWorld();
        BuildPruneWorld();
        Edit([](sim::World &w) { Server(w).markedSnapshots.insert("svm2:s2:keep2"); });
        // FailEvery rather than FailNext, so that a second query for the name cannot succeed.
        sim::FailEvery("GetSystemInformation", MO_ERR_SOCKET_CONNECT, "system busy");
    };

    prepare();
    hostsim::DataSetPruneRequest dataset;
    Dataset(dataset);
    EXPECT_EQ(1, RunDatasets({&dataset}));
    EXPECT_EQ(KDSO::PRUNE_STATUS_DATASET_NOT_DELETED, dataset.Status());
    EXPECT_EQ(everyMember, DatasetMembers());
    EXPECT_TRUE(junctionsKept());

    prepare();
    hostsim::DataSetMemberPruneRequest member;
    Member(member, "svm1:/p1", "m1");
    KDSO::DataSetMemberPruneInfo *members[] = {&member};
    EXPECT_EQ(1, kdso_pruneDataSetMembers(members, 1, &util));
    EXPECT_EQ(KDSO::PRUNE_STATUS_MEMBER_NOT_REMOVED, member.Status());
    EXPECT_EQ(everyMember, DatasetMembers());
    EXPECT_TRUE(junctionsKept());
    // Asks for at least one such line, not an exact number, so the message may repeat.
    EXPECT_LT(0, kdtest::CountLoggedContaining("Failed to read the system information of file "
                                               "server[svm2]: system busy. Volume[s1] is kept."));

    prepare();
    kdsettings::SetAgentInt("nEnableSecondaryVolumeDeletionOnStorageServiceDeletion", 1);
    hostsim::StorageServicePruneRequest service;
    Service(service, "n2");
    // The wish makes the run check n2's copies; without it the service could be deleted and the
    // unread name would not matter.
    service.values.deleteSecondary = true;
    EXPECT_EQ(1, RunServices({&service}));
    EXPECT_EQ(KDSO::PRUNE_STATUS_STORAGE_SERVICE_NOT_DELETED, service.Status());
    EXPECT_EQ(2, ServiceNodes());
}

// The setting is left untouched here, unlike in StorageServiceOutcomes. The same request for n2
// that is blocked by keep2 there now succeeds, because no member of the node is looked at.
TEST_F(Prune, SecondaryDeletionOnOcumNeedsTheSetting) {
    hostsim::StorageServicePruneRequest request;
    Service(request, "n2");
    request.values.deleteSecondary = true;
    EXPECT_EQ(0, RunServices({&request}));
    EXPECT_EQ(0, request.DeleteSecondaryAsked()); // not even asked without the setting
    EXPECT_EQ(0, sim::CallCount("DFMStorageServiceNodeMemberList"));
    EXPECT_EQ(KDSO::PRUNE_STATUS_STORAGE_SERVICE_DELETED, request.Status());
}

// For this server kind the wish is read and handed on as TRUE without listing the node's members,
// so the valid keep2 does not block the deletion.
TEST_F(Prune, ADfmServerPassesTheWishOnWithoutValidation) {
    Edit([](sim::World &w) { Server(w).kind = sim::ServerKind::Dfm7Mode; });
    hostsim::StorageServicePruneRequest request;
    Service(request, "n2");
    request.values.deleteSecondary = true;
    EXPECT_EQ(0, RunServices({&request}));
    EXPECT_EQ(1, request.DeleteSecondaryAsked());
    EXPECT_EQ(0, sim::CallCount("DFMStorageServiceNodeMemberList"));
    EXPECT_EQ(
        1, kdtest::CountLoggedContaining("StorageServiceNodeId[n2], DeleteSecondaryVolumes[TRUE]"));
    EXPECT_EQ(KDSO::PRUNE_STATUS_STORAGE_SERVICE_DELETED, request.Status());
}

// Both connections become mirrors, n1 to n2 to n3. The check for n3 follows them back to n1 and
// looks at the snapshots there, so keep2 on n2's volume s2 does not count and n3 can go.
TEST_F(Prune, AMirrorChainIsValidatedAtItsStart) {
    Edit([](sim::World &w) {
        sim::StorageService &service = Server(w).storageServices.at(0);
        service.connections = {{"n1", "Primary data", "n2", "Mirror", "mirror"},
                               {"n2", "Mirror", "n3", "Mirror2", "mirror"}};
        service.nodes.push_back({"n3", "Mirror2", {}});
        // The world gives n1 no members. p1 is added so that the check has a volume to look at,
        // and p1 holds no snapshots.
        service.nodes[0].members = {{"m1", "svm1:/p1", {"ds1"}, "n1"}};
    });
    kdsettings::SetAgentInt("nEnableSecondaryVolumeDeletionOnStorageServiceDeletion", 1);
    hostsim::StorageServicePruneRequest request;
    Service(request, "n3");
    request.values.deleteSecondary = true;
    EXPECT_EQ(0, RunServices({&request}));
    EXPECT_EQ(1, request.CountLogs("Mirror node deletion for PMM configuration. Validate "
                                   "snapshots on primary node [n1]"));
    EXPECT_EQ(KDSO::PRUNE_STATUS_STORAGE_SERVICE_DELETED, request.Status());
    EXPECT_EQ(2, ServiceNodes());
}

} // namespace
