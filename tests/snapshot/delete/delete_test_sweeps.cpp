// The fault sweeps of deletion and reconciliation: over a mixed world, each call that the clean
// run made is failed in turn, and every run's claims are held against the world.
//
// Deletion (7-mode, cluster, DFM and OCUM items, two Hyper-V LUN clones, one of them beside a
// snapshot of its name, a SnapVault base on the array and two under the DFM server (instances
// released, instances kept), two devices of one volume snapshot), once with the SnapVault bases
// and once without them (every item deleted in the clean run): every item not deleted has a
// code and a message and still holds its backup (its snapshot and backup instances, a Hyper-V
// backup its LUN clone) unless an item sharing it was deleted; the result is the one the items
// counted as deleted give (a DFM SnapVault base counts once its instances are gone); an item
// called deleted left nothing on the array or server. Reconciliation (moved backups, a
// secondary found by the part of its name after the last '.', and a snapshot really gone),
// once with the moved backup's snapshot removed from its new place as well: nothing holding a
// valid backup is reported absent, an item not answered keeps its state and says why (a code
// and a text this call set), an item whose backup is gone is reported or explained, and the
// result counts only answered items. Every fault lands: each faulted run is the clean one up
// to the call it fails.
//
// With KDSO_DELETE_SWEEP_REPORT set in the environment the tests print their figures.
#include "delete_test_world.h"
#include "fault_sweep_calls.h"
#include "host/EntryFrame.h"
#include "host/HostVocabulary.h"
#include "identify/LunCloneNames.h"
#include "ontap/OntapErrors.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using deletetest::Job;

using sweeptest::CallId;
using sweeptest::CallsSince;
using sweeptest::LogSize;
using sweeptest::RuleFiredAndClear;

struct Tally {
    int runs = 0;
    int notLanded = 0; // the rule matched no call (the faulted run took another path)
    std::vector<std::string> findings;
};

void Report(const char *name, const Tally &tally) {
    sweeptest::PrintFigures("KDSO_DELETE_SWEEP_REPORT",
                            std::string(name) + ": " + std::to_string(tally.runs) + " runs, " +
                                std::to_string(tally.findings.size()) + " broke a rule, " +
                                std::to_string(tally.notLanded) + " faults that matched no call",
                            tally.findings);
}

bool Holds(const std::string &system, const std::string &volume, const std::string &snapshot) {
    const std::vector<std::string> names = deletetest::SnapshotsOf(system, volume);
    return std::find(names.begin(), names.end(), snapshot) != names.end();
}

