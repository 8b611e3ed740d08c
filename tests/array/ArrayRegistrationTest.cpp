/*
 * Registers a vserver the host does not know yet, against a simulated world of arrays and a
 * central server. The search walks the registered arrays and looks on their vservers for the
 * interface asked for; a match becomes an XML request, which goes through the SDK as initialize,
 * login, execute, logout and de-initialize, and the array is then set on the snap item. Trouble
 * with one array moves the search to the next. The world is global, so a test has to change it
 * before the call it checks.
 */
#include "array/ArrayRegistration.h"
#include "array/ArrayListText.h"
#include "array/CredentialLookup.h"
#include "array/RegistrationRequest.h"
#include "array/UxSdkSession.h"

#include "ArrayTestWorld.h"
#include "array/ConnectionCache.h"
#include "hostsim/ArrayManagement.h"
#include "hostsim/OSUtil.h"
#include "hostsim/SnapItem.h"
#include "kd/KDPlatformInfo.h"
#include "sim/Builder.h"
#include "sim/Faults.h"

#include <gtest/gtest.h>

namespace {

using arraytest::CountLogged;
using arraytest::SdkCallNames;
using hostsim::Op;

typedef std::vector<std::string> Names;

// What cluster1 and svm2 of the standard world must give: client id 11 is cluster1's, and svm2's
// interfaces come as name, then address, NFS under type 1 and CIFS under type 2. It is compared as
// a whole, so the order of attributes counts.
const char *const kSvm2Request =
    "<App_AddAllVServerReq><clientId id=\"11\" name=\"cluster1\"/><vServerList flags=\"0\" "
    "isVelloxaneEnabled=\"false\" ndmpHostName=\"svm2\" type=\"3\" vServerOpType=\"ADD\" "
    "zapiHostName=\"svm2\"><vServerId id=\"0\" name=\"svm2\"/><clientId id=\"0\" name=\"\"/>"
    "<aliasList arrayInterface=\"svm2-data\" interfaceType=\"1\"/><aliasList "
    "arrayInterface=\"10.0.3.1\" interfaceType=\"1\"/><aliasList arrayInterface=\"svm2-cifs\" "
    "interfaceType=\"2\"/><aliasList arrayInterface=\"10.0.3.2\" interfaceType=\"2\"/>"
    "</vServerList></App_AddAllVServerReq>";

// Also expected when the SDK run works and a later step fails. It must stay above kSdkFailures,
// whose last row copies it while the file's constants are set up.
const Names kFullSequence = {"UxSDKInitialize", "UxSDKLoginApi", "UxSDKUxExecute_NOSTL",
                             "UxSDKLogout", "UxSDKDeInitialize"};

class Registration : public ::testing::Test {
  protected:
    void SetUp() override { arraytest::BuildStandardWorld(); }

    bool Register(const std::string &fileServer) {
        return MakeArrayManagementEntry(42, fileServer, &item, &util);
    }

    // An execute call's detail is the request text, so this gives the requests sent, in order,
    // copied under the lock.
    std::vector<std::string> Requests() {
        sim::Lock lock(sim::WorldMutex());
        std::vector<std::string> requests;
        for (const sim::SdkCall &call : sim::TheWorld().product.sdkCalls)
            if (call.function == "UxSDKUxExecute_NOSTL")
                requests.push_back(call.detail);
        return requests;
    }

