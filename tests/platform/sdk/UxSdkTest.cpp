/*
 * Drives the SDK calls against the simulated world: initialise, log in, then execute one XML
 * request that registers a vserver of a known cluster as an array of its own. The order matters,
 * since a login needs an initialised SDK and a request needs a login. The valid request is kept in
 * pieces, and most tests join them anew or alter the whole with Replaced. Results show in the
 * return code, the response buffer and the world's list of registered arrays. SetUp puts one entry
 * in that list, so a count of 1 after a request means that nothing was added.
 */
#include "sdk/UxSDK.h"

#include "sim/Builder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The id and name must match the cluster registered in SetUp, 11 and cluster1; another value for
// either one gets the request rejected.
const std::string kHead = "<App_AddAllVServerReq><clientId id=\"11\" name=\"cluster1\"/>";
// Opens the list element that kTail closes, so whole children such as kIds or kAlias can be left
// out, repeated or swapped between them.
const std::string kList = "<vServerList flags=\"0\" isVelloxaneEnabled=\"false\" "
                          "ndmpHostName=\"svm2\" type=\"3\" vServerOpType=\"ADD\" "
                          "zapiHostName=\"svm2\">";
const std::string kIds = "<vServerId id=\"0\" name=\"svm2\"/><clientId id=\"0\" name=\"\"/>";
const std::string kAlias = "<aliasList arrayInterface=\"10.0.3.1\" interfaceType=\"1\"/>";
const std::string kTail = "</vServerList></App_AddAllVServerReq>";
// Objects in one source file are initialised in the order of their definition, so the pieces must
// stay above this line, and this line above the table of bad requests.
const std::string kValid = kHead + kList + kIds + kAlias + kTail;

class UxSdk : public ::testing::Test {
  protected:
    void SetUp() override {
        // Host id 11 is the highest in use, and the tests expect the next registration to get 12.
        sim::Builder().Cluster("cluster1").Login("admin", "Cluster-Pass-1").Register(11);
    }

    // Returns void because the gtest ASSERT macros need it. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    void LogIn() {
        _UxInitializeParameters init;
        // The SDK accepts this host name; a different one is answered with kUxSdkUnknownServer.
        std::strcpy(init.szHivehubHostName, "commserve");
        ASSERT_EQ(UxSDKInitialize(&init), 0);
        _UxLoginParameters login;
        login.wszUserName[0] = L'u';
        login.iLoginType = kUxSdkLocalAccountLogin;
        _UxLoginResp response;
        ASSERT_EQ(UxSDKLoginApi(&login, &response), 0);
    }

    // For tests that only need the return code: the response goes into a local buffer and is
    // dropped.
    std::int64_t Execute(const std::string &request, std::size_t capacity = 8192) {
        std::vector<char> response(capacity, '\0');
        return UxSDKUxExecute_NOSTL(request.c_str(), response.data(), capacity);
    }

    // Takes the world's lock itself, so tests call it while they hold none.
    std::size_t Entries() {
        sim::Lock lock(sim::WorldMutex());
        return sim::TheWorld().product.arrays.size();
    }
};

TEST_F(UxSdk, RegistersTheVserverOfAValidRequest) {
    LogIn();
    // Filled with 'x' and not with zeros, so the comparison below only succeeds if the call writes
    // the terminating zero itself.
    std::vector<char> response(8192, 'x');
    ASSERT_EQ(UxSDKUxExecute_NOSTL(kValid.c_str(), response.data(), response.size()), 0);
    EXPECT_EQ(std::string(response.data()),
              "<App_AddAllVServerResp errorCode=\"0\" hostId=\"12\"/>");
    sim::Lock lock(sim::WorldMutex());
    const sim::RegisteredArray &added = sim::TheWorld().product.arrays.back();
    EXPECT_EQ(added.name, "svm2");
    EXPECT_EQ(added.vserver, "svm2");
    // One above the cluster's 11, and the same number that the response reports as hostId.
    EXPECT_EQ(added.controlHostId, 12);
    EXPECT_EQ(added.associatedClusterId, 11);
    EXPECT_EQ(added.clientId, 11);
    EXPECT_EQ(added.aliases, std::vector<std::string>{"10.0.3.1"});
    // The request carries no password, and the cluster's own is not copied into the new entry.
    EXPECT_EQ(added.password, "");
    EXPECT_EQ(added.filerConfig.at("SMCONFIG_NAME_USE_TUNNELING"), 1);
    // The accepted request is recorded character for character.
    EXPECT_EQ(sim::TheWorld().product.acceptedRequests, std::vector<std::string>{kValid});
}

