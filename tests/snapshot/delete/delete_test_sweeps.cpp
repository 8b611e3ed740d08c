// The fault sweeps of deletion and reconciliation: over a mixed world, each call that the clean
// run made is failed in turn, and every run's claims are held against the world.
//
// Deletion (7-mode, cluster, DFM and OCUM items, a Hyper-V LUN clone, a SnapVault base on the
// array and two under the DFM server (instances released, instances kept), two devices of one
// volume snapshot): every item not deleted has a code and a message; the result is the one the
// deleted items give; an item called deleted left nothing on the array or server. Reconciliation
// (moved backups, a secondary found by the part of its name after the last '.', and a snapshot
// really gone): nothing holding a valid backup is reported absent, an item not answered keeps its
// state and says why (a code and a text this call set), and the result counts only answered items.
// Every fault lands: each faulted run is the clean one up to the call it fails.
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

// One item of a sweep's world: how it is added, and what of it the world still holds.
struct SweepItem {
    const char *name;
    std::function<std::size_t(Job &)> add;
    std::function<std::string()> remains; // "" when nothing of it is left
};

std::string HyperVCloneName() {
    std::string cloneName;
    GetLunCloneName("hv1", "/vol/volA/lun1", 0, cloneName);
    return "/vol/volA/" + cloneName;
}

// The delete world with the LUN clone a Hyper-V backup made of svm1:/vol/volA/lun1.
void BuildDeleteSweepWorld() {
    deletetest::BuildDeleteWorld();
    deletetest::MoveOcumBackup();
    sim::Lock lock(sim::WorldMutex());
    sim::Vserver &svm1 = *sim::FindSystem(sim::TheWorld(), "svm1");
    sim::Lun clone = *sim::FindLun(svm1, "/vol/volA/lun1");
    clone.path = HyperVCloneName();
    clone.cloneParent = "/vol/volA/lun1";
    sim::FindVolume(svm1, "volA")->luns.push_back(clone);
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

const std::vector<SweepItem> &DeleteItems() {
    static const std::vector<SweepItem> items = {
        {"cluster", [](Job &j) { return j.Add("svm1", "volA", "bk1", "/vol/volA/lun1"); },
         [] { return SnapshotRemains("svm1", "volA", "bk1"); }},
        {"7-mode", [](Job &j) { return j.Add("fas7", "vol9", "bk1", "/vol/vol9/lun1"); },
         [] { return SnapshotRemains("fas7", "vol9", "bk1"); }},
        {"SnapVault base", [](Job &j) { return j.Add("fas7", "vol9", "base", "/vol/vol9/lun1"); },
         [] { return SnapshotRemains("fas7", "vol9", "base"); }},
        {"DFM",
         [](Job &j) {
             return j.AddDfm("bk2", {101, 102});
         },
         DfmBackupRemains},
        {"DFM, same snapshot",
         [](Job &j) {
             return j.AddDfm("bk2", {101, 102});
         },
         DfmBackupRemains},
        {"OCUM secondary, moved", [](Job &j) { return j.AddOcumSecondary("bk1"); },
         [] {
             return deletetest::MarkedOn("ocum1").count("svm2:volM:bk1") ? ""
                                                                         : "svm2:volM:bk1 unmarked";
         }},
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
         [] { return SnapshotRemains("fas7b", "volV", "bk1"); }},
        {"DFM, SnapVault base", [](Job &j) { return j.AddDfm("base", {103}); }, DfmBaseRemains},
        {"DFM, SnapVault base of a replication destination",
         [](Job &j) {
             const std::size_t i = j.AddDfm("base", {103});
             j.Edit(i, [](hostsim::ItemData &d) { d.optionBits = SNAP_OPT_LREP_DESTINATION; });
             return i;
         },
         DfmBaseRemains},
        {"Hyper-V",
         [](Job &j) {
             const std::size_t i = j.Add("svm1", "volA", "hv1", "/vol/volA/lun1");
             j.Edit(i, [](hostsim::ItemData &d) {
                 d.stateFlags =
                     SNAP_STATE_LUN_CLONE_INSTEAD_OF_SNAPSHOT | SNAP_STATE_HYPERV_SNAP_JOB;
             });
             return i;
         },
         [] {
             sim::Lock lock(sim::WorldMutex());
             sim::Vserver &svm1 = *sim::FindSystem(sim::TheWorld(), "svm1");
             return sim::FindLun(svm1, HyperVCloneName()) ? HyperVCloneName() : std::string();
         }},
    };
    return items;
}