bool HasBackup(const std::string &server, int id) {
    const std::vector<int> ids = deletetest::BackupsOf(server);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A part of an item's backup, and whether the world still holds it.
struct Part {
    std::string name;
    std::function<bool()> held;
};

Part SnapshotPart(const std::string &system, const std::string &volume,
                  const std::string &snapshot) {
    return {system + ":" + volume + ":" + snapshot,
            [=] { return Holds(system, volume, snapshot); }};
}

Part BackupPart(const std::string &server, int id) {
    return {server + " backup " + std::to_string(id), [=] { return HasBackup(server, id); }};
}

Part LunPart(const std::string &system, const std::string &path) {
    return {system + ":" + path, [=] {
                sim::Lock lock(sim::WorldMutex());
                return sim::FindLun(*sim::FindSystem(sim::TheWorld(), system), path) != nullptr;
            }};
}

// One item of a sweep's world: how it is added, and what of it the world still holds.
struct SweepItem {
    const char *name;
    std::function<std::size_t(Job &)> add;
    std::function<std::string()> remains; // "" when nothing of it is left
    std::vector<Part> backup;             // what an item reported failed still holds
    bool snapVaultBase = false;           // stays on its file server by design
    // A SnapVault base counted though it stays at 21: the server let go of its instances.
    std::function<bool()> countedAtFailed;
};

// The LUN clone a Hyper-V backup made of svm1's LUN of the volume, for the snapshot name.
std::string HyperVCloneName(const std::string &snapshot, const std::string &volume) {
    std::string cloneName;
    GetLunCloneName(snapshot, "/vol/" + volume + "/lun1", 0, cloneName);
    return "/vol/" + volume + "/" + cloneName;
}

// The delete world with the LUN clones two Hyper-V backups made of svm1's LUNs: hv1 of volA
// (no snapshot of that name), bk1 of volB (the volume holds a snapshot of that name too).
void BuildDeleteSweepWorld() {
    deletetest::BuildDeleteWorld();
    deletetest::MoveOcumBackup();
    sim::Lock lock(sim::WorldMutex());
    sim::Vserver &svm1 = *sim::FindSystem(sim::TheWorld(), "svm1");
    for (const char *volume : {"volA", "volB"}) {
        sim::Lun clone = *sim::FindLun(svm1, "/vol/" + std::string(volume) + "/lun1");
        clone.cloneParent = clone.path;
        clone.path = HyperVCloneName(volume == std::string("volA") ? "hv1" : "bk1", volume);
        sim::FindVolume(svm1, volume)->luns.push_back(clone);
    }
}

std::string SnapshotRemains(const std::string &system, const std::string &volume,
                            const std::string &snapshot) {
    return Holds(system, volume, snapshot) ? system + ":" + volume + ":" + snapshot : "";
}

std::string DfmBackupRemains() {
    std::string left = SnapshotRemains("fas7", "vol9", "bk2");
    for (int id : {101, 102})
        if (HasBackup("dfm1", id))
            left += " backup " + std::to_string(id);
    return left;
}

std::string DfmBaseRemains() {
    const std::string left = SnapshotRemains("fas7", "vol9", "base");
    return HasBackup("dfm1", 103) ? left + " backup 103" : left;
}

std::string LunRemains(const std::string &path) {
    return LunPart("svm1", path).held() ? path : std::string();
}

std::size_t AddHyperV(Job &j, const std::string &volume, const std::string &snapshot) {
    const std::size_t i = j.Add("svm1", volume, snapshot, "/vol/" + volume + "/lun1");
    j.Edit(i, [](hostsim::ItemData &d) {
        d.stateFlags = SNAP_STATE_LUN_CLONE_INSTEAD_OF_SNAPSHOT | SNAP_STATE_HYPERV_SNAP_JOB;
    });
    return i;
}

const std::vector<SweepItem> &DeleteItems() {
    static const std::vector<Part> dfmBackup = {SnapshotPart("fas7", "vol9", "bk2"),
                                                BackupPart("dfm1", 101), BackupPart("dfm1", 102)};
    static const std::vector<Part> dfmBase = {SnapshotPart("fas7", "vol9", "base"),
                                              BackupPart("dfm1", 103)};
    static const std::vector<SweepItem> items = {
        {"cluster",
         [](Job &j) { return j.Add("svm1", "volA", "bk1", "/vol/volA/lun1"); },
         [] { return SnapshotRemains("svm1", "volA", "bk1"); },
         {SnapshotPart("svm1", "volA", "bk1")},
         false,
         {}},
        {"7-mode",
         [](Job &j) { return j.Add("fas7", "vol9", "bk1", "/vol/vol9/lun1"); },
         [] { return SnapshotRemains("fas7", "vol9", "bk1"); },
         {SnapshotPart("fas7", "vol9", "bk1")},
         false,
         {}},
        {"SnapVault base",
         [](Job &j) { return j.Add("fas7", "vol9", "base", "/vol/vol9/lun1"); },
         [] { return SnapshotRemains("fas7", "vol9", "base"); },
         {SnapshotPart("fas7", "vol9", "base")},
         true,
         {}},
        {"DFM",
         [](Job &j) {
             return j.AddDfm("bk2", {101, 102});
         },
         DfmBackupRemains,
         dfmBackup,
         false,
         {}},
        {"DFM, same snapshot",
         [](Job &j) {
             return j.AddDfm("bk2", {101, 102});
         },
         DfmBackupRemains,
         dfmBackup,
         false,
         {}},
        {"OCUM secondary, moved",
         [](Job &j) { return j.AddOcumSecondary("bk1"); },
         [] {
             return deletetest::MarkedOn("ocum1").count("svm2:volM:bk1") ? ""
                                                                         : "svm2:volM:bk1 unmarked";
         },
         {SnapshotPart("svm2", "volM", "bk1"), BackupPart("ocum1", 201)},
         false,
         {}},
        {"OCUM, 7-mode primary",
         [](Job &j) {
             const std::size_t i = j.AddDfm("bk1", {201});
             j.Edit(i, [](hostsim::ItemData &d) {
                 d.arrayName = "fas7b";
                 d.metadata[SM_MDT_SNAP_UUID] = {"fas7b|volV|bk1|/vol/volV/lun1"};
                 d.metadata[SM_MDT_DFM_CONTROL_HOST_ID] = {"31"};
             });
             return i;
         },
         [] { return SnapshotRemains("fas7b", "volV", "bk1"); },
         {SnapshotPart("fas7b", "volV", "bk1"), BackupPart("ocum1", 201)},
         false,
         {}},
        {"DFM, SnapVault base", [](Job &j) { return j.AddDfm("base", {103}); }, DfmBaseRemains,
         dfmBase, true, [] { return !HasBackup("dfm1", 103); }},
        {"DFM, SnapVault base of a replication destination",
         [](Job &j) {
             const std::size_t i = j.AddDfm("base", {103});
             j.Edit(i, [](hostsim::ItemData &d) { d.optionBits = SNAP_OPT_LREP_DESTINATION; });
             return i;
         },
         DfmBaseRemains,
         dfmBase,
         true,
         {}},
        // A Hyper-V backup is its LUN clone.
        {"Hyper-V",
         [](Job &j) { return AddHyperV(j, "volA", "hv1"); },
         [] { return LunRemains(HyperVCloneName("hv1", "volA")); },
         {LunPart("svm1", HyperVCloneName("hv1", "volA"))},
         false,
         {}},
        {"Hyper-V, with a snapshot",
         [](Job &j) { return AddHyperV(j, "volB", "bk1"); },
         [] {
             return LunRemains(HyperVCloneName("bk1", "volB")) +
                    SnapshotRemains("svm1", "volB", "bk1");
         },
         {LunPart("svm1", HyperVCloneName("bk1", "volB"))},
         false,
         {}},
    };
    return items;
}

std::vector<SweepItem> WithoutSnapVaultBases() {
    std::vector<SweepItem> items;
    for (const SweepItem &item : DeleteItems())
        if (!item.snapVaultBase)
            items.push_back(item);
    return items;
}

bool Shares(const SweepItem &item, const std::string &part) {
    return std::any_of(item.backup.begin(), item.backup.end(),
                       [&](const Part &p) { return p.name == part; });
}

// What an item not counted as deleted lost of its backup; a part it shares with an item
// counted as deleted went with that one.
std::string Lost(const std::vector<SweepItem> &items, const std::vector<bool> &counted,
                 std::size_t i) {
    std::string wrong;
    for (const Part &part : items[i].backup) {
        if (part.held())
            continue;
        bool tookIt = false;
        for (std::size_t j = 0; j < items.size(); ++j)
            tookIt = tookIt || (j != i && counted[j] && Shares(items[j], part.name));
        if (!tookIt)
            wrong += std::string("  ") + items[i].name + " reported failed, the world lost " +
                     part.name + "\n";
    }
    return wrong;
}

// What one delete run gave, for the clean run's checks.
struct DeleteOutcome {
    int result = -1;
    std::vector<int> states;
};

// Runs the deletion of the items over a fresh world; the findings of the run.
std::string DeleteRun(const std::vector<SweepItem> &items, const std::function<void()> &fault,
                      DeleteOutcome *outcome = nullptr) {
    BuildDeleteSweepWorld();
    Job job;
    for (const SweepItem &item : items)
        item.add(job);
    fault();
    const int result = job.Delete();
    if (outcome)
        *outcome = DeleteOutcome{result, job.States()};
    std::vector<bool> counted;
    for (std::size_t i = 0; i < items.size(); ++i)
        counted.push_back(job.Item(i).Status() == KDSO::SNAP_STATUS_DELETED ||
                          (items[i].countedAtFailed && items[i].countedAtFailed()));
    std::string wrong;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const SweepItem &item = items[i];
        const hostsim::ItemData data = job.Item(i).Data();
        if (data.status == KDSO::SNAP_STATUS_DELETED) {
            const std::string left = item.remains();
            if (!left.empty())
                wrong += std::string("  ") + item.name + " called deleted, the world holds " +
                         left + "\n";
        } else if (data.errorCode == 0 || data.errorText.empty()) {
            wrong += std::string("  ") + item.name + " not deleted (state " +
                     std::to_string(data.status) + ") says not why\n";
        }
        if (!counted[i])
            wrong += Lost(items, counted, i);
    }
    const int deleted = static_cast<int>(std::count(counted.begin(), counted.end(), true));
    const int expected = ComputeResultCode(deleted, static_cast<int>(items.size()));
    if (result != expected)
        wrong += "  result " + std::to_string(result) + " with " + std::to_string(deleted) +
                 " counted as deleted\n";
    return wrong;
}