TEST_F(UxSdk, ASecondRequestOnlyAddsAliases) {
    LogIn();
    ASSERT_EQ(Execute(kValid), 0);
    const std::string more = kHead + kList + kIds + kAlias +
                             "<aliasList arrayInterface=\"svm2-data\" interfaceType=\"1\"/>" +
                             kTail;
    ASSERT_EQ(Execute(more), 0);
    sim::Lock lock(sim::WorldMutex());
    ASSERT_EQ(sim::TheWorld().product.arrays.size(), 2u);
    EXPECT_EQ(sim::TheWorld().product.arrays.back().aliases,
              (std::vector<std::string>{"10.0.3.1", "svm2-data"}));
}

struct BadRequest {
    const char *what;
    std::string text;
};

// Changes the first match only, so the searched text must be long enough to hit the intended
// place: name="svm2"/> with its slash skips the host name attributes and lands on vServerId. The
// text must occur, otherwise replace throws std::out_of_range.
std::string Replaced(const std::string &text, const std::string &from, const std::string &to) {
    std::string out = text;
    out.replace(out.find(from), from.size(), to);
    return out;
}

// Some rows are legal XML all the same: a declaration, space between tags, attributes in another
// order, single quotes. They are refused because a request has to follow one fixed form exactly.
// The client id 99999999999 is made of digits only but is above 2147483647, the largest 32-bit
// signed value.
const std::vector<BadRequest> kBadRequests = {
    {"empty", ""},
    {"a declaration", "<?xml version=\"1.0\"?>" + kValid},
    {"whitespace between tags", Replaced(kValid, "/><vServerList", "/> <vServerList")},
    {"text after the root", kValid + "x"},
    {"a missing end tag", kHead + kList + kIds + kAlias + "</vServerList>"},
    {"a mismatched end tag", Replaced(kValid, "</vServerList>", "</vServer>")},
    {"attributes out of order", Replaced(kValid, "<vServerId id=\"0\" name=\"svm2\"/>",
                                         "<vServerId name=\"svm2\" id=\"0\"/>")},
    {"an unknown attribute", Replaced(kValid, "type=\"3\"", "type=\"3\" extra=\"1\"")},
    {"another operation", Replaced(kValid, "\"ADD\"", "\"DELETE\"")},
    {"a single-quoted value", Replaced(kValid, "id=\"11\"", "id='11'")},
    {"an unknown entity", Replaced(kValid, "name=\"svm2\"/>", "name=\"svm&foo;\"/>")},
    {"a raw ampersand", Replaced(kValid, "name=\"svm2\"/>", "name=\"a&b\"/>")},
    {"a raw '<' in a value", Replaced(kValid, "name=\"svm2\"/>", "name=\"a<b\"/>")},
    {"a signed client id", Replaced(kValid, "id=\"11\"", "id=\"-11\"")},
    {"a client id out of range", Replaced(kValid, "id=\"11\"", "id=\"99999999999\"")},
    {"no vserver name", Replaced(kValid, "name=\"svm2\"/>", "name=\"\"/>")},
    {"no vserver element", Replaced(kValid, kIds, "")},
    {"a duplicate attribute", Replaced(kValid, "flags=\"0\"", "flags=\"0\" flags=\"0\"")},
    {"text inside an element", Replaced(kValid, kAlias, "hello")},
    {"an unexpected element", Replaced(kValid, kAlias, "<script/>")},
    {"stray brackets", kHead + kList + kIds + std::string(20, '<') + kTail},
};

