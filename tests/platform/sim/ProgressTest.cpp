// Transfers and server jobs that progress with the world's clock.
#include "sim/Builder.h"
#include "sim/Find.h"

#include <gtest/gtest.h>

namespace {

class Progress : public ::testing::Test {
  protected:
    void SetUp() override {
        // The file /a is rewritten between the two snapshots, so base holds v1 and next holds v2.
        // The content found at the destination later tells which snapshot arrived.
        sim::Builder()
            .Cluster("c1")
            .Vserver("src")
            .Volume("vol1")
            .File("/a", "v1")
            .Snapshot("base")
            .File("/a", "v2")
            .Snapshot("next")
            .Vserver("dst")
            .Volume("vol1_dp")
            .Relationship(3, {"src", "vol1", ""}, {"dst", "vol1_dp", ""}, "base");
    }

    // Returns a reference into the world, so the caller must hold the lock, and both names must
    // exist because the searches are not checked.
    sim::Volume &VolumeOf(const std::string &system, const std::string &volume) {
        return *sim::FindVolume(*sim::FindSystem(sim::TheWorld(), system), volume);
    }

    // Writes the running transfer straight into the world, without a client or a queue. The end is
    // stored as an absolute time, the present clock plus inMs. It takes the lock itself, so call
    // it without one.
    void StartTransfer(const std::string &snapshot, std::int64_t inMs) {
        sim::Lock lock(sim::WorldMutex());
        sim::Relationship &relationship = sim::TheWorld().relationships[0];
        relationship.status = "transferring";
        relationship.transfers.push_back(
            sim::Transfer{"op-1", snapshot, sim::TheWorld().clock.nowMs + inMs});
    }
};

TEST_F(Progress, TransferCompletesWhenTheClockPassesItsEnd) {
    StartTransfer("next", 60000);
    // One millisecond short of the end nothing may have arrived. The single step that follows
    // reaches 60000 exactly, and that is enough to finish.
    sim::AdvanceClock(59999);
    {
        sim::Lock lock(sim::WorldMutex());
        EXPECT_EQ("transferring", sim::TheWorld().relationships[0].status);
        EXPECT_EQ(nullptr, sim::FindSnapshot(VolumeOf("dst", "vol1_dp"), "next"));
    }
    sim::AdvanceClock(1);

    sim::Lock lock(sim::WorldMutex());
    const sim::Relationship &relationship = sim::TheWorld().relationships[0];
    EXPECT_EQ("idle", relationship.status);
    EXPECT_EQ("next", relationship.baseSnapshot);
    EXPECT_TRUE(relationship.transfers.empty());
    EXPECT_TRUE(relationship.lastError.empty());
    sim::Volume &destination = VolumeOf("dst", "vol1_dp");
    ASSERT_NE(nullptr, sim::FindSnapshot(destination, "next"));
    EXPECT_EQ("v2", destination.files.at("/a")); // a mirror's data is the snapshot's
    sim::Volume &source = VolumeOf("src", "vol1");
    // The hold moves along with the base: the old base snapshot is released and the new one
    // becomes busy.
    EXPECT_FALSE(sim::IsBusy(*sim::FindSnapshot(source, "base")));
    EXPECT_TRUE(sim::IsBusy(*sim::FindSnapshot(source, "next")));
}

TEST_F(Progress, TransferOfAMissingSnapshotLeavesAnError) {
    // The snapshot is missing at the source, which is noticed only when the transfer ends.
    StartTransfer("gone", 1000);
    sim::AdvanceClock(1000);
    sim::Lock lock(sim::WorldMutex());
    const sim::Relationship &relationship = sim::TheWorld().relationships[0];
    EXPECT_EQ("idle", relationship.status);
    // A failed transfer keeps the old base, so a later update still starts from a snapshot that
    // both ends know. The error names the missing one.
    EXPECT_EQ("base", relationship.baseSnapshot);
    EXPECT_NE(std::string::npos, relationship.lastError.find("gone"));
}

TEST_F(Progress, JobReportsRunningUntilItsEndAndAppliesItsEffectOnce) {
    sim::Builder().Ocum("o1");
    int effects = 0;
    {
        sim::Lock lock(sim::WorldMutex());
        sim::ServerJob job;
        job.id = "job-1";
        job.endMs = sim::TheWorld().clock.nowMs + 30000;
        job.finalStatus = 7;
        // Counts its runs, since a flag could not tell one run from two.
        job.onComplete = [&effects](sim::World &) { ++effects; };
        // The world stores a copy, so the checks below read the job from there; the local variable
        // does not change.
        sim::TheWorld().servers[0].jobs.push_back(job);
    }
    sim::AdvanceClock(29999);
    {
        sim::Lock lock(sim::WorldMutex());
        // The status while running is 3; the final 7 must not show before the end time.
        EXPECT_EQ(3, sim::TheWorld().servers[0].jobs[0].status);
        EXPECT_EQ(0, effects);
    }
    sim::AdvanceClock(1);
    // The job is already done at 30000. Going on by another 60000 ms shows that a finished job is
    // not completed again.
    sim::AdvanceClock(60000);
    sim::Lock lock(sim::WorldMutex());
    EXPECT_EQ(7, sim::TheWorld().servers[0].jobs[0].status);
    EXPECT_TRUE(sim::TheWorld().servers[0].jobs[0].done);
    EXPECT_EQ(1, effects);
}

} // namespace
