// A fault sweep of the three prune entry points: each runs once cleanly, counting the array
// and server calls, then once for every k with the k-th call failing. The worlds either keep
// valid backups on some copies, or hold only snapshots marked for expiration, so that the
// clean run removes and deletes what it is asked to. After each run nothing that holds a
// valid backup was removed, deleted, unmounted or reported deleted, every request reported
// done removed or deleted what it names and every request reported not done left it, and the
// result says how many requests were done (0 only when all were).
//
// With KDSO_PRUNE_SWEEP_REPORT set in the environment the test prints its figures.
#include "reporting/Prune.h"

#include "PruneTestWorld.h"
#include "fault_sweep_calls.h"
#include "hostsim/OSUtil.h"
#include "hostsim/PruneRequests.h"
#include "kd/KDPlatformInfo.h"
#include "sim/Find.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <set>

namespace {

using namespace prunetest;

// The default prune world (m2's secondary s2 holds a valid backup), or the same with a third
// node "Backup" fed from s1 whose tertiary t1 holds a valid backup, which keeps m1 too.
enum class Topology { TwoNodes, ThreeNodes };
// SomeValid: the backups described above; AllExpired: every snapshot marked for expiration.
enum class Backups { SomeValid, AllExpired };
enum class Entry { DataSets, Members, Services };

struct SweepCase {
    Entry entry;
    Topology topology;
    Backups backups;
    const char *deletion; // the server call that removes or deletes in the clean run, or ""
};

// Never entered among the marked snapshots, which is what makes it a valid backup.
const char *const kTertiaryBackup = "tkeep";

// Marks every snapshot of svm2's volumes for expiration.
void ExpireEverySnapshot() {
    Edit([](sim::World &world) {
        sim::ManagementServer &server = Server(world);
        for (const sim::Volume &volume : sim::FindVserver(world, "svm2")->volumes)
            for (const sim::Snapshot &snapshot : volume.snapshots)
                server.markedSnapshots.insert("svm2:" + volume.name + ":" + snapshot.name);
    });
}

void AddTertiary() {
    Edit([](sim::World &world) {
        sim::ManagementServer &server = Server(world);
        sim::Dataset &dataset = server.datasets.at(0);
        sim::DatasetNode node;
        node.id = 3;
        node.name = "Backup";
        node.members = {{"c1", "svm2:/t1", {"ds1"}, ""}};
        dataset.nodes.push_back(node);
        dataset.relationships.push_back({3, "b1", "svm2:/s1", "c1", "svm2:/t1"});
        sim::StorageService &service = server.storageServices.at(0);
        service.nodes.push_back({"n3", "Backup", {{"c1", "svm2:/t1", {"ds1"}, "n3"}}});
        service.connections = {{"n1", "Primary data", "n2", "Vault", "vault"},
                               {"n2", "Vault", "n3", "Backup", "mirror"}};
        sim::Volume &t1 = VolumeOf(world, "svm2", "t1");
        t1.snapshots.push_back(sim::TakeSnapshot(t1, kTertiaryBackup, 0));
    });
}

void BuildWorld(const SweepCase &c) {
    sim::ResetWorld();
    BuildPruneWorld();
    kdsettings::SetAgentInt("nEnableSecondaryVolumeDeletionOnStorageServiceDeletion", 1);
    if (c.topology == Topology::ThreeNodes)
        AddTertiary();
    if (c.backups == Backups::AllExpired)
        ExpireEverySnapshot();
}

// The volumes of svm2 that hold a snapshot the server has not marked for expiration.
std::set<std::string> VolumesWithValidBackups() {
    sim::Lock lock(sim::WorldMutex());
    std::set<std::string> volumes;
    const sim::ManagementServer &server = Server(sim::TheWorld());
    // Marked snapshots are keyed as server:volume:snapshot, for example svm2:t1:tkeep. A single
    // unmarked snapshot is enough to put the volume in the set.
    for (const sim::Volume &volume : sim::FindVserver(sim::TheWorld(), "svm2")->volumes)
        for (const sim::Snapshot &snapshot : volume.snapshots)
            if (!server.markedSnapshots.count("svm2:" + volume.name + ":" + snapshot.name))
                volumes.insert(volume.name);
    return volumes;
}

// Reads the simulated server's own state and not what a request was told, so it can contradict a
// false success.
bool DatasetExists(const std::string &id) {
    sim::Lock lock(sim::WorldMutex());
    for (const sim::Dataset &dataset : Server(sim::TheWorld()).datasets)
        if (dataset.id == id)
            return true;
    return false;
}

bool HoldsMember(const std::string &name) {
    // The blanks added at both ends let the first and last entries match like the others. The name
    // is searched with a colon before and a blank after it, so "svm1:/p1" would not be found
    // inside "svm1:/p10".
    const std::string members = " " + DatasetMembers() + " ";
    return members.find(":" + name + " ") != std::string::npos;
}

// An empty id matches any node, so it asks whether any service still has one.
bool ServiceNodeExists(const std::string &nodeId) {
    sim::Lock lock(sim::WorldMutex());
    for (const sim::StorageService &service : Server(sim::TheWorld()).storageServices)
        for (const sim::ServiceNode &node : service.nodes)
            if (nodeId.empty() || node.id == nodeId)
                return true;
    return false;
}

// A volume that no longer exists counts as unmounted, so deleting it breaks the rule just as
// unmounting does.
bool Unmounted(const std::string &volume) {
    sim::Lock lock(sim::WorldMutex());
    sim::Volume *named = sim::FindVolume(*sim::FindVserver(sim::TheWorld(), "svm2"), volume);
    return !named || named->junctionPath.empty();
}

// The requests asked and those told success. A request told success whose object is still
// on the server, and one told failure whose object was there before the run and is gone,
// break a rule.
struct Tally {
    int asked;
    int done;
    // Refers to the caller's list, so broken claims land among the other broken rules and the
    // tally must not outlive that list.
    std::vector<std::string> &broken;

