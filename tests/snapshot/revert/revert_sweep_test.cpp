// The revert's fault sweep: over jobs of LUN and NFS items (and a 7-mode volume whose mirror
// and vault the baseline shift moves), the clean revert's calls are failed one at a time.
// After every run each item reported reverted holds its snapshot's contents again (every item
// holds other contents before the revert), each item that was not reverted has a code and a
// message, the result is 0 only when every item was reverted, no snapshot is lost from a
// volume whose revert did not happen (and the snapshot reverted to is never lost), and every
// relationship can update.
//
// With KDSO_REVERT_SWEEP_REPORT set in the environment the test prints its figures.
#include "fault_sweep_calls.h"
#include "host/EntryFrame.h"
#include "host/HostVocabulary.h"
#include "prepare_test_world.h"
#include "revert_test_world.h"
#include "sim/Baselines.h"
#include "sim/Builder.h"
#include "sim/Counters.h"
#include "sim/Faults.h"
#include "sim/Find.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

using namespace reverttest;
using sweeptest::CallId;

// A NAS volume of the job: the file the revert puts back and the snapshot it goes back to.
struct NasVolume {
    std::string system;
    std::string volume;
    std::string file;
    std::string reverted; // the file as the snapshot holds it
    std::string target;
};

// What an item of the job puts back: a LUN, or a file of its NAS volume.
struct Held {
    std::string system;
    std::string volume;
    std::string snapshot;
    std::string path; // the LUN's path, or the file's path inside the volume
    bool lun;
};

struct Scenario {
    std::unique_ptr<RevertJob> job;
    std::vector<Held> held; // one per item of the job, in order
    std::vector<NasVolume> volumes;
    std::vector<std::string> relationships; // destination volumes on fas7b
};

struct World {
    const char *name;
    Scenario (*build)();
};

void AddLun(Scenario &s, const std::string &system, const std::string &volume,
            const std::string &lun, const std::string &snapshot) {
    const std::string path = "/vol/" + volume + "/" + lun;
    s.job->Add(DeviceOf(system, path), system, volume, snapshot, path);
    s.held.push_back(Held{system, volume, snapshot, path, true});
}

// A NAS item whose volume holds the file.
void AddNas(Scenario &s, const std::string &device, const std::string &system,
            const std::string &volume, const std::string &snapshot, const std::string &itemPath,
            const std::string &file) {
    s.job->Add(device, system, volume, snapshot, itemPath);
    s.held.push_back(Held{system, volume, snapshot, file, false});
}

std::string LiveContents(const Held &h) {
    return h.lun ? LunContents(h.system, h.path) : FileOf(h.system, h.volume, h.path);
}

// The contents the item's snapshot keeps of its LUN or file ("<none>" when it keeps none).
std::string SnapshotContents(const Held &h) {
    sim::Lock lock(sim::WorldMutex());
    sim::Vserver *system = sim::FindSystem(sim::TheWorld(), h.system);
    sim::Volume *volume = system ? sim::FindVolume(*system, h.volume) : nullptr;
    const sim::Snapshot *snapshot = volume ? sim::FindSnapshot(*volume, h.snapshot) : nullptr;
    if (!snapshot)
        return "<none>";
    if (h.lun) {
        for (const sim::Lun &lun : snapshot->luns)
            if (lun.path == h.path)
                return lun.contents;
        return "<none>";
    }
    const auto file = snapshot->files.find(h.path);
    return file == snapshot->files.end() ? std::string("<none>") : file->second;
}

// Two LUNs of svm1's volA and svm1's NFS volume volN, whose revert loses a newer snapshot.
Scenario ClusterLunsAndNfs() {
    BuildRevertWorld();
    Scenario s;
    s.job.reset(new RevertJob);
    const std::string lunSnap = TakeSnapshot("svm1", "volA");
    SetLunContents("svm1", "/vol/volA/lun1", "changed 1");
    SetLunContents("svm1", "/vol/volA/lun2", "changed 2");
    const std::string nasSnap = TakeSnapshot("svm1", "volN");
    SetFile("svm1", "volN", "/data/f1", "changed");
    TakeSnapshot("svm1", "volN", "RJ_2");
    AddLun(s, "svm1", "volA", "lun1", lunSnap);
    AddLun(s, "svm1", "volA", "lun2", lunSnap);
    AddNas(s, NfsIdentifier("/vol/volN/data", "svm1"), "svm1", "volN", nasSnap, "/vol/volN/data",
           "/data/f1");
    s.volumes.push_back(NasVolume{"svm1", "volN", "/data/f1", "n1", nasSnap});
    return s;
}

