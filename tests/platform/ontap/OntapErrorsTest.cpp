// The last error in its three forms, and the accessors of the aim.
#include "OntapTestWorld.h"

#include <gtest/gtest.h>

namespace {

using ontaptest::AimAt;

class OntapErrors : public ::testing::Test {
  protected:
    void SetUp() override { ontaptest::BuildTestWorld(); }
};

// One failed login sets code 33. The plain, string and struct overloads must all return that code,
// and the last two must carry the same message.
TEST_F(OntapErrors, EveryFormGivesTheLastFailure) {
    ManageONTAP ontap(7);
    AimAt(ontap, {"f7", "", "", "root", "f7-wrong-pw"});
    ASSERT_EQ(0, ontap.OpenConnection());

    EXPECT_EQ(33, ontap.GetLastError());
    std::string text = "left over";
    EXPECT_EQ(33, ontap.GetLastError(text));
    EXPECT_NE(std::string::npos, text.find("root"));
    // The message may name the login but must not contain the password that was tried.
    EXPECT_EQ(std::string::npos, text.find("f7-wrong-pw"));
    MoErrCode_t error;
    EXPECT_EQ(33, ontap.GetLastError(error));
    EXPECT_EQ(33u, error.iErrorCode);
    EXPECT_EQ(text, error.sErrorMsg);
}

// Error 33 survives SetVolume and IsCluster, and only the successful open resets it to 0.
TEST_F(OntapErrors, SuccessClearsTheLastErrorAndAccessorsLeaveIt) {
    ManageONTAP ontap(7);
    AimAt(ontap, {"f7", "", "", "root", "f7-wrong-pw"});
    ASSERT_EQ(0, ontap.OpenConnection());
    ontap.SetVolume("vol0");
    EXPECT_FALSE(ontap.IsCluster());
    EXPECT_EQ(33, ontap.GetLastError()); // setters and flag tests leave it

    ontap.SetPassword("f7-pass-1", false);
    ASSERT_EQ(1, ontap.OpenConnection());
    // Starts with text in it to show that the string overload empties the string when there is no
    // error, rather than leaving it alone.
    std::string text = "left over";
    EXPECT_EQ(0, ontap.GetLastError(text));
    EXPECT_TRUE(text.empty());
}

TEST_F(OntapErrors, AccessorsReportTheAim) {
    ManageONTAP ontap(7);
    // HTTP is the connect type of a new object, before any setter has run.
    EXPECT_EQ(MONTAP_CONNECT_HTTP, ontap.GetConnectType());
    AimAt(ontap, {"svm1-nfs", "", "", "vsadmin", "svm1-pass-1"});
    ontap.SetConnectType(MONTAP_CONNECT_HTTPS);
    ontap.SetVolume("/svm1/vol1");
    EXPECT_EQ(MONTAP_CONNECT_HTTPS, ontap.GetConnectType());
    EXPECT_EQ("svm1-nfs", ontap.GetFileServerName());
    EXPECT_EQ("/svm1/vol1", ontap.GetVolume());
    // The vserver name stays empty until a connection is made. The open then fills it from the
    // interface svm1-nfs, without SetVserver having been called.
    EXPECT_EQ("", ontap.GetVserverName());

    ASSERT_EQ(1, ontap.OpenConnection());
    EXPECT_EQ("svm1", ontap.GetVserverName()); // the vserver the interface belongs to
    ontap.SetVserver("svm1");
    EXPECT_EQ("svm1", ontap.GetVserverName());
}

} // namespace