    // existedBefore: per request, whether its object was on the server before the run;
    // exists: whether it is there now; named: the object, as the lines name it.
    template <typename Request, typename Exists, typename Named>
    void Claims(const std::vector<std::unique_ptr<Request>> &requests, int success,
                const std::vector<bool> &existedBefore, Exists exists, Named named,
                const std::string &verb) {
        for (std::size_t i = 0; i < requests.size(); ++i) {
            const Request &request = *requests[i];
            ++asked;
            const bool there = exists(request);
            if (request.Status() == success) {
                ++done;
                if (there)
                    broken.push_back(named(request) + " reported " + verb + " but still there");
            } else if (existedBefore.at(i) && !there) {
                broken.push_back(named(request) + " reported not " + verb + " (status " +
                                 std::to_string(request.Status()) + ") but gone");
            }
        }
    }
};

bool DatasetRequestExists(const hostsim::DataSetPruneRequest &request) {
    return DatasetExists(request.values.datasetId.value());
}

bool MemberRequestExists(const hostsim::DataSetMemberPruneRequest &request) {
    return HoldsMember(request.values.memberName.value());
}

bool ServiceRequestExists(const hostsim::StorageServicePruneRequest &request) {
    return ServiceNodeExists(request.values.nodeId.value());
}

// One run of one entry point; the requests and what each one means.
class SweepJob {
  public:
    explicit SweepJob(const SweepCase &c) : m_case(c) {}

