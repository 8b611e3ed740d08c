/*
 * Checks a wait that holds the caller for as long as a file of a given name exists in /tmp. A
 * second thread removes the file once enough simulated sleeps have gone by, and the simulated
 * clock and the captured log then show whether the wait took place and how it polled.
 */
#include "host/DebugHook.h"
#include "kd/EvDebug.h"
#include "sim/World.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

class DebugHookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::ResetWorld();
        kdlog::ClearCapture();
        // The process id and this counter make the name unique across test processes and across
        // tests within one, so a hook file from elsewhere cannot cause a wait.
        static std::atomic<int> counter{0};
        name = "kdso-hook-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter) +
               ".debug";
        path = "/tmp/" + name;
        target = path + ".target";
    }
    void TearDown() override {
        unlink(path.c_str());
        unlink(target.c_str());
    }

    static void CreateFile(const std::string &file) {
        // O_EXCL makes the call fail if the path already exists, even as a link, so a test cannot
        // start on a leftover file.
        const int fd = open(file.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
        ASSERT_GE(fd, 0) << file;
        close(fd);
    }

    static int Sleeps() {
        sim::Lock lock(sim::WorldMutex());
        return sim::TheWorld().clock.sleeps;
    }

    // Waits on the hook, removing it from another thread once `polls` sleeps went by.
    void WaitRemovingAfter(int polls) {
        // Without this flag a wait that returns at once would leave the sleep count below the
        // limit, and join would block for good.
        std::atomic<bool> returned{false};
        std::thread remover([&] {
            while (!returned && Sleeps() < polls)
                std::this_thread::yield();
            unlink(path.c_str());
        });
        DebugWaitFor(name.c_str());
        returned = true;
        remover.join();
    }

    // A hook that must not count: no wait (a wrong wait ends after a few polls, not never).
    void ExpectNoWait() {
        WaitRemovingAfter(10);
        EXPECT_TRUE(kdlog::Captured().empty());
        EXPECT_EQ(0, Sleeps());
    }

    std::string name;
    std::string path;
    std::string target;
};

TEST_F(DebugHookTest, AbsentHookReturnsAtOnceAndLogsNothing) {
    ExpectNoWait();
    DebugWaitFor(nullptr);
    EXPECT_EQ(0, Sleeps());
}

TEST_F(DebugHookTest, PresentHookWaitsOnTheClockAndLogsOnce) {
    CreateFile(path);
    constexpr int kPollsBeforeRemoval = 25;
    WaitRemovingAfter(kPollsBeforeRemoval);

    const std::vector<kdlog::Line> lines = kdlog::Captured();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("file '" + path +
                  "' is present, sleeping in order to debug, remove this file to proceed",
              lines[0].text);
    sim::Lock lock(sim::WorldMutex());
    const sim::Clock &clock = sim::TheWorld().clock;
    // The wait may poll a few more times between the moment the remover sees 25 sleeps and the
    // unlink, so the count is a lower limit.
    EXPECT_GE(clock.sleeps, kPollsBeforeRemoval);
    EXPECT_EQ(clock.sleeps, clock.sleepsByMs.at(3));
    // Every sleep must be 3 ms long: 25 sleeps give 75 ms of simulated time.
    EXPECT_EQ(3LL * clock.sleeps, clock.sleptMs);
}

TEST_F(DebugHookTest, LinkInTmpIsNotAHook) {
    CreateFile(target);
    // The target is a regular file of the same user, so being a link is the one thing that can
    // rule the hook out.
    ASSERT_EQ(0, symlink(target.c_str(), path.c_str()));
    ExpectNoWait();
}

TEST_F(DebugHookTest, FileOfAnotherUserIsNotAHook) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    CreateFile(path);
    ASSERT_EQ(0, chown(path.c_str(), 65534, 65534));
    ExpectNoWait();
}

} // namespace
