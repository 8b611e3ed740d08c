// The provisioning connection: names and credentials read from the request by the host
// getter protocol and set on the array connection.
#include "provisioning_test_support.h"

#include "LogCapture.h"
#include "provisioning/KDProvNetAppConnection.h"

#include <gtest/gtest.h>

namespace {

using hostsim::Answer;
using hostsim::Op;

// gtest builds a new fixture object for each test, so names and credentials set on connection by
// one test never reach the next.
class ProvisionConnection : public ::testing::Test {
  protected:
    void SetUp() override { provtest::BuildWorld(); }
    KDSProvNetAppConnection connection;
};

TEST_F(ProvisionConnection, ALongFileServerNameIsReadWithALargerBuffer) {
    hostsim::LunRequestData data = provtest::Request("svm1", "lun1");
    // Too long for the buffer of the first call, which therefore only learns the size; the second
    // call, with a larger buffer, brings the whole name. That makes two calls.
    data.arrayName = std::string(6000, 'f');
    hostsim::LunRequest request(data);
    ASSERT_FALSE(connection.GetAndSetDetails(&request, 77).IsError());
    EXPECT_EQ(2, request.Script().Calls(Op::GetArrayName));
    EXPECT_EQ(std::string(6000, 'f'), connection.Ontap().GetFileServerName());
}

TEST_F(ProvisionConnection, AGetterThatKeepsAskingForMoreFailsAfterThreeCalls) {
    hostsim::LunRequest request(provtest::Request("svm1", "lun1"));
    // Asks for more room however large the buffer has become, so nothing but the limit on attempts
    // can end the loop.
    request.Script().Always(Op::GetArrayName, Answer::TooSmall(5000));
    const CUxError error = connection.GetAndSetDetails(&request, 77);
    ASSERT_TRUE(error.IsError());
    EXPECT_EQ(-1, error.Code());
    EXPECT_EQ("Unable to get the filer information.", error.AsString());
    EXPECT_EQ(3, request.Script().Calls(Op::GetArrayName));
    // The physical name is read after the array name, and the first read that fails ends the
    // sequence.
    EXPECT_EQ(0, request.Script().Calls(Op::GetPhysicalFilerName));
}

// The returned text and the logged text are kept apart because they differ for some reads: for the
// vserver, the error ends in "name information." and the log line in "name."
struct FailingRead {
    Op op;
    const char *errorText;
    const char *logText;
};

class ProvisionConnectionReads : public ProvisionConnection,
                                 public ::testing::WithParamInterface<FailingRead> {};

TEST_P(ProvisionConnectionReads, AFailingReadEndsWithItsText) {
    hostsim::LunRequest request(provtest::Request("svm1", "lun1"));
    // Only the getter under test is scripted to fail, so the reads before it succeed and the text
    // must come from this one.
    request.Script().Push(GetParam().op, Answer::Fail(1));
    const CUxError error = connection.GetAndSetDetails(&request, 77);
    ASSERT_TRUE(error.IsError());
    EXPECT_EQ(GetParam().errorText, error.AsString());
    EXPECT_EQ(1, kdtest::CountLogged(GetParam().logText));
}

INSTANTIATE_TEST_SUITE_P(
    Values, ProvisionConnectionReads,
    ::testing::Values(FailingRead{Op::GetArrayName, "Unable to get the filer information.",
                                  "Unable to get the filer information."},
                      FailingRead{Op::GetPhysicalFilerName,
                                  "Unable to get the physical filer information.",
                                  "Unable to get the physical filer information."},
                      FailingRead{Op::GetVserver, "Unable to get the vserver name information.",
                                  "Unable to get the vserver name."},
                      FailingRead{Op::GetUserName, "Unable to get the array user name information.",
                                  "Unable to get the array user name."},
                      FailingRead{Op::GetPassword, "Unable to get the array password.",
                                  "Unable to get the array password."}));

TEST_F(ProvisionConnection, APasswordFailureLeavesTheNamesSet) {
    hostsim::LunRequest request(provtest::Request("svm1", "lun1"));
    // The names are put on the array connection before the password is read. A name found on
    // Ontap() is therefore no sign that GetAndSetDetails succeeded; callers have to check the
    // returned error.
    request.Script().Push(Op::GetPassword, Answer::Fail(1));
    ASSERT_TRUE(connection.GetAndSetDetails(&request, 77).IsError());
    EXPECT_EQ("svm1", connection.Ontap().GetFileServerName());
}

// For one value of the flag: the login getter that must be called, and the login and password
// getters that must not be.
struct CredentialPair {
    std::int16_t flag;
    Op usedLogin;
    Op unusedLogin;
    Op unusedPassword;
};

class ProvisionConnectionCredentials : public ProvisionConnection,
                                       public ::testing::WithParamInterface<CredentialPair> {};

// Only the pair the flag selects is right; the connection opens only with it.
TEST_P(ProvisionConnectionCredentials, TheFlagChoosesThePair) {
    hostsim::LunRequestData data = provtest::Request("svm1", "lun1");
    data.alternateCredentialFlag = GetParam().flag;
    // With the flag set, the working pair moves to the alternate fields and the ordinary password
    // is spoiled; without it, the alternate pair is the bad one. Picking the wrong pair thus makes
    // OpenConnection fail.
    if (GetParam().flag) {
        data.alternateUserName = data.userName;
        data.alternatePassword = data.password;
        data.password = "wrong-pass-1";
    } else {
        data.alternateUserName = "nobody";
        data.alternatePassword = "wrong-pass-1";
    }
    hostsim::LunRequest request(data);
    ASSERT_FALSE(connection.GetAndSetDetails(&request, 77).IsError());
    // OpenConnection returns 1 when it succeeds, unlike the entry points, where 0 is success.
    EXPECT_EQ(1, connection.Ontap().OpenConnection());
    EXPECT_EQ(1, request.Script().Calls(GetParam().usedLogin));
    EXPECT_EQ(0, request.Script().Calls(GetParam().unusedLogin));
    // The pair not selected is not even read, so a host that cannot supply it causes no failure.
    EXPECT_EQ(0, request.Script().Calls(GetParam().unusedPassword));
}

INSTANTIATE_TEST_SUITE_P(Flags, ProvisionConnectionCredentials,
                         ::testing::Values(CredentialPair{0, Op::GetUserName,
                                                          Op::GetAlternateUserName,
                                                          Op::GetAlternatePassword},
                                           CredentialPair{1, Op::GetAlternateUserName,
                                                          Op::GetUserName, Op::GetPassword}));

TEST_F(ProvisionConnection, LogsEmptyNamesAsEmptyAndNoPassword) {
    hostsim::LunRequest request(provtest::Request("svm1", "lun1"));
    ASSERT_FALSE(connection.GetAndSetDetails(&request, 77).IsError());
    // The request leaves the physical and vserver names empty. That is no error, and the log shows
    // [EMPTY] in place of bare brackets.
    EXPECT_EQ(1, kdtest::CountLogged("Got fileserver[svm1], physical file server name[EMPTY] "
                                     "vserver name[EMPTY] login:[vsadmin]."));
    // Searches for the text anywhere within a logged line, so a password embedded in a longer
    // message would be counted too.
    EXPECT_EQ(0, kdtest::CountLoggedContaining("svm1-pass-7"));
}

} // namespace