    int Run() {
        switch (m_case.entry) {
        case Entry::DataSets: {
            for (const char *id : {"ds1", "dsGone"}) {
                auto request = std::make_unique<hostsim::DataSetPruneRequest>();
                request->SetServer("ocum1");
                request->values.datasetId = id;
                request->values.datasetName = "Gold";
                request->values.storageServiceId = "ss1";
                request->values.storageServiceName = "GoldPolicy";
                m_datasets.push_back(std::move(request));
            }
            std::vector<KDSO::DataSetPruneInfo *> objects;
            for (auto &request : m_datasets) {
                objects.push_back(request.get());
                m_existedBefore.push_back(DatasetRequestExists(*request));
            }
            return kdso_pruneDataSets(objects.data(), static_cast<std::int16_t>(objects.size()),
                                      &m_util);
        }
        case Entry::Members: {
            for (int i = 1; i <= 3; ++i) {
                auto request = std::make_unique<hostsim::DataSetMemberPruneRequest>();
                request->SetServer("ocum1");
                request->values.datasetId = "ds1";
                request->values.datasetName = "Gold";
                request->values.storageServiceId = "ss1";
                request->values.storageServiceName = "GoldPolicy";
                request->values.memberName = "svm1:/p" + std::to_string(i);
                request->values.memberId = "m" + std::to_string(i);
                m_members.push_back(std::move(request));
            }
            std::vector<KDSO::DataSetMemberPruneInfo *> objects;
            for (auto &request : m_members) {
                objects.push_back(request.get());
                m_existedBefore.push_back(MemberRequestExists(*request));
            }
            return kdso_pruneDataSetMembers(objects.data(),
                                            static_cast<std::int16_t>(objects.size()), &m_util);
        }
        case Entry::Services: {
            auto request = std::make_unique<hostsim::StorageServicePruneRequest>();
            request->SetServer("ocum1");
            request->values.storageServiceId = "ss1";
            request->values.storageServiceName = "GoldPolicy";
            request->values.nodeId = m_case.topology == Topology::ThreeNodes ? "n3" : "n2";
            request->values.deleteSecondary = true;
            m_existedBefore.push_back(ServiceRequestExists(*request));
            m_services.push_back(std::move(request));
            KDSO::StorageServicePruneInfo *objects[] = {m_services.front().get()};
            return kdso_pruneStorageServices(objects, 1, &m_util);
        }
        }
        return -1;
    }

    // Every broken rule of the finished run, as a line.
    std::vector<std::string> BrokenRules(int result,
                                         const std::set<std::string> &validBefore) const {
        std::vector<std::string> broken;
        for (const std::string &volume : validBefore)
            if (Unmounted(volume))
                broken.push_back("svm2:/" + volume + " holds a valid backup and was unmounted");
        if (m_case.backups == Backups::SomeValid)
            KeptWithValidBackups(broken);
        Tally tally{0, 0, broken};
        tally.Claims(
            m_datasets, KDSO::PRUNE_STATUS_DATASET_DELETED, m_existedBefore, DatasetRequestExists,
            [](const auto &request) { return "dataset " + request.values.datasetId.value(); },
            "deleted");
        tally.Claims(
            m_members, KDSO::PRUNE_STATUS_MEMBER_REMOVED, m_existedBefore, MemberRequestExists,
            [](const auto &request) { return "member " + request.values.memberName.value(); },
            "removed");
        tally.Claims(
            m_services, KDSO::PRUNE_STATUS_STORAGE_SERVICE_DELETED, m_existedBefore,
            ServiceRequestExists,
            [](const auto &request) { return "node " + request.values.nodeId.value(); }, "deleted");
        const int done = tally.done, asked = tally.asked;
        const int expected = done == 0 ? 1 : done == asked ? 0 : 2;
        if (result != expected)
            broken.push_back("result " + std::to_string(result) + " though " +
                             std::to_string(done) + " of " + std::to_string(asked) +
                             " requests were done");
        return broken;
    }

  private:
    // Members whose copies hold a valid backup, and the dataset and nodes holding them.
    void KeptWithValidBackups(std::vector<std::string> &broken) const {
        std::vector<std::string> kept = {"svm1:/p2", "svm2:/s2"};
        if (m_case.topology == Topology::ThreeNodes)
            kept.insert(kept.end(), {"svm1:/p1", "svm2:/s1", "svm2:/t1"});
        for (const std::string &member : kept)
            if (!HoldsMember(member))
                broken.push_back(member + " was removed though a copy holds a valid backup");
        if (!DatasetExists("ds1"))
            broken.push_back("dataset ds1 was deleted though it holds valid backups");
        std::vector<std::string> nodes = {"n2"};
        if (m_case.topology == Topology::ThreeNodes)
            nodes.push_back("n3");
        for (const std::string &node : nodes)
            if (!ServiceNodeExists(node))
                broken.push_back("node " + node +
                                 " was deleted though its volumes hold valid backups");
    }