    hostsim::OSUtil util{42};
    hostsim::SnapItem item;
};

TEST_F(Registration, RegistersTheVserverAndTheNextLookUpFindsIt) {
    ASSERT_TRUE(Register("svm2-data"));
    EXPECT_EQ(Requests(), Names{kSvm2Request});
    EXPECT_EQ(SdkCallNames(), kFullSequence);
    // The item gets the interface name the caller asked with, while the record below carries the
    // vserver's own name. Its user is admin because svm2 has no login and cluster1's is used.
    EXPECT_EQ(item.Data().arrayName, "svm2-data");

    // The new entry is reached through its cluster, and a connection to it works.
    _NAArrayNameAndCreds record;
    ASSERT_TRUE(GetArrayNameAndCredentials(42, &util, &item, record, nullptr));
    EXPECT_EQ(record.sArrayName, "svm2");
    EXPECT_EQ(record.sClusterName, "cluster1");
    EXPECT_EQ(record.sUserName, "admin");
    NAArrayInfoCache arrays(42);
    NAConnectionObjectCache connections(42, &util, &arrays);
    ManageONTAP *ontap =
        connections.GetOntapConnectionObject("svm2", &item, 0, MONTAP_CONNECT_HTTP);
    ASSERT_NE(ontap, nullptr);
    EXPECT_EQ(ontap->OpenConnection(), 1);
    EXPECT_EQ(ontap->GetVserverName(), "svm2");
}

TEST_F(Registration, RequestEscapesTheXmlSpecialCharacters) {
    MOVserverInfo_t vserver;
    vserver.sName = "a&b\"c'<d>";
    vserver.sNdmpHostName = "n";
    vserver.sZapiHostName = "z";
    MOCModeAlias nfs;
    nfs.iType = 1;
    nfs.vAddresses = {"x&y"};
    // The second alias has no addresses and must add no aliasList element.
    vserver.vAliases = {nfs, MOCModeAlias()};
    std::string request = "replaced";
    EXPECT_TRUE(BuildInputXML(vserver, "c<1>", 7, request));
    EXPECT_EQ(request,
              "<App_AddAllVServerReq><clientId id=\"7\" name=\"c&lt;1&gt;\"/><vServerList "
              "flags=\"0\" isVelloxaneEnabled=\"false\" ndmpHostName=\"n\" type=\"3\" "
              "vServerOpType=\"ADD\" zapiHostName=\"z\"><vServerId id=\"0\" "
              "name=\"a&amp;b&quot;c&apos;&lt;d&gt;\"/><clientId id=\"0\" name=\"\"/><aliasList "
              "arrayInterface=\"x&amp;y\" interfaceType=\"1\"/></vServerList>"
              "</App_AddAllVServerReq>");

    // The central server reads the escaped names back exactly.
    arraytest::EditEntry("cluster1", [](sim::RegisteredArray &e) {
        // The request names its client as 7 and c<1>, so a registered entry has to carry both.
        e.name = "c<1>";
        e.clientId = 7;
    });
    ASSERT_TRUE(RunUxCommands(42, request));
    sim::Lock lock(sim::WorldMutex());
    const sim::RegisteredArray &added = sim::TheWorld().product.arrays.back();
    EXPECT_EQ(added.name, "a&b\"c'<d>");
    EXPECT_EQ(added.aliases, Names{"x&y"});
}

struct SdkFailure {
    const char *failing;
    bool result;
    Names calls;
    const char *line;
};

// Up to execute, a failure makes the result false and skips the steps after it, except that
// de-initialize still runs once initialize has succeeded. Logout and de-initialize come after the
// request has gone through, so their failures are logged and the result stays true.
const SdkFailure kSdkFailures[] = {
    {"UxSDKInitialize", false, {"UxSDKInitialize"}, "UxSDKInitialize failed with error [5]"},
    {"UxSDKLoginApi",
     false,
     {"UxSDKInitialize", "UxSDKLoginApi", "UxSDKDeInitialize"},
     "UxSDKLoginApi failed with error [5]"},
    {"UxSDKUxExecute_NOSTL",
     false,
     {"UxSDKInitialize", "UxSDKLoginApi", "UxSDKUxExecute_NOSTL", "UxSDKDeInitialize"},
     "UxSDKUxExecute_NOSTL failed with error [5]"},
    {"UxSDKLogout",
     true,
     {"UxSDKInitialize", "UxSDKLoginApi", "UxSDKUxExecute_NOSTL", "UxSDKLogout",
      "UxSDKDeInitialize", "UxSDKDeInitialize"},
     "UxSDKLogout failed with error [5]"},
    {"UxSDKDeInitialize", true, kFullSequence,
     "UxSDKDeInitialize failed with error [5]. Ignoring this error..."},
};

// The parameter comes in through WithParamInterface, since TestWithParam would bring a second Test
// base beside the fixture's.
class SdkFailures : public Registration, public ::testing::WithParamInterface<SdkFailure> {};

TEST_P(SdkFailures, EachStepsFailurePath) {
    const SdkFailure &failure = GetParam();
    {
        // The inner scope frees the lock before the SDK run and before SdkCallNames, which takes
        // it itself.
        sim::Lock lock(sim::WorldMutex());
        sim::TheWorld().product.sdkStatus[failure.failing] = 5;
    }
    EXPECT_EQ(RunUxCommands(42, kSvm2Request), failure.result);
    EXPECT_EQ(SdkCallNames(), failure.calls);
    EXPECT_EQ(CountLogged(failure.line), 1);
}

INSTANTIATE_TEST_SUITE_P(Registration, SdkFailures, ::testing::ValuesIn(kSdkFailures));

TEST_F(Registration, FailedExecuteReportsTheRegistrationFailed) {
    {
        sim::Lock lock(sim::WorldMutex());
        sim::TheWorld().product.sdkStatus["UxSDKUxExecute_NOSTL"] = 5;
    }
    EXPECT_FALSE(Register("svm2-data"));
    EXPECT_EQ(CountLogged("Failed to run the UxCommands"), 1);
    // A failed SDK run is logged and returned as false but puts no error on the item, unlike the
    // case in StillUnknownAfterRegistration.
    EXPECT_EQ(item.ErrorCode(), 0);
}

// The account is read anew at each login, so one UxSDKInit serves all three. A name of 70
// characters is cut to 63, and an empty setting counts as none and gives localadmin.
TEST_F(Registration, LoginAccountFromTheSetting) {
    EXPECT_TRUE(UxSDKInit(42));
    EXPECT_TRUE(UxSDKLogin(42));
    kdsettings::SetAgentString("sArrayManagementLoginUser", std::string(70, 'u'));
    EXPECT_TRUE(UxSDKLogin(42));
    kdsettings::SetAgentString("sArrayManagementLoginUser", "");
    EXPECT_TRUE(UxSDKLogin(42));
    sim::Lock lock(sim::WorldMutex());
    const auto &calls = sim::TheWorld().product.sdkCalls;
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].detail, "commserve");
    EXPECT_EQ(calls[1].detail, "localadmin");
    EXPECT_EQ(calls[2].detail, std::string(63, 'u'));
    EXPECT_EQ(calls[3].detail, "localadmin");
}