typedef std::function<std::string(const std::function<void()> &)> Run;

// Fails each call of the clean run in turn, once with each error.
Tally Sweep(const Run &run) {
    Tally tally;
    std::size_t mark = 0;
    const std::string clean = run([&] { mark = LogSize(); });
    const std::vector<CallId> calls = CallsSince(mark);
    ++tally.runs;
    if (!clean.empty())
        tally.findings.push_back("clean run:\n" + clean);
    for (int error : {MO_ERR_INVALID_ARGUMENT, MO_ERR_CONNECTION}) {
        for (const CallId &call : calls) {
            const std::string found = run([&] { sweeptest::FailCall(call, error); });
            ++tally.runs;
            if (!RuleFiredAndClear())
                ++tally.notLanded;
            if (!found.empty())
                tally.findings.push_back(call.method + " #" + std::to_string(call.nth) + " error " +
                                         std::to_string(error) + ":\n" + found);
        }
    }
    return tally;
}

struct DeleteWorld {
    const char *name;
    std::function<std::vector<SweepItem>()> items;
    int cleanResult;
};

class DeleteSweep : public ::testing::TestWithParam<DeleteWorld> {};

TEST_P(DeleteSweep, EveryItemNotDeletedSaysWhyAndKeepsItsBackupAndNothingCalledDeletedRemains) {
    const std::vector<SweepItem> items = GetParam().items();
    // Without a fault everything but the SnapVault bases goes.
    DeleteOutcome clean;
    EXPECT_EQ("", DeleteRun(
                      items, [] {}, &clean));
    std::vector<int> expected;
    for (const SweepItem &item : items)
        expected.push_back(item.snapVaultBase ? KDSO::SNAP_STATUS_DELETE_FAILED
                                              : KDSO::SNAP_STATUS_DELETED);
    EXPECT_EQ(expected, clean.states);
    EXPECT_EQ(GetParam().cleanResult, clean.result);
    const Tally tally =
        Sweep([&](const std::function<void()> &fault) { return DeleteRun(items, fault); });
    Report((std::string("delete sweep ") + GetParam().name).c_str(), tally);
    EXPECT_GT(tally.runs, 30);
    EXPECT_EQ(0, tally.notLanded);
    EXPECT_TRUE(tally.findings.empty()) << sweeptest::Joined(tally.findings);
}