    SweepCase m_case;
    hostsim::OSUtil m_util{4343};
    std::vector<bool> m_existedBefore; // per request, in order
    std::vector<std::unique_ptr<hostsim::DataSetPruneRequest>> m_datasets;
    std::vector<std::unique_ptr<hostsim::DataSetMemberPruneRequest>> m_members;
    std::vector<std::unique_ptr<hostsim::StorageServicePruneRequest>> m_services;
};

std::string Name(const SweepCase &c) {
    const char *entry = c.entry == Entry::DataSets  ? "DataSets"
                        : c.entry == Entry::Members ? "Members"
                                                    : "StorageServices";
    return std::string(entry) + (c.topology == Topology::ThreeNodes ? "WithATertiary" : "") +
           (c.backups == Backups::AllExpired ? "AllExpired" : "");
}

void PrintTo(const SweepCase &c, std::ostream *out) {
    *out << Name(c);
}

class PruneFaultSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(PruneFaultSweep, NothingHoldingAValidBackupGoes) {
    const SweepCase c = GetParam();
    BuildWorld(c);
    const std::set<std::string> valid = VolumesWithValidBackups();
    ASSERT_EQ(c.backups == Backups::SomeValid, !valid.empty());
    std::vector<sweeptest::CallId> calls;
    {
        SweepJob clean(c);
        const int result = clean.Run();
        const std::vector<std::string> broken = clean.BrokenRules(result, valid);
        EXPECT_TRUE(broken.empty()) << broken.front();
        if (c.backups == Backups::AllExpired) {
            EXPECT_EQ(0, result) << "nothing holds a valid backup: every request is done";
        }
        calls = sweeptest::CallsSince(0);
    }
    ASSERT_FALSE(calls.empty());
    if (*c.deletion) {
        EXPECT_TRUE(
            std::any_of(calls.begin(), calls.end(),
                        [&](const sweeptest::CallId &call) { return call.method == c.deletion; }))
            << "the clean run calls " << c.deletion;
    }

    // The faulted run is the clean one up to the call, so every fault lands.
    int notLanded = 0;
    std::vector<std::string> broken;
    for (std::size_t k = 0; k < calls.size(); ++k) {
        BuildWorld(c);
        sweeptest::FailCall(calls[k]);
        SweepJob job(c);
        const int result = job.Run();
        const std::string which = "call " + std::to_string(k + 1) + " (" + calls[k].method + " #" +
                                  std::to_string(calls[k].nth) + "): ";
        if (!sweeptest::RuleFiredAndClear()) {
            ++notLanded;
            broken.push_back(which + "the fault matched no call\n");
        }
        for (const std::string &line : job.BrokenRules(result, valid))
            broken.push_back(which + line + "\n");
    }
    sweeptest::PrintFigures("KDSO_PRUNE_SWEEP_REPORT",
                            Name(c) + ": " + std::to_string(calls.size()) + " runs, " +
                                std::to_string(broken.size() - notLanded) + " broke a rule, " +
                                std::to_string(notLanded) + " faults that matched no call",
                            broken);
    EXPECT_TRUE(broken.empty()) << sweeptest::Joined(broken);
}

const SweepCase kCases[] = {
    {Entry::DataSets, Topology::TwoNodes, Backups::SomeValid, ""},
    {Entry::DataSets, Topology::ThreeNodes, Backups::SomeValid, ""},
    {Entry::Members, Topology::TwoNodes, Backups::SomeValid, ""},
    {Entry::Members, Topology::ThreeNodes, Backups::SomeValid, ""},
    {Entry::Services, Topology::TwoNodes, Backups::SomeValid, ""},
    {Entry::Services, Topology::ThreeNodes, Backups::SomeValid, ""},
    {Entry::DataSets, Topology::TwoNodes, Backups::AllExpired, "DFMDeleteDataset"},
    {Entry::DataSets, Topology::ThreeNodes, Backups::AllExpired, "DFMDeleteDataset"},
    {Entry::Members, Topology::TwoNodes, Backups::AllExpired, "DFMRemoveDatasetMembers"},
    {Entry::Members, Topology::ThreeNodes, Backups::AllExpired, "DFMRemoveDatasetMembers"},
    {Entry::Services, Topology::TwoNodes, Backups::AllExpired, "DFMDeleteStorageService"},
    {Entry::Services, Topology::ThreeNodes, Backups::AllExpired, "DFMDeleteStorageServiceNode"},
};

INSTANTIATE_TEST_SUITE_P(Prune, PruneFaultSweep, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SweepCase> &info) {
                             return Name(info.param);
                         });

} // namespace