// The first check needs the option not to be on beforehand. The value is looked up at each call,
// so 1 turns it on and 2 turns it off again.
TEST(MultiSite, OnlyTheValueOneTurnsItOn) {
    EXPECT_FALSE(IsMultiSiteEnabled());
    const std::vector<std::pair<int, bool>> values = {{0, false}, {1, true}, {2, false}};
    for (const auto &value : values) {
        {
            sim::Lock lock(sim::WorldMutex());
            sim::TheWorld().product.mmConfig["MMS2_CONFIG_SNAP_MULTI_TENANT_SITE"] = value.first;
        }
        EXPECT_EQ(IsMultiSiteEnabled(), value.second) << value.first;
    }
}

TEST_F(Registration, RefusedWhenMultiSite) {
    {
        sim::Lock lock(sim::WorldMutex());
        sim::TheWorld().product.mmConfig["MMS2_CONFIG_SNAP_MULTI_TENANT_SITE"] = 1;
    }
    EXPECT_FALSE(Register("svm2-data"));
    // The refusal comes before the array list is even read.
    EXPECT_EQ(util.Script().Calls(Op::getArrayList), 0);
    EXPECT_TRUE(SdkCallNames().empty());
    EXPECT_EQ(CountLogged("Automatic addition of SVMs is not supported when MultiSite is enabled."),
              1);
}

// svm2-data exists, but the same name in capitals is another name: the search ends without a match
// and the SDK is not started.
TEST_F(Registration, MatchingIsExact) {
    EXPECT_FALSE(Register("SVM2-DATA"));
    EXPECT_EQ(CountLogged("Unable to find the vserver!"), 1);
    EXPECT_TRUE(SdkCallNames().empty());
}

TEST_F(Registration, PassesOverServersFilersAndUnreachableArrays) {
    sim::Builder().Ocum("ocum1").Login("ocumadmin", "Ocum-Pass-5").Register(20);
    sim::Builder()
        .Cluster("cluster3")
        .Address("10.0.5.1")
        .Login("admin3", "Cluster-Pass-3")
        .Unreachable()
        .Register(30);
    // cluster1 stands behind a management server, a 7-mode filer and a cluster that cannot be
    // reached, so the search has to get past all three. The address asked for is svm2's CIFS one
    // and gives the same request as its NFS name.
    arraytest::OrderArrays({"ocum1", "filer7", "cluster3", "cluster1", "svm1"});
    ASSERT_TRUE(Register("10.0.3.2"));
    EXPECT_EQ(sim::CallCount("OpenConnection", "ocum1"), 0);
    EXPECT_EQ(CountLogged("Not able to open connection to filer[cluster3]. Continuing with the "
                          "next array"),
              1);
    EXPECT_EQ(Requests(), Names{kSvm2Request});
}

// A cluster that does not own the interface is let go before the next array is searched on
// the same connection object.
TEST_F(Registration, ClusterWithoutTheInterfaceClosesItsConnection) {
    sim::Builder()
        .Cluster("cluster3")
        .Address("10.0.5.1")
        .Login("admin3", "Cluster-Pass-3")
        .Register(30)
        .Vserver("svm9")
        .Lif("svm9-data", "10.0.5.9", sim::Role::Nfs);
    // cluster3 goes first so that it is opened, searched and missed before cluster1 gives the
    // match.
    arraytest::OrderArrays({"cluster3", "cluster1"});
    ASSERT_TRUE(Register("10.0.3.2"));
    EXPECT_EQ(sim::CallCount("CloseConnection", "cluster3"), 1);
    EXPECT_EQ(Requests(), Names{kSvm2Request});
}

