/*
 * Checks two helpers of the entry points: the one that turns a number of successes into a result
 * code, and the one that allocates the zeroed work buffer, including what it logs when memory is
 * refused.
 */
#include "host/EntryFrame.h"
#include "FailingAllocation.h"
#include "kd/EvDebug.h"

#include <gtest/gtest.h>

namespace {

// The code is 0 when all succeeded, 2 when some did and 1 when none did. A count of zero or less
// gives 1 as well, so 0 of 0 is not taken for a full success, although the two numbers are equal.
TEST(EntryFrameTest, ResultCodeFromSuccessesAndCount) {
    struct Case {
        int succeeded;
        int count;
        int expected;
    };
    const Case cases[] = {
        {0, 0, 1}, {0, -1, 1}, {3, 3, 0},     {1, 3, 2},         {2, 3, 2},
        {0, 3, 1}, {1, 1, 0},  {0, 32767, 1}, {32767, 32767, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.expected, ComputeResultCode(c.succeeded, c.count))
            << c.succeeded << " of " << c.count;
}

TEST(EntryFrameTest, WorkBufferIsZeroFilledAtTheWorkSize) {
    HostBuffer buffer;
    ASSERT_TRUE(AllocateWorkBuffer(buffer, "tag", 1, kAllocFailedText));
    EXPECT_EQ(4096, buffer.Size());
    EXPECT_EQ(4096, buffer.Capacity());
    EXPECT_EQ("", buffer.Text());
    buffer.Reset();
    EXPECT_FALSE(buffer.Present());
    EXPECT_EQ(0, buffer.Size());
}

TEST(EntryFrameTest, FailedWorkBufferIsLoggedWithTheEntryPointsText) {
    kdlog::ClearCapture();
    HostBuffer buffer;
    {
        // One refusal for each of the two calls below. Both fail, but just the first passes a
        // text, hence the single log line.
        testalloc::FailingNothrowArrays failing(2);
        EXPECT_FALSE(AllocateWorkBuffer(buffer, "KDSnapEngineNetApp::kdso_mapSnaps", 77,
                                        kAllocFailedTextNoBlank));
        // Without a text (the snap entry point goes on without a buffer) nothing is logged.
        EXPECT_FALSE(
            AllocateWorkBuffer(buffer, "KDSnapEngineNetApp::kdso_snapDevices", 77, nullptr));
    }
    EXPECT_FALSE(buffer.Present());
    EXPECT_EQ(0, buffer.Size());
    const std::vector<kdlog::Line> lines = kdlog::Captured();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(-1, lines[0].level);
    EXPECT_EQ("KDSnapEngineNetApp::kdso_mapSnaps", lines[0].tag);
    EXPECT_EQ(77u, lines[0].jobId);
    EXPECT_EQ("Error:Unable to allocate memory.", lines[0].text);
}

} // namespace