// A native volume of fas7 (7-mode, no relationships), the NFS volume, then a LUN: the LUN's
// device is looked for after NAS items.
Scenario NativeNfsThenLun() {
    Scenario s = ClusterLunsAndNfs();
    s.job.reset(new RevertJob);
    s.held.clear();
    const std::string fasSnap = TakeSnapshot("fas7", "vol7");
    SetFile("fas7", "vol7", "/exp/f", "changed");
    TakeSnapshot("fas7", "vol7", "RJ_2");
    AddNas(s, preparetest::NativeIdentifier("fas7", "vol7", "/vol/vol7/exp"), "fas7", "vol7",
           fasSnap, "/vol/vol7/exp", "/exp/f");
    const std::string nasSnap = s.volumes[0].target;
    AddNas(s, NfsIdentifier("/vol/volN/data", "svm1"), "svm1", "volN", nasSnap, "/vol/volN/data",
           "/data/f1");
    const std::string lunSnap = TakeSnapshot("svm1", "volA", "RJ_3");
    SetLunContents("svm1", "/vol/volA/lun1", "changed again");
    AddLun(s, "svm1", "volA", "lun1", lunSnap);
    s.volumes.push_back(NasVolume{"fas7", "vol7", "/exp/f", "e1", fasSnap});
    return s;
}

// fas7's vol7 with a mirror and a vault whose bases the revert would destroy, then a LUN.
Scenario SevenModeShift() {
    BuildRevertWorld();
    Scenario s;
    s.job.reset(new RevertJob);
    const BaselineWorld w = AddBaselineShiftWorld();
    const std::string lunSnap = TakeSnapshot("svm1", "volA");
    SetLunContents("svm1", "/vol/volA/lun1", "changed 1");
    AddNas(s, NfsIdentifier("/vol/vol7/exp", "fas7"), "fas7", "vol7", w.target, "/vol/vol7/exp",
           "/exp/f");
    AddLun(s, "svm1", "volA", "lun1", lunSnap);
    s.volumes.push_back(NasVolume{"fas7", "vol7", "/exp/f", "e1", w.target});
    s.relationships = {"mirror7", "vault7", "mirrorOld"};
    return s;
}

const World kWorlds[] = {
    {"ClusterLunsAndNfs", ClusterLunsAndNfs},
    {"NativeNfsThenLun", NativeNfsThenLun},
    {"SevenModeShift", SevenModeShift},
};

struct Tally {
    int runs = 0;
    int notLanded = 0;
    std::vector<std::string> findings;
};