TEST_F(Registration, FirstVserverInTheArraysOrderWins) {
    // svm3 gets the same interface name and address as svm2 but is added after it, so both match
    // and only the order decides.
    sim::Builder().Cluster("cluster1").Vserver("svm3").Lif("svm2-data", "10.0.3.1", sim::Role::Nfs);
    ASSERT_TRUE(Register("svm2-data"));
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_NE(Requests()[0].find("<vServerId id=\"0\" name=\"svm2\"/>"), std::string::npos);
}

// An entry without a password must not be searched with the connection of the array before
// it.
TEST_F(Registration, EntryWithoutPasswordIsPassedOver) {
    sim::Builder()
        .Cluster("cluster4")
        .Address("10.0.6.1")
        .Login("admin4", "Cluster-Pass-4")
        .Register(40);
    arraytest::EditEntry("cluster4", [](sim::RegisteredArray &e) { e.password.clear(); });
    arraytest::OrderArrays({"cluster1", "cluster4", "svm1", "filer7"});
    // This single failure keeps the search from ending at cluster1. Asked again, cluster1 would
    // answer and show svm2, so a search that went on to cluster4 with cluster1's connection would
    // find a match and make SDK calls, which the checks below rule out.
    sim::FailNext("GetVserverList", 5, "busy", "cluster1");
    EXPECT_FALSE(Register("svm2-data"));
    EXPECT_TRUE(SdkCallNames().empty());
    EXPECT_EQ(CountLogged("Error:Unable to get login credentials for array [cluster4]. Continuing "
                          "with the next array"),
              1);
}

TEST_F(Registration, StillUnknownAfterRegistration) {
    // The SDK run succeeds and only setting the array on the item fails, which is enough to return
    // false with an error that names the interface asked for, not svm2.
    item.Script().Always(Op::SetArrayName, hostsim::Answer::Fail(1));
    EXPECT_FALSE(Register("svm2-data"));
    EXPECT_EQ(SdkCallNames(), kFullSequence);
    const std::string text =
        "KDSnapEngineNetapp::MakeArrayManagementEntry: Error:Unable to set the login credentials "
        "for filer [svm2-data]. KDSnapEngineNetapp::MakeArrayManagementEntry() has failed to "
        "add the array in the array management.";
    EXPECT_EQ(item.ErrorCode(), 62005);
    EXPECT_EQ(item.ErrorText(), text);
    ASSERT_FALSE(item.Reports().empty());
    EXPECT_EQ(item.Reports().back().level, 2);
    EXPECT_EQ(item.Reports().back().text, text);
}

TEST_F(Registration, NoClientIdStopsTheRegistration) {
    const std::string cluster = *hostsim::ArrayInfoByName("cluster1");
    std::string text = cluster;
    // Both texts are 9 characters long, so the rest of the entry stays as it is. No entry is
    // registered as 99, so no client id can be found.
    text.replace(text.find("hostid:11"), 9, "hostid:99");
    util.Script().Push(Op::getArrayInfoByName, hostsim::Answer::Text(text));
    EXPECT_FALSE(Register("svm2-data"));
    EXPECT_EQ(CountLogged("Failed to get the client ID for control host[cluster1]"), 1);
    EXPECT_TRUE(SdkCallNames().empty());
}

TEST_F(Registration, ArrayListRegrowsOnce) {
    util.Script().Push(Op::getArrayList, hostsim::Answer::TooSmall(9000));
    ASSERT_TRUE(Register("svm2-data"));
    EXPECT_EQ(util.Script().Calls(Op::getArrayList), 2);
}

TEST_F(Registration, ArrayListTooSmallThreeTimes) {
    // Here the too-small answer is given each time, so growing the buffer never helps and the
    // third try is the last.
    util.Script().Always(Op::getArrayList, hostsim::Answer::TooSmall(9000));
    EXPECT_FALSE(Register("svm2-data"));
    EXPECT_EQ(util.Script().Calls(Op::getArrayList), 3);
    EXPECT_EQ(CountLogged("Error:Filer list returned by the DB seems to be empty  cannot go ahead"),
              1);
}

struct SplitCase {
    const char *list;
    Names names;
};

class ArrayListPieces : public ::testing::TestWithParam<SplitCase> {};

// Empty pieces (doubled, leading or trailing separators) name no array.
TEST_P(ArrayListPieces, EmptyPiecesGiveNoName) {
    EXPECT_EQ(SplitArrayList(GetParam().list, '|'), GetParam().names) << GetParam().list;
}

// A lone separator and an empty list both give no names, and a list without a separator is one
// name.
INSTANTIATE_TEST_SUITE_P(Registration, ArrayListPieces,
                         ::testing::Values(SplitCase{"a|b", {"a", "b"}},
                                           SplitCase{"|a||b|", {"a", "b"}}, SplitCase{"|", {}},
                                           SplitCase{"", {}}, SplitCase{"cluster1", {"cluster1"}}));

} // namespace
