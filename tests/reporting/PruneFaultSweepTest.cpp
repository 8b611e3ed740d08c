// A fault sweep of the three prune entry points: each runs once cleanly over a world whose
// copies still hold valid backups, counting the array and server calls, then once for every k
// with the k-th call failing. After each run nothing that holds a valid backup was removed,
// deleted, unmounted or reported deleted, every status the host was told is true on the
// server, and the result says how many requests were done (0 only when all were).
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

#include <memory>
#include <set>

namespace {

using namespace prunetest;

// The default prune world (m2's secondary s2 holds a valid backup), or the same with a third
// node "Backup" fed from s1 whose tertiary t1 holds a valid backup, which keeps m1 too.
enum class Topology { TwoNodes, ThreeNodes };
enum class Entry { DataSets, Members, Services };

struct SweepCase {
    Entry entry;
    Topology topology;
};

// Never entered among the marked snapshots, which is what makes it a valid backup.
const char *const kTertiaryBackup = "tkeep";

// Called before the clean run and again before each faulted one. Runs delete and unmount things,
// and the k-th call is the same call in each run only if all of them start from the same world.
void BuildWorld(Topology topology) {
    sim::ResetWorld();
    BuildPruneWorld();
    // Lets the deletion of a storage service reach the secondary volumes, so the Services runs
    // have something to unmount wrongly. It comes after the reset so that it holds for the run.
    kdsettings::SetAgentInt("nEnableSecondaryVolumeDeletionOnStorageServiceDeletion", 1);
    if (topology != Topology::ThreeNodes)
        return;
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
        // The service keeps its own list of nodes beside the dataset's, and the Services runs
        // delete a node from this one by its id, so "Backup" has to appear in both.
        service.nodes.push_back({"n3", "Backup", {{"c1", "svm2:/t1", {"ds1"}, "n3"}}});
        service.connections = {{"n1", "Primary data", "n2", "Vault", "vault"},
                               {"n2", "Vault", "n3", "Backup", "mirror"}};
        sim::Volume &t1 = VolumeOf(world, "svm2", "t1");
        t1.snapshots.push_back(sim::TakeSnapshot(t1, kTertiaryBackup, 0));
    });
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

// The requests asked and those told success; a success the server denies breaks a rule.
struct Tally {
    int asked;
    int done;
    // Refers to the caller's list, so broken claims land among the other broken rules and the
    // tally must not outlive that list.
    std::vector<std::string> &broken;

    // denied: the broken rule of a request told success, or "" when the server agrees.
    template <typename Request, typename Denied>
    void Claims(const std::vector<std::unique_ptr<Request>> &requests, int success, Denied denied) {
        // Each request counts as asked, but only one told success counts as done and is checked
        // against the server. The counts add up over successive calls.
        for (const auto &request : requests) {
            ++asked;
            if (request->Status() != success)
                continue;
            ++done;
            const std::string line = denied(*request);
            if (!line.empty())
                broken.push_back(line);
        }
    }
};

// One run of one entry point; the requests and what each one means.
class SweepJob {
  public:
    explicit SweepJob(const SweepCase &c) : m_case(c) {}