INSTANTIATE_TEST_SUITE_P(
    Worlds, DeleteSweep,
    ::testing::Values(DeleteWorld{"WithSnapVaultBases", DeleteItems, 2},
                      DeleteWorld{"WithoutSnapVaultBases", WithoutSnapVaultBases, 0}),
    [](const ::testing::TestParamInfo<DeleteWorld> &info) { return std::string(info.param.name); });

// Reconciliation: which items hold a valid backup, by what the world holds when the call
// starts.
struct ReconcileItem {
    const char *name;
    std::function<std::size_t(Job &)> add;
    std::function<bool()> holdsBackup;
};

std::function<bool()> Holding(const std::string &system, const std::string &volume,
                              const std::string &snapshot) {
    return [=] { return Holds(system, volume, snapshot); };
}

const std::vector<ReconcileItem> &ReconcileItems() {
    static const std::vector<ReconcileItem> items = {
        {"cluster", [](Job &j) { return j.Add("svm1", "volA", "bk1", "/vol/volA/lun1"); },
         Holding("svm1", "volA", "bk1")},
        {"7-mode", [](Job &j) { return j.Add("fas7", "vol9", "bk1", "/vol/vol9/lun1"); },
         Holding("fas7", "vol9", "bk1")},
        {"OCUM secondary, moved", [](Job &j) { return j.AddOcumSecondary("bk1"); },
         Holding("svm2", "volM", "bk1")},
        {"OCUM secondary, by suffix",
         [](Job &j) {
             const std::size_t i = j.AddOcumSecondary("daily.bk2");
             j.Edit(i,
                    [](hostsim::ItemData &d) { d.metadata[SM_MDT_EXT_BACKUP_INSTANCE] = {"202"}; });
             return i;
         },
         Holding("svm2", "volS", "bk2")},
        {"gone", [](Job &j) { return j.Add("svm1", "volB", "gone", "/vol/volB/lun1"); },
         Holding("svm1", "volB", "gone")},
    };
    return items;
}

