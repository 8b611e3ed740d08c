/*
 * Tests the readers that fetch text from the host: they call with a buffer, and call again with a
 * larger one when the host answers that it was too small. Scripted answers force particular sizes
 * and failures, and the call counts show how many attempts were made, with three as the limit.
 * Refused allocations cover the case where there is no buffer to offer.
 */
#include "host/HostGetter.h"
#include "FailingAllocation.h"
#include "HostTestSupport.h"
#include "host/HostVocabulary.h"
#include "host/ItemReaders.h"

using hostsim::Answer;
using hostsim::Op;

namespace {

class HostGetterTest : public HostFixture {};

TEST_F(HostGetterTest, GrowsOnceToTheSizeTheHostAsksFor) {
    const std::string value(9999, 'v'); // needs exactly 10000 bytes
    SetMetadata(SM_MDT_SNAP_UUID, {value});
    // Push scripts the first call alone; the second is answered by the simulated item with the
    // stored value.
    item.Script().Push(Op::GetSnapMetadata, Answer::TooSmall(10000));

    std::string read;
    ASSERT_TRUE(GetSnapMetadata(&item, SM_MDT_SNAP_UUID, read));
    EXPECT_EQ(value, read);
    // A second "too small" would have meant a buffer under 10000 bytes.
    EXPECT_EQ(2, item.Script().Calls(Op::GetSnapMetadata));
}

TEST_F(HostGetterTest, ThirdTooSmallIsAFailureLoggedOnTheItem) {
    SetMetadata(SM_MDT_FS_INFO, {"info"});
    // Always repeats the answer on every call, so growing the buffer cannot help and the reader
    // has to give up by itself.
    item.Script().Always(Op::GetSnapMetadata, Answer::TooSmall(5000));

    std::string read = "kept";
    EXPECT_FALSE(GetSnapMetadata(&item, SM_MDT_FS_INFO, read));
    // The output is written on success only, so the caller's old text survives a failure.
    EXPECT_EQ("kept", read);
    EXPECT_EQ(3, item.Script().Calls(Op::GetSnapMetadata));
    const auto lines = LogsTagged("GetSnapMetadata");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(2, lines[0].level);
    EXPECT_EQ("Error:Unable to get Metadata[16]", lines[0].text);
}

TEST_F(HostGetterTest, EndsAtTheFirstFailureOrUnusableSize) {
    struct Case {
        const char *name;
        Answer first;
    };
    // None of these may lead to another call. A size of 40000 in a signed 16-bit variable reads as
    // 40000 - 65536 = -25536, so a negative size stands for one that is too large to ask for.
    const Case cases[] = {
        {"failure", Answer::Fail(1)},
        {"negative result", Answer::Fail(-3)},
        {"size over 32767 as the host writes it", Answer::TooSmall(-25536)},
        {"size 0", Answer::TooSmall(0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new item per case starts the call count at zero.
        hostsim::SnapItem scripted;
        scripted.Script().Push(Op::GetSnapUUID, c.first);
        std::string text;
        EXPECT_FALSE(ReadItemText(&scripted, &KDSO::SnapInfo::GetSnapUUID, text));
        EXPECT_EQ(1, scripted.Script().Calls(Op::GetSnapUUID));
    }
}

TEST_F(HostGetterTest, EmptyMetadataIsAValue) {
    std::string read = "old";
    // An empty value is a success and replaces the old text, which sets it apart from a failed
    // read.
    ASSERT_TRUE(GetSnapMetadata(&item, SM_MDT_COPY_UUID, read));
    EXPECT_EQ("", read);
}

TEST_F(HostGetterTest, FailedAllocationStillAsksTheHostAndTriesAgain) {
    item.Update([](hostsim::ItemData &d) { d.sourceDevice = "/dev/sdb"; });
    std::string text;
    {
        // The refused allocation uses up one of the three attempts.
        testalloc::FailingNothrowArrays failing(1);
        ASSERT_TRUE(ReadItemText(&item, &KDSO::SnapInfo::GetSourceDevice, text));
        EXPECT_EQ(1, failing.Refused());
    }
    EXPECT_EQ("/dev/sdb", text);
    // The first call had no buffer and size 0; the host asked for 9 bytes.
    EXPECT_EQ(2, item.Script().Calls(Op::GetSourceDevice));
}

TEST_F(HostGetterTest, NoAllocationAtAllFailsAfterThreeCalls) {
    item.Update([](hostsim::ItemData &d) { d.sourceDevice = "/dev/sdb"; });
    std::string text;
    // One refusal per attempt, so the reader never has a buffer and stops at the same limit as
    // with a host that keeps asking for more.
    testalloc::FailingNothrowArrays failing(3);
    EXPECT_FALSE(ReadItemText(&item, &KDSO::SnapInfo::GetSourceDevice, text));
    EXPECT_EQ(3, item.Script().Calls(Op::GetSourceDevice));
}

TEST_F(HostGetterTest, ArrayInfoByNameOverA32BitSize) {
    hostsim::RegisterArray(Entry("filer1", "root", "Secret-pw1", 12));
    std::string text;

    item.Script().Push(Op::GetArrayInfoByName, Answer::TooSmall(6000));
    ASSERT_TRUE(ReadArrayInfoByName(&item, "filer1", text));
    EXPECT_NE(std::string::npos, text.find(",arrayId:filer1,"));
    EXPECT_EQ(2, item.Script().Calls(Op::GetArrayInfoByName));

    // A size that does not fit the 16-bit size variable is a failure, not a wrap-around
    // (70000 would wrap to a plausible 4464).
    item.Script().Push(Op::GetArrayInfoByName, Answer::TooSmall(70000));
    EXPECT_FALSE(ReadArrayInfoByName(&item, "filer1", text));
    // The count runs on from the 2 above, so the oversized answer took one call and was not tried
    // again.
    EXPECT_EQ(3, item.Script().Calls(Op::GetArrayInfoByName));

    EXPECT_FALSE(ReadArrayInfoByName(&item, "unknown", text));
}

TEST_F(HostGetterTest, UtilityGettersWriteTheSizeBack) {
    hostsim::RegisterArray(Entry("cluster1", "admin", "Secret-pw2", 7));
    sim::RegisteredArray vserver = Entry("svm1", "", "", 8);
    // Links svm1, which has no login of its own, to the entry with id 7. Asking for the array
    // associated with id 8 must therefore return cluster1.
    vserver.associatedClusterId = 7;
    hostsim::RegisterArray(vserver);
    std::string text;

    util.Script().Push(Op::getAssociatedArrayInfo, Answer::TooSmall(5000));
    ASSERT_TRUE(ReadAssociatedArrayInfo(&util, 8, hostsim::kAssociatedClusterFlags, text));
    EXPECT_NE(std::string::npos, text.find(",arrayId:cluster1,"));
    EXPECT_EQ(2, util.Script().Calls(Op::getAssociatedArrayInfo));

    util.Script().Always(Op::getArrayInfoByControlHostId, Answer::TooSmall(5000));
    EXPECT_FALSE(ReadArrayInfoByControlHostId(&util, 7, text));
    EXPECT_EQ(3, util.Script().Calls(Op::getArrayInfoByControlHostId));
}

TEST_F(HostGetterTest, ArrayListGrowsToTheReturnedSize) {
    // Enough names that the list does not fit the first 4096 bytes.
    std::string expected;
    // The names come to 10 x 14 + 90 x 15 + 300 x 16 = 6290 characters, and with 399 separators to
    // 6689, so the first buffer is too small and a second call is needed.
    for (int i = 0; i < 400; ++i) {
        sim::RegisteredArray entry = Entry("filer-number-" + std::to_string(i), "u", "p", 100 + i);
        hostsim::RegisterArray(entry);
        expected += (i ? "|" : "") + entry.name;
    }
    ASSERT_GT(expected.size(), 4096u);
    std::string list;
    ASSERT_TRUE(ReadArrayList(&util, "NetApp", '|', list));
    EXPECT_EQ(expected, list);
    EXPECT_EQ(2, util.Script().Calls(Op::getArrayList));

    util.Script().Always(Op::getArrayList, Answer::TooSmall(9000));
    EXPECT_FALSE(ReadArrayList(&util, "NetApp", '|', list));
    // The two calls from before plus three failed attempts.
    EXPECT_EQ(5, util.Script().Calls(Op::getArrayList));
}

} // namespace