    // Meant to be called once for each job: the requests are appended to the job's lists, and
    // BrokenRules later reads their statuses, so a second run would mix the two.
    int Run() {
        switch (m_case.entry) {
        case Entry::DataSets: {
            // ds1 holds valid backups and must stay; the server does not know dsGone, so reporting
            // it deleted contradicts nothing. If only dsGone is told deleted, the result has to be
            // 2.
            for (const char *id : {"ds1", "dsGone"}) {
                auto request = std::make_unique<hostsim::DataSetPruneRequest>();
                request->SetServer("ocum1");
                request->values.datasetId = id;
                request->values.datasetName = "Gold";
                request->values.storageServiceId = "ss1";
                request->values.storageServiceName = "GoldPolicy";
                m_datasets.push_back(std::move(request));
            }
            // Plain pointers for the entry point; the job still owns the requests and keeps them
            // alive until their statuses have been read.
            std::vector<KDSO::DataSetPruneInfo *> objects;
            for (auto &request : m_datasets)
                objects.push_back(request.get());
            return kdso_pruneDataSets(objects.data(), static_cast<std::int16_t>(objects.size()),
                                      &m_util);
        }
        case Entry::Members: {
            // Builds svm1:/p1 with m1 up to svm1:/p3 with m3. m2 must always stay and m1 only when
            // there is a tertiary, so one call mixes members that may go with members that may
            // not.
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
            for (auto &request : m_members)
                objects.push_back(request.get());
            return kdso_pruneDataSetMembers(objects.data(),
                                            static_cast<std::int16_t>(objects.size()), &m_util);
        }
        case Entry::Services: {
            auto request = std::make_unique<hostsim::StorageServicePruneRequest>();
            request->SetServer("ocum1");
            request->values.storageServiceId = "ss1";
            request->values.storageServiceName = "GoldPolicy";
            // Picks the last node of the chain. Its volume, t1 or s2, holds a valid backup in
            // either topology, so the node must survive.
            request->values.nodeId = m_case.topology == Topology::ThreeNodes ? "n3" : "n2";
            request->values.deleteSecondary = true;
            m_services.push_back(std::move(request));
            // With a single request the result can only be 0 or 1; the 2 for partly done cannot
            // arise.
            KDSO::StorageServicePruneInfo *objects[] = {m_services.front().get()};
            return kdso_pruneStorageServices(objects, 1, &m_util);
        }
        }
        // Matches none of the results 0, 1 and 2 that BrokenRules may expect, so an unhandled
        // entry would show up as a broken rule.
        return -1;
    }

    // Every broken rule of the finished run, as a line.
    std::vector<std::string> BrokenRules(int result,
                                         const std::set<std::string> &validBefore) const {
        std::vector<std::string> broken;
        // This set was taken before the run, since afterwards a deleted volume or snapshot could
        // no longer be found to have been valid.
        for (const std::string &volume : validBefore)
            if (Unmounted(volume))
                broken.push_back("svm2:/" + volume + " holds a valid backup and was unmounted");
        // Members whose copies hold a valid backup, and the dataset and node holding them.
        std::vector<std::string> kept = {"svm1:/p2", "svm2:/s2"};
        // A valid backup on t1 holds the whole chain that leads to it: p1, s1 and t1. p3 is in
        // neither list because s3 has no snapshots, so m3 may go.
        if (m_case.topology == Topology::ThreeNodes)
            kept.insert(kept.end(), {"svm1:/p1", "svm2:/s1", "svm2:/t1"});
        for (const std::string &member : kept)
            if (!HoldsMember(member))
                broken.push_back(member + " was removed though a copy holds a valid backup");
        if (!DatasetExists("ds1"))
            broken.push_back("dataset ds1 was deleted though it holds valid backups");
        // n2 is checked even when the request names n3, so a deletion that reaches too far along
        // the chain is caught too.
        std::vector<std::string> nodes = {"n2"};
        if (m_case.topology == Topology::ThreeNodes)
            nodes.push_back("n3");
        for (const std::string &node : nodes)
            if (!ServiceNodeExists(node))
                broken.push_back("node " + node +
                                 " was deleted though its volumes hold valid backups");
        // A job fills only the list of its own entry point. The other two are empty and add
        // nothing, so all three can be tallied without asking which entry ran.
        Tally tally{0, 0, broken};
        tally.Claims(m_datasets, KDSO::PRUNE_STATUS_DATASET_DELETED, [](const auto &request) {
            const std::string id = request.values.datasetId.value();
            return DatasetExists(id) ? "dataset " + id + " reported deleted but still there" : "";
        });
        tally.Claims(m_members, KDSO::PRUNE_STATUS_MEMBER_REMOVED, [](const auto &request) {
            const std::string name = request.values.memberName.value();
            return HoldsMember(name) ? "member " + name + " reported removed but still there" : "";
        });
        tally.Claims(m_services, KDSO::PRUNE_STATUS_STORAGE_SERVICE_DELETED,
                     [](const auto &request) {
                         const std::string node = request.values.nodeId.value();
                         // An empty string means the server agrees that the node is gone; any text
                         // becomes a broken rule.
                         return ServiceNodeExists(node)
                                    ? "node " + node + " reported deleted but still there"
                                    : "";
                     });
        const int done = tally.done, asked = tally.asked;
        // For the two dataset requests, none done expects 1, one of two expects 2 and both expect
        // 0. Testing for none done first means that a run without requests would expect 1, not 0.
        const int expected = done == 0 ? 1 : done == asked ? 0 : 2;
        if (result != expected)
            broken.push_back("result " + std::to_string(result) + " though " +
                             std::to_string(done) + " of " + std::to_string(asked) +
                             " requests were done");
        return broken;
    }