// The reconcile world: the OCUM server moved backup 201, whose snapshot may since have gone
// from its new place too; then only the server's answer tells the item's backup is gone.
struct ReconcileWorld {
    const char *name;
    bool movedBackupGone;
};

std::string ReconcileRun(const ReconcileWorld &world, const std::function<void()> &fault,
                         std::vector<int> *states = nullptr) {
    deletetest::BuildDeleteWorld();
    deletetest::MoveOcumBackup();
    if (world.movedBackupGone)
        deletetest::RemoveSnapshot("svm2", "volM", "bk1");
    Job job;
    std::vector<bool> holds;
    for (const ReconcileItem &item : ReconcileItems()) {
        item.add(job);
        holds.push_back(item.holdsBackup());
    }
    std::vector<std::size_t> errorsBefore;
    for (std::size_t i = 0; i < ReconcileItems().size(); ++i)
        errorsBefore.push_back(job.Item(i).Data().errors.size());
    fault();
    const int result = job.Reconcile();
    if (states)
        *states = job.States();
    std::string wrong;
    int answered = 0;
    for (std::size_t i = 0; i < ReconcileItems().size(); ++i) {
        const ReconcileItem &item = ReconcileItems()[i];
        const hostsim::ItemData data = job.Item(i).Data();
        const bool gone = data.status == KDSO::SNAP_STATUS_NOT_ON_ARRAY;
        const bool saidWhy =
            data.errors.size() > errorsBefore[i] && data.errorCode != 0 && !data.errorText.empty();
        if (gone && holds[i])
            wrong += std::string("  ") + item.name + " holds its backup, reported absent\n";
        if (saidWhy && data.status != KDSO::SNAP_STATUS_SNAPPED)
            wrong += std::string("  ") + item.name + " not answered, its state changed to " +
                     std::to_string(data.status) + "\n";
        if (!saidWhy && !gone && !holds[i])
            wrong += std::string("  ") + item.name + " is gone, neither reported nor explained\n";
        answered += saidWhy ? 0 : 1;
    }
    const int expected = ComputeResultCode(answered, static_cast<int>(ReconcileItems().size()));
    if (result != expected)
        wrong += "  result " + std::to_string(result) + " with " + std::to_string(answered) +
                 " answered\n";
    return wrong;
}

class ReconcileSweep : public ::testing::TestWithParam<ReconcileWorld> {};

TEST_P(ReconcileSweep, NothingHoldingABackupIsReportedAbsent) {
    const ReconcileWorld &world = GetParam();
    std::vector<int> states;
    EXPECT_EQ("", ReconcileRun(
                      world, [] {}, &states));
    std::vector<int> expected(ReconcileItems().size(), KDSO::SNAP_STATUS_SNAPPED);
    expected.back() = KDSO::SNAP_STATUS_NOT_ON_ARRAY;
    if (world.movedBackupGone)
        expected[2] = KDSO::SNAP_STATUS_NOT_ON_ARRAY;
    EXPECT_EQ(expected, states);
    const Tally tally =
        Sweep([&](const std::function<void()> &fault) { return ReconcileRun(world, fault); });
    Report((std::string("reconcile sweep ") + world.name).c_str(), tally);
    EXPECT_GT(tally.runs, 10);
    EXPECT_EQ(0, tally.notLanded);
    EXPECT_TRUE(tally.findings.empty()) << sweeptest::Joined(tally.findings);
}

INSTANTIATE_TEST_SUITE_P(Worlds, ReconcileSweep,
                         ::testing::Values(ReconcileWorld{"MovedBackupKept", false},
                                           ReconcileWorld{"MovedBackupGone", true}),
                         [](const ::testing::TestParamInfo<ReconcileWorld> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
