// Management-server jobs: running on the world's clock, then their final status.
#include "OntapTestWorld.h"

#include "ontap/ManageONTAPDFM.h"
#include "sim/Find.h"
#include "sim/ServerJobs.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Starts a job on the first server of the world, which has to be the one Connect logs in to. The
// final status is set under the same lock that starts the job, so nobody sees the job without it.
// The effect keeps a reference to effectRan, so that variable must live until the job has ended.
std::string StartJob(int finalStatus, bool &effectRan) {
    sim::Lock lock(sim::WorldMutex());
    sim::World &world = sim::TheWorld();
    sim::ManagementServer &server = world.servers.front();
    const std::string id = sim::StartServerJob(world, server, "restore",
                                               [&effectRan](sim::World &) { effectRan = true; });
    sim::FindServerJob(server, id)->finalStatus = finalStatus;
    return id;
}

std::unique_ptr<ManageONTAPDFMBase> Connect() {
    eDFMType kind = DFM_TYPE_NONE;
    return std::unique_ptr<ManageONTAPDFMBase>(
        ManageONTAPDFMBase::getInstance("ocum1", "ocum", "ocum-pass-1", 7, kind));
}

TEST(DfmJobs, RunUntilTheClockReachesTheirEndThenReportTheirOutcomeOnce) {
    // The world is rebuilt for each outcome, so the second job starts from a fresh state.
    for (int finalStatus : {7, 2}) {
        ontaptest::BuildTestWorld();
        bool effectRan = false;
        const std::string id = StartJob(finalStatus, effectRan);
        std::unique_ptr<ManageONTAPDFMBase> server = Connect();
        ASSERT_TRUE(server);
        int status = 0;
        std::string text;
        ASSERT_EQ(1, server->DFMGetJobStatus(id, status, text));
        // Status 3 means still running; 7 is completed and 2 is failed.
        EXPECT_EQ(3, status);
        EXPECT_FALSE(effectRan);
        // Nothing really waits: the job ends because the simulated clock moves past its end.
        sim::AdvanceClock(60000);
        ASSERT_EQ(1, server->DFMGetJobStatus(id, status, text));
        EXPECT_EQ(finalStatus, status);
        EXPECT_EQ(finalStatus == 7 ? "completed" : "failed", text);
        // The effect has run for the failed job as well as for the completed one.
        EXPECT_TRUE(effectRan);
    }
}

TEST(DfmJobs, UnknownJobIsNotFound) {
    ontaptest::BuildTestWorld();
    std::unique_ptr<ManageONTAPDFMBase> server = Connect();
    ASSERT_TRUE(server);
    int status = -1;
    std::string text;
    EXPECT_EQ(0, server->DFMGetJobStatus("no-such-job", status, text));
    EXPECT_EQ(MO_ERR_NOT_FOUND, server->GetOntap().GetLastError());
    // A failed lookup leaves the caller's status untouched.
    EXPECT_EQ(-1, status);
}

} // namespace