// Runs the deletion over a fresh world; the findings of the run. states, when given, receives
// the items' states.
std::string DeleteRun(const std::function<void()> &fault, std::vector<int> *states = nullptr) {
    BuildDeleteSweepWorld();
    Job job;
    for (const SweepItem &item : DeleteItems())
        item.add(job);
    fault();
    const int result = job.Delete();
    if (states)
        *states = job.States();
    std::string wrong;
    int deleted = 0;
    for (std::size_t i = 0; i < DeleteItems().size(); ++i) {
        const SweepItem &item = DeleteItems()[i];
        const hostsim::ItemData data = job.Item(i).Data();
        if (data.status == KDSO::SNAP_STATUS_DELETED) {
            ++deleted;
            const std::string left = item.remains();
            if (!left.empty())
                wrong += std::string("  ") + item.name + " called deleted, the world holds " +
                         left + "\n";
        } else if (data.errorCode == 0 || data.errorText.empty()) {
            wrong += std::string("  ") + item.name + " not deleted (state " +
                     std::to_string(data.status) + ") says not why\n";
        }
    }
    const int expected = ComputeResultCode(deleted, static_cast<int>(DeleteItems().size()));
    if (result != expected)
        wrong += "  result " + std::to_string(result) + " with " + std::to_string(deleted) +
                 " deleted\n";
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

TEST(DeleteSweep, EveryItemNotDeletedSaysWhyAndNothingCalledDeletedRemains) {
    // Without a fault everything but the SnapVault bases goes.
    std::vector<int> states;
    EXPECT_EQ("", DeleteRun([] {}, &states));
    std::vector<int> expected(DeleteItems().size(), KDSO::SNAP_STATUS_DELETED);
    expected[2] = expected[7] = expected[8] = KDSO::SNAP_STATUS_DELETE_FAILED;
    EXPECT_EQ(expected, states);
    const Tally tally = Sweep([](const std::function<void()> &fault) { return DeleteRun(fault); });
    Report("delete sweep", tally);
    EXPECT_GT(tally.runs, 30);
    EXPECT_EQ(0, tally.notLanded);
    EXPECT_TRUE(tally.findings.empty()) << sweeptest::Joined(tally.findings);
}

// Reconciliation: which items hold a valid backup, by construction of the world.
struct ReconcileItem {
    const char *name;
    std::function<std::size_t(Job &)> add;
    bool holdsBackup;
};

const std::vector<ReconcileItem> &ReconcileItems() {
    static const std::vector<ReconcileItem> items = {
        {"cluster", [](Job &j) { return j.Add("svm1", "volA", "bk1", "/vol/volA/lun1"); }, true},
        {"7-mode", [](Job &j) { return j.Add("fas7", "vol9", "bk1", "/vol/vol9/lun1"); }, true},
        {"OCUM secondary, moved", [](Job &j) { return j.AddOcumSecondary("bk1"); }, true},
        {"OCUM secondary, by suffix",
         [](Job &j) {
             const std::size_t i = j.AddOcumSecondary("daily.bk2");
             j.Edit(i,
                    [](hostsim::ItemData &d) { d.metadata[SM_MDT_EXT_BACKUP_INSTANCE] = {"202"}; });
             return i;
         },
         true},
        {"gone", [](Job &j) { return j.Add("svm1", "volB", "gone", "/vol/volB/lun1"); }, false},
    };
    return items;
}

std::string ReconcileRun(const std::function<void()> &fault, std::vector<int> *states = nullptr) {
    deletetest::BuildDeleteWorld();
    deletetest::MoveOcumBackup();
    Job job;
    for (const ReconcileItem &item : ReconcileItems())
        item.add(job);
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
        if (gone && item.holdsBackup)
            wrong += std::string("  ") + item.name + " holds its backup, reported absent\n";
        if (saidWhy && data.status != KDSO::SNAP_STATUS_SNAPPED)
            wrong += std::string("  ") + item.name + " not answered, its state changed to " +
                     std::to_string(data.status) + "\n";
        if (!saidWhy && !gone && !item.holdsBackup)
            wrong += std::string("  ") + item.name + " is gone, neither reported nor explained\n";
        answered += saidWhy ? 0 : 1;
    }
    const int expected = ComputeResultCode(answered, static_cast<int>(ReconcileItems().size()));
    if (result != expected)
        wrong += "  result " + std::to_string(result) + " with " + std::to_string(answered) +
                 " answered\n";
    return wrong;
}

TEST(ReconcileSweep, NothingHoldingABackupIsReportedAbsent) {
    std::vector<int> states;
    EXPECT_EQ("", ReconcileRun([] {}, &states));
    std::vector<int> expected(ReconcileItems().size(), KDSO::SNAP_STATUS_SNAPPED);
    expected.back() = KDSO::SNAP_STATUS_NOT_ON_ARRAY;
    EXPECT_EQ(expected, states);
    const Tally tally =
        Sweep([](const std::function<void()> &fault) { return ReconcileRun(fault); });
    Report("reconcile sweep", tally);
    EXPECT_GT(tally.runs, 10);
    EXPECT_EQ(0, tally.notLanded);
    EXPECT_TRUE(tally.findings.empty()) << sweeptest::Joined(tally.findings);
}

} // namespace
