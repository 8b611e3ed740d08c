/*
 * Checks the thread wrapper and the command runner. A thread object is started, then joined to
 * collect its result, and the threads here work on a value owned by the test, which must outlive
 * the join. Commands get their exit code and output from a table filled beforehand, and each is
 * added to a history.
 */
#include "KdFixture.h"

#include "kd/KdThread.h"

#include <atomic>
#include <string>
#include <vector>

namespace {

class ProcessThreadTest : public KdTest {};

// Changes the caller's value in place and returns the same pointer, so a test can check both the
// work done and the result handed back.
void *Double(void *arg) {
    int *value = static_cast<int *>(arg);
    *value *= 2;
    return value;
}

TEST_F(ProcessThreadTest, ThreadRunsAndHandsBackItsResult) {
    int value = 21;
    KdThread *thread = new KdThread();
    ASSERT_EQ(thread->createThread(Double, &value), 0);
    EXPECT_EQ(thread->createThread(Double, &value), -1); // one thread per object
    void *result = nullptr;
    EXPECT_EQ(thread->joinThread(&result), 0);
    EXPECT_EQ(result, &value);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(thread->joinThread(), -1); // nothing left to join
    delete thread;
}

TEST_F(ProcessThreadTest, RefusedThreadNeverRuns) {
    {
        sim::Lock lock(sim::WorldMutex());
        // Refuses one start. The object stays usable, and the later create succeeds; create and
        // join report with true where createThread and joinThread return 0.
        sim::TheWorld().machine.faults.threadStarts = 1;
    }
    int value = 1;
    KdThread thread;
    EXPECT_EQ(thread.createThread(Double, &value), -1);
    EXPECT_EQ(thread.joinThread(), -1);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(thread.create(Double, &value));
    EXPECT_TRUE(thread.join());
    EXPECT_EQ(value, 2);
}

TEST_F(ProcessThreadTest, CommandsAnswerFromTheTableAndAreRecorded) {
    const std::string dump = "{ echo MULTIPATH -ll ; multipath -ll ; }";
    kdprocess::SetOutput(dump, 0, "mpatha (3600a0980)\n");
    kdprocess::SetOutput("dmsetup ls", 1, "", "permission denied");

    std::string out;
    // Holds old text to show that a command without error output clears it.
    std::string err = "stale";
    EXPECT_EQ(KdProcess::system(dump, out, err, 0, false), 0);
    EXPECT_EQ(out, "mpatha (3600a0980)\n");
    EXPECT_EQ(err, "");
    EXPECT_EQ(KdProcess::system("dmsetup ls", out, err, 0, false), 1);
    EXPECT_EQ(err, "permission denied");
    // A command that is not in the table gets 127 and empty output, but it still appears in the
    // history.
    EXPECT_EQ(KdProcess::system("rm -rf /", out), 127);
    EXPECT_EQ(out, "");

    EXPECT_EQ(kdprocess::History(), (std::vector<std::string>{dump, "dmsetup ls", "rm -rf /"}));
}

} // namespace
