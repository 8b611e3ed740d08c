// The mount's fault sweep: for every way a snapshot is mounted, and for jobs that mix the
// methods, the mount with its k-th array call failing, and with the process stopping there
// (the call throwing; not at the close of a management server's connection, which runs in a
// destructor). After each run every item that is not mounted says why (a code and a
// text set by this mount), an item called mounted has its snap device and holds on the arrays
// what its method makes, new against the world before the run (mounttest::MissingOnTheArrays),
// and the result is 0 only when every item is mounted (1 when none is, 2 when some are).
//
// With KDSO_MOUNT_SWEEP_REPORT set in the environment the test prints its figures.
#include "fault_sweep_calls.h"
#include "host/HostVocabulary.h"
#include "mount_test_world.h"
#include "mount_world_held.h"
#include "sim/Faults.h"
#include "sim/World.h"
#include "unmount_methods.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using mounttest::BackedUpJob;

using sweeptest::CallId;

// A job to mount: its devices and what the host hands the mount.
struct SweptJob {
    std::string name;
    std::vector<std::size_t> devices;
    std::function<void(BackedUpJob &)> setUp;
};

std::vector<SweptJob> SweptJobs() {
    std::vector<SweptJob> jobs;
    for (const unmounttest::MountMethod &method : unmounttest::MountMethods())
        jobs.push_back(SweptJob{method.name, {method.device}, method.setUp});
    const auto nothing = [](BackedUpJob &) {};
    // Both arrays, LUNs and exports: a failure part-way leaves items before and after it.
    jobs.push_back(SweptJob{"MixedDefaultJob", {}, nothing});
    // A native export beside a LUN: the LUN's device is never waited for.
    jobs.push_back(SweptJob{
        "NativeExportBesideLun", {mounttest::kClusterNative, mounttest::kFilerLun}, nothing});
    return jobs;
}

struct Tally {
    int runs = 0;
    int notLanded = 0;
    std::vector<std::string> findings;
};

// The reason the mount gives a failed item when its step named none.
const char *const kNoStepNamed = "the job log holds the details";

// What the mount said against what it did.
std::string WrongClaims(BackedUpJob &backup, const std::vector<hostsim::ItemData> &start,
                        const unmounttest::WorldState &before, int result) {
    std::string wrong;
    int mounted = 0;
    for (std::size_t i = 0; i < start.size(); ++i) {
        const hostsim::ItemData item = backup[i].Data();
        const std::string which = "  item " + std::to_string(i + 1);
        if (item.status == KDSO::SNAP_STATUS_MAPPED) {
            ++mounted;
            const std::string missing = mounttest::MissingOnTheArrays(item, before);
            if (item.snapDevice.empty())
                wrong += which + " called mounted without a snap device\n";
            else if (!missing.empty())
                wrong += which + " called mounted, but " + missing + "\n";
            continue;
        }
        const bool told = item.errors.size() > start[i].errors.size() && item.errorCode != 0 &&
                          !item.errorText.empty();
        if (!told)
            wrong += which + " (state " + std::to_string(item.status) + ") says not why: code " +
                     std::to_string(item.errorCode) + " [" + item.errorText + "]\n";
        else if (item.errorText.find(kNoStepNamed) != std::string::npos)
            wrong += which + " names no step: [" + item.errorText + "]\n";
        if (item.status != KDSO::SNAP_STATUS_MAP_FAILED &&
            item.status != KDSO::SNAP_STATUS_CLONE_UNMAPPED)
            wrong += which + " not mounted, in state " + std::to_string(item.status) + "\n";
    }
    const int count = static_cast<int>(start.size());
    const int expected = mounted == count ? 0 : (mounted == 0 ? 1 : 2);
    if (result != expected)
        wrong += "  result " + std::to_string(result) + " with " + std::to_string(mounted) +
                 " of " + std::to_string(count) + " mounted\n";
    return wrong;
}

class Sweep {
  public:
    explicit Sweep(const SweptJob &job) : job_(job) {}

    std::unique_ptr<BackedUpJob> Fresh() const {
        std::unique_ptr<BackedUpJob> backup(new BackedUpJob(job_.devices));
        job_.setUp(*backup);
        return backup;
    }

    void MountAndCheck(Tally &tally, BackedUpJob &backup, const std::string &run) const {
        std::vector<hostsim::ItemData> start;
        for (std::size_t i = 0; i < static_cast<std::size_t>(backup.job.Count()); ++i)
            start.push_back(backup[i].Data());
        const unmounttest::WorldState before = unmounttest::CaptureWorld();
        const int result = backup.Mount();
        ++tally.runs;
        const std::string wrong = WrongClaims(backup, start, before, result);
        if (!wrong.empty())
            tally.findings.push_back(job_.name + " " + run + ":\n" + wrong);
    }

  private:
    const SweptJob &job_;
};

class MountSweep : public ::testing::TestWithParam<SweptJob> {};

TEST_P(MountSweep, EveryItemNotMountedSaysWhy) {
    const Sweep sweep(GetParam());
    Tally tally;

    std::unique_ptr<BackedUpJob> backup = sweep.Fresh();
    const std::size_t mark = sweeptest::LogSize();
    sweep.MountAndCheck(tally, *backup, "clean");
    const std::vector<CallId> calls = sweeptest::CallsSince(mark);
    ASSERT_FALSE(calls.empty());

    for (std::size_t k = 0; k < calls.size(); ++k) {
        const std::string at = " at call " + std::to_string(k + 1) + " (" + calls[k].method + ")";
        backup = sweep.Fresh();
        sweeptest::FailCall(calls[k]);
        sweep.MountAndCheck(tally, *backup, "failing" + at);
        if (!sweeptest::RuleFiredAndClear())
            ++tally.notLanded;

        // The close of a management server's connection runs in the release of the server
        // object, where a stop modelled as a throw cannot leave.
        if (calls[k].serverClose)
            continue;
        backup = sweep.Fresh();
        sim::AbandonAt(calls[k].method, calls[k].nth);
        sweep.MountAndCheck(tally, *backup, "cut short" + at);
        if (!sweeptest::RuleFiredAndClear())
            ++tally.notLanded;
    }

    sweeptest::PrintFigures("KDSO_MOUNT_SWEEP_REPORT",
                            GetParam().name + ": " + std::to_string(tally.runs) + " runs, " +
                                std::to_string(tally.findings.size()) + " broke a rule, " +
                                std::to_string(tally.notLanded) + " faults that matched no call",
                            tally.findings);
    EXPECT_EQ(0, tally.notLanded);
    EXPECT_EQ("", sweeptest::Joined(tally.findings));
}

INSTANTIATE_TEST_SUITE_P(Jobs, MountSweep, ::testing::ValuesIn(SweptJobs()),
                         [](const ::testing::TestParamInfo<SweptJob> &info) {
                             return info.param.name;
                         });

} // namespace
