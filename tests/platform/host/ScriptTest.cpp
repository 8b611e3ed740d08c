/*
 * Checks where a simulated call takes its answer from and how it reports a buffer that is too
 * small. Answers set on an object's script come before what the simulated host would say. The
 * fixture resets the shared world first and then gives the item a source device, which is the
 * host's own answer once the script has nothing left. Sizes are passed by pointer and overwritten,
 * so a test sets them again wherever the previous value would not do.
 */
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "sim/World.h"

#include <cstring>
#include <gtest/gtest.h>

using hostsim::Answer;
using hostsim::Op;

namespace {

class ScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::ResetWorld();
        item.Update([](hostsim::ItemData &d) { d.sourceDevice = "/dev/sdb"; });
    }

    // Empties the buffer first, so text seen afterwards was written by this call and is not left
    // from an earlier one.
    int ReadSource(std::int16_t &size) {
        buffer[0] = '\0';
        return item.GetSourceDevice(buffer, &size);
    }

    hostsim::SnapItem item;
    char buffer[64];
};

TEST_F(ScriptTest, QueuedAnswersComeFirstThenTheStandingOneThenTheHost) {
    // The five reads below use up the queue in order: one refusal asking for 10000, then the text
    // twice because of the count 2. From the fourth read on, the standing failure answers with 7
    // as often as it is asked.
    item.Script().Push(Op::GetSourceDevice, Answer::TooSmall(10000));
    item.Script().Push(Op::GetSourceDevice, Answer::Text("/dev/sdz"), 2);
    item.Script().Always(Op::GetSourceDevice, Answer::Fail(7));

    std::int16_t size = sizeof buffer;
    EXPECT_EQ(2, ReadSource(size));
    EXPECT_EQ(10000, size);
    size = sizeof buffer;
    EXPECT_EQ(0, ReadSource(size));
    EXPECT_STREQ("/dev/sdz", buffer);
    EXPECT_EQ(0, ReadSource(size));
    EXPECT_EQ(7, ReadSource(size));
    EXPECT_EQ(7, ReadSource(size));

    // Clearing removes the standing answer but not the call count, which ends at 6: five scripted
    // reads and this one from the host.
    item.Script().Clear(Op::GetSourceDevice);
    EXPECT_EQ(0, ReadSource(size));
    EXPECT_STREQ("/dev/sdb", buffer);
    EXPECT_EQ(6, item.Script().Calls(Op::GetSourceDevice));
    EXPECT_EQ(0, item.Script().Calls(Op::GetSnapDevice));
}

TEST_F(ScriptTest, HostAsksForTheTextSizeWithItsNul) {
    std::int16_t size = 8; // "/dev/sdb" needs 9
    EXPECT_EQ(2, ReadSource(size));
    EXPECT_EQ(9, size);
    EXPECT_EQ('\0', buffer[0]); // nothing written into a buffer that is too small
    EXPECT_EQ(0, ReadSource(size));
    EXPECT_STREQ("/dev/sdb", buffer);

    // A null buffer with size 0 is a way to ask for the size alone.
    std::int16_t none = 0;
    EXPECT_EQ(2, item.GetSourceDevice(nullptr, &none));
    EXPECT_EQ(9, none);
}

TEST_F(ScriptTest, TooSmallInEveryConvention) {
    sim::RegisteredArray entry;
    entry.name = "filer1";
    entry.controlHostId = 3;
    {
        sim::Lock lock(sim::WorldMutex());
        sim::TheWorld().product.arrays.push_back(entry);
    }
    hostsim::OSUtil util;
    char small[4];

    // These item and utility calls return 1 and put the needed size behind the pointer, 32-bit in
    // one and 16-bit in the other. getArrayList has no size pointer and returns the needed size
    // itself.
    std::uint32_t size32 = sizeof small;
    EXPECT_EQ(1, item.GetArrayInfoByName("filer1", small, &size32));
    EXPECT_GT(size32, sizeof small);

    std::int16_t size16 = sizeof small;
    EXPECT_EQ(1, util.getArrayInfoByControlHostId(3, small, &size16));
    EXPECT_GT(size16, 4);

    util.Script().Push(Op::getArrayList, Answer::TooSmall(9000));
    EXPECT_EQ(9000, util.getArrayList("NetApp", '|', sizeof small, small));
    EXPECT_EQ(7, util.getArrayList("NetApp", '|', sizeof small, small)); // "filer1" + NUL

    util.Script().Push(Op::getArrayInfoByName, Answer::TooSmall(6000));
    size16 = sizeof small;
    EXPECT_EQ(1, util.getArrayInfoByName("filer1", small, &size16));
    EXPECT_EQ(6000, size16);

    // An unknown name gives -1, distinct from the 1 that tells the caller to retry with a larger
    // buffer.
    EXPECT_EQ(-1, util.getArrayInfoByName("unknown", small, &size16));
    EXPECT_EQ(-1, item.GetArrayInfoByName("unknown", small, &size32));
}

TEST_F(ScriptTest, TextBeyondA16BitSizeIsRefused) {
    // A 16-bit signed size ends at 32767, so 40000 characters can't be asked for. The call returns
    // 1 and leaves the size at 4096 instead of storing a wrapped number.
    item.Update([](hostsim::ItemData &d) { d.snapUUID = std::string(40000, 'u'); });
    std::int16_t size = 4096;
    EXPECT_EQ(1, item.GetSnapUUID(buffer, &size));
    EXPECT_EQ(4096, size);
}

TEST_F(ScriptTest, HandlesShareTheStateOfTheirUtility) {
    hostsim::OSUtil util(17);
    item.AttachOSUtil(&util);
    KDSO::KDOSUtil *native = nullptr;
    ASSERT_TRUE(item.GetNativeOSUtil(&native));
    // The utility itself and the handle just obtained make two. The caller owns that handle, and
    // deleting it brings the count back to one while the utility lives on.
    EXPECT_EQ(2, util.LiveHandles());
    util.SetJobId(18);
    EXPECT_EQ(18u, native->getJobId());
    EXPECT_EQ(1, util.Script().Calls(Op::getJobId));
    delete native;
    EXPECT_EQ(1, util.LiveHandles());

    // Without an attached utility there is nothing to hand out, so the call reports false.
    hostsim::SnapItem alone;
    EXPECT_FALSE(alone.GetNativeOSUtil(&native));
}

} // namespace