TEST_F(UxSdk, RefusesEveryMalformedRequestAndChangesNothing) {
    // Logged in first, so that each refusal comes from the text of the request and not from the
    // missing session.
    LogIn();
    for (const BadRequest &bad : kBadRequests) {
        EXPECT_EQ(Execute(bad.text), kUxSdkBadRequest) << bad.what;
        EXPECT_EQ(Entries(), 1u) << bad.what;
    }
}

TEST_F(UxSdk, RefusesRequestsTheServerCannotCarryOut) {
    LogIn();
    // Both requests are well formed, so they get a different code from the malformed ones. Each
    // changes one half of the pair, the name or the id, which shows that both are compared.
    EXPECT_EQ(Execute(Replaced(kValid, "name=\"cluster1\"", "name=\"cluster9\"")),
              kUxSdkRequestRejected);
    EXPECT_EQ(Execute(Replaced(kValid, "id=\"11\"", "id=\"12\"")), kUxSdkRequestRejected);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(UxSdk, NeverWritesPastTheCapacity) {
    LogIn();
    const std::string expected = "<App_AddAllVServerResp errorCode=\"0\" hostId=\"12\"/>";
    // The expected response has 50 characters, so the buffer has 58. The '#' filling makes every
    // written byte visible.
    std::vector<char> buffer(expected.size() + 8, '#');
    // A capacity of 50 holds the text but not its terminating zero, so it is refused. The buffer
    // stays untouched and nothing is registered, so the room has to be checked before the world is
    // changed.
    EXPECT_EQ(UxSDKUxExecute_NOSTL(kValid.c_str(), buffer.data(), expected.size()),
              kUxSdkResponseTooLong);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(buffer.size(), '#'));
    EXPECT_EQ(Entries(), 1u);

    // At 51 the zero fits as well. The host id is again 12, so the refused attempt did not use up
    // a number.
    EXPECT_EQ(UxSDKUxExecute_NOSTL(kValid.c_str(), buffer.data(), expected.size() + 1), 0);
    EXPECT_EQ(std::string(buffer.data()), expected);
    // Index 51 is the first byte beyond the given capacity.
    EXPECT_EQ(buffer[expected.size() + 1], '#');
    EXPECT_EQ(Entries(), 2u);
}

TEST_F(UxSdk, ExecuteNeedsALoginAndTheLoginAnInitialisedSdk) {
    _UxLoginParameters login;
    login.wszUserName[0] = L'u';
    login.iLoginType = kUxSdkLocalAccountLogin;
    _UxLoginResp response;
    EXPECT_EQ(UxSDKLoginApi(&login, &response), kUxSdkNotInitialized);
    EXPECT_EQ(Execute(kValid), kUxSdkNotLoggedIn);

    _UxInitializeParameters init;
    std::strcpy(init.szHivehubHostName, "elsewhere");
    EXPECT_EQ(UxSDKInitialize(&init), kUxSdkUnknownServer);
    std::strcpy(init.szHivehubHostName, "commserve");
    ASSERT_EQ(UxSDKInitialize(&init), 0);
    // A refused login leaves the session closed, as the next request shows, but the SDK stays
    // initialised and the login can be tried again.
    login.iLoginType = 1;
    EXPECT_EQ(UxSDKLoginApi(&login, &response), kUxSdkLoginRefused);
    EXPECT_EQ(Execute(kValid), kUxSdkNotLoggedIn);

    login.iLoginType = kUxSdkLocalAccountLogin;
    ASSERT_EQ(UxSDKLoginApi(&login, &response), 0);
    _UxLogoutParameters logout;
    // Logging out ends the session only: requests are refused again, while UxSDKDeInitialize still
    // finds something to shut down. Its second call does not.
    ASSERT_EQ(UxSDKLogout(&logout), 0);
    EXPECT_EQ(Execute(kValid), kUxSdkNotLoggedIn);
    EXPECT_EQ(UxSDKDeInitialize(), 0);
    EXPECT_EQ(UxSDKDeInitialize(), kUxSdkNotInitialized);
    EXPECT_EQ(Entries(), 1u);
}

} // namespace
