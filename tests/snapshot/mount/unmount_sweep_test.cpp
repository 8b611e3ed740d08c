// The fault sweep: for every way a snapshot is mounted, the mount with its k-th array call
// failing (or the process stopping after it), then the unmount; and a clean mount whose
// unmount's k-th call fails, then a second unmount. After each pair the world holds nothing
// the mount made (the mount's kd_* groups that map nothing aside) and has lost nothing.
//
// With KDSO_UNMOUNT_SWEEP_REPORT set in the environment the test prints its figures.
#include "fault_sweep_calls.h"
#include "host/HostVocabulary.h"
#include "mount_test_world.h"
#include "sim/Faults.h"
#include "sim/World.h"
#include "unmount_methods.h"
#include "unmount_world_state.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using mounttest::BackedUpJob;
using sweeptest::CallId;
using unmounttest::MountMethod;
using unmounttest::WorldState;

struct Tally {
    int pairs = 0;
    int notLanded = 0;          // the rule matched no call (the faulted run took another path)
    int closesNotAbandoned = 0; // management server closes, where no stop is modelled
    std::vector<std::string> findings;
};

// Whether the item, between start and now, got an error code with a text: a line in its log
// or its report alone leaves the host nothing to show the administrator.
bool SaysWhy(const hostsim::ItemData &start, const hostsim::ItemData &now) {
    return now.errors.size() > start.errors.size() && now.errorCode != 0 && !now.errorText.empty();
}

// The lines of a world difference that are not cluster-mode export policies. Their clean-up
// never decides the item's result: a failed one is said on the item (a code and a text that
// names what remains), the item is still unmounted, and the next unmount finishes it (which
// Check sees).
std::string OutsideExportPolicies(const std::string &differences) {
    std::string kept;
    std::size_t from = 0;
    while (from < differences.size()) {
        std::size_t to = differences.find('\n', from);
        to = to == std::string::npos ? differences.size() : to + 1;
        const std::string line = differences.substr(from, to - from);
        const bool policy = line.rfind("  left: export-policy ", 0) == 0 ||
                            line.rfind("  left: volume-policy ", 0) == 0 ||
                            line.rfind("  lost: volume-policy ", 0) == 0;
        if (!policy)
            kept += line;
        from = to;
    }
    return kept;
}

class Sweep {
  public:
    explicit Sweep(const MountMethod &method) : method_(method) {}

    // A fresh world with the method's job, backed up; the world as it stands then.
    std::unique_ptr<BackedUpJob> Fresh() {
        std::unique_ptr<BackedUpJob> backup(new BackedUpJob({method_.device}));
        method_.setUp(*backup);
        before_ = unmounttest::CaptureWorld();
        goesWithTheClone_ = method_.goesWithTheClone ? method_.goesWithTheClone(*backup) : "";
        return backup;
    }

    void Check(Tally &tally, const std::string &run) {
        ++tally.pairs;
        const std::string found = Leftovers();
        if (!found.empty())
            tally.findings.push_back(std::string(method_.name) + " " + run + ":\n" + found);
    }

    // Runs the unmount and holds what it says against what it did: result 0 only when the
    // item is unmounted; a failed item says why (an error code with a text written by this
    // unmount); an item called unmounted leaves nothing of the mount behind, or says what
    // policy of it remains.
    void UnmountAndCheckClaims(Tally &tally, BackedUpJob &backup, const std::string &run) {
        const hostsim::ItemData start = backup[0].Data();
        const int result = unmounttest::Unmount(backup);
        const hostsim::ItemData item = backup[0].Data();
        const bool unmounted = item.status == KDSO::SNAP_STATUS_UNMAPPED;
        std::string wrong;
        if (result == 0 && !unmounted)
            wrong += "  result 0, item in state " + std::to_string(item.status) + "\n";
        if (!unmounted && !SaysWhy(start, item))
            wrong += "  failed item (state " + std::to_string(item.status) + ") says not why\n";
        if (unmounted) {
            // A policy left behind is said on the item; anything else left is wrong.
            const std::string all = Leftovers();
            const std::string left = OutsideExportPolicies(all);
            if (!left.empty())
                wrong += "  called unmounted, but the world holds:\n" + left;
            else if (!all.empty() &&
                     (!SaysWhy(start, item) || item.errorText.find("remains") == std::string::npos))
                wrong += "  called unmounted, and says not that the world holds:\n" + all;
        }
        if (!wrong.empty())
            tally.findings.push_back(std::string(method_.name) + " " + run + ", its claims:\n" +
                                     wrong);
    }

  private:
    // How the world differs from before the mount, the clone's share aside.
    std::string Leftovers() const {
        std::string found = unmounttest::Differences(before_, unmounttest::CaptureWorld());
        const std::string gone = "  lost: " + goesWithTheClone_ + "\n";
        const std::size_t at = goesWithTheClone_.empty() ? std::string::npos : found.find(gone);
        if (at != std::string::npos)
            found.erase(at, gone.size());
        return found;
    }

    const MountMethod &method_;
    WorldState before_;
    std::string goesWithTheClone_;
};

void Report(const std::string &name, const Tally &tally) {
    sweeptest::PrintFigures("KDSO_UNMOUNT_SWEEP_REPORT",
                            name + ": " + std::to_string(tally.pairs) + " pairs, " +
                                std::to_string(tally.findings.size()) + " left something, " +
                                std::to_string(tally.notLanded) + " faults that matched no call, " +
                                std::to_string(tally.closesNotAbandoned) +
                                " server closes not abandoned at",
                            tally.findings);
}