// What the run broke of the rules, "" when nothing. snapshotHolds: per item, what its
// snapshot keeps of its LUN or file.
std::string Broken(Scenario &s, const std::vector<hostsim::ItemData> &start, int result,
                   const std::map<std::string, std::vector<std::string>> &snapshotsBefore,
                   const std::vector<std::string> &snapshotHolds) {
    std::string wrong;
    RevertJob &job = *s.job;
    int reverted = 0;
    for (std::size_t i = 0; i < start.size(); ++i) {
        const hostsim::ItemData now = job[i].Data();
        if (now.status == KDSO::SNAP_STATUS_REVERTED) {
            ++reverted;
            const std::string holds = LiveContents(s.held[i]);
            if (holds != snapshotHolds[i])
                wrong += "  item " + std::to_string(i + 1) + " reported reverted holds [" + holds +
                         "], its snapshot [" + snapshotHolds[i] + "]\n";
            continue;
        }
        if (now.errors.size() <= start[i].errors.size() || now.errorCode == 0 ||
            now.errorText.empty())
            wrong += "  item " + std::to_string(i + 1) + " (state " + std::to_string(now.status) +
                     ") says not why\n";
    }
    const int expected = ComputeResultCode(reverted, static_cast<int>(start.size()));
    if (result != expected)
        wrong += "  result " + std::to_string(result) + " with " + std::to_string(reverted) +
                 " of " + std::to_string(start.size()) + " reverted\n";
    for (const NasVolume &v : s.volumes) {
        const std::vector<std::string> &before = snapshotsBefore.at(v.volume);
        const std::vector<std::string> after = SnapshotsOf(v.system, v.volume);
        const bool revertedHere = FileOf(v.system, v.volume, v.file) == v.reverted;
        for (const std::string &snapshot : before) {
            if (std::find(after.begin(), after.end(), snapshot) != after.end())
                continue;
            if (snapshot == v.target || !revertedHere)
                wrong += "  snapshot " + snapshot + " of " + v.volume + " lost\n";
        }
    }
    for (const std::string &volume : s.relationships) {
        sim::Lock lock(sim::WorldMutex());
        const sim::Relationship *r =
            sim::FindRelationshipTo(sim::TheWorld(), "fas7b", "/vol/" + volume);
        if (!r || !sim::HasCommonBase(sim::TheWorld(), *r))
            wrong += "  relationship to " + volume + " can no longer update\n";
        else if (r->type == 3 && r->mirrorState != "snapmirrored")
            wrong += "  mirror " + volume + " left " + r->mirrorState + "\n";
    }
    return wrong;
}

void RunOnce(const World &world, Tally &tally, const CallId *fault) {
    Scenario s = world.build();
    std::vector<hostsim::ItemData> start;
    std::vector<std::string> snapshotHolds;
    std::string setUp;
    for (std::size_t i = 0; i < static_cast<std::size_t>(s.job->Count()); ++i) {
        start.push_back((*s.job)[i].Data());
        snapshotHolds.push_back(SnapshotContents(s.held.at(i)));
        if (LiveContents(s.held[i]) == snapshotHolds[i])
            setUp += "  item " + std::to_string(i + 1) +
                     " holds its snapshot's contents before the revert\n";
    }
    std::map<std::string, std::vector<std::string>> snapshots;
    for (const NasVolume &v : s.volumes)
        snapshots[v.volume] = SnapshotsOf(v.system, v.volume);
    if (fault)
        sweeptest::FailCall(*fault);
    const int result = s.job->Revert();
    if (fault && !sweeptest::RuleFiredAndClear())
        ++tally.notLanded;
    ++tally.runs;
    const std::string wrong = setUp + Broken(s, start, result, snapshots, snapshotHolds);
    if (!wrong.empty())
        tally.findings.push_back(
            std::string(world.name) + " " +
            (fault ? "failing " + fault->method + " #" + std::to_string(fault->nth)
                   : std::string("clean")) +
            ":\n" + wrong);
}

class RevertSweep : public ::testing::TestWithParam<World> {};

TEST_P(RevertSweep, EveryItemNotRevertedSaysWhyAndNothingValidIsLost) {
    const World &world = GetParam();
    Tally tally;
    Scenario clean = world.build();
    const std::size_t mark = sweeptest::LogSize();
    ASSERT_EQ(0, clean.job->Revert()) << "the clean revert reverts everything";
    const std::vector<CallId> calls = sweeptest::CallsSince(mark);
    ASSERT_FALSE(calls.empty());
    RunOnce(world, tally, nullptr);
    for (const CallId &call : calls)
        RunOnce(world, tally, &call);
    sweeptest::PrintFigures("KDSO_REVERT_SWEEP_REPORT",
                            std::string(world.name) + ": " + std::to_string(tally.runs) +
                                " runs, " + std::to_string(tally.findings.size()) +
                                " broke a rule, " + std::to_string(tally.notLanded) +
                                " faults that matched no call",
                            tally.findings);
    EXPECT_EQ(0, tally.notLanded);
    EXPECT_EQ("", sweeptest::Joined(tally.findings));
}

INSTANTIATE_TEST_SUITE_P(Worlds, RevertSweep, ::testing::ValuesIn(kWorlds),
                         [](const ::testing::TestParamInfo<World> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
