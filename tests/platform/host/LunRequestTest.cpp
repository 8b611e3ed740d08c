/*
 * Checks the simulated host side of a LUN request. Each test fills a LunRequestData, wraps it in a
 * LunRequest and then calls it through the KDSO::LUNInfo interface, as a plug-in would. What the
 * plug-in reported, and how often it called, is read back through LunRequest itself. Answers
 * queued in the request's script take the place of the real ones until they are used up.
 */
#include "hostsim/LunRequest.h"

#include <gtest/gtest.h>

using hostsim::Answer;
using hostsim::Op;

namespace {

hostsim::LunRequestData Request() {
    hostsim::LunRequestData data;
    data.lunName = "lun1";
    data.lunSize = 42;
    return data;
}

TEST(LunRequestTest, TextGettersFollowTheHostProtocol) {
    hostsim::LunRequest request(Request());
    KDSO::LUNInfo &host = request;
    char small[3];
    std::int16_t size = sizeof small;
    EXPECT_EQ(2, host.GetLunName(small, &size));
    // The size comes back as the room needed: four characters of "lun1" and the terminator. It has
    // been overwritten, so it must be set again before the next call.
    EXPECT_EQ(5, size);
    char buffer[16];
    size = sizeof buffer;
    EXPECT_EQ(0, host.GetLunName(buffer, &size));
    EXPECT_STREQ("lun1", buffer);
    size = sizeof buffer;
    EXPECT_EQ(0, host.GetVserver(buffer, &size)); // an empty text is a text
    EXPECT_STREQ("", buffer);
}

TEST(LunRequestTest, ScriptedFaultsReplaceTheHostsAnswers) {
    hostsim::LunRequest request(Request());
    // Answers are queued per operation and used in order. The first reports 9000 as the size
    // needed although the 16-byte buffer would hold the name.
    request.Script().Push(Op::GetLunName, Answer::TooSmall(9000));
    request.Script().Push(Op::GetLunName, Answer::Fail(7));
    request.Script().Push(Op::GetLunSize, Answer::Fail(3));
    KDSO::LUNInfo &host = request;
    char buffer[16];
    std::int16_t size = sizeof buffer;
    EXPECT_EQ(2, host.GetLunName(buffer, &size));
    EXPECT_EQ(9000, size);
    size = sizeof buffer;
    EXPECT_EQ(7, host.GetLunName(buffer, &size));
    KDUint64 lunSize = 0;
    EXPECT_EQ(3, host.GetLunSize(&lunSize));
    // A scripted failure leaves the caller's variable untouched. The next call finds the script
    // empty and returns the real size.
    EXPECT_EQ(0u, lunSize);
    EXPECT_EQ(0, host.GetLunSize(&lunSize));
    EXPECT_EQ(42u, lunSize);
    EXPECT_EQ(2, request.Script().Calls(Op::GetLunName));
}

TEST(LunRequestTest, RecordsWhatThePlugInReports) {
    hostsim::LunRequestData data = Request();
    // Makes SetVolumePath return 1, and a path that is refused must not show up in the data.
    data.volumePathAnswer = 1;
    hostsim::LunRequest request(data);
    KDSO::LUNInfo &host = request;
    EXPECT_FALSE(request.Status());
    host.SetStatus(1);
    host.SetStatus(0);
    host.SetErrorCode(70003, "failed");
    EXPECT_EQ(1, host.SetVolumePath("/svm1/vol1")); // refused: not kept
    EXPECT_EQ(0, host.SetVolumeFlags(64));
    std::vector<KDSO::IGroupInfo> groups(1);
    groups[0].sName = "g1";
    int endPoint = 0;
    EXPECT_EQ(0, host.SetIGroups(groups, &endPoint));

    const hostsim::LunRequestData reported = request.Data();
    EXPECT_EQ((std::vector<int>{1, 0}), reported.statusHistory);
    EXPECT_EQ(70003, request.ErrorCode());
    EXPECT_EQ("failed", request.ErrorText());
    EXPECT_EQ("", reported.volumePath);
    EXPECT_EQ(64u, reported.volumeFlags);
    ASSERT_TRUE(reported.igroups);
    EXPECT_EQ("g1", (*reported.igroups)[0].sName);
    // The end point is kept as the pointer that was passed in, so the addresses are compared.
    EXPECT_EQ(&endPoint, reported.endPointId);
}

} // namespace