class UnmountSweep : public ::testing::TestWithParam<MountMethod> {};

TEST_P(UnmountSweep, NothingTheMountMadeOutlivesTheUnmount) {
    Sweep sweep(GetParam());
    Tally tally;

    // The clean pair, and the calls each side makes.
    std::unique_ptr<BackedUpJob> backup = sweep.Fresh();
    std::size_t mark = sweeptest::LogSize();
    backup->Mount();
    const std::vector<CallId> mountCalls = sweeptest::CallsSince(mark);
    mark = sweeptest::LogSize();
    unmounttest::Unmount(*backup);
    const std::vector<CallId> unmountCalls = sweeptest::CallsSince(mark);
    sweep.Check(tally, "clean");
    ASSERT_FALSE(mountCalls.empty());

    for (std::size_t k = 0; k < mountCalls.size(); ++k) {
        const std::string at =
            " at call " + std::to_string(k + 1) + " (" + mountCalls[k].method + ")";
        // The k-th call fails.
        backup = sweep.Fresh();
        sweeptest::FailCall(mountCalls[k]);
        backup->Mount();
        if (!sweeptest::RuleFiredAndClear())
            ++tally.notLanded;
        sweep.UnmountAndCheckClaims(tally, *backup, "mount failing" + at);
        sweep.Check(tally, "mount failing" + at);

        // The process stops before the k-th call; a fresh one unmounts. The close of a
        // management server's connection is left out: it runs in the release of the server
        // object, where a stop modelled as a throw cannot leave, and it changes nothing on the
        // arrays, so stopping before it leaves the world as stopping before the next call does.
        if (mountCalls[k].serverClose) {
            ++tally.closesNotAbandoned;
            continue;
        }
        backup = sweep.Fresh();
        sim::AbandonAt(mountCalls[k].method, mountCalls[k].nth);
        backup->Mount();
        if (!sweeptest::RuleFiredAndClear())
            ++tally.notLanded;
        sweep.UnmountAndCheckClaims(tally, *backup, "mount abandoned" + at);
        sweep.Check(tally, "mount abandoned" + at);
    }

    for (std::size_t k = 0; k < unmountCalls.size(); ++k) {
        backup = sweep.Fresh();
        backup->Mount();
        sweeptest::FailCall(unmountCalls[k]);
        const std::string run = "unmount failing at call " + std::to_string(k + 1) + " (" +
                                unmountCalls[k].method + ")";
        sweep.UnmountAndCheckClaims(tally, *backup, run);
        if (!sweeptest::RuleFiredAndClear())
            ++tally.notLanded;
        sweep.UnmountAndCheckClaims(tally, *backup, run + ", then again");
        sweep.Check(tally, run + ", then again");
    }

    Report(GetParam().name, tally);
    EXPECT_EQ(0, tally.notLanded);
    EXPECT_EQ("", sweeptest::Joined(tally.findings));
}

// The default job (a LUN and an NFS mount on each of a cluster and a 7-mode array), its
// unmount's calls failed one at a time: every item not unmounted says why, the items after a
// failure that ends the loop included, and the result counts the items unmounted.
TEST(UnmountSweepOfTheDefaultJob, EveryItemNotUnmountedSaysWhy) {
    std::unique_ptr<BackedUpJob> backup(new BackedUpJob);
    ASSERT_EQ(0, backup->Mount());
    const std::size_t mark = sweeptest::LogSize();
    ASSERT_EQ(0, unmounttest::Unmount(*backup));
    const std::vector<CallId> calls = sweeptest::CallsSince(mark);
    Tally tally;
    for (std::size_t k = 0; k < calls.size(); ++k) {
        backup.reset(new BackedUpJob);
        ASSERT_EQ(0, backup->Mount());
        std::vector<hostsim::ItemData> start;
        for (std::size_t i = 0; i < mounttest::kItems; ++i)
            start.push_back((*backup)[i].Data());
        sweeptest::FailCall(calls[k]);
        const int result = unmounttest::Unmount(*backup);
        if (!sweeptest::RuleFiredAndClear())
            ++tally.notLanded;
        ++tally.pairs;
        std::string wrong;
        std::size_t unmounted = 0;
        for (std::size_t i = 0; i < mounttest::kItems; ++i) {
            const hostsim::ItemData now = (*backup)[i].Data();
            if (now.status == KDSO::SNAP_STATUS_UNMAPPED)
                ++unmounted;
            else if (!SaysWhy(start[i], now))
                wrong += "  item " + std::to_string(i + 1) + " (state " +
                         std::to_string(now.status) + ") says not why\n";
        }
        const int expected = unmounted == mounttest::kItems ? 0 : (unmounted == 0 ? 1 : 2);
        if (result != expected)
            wrong += "  result " + std::to_string(result) + " with " + std::to_string(unmounted) +
                     " items unmounted\n";
        if (!wrong.empty())
            tally.findings.push_back("failing call " + std::to_string(k + 1) + " (" +
                                     calls[k].method + "):\n" + wrong);
    }
    Report("DefaultJob", tally);
    EXPECT_EQ(0, tally.notLanded);
    EXPECT_EQ("", sweeptest::Joined(tally.findings));
}

INSTANTIATE_TEST_SUITE_P(Methods, UnmountSweep, ::testing::ValuesIn(unmounttest::MountMethods()),
                         [](const ::testing::TestParamInfo<MountMethod> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