  private:
    SweepCase m_case;
    hostsim::OSUtil m_util{4343};
    std::vector<std::unique_ptr<hostsim::DataSetPruneRequest>> m_datasets;
    std::vector<std::unique_ptr<hostsim::DataSetMemberPruneRequest>> m_members;
    std::vector<std::unique_ptr<hostsim::StorageServicePruneRequest>> m_services;
};

// Also serves as the test name suffix, where GoogleTest accepts only letters, digits and
// underscores, hence the run-together words.
std::string Name(const SweepCase &c) {
    const char *entry = c.entry == Entry::DataSets  ? "DataSets"
                        : c.entry == Entry::Members ? "Members"
                                                    : "StorageServices";
    return std::string(entry) + (c.topology == Topology::ThreeNodes ? "WithATertiary" : "");
}

class PruneFaultSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(PruneFaultSweep, NothingHoldingAValidBackupGoes) {
    const SweepCase c = GetParam();
    BuildWorld(c.topology);
    // Taken from the untouched world and used for the clean run and every faulted one, which works
    // because each rebuild gives the same world.
    const std::set<std::string> valid = VolumesWithValidBackups();
    // With an empty set the check for unmounted volumes would pass without checking anything.
    ASSERT_FALSE(valid.empty());
    std::vector<sweeptest::CallId> calls;
    {
        SweepJob clean(c);
        const int result = clean.Run();
        const std::vector<std::string> broken = clean.BrokenRules(result, valid);
        // The message is evaluated only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(broken.empty()) << broken.front();
        // Read after the clean run has finished; this list decides how many faulted runs follow
        // and which call each of them fails.
        calls = sweeptest::CallsSince(0);
    }
    ASSERT_FALSE(calls.empty());

    // The faulted run is the clean one up to the call, so every fault lands.
    int notLanded = 0;
    std::vector<std::string> broken;
    for (std::size_t k = 0; k < calls.size(); ++k) {
        // Undoes what the run before it changed. The fault is armed only after the rebuild, so
        // that it meets the calls of the job itself.
        BuildWorld(c.topology);
        sweeptest::FailCall(calls[k]);
        SweepJob job(c);
        const int result = job.Run();
        // Names the failed call both by its place in the whole run, counted from 1, and by its
        // occurrence among calls of the same method.
        const std::string which = "call " + std::to_string(k + 1) + " (" + calls[k].method + " #" +
                                  std::to_string(calls[k].nth) + "): ";
        // A run whose fault never fired proves nothing about failures, so it is noted as such and
        // its rules are not examined. The query also clears the rule before the next round.
        if (!sweeptest::RuleFiredAndClear()) {
            ++notLanded;
            broken.push_back(which + "the fault matched no call\n");
        }
        for (const std::string &line : job.BrokenRules(result, valid))
            broken.push_back(which + line + "\n");
    }
    // The list also holds a line for each fault that matched no call, so those are subtracted: 5
    // lines with 2 such faults are printed as 3 and 2.
    sweeptest::PrintFigures("KDSO_PRUNE_SWEEP_REPORT",
                            Name(c) + ": " + std::to_string(calls.size()) + " runs, " +
                                std::to_string(broken.size() - notLanded) + " broke a rule, " +
                                std::to_string(notLanded) + " faults that matched no call",
                            broken);
    // Fails for broken rules and for faults that matched no call alike, so the sweep cannot pass
    // by missing its targets.
    EXPECT_TRUE(broken.empty()) << sweeptest::Joined(broken);
}

// Each entry point runs over both topologies, because a tertiary changes which members and nodes
// have to survive.
INSTANTIATE_TEST_SUITE_P(Prune, PruneFaultSweep,
                         ::testing::Values(SweepCase{Entry::DataSets, Topology::TwoNodes},
                                           SweepCase{Entry::DataSets, Topology::ThreeNodes},
                                           SweepCase{Entry::Members, Topology::TwoNodes},
                                           SweepCase{Entry::Members, Topology::ThreeNodes},
                                           SweepCase{Entry::Services, Topology::TwoNodes},
                                           SweepCase{Entry::Services, Topology::ThreeNodes}),
                         [](const ::testing::TestParamInfo<SweepCase> &info) {
                             return Name(info.param);
                         });

} // namespace
